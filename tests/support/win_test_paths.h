// Paths of the Windows tests: the build hands them Unix paths, which wine
// shows as drive Z:.
#pragma once

#include <string>
#include <vector>

// "Z:\work\..." for "/work/...".
std::string WinePath(const std::string& unixPath);
// A file under the project's tests/ folder, such as
// "windows/fixtures/theme/gallery.uix", whatever folder the program runs in.
std::string TestFile(const std::string& relative);
// The whole text of a file (UTF-8 name), or "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// The file's lines that end in "\n", without their ends ("\n" or "\r\n").
std::vector<std::string> ReadLines(const std::string& path);
