// Helpers of the component environment and menu manager tests.
#pragma once

#include <string>

#include "ob_base_menu_manager.h"

// The smallest screen: no items of its own.
class CTestMenuManager : public CBaseMenuManager {
public:
    HRESULT Populate() override { return S_OK; }
    // A new manager with one reference for the caller.
    static CTestMenuManager* Create() {
        CTestMenuManager* manager = new CTestMenuManager();
        manager->AddRef();
        return manager;
    }
    IOBWallpaperControl* Wallpaper() const { return m_wallpaper; }
};

// A private folder: created empty, made the current directory (unless
// `enter` is false) and removed with everything in it at the end of the
// scope. HOME points into it so the settings service writes nowhere else.
class CScratchFolder {
public:
    explicit CScratchFolder(bool enter = true);
    ~CScratchFolder();
    const std::string& Path() const { return m_path; }
    // Writes a file below the folder, creating its parent folders.
    void Write(const std::string& relative, const std::string& content) const;

private:
    std::string m_path;
    std::string m_oldCwd;
    std::string m_oldHome;
    bool m_hadHome = false;
};

// Copies a file byte for byte.
void CopyFile(const std::string& from, const std::string& to);
