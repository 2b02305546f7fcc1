/*
 * Turns the build's Unix paths into names that wine opens, and reads files through wide-character
 * names so that UTF-8 names work.
 */
#include "win_test_paths.h"

#include <cstdio>

#include "ob_win_text.h"

std::string WinePath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string TestFile(const std::string& relative) { return WinePath(OB_TESTS_DIR "/" + relative); }

std::string ReadWholeFile(const std::string& path) {
    FILE* file = _wfopen(OBWiden(path.c_str()).c_str(), L"rb");
    if (!file) return "";
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string line;
    // A carriage return is dropped wherever it stands, and text after the last newline is not
    // returned: "a\r\nb" gives just "a".
    for (char c : ReadWholeFile(path)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}
