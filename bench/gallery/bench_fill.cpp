// Time from setMediaSource of a folder of N pictures (100, 1,000 and 10,000)
// to the host's item window of 120 tiles (or all N, when fewer) holding
// their previews, against a plain loop that decodes the same files with
// gdk_pixbuf_new_from_file_at_scale at 256x256 on a thread of its own. The
// folders hold 120 different 1600x1200 JPEGs, first by name, and hard links
// to them after that: the wall scans every file's header, decodes the
// window's. Runs of
// the two alternate; per size the minimum and median of each, and the
// ratio of each run pair (minimum, median, maximum). Goal: a ratio of at
// most 1.2 in every run, not growing with the folder's size.
//   gallery_fill_bench [--runs N]      (needs an X display for GL)
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "GlTestContext.h"
#include "folder/FileDirectoryMediaSource.h"
#include "model/IconSet.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

using namespace orbilan::gallery;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned kWindow = 120;
constexpr unsigned kTileLimit = 240;

std::string picturePath(const std::string& dir, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "/p%05d.jpg", index);
    return dir + name;
}

// kWindow different pictures: a gradient between colours of the index.
bool makePictures(const std::string& dir) {
    for (unsigned i = 0; i < kWindow; ++i) {
        char command[512];
        std::snprintf(command, sizeof command,
                      "convert -size 1600x1200 gradient:'rgb(%u,40,90)'-'rgb(20,%u,200)' "
                      "-quality 90 '%s'",
                      (i * 6) % 256, (i * 11) % 256, picturePath(dir, i).c_str());
        if (std::system(command) != 0) return false;
    }
    return true;
}

// `count` names in `dir`, hard links to the pictures of `pool` in turn.
bool linkFolder(const std::string& pool, const std::string& dir, int count) {
    if (mkdir(dir.c_str(), 0700) != 0) return false;
    for (int i = 0; i < count; ++i)
        if (link(picturePath(pool, i % kWindow).c_str(), picturePath(dir, i).c_str()) != 0) return false;
    return true;
}

bool windowHeld(GlWallComposer& wall, unsigned expected) {
    wall.lockMediaItems();
    unsigned held = 0;
    for (unsigned id = 0; id < expected; ++id) {
        GltMediaItem* tile = wall.findMediaItem(id);
        held += tile && tile->hasWaitingPreviewImage();
    }
    wall.unLockMediaItems();
    return held == expected;
}

// One wall run: the host's settings, the folder source, frames that want
// the previews of the window's items the source has counted, as the
// drawing does.
double fillOnce(const std::string& dir, unsigned expected) {
    IconSet icons;
    FileDirectoryMediaSource folder;
    folder.setCurrentDirectory(dir);
    GlWallComposer wall(&icons);
    wall.setWindowSize(kWindow, kWindow);
    wall.setTileLimit(kTileLimit);
    wall.gltInitOpenGL();
    const Clock::time_point start = Clock::now();
    wall.setMediaSource(&folder);
    while (!windowHeld(wall, expected)) {
        if (wall.isCleanAllPending()) wall.gltCleanAllMediaSourceResources();
        const unsigned counted = std::min<unsigned>(std::max(wall.getMediaCount(), 0), kWindow);
        // Looked up and asked for under one hold of the item lock, as the
        // drawing does: a tile stored in between would be asked for again.
        wall.lockMediaItems();
        for (unsigned id = 0; id < counted; ++id)
            if (!wall.findMediaItem(id)) wall.setPendingRequest(id, 1);
        wall.unLockMediaItems();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    wall.setMediaSource(nullptr);
    wall.gltDisposeGL();
    return seconds;
}

double decodeOnce(const std::string& dir, unsigned expected) {
    const Clock::time_point start = Clock::now();
    for (unsigned i = 0; i < expected; ++i) {
        GdkPixbuf* pixbuf =
            gdk_pixbuf_new_from_file_at_scale(picturePath(dir, i).c_str(), 256, 256, FALSE, nullptr);
        if (!pixbuf) return -1.0;
        g_object_unref(pixbuf);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    gallery_test::GlTestContext gl;
    if (!gl.ok()) {
        std::fprintf(stderr, "gallery_fill_bench: %s\n", gl.error().c_str());
        return 1;
    }
    char pattern[] = "/tmp/gallery-fill-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string root = pattern, pool = root + "/pool";
    if (mkdir(pool.c_str(), 0700) != 0 || !makePictures(pool)) {
        std::fprintf(stderr, "gallery_fill_bench: could not make the pictures (ImageMagick convert)\n");
        std::system(("rm -rf '" + root + "'").c_str());
        return 1;
    }
    int status = 0;
    for (int count : {100, 1000, 10000}) {
        const std::string dir = root + "/" + std::to_string(count);
        if (!linkFolder(pool, dir, count)) {
            std::fprintf(stderr, "gallery_fill_bench: could not link the folder of %d\n", count);
            status = 1;
            break;
        }
        const unsigned expected = std::min<unsigned>(count, kWindow);
        std::vector<double> wall, plain, ratios;
        for (int i = 0; i < runs; ++i) {
            wall.push_back(fillOnce(dir, expected));
            // On a thread of its own, as the wall decodes: on this thread,
            // the one holding the GL context, the same loop runs two to
            // three times slower here.
            double seconds = 0.0;
            std::thread peer([&] { seconds = decodeOnce(dir, expected); });
            peer.join();
            plain.push_back(seconds);
            if (plain.back() < 0) {
                std::fprintf(stderr, "gallery_fill_bench: a picture did not decode\n");
                status = 1;
                break;
            }
            ratios.push_back(wall.back() / plain.back());
        }
        if (status != 0) break;
        std::sort(ratios.begin(), ratios.end());
        std::printf("folder of %d, %u previews, %d runs:\n", count, expected, runs);
        std::printf("  wall fill:               min %.3f s, median %.3f s\n",
                    *std::min_element(wall.begin(), wall.end()), median(wall));
        std::printf("  plain decode at 256x256: min %.3f s, median %.3f s\n",
                    *std::min_element(plain.begin(), plain.end()), median(plain));
        std::printf("  ratio by run: min %.2f, median %.2f, max %.2f (goal: at most 1.2 in every run)\n",
                    ratios.front(), median(ratios), ratios.back());
        std::fflush(stdout);
    }
    std::system(("rm -rf '" + root + "'").c_str());
    return status;
}
