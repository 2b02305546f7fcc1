// input_demo.exe: widget scenes that log what their owners are told.
//   input_demo.exe SCENE [--keys N] [--seconds S]
//       shows the scene in the universe's window and logs the input the
//       window gives until N key records came (presses and releases) or S
//       seconds passed (default 300)
//   input_demo.exe --replay FILE
//       builds the file's scene without a window, posts the file's records
//       through the input provider's pipe one step at a time, each handled
//       before the next, and exits; the render clock runs as in the window,
//       so moves and fades end
//   input_demo.exe --fuzz SCENE SEED COUNT REC...
//       posts COUNT records changed from those of the replay files into the
//       scene and checks that every widget still answers (input_fuzz.cpp)
//   input_demo.exe --list    the scenes' names
// The log goes to standard output: "> RECORD" for every record the input
// manager dispatches (in the replay file's forms, input_records.h),
// "  not taken" when no widget took it, "NAME: MESSAGE" for every message
// an owner callback gets but drawing and clocks, and "= NAME ..." for a
// replay's "show" lines. Reads theme/demo.uix from the working folder.
#include "input_demo.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "gdi_graphic_universe.h"
#include "input_records.h"
#include "wait_until.h"

// Runs widget scenes either in a real window or from a replay file and writes down what happens.
// Scenes register their builders in a map before main starts, and main picks the mode from the
// arguments. Replay and Live stack the same objects: a log, a widget world, a road that puts the
// logging filter and the provider on the world's input manager, and a stage that holds the scene's
// widgets. A record goes from the provider through the filter to the widgets, whose owner
// callbacks write to the same log. Each object refers to those made before it, so the order of
// declaration matters.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

// The render clock's cycle, as the installer runs it: 15 a second.
const DWORD kCycleMicroseconds = 66666;

// A static inside the function, because RegisterInputScene runs while other source files' statics
// are being set up and the map must exist by the first call.
std::map<std::string, InputSceneBuild>& Scenes() {
    static std::map<std::string, InputSceneBuild> scenes;
    return scenes;
}

// Indexed by the enum's value, so the names must stay in the order of ETavletClass. The cast to
// unsigned turns a negative value into a huge one, which ends as "widget" like any value past the
// table.
const char* KindName(ETavletClass kind) {
    static const char* const names[] = {"popup",    "button",    "scroll", "static", "anime", "listbox",
                                        "listview", "droplist",  "edit",   "menu",   "view"};
    return (unsigned)kind < sizeof names / sizeof names[0] ? names[kind] : "widget";
}

// The same kind of table for the notify types: the order must follow the ETavletNotify values, and
// a type past its end reads "other".
const char* NotifyName(UINT type) {
    static const char* const names[] = {"button-click", "scroll",     "mouse-click", "sel-changing", "sel-change",
                                        "hot-changing", "hot-change", "lost-focus",  "edit-change"};
    return type < sizeof names / sizeof names[0] ? names[type] : "other";
}

bool IsPassword(CTavlet* t) { return t->m_class == ETavletClass_Edit && t->HasStyle(ETavletEditStyle_Password); }

// A widget's text as the log shows it: a password box's as one '*' a byte.
std::string TextOf(ITavlet* t) {
    const char* text = nullptr;
    // A failed call and a null text both log as "", just like a widget whose text is empty.
    if (FAILED(t->GetName(&text)) || !text) return "\"\"";
    CTavlet* obj = CTavlet::FromTavlet(t);
    if (obj && IsPassword(obj)) return "\"" + std::string(std::strlen(text), '*') + "\"";
    return "\"" + std::string(text) + "\"";
}

