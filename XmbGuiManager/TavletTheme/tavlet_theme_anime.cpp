// Busy animations: widgets made from the named animations of the theme. The
// frames are decoded once per name and shared by every widget made from it.
#include "OBGuids.h"
#include "TavletCore.h"
#include "TavletTheme/tavlet_theme.h"
#include "TavletTheme/tavlet_theme_surface.h"

HRESULT CTavletTheme::CreateBusyAnimeTavlet(const char* name, int x, int y, ITavlet* parent, ITavletAnime** out) {
    if (!name) return E_INVALIDARG;
    // A copy of the entry, so the cache may grow while the widget is made.
    _tagSAnimeData anime;
    {
        std::lock_guard<std::mutex> lock(m_busyAnimesMutex);
        _tagSAnimeData* cached = FindBusyAnime(name);
        if (!cached) return E_FAIL;
        anime.w = cached->w;
        anime.h = cached->h;
        anime.interval = cached->interval;
        for (OBSurface* frame : cached->frames) {
            theme_surface::AddRef(frame);
            anime.frames.push_back(frame);
        }
    }

    HRESULT hr = E_FAIL;
    CComPtr<ITavletCore> core;
    CComPtr<ITavlet> widget;
    CComPtr<ITavletAnime> animeWidget;
    if (m_mgr && SUCCEEDED(m_mgr->Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core))))
        hr = core->OBCreateTavlet(m_mgr, ETavletClass_Anime, ETavletStyle_Child, "", x, y, anime.w, anime.h, 0.0f,
                                  parent, 0, nullptr, &widget);
    if (SUCCEEDED(hr) && widget)
        hr = widget->QueryInterface(IID_ITavletAnime, reinterpret_cast<void**>(&animeWidget));
    if (SUCCEEDED(hr) && animeWidget) {
        for (OBSurface* frame : anime.frames) animeWidget->AddFrame(frame);
        animeWidget->SetInterval(anime.interval);
        if (out) *out = animeWidget.Detach();
        hr = S_OK;
    } else if (SUCCEEDED(hr)) {
        hr = E_FAIL;
    }
    for (OBSurface* frame : anime.frames) theme_surface::Release(frame);
    return hr;
}
