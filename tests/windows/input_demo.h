// The scenes of input_demo.exe: widgets made through the factory's parameter
// form, each with an owner callback that writes every message it gets into
// the demo's log under the widget's name. input_scenes.cpp registers them
// with INPUT_DEMO_SCENE.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tavlet.h"
#include "widget_world_win.h"

// The log: one line each, written as it comes (from the input thread and,
// live, the window's).
class CInputLog {
public:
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

bool RegisterInputScene(const char* name, InputSceneBuild build);

#define INPUT_DEMO_SCENE(name)                                                                     \
    static void InputScene_##name(CInputStage& stage);                                            \
    [[maybe_unused]] static const bool kInputScene_##name = RegisterInputScene(#name, InputScene_##name); \
    static void InputScene_##name(CInputStage& stage)