// The selection of a list box or drop list, else -2.
int SelectionOf(ITavlet* t) {
    // Callers leave out the "sel" part only for -2, so any other value, -1 included, is printed.
    int sel = -2;
    void* out = nullptr;
    // The drop list interface is asked for first, so a widget that answered both would be read as
    // a drop list. Each successful query hands out a reference, which its branch releases.
    if (SUCCEEDED(t->QueryInterface(IID_ITavletDropList, &out)) && out) {
        static_cast<ITavletDropList*>(out)->GetCurSel(&sel);
        static_cast<ITavletDropList*>(out)->Release();
    } else if (SUCCEEDED(t->QueryInterface(IID_ITavletListBox, &out)) && out) {
        static_cast<ITavletListBox*>(out)->GetCurSel(&sel);
        static_cast<ITavletListBox*>(out)->Release();
    }
    return sel;
}

// The owner callback of one scene widget: it logs the message first, then lets the scene's
// reaction decide the answer. It keeps a reference to the log, so the log must outlive the
// widgets.
class CLoggingCallback final : public ITavletCallback {
public:
    CLoggingCallback(CInputLog& log, std::string name, SceneReaction react)
        : m_log(log), m_name(std::move(name)), m_react(std::move(react)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override {
        // Stored without AddRef: the widget holds this callback, so a counted pointer back would
        // keep both alive for good.
        if (msg == ETavletMessage_Create) m_widget = reinterpret_cast<ITavlet*>(param1);
        // Returns before the reaction as well, so a scene's reaction never sees drawing or clock
        // messages.
        if (msg == ETavletMessage_Draw || msg == ETavletMessage_Clock) return S_FALSE;
        // Logged before the reaction runs, so the lines of whatever the reaction sets off come
        // after this one. The text is complete before Line takes the log's lock, which matters
        // because NameOf takes the same lock and it is not recursive.
        m_log.Line(m_name + ": " + Describe(msg, param1, param2));
        // Cleared only after the line is made; a focus message after this logs "none" instead of
        // asking a destroyed widget.
        if (msg == ETavletMessage_Destroy) m_widget = nullptr;
        // An empty reaction tests false, which leaves the message to the widget.
        return m_react ? m_react(msg, param1, param2) : S_FALSE;
    }

private:
    // What param1 and param2 hold depends on the message: plain numbers for size, activate and
    // command, pointers for input, notify and run-function. A new case must cast them to fit its
    // own message.
    std::string Describe(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) {
        switch (msg) {
        case ETavletMessage_Create: return "create";
        case ETavletMessage_Destroy: return "destroy";
        case ETavletMessage_Size: return "size " + std::to_string((int)param1) + " " + std::to_string((int)param2);
        case ETavletMessage_Activate: return "activate " + std::to_string((int)param1);
        case ETavletMessage_Command:
            return "command " + std::to_string((DWORD)param1) + " " + std::to_string((int)param2);
        case ETavletMessage_Input: return "input " + input_records::Format(reinterpret_cast<const char*>(param1));
        case ETavletMessage_FocusedCtrlChanged: {
            ITavlet* focus = nullptr;
            if (m_widget) m_widget->GetFocusedCtrl(&focus);
            const std::string name = focus ? m_log.NameOf(focus) : "none";
            // GetFocusedCtrl hands out a reference, so it is released here, after the name was
            // looked up.
            if (focus) focus->Release();
            return "focus-changed to " + name;
        }
        case ETavletMessage_Close: return "close";
        case ETavletMessage_Notify: {
            // For a notify, param1 is a number that is logged as it is and param2 points to the
            // record.
            const STavletNotify* record = reinterpret_cast<const STavletNotify*>(param2);
            std::string line = "notify " + std::to_string((DWORD)param1) + " " + NotifyName(record->type);
            // Without a sender the line ends after the type's name. With one, an edit change adds
            // its text, masked for a password box, and a list adds its selection.
            if (record->from) {
                line += " from " + m_log.NameOf(record->from);
                if (record->type == ETavletNotify_EditChange) line += " text " + TextOf(record->from);
                const int sel = SelectionOf(record->from);
                if (sel != -2) line += " sel " + std::to_string(sel);
            }
            return line;
        }
        case ETavletMessage_RunFunction: {
            const char* name = reinterpret_cast<const char*>(param1);
            return std::string("run-function \"") + (name ? name : "") + "\"";
        }
        case ETavletMessage_CallbackSet: return "callback-set";
        default: {
            // "message 0x" takes 10 characters, an unsigned value at most 8 hex digits and the end
            // 1, so 19 of the 32 bytes are used at most.
            char text[32];
            std::snprintf(text, sizeof text, "message 0x%X", (unsigned)msg);
            return text;
        }
        }
    }

    // Starts at zero; the CComPtr in CInputStage::Add takes the first reference.
    LONG m_nRef = 0;
    CInputLog& m_log;
    const std::string m_name;
    const SceneReaction m_react;
    ITavlet* m_widget = nullptr;  // from Create; the widget holds us
};

// "= NAME ..." of a replay's show line: what the widget holds now; false
// when the scene has no such widget.
bool ShowWidget(CInputStage& stage, const std::string& name) {
    // Find lends the stage's own reference, so t is not released here, unlike the focus widget and
    // the queried interfaces below.
    ITavlet* t = stage.Find(name);
    CTavlet* obj = t ? CTavlet::FromTavlet(t) : nullptr;
    if (!obj) {
        std::fprintf(stderr, "input_demo: show: the scene has no widget \"%s\"\n", name.c_str());
        return false;
    }
    DWORD style = 0;
    t->GetStyle(&style);
    int x = 0, y = 0, alpha = 0;
    float scale = 0;
    t->GetPosition(&x, &y, &scale, &alpha);
    ITavlet* focus = nullptr;
    t->GetFocusedCtrl(&focus);
    char head[160];
    std::snprintf(head, sizeof head, "= %s style 0x%lX state 0x%lX at %d %d depth %.2f focus ", name.c_str(),
                  (unsigned long)style, (unsigned long)obj->m_state.load(), x, y, t->GetDepth());
    std::string line = head + (focus ? stage.log.NameOf(focus) : std::string("none")) + " text " + TextOf(t);
    if (focus) focus->Release();
    const int sel = SelectionOf(t);
    if (sel != -2) line += " sel " + std::to_string(sel);
    // The drop list's list is a widget of its own that the scene did not name, so it is reached
    // through the drop list's data. The scale and alpha variables are reused only to fill the
    // call's parameters.
    if (obj->m_class == ETavletClass_DropList && obj->m_data.droplist->lb) {
        ITavlet* list = obj->m_data.droplist->lb;
        DWORD listStyle = 0;
        list->GetStyle(&listStyle);
        int lx = 0, ly = 0;
        list->GetPosition(&lx, &ly, &scale, &alpha);
        char text[96];
        std::snprintf(text, sizeof text, " list %s at %d %d depth %.2f", (listStyle & ETavletStyle_Visible) ? "shown" : "hidden",
                      lx, ly, list->GetDepth());
        line += text;
    }
    void* out = nullptr;
    if (SUCCEEDED(t->QueryInterface(IID_ITavletView, &out)) && out) {
        ITavletView* view = static_cast<ITavletView*>(out);
        int vx = 0, vy = 0;
        view->GetViewPoint(&vx, &vy);
        line += " view " + std::to_string(vx) + " " + std::to_string(vy);
        view->Release();
    }
    if (SUCCEEDED(t->QueryInterface(IID_ITavletEdit, &out)) && out) {
        ITavletEdit* edit = static_cast<ITavletEdit*>(out);
        int caret = 0;
        edit->GetSel(&caret);
        line += " caret " + std::to_string(caret);
        edit->Release();
    }
    // The whole state goes out in one Line call, so lines from another thread cannot land in the
    // middle of it.
    stage.log.Line(line);
    return true;
}

// Waits until the named widget has ended its move or fade; false when it
// is not in the scene or still moves after a minute.
bool Settle(CInputStage& stage, const std::string& name) {
    ITavlet* t = stage.Find(name);
    if (!t) {
        std::fprintf(stderr, "input_demo: settle: the scene has no widget \"%s\"\n", name.c_str());
        return false;
    }
    // A failing GetMoving counts as still moving, so the wait then runs to its time limit and
    // Settle returns false.
    const bool settled = test_support::WaitUntil([t] {
        BOOL moving = TRUE;
        return t->GetMoving(&moving) == S_OK && !moving;
    });
    if (!settled) std::fprintf(stderr, "input_demo: settle: \"%s\" still moves after a minute\n", name.c_str());
    return settled;
}

// Returns 2 when the file cannot be read or parsed, 1 when the theme, the scene or a step fails,
// else 0.
int Replay(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "input_demo: cannot read %s\n", path);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    input_records::SReplay replay;
    std::string error;
    if (!input_records::Parse(text.str(), &replay, &error)) {
        std::fprintf(stderr, "input_demo: %s: %s\n", path, error.c_str());
        return 2;
    }
    // Declared before the world, the road and the stage, so it is destroyed after them and can
    // still take the lines their teardown causes.
    CInputLog log(stdout);
    test_support::CWidgetWorld world;
    if (!world.ThemeRead()) {
        std::fprintf(stderr, "input_demo: theme/demo.uix of the working folder gives no theme\n");
        return 1;
    }
    CInputRoad road(world, log);
    world.universe->SetCycleTime(kCycleMicroseconds);
    world.universe->Start();
    int status = 0;
    {
        // The inner block ends the stage before Stop, so the widgets are destroyed while the
        // universe is still started.
        CInputStage stage(world, log);
        if (!BuildInputScene(stage, replay.scene)) {
            status = 1;
            // With no steps left the loop does nothing and control still reaches Stop, which an
            // early return would skip.
            replay.steps.clear();
        }
        for (const input_records::SStep& step : replay.steps) {
            if (step.kind == input_records::SStep::Wait) {
                Sleep(step.milliseconds);
            } else if (step.kind == input_records::SStep::Show) {
                // A failed step only sets the status; the later steps still run, so one replay
                // reports all its failures.
                if (!ShowWidget(stage, step.name)) status = 1;
            } else if (step.kind == input_records::SStep::Settle) {
                if (!Settle(stage, step.name)) status = 1;
            } else if (!road.Post(step.records)) {
                std::fprintf(stderr, "input_demo: the provider handed out no record\n");
                status = 1;
            }
        }
    }
    world.universe->Stop();
    return status;
}

