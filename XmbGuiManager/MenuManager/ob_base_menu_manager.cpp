/*
 * Runs a top-level screen from start to shutdown. Open joins the universe, adds the wallpaper and
 * the items, loads plug-ins and then attaches input; Close takes these down and unloads the
 * plug-in libraries only after the objects held here are released. PreProcess sees input records
 * as a filter and may swallow them, while Process handles those given to the screen as a consumer,
 * moving the focused index and driving the focused item. The global service must be registered
 * before Open for a stored language setting to count.
 */
#include "MenuManager/ob_base_menu_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "MenuManager/ob_component_table.h"
#include "MenuManager/ob_wallpaper.h"
#include "MenuManager/ob_menu_platform.h"

namespace {

// Appends `item` with a reference unless present: S_FALSE when it was.
template <class T>
HRESULT AddOnce(std::vector<T*>& list, T* item) {
    if (!item) return E_INVALIDARG;
    if (std::find(list.begin(), list.end(), item) != list.end()) return S_FALSE;
    item->AddRef();
    list.push_back(item);
    return S_OK;
}

// Removes `item` and its reference: S_FALSE when it was not there.
template <class T>
HRESULT RemoveOnce(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return S_FALSE;
    // Erased before the Release, which may destroy the item or call back into code that changes
    // this list.
    list.erase(it);
    item->Release();
    return S_OK;
}

// The list is emptied by the swap before the first Release, so code run by a destructor finds no
// half-released entries.
template <class T>
void ReleaseAll(std::vector<T*>& list) {
    std::vector<T*> items;
    items.swap(list);
    for (T* item : items) item->Release();
}

// A referenced copy, so callees may change the list while it is walked.
template <class T>
std::vector<CComPtr<T>> Snapshot(const std::vector<T*>& list) {
    return std::vector<CComPtr<T>>(list.begin(), list.end());
}

}  // namespace

// After Close the lists are empty and the wallpaper is null, so little is left to do here. Members
// are destroyed after this body, so m_plugins outlives the references dropped in it.
CBaseMenuManager::~CBaseMenuManager() {
    m_domainMap.Clear();
    // Whatever Close did not take down.
    for (IOBXmbTopLevelItem* item : m_vxXmbItem) item->Release();
    m_vxXmbItem.clear();
    ReleaseAll(m_vxCallbacks);
    ReleaseAll(m_vxFilters);
    if (m_wallpaper) m_wallpaper->Release();
    if (m_pUniverse) m_pUniverse->Release();
}

// IUnknown is inherited through several bases, so each face needs its own cast. IUnknown itself is
// answered through IOBXmbGuiManager every time, because COM compares that pointer to tell whether
// two interfaces belong to one object.
HRESULT STDMETHODCALLTYPE CBaseMenuManager::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBXmbGuiManager) return OBAnswerInterface<IOBXmbGuiManager>(this, out);
    if (iid == IID_IOBGraphicObject) return OBAnswerInterface<IOBGraphicObject>(this, out);
    if (iid == IID_IOBInputConsumer) return OBAnswerInterface<IOBInputConsumer>(ConsolePart(), out);
    if (iid == IID_IOBInputFilter) return OBAnswerInterface<IOBInputFilter>(this, out);
    if (iid == IID_IOBCursorControl) return OBAnswerInterface<IOBCursorControl>(this, out);
    if (iid == IID_IOBXmbResourceManager) return OBAnswerInterface<IOBXmbResourceManager>(this, out);
    if (iid == IID_IOBAppEnvironment) return OBAnswerInterface<IOBMediaEnvironment>(this, out);
    if (iid == IID_IOBPluginCallback) return OBAnswerInterface<IOBPluginCallback>(this, out);
    if (iid == IID_IUnknown) return OBAnswerInterface<IOBXmbGuiManager>(this, out);
    return E_NOINTERFACE;
}

// ---- Life cycle ------------------------------------------------------------

HRESULT CBaseMenuManager::Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) {
    if (!universe || !inputManager) return E_INVALIDARG;
    // Loaded before Populate, so that items can fetch their texts while they are being created.
    LoadLanguage();
    // Must precede Populate: joining sets m_pUniverse, and AddItem only puts an item into the
    // universe when that pointer is set.
    universe->AddObject(static_cast<IOBGraphicObject*>(this));

    ReleaseWallpaper();
    COBWallpaper* wallpaper = new COBWallpaper(0.0f);
    // This reference belongs to m_wallpaper; ReleaseWallpaper gives it back.
    wallpaper->AddRef();
    m_wallpaper = wallpaper;
    universe->AddObject(static_cast<IOBGraphicObject*>(wallpaper));
    Populate();

    LoadPlugins();
    // Input comes last, so that the first record finds items and plug-ins in place.
    AttachInputManager(inputManager);
    return S_OK;
}

