/*
 * Runs the menu manager of the test host: it builds categories and items from the description,
 * shows them with a wallpaper, a log bar and a photo viewer, and records what happens as lines of
 * text. LoadDescription must come before Open, which sets up the services and then makes the items
 * through the registered makers. While the universe runs, the tracer's callback logs the state of
 * categories, items and photo by clock number. Log lines can come from several threads, so they
 * sit behind a mutex of their own; a second mutex lets Close end the tracing.
 */
#include "xmb_host_manager.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "OBGuids.h"
#include "OBInputCodes.h"
#include "TavletCore.h"
#include "TavletDesktop.h"
#include "XmbItems/ob_base_menu_item.h"
#include "XmbItems/ob_base_sub_menu_item.h"
#include "XmbItems/ob_base_tree_item.h"
#include "FakeApp/ob_fake_app.h"
#include "Scheduler/ob_fifo_scheduler.h"
#include "PhotoViewer/ob_photo.h"
#include "MenuManager/ob_wallpaper.h"
#include "XmbItems/ob_xmb_app_item.h"
#include "XmbItems/ob_xmb_base_menu_item.h"
#include "XmbItems/ob_xmb_file_item.h"
#include "XmbItems/ob_xmb_music_item.h"
#include "XmbItems/ob_xmb_photo_folder_item.h"
#include "TavletTheme/tavlet_theme.h"
#include "xmb_host_tracer.h"
#include "xmb_host_widgets.h"

namespace {

// The pointer belongs to the entry and is good only as long as the entry lives. A missing word
// gives "", so constructors get no null.
const char* Text(const SXmbEntry& entry, size_t i) { return entry.Word(i).c_str(); }

// An application item whose start function learns which picture and command
// to start the placeholder with.
class CHostAppItem : public COBAppItem {
public:
    // Words 0 to 2 are the two images and the label, as for a plain leaf; 3 is the picture and 4
    // the command. The start function is a plain function pointer and cannot carry these last two,
    // so the item keeps them.
    CHostAppItem(CXmbHostMenuManager* host, const SXmbEntry& entry)
        : COBAppItem(host, Text(entry, 0), Text(entry, 1), Text(entry, 2), &CXmbHostMenuManager::StartApplication,
                     0, 0, 2.0f, 255, false),
          m_host(host),
          m_picture(entry.Word(3)),
          m_command(entry.Word(4)) {}
    HRESULT Activate() override {
        // The start function receives nothing but the manager, so picture and command must lie in
        // the host before the base class starts the application.
        m_host->SetPendingApplication(m_picture, m_command);
        return COBAppItem::Activate();
    }

private:
    CXmbHostMenuManager* m_host;
    std::string m_picture, m_command;
};

// Replaces every "%f" by the quoted path.
std::string FileCommand(const std::string& command, const std::string& path) {
    std::string out;
    for (size_t i = 0; i < command.size(); ++i) {
        // At the last character the comparison sees one character, so a lone "%" at the end is
        // copied as it stands. There is no escape: a literal "%f" cannot be written in a command.
        if (command.compare(i, 2, "%f") == 0) {
            out += QuoteForShell(path);
            // Steps over the "f"; the loop's own step has covered the "%".
            ++i;
        } else {
            out += command[i];
        }
    }
    return out;
}

// Gives a new item the one reference that a maker owes its caller.
template <class Item>
IOBXmbItem* Referenced(Item* item) {
    item->AddRef();
    return item;
}

// The makers number the words from 0 after the kind. In most kinds that is image, active image,
// label, then the extras; "music" has no images, so its label is word 0, its path 1 and its
// command 2.
void RegisterBuiltinKinds() {
    RegisterXmbItemKind("leaf", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback*, bool) {
        return Referenced(new COBXmbBaseSubMenuItem(m, Text(e, 0), Text(e, 1), Text(e, 2), 0, 0, 2.0f, 255, false));
    });
    RegisterXmbItemKind("subleaf", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback*, bool) {
        return Referenced(new COBBaseSubMenuItem(m, Text(e, 0), Text(e, 1), Text(e, 2), 0, 0, 2.0f, 255, false));
    });
    RegisterXmbItemKind("tree", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback* p, bool top) {
        return Referenced(
            new COBXmbBaseTreeItem(m, p, Text(e, 0), Text(e, 1), Text(e, 2), 0, 0, 2.0f, 255, false, top));
    });
    RegisterXmbItemKind("fantree", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback* p, bool top) {
        return Referenced(new COBBaseTreeItem(m, p, Text(e, 0), Text(e, 1), Text(e, 2), 0, 0, 2.0f, 255, false, top));
    });
    RegisterXmbItemKind("system", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback*, bool) {
        return Referenced(
            new COBXmbSystemCallItem(m, Text(e, 0), Text(e, 1), Text(e, 2), Text(e, 3), 0, 0, 2.0f, 255, false));
    });
    RegisterXmbItemKind("app", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback*, bool) {
        // The cast is unchecked: this kind works only under a CXmbHostMenuManager, which MakeItem
        // ensures by passing itself.
        return Referenced(new CHostAppItem(static_cast<CXmbHostMenuManager*>(m), e));
    });
    RegisterXmbItemKind("file", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback*, bool) {
        // The path is word 3 and the label word 2, but the item's constructor takes the path
        // first.
        std::string command = FileCommand(e.Word(4), e.Word(3));
        return Referenced(new COBXmbFileItem(m, Text(e, 0), Text(e, 1), Text(e, 3), Text(e, 2), command.c_str(), 0,
                                             0, 2.0f, 255, false));
    });
    RegisterXmbItemKind("music", [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback*, bool) {
        std::string command = FileCommand(e.Word(2), e.Word(1));
        return Referenced(new COBXmbMusicItem(m, Text(e, 1), Text(e, 0), command.c_str(), 0, 0, 2.0f, 255, false));
    });
    RegisterXmbItemKind("photofolder",
                        [](const SXmbEntry& e, IOBXmbGuiManager* m, IOBXmbTreeItemCallback* p, bool top) {
                            return Referenced(new COBXmbPhotoFolderItem(m, p, Text(e, 0), Text(e, 1), Text(e, 2),
                                                                        Text(e, 3), 0, 0, 2.0f, 255, false, top));
                        });
}

