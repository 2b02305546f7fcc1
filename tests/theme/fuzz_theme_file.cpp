// Theme files of any content, read and used as the widgets use them, on a
// real menu manager over DirectFB's dummy system with the sample's pictures
// and language: nothing crashes, no surface exceeds the surface limits and
// everything goes again at Close.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "env_test_support.h"
#include "ob_image_load.h"
#include "TavletTheme/tavlet_theme.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "theme broken: %s\n", what);
        std::abort();
    }
}

// The manager opened once, in a working folder that sees the sample's
// Config and Language folders.
struct SScreen {
    CScratchFolder folder;
    CTestMenuManager* manager = CTestMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
    IDirectFB* dfb = nullptr;

    SScreen() {
        for (const char* name : {"Config", "Language"})
            std::filesystem::create_directory_symlink(std::string(THEME_SAMPLE_DIR) + "/" + name,
                                                      folder.Path() + "/" + name);
        Check(OBCreateGraphicUniverse(&universe) == S_OK, "universe");
        universe->SetOption("System", "dummy");
        Check(universe->Open(1024, 600, 0) == S_OK, "open universe");
        Check(OBCreateInputManager(&input) == S_OK, "input manager");
        Check(manager->Open(universe, input) == S_OK, "open manager");
        universe->GetDirectFB(&dfb);
    }

    IDirectFBSurface* Surface(int width, int height) { return OBCreateArgbSurface(dfb, width, height); }
};

void CheckSurface(IDirectFBSurface* surface) {
    if (!surface) return;
    int width = 0, height = 0;
    surface->GetSize(surface, &width, &height);
    Check(OBSurfaceSizeAllowed(width, height), "surface within the limits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SScreen* screen = new SScreen;
    FILE* file = std::fopen("fuzz.uix", "wb");
    Check(file != nullptr, "theme file");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CTavletTheme* theme = new CTavletTheme(screen->manager, "fuzz.uix");
    theme->AddRef();
    IDirectFBSurface* target = screen->Surface(200, 120);
    const ETavletClass kinds[] = {ETavletClass_PopUp, ETavletClass_Button, ETavletClass_Static,
                                  ETavletClass_ListBox, ETavletClass_Menu};
    for (ETavletClass kind : kinds) {
        for (DWORD style : {(DWORD)ETavletStyle_Frame, (DWORD)(ETavletStyle_Frame | ETavletStyle_Focused)}) {
            theme->DrawFrame(target, kind, style, 0);
            theme->DrawFrame(target, kind, style, 1);
            theme->DrawActiveFrame(target, kind, style);
            int left = 0, top = 0, right = 0, bottom = 0;
            theme->GetClientBorders(kind, style, &left, &top, &right, &bottom);
        }
    }
    theme->DrawSelectionFrame(target, 4, 4, 150, 40);
    theme->DrawHotFrame(target, 4, 50, 150, 40);
    for (ETavletFontType type : {ETavletFontType_PopUpTitle, ETavletFontType_Text}) {
        IDirectFBFont* font = nullptr;
        if (SUCCEEDED(theme->GetDefaultFont(type, &font)) && font) {
            theme->DrawText(target, ETavletClass_PopUp, ETavletStyle_Frame, 0, font, "Title");
            font->Release(font);
        }
    }
    for (DWORD style : {(DWORD)0, (DWORD)ETavletScrollStyle_Horizontal}) {
        IDirectFBSurface* thumb = nullptr;
        if (SUCCEEDED(theme->CreateScrollButtonSurfaces(style, 0.5f, 300, &thumb)) && thumb) {
            CheckSurface(thumb);
            thumb->Release(thumb);
        }
    }
    // The busy animation's frames are read on first use (no widget core is
    // registered, so no widget is made).
    ITavletAnime* anime = nullptr;
    if (SUCCEEDED(theme->CreateBusyAnimeTavlet("Spinner", 0, 0, nullptr, &anime)) && anime) anime->Release();
    int itemHeight = 0, iconWidth = 0;
    IDirectFBSurface* check = nullptr;
    if (SUCCEEDED(theme->GetMenuItemConfig(&itemHeight, &iconWidth, &check)) && check) {
        CheckSurface(check);
        check->Release(check);
    }
    CComPtr<ITreeItem> custom;
    theme->GetCustomTheme("Spinner", &custom);
    if (target) target->Release(target);
    theme->Close();
    theme->Release();
    return 0;
}
