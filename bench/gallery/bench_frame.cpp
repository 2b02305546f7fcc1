// Frame time of the wall at 1024x600: a folder of N pictures (default 240),
// three rows, every tile in the item window and textured, the camera
// settled; each frame is gltDisplay and glFinish (no buffer swap). Prints
// the median and minimum, in the form bench_gallery_minimal prints its own
// (bench/gallery/frame.sh alternates and compares the two). The pictures
// are made in the folder given, unless it is there already, so that
// repeated runs share them; without one, in a folder of their own.
// A wall that has not filled within the time limit reports the frames it
// drew while filling.
//   gallery_frame_bench [--tiles N] [--frames F] [--seconds S] [--folder DIR]
//                                                      (needs an X display for GL)
#include <GL/gl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FakeResourceSource.h"
#include "GlTestContext.h"
#include "PictureFolder.h"
#include "PictureFolderIcons.h"
#include "RecordingDrawableHandler.h"
#include "RecordingGalleryEventListener.h"
#include "RecordingRendererListener.h"
#include "TestPictures.h"
#include "folder/FileDirectoryMediaSource.h"
#include "icons/GltIconManager.h"
#include "model/IconSet.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

using namespace orbilan::gallery;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr unsigned kRows = 3;
constexpr double kFrame = 1.0 / 60;

// N pictures of 256x160, each its own colour, in `dir` (made here).
bool makeFolder(const std::string& dir, int count) {
    if (mkdir(dir.c_str(), 0700) != 0) return false;
    for (int i = 0; i < count; ++i) {
        char name[32], colour[16];
        std::snprintf(name, sizeof name, "/p%05d.png", i);
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", (i * 37) % 256, (i * 91) % 256, 160);
        if (!gallery_test::makePicture(dir + name, 256, 160, colour)) return false;
    }
    return true;
}

size_t texturedTiles(GlWallComposer& wall) {
    wall.lockMediaItems();
    size_t textured = 0;
    for (unsigned id : wall.getMediaItemIds()) textured += wall.findMediaItem(id)->hasTexture();
    wall.unLockMediaItems();
    return textured;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Frame times in milliseconds.
// When the wall has not filled within `seconds`, the frames drawn while it
// filled; `filled` tells how many tiles had their texture.
std::vector<double> timeWall(const std::string& dir, int count, int frames, int seconds, size_t& filled) {
    // The shadows are icons of the built picture folder, served as the
    // render tests serve them.
    gallery_test::FakeResourceSource resources{gallery_test::pictureFolder()};
    gallery_test::RecordingGalleryEventListener events;
    gallery_test::RecordingRendererListener listener{events, &resources};
    gallery_test::RecordingDrawableHandler drawables;
    IconSet icons;
    gallery_test::servePictureFolder(resources, icons, gallery_test::PictureFolderIcons::FIRST_ID);
    FileDirectoryMediaSource folder;
    folder.setCurrentDirectory(dir);
    GlWallComposer wall(&icons);
    wall.setRenderEventListener(&listener);
    wall.setDrawableHandler(&drawables);
    // A straight wall one unit a column, long enough for every column.
    const int columns = (count + kRows - 1) / kRows;
    std::vector<Vectormath::Aos::Point3> path;
    for (int i = 0; i <= columns + 1; ++i) path.push_back(Vectormath::Aos::Point3(float(i), 0, 0));
    wall.setWallPath(path);
    wall.setWaveAmplitude(0.0);
    wall.setWindowSize(count, count);
    wall.putProperty(GlWallComposer::kRowsProperty, std::to_string(kRows));
    wall.setWallHeight(kRows);
    wall.gltInitOpenGL();
    wall.reshape(0, 0, kWidth, kHeight, 0);
    // The passes run here, between frames, as in the render tests.
    wall.stopRequestThread();
    wall.getImageManager()->preload();
    wall.setMediaSource(&folder);
    std::vector<double> times, filling;
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(seconds);
    while (wall.getMediaSource() != &folder && Clock::now() < limit) wall.iltRequestMedias();
    auto frame = [&](std::vector<double>& into) {
        const Clock::time_point start = Clock::now();
        wall.gltDisplay(kFrame);
        glFinish();
        into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    // One upload a frame: at least `count` frames to fill.
    while (texturedTiles(wall) < size_t(count) && Clock::now() < limit) {
        if (wall.isCleanAllPending()) wall.gltCleanAllMediaSourceResources();
        frame(filling);
        wall.iltRequestMedias();
    }
    filled = texturedTiles(wall);
    if (filled == size_t(count)) {
        // The camera and the quads' easing settle.
        for (int i = 0; i < 240 && Clock::now() < limit; ++i) wall.gltDisplay(kFrame);
        for (int i = 0; i < frames; ++i) frame(times);
    } else {
        times = filling;
    }
    wall.setMediaSource(nullptr);
    while (wall.getMediaSource() != nullptr) wall.iltRequestMedias();
    wall.gltDisposeGL();
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 240, frames = 200, seconds = 120;
    std::string dir;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--tiles") == 0) count = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--folder") == 0) dir = argv[i + 1];
    }
    gallery_test::GlTestContext gl(kWidth, kHeight);
    if (!gl.ok()) {
        std::fprintf(stderr, "gallery_frame_bench: %s\n", gl.error().c_str());
        return 1;
    }
    const bool own = dir.empty();
    if (own) {
        char pattern[] = "/tmp/gallery-frame-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        dir = std::string(pattern) + "/pictures";
    }
    struct stat held;
    if (stat(dir.c_str(), &held) != 0 && !makeFolder(dir, count)) {
        std::fprintf(stderr, "gallery_frame_bench: could not make the pictures\n");
        return 1;
    }
    size_t filled = 0;
    const std::vector<double> times = timeWall(dir, count, frames, seconds, filled);
    if (own) std::system(("rm -rf '" + dir.substr(0, dir.rfind('/')) + "'").c_str());
    if (times.empty()) {
        std::fprintf(stderr, "gallery_frame_bench: the wall of %d drew no frame\n", count);
        return 1;
    }
    std::printf("wall tiles %d median %.3f ms min %.3f ms", count, median(times),
                *std::min_element(times.begin(), times.end()));
    if (filled < size_t(count))
        std::printf(" (%zu frames while filling: %zu textured in %d s)", times.size(), filled, seconds);
    std::printf("\n");
    return 0;
}
