// Helpers of the component environment and menu manager tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "OBGraphic.h"
#include "OBInput.h"
#include "MenuManager/ob_base_menu_manager.h"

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

// Opens a screen fixture: the universe on the DirectFB `system` at the size
// given, the input manager (with `filter` as its input filter unless null)
// and the screen on both. Stops at the first step that fails, failing the test.
inline void OpenScreen(CBaseMenuManager* manager, const char* system, int width, int height, int alpha,
                       IOBInputFilter* filter, IOBGraphicUniverse** universe, IOBInputManager** input) {
    ASSERT_EQ(OBCreateGraphicUniverse(universe), S_OK);
    ASSERT_EQ((*universe)->SetOption("System", system), S_OK);
    ASSERT_EQ((*universe)->Open(width, height, alpha), S_OK);
    ASSERT_EQ(OBCreateInputManager(input), S_OK);
    if (filter) (*input)->SetInputFilter(filter);
    ASSERT_EQ(manager->Open(*universe, *input), S_OK);
}

// Closes and releases what a screen fixture opened, last first: the input
// manager, the screen and the universe (the input manager and the universe
// are null when opening stopped early).
inline void CloseScreen(IOBInputManager* input, CBaseMenuManager* manager, IOBGraphicUniverse* universe) {
    if (input) {
        input->Close();
        input->Release();
    }
    manager->Close();
    manager->Release();
    if (universe) {
        universe->Close();
        universe->Release();
    }
}

// Copies the named folders of `from` (with all they hold) into `to`.
void CopyFolders(const std::string& from, const std::string& to, std::initializer_list<const char*> names);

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