// The audio files (.mp3, .wma, .wav in any case) of a folder, in name order.
std::vector<std::string> MusicFiles(const std::string& folder) {
    // A folder that cannot be opened gives an empty list, so its category simply has no music
    // items.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // The last dot counts: "a.b.MP3" is taken for its ".MP3", while a name without a dot
            // is skipped.
            const char* dot = std::strrchr(entry->d_name, '.');
            if (dot && (!strcasecmp(dot, ".mp3") || !strcasecmp(dot, ".wma") || !strcasecmp(dot, ".wav")))
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting makes runs repeatable. It compares bytes: "B.mp3"
    // comes before "a.mp3".
    std::sort(names.begin(), names.end());
    return names;
}

// What a music item's tag task found, once it has run.
void TraceMusic(CXmbHostMenuManager* host, unsigned long clock, const std::string& path, IOBXmbItem* item) {
    // Other item types and music items that are not yet valid log nothing, so the line first
    // appears in the trace once the tag has been read.
    CComPtr<IOBXmbMusicItem> music;
    if (FAILED(item->QueryInterface(IID_IOBXmbMusicItem, reinterpret_cast<void**>(&music))) || !music ||
        !music->GetValid())
        return;
    const char *title, *album, *artist, *genre;
    ULONG year, length;
    music->GetTitle(&title);
    music->GetAlbum(&album);
    music->GetArtist(&artist);
    music->GetGenre(&genre);
    music->GetYear(&year);
    music->GetTrackLength(&length);
    host->Log("clock " + std::to_string(clock) + " music " + path + " valid title \"" + title + "\" album \"" + album +
              "\" artist \"" + artist + "\" genre \"" + genre + "\" year " + std::to_string(year) + " length " +
              std::to_string(length));
}

