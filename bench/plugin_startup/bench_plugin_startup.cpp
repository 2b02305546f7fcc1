// The gallery's start in a plug-in window, up to the end of the first
// frame pass after all 175 icon pictures are decoded, against
// bench_plugin_startup_minimal, which opens a window of the same size,
// decodes the same PNG files with cairo, uploads them and shows a frame.
//
//   bench_plugin_startup [--runs N]       (needs an X display for GL)
//   bench_plugin_startup --peer-command   (the minimal program's command line)
//
// Each start runs in a fresh process of its own (this program with --once,
// then the minimal one, alternating), so both load their libraries and the
// GL driver anew. Timed as whole processes, from the spawn to the exit
// (the plug-in's instance torn down, the minimal program's window closed),
// and by the span each reports (the plug-in's from NPP_New, the minimal
// program's from main). Prints the minimum and median of each and the
// ratios (goal: at most 2 as whole processes).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/GalleryConsole.h"
#include "icons/GltIconManager.h"
#include "controller/lumera_ogl.h"
#include "controller/lumera_pi.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "npapi/npp_module.h"
#include "child_run.h"
#include "plugin_library.h"
#include "static_plugin.h"
#include "wall/GlWallComposer.h"

namespace {

using orbilan::gallery::IconSet;
using Clock = std::chrono::steady_clock;

constexpr unsigned kWidth = 400;
constexpr unsigned kHeight = 300;
constexpr double kLimitSeconds = 120;
const char kResultPrefix[] = "startup seconds ";

std::string pictureFolder() { return std::string(PLUGIN_FOLDER) + "/picture/"; }

// All icon pictures of the table are decoded.
bool allIconsDecoded(Orbilan::Npapi::LumeraOGL* controller) {
    orbilan::gallery::GalleryConsole* console = controller ? controller->console() : nullptr;
    if (!console || !console->getWall()) return false;
    orbilan::gallery::GltIconManager* images = console->getWall()->getImageManager();
    if (!images) return false;
    for (const auto& entry : console->getIconSet().getIconMap()) {
        if (!entry.second) continue;
        const orbilan::gallery::ImageItem* item = images->getImageItem(entry.second->getId(), nullptr);
        if (!item) return false;
        if (!item->surface) {
            std::fprintf(stderr, "icon %u did not decode\n", entry.second->getId());
            std::exit(1);
        }
    }
    return true;
}

// NPP_New, the window and the page's "init", then the wait for the icons
// and the frame after them: the seconds taken, or negative.
double timedStart(npharness::Harness& harness, npharness::Instance*& instance) {
    const Clock::time_point start = Clock::now();
    NPError error = NPERR_NO_ERROR;
    instance = harness.newInstance("application/x-lumera-plugin", {}, &error);
    npharness::WindowGeometry geometry;
    geometry.width = kWidth;
    geometry.height = kHeight;
    if (!instance || harness.openWindow(instance, geometry) != NPERR_NO_ERROR) {
        std::fprintf(stderr, "no instance or window (error %d)\n", error);
        return -1;
    }
    // The page starts the gallery's drawing, as start.js does.
    harness.setMainInstance(instance);
    harness.bindPlugin(instance);
    std::string scriptError;
    if (!harness.eval("plugin.init(0);", "page", &scriptError)) {
        std::fprintf(stderr, "page script: %s\n", scriptError.c_str());
        return -1;
    }
    auto* data = static_cast<Orbilan::Npapi::NpPData*>(instance->npp.pdata);
    Orbilan::Npapi::LumeraOGL* controller = static_cast<Orbilan::Npapi::LumeraPI*>(data->m_plugin)->controller();
    if (!harness.runUntil([&] { return allIconsDecoded(controller); }, kLimitSeconds)) {
        std::fprintf(stderr, "the icons did not load within %.0f s (plug-in folder \"%s\")\n", kLimitSeconds,
                     controller->pluginDirectory().c_str());
        return -1;
    }
    // The frame pass under way may have begun before the last picture: the
    // one after it is the first with all of them.
    orbilan::gallery::GalleryConsole* console = controller->console();
    const uint64_t frames = console->getFrameCount();
    if (!harness.runUntil([&] { return console->getFrameCount() > frames + 1; }, kLimitSeconds)) {
        std::fprintf(stderr, "no frame within %.0f s\n", kLimitSeconds);
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One start of the statically linked plug-in host in the in-process browser.
int startOnce() {
    if (!mapBuiltPlugin(PLUGIN_FOLDER)) return 1;
    FILE* log = std::fopen("/dev/null", "w");
    double seconds = -1;
    {
        npharness::Harness harness(log);
        harness.attach(staticPluginEntries());
        NPNetscapeFuncs table = harness.browserFuncs();
        if (harness.initialize(&table) == NPERR_NO_ERROR) {
            npharness::Instance* instance = nullptr;
            seconds = timedStart(harness, instance);
            if (instance && instance->live) harness.destroy(instance);
        } else {
            std::fprintf(stderr, "NP_Initialize failed\n");
        }
        harness.shutdown();
    }
    std::fclose(log);
    if (seconds < 0) return 1;
    std::printf("%s%.6f\n", kResultPrefix, seconds);
    return 0;
}

// One start as a whole process: from the spawn to the exit, and the span
// the program reports after `prefix`; negative on failure.
struct Start {
    double whole = -1;
    double span = -1;
    double around = -1;  // whole less span: loading, and the teardown after the frame
};

Start timedChild(const std::vector<std::string>& arguments, const char* prefix) {
    Start start;
    std::string output;
    const Clock::time_point spawned = Clock::now();
    if (!runChild(arguments, &output)) return start;
    const double whole = std::chrono::duration<double>(Clock::now() - spawned).count();
    // The plug-in's own lines ("Start Rendering") share the output.
    const size_t found = output.rfind(prefix);
    if (found == std::string::npos) return start;
    start.whole = whole;
    start.span = std::atof(output.c_str() + found + std::strlen(prefix));
    start.around = whole - start.span;
    return start;
}

// The figures of one kind of span: each side's min and median, and the
// ratios of the minima and of the medians.
void print(const char* what, const std::vector<Start>& plugin, const std::vector<Start>& plain,
           double Start::*figure) {
    std::vector<double> project, peer;
    for (const Start& start : plugin) project.push_back(start.*figure);
    for (const Start& start : plain) peer.push_back(start.*figure);
    const double projectMin = *std::min_element(project.begin(), project.end());
    const double peerMin = *std::min_element(peer.begin(), peer.end());
    std::printf("%s:\n", what);
    std::printf("  project (plug-in, %d icons)    min %.3f s  median %.3f s\n", IconSet::NAVIGATION_BAR_LAST + 1,
                projectMin, median(project));
    std::printf("  peer (minimal GLX program)    min %.3f s  median %.3f s\n", peerMin, median(peer));
    std::printf("  ratio                         min %.2f    median %.2f\n", projectMin / peerMin,
                median(project) / median(peer));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    bool printPeer = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--once")) return startOnce();
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--peer-command")) printPeer = true;
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';

    std::vector<std::string> minimal{MINIMAL_PROGRAM, std::to_string(kWidth), std::to_string(kHeight)};
    for (int number = 0; number <= IconSet::NAVIGATION_BAR_LAST; ++number)
        minimal.push_back(pictureFolder() + IconSet::pictureFile(static_cast<IconSet::ICON_NAME>(number)));

    if (printPeer) {
        for (const std::string& argument : minimal) std::printf("%s ", argument.c_str());
        std::printf("\n");
        return 0;
    }

    std::vector<Start> plugin, plain;
    for (int run = 0; run < runs; ++run) {
        plugin.push_back(timedChild({self, "--once"}, kResultPrefix));
        plain.push_back(timedChild(minimal, kResultPrefix));
        if (plugin.back().whole < 0 || plain.back().whole < 0) {
            std::fprintf(stderr, "bench_plugin_startup: a %s start failed\n", plugin.back().whole < 0 ? "plug-in" : "minimal");
            return 1;
        }
    }
    std::printf("%d alternated starts of each (goal: whole processes at most 2 times the peer)\n", runs);
    print("whole process, spawn to exit", plugin, plain, &Start::whole);
    print("own span, start to the first frame with all icons", plugin, plain, &Start::span);
    print("around the span: loading before it, teardown after it", plugin, plain, &Start::around);
    return 0;
}