// Returns 1 when there is no window or the scene cannot be built, else 0. With keys at 0 or below
// only the time ends the run.
int Live(const std::string& scene, int keys, DWORD seconds) {
    CComPtr<IOBGraphicUniverse> universe;
    OBCreateGraphicUniverse(&universe);
    if (universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, 255) != S_OK) {
        std::fprintf(stderr, "input_demo: no window\n");
        return 1;
    }
    universe->SetCycleTime(kCycleMicroseconds);
    CInputLog log(stdout);
    int status = 0;
    {
        // The inner block makes the stage, the road and the world go before the universe's window
        // is closed below.
        test_support::CWidgetWorld world(universe);
        CInputRoad road(world, log);
        universe->Start();
        CInputStage stage(world, log);
        if (BuildInputScene(stage, scene)) {
            // Written once the scene is built and before the reader thread starts.
            log.Line("ready");
            struct SReader {
                IOBInputProvider* provider;
                // A static member, because CreateThread takes a plain function; the reader comes
                // in through the void pointer.
                static DWORD WINAPI Run(LPVOID self) {
                    IOBInputProvider* provider = static_cast<SReader*>(self)->provider;
                    while (provider->ProcessInput() == S_OK) {
                    }
                    return 0;
                }
            } reader = {road.provider};
            // ProcessInput waits for input, so it gets a thread of its own, while this one watches
            // the key count and the time.
            HANDLE thread = CreateThread(nullptr, 0, SReader::Run, &reader, 0, nullptr);
            // The loop compares the unsigned difference from this start, which stays right when
            // the tick count wraps: from 0xFFFFFF00 to 0x100 gives 0x200, that is 512 ms.
            const DWORD start = GetTickCount();
            while ((keys <= 0 || road.filter.keys < keys) && GetTickCount() - start < seconds * 1000) Sleep(20);
            // Close ends the waiting ProcessInput.
            road.provider->Close();
            // The thread uses the reader on this stack and the road's provider, so it must have
            // ended before either goes.
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        } else {
            status = 1;
        }
        // Here the clock stops while the stage still stands, the other way round from Replay; the
        // widgets go at the end of this block.
        universe->Stop();
    }
    universe->Close();
    return status;
}

}  // namespace