// The path gives the place in the tree, counted from 0: "1.0.2" is the third child of the first
// item of the second category. An item of another class is skipped together with its children.
void TraceItem(CXmbHostMenuManager* host, unsigned long clock, const std::string& path, IOBXmbItem* item) {
    auto* leaf = dynamic_cast<COBXmbBaseSubMenuItem*>(item);
    if (!leaf) return;
    SXmbItemState s = leaf->CurrentState();
    auto* tree = dynamic_cast<COBXmbBaseTreeItem*>(item);
    char line[200];
    int n = snprintf(line, sizeof line, "clock %lu item %s %.4f %.4f %.4f %.4f %.4f active %d", clock, path.c_str(),
                     s.x, s.y, s.w, s.h, s.alpha, leaf->IsActive() ? 1 : 0);
    // snprintf returns the length it wanted, which may exceed the buffer. Without the upper limit,
    // the remaining size would wrap round to a huge number.
    if (tree && n > 0 && n < (int)sizeof line)
        snprintf(line + n, sizeof line - n, " open %d cur %d level %d", tree->IsOpen() ? 1 : 0, tree->CurrentSubItem(),
                 tree->Level());
    host->Log(line);
    TraceMusic(host, clock, path, item);
    if (tree) {
        int i = 0;
        // The number advances before the child is looked at, so a child that logs nothing still
        // uses its number and the paths of its siblings stay true to their places.
        tree->ForEachSubItem([&](IOBXmbItem* child) { TraceItem(host, clock, path + "." + std::to_string(i++), child); });
    }
}

}  // namespace

CXmbHostMenuManager* CXmbHostMenuManager::Create() {
    // A static initialiser runs once, so the built-in kinds are registered with the first manager.
    // A kind registered again later replaces the built-in one and is not overwritten by further
    // managers.
    static bool registered = (RegisterBuiltinKinds(), true);
    (void)registered;
    CXmbHostMenuManager* manager = new CXmbHostMenuManager;
    // This reference is the caller's, to be given back with Release.
    manager->AddRef();
    return manager;
}

// Close has normally released the scheduler and cleared its pointer; the check here covers a
// manager that was never closed.
CXmbHostMenuManager::~CXmbHostMenuManager() {
    if (m_tracer) m_tracer->Release();
    if (m_viewer) m_viewer->Release();
    if (m_bottom) m_bottom->Release();
    if (m_scheduler) m_scheduler->Release();
}

HRESULT STDMETHODCALLTYPE CXmbHostMenuManager::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(this, out);
    return CBaseMenuManager::QueryInterface(iid, out);
}

bool CXmbHostMenuManager::LoadDescription(const std::string& path, std::string* error) {
    // Clearing first makes a second load replace the entries, since reading appends to the list.
    // After a failure the entries before the bad line remain.
    m_description.clear();
    return ReadXmbDescription(path, &m_description, error);
}

void CXmbHostMenuManager::Log(const std::string& line) {
    {
        // The lock covers only the list, so slow output does not hold up other threads. In return,
        // lines echoed by two threads at once may be printed in another order than they are
        // stored.
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log.push_back(line);
    }
    if (m_bEcho) {
        printf("%s\n", line.c_str());
        fflush(stdout);
    }
    m_logChanged.notify_all();
}

std::vector<std::string> CXmbHostMenuManager::LogLines() {
    // Returns a copy made under the lock, so the caller can walk through it while logging goes on.
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
}

bool CXmbHostMenuManager::WaitForLog(const std::string& text, int ms) {
    std::unique_lock<std::mutex> lock(m_logMutex);
    // Keeps its place between wake-ups, so no line is searched twice. It starts at 0, so text
    // logged before the call is found at once; false means the time ran out.
    size_t seen = 0;
    return m_logChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        for (; seen < m_log.size(); ++seen)
            if (m_log[seen].find(text) != std::string::npos) return true;
        return false;
    });
}

void CXmbHostMenuManager::SetTrace(bool trace) {
    EnsureTracer();
    m_tracer->SetTrace(trace);
}

