/*
 * Loads pictures, fonts and strings for the interface by name and picks the language to run in.
 * Pictures and fonts are created once through DirectFB and kept in paired vectors, names in one
 * and objects in the other, where equal indices belong together; m_lock guards these vectors. Each
 * successful load of a picture or font gives the caller a reference beside the one the cache
 * holds. ReleaseCaches drops the cache's references, so the next load creates the object anew.
 * Strings and the language file go straight to m_tables.
 */
#include "ob_resources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OBXmbGuiManager.h"
#include "ob_image_load.h"

namespace {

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

// The setting wins over the environment, and an empty string counts as absent. If the setting is
// "../x", IsLanguageName rejects it and en_US is used without trying the environment. The result
// is true when both were absent, so a rejected name gives false.
bool OBSelectLanguage(const char* setting, const char* environment, std::string* language) {
    const char* chosen = setting && *setting ? setting : environment && *environment ? environment : nullptr;
    *language = chosen && IsLanguageName(chosen) ? chosen : kDefaultLanguage;
    return chosen == nullptr;
}

HRESULT COBXmbResources::LoadImage(IDirectFB* dfb, const char* name, IDirectFBSurface** out) {
    if (!name || !out) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    int cached = FindName(m_vxXmbSrcPath, name);
    if (cached >= 0) {
        *out = m_vxXmbSurface[cached];
        (*out)->AddRef(*out);
        return S_OK;
    }
    if (!dfb) return E_FAIL;

    const IMAGEINFO* row = OBFindImageInfo(name);
    DFBSurfaceDescription desc;
    IDirectFBImageProvider* provider = OBOpenPicture(dfb, row ? row->path : name, &desc);
    if (!provider) return E_FAIL;
    if (row) {
        // Table sizes belong to a 1024 by 600 layout and are scaled to the screen: on one 1280
        // wide, 512 becomes 512 / 0.8 = 640.
        desc.width = (int)(row->width / (1024.0 / SCREEN_WIDTH));
        desc.height = (int)(row->height / (600.0 / SCREEN_HEIGHT));
    }
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    desc.pixelformat = DSPF_ARGB;

    IDirectFBSurface* surface = nullptr;
    bool ok = OBSurfaceSizeAllowed(desc.width, desc.height) && dfb->CreateSurface(dfb, &desc, &surface) == DFB_OK &&
              provider->RenderTo(provider, surface, nullptr) == DFB_OK;
    provider->Release(provider);
    if (!ok) {
        if (surface) surface->Release(surface);
        return E_FAIL;
    }
    m_vxXmbSurface.push_back(surface);
    m_vxXmbSrcPath.push_back(name);
    // The reference from CreateSurface stays with the cache; this second one is the caller's.
    surface->AddRef(surface);
    *out = surface;
    return S_OK;
}

HRESULT COBXmbResources::LoadFont(IDirectFB* dfb, const char* id, IDirectFBFont** out) {
    if (!id || !out) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    int cached = FindName(m_vxXmbFontType, id);
    if (cached >= 0) {
        *out = m_vxXmbFont[cached];
        (*out)->AddRef(*out);
        return S_OK;
    }
    FontInfo entry;
    if (!dfb || !m_tables.FindFont(id, &entry)) return E_FAIL;

    DFBFontDescription desc;
    memset(&desc, 0, sizeof desc);
    desc.flags = DFDESC_HEIGHT;
    desc.height = (int)(entry.nSize / (600.0 / SCREEN_HEIGHT));
    IDirectFBFont* font = nullptr;
    if (dfb->CreateFont(dfb, entry.szFilename, &desc, &font) != DFB_OK) return E_FAIL;
    m_vxXmbFont.push_back(font);
    m_vxXmbFontType.push_back(id);
    font->AddRef(font);
    *out = font;
    return S_OK;
}

HRESULT COBXmbResources::LoadString(const char* key, const char** text) { return m_tables.LoadString(key, text); }

bool COBXmbResources::LoadLanguageFile(const char* path) { return m_tables.LoadMain(path); }

void COBXmbResources::ReleaseCaches() {
    // The vectors are emptied under the lock and the objects released after it, so loads on other
    // threads do not wait for the releases.
    std::vector<IDirectFBSurface*> surfaces;
    std::vector<IDirectFBFont*> fonts;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        surfaces.swap(m_vxXmbSurface);
        fonts.swap(m_vxXmbFont);
        m_vxXmbSrcPath.clear();
        m_vxXmbFontType.clear();
    }
    for (IDirectFBSurface* surface : surfaces) surface->Release(surface);
    for (IDirectFBFont* font : fonts) font->Release(font);
}