HRESULT CBaseMenuManager::Close() {
    m_plugins.ReleaseComponents();

    std::vector<IOBXmbTopLevelItem*> items;
    // Taking the list away first means an item that calls back from its Close sees no items, and
    // the destructor cannot release them a second time.
    items.swap(m_vxXmbItem);
    for (IOBXmbTopLevelItem* item : items) {
        if (m_pUniverse) m_pUniverse->RemoveObject(item);
        item->Close();
        item->Release();
    }
    ReleaseAll(m_vxCallbacks);
    ReleaseAll(m_vxFilters);
    m_resources.ReleaseCaches();
    if (m_wallpaper && m_pUniverse) {
        CComPtr<IOBGraphicObject> object;
        if (SUCCEEDED(m_wallpaper->QueryInterface(IID_IOBGraphicObject, reinterpret_cast<void**>(&object))))
            m_pUniverse->RemoveObject(object);
    }
    ReleaseWallpaper();
    // Items, callbacks, filters and wallpaper are released above because their code may live in a
    // plug-in library; a Release after the unload would jump into unmapped code.
    m_plugins.UnloadLibraries();
    // The screen itself leaves last, since leaving clears m_pUniverse and the removals above need
    // it.
    if (m_pUniverse) m_pUniverse->RemoveObject(static_cast<IOBGraphicObject*>(this));
    if (HasInputThread() && FAILED(JoinInputThread())) printf(" (!) Input thread cannot be joined. \n ");
    return S_OK;
}

void CBaseMenuManager::ReleaseWallpaper() {
    IOBWallpaperControl* wallpaper = m_wallpaper;
    m_wallpaper = nullptr;
    if (wallpaper) wallpaper->Release();
}

// Without a global service, or without its folder interface, nothing is loaded and the result is
// still S_OK.
HRESULT CBaseMenuManager::LoadConfiguration() {
    CComPtr<IOBAppSettingsEx> settings;
    if (FAILED(Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))) || !settings)
        return S_OK;
    CComPtr<IOBSpecialFolderLocation> folders;
    if (FAILED(settings->QueryInterface(IID_IOBSpecialFolderLocation, reinterpret_cast<void**>(&folders))))
        return S_OK;
    // A failed lookup or a null path becomes an empty string, as std::string must not be built
    // from null.
    auto folder = [&](ESpecialFolderLocation which) {
        const char* path = nullptr;
        return SUCCEEDED(folders->GetSpecialFolderLocation(which, &path)) && path ? std::string(path) : std::string();
    };
    std::string user = folder(ESFL_Config) + "/config.xml";
    if (FAILED(settings->Load(user.c_str(), FALSE))) {
        // A first start has no file; one that is there but does not read is
        // replaced at the next save.
        if (FILE* present = std::fopen(user.c_str(), "rb")) {
            std::fclose(present);
            std::fprintf(stderr, "Settings file %s cannot be read; its settings are not used\n", user.c_str());
        }
    }
    // The install folder's preferences are read only when the first location yields none. Having
    // neither is not an error.
    if (FAILED(settings->Load((folder(ESFL_WinUtilInstall) + "/preference.xml").c_str(), FALSE)))
        settings->Load((folder(ESFL_Install) + "/preference.xml").c_str(), FALSE);
    return S_OK;
}

HRESULT CBaseMenuManager::LoadPlugins() {
    return m_plugins.LoadPlugins("Plugins", static_cast<IOBPluginCallback*>(this),
                                 static_cast<IOBXmbGuiManager*>(this));
}

// ---- GUI manager -----------------------------------------------------------

HRESULT CBaseMenuManager::GetInputManager(IOBInputManager** out) {
    if (!out) return E_INVALIDARG;
    *out = m_mgr;
    // The caller owns this reference. Before input is attached the result is S_OK with a null
    // pointer, so callers must test the pointer too.
    if (m_mgr) m_mgr->AddRef();
    return S_OK;
}

