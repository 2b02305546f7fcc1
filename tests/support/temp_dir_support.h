// Private temporary folders of the tests.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The system's temporary folder followed by "tamboro-test-".
std::string DefaultTempPrefix();

// A fresh folder made from `prefix` (a path whose last part starts the
// folder's name), removed with everything in it at the end. Path() is empty
// when the folder could not be made (the test fails then). On Windows the
// path uses "\\" and File() joins with it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = DefaultTempPrefix());
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
#ifdef _WIN32
    std::string File(const std::string& name) const { return m_path + "\\" + name; }
#else
    std::string File(const std::string& name) const { return m_path + "/" + name; }
#endif
    std::string operator/(const std::string& name) const { return File(name); }
    // Names of the entries directly in the folder.
    std::vector<std::string> Files() const;

private:
    std::string m_path;
};

// Removes a file or a folder with everything in it; a path that is not
// there is fine. The test fails when something stays.
void RemoveTree(const std::string& path);

}  // namespace test_support
