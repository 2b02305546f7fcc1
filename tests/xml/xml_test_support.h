// Helpers shared by the XML and settings tests: private folders and files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir_support.h"

// A fresh folder under the system's temporary folder, removed with its
// content at the end of the test.
class TempFolder : public test_support::TempDir {
public:
    TempFolder() : TempDir(Base() + "/obxml.") {}
    static void Remove(const std::string& path) { test_support::RemoveTree(path); }

private:
    static std::string Base() {
        const char* base = std::getenv("TMPDIR");
        return base && *base ? base : "/tmp";
    }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}
