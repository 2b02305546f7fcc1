// The later widget edition as its users see it.
//   widget_demo.exe draw OUTDIR [SCENE...]   builds each scene (all of them
//       without names) and saves every top-level widget it names as
//       OUTDIR/SCENE-NAME.png, drawn from the widget's surface
//   widget_demo.exe ops [GoogleTest options]  runs the operation tests
// Both read theme/demo.uix from the working folder (tests/windows).
#include "widget_demo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "gdi_surface_pixels.h"
#include "Tavlet/tavlet.h"

// The first argument selects between drawing scenes and running GoogleTest. Scenes enter a map
// from name to build function before main starts; Draw chooses from it, and DrawScene gives each
// scene a new CDemoStage in one shared widget world, builds it and saves the surfaces of the
// widgets it recorded. Build functions return nothing and report trouble through Fail, so a scene
// succeeded exactly when its failures list is empty.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

// The map is created on the first call because registrations run during static initialisation,
// whose order across source files is not fixed; a plain global might not be constructed yet.
std::map<std::string, DemoSceneBuild>& Scenes() {
    static std::map<std::string, DemoSceneBuild> scenes;
    return scenes;
}

// Builds one scene and writes its pictures; false when it failed.
bool DrawScene(test_support::CWidgetWorld& world, const std::string& scene, DemoSceneBuild build,
               const std::string& outDir) {
    // The stage lives until the function returns, so the widgets still exist while their surfaces
    // are saved.
    CDemoStage stage(world);
    build(stage);
    if (stage.saved.empty()) stage.Fail("no top-level widget to save");
    for (const CDemoStage::SSaved& s : stage.saved) {
        const std::string path = outDir + "\\" + scene + "-" + s.name + ".png";
        IOBGraphicSurface* surface = CTavlet::FromTavlet(s.widget)->m_surface;
        if (!surface || !test_support::SavePng(surface, path)) stage.Fail("cannot write " + path);
    }
    for (const std::string& why : stage.failures) std::fprintf(stderr, "widget_demo: %s: %s\n", scene.c_str(), why.c_str());
    return stage.failures.empty();
}

int Draw(int argc, char** argv) {
    const std::string outDir = argv[2];
    test_support::CWidgetWorld world;
    if (!world.ThemeRead()) {
        std::fprintf(stderr, "widget_demo: theme/demo.uix of the working folder gives no theme\n");
        return 1;
    }
    // A map drops names given twice and sorts the rest, so the order on the command line has no
    // effect.
    std::map<std::string, DemoSceneBuild> chosen;
    for (int i = 3; i < argc; ++i) {
        auto it = Scenes().find(argv[i]);
        if (it == Scenes().end()) {
            std::fprintf(stderr, "widget_demo: no scene \"%s\"\n", argv[i]);
            return 2;
        }
        chosen.insert(*it);
    }
    if (argc == 3) chosen = Scenes();
    bool ok = true;
    // DrawScene stands left of && so that later scenes are still drawn after one has failed.
    for (const auto& scene : chosen) ok = DrawScene(world, scene.first, scene.second, outDir) && ok;
    return ok ? 0 : 1;
}

}  // namespace

bool RegisterDemoScene(const char* name, DemoSceneBuild build) {
    // A second scene of the same name replaces the first.
    Scenes()[name] = build;
    return true;
}

CDemoStage::~CDemoStage() {
    // Children go in reverse order of creation, before the top-level widgets. Widgets recorded by
    // Save lose only the stage's reference and are not destroyed.
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->Release();
    for (SSaved& s : saved) {
        if (s.destroy) s.widget->Destroy();
        s.widget->Release();
    }
}

ITavlet* CDemoStage::TopLevel(const char* name, ETavletClass kind, DWORD style, const char* text, int x, int y,
                              int w, int h, float depth) {
    ITavlet* t = world.Create(kind, style, text, x, y, w, h, nullptr, depth);
    if (!t) {
        Fail(std::string("the top-level widget \"") + name + "\" was not made");
        return nullptr;
    }
    saved.push_back({name, t, true});
    t->Show(EShowTavlet_Show);
    return t;
}

ITavlet* CDemoStage::Child(ITavlet* parent, ETavletClass kind, DWORD style, const char* text, int x, int y, int w,
                           int h, DWORD id) {
    // A null parent counts as a failure, so the result of a failed TopLevel can be passed straight
    // in.
    ITavlet* t = parent ? world.Create(kind, style | ETavletStyle_Child, text, x, y, w, h, parent, 0.0f, id) : nullptr;
    if (!t) {
        Fail(std::string("the child \"") + (text ? text : "") + "\" was not made");
        return nullptr;
    }
    children.push_back(t);
    return t;
}

void CDemoStage::Save(const char* name, ITavlet* widget) {
    if (!widget) {
        Fail(std::string("no widget to save as \"") + name + "\"");
        return;
    }
    widget->AddRef();
    saved.push_back({name, widget, false});
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "draw") == 0) return Draw(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "ops") == 0) {
        // GoogleTest reads its options after the program name.
        argv[1] = argv[0];
        // For "ops --gtest_filter=X" argc is 3, so GoogleTest gets two arguments: the program name
        // and the filter.
        int rest = argc - 1;
        ::testing::InitGoogleTest(&rest, argv + 1);
        return RUN_ALL_TESTS();
    }
    std::fprintf(stderr, "usage: widget_demo.exe draw OUTDIR [SCENE...]\n"
                         "       widget_demo.exe ops [GoogleTest options]\n");
    return 2;
}
