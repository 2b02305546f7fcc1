/*
 * Gives tests a throwaway folder and fills it with files. The CScratchFolder constructor saves the
 * current directory and HOME, then redirects them; the destructor puts both back and deletes the
 * folder. Both settings belong to the whole process, so nested scopes must end last first.
 */
#include "env_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// The program chooses the screen size; the tests take the design size.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

CScratchFolder::CScratchFolder(bool enter) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tamboro-env-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_oldCwd = std::filesystem::current_path().string();
    if (enter) std::filesystem::current_path(m_path);
    if (const char* home = getenv("HOME")) {
        // Tells an unset HOME from an empty one, so that the destructor unsets the first and
        // restores the second.
        m_hadHome = true;
        m_oldHome = home;
    }
    setenv("HOME", m_path.c_str(), 1);
}

CScratchFolder::~CScratchFolder() {
    // Leaves the folder before it is removed.
    std::filesystem::current_path(m_oldCwd);
    if (m_hadHome)
        setenv("HOME", m_oldHome.c_str(), 1);
    else
        unsetenv("HOME");
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CScratchFolder::Write(const std::string& relative, const std::string& content) const {
    std::filesystem::path file = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void CopyFolders(const std::string& from, const std::string& to, std::initializer_list<const char*> names) {
    namespace fs = std::filesystem;
    // Throws when a file already exists in the target, unlike CopyFile.
    for (const char* name : names) fs::copy(fs::path(from) / name, fs::path(to) / name, fs::copy_options::recursive);
}

void CopyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}
