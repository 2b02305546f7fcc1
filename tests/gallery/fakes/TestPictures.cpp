/*
 * Makes picture files by running convert as a child process, and reads and writes whole files as
 * bytes. The picture makers build an argument list for runConvert, which waits for the child to
 * end. makeOverclaimingBmp starts from a real picture and then rewrites part of its header.
 */
#include "TestPictures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace gallery_test {

namespace {

// convert with the arguments, then the path; true when it made the file.
bool runConvert(std::vector<std::string> arguments, const std::string& path) {
    // By convention the first argument is the program's own name.
    arguments.insert(arguments.begin(), "convert");
    arguments.push_back(path);
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, so the list must be complete before this
    // loop; a later insertion could move them.
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execvp("convert", argv.data());
        // Reached only when execvp fails. _exit leaves without running the exit handlers and
        // stream flushes copied from the parent, and 127 makes the parent return false.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    // A child ended by a signal counts as a failure too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool makePicture(const std::string& path, int width, int height, const std::string& colour) {
    return runConvert({"-size", std::to_string(width) + "x" + std::to_string(height), "xc:" + colour}, path);
}

bool makePatternPicture(const std::string& path, int width, int height, int frames) {
    std::vector<std::string> arguments{"-size", std::to_string(width) + "x" + std::to_string(height),
                                       "-seed", "7"};
    // Each plasma argument adds one image, and so one frame; the fixed seed repeats the pattern.
    for (int i = 0; i < frames; ++i) arguments.push_back("plasma:fractal");
    return runConvert(arguments, path);
}

bool makeOverclaimingBmp(const std::string& path, int side) {
    if (!makePicture(path, 8, 8)) return false;
    std::string bytes = readFile(path);
    // The last byte rewritten below is number 25, so shorter files are refused before they are
    // indexed.
    if (bytes.size() <= 26) return false;
    // Width and height, little-endian, at bytes 18 and 22 of the header.
    for (size_t at : {18, 22})
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((side >> (8 * i)) & 0xff);
    // For side 1000, which is 0x3E8, both fields now hold the bytes E8 03 00 00.
    return writeFile(path, bytes);
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return (bool)out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gallery_test
