/*
 * Finds pictures, fonts and strings by name. LoadImage and LoadFont work alike: they search the
 * cached names under the lock, create the object on a miss, keep one reference in the cache and
 * give the caller another. ReleaseCaches gives up only the cache's references, while strings are
 * left to the language tables.
 */
#include "MenuManager/ob_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBXmbGuiManager.h"
#include "MenuManager/ob_menu_pictures.h"
#include "TavletTheme/tavlet_theme_surface.h"

namespace {

using theme_surface::AddRef;
using theme_surface::Release;

const char kDefaultLanguage[] = "en_US";

bool IsLanguageName(const char* name) {
    if (!*name) return false;
    for (const char* c = name; *c; ++c) {
        bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
                  *c == '-';
        if (!ok) return false;
    }
    return true;
}

// The index found here is also the index into the matching vector of surfaces or fonts. The match
// is exact, including case.
int FindName(const std::vector<std::string>& names, const char* name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return (int)i;
    return -1;
}

}  // namespace

const IMAGEINFO* OBFindImageInfo(const char* name) {
    for (size_t i = 0; i < g_imgInfoCount; ++i)
        if (strcmp(g_imgInfo[i].name, name) == 0) return &g_imgInfo[i];
    return nullptr;
}

bool OBSelectLanguage(const char* setting, const char* environment, std::string* language) {
    // An empty string counts as not set: "" and "de_DE" give "de_DE". A malformed setting does not
    // fall back to the environment; it gives the default, and the result is false.
    const char* chosen = setting && *setting ? setting : environment && *environment ? environment : nullptr;
    *language = chosen && IsLanguageName(chosen) ? chosen : kDefaultLanguage;
    return chosen == nullptr;
}

HRESULT COBXmbResources::LoadImage(IOBGraphicUniverse* universe, const char* name, OBSurface** out) {
    if (!name || !out) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    int cached = FindName(m_vxXmbSrcPath, name);
    if (cached >= 0) {
        *out = m_vxXmbSurface[cached];
        AddRef(*out);
        return S_OK;
    }
    if (!universe) return E_FAIL;

    // A row of the table is drawn at its design size on the screen; any
    // other name is a file at its own size.
    const IMAGEINFO* row = OBFindImageInfo(name);
    // On an 800 pixel wide screen a design width of 100 becomes 100 / 1.28, cut to 78.
    int width = row ? (int)(row->width / (1024.0 / SCREEN_WIDTH)) : 0;
    int height = row ? (int)(row->height / (600.0 / SCREEN_HEIGHT)) : 0;
    // Size 0 asks for the file's own size, so a row that shrinks to 0 must not get through.
    if (row && (width == 0 || height == 0)) return E_FAIL;
    OBSurface* surface = OBRenderPictureFile(universe, row ? row->path : name, width, height, nullptr, false);
    if (!surface) return E_FAIL;
    m_vxXmbSurface.push_back(surface);
    // Surface and name are pushed together, because lookups rely on equal indexes.
    m_vxXmbSrcPath.push_back(name);
    AddRef(surface);
    *out = surface;
    return S_OK;
}

HRESULT COBXmbResources::LoadFont(IOBGraphicUniverse* universe, const char* id, OBFont** out) {
    if (!id || !out) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    int cached = FindName(m_vxXmbFontType, id);
    if (cached >= 0) {
        *out = m_vxXmbFont[cached];
        AddRef(*out);
        return S_OK;
    }
    FontInfo entry;
    if (!universe || !m_tables.FindFont(id, &entry)) return E_FAIL;
    // Font sizes follow the screen height: 20 becomes 16 on a 480 pixel high screen.
    OBFont* font = OBCreateFontOfFile(universe, entry.szFilename, (int)(entry.nSize / (600.0 / SCREEN_HEIGHT)));
    if (!font) return E_FAIL;
    m_vxXmbFont.push_back(font);
    m_vxXmbFontType.push_back(id);
    AddRef(font);
    *out = font;
    return S_OK;
}

HRESULT COBXmbResources::LoadString(const char* key, const char** text) { return m_tables.LoadString(key, text); }

bool COBXmbResources::LoadLanguageFile(const char* path) { return m_tables.LoadMain(path); }

void COBXmbResources::ReleaseCaches() {
    // The vectors are emptied under the lock but the objects released after it, so no release runs
    // while m_lock is held.
    std::vector<OBSurface*> surfaces;
    std::vector<OBFont*> fonts;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        surfaces.swap(m_vxXmbSurface);
        fonts.swap(m_vxXmbFont);
        m_vxXmbSrcPath.clear();
        m_vxXmbFontType.clear();
    }
    for (OBSurface* surface : surfaces) Release(surface);
    for (OBFont* font : fonts) Release(font);
}