void CInputLog::Line(const std::string& line) {
    if (!m_out) return;
    // Keeps each line whole when two threads log at once. The output pointer is not changed after
    // construction, so the test above needs no lock.
    std::lock_guard<std::mutex> hold(m_lock);
    std::fprintf(m_out, "%s\n", line.c_str());
    // Flushed line by line, so the log is complete up to the last message even when the process
    // crashes.
    std::fflush(m_out);
}

void CInputLog::Name(ITavlet* t, const std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Kept by the underlying object, not by the interface pointer, since NameOf compares objects
    // too.
    m_names.emplace_back(CTavlet::FromTavlet(t), name);
}

std::string CInputLog::NameOf(ITavlet* t) {
    CTavlet* obj = CTavlet::FromTavlet(t);
    {
        // Held only for the search; when an object was named twice, the first name wins.
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& named : m_names)
            if (named.first == obj) return named.second;
    }
    if (!obj) return "?";
    // For example, a widget of class value 1 with id 7 reads "button#7".
    return std::string(KindName(obj->m_class)) + "#" + std::to_string(obj->m_id);
}

HRESULT STDMETHODCALLTYPE CRecordFilter::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOBInputFilter) return OBAnswerInterface<IOBInputFilter>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

// S_OK ends the record here, S_FALSE lets it go on to the widgets. Logging comes first, so a
// record the desktop takes is in the log too.
HRESULT CRecordFilter::PreProcess(const char* record) {
    m_log.Line("> " + input_records::Format(record));
    if (!OBIsMouseRecord(record)) {
        // Counts every record that is not a mouse one, releases included. Atomic, because Live
        // reads it from another thread than the one that dispatches.
        ++keys;
        return S_FALSE;
    }
    // Without a desktop, mouse records go straight on to the widgets.
    return m_desktop && m_desktop->MouseFilter(record) == S_OK ? S_OK : S_FALSE;
}

