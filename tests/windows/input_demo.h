// The scenes of input_demo.exe: widgets made through the factory's parameter
// form, each with an owner callback that writes every message it gets into
// the demo's log under the widget's name. input_scenes.cpp registers them
// with INPUT_DEMO_SCENE.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "input_records.h"
#include "Tavlet/tavlet.h"
#include "widget_world_win.h"

// The log: one line each, written as it comes (from the input thread and,
// live, the window's).
class CInputLog {
public:
    // Null writes nothing.
    explicit CInputLog(FILE* out) : m_out(out) {}
    void Line(const std::string& line);
    // The widget's name in the log; unnamed widgets (a view's bars, a drop
    // list's list, menu items) by kind and id.
    std::string NameOf(ITavlet* t);
    void Name(ITavlet* t, const std::string& name);

private:
    FILE* m_out;
    std::mutex m_lock;
    std::vector<std::pair<CTavlet*, std::string>> m_names;
};

// An owner's own answer to a message after it was logged; S_FALSE leaves
// it to the widget.
using SceneReaction = std::function<HRESULT(ETavletMessage, DWORD_PTR, DWORD_PTR)>;

class CInputStage {
public:
    CInputStage(test_support::CWidgetWorld& world, CInputLog& log) : world(world), log(log) {}
    ~CInputStage();
    CInputStage(const CInputStage&) = delete;
    CInputStage& operator=(const CInputStage&) = delete;

    // A top-level widget (parent null) or a child (the child style added),
    // logging under `name`; null, and the scene failed, when it was not made.
    ITavlet* Add(ITavlet* parent, const char* name, ETavletClass kind, DWORD style, const char* text, int x, int y,
                 int w, int h, DWORD id = 0, SceneReaction react = nullptr);
    void Fail(const std::string& why) { failures.push_back(why); }
    // The named widget of the scene, or null.
    ITavlet* Find(const std::string& name) const;

    struct SWidget {
        std::string name;
        ITavlet* widget;  // one reference
        bool topLevel;
    };

    test_support::CWidgetWorld& world;
    CInputLog& log;
    std::vector<SWidget> widgets;
    std::vector<std::string> failures;
};

using InputSceneBuild = void (*)(CInputStage&);

// Builds the named scene on the stage; false, with the reasons on standard
// error, when there is no such scene or a widget could not be made.
bool BuildInputScene(CInputStage& stage, const std::string& scene);

// Sees every record before the widgets, as the installer's screen does:
// logs it, hands mouse records to the desktop first (pointer capture and
// hover) and counts the key records.
class CRecordFilter final : public IOBInputFilter {
public:
    CRecordFilter(CInputLog& log, ITavletDesktop* desktop) : m_log(log), m_desktop(desktop) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT PreProcess(const char* record) override;
    HRESULT PostProcess(const char* record) override;

    std::atomic<int> keys{0};

private:
    LONG m_nRef = 0;
    CInputLog& m_log;
    ITavletDesktop* m_desktop;
};

// input_demo.exe --fuzz (input_fuzz.cpp): COUNT changed records of the
// replay files at `paths` into the scene; 0 when every widget answers its
// style afterwards.
int InputFuzz(const std::string& scene, uint32_t seed, long count, int files, char** paths);

// The provider of the Windows programs over the world's input manager,
// behind the filter.
class CInputRoad {
public:
    CInputRoad(test_support::CWidgetWorld& world, CInputLog& log);
    ~CInputRoad();
    CInputRoad(const CInputRoad&) = delete;
    CInputRoad& operator=(const CInputRoad&) = delete;

    // Posts the records together through the pipe, then has the provider
    // hand out each (with the clicks a release makes) before it returns;
    // false when one was not handed out. Two moves in a row would be handed
    // out as one: no caller posts them together.
    bool Post(const std::vector<input_records::Record>& records);

    CComPtr<IOBInputManager> input;
    CRecordFilter filter;
    CComPtr<IOBInputProvider> provider;
    CComPtr<IOBInputPipe> pipe;
};

bool RegisterInputScene(const char* name, InputSceneBuild build);

#define INPUT_DEMO_SCENE(name)                                                                     \
    static void InputScene_##name(CInputStage& stage);                                            \
    [[maybe_unused]] static const bool kInputScene_##name = RegisterInputScene(#name, InputScene_##name); \
    static void InputScene_##name(CInputStage& stage)
