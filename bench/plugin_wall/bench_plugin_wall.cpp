// The wall of the plug-in on both roads, in the in-process browser: a folder
// of 240 pictures served to an instance of 1024x600 in a window of its own
// and to one drawn into the page (wmode "opaque"), alternated, each run in a
// fresh process. Per run: the frame rate while keys move the wall, then the
// process's CPU time while it stands still, as percent of one core.
//
//   bench_plugin_wall [--runs N] [--seconds S]      (needs an X display for GL)
//
// Prints each run, then the median of each figure per road.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "child_run.h"
#include "plugin_library.h"
#include "console/GalleryConsole.h"
#include "controller/lumera_ogl.h"
#include "controller/lumera_pi.h"
#include "controller/lumera_windowless.h"
#include "npapi/npp_module.h"
#include "static_plugin.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kWidth = 1024;
constexpr unsigned kHeight = 600;
constexpr int kPictures = 240;
constexpr double kLimitSeconds = 180;
const char kResultPrefix[] = "result ";

struct Figures {
    double framesPerSecond = -1;
    double repaintsPerSecond = -1;  // frames that reached the page; windowless only
    double idlePercent = -1;
    size_t tiles = 0;
    size_t textured = 0;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void countTiles(orbilan::gallery::GlWallComposer* wall, Figures& figures) {
    wall->lockMediaItems();
    const std::vector<unsigned int> ids = wall->getMediaItemIds();
    figures.tiles = ids.size();
    figures.textured = 0;
    for (unsigned id : ids) figures.textured += wall->findMediaItem(id)->hasTexture();
    wall->unLockMediaItems();
}

// One instance on one road: the folder served, the wall filled, moved and left still.
bool measure(npharness::Harness& harness, bool windowless, double seconds, Figures& figures) {
    NPError error = NPERR_NO_ERROR;
    std::vector<std::pair<std::string, std::string>> args;
    if (windowless) args.emplace_back("wmode", "opaque");
    npharness::Instance* instance = harness.newInstance("application/x-lumera-plugin", args, &error);
    npharness::WindowGeometry geometry;
    geometry.width = kWidth;
    geometry.height = kHeight;
    if (!instance || harness.openWindow(instance, geometry) != NPERR_NO_ERROR) {
        std::fprintf(stderr, "no instance or window (error %d)\n", error);
        return false;
    }
    harness.setMainInstance(instance);
    harness.bindPlugin(instance);
    std::string scriptError;
    // The side menu's local row names the folder, and the page serves it.
    const std::string folder = std::getenv("PLUGIN_WALL_FOLDER") ? std::getenv("PLUGIN_WALL_FOLDER") : "";
    const std::string page =
        "var folder = '" + folder + "';"
        "plugin.init(0); plugin.setProperty({rownum: '3'});"
        "plugin.setSideMenu([{title: 'Pictures', level: '0', index: '0',"
        "  link: 'm%3Dlocalfile' + encodeURIComponent('&ml=' + folder)}]);"
        "plugin.serve('http://127.0.0.1/index.html#m=localfile&ml=' + folder, 1);";
    if (!harness.eval(page, "page", &scriptError)) {
        std::fprintf(stderr, "page script: %s\n", scriptError.c_str());
        return false;
    }
    auto* data = static_cast<Orbilan::Npapi::NpPData*>(instance->npp.pdata);
    auto* plugin = static_cast<Orbilan::Npapi::LumeraPI*>(data->m_plugin);
    orbilan::gallery::GalleryConsole* console = plugin->controller()->console();
    if (!console || !console->getWall()) {
        std::fprintf(stderr, "the gallery did not start\n");
        return false;
    }
    if ((plugin->windowless() != nullptr) != windowless) {
        std::fprintf(stderr, "the instance took the other road\n");
        return false;
    }
    orbilan::gallery::GlWallComposer* wall = console->getWall();
    // Filled: every tile the wall holds has its picture, and no more come for 3 s.
    size_t lastTextured = 0;
    Clock::time_point changed = Clock::now();
    const bool filled = harness.runUntil([&] {
        countTiles(wall, figures);
        if (figures.textured != lastTextured) {
            lastTextured = figures.textured;
            changed = Clock::now();
        }
        return figures.textured > 0 && figures.textured == figures.tiles &&
               Clock::now() - changed > std::chrono::seconds(3);
    }, kLimitSeconds);
    if (!filled) {
        std::fprintf(stderr, "the wall did not fill within %.0f s (%zu of %zu tiles)\n", kLimitSeconds,
                     figures.textured, figures.tiles);
        return false;
    }

    // Moving: a Right key every 150 ms keeps the camera travelling.
    const auto repaints = [&] { return instance->repaints; };
    const uint64_t framesBefore = console->getFrameCount();
    const uint64_t repaintsBefore = repaints();
    const Clock::time_point start = Clock::now();
    Clock::time_point nextKey = start;
    int keys = 0;
    harness.runUntil([&] {
        if (Clock::now() >= nextKey) {
            harness.fakeKey(keys++ % 40 < 20 ? "Right" : "Left");
            nextKey += std::chrono::milliseconds(150);
        }
        return false;
    }, seconds);
    const double moved = std::chrono::duration<double>(Clock::now() - start).count();
    figures.framesPerSecond = (console->getFrameCount() - framesBefore) / moved;
    if (windowless) figures.repaintsPerSecond = (repaints() - repaintsBefore) / moved;

    // Still: the camera has come to rest once no frame reaches the page for
    // 2 s (windowless) or the render loop is back at its idle pace.
    uint64_t lastFrames = console->getFrameCount(), lastRepaints = repaints();
    Clock::time_point quietSince = Clock::now(), tick = Clock::now();
    const bool still = harness.runUntil([&] {
        if (Clock::now() - tick < std::chrono::seconds(1)) return false;
        tick = Clock::now();
        const uint64_t frames = console->getFrameCount(), painted = repaints();
        const bool quiet = windowless ? painted == lastRepaints : frames - lastFrames < 15;
        lastFrames = frames;
        lastRepaints = painted;
        if (!quiet) quietSince = tick;
        return tick - quietSince >= std::chrono::seconds(2);
    }, kLimitSeconds);
    if (!still) {
        std::fprintf(stderr, "the wall never stood still\n");
        return false;
    }
    const double cpuBefore = cpuSeconds();
    const Clock::time_point idleStart = Clock::now();
    harness.runUntil([] { return false; }, seconds);
    const double idle = std::chrono::duration<double>(Clock::now() - idleStart).count();
    figures.idlePercent = 100 * (cpuSeconds() - cpuBefore) / idle;
    harness.destroy(instance);
    return true;
}

int runOnce(bool windowless, double seconds) {
    if (!mapBuiltPlugin(PLUGIN_FOLDER)) return 1;
    FILE* log = std::fopen("/dev/null", "w");
    Figures figures;
    bool ok = false;
    {
        npharness::Harness harness(log);
        harness.attach(staticPluginEntries());
        NPNetscapeFuncs table = harness.browserFuncs();
        if (harness.initialize(&table) == NPERR_NO_ERROR) ok = measure(harness, windowless, seconds, figures);
        harness.shutdown();
    }
    std::fclose(log);
    if (!ok) return 1;
    std::printf("%s%.2f %.2f %.3f %zu %zu\n", kResultPrefix, figures.framesPerSecond, figures.repaintsPerSecond,
                figures.idlePercent, figures.tiles, figures.textured);
    return 0;
}

// Runs this program for one road and reads its figures; false on failure.
bool child(const std::string& self, const char* road, double seconds, Figures& figures) {
    std::string output;
    if (!runChild({self, "--once", road, "--seconds", std::to_string(seconds)}, &output)) return false;
    // The plug-in's own lines ("Start Rendering") share the output.
    const size_t found = output.rfind(kResultPrefix);
    return found != std::string::npos &&
           std::sscanf(output.c_str() + found + std::strlen(kResultPrefix), "%lf %lf %lf %zu %zu",
                       &figures.framesPerSecond, &figures.repaintsPerSecond, &figures.idlePercent,
                       &figures.tiles, &figures.textured) == 5;
}

// N pictures of 256x160, each its own colour.
std::string makeFolder() {
    char pattern[] = "/tmp/plugin-wall-XXXXXX";
    if (!mkdtemp(pattern)) return "";
    const std::string dir = pattern;
    for (int i = 0; i < kPictures; ++i) {
        char name[32], colour[16];
        std::snprintf(name, sizeof name, "/p%03d.png", i);
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", (i * 37) % 256, (i * 91) % 256, 160);
        if (!gallery_test::makePicture(dir + name, 256, 160, colour)) return "";
    }
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    double seconds = 10;
    const char* once = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--once") && i + 1 < argc) once = argv[++i];
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
    }
    if (once) return runOnce(!std::strcmp(once, "windowless"), seconds);

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    const std::string folder = makeFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "bench_plugin_wall: cannot make the pictures (ImageMagick's convert)\n");
        return 1;
    }
    setenv("PLUGIN_WALL_FOLDER", folder.c_str(), 1);

    const char* const roads[] = {"window", "windowless"};
    std::vector<Figures> results[2];
    int status = 0;
    for (int run = 0; run < runs && status == 0; ++run) {
        for (int road = 0; road < 2; ++road) {
            Figures figures;
            if (!child(self, roads[road], seconds, figures)) {
                std::fprintf(stderr, "bench_plugin_wall: a %s run failed\n", roads[road]);
                status = 1;
                break;
            }
            std::printf("run %d %-10s  %6.1f frames/s", run + 1, roads[road], figures.framesPerSecond);
            if (figures.repaintsPerSecond >= 0) std::printf(" (%5.1f painted into the page)", figures.repaintsPerSecond);
            std::printf("  idle %5.2f %% of a core  tiles %zu, %zu with pictures\n", figures.idlePercent,
                        figures.tiles, figures.textured);
            std::fflush(stdout);
            results[road].push_back(figures);
        }
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    if (status) return status;
    for (int road = 0; road < 2; ++road) {
        std::vector<double> fps, idle;
        for (const Figures& f : results[road]) {
            fps.push_back(f.framesPerSecond);
            idle.push_back(f.idlePercent);
        }
        std::printf("%-10s median %6.1f frames/s while moving, idle %5.2f %% of a core\n", roads[road], median(fps),
                    median(idle));
    }
    return 0;
}