HRESULT CRecordFilter::PostProcess(const char*) {
    m_log.Line("  not taken");
    return S_OK;
}

CInputRoad::CInputRoad(test_support::CWidgetWorld& world, CInputLog& log)
    : input(world.input), filter(log, world.desktop) {
    // Set before the provider opens on the manager, so no record from it can pass the filter by.
    input->SetInputFilter(&filter);
    OBCreateGraphicInputProvider(world.universe, &provider);
    provider->Open(input);
    // The pipe is another interface of the same provider, so what Post puts in comes out of that
    // provider's ProcessInput.
    provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe));
}

// The provider closes first, so it delivers nothing more; then the manager lets go of the filter,
// which is a member here and is about to be destroyed.
CInputRoad::~CInputRoad() {
    provider->Close();
    input->SetInputFilter(nullptr);
}

bool CInputRoad::Post(const std::vector<input_records::Record>& records) {
    for (const input_records::Record& r : records) pipe->PostInput(r.data());
    // Each ProcessInput hands out one record; none waits, they are queued.
    bool ok = true;
    // The call stands left of &&, so it runs even after a failure and every posted record gets its
    // turn. With three records and the second failing, ok goes true, false, false after three
    // calls. An empty list gives true.
    for (size_t i = 0; i < records.size(); ++i) ok = provider->ProcessInput() == S_OK && ok;
    return ok;
}

