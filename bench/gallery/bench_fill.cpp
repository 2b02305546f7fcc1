// Time from setMediaSource of a folder of 40 generated 1600x1200 JPEGs to 40
// tiles holding their previews, against a plain loop that decodes the same
// files with gdk_pixbuf_new_from_file_at_scale at 256x256. Minimum and
// median of repeated runs; goal: a ratio of medians of at most 1.5.
//   gallery_fill_bench [--runs N]      (needs an X display for GL)
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdlib.h>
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

constexpr int kPictures = 40;

std::string makeFolder() {
    char pattern[] = "/tmp/gallery-fill-XXXXXX";
    if (!mkdtemp(pattern)) return "";
    const std::string dir = pattern;
    for (int i = 0; i < kPictures; ++i) {
        // A different picture each: a gradient between colours of the index.
        char command[512];
        std::snprintf(command, sizeof command,
                      "convert -size 1600x1200 gradient:'rgb(%d,40,90)'-'rgb(20,%d,200)' "
                      "-quality 90 '%s/p%02d.jpg'",
                      (i * 6) % 256, (i * 11) % 256, dir.c_str(), i);
        if (std::system(command) != 0) return "";
    }
    return dir;
}

bool allPreviewsHeld(GlWallComposer& wall) {
    wall.lockMediaItems();
    const std::vector<unsigned> ids = wall.getMediaItemIds();
    bool all = ids.size() == kPictures;
    for (unsigned id : ids) all = all && wall.findMediaItem(id)->hasWaitingPreviewImage();
    wall.unLockMediaItems();
    return all;
}

// One wall run: the host's settings, the folder source, frames that want
// every item's preview, as the drawing does.
double fillOnce(const std::string& dir) {
    IconSet icons;
    FileDirectoryMediaSource folder;
    folder.setCurrentDirectory(dir);
    GlWallComposer wall(&icons);
    wall.setWindowSize(120, 120);
    wall.setTileLimit(240);
    wall.gltInitOpenGL();
    const Clock::time_point start = Clock::now();
    wall.setMediaSource(&folder);
    while (!allPreviewsHeld(wall)) {
        if (wall.isCleanAllPending()) wall.gltCleanAllMediaSourceResources();
        for (int id = 0; id < wall.getMediaCount(); ++id) {
            wall.lockMediaItems();
            const bool held = wall.findMediaItem((unsigned)id) != nullptr;
            wall.unLockMediaItems();
            if (!held) wall.setPendingRequest((unsigned)id, 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    wall.setMediaSource(nullptr);
    wall.gltDisposeGL();
    return seconds;
}

double decodeOnce(const std::string& dir) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPictures; ++i) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/p%02d.jpg", dir.c_str(), i);
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(path, 256, 256, FALSE, nullptr);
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
    const std::string dir = makeFolder();
    if (dir.empty()) {
        std::fprintf(stderr, "gallery_fill_bench: could not make the pictures (ImageMagick convert)\n");
        return 1;
    }
    std::vector<double> wall, plain;
    for (int i = 0; i < runs; ++i) {
        wall.push_back(fillOnce(dir));
        plain.push_back(decodeOnce(dir));
        if (plain.back() < 0) {
            std::fprintf(stderr, "gallery_fill_bench: a picture did not decode\n");
            return 1;
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    const double ratio = median(wall) / median(plain);
    std::printf("wall fill of %d previews: min %.3f s, median %.3f s\n", kPictures,
                *std::min_element(wall.begin(), wall.end()), median(wall));
    std::printf("plain decode at 256x256:  min %.3f s, median %.3f s\n",
                *std::min_element(plain.begin(), plain.end()), median(plain));
    std::printf("ratio of medians %.2f (goal at most 1.5)\n", ratio);
    return 0;
}