void CXmbHostMenuManager::EnsureTracer() {
    if (!m_tracer) {
        // The callback holds a bare pointer to this manager, not a reference. The closing flag
        // must therefore be tested under the mutex before the categories are touched.
        m_tracer = new CXmbHostTracer([this](unsigned long clock) {
            // Close waits for a report that runs, then no more come.
            std::lock_guard<std::mutex> lock(m_traceMutex);
            if (m_bClosing) return;
            int i = 0;
            for (COBXmbBaseMenuItem* category : Categories()) {
                SXmbItemState s = category->CurrentState();
                char line[160];
                snprintf(line, sizeof line, "clock %lu cat %d %.4f %.4f %.4f %.4f %.4f level %d", clock, i, s.x, s.y,
                         s.w, s.h, s.alpha, category->Level());
                Log(line);
                int j = 0;
                // Items are numbered afresh in each category, so an item's path starts with the
                // category's number: "0.3" is the fourth item of the first category.
                category->ForEachSubItem([&](IOBXmbItem* item) {
                    TraceItem(this, clock, std::to_string(i) + "." + std::to_string(j++), item);
                });
                ++i;
            }
            // The photo comes with a reference, which the Release below gives back.
            if (COBPhoto* photo = ShownPhoto()) {
                float x, y, w, h, a;
                photo->GetCurrent(&x, &y, &w, &h, &a);
                char line[160];
                snprintf(line, sizeof line, "clock %lu photo %.4f %.4f %.4f %.4f %.4f", clock, x, y, w, h, a);
                Log(line);
                photo->Release();
            }
        });
        m_tracer->AddRef();
    }
}

void CXmbHostMenuManager::SetDumpFolder(const std::string& folder) {
    EnsureTracer();
    m_tracer->SetDumpFolder(folder);
}

// The pointers carry no references and are good only while the categories stay in the row. Entries
// of other classes are left out, so the numbers in the trace count only the rest.
std::vector<COBXmbBaseMenuItem*> CXmbHostMenuManager::Categories() {
    std::vector<COBXmbBaseMenuItem*> categories;
    for (IOBXmbTopLevelItem* item : m_vxXmbItem)
        if (auto* category = dynamic_cast<COBXmbBaseMenuItem*>(item)) categories.push_back(category);
    return categories;
}

COBPhoto* CXmbHostMenuManager::ShownPhoto() { return m_viewer ? m_viewer->Photo() : nullptr; }

// ---- Life cycle ------------------------------------------------------------

HRESULT CXmbHostMenuManager::Open(IOBGraphicUniverse* universe, IOBInputManager* inputManager) {
    if (!universe || !inputManager) return E_INVALIDARG;
    LoadLanguage();
    EnsureTracer();

    // The scheduler is registered and running before Populate opens the items, because their
    // background tasks are queued there.
    m_scheduler = new CFifoScheduler;
    m_scheduler->AddRef();
    Register(Domain_Scheduler, static_cast<IOBFifoScheduler*>(m_scheduler));
    m_scheduler->Start();

    universe->AddObject(static_cast<IOBGraphicObject*>(this));
    universe->AddObject(m_tracer);

    CTavletTheme* theme = new CTavletTheme(static_cast<IOBXmbGuiManager*>(this), nullptr);
    theme->AddRef();
    Register(Domain_Theme, static_cast<ITavletTheme*>(theme));
    // The local reference goes once the theme is registered; from then on it is reached through
    // Domain_Theme, as Close does.
    theme->Release();
    OBTavletInitialize(static_cast<IOBXmbGuiManager*>(this));
    // Without a desktop the pointer stays null, and PreProcess then hands mouse records straight
    // to the base class.
    if (FAILED(Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&m_pDesktop)))) m_pDesktop = nullptr;

    CNorvikWallpaper* wallpaper = new CNorvikWallpaper(static_cast<IOBXmbGuiManager*>(this), 0.0f);
    wallpaper->AddRef();
    wallpaper->QueryInterface(IID_IOBWallpaperControl, reinterpret_cast<void**>(&m_wallpaper));
    universe->AddObject(static_cast<IOBGraphicObject*>(wallpaper));
    Register(Domain_Wallpaper, static_cast<IOBGraphicObject*>(wallpaper));
    wallpaper->Release();
    if (m_wallpaper) {
        m_wallpaper->SetWallpaper("./solvane/background.png", IOBWallpaperControl::EWPStyle_Stretch);
        m_wallpaper->SetAlpha(255, true);
    }

    m_bottom = new CXmbLogWidget(this, "bottom");
    m_bottom->AddRef();
    OBCreateTavlet(static_cast<IOBXmbGuiManager*>(this), ETavletClass_Static, ETavletStyle_Visible,
                   "Bottom bar", 0, 530, 300, 50, 20.0f, nullptr, 1, m_bottom, &m_bottomWidget);
    // The viewer's widget starts as a 1 by 1 tavlet without the visible style. It is handed out
    // later, when OnTavletMessage is asked for it.
    m_viewer = new CXmbViewer(this);
    m_viewer->AddRef();
    OBCreateTavlet(static_cast<IOBXmbGuiManager*>(this), ETavletClass_Static, 0, "", 0, 0, 1, 1, 1.0f, nullptr, 2,
                   m_viewer, &m_viewerWidget);

    AttachInputManager(inputManager);
    // Comes last because the items are opened here and may need the scheduler, theme and desktop
    // set up above.
    Populate();
    return S_OK;
}

