#include "TestPictures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace gallery_test {

bool makePicture(const std::string& path, int width, int height, const std::string& colour) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string canvas = "xc:" + colour;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execlp("convert", "convert", "-size", size.c_str(), canvas.c_str(), path.c_str(),
               (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeOverclaimingBmp(const std::string& path, int side) {
    if (!makePicture(path, 8, 8)) return false;
    std::string bytes = readFile(path);
    if (bytes.size() <= 26) return false;
    // Width and height, little-endian, at bytes 18 and 22 of the header.
    for (size_t at : {18, 22})
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((side >> (8 * i)) & 0xff);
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