HRESULT CBaseMenuManager::GetUniverse(IOBGraphicUniverse** out) {
    if (!out) return E_INVALIDARG;
    *out = m_pUniverse;
    if (m_pUniverse) m_pUniverse->AddRef();
    return S_OK;
}

HRESULT CBaseMenuManager::AddItem(IOBXmbTopLevelItem* item) {
    if (!item) return E_FAIL;
    // The list's own reference, given back by Close or the destructor. Duplicates are not filtered
    // as in AddOnce: an item added twice is listed and referenced twice.
    item->AddRef();
    m_vxXmbItem.push_back(item);
    if (m_pUniverse) m_pUniverse->AddObject(item);
    return S_OK;
}

HRESULT CBaseMenuManager::Fade(BOOL fadeOut, BOOL wallpaper) {
    bool out = fadeOut != FALSE;
    // A repeated request ends here whatever `wallpaper` says: after Fade(TRUE, FALSE), Fade(TRUE,
    // TRUE) leaves the wallpaper visible. Fading in brings it back to 255 in either case.
    if (out == m_bFadeOut) return S_OK;
    m_bFadeOut = out;
    if (m_wallpaper) m_wallpaper->SetDestAlpha(out && wallpaper ? 0 : 255);
    for (IOBXmbTopLevelItem* item : m_vxXmbItem) item->Fade(fadeOut);
    return S_OK;
}

HRESULT CBaseMenuManager::Activate(BOOL active) {
    m_bActive = active != FALSE;
    if (m_bActive) return SetItemDestination();
    int focused = (int)m_nFocusedItem;
    for (int i = 0; i < (int)m_vxXmbItem.size(); ++i) {
        if (i == focused) continue;
        // Neighbours close up around the focused item, which keeps its last destination. With
        // offset 1 x is (266 + 372) / 3 = 212, with -1 it is 106 / 3 = 35; the division drops the
        // fraction.
        m_vxXmbItem[i]->SetDestination(((i - focused) * 266 + 372) / 3, 113, 72, 80, 0, FALSE);
    }
    return S_OK;
}

HRESULT CBaseMenuManager::SetItemDestination() {
    int focused = (int)m_nFocusedItem;
    for (int i = 0; i < (int)m_vxXmbItem.size(); ++i) {
        // Neighbours are 126 apart, but 147 from the focused item on either side. With item 2
        // focused, items 0 to 4 get x = -87, 39, 186, 333 and 459.
        int x = i < focused ? 165 - 126 * (focused - i) : i == focused ? 186 : 207 + 126 * (i - focused);
        m_vxXmbItem[i]->SetDestination(x, 170, 108, 120, 255, i == focused);
    }
    return S_OK;
}

HRESULT CBaseMenuManager::SetWallpaper(OBSurface*, IOBXmbGuiManager::EWPStyle) { return E_NOTIMPL; }

HRESULT CBaseMenuManager::PushWallpaper(OBSurface* surface) {
    if (m_wallpaper) m_wallpaper->PushWallpaper(surface);
    return S_OK;
}

HRESULT CBaseMenuManager::PopWallpaper() {
    if (m_wallpaper) m_wallpaper->PopWallpaper();
    return S_OK;
}

HRESULT CBaseMenuManager::Advise(IOBXmbGuiManagerCallback* callback) { return AddOnce(m_vxCallbacks, callback); }
HRESULT CBaseMenuManager::Unadvise(IOBXmbGuiManagerCallback* callback) { return RemoveOnce(m_vxCallbacks, callback); }
HRESULT CBaseMenuManager::AddInputFilter(IOBGuiInputFilter* filter) { return AddOnce(m_vxFilters, filter); }
HRESULT CBaseMenuManager::RemoveInputFilter(IOBGuiInputFilter* filter) { return RemoveOnce(m_vxFilters, filter); }

HRESULT CBaseMenuManager::NotifyInputFilters(const char* record) {
    // The first filter to answer S_OK ends the walk. Thanks to the snapshot a filter may remove
    // itself while it is called; one added meanwhile first sees the next record.
    for (const CComPtr<IOBGuiInputFilter>& filter : Snapshot(m_vxFilters))
        if (filter->FilterInput(record) == S_OK) return S_OK;
    return S_FALSE;
}

// ---- Component environment -------------------------------------------------

HRESULT CBaseMenuManager::EnumPlugins(REFGUID kind, IEnumOBPlugin** out) { return m_plugins.EnumPlugins(kind, out); }