HRESULT CXmbHostMenuManager::Close() {
    // Queued thumbnail tasks hold their items, and the items this manager:
    // the scheduler goes now, releasing what it still holds.
    if (m_scheduler) {
        m_scheduler->Stop();
        Unregister(Domain_Scheduler);
        m_scheduler->Release();
        m_scheduler = nullptr;
    }
    // The viewer stops before its widget is destroyed in the loop below.
    if (m_viewer) m_viewer->Stop();
    for (ITavlet** widget : {&m_bottomWidget, &m_viewerWidget}) {
        if (!*widget) continue;
        (*widget)->Destroy();
        (*widget)->Release();
        *widget = nullptr;
    }
    if (m_pDesktop) m_pDesktop->Release();
    m_pDesktop = nullptr;
    {
        // The lock is held only for the flag. A report waiting for it can then go on, see the flag
        // and return, while the tracer is being removed.
        std::lock_guard<std::mutex> lock(m_traceMutex);
        m_bClosing = true;
    }
    if (m_pUniverse && m_tracer) m_pUniverse->RemoveObject(m_tracer);
    CBaseMenuManager::Close();
    Unregister(Domain_Wallpaper);
    Unregister(Domain_XmbHostApplication);
    CComPtr<ITavletTheme> theme;
    if (SUCCEEDED(Lookup(Domain_Theme, IID_ITavletTheme, reinterpret_cast<void**>(&theme))) && theme) theme->Close();
    // Drops the local reference first, so that Unregister does not leave this one behind when the
    // tavlet library is shut down.
    theme = nullptr;
    Unregister(Domain_Theme);
    return OBTavletUninitialize();
}

// Returns the item with one reference for the caller. An unknown kind is logged and gives null,
// which loses that entry and its children but not its siblings.
IOBXmbItem* CXmbHostMenuManager::MakeItem(const SXmbEntry& entry, IOBXmbTreeItemCallback* parent, bool topLevel) {
    const XmbItemMaker* maker = FindXmbItemKind(entry.kind);
    if (!maker) {
        Log("description line " + std::to_string(entry.line) + ": unknown kind " + entry.kind);
        return nullptr;
    }
    IOBXmbItem* item = (*maker)(entry, static_cast<IOBXmbGuiManager*>(this), parent, topLevel);
    if (!item) return nullptr;
    // An item is opened before its children are made and inserted.
    item->Open(static_cast<IOBXmbGuiManager*>(this));
    // Children listed below an item that is not a tree are passed over without a message.
    if (auto* tree = dynamic_cast<COBXmbBaseTreeItem*>(item)) {
        for (const SXmbEntry& child : entry.children) {
            IOBXmbItem* made = MakeItem(child, tree, false);
            if (!made) continue;
            // -1 appends, which keeps the order of the description. The tree holds its own
            // reference, so the maker's is released.
            tree->InsertItem(-1, made);
            made->Release();
        }
    }
    return item;
}

