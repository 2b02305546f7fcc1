// The base of every top-level screen. One object is at once the GUI manager,
// a graphic object of the universe, the input manager's global filter, the
// resource manager, the component environment, the cursor control, the
// plug-in callback and the console part that owns the input thread.
#pragma once

#include <vector>

#include "OBAppEnvironment.h"
#include "OBGraphic.h"
#include "OBInput.h"
#include "OBPlugin.h"
#include "OBResourceManager.h"
#include "OBWallpaper.h"
#include "OBXmbGuiManager.h"
#include "OBXmbTopLevelItem.h"
#include "ob_console.h"
#include "MenuManager/ob_domain_registry.h"
#include "MenuManager/ob_plugin_host.h"
#include "MenuManager/ob_resources.h"

class CBaseMenuManager : public IOBXmbGuiManager,
                         public IOBGraphicObject,
                         public IOBInputFilter,
                         public IOBXmbResourceManager,
                         public IOBMediaEnvironment,
                         public IOBCursorControl,
                         public IOBPluginCallback,
                         public COBConsoleMainInterface {
public:
    // IUnknown: one count, the console part's, for every face.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return COBConsoleMainInterface::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return COBConsoleMainInterface::Release(); }

    // IOBXmbGuiManager
    HRESULT Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) override;
    HRESULT GetInputManager(IOBInputManager** out) override;
    HRESULT GetUniverse(IOBGraphicUniverse** out) override;
    HRESULT AddItem(IOBXmbTopLevelItem* item) override;
    HRESULT Fade(BOOL fadeOut, BOOL wallpaper) override;
    HRESULT Activate(BOOL active) override;
    HRESULT Close() override;
    HRESULT SetWallpaper(OBSurface* surface, IOBXmbGuiManager::EWPStyle style) override;
    HRESULT PushWallpaper(OBSurface* surface) override;
    HRESULT PopWallpaper() override;
    HRESULT Advise(IOBXmbGuiManagerCallback* callback) override;
    HRESULT Unadvise(IOBXmbGuiManagerCallback* callback) override;
    HRESULT AddInputFilter(IOBGuiInputFilter* filter) override;
    HRESULT RemoveInputFilter(IOBGuiInputFilter* filter) override;
    HRESULT EnumPlugins(REFGUID kind, IEnumOBPlugin** out) override;
    HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) override;
    HRESULT Register(REFGUID domain, IUnknown* object) override;
    HRESULT Unregister(REFGUID domain) override;
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override;

    // The console consumer face
    HRESULT Process(const char* record) override;
    HRESULT OnFocus() override;
    HRESULT OnLostFocus() override;

    // IOBCursorControl
    HRESULT GetCursorPos(int* x, int* y) override;
    HRESULT SetCursorPos(int x, int y) override;
    HRESULT SetCursorOpacity(unsigned char opacity) override;

    // IOBInputFilter
    HRESULT PreProcess(const char* record) override;
    HRESULT PostProcess(const char* record) override;

    // IOBGraphicObject
    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return m_fDepth; }
    HRESULT Clock() override { return S_FALSE; }
    HRESULT Draw(OBSurface*, const OBRect*) override { return S_OK; }
    HRESULT GetRect(OBRect* out) override;

    // IOBXmbResourceManager
    HRESULT LoadImage(const char* name, OBSurface** out) override;
    HRESULT LoadFont(const char* id, OBFont** out) override;
    HRESULT LoadString(const char* key, const char** text) override;

    // IOBPluginCallback
    HRESULT SafeToFree(IOBPlugin* plugin) override;

    // Lays the items out around the focused one.
    virtual HRESULT SetItemDestination();
    // (Re)loads the language tables; S_FALSE (1) when "en_US" was taken
    // because neither the setting "Language" nor obLANG named a language.
    virtual HRESULT LoadLanguage();
    // Merges the user's and the install folder's settings files.
    virtual HRESULT LoadConfiguration();
    virtual HRESULT LoadPlugins();
    // Creates the screen's items; every screen supplies it.
    virtual HRESULT Populate() = 0;

    // Offers the record to the GUI input filters in order: S_OK when one
    // swallowed it, else S_FALSE.
    HRESULT NotifyInputFilters(const char* record);

    // The console part as the input manager knows it.
    IOBInputConsumer* ConsolePart() { return static_cast<COBConsoleMainInterface*>(this); }

protected:
    CBaseMenuManager() = default;
    virtual ~CBaseMenuManager();

    IOBGraphicUniverse* m_pUniverse = nullptr;
    IOBWallpaperControl* m_wallpaper = nullptr;
    std::vector<IOBXmbTopLevelItem*> m_vxXmbItem;
    COBXmbResources m_resources;
    std::vector<IOBXmbGuiManagerCallback*> m_vxCallbacks;
    COBDomainRegistry m_domainMap;
    COBPluginHost m_plugins;
    std::vector<IOBGuiInputFilter*> m_vxFilters;
    float m_fx = 0, m_fy = 0;
    float m_fVx = 0, m_fVy = 0, m_fAx = 0, m_fAy = 0;
    int m_cursorX = 0, m_cursorY = 0;
    unsigned int m_nFocusedItem = 0;
    int m_nAlpha = 0;
    int m_nWidth = 0, m_nHeight = 0;
    float m_fDepth = 1.0f;
    bool m_bActive = true;
    bool m_bFadeOut = false;
    bool m_bFocused = false;

private:
    void ReleaseWallpaper();
};