HRESULT CBaseMenuManager::CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    // Plug-ins are asked first, so they can replace a built-in component of the same role and
    // type.
    HRESULT hr = m_plugins.CreateComponent(role, type, outer, iid, out);
    if (SUCCEEDED(hr)) return hr;
    IUnknown* object = nullptr;
    if (FAILED(OBCreateBuiltinComponent(role, type, &object)) || !object) return E_FAIL;
    hr = object->QueryInterface(iid, out);
    // Drops the creation reference: on success *out keeps the object alive, on failure the object
    // goes away here.
    object->Release();
    return hr;
}

HRESULT CBaseMenuManager::Register(REFGUID domain, IUnknown* object) { return m_domainMap.Register(domain, object); }
HRESULT CBaseMenuManager::Unregister(REFGUID domain) { return m_domainMap.Unregister(domain); }
HRESULT CBaseMenuManager::Lookup(REFGUID domain, REFIID iid, void** out) { return m_domainMap.Lookup(domain, iid, out); }

HRESULT CBaseMenuManager::SafeToFree(IOBPlugin* plugin) { return m_plugins.SafeToFree(plugin); }

// ---- Input -----------------------------------------------------------------

HRESULT CBaseMenuManager::Process(const char* record) {
    if (!record) return S_OK;
    // Signed on purpose of the test for Right: with no items count - 1 is -1 and the focus stays
    // at 0, where an unsigned value would wrap to a huge limit.
    int count = (int)m_vxXmbItem.size();
    switch ((unsigned char)record[0]) {
    case 13:
        if ((int)m_nFocusedItem < count) m_vxXmbItem[m_nFocusedItem]->Activate();
        break;
    case EInputCode_F1:
        Fade(m_bFadeOut ? FALSE : TRUE, TRUE);
        break;
    case EInputCode_Left:
        if (m_nFocusedItem > 0) {
            --m_nFocusedItem;
            SetItemDestination();
        }
        break;
    case EInputCode_Right:
        if ((int)m_nFocusedItem < count - 1) {
            ++m_nFocusedItem;
            SetItemDestination();
        }
        break;
    case EInputCode_Up:
        if ((int)m_nFocusedItem < count) m_vxXmbItem[m_nFocusedItem]->Up();
        break;
    case EInputCode_Down:
        if ((int)m_nFocusedItem < count) m_vxXmbItem[m_nFocusedItem]->Down();
        break;
    case 'q':
        LeaveInputManager();
        break;
    }
    return S_OK;
}

HRESULT CBaseMenuManager::OnFocus() {
    m_bFocused = true;
    return S_OK;
}

HRESULT CBaseMenuManager::OnLostFocus() {
    m_bFocused = false;
    return S_OK;
}

HRESULT CBaseMenuManager::PreProcess(const char* record) {
    // S_FALSE lets a record travel on, S_OK swallows it.
    if (!record) return S_FALSE;
    if (NotifyInputFilters(record) == S_OK) return S_OK;
    // Keeps the input manager alive for the whole call, even if a step below makes the screen let
    // go of it.
    CComPtr<IOBInputManager> mgr(m_mgr);
    switch ((unsigned char)record[0]) {
    case EInputCode_MainMenu:
        if (mgr) mgr->PopConsumerTo(ConsolePart());
        return S_OK;
    case EInputCode_Power: {
        const char mainMenu[2] = {(char)EInputCode_MainMenu, 0};
        // Power first acts as a main-menu record, which also passes the GUI filters, so consumers
        // above this screen are popped before it leaves.
        PreProcess(mainMenu);
        LeaveInputManager();
        OBRunPowerScript();
        return S_OK;
    }
    case EInputCode_Notify:
        for (const CComPtr<IOBXmbGuiManagerCallback>& callback : Snapshot(m_vxCallbacks)) callback->Notify(0, 0, 0);
        return S_OK;
    case EInputCode_MouseMove: {
        SOBIPMouseEvent event;
        // Copied because a char buffer need not be aligned for the struct. The record must hold at
        // least sizeof event bytes.
        memcpy(&event, record, sizeof event);
        m_cursorX = event.x;
        m_cursorY = event.y;
        return S_FALSE;
    }
    case EInputCode_Back: {
        CComPtr<IOBInputConsumer> focused;
        // Only a consumer other than this screen is told to leave; the record still travels on
        // afterwards.
        if (mgr && SUCCEEDED(mgr->GetFocusedConsumer(&focused)) && focused && focused.p != ConsolePart())
            focused->LeaveInputManager();
        return S_FALSE;
    }
    case EInputCode_Custom8:
        SetCursorOpacity(255);
        return S_OK;
    case EInputCode_Custom9:
        SetCursorOpacity(0);
        return S_OK;
    }
    return S_FALSE;
}

