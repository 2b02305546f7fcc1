// The scenes of `widget_demo.exe draw`: a scene builds widgets on its stage,
// and every top-level widget it names is saved as OUTDIR/SCENE-NAME.png
// from its surface once the scene is built. Each widget_scenes_*.cpp
// registers its scenes with WIDGET_DEMO_SCENE.
#pragma once

#include <string>
#include <vector>

#include "widget_world_win.h"

class CDemoStage {
public:
    explicit CDemoStage(test_support::CWidgetWorld& world) : world(world) {}
    ~CDemoStage();
    CDemoStage(const CDemoStage&) = delete;
    CDemoStage& operator=(const CDemoStage&) = delete;

    // A shown top-level widget saved under `name`; null, and the scene
    // failed, when it was not made.
    ITavlet* TopLevel(const char* name, ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h,
                      float depth = 0.0f);
    // A child widget kept until the scene ends; null and failed as above.
    ITavlet* Child(ITavlet* parent, ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h,
                   DWORD id = 0);
    // A top-level widget made elsewhere (the tool tip), saved under `name`
    // and left to its maker.
    void Save(const char* name, ITavlet* widget);
    // The scene cannot show what it is for.
    void Fail(const std::string& why) { failures.push_back(why); }

    // The widget's kind interface; the stage's reference keeps it alive.
    template <class I>
    static I* Face(ITavlet* t, REFIID iid) {
        void* out = nullptr;
        if (!t || FAILED(t->QueryInterface(iid, &out))) return nullptr;
        t->Release();
        return static_cast<I*>(out);
    }

    struct SSaved {
        std::string name;
        ITavlet* widget;  // one reference
        bool destroy;     // made by the scene
    };

    test_support::CWidgetWorld& world;
    std::vector<SSaved> saved;
    std::vector<ITavlet*> children;  // one reference each
    std::vector<std::string> failures;
};

using DemoSceneBuild = void (*)(CDemoStage&);

// Scenes are drawn in the order of their names.
bool RegisterDemoScene(const char* name, DemoSceneBuild build);

#define WIDGET_DEMO_SCENE(name)                                                              \
    static void DemoScene_##name(CDemoStage& stage);                                        \
    [[maybe_unused]] static const bool kDemoScene_##name = RegisterDemoScene(#name, DemoScene_##name); \
    static void DemoScene_##name(CDemoStage& stage)
