#include "temp_dir_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#ifdef _WIN32
#include <windows.h>
#endif
#include <filesystem>
#include <system_error>

#include "wait_until.h"

namespace test_support {

#ifdef _WIN32
std::string DefaultTempPrefix() {
    char folder[MAX_PATH + 1] = "";
    DWORD length = GetTempPathA(sizeof folder, folder);
    return std::string(length && length <= MAX_PATH ? folder : "C:\\") + "tamboro-test-";
}

TempDir::TempDir(const std::string& prefix) {
    // A name nobody has: the process id and a counter, made with a call
    // that fails when the folder exists.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        std::string path = prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        if (CreateDirectoryA(path.c_str(), nullptr)) m_path = path;
    }
    if (m_path.empty()) ADD_FAILURE() << "no temporary folder from " << prefix;
}
#else
std::string DefaultTempPrefix() { return "/tmp/tamboro-test-"; }

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = prefix + "XXXXXX";
    if (mkdtemp(pattern.data()))
        m_path = pattern;
    else
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
}
#endif

TempDir::~TempDir() {
    if (!m_path.empty()) RemoveTree(m_path);
}

std::vector<std::string> TempDir::Files() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

void RemoveTree(const std::string& path) {
    std::error_code error;
#ifdef _WIN32
    // A folder cannot go while a process has it open, as its working folder
    // say; under wine a child that has just ended lets go of it a little
    // after its parent saw the end, so removal is tried again for a while.
    const double seconds = 60;
#else
    const double seconds = 0;
#endif
    WaitUntil(
        [&] {
            std::filesystem::remove_all(path, error);
            return !error;
        },
        seconds);
    if (error) ADD_FAILURE() << "cannot remove " << path << ": " << error.message();
}

}  // namespace test_support