HRESULT CBaseMenuManager::PostProcess(const char*) { return S_FALSE; }

// ---- Cursor ----------------------------------------------------------------

HRESULT CBaseMenuManager::GetCursorPos(int* x, int* y) {
    // Reports the last mouse record seen by PreProcess. SetCursorPos does not update these fields,
    // so a position set there shows up only once such a record arrives.
    if (x) *x = m_cursorX;
    if (y) *y = m_cursorY;
    return S_OK;
}

HRESULT CBaseMenuManager::SetCursorPos(int x, int y) {
    if (!m_pUniverse) return E_FAIL;
    CComPtr<IOBCursorControl> cursor;
    // A universe without cursor control is no error; only a missing universe gives E_FAIL.
    if (SUCCEEDED(m_pUniverse->QueryInterface(IID_IOBCursorControl, reinterpret_cast<void**>(&cursor))) && cursor)
        cursor->SetCursorPos(x, y);
    return S_OK;
}

HRESULT CBaseMenuManager::SetCursorOpacity(unsigned char opacity) {
    if (!m_pUniverse) return E_FAIL;
    CComPtr<IOBCursorControl> cursor;
    if (SUCCEEDED(m_pUniverse->QueryInterface(IID_IOBCursorControl, reinterpret_cast<void**>(&cursor))) && cursor)
        cursor->SetCursorOpacity(opacity);
    return S_OK;
}

// ---- Graphic object --------------------------------------------------------

HRESULT CBaseMenuManager::JoinUniverse(IOBGraphicUniverse* universe) {
    // The new reference is taken before the old one is dropped, so joining the same universe again
    // cannot destroy it in between.
    if (universe) universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
    return S_OK;
}

HRESULT CBaseMenuManager::LeaveUniverse() {
    IOBGraphicUniverse* universe = m_pUniverse;
    m_pUniverse = nullptr;
    if (universe) universe->Release();
    return S_OK;
}

HRESULT CBaseMenuManager::GetRect(OBRect* out) {
    if (!out) return E_INVALIDARG;
    out->x = (int)m_fx;
    out->y = (int)m_fy;
    out->w = m_nWidth;
    out->h = m_nHeight;
    return S_OK;
}

// ---- Resources -------------------------------------------------------------

// The universe is the manager's own: it is set and cleared by the universe
// while the manager is one of its objects.
HRESULT CBaseMenuManager::LoadImage(const char* name, OBSurface** out) {
    // Holds the universe for the length of the load, even if LeaveUniverse clears the member
    // meanwhile.
    CComPtr<IOBGraphicUniverse> universe(m_pUniverse);
    return m_resources.LoadImage(universe, name, out);
}

HRESULT CBaseMenuManager::LoadFont(const char* id, OBFont** out) {
    CComPtr<IOBGraphicUniverse> universe(m_pUniverse);
    return m_resources.LoadFont(universe, id, out);
}

HRESULT CBaseMenuManager::LoadString(const char* key, const char** text) { return m_resources.LoadString(key, text); }

HRESULT CBaseMenuManager::LoadLanguage() {
    std::string setting;
    CComPtr<IOBAppSettings> settings;
    if (SUCCEEDED(Lookup(Domain_GlobalService, IID_IOBAppSettings, reinterpret_cast<void**>(&settings))) && settings) {
        const char* value = settings->GetString("Language", "");
        if (value) setting = value;
    }
    std::string language;
    bool usedDefault = OBSelectLanguage(setting.c_str(), getenv("obLANG"), &language);
    // English is tried only if the chosen file failed, the policy function allows it, and the
    // failed file was not English already. The return value tells how the language was chosen, not
    // whether a file was read.
    if (!m_resources.LoadLanguageFile(("Language/" + language + ".xml").c_str()) && OBEnglishWhenLanguageUnread() &&
        language != "en_US")
        m_resources.LoadLanguageFile("Language/en_US.xml");
    return usedDefault ? S_FALSE : S_OK;
}