HRESULT CXmbHostMenuManager::Populate() {
    int i = 0;
    // With the first item focused the places are 372 / 3 = 124, then 638 / 3 = 212 and 904 / 3 =
    // 301, cut to whole numbers. The focus index is cast to int so that entries left of the focus
    // get a negative offset instead of wrapping.
    for (const SXmbEntry& entry : m_description) {
        // The row lays itself out from the inactive place, transparent.
        int x = ((i - (int)m_nFocusedItem) * 266 + 372) / 3;
        COBXmbBaseMenuItem* category =
            entry.kind == "listcategory"
                ? new COBBaseMenuItem(Text(entry, 0), Text(entry, 1), Text(entry, 2), (float)x, 113, 72, 80, 2.0f, 0,
                                      false)
                : new COBXmbBaseMenuItem(Text(entry, 0), Text(entry, 1), Text(entry, 2), (float)x, 113, 72, 80,
                                         2.0f, 0, false);
        category->Open(static_cast<IOBXmbGuiManager*>(this));
        // The files of the folder come before the children from the description. The file name
        // serves as label, and the empty command means that no player command is given.
        if (entry.kind == "musiccategory") {
            const std::string& folder = entry.Word(3);
            for (const std::string& name : MusicFiles(folder)) {
                std::string path = folder + "/" + name;
                auto* item = new COBXmbMusicItem(static_cast<IOBXmbGuiManager*>(this), path.c_str(), name.c_str(), "",
                                                 0, 0, 2.0f, 255, false);
                // A local reference keeps the item alive through Open and InsertItem; afterwards
                // the category's own is enough.
                item->AddRef();
                item->Open(static_cast<IOBXmbGuiManager*>(this));
                category->InsertItem(-1, item);
                item->Release();
            }
        }
        for (const SXmbEntry& child : entry.children) {
            // Items directly below a category are marked top level; those that MakeItem adds below
            // a tree are not.
            IOBXmbItem* item = MakeItem(child, category, true);
            if (!item) continue;
            category->InsertItem(-1, item);
            item->Release();
        }
        ++i;
    }
    // The layout is worked out once, after the whole row is filled.
    SetItemDestination();
    return S_OK;
}

HRESULT CXmbHostMenuManager::PreProcess(const char* record) {
    // The desktop sees mouse records first, and S_OK from it ends the matter. The null test must
    // stand before OBIsMouseRecord, which looks into the record.
    if (record && OBIsMouseRecord(record) && m_pDesktop && m_pDesktop->MouseFilter(record) == S_OK) return S_OK;
    return CBaseMenuManager::PreProcess(record);
}

// ---- Hand-offs -------------------------------------------------------------

HRESULT CXmbHostMenuManager::OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR) {
    // S_FALSE tells the sender that the message was not handled here.
    if (msg != ETavletMessage_Custom + 4) return S_FALSE;
    Log("photo hand-off");
    // The first parameter is the address of the sender's widget pointer. It is filled with a
    // reference that the receiver must release; without an address or a widget the answer is still
    // S_OK.
    ITavlet** slot = reinterpret_cast<ITavlet**>(param1);
    if (slot && m_viewerWidget) {
        *slot = m_viewerWidget;
        m_viewerWidget->AddRef();
    }
    return S_OK;
}

HRESULT CXmbHostMenuManager::BrowseCurrent(const char* path) {
    // The index is checked first because the row may be empty.
    if (m_nFocusedItem >= m_vxXmbItem.size()) return E_FAIL;
    auto* category = dynamic_cast<COBXmbBaseMenuItem*>(m_vxXmbItem[m_nFocusedItem]);
    if (!category) return E_FAIL;
    int current = category->CurrentSubItem(), i = 0;
    // Holds a reference to the item beyond the walk through the list, so it stays alive for the
    // Browse call after the list lock is gone. It stays null when the current item is not a tree,
    // and the call then fails with E_FAIL.
    CComPtr<IOBXmbTreeItem> tree;
    category->ForEachSubItem([&](IOBXmbItem* item) {
        if (i++ == current) item->QueryInterface(IID_IOBXmbTreeItem, reinterpret_cast<void**>(&tree));
    });
    // Outside the list lock: opening lays the column out and clocks go on.
    return tree ? tree->Browse(path) : E_FAIL;
}

// The values stay until the next application item is activated, so they describe the latest start
// and not a queue of them.
void CXmbHostMenuManager::SetPendingApplication(const std::string& picture, const std::string& command) {
    m_pendingPicture = picture;
    m_pendingCommand = command;
}

// Static, so that it fits the plain function pointer an application item takes. The host is found
// again from the manager, and a manager of another class gives E_FAIL.
long CXmbHostMenuManager::StartApplication(IOBXmbGuiManager* manager) {
    auto* host = dynamic_cast<CXmbHostMenuManager*>(manager);
    if (!host) return E_FAIL;
    host->Log("application start " + host->m_pendingCommand);
    // The application is registered under Domain_XmbHostApplication, the same domain that Close
    // unregisters.
    return CFakeApp::CreateOBGraphicFakeAppProc(manager, host->m_pendingPicture.c_str(),
                                                host->m_pendingCommand.c_str(), &Domain_XmbHostApplication,
                                                host->m_bottomWidget, ETavletMessage_Custom + 7);
}