bool BuildInputScene(CInputStage& stage, const std::string& scene) {
    auto it = Scenes().find(scene);
    if (it == Scenes().end()) {
        std::fprintf(stderr, "input_demo: no scene \"%s\" (--list names them)\n", scene.c_str());
        return false;
    }
    // The builder returns nothing; what went wrong is collected in the stage's failures, which
    // decide the result below.
    it->second(stage);
    for (const std::string& why : stage.failures) std::fprintf(stderr, "input_demo: %s: %s\n", scene.c_str(), why.c_str());
    return stage.failures.empty();
}

// Returns true only so that INPUT_DEMO_SCENE can use the call to set a static, which makes it run
// before main. A second scene of the same name replaces the first.
bool RegisterInputScene(const char* name, InputSceneBuild build) {
    Scenes()[name] = build;
    return true;
}

CInputStage::~CInputStage() {
    // Backwards, so children, which are added after their parents, are released first. With a
    // window and then its button added, the button is released, then the window is destroyed and
    // released.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if (it->topLevel) it->widget->Destroy();
        it->widget->Release();
    }
}

ITavlet* CInputStage::Add(ITavlet* parent, const char* name, ETavletClass kind, DWORD style, const char* text, int x,
                          int y, int w, int h, DWORD id, SceneReaction react) {
    // This reference keeps the callback alive during creation; if no widget is made, the callback
    // goes when Add returns.
    CComPtr<CLoggingCallback> owner = new CLoggingCallback(log, name, std::move(react));
    if (parent) style |= ETavletStyle_Child;
    // Named first: the widget's own creation messages already use the name.
    ITavlet* t = world.Create(kind, style, text, x, y, w, h, parent, 0.0f, id, owner);
    if (!t) {
        // Recorded as well as returned, so BuildInputScene reports the failure even if the scene's
        // builder ignores the null and goes on.
        Fail(std::string("the widget \"") + name + "\" was not made");
        return nullptr;
    }
    // Until this line NameOf gives the widget by kind and id. Its own callback lines have the name
    // from the start, as the callback holds a copy.
    log.Name(t, name);
    // The reference from Create is kept here and released by the destructor; callers of Add only
    // borrow the pointer.
    widgets.push_back({name, t, parent == nullptr});
    return t;
}

ITavlet* CInputStage::Find(const std::string& name) const {
    // Searched in the order of adding, so of two widgets with one name the first is found.
    for (const SWidget& w : widgets)
        if (w.name == name) return w.widget;
    return nullptr;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) return Replay(argv[2]);
    // At least six arguments, so one replay file or more is given: with exactly six, argc - 5 is 1
    // and argv[5] is that file.
    if (argc >= 6 && std::strcmp(argv[1], "--fuzz") == 0)
        return InputFuzz(argv[2], (uint32_t)std::strtoul(argv[3], nullptr, 10), std::strtol(argv[4], nullptr, 10),
                         argc - 5, argv + 5);
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        // The map is sorted by name, so the list does not depend on the order in which the scenes
        // registered.
        for (const auto& scene : Scenes()) std::printf("%s\n", scene.first.c_str());
        return 0;
    }
    // Anything that begins with a dash and matched no mode above falls through to the usage text.
    if (argc >= 2 && argv[1][0] != '-') {
        int keys = 0;
        DWORD seconds = 300;
        bool ok = true;
        // Options come in pairs of name and value. For "SCENE --keys" argc is 3 and i is 2, so the
        // value at 3 is missing and the usage is shown.
        for (int i = 2; i < argc && ok; i += 2) {
            if (i + 1 >= argc) ok = false;
            else if (std::strcmp(argv[i], "--keys") == 0) keys = std::atoi(argv[i + 1]);
            else if (std::strcmp(argv[i], "--seconds") == 0) seconds = (DWORD)std::strtoul(argv[i + 1], nullptr, 10);
            else ok = false;
        }
        if (ok) return Live(argv[1], keys, seconds);
    }
    std::fprintf(stderr, "usage: input_demo.exe SCENE [--keys N] [--seconds S]\n"
                         "       input_demo.exe --replay FILE\n"
                         "       input_demo.exe --fuzz SCENE SEED COUNT REC...\n"
                         "       input_demo.exe --list\n");
    return 2;
}
