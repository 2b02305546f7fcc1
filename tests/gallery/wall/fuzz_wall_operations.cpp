// Bytes as a sequence of wall operations: row property texts, wall paths
// with repeated, NaN or huge points, media counts, reshape sizes, pointer
// positions, buttons, navigation, scrolling and display modes. Nothing may
// crash, hang or do anything undefined.
#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "model/IconSet.h"
#include "wall/GlWallComposer.h"

using namespace orbilan::gallery;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

using gallery_test::FuzzBytes;

Point3 point(FuzzBytes& in) {
    // The three reads are separate initialisers because their order is then fixed. Inside the
    // Point3 call the compiler could evaluate them in a different order, and the same input would
    // give another point.
    const float x = in.raw<float>(), y = in.raw<float>(), z = in.raw<float>();
    return Point3(x, y, z);
}

}  // namespace

// Each input gets a new wall, icon set and property map, so nothing set up here carries over from
// one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    IconSet icons;
    // Declared before the wall, which is given its address, so the map is destroyed after the
    // wall.
    GlWallComposer::StringMap properties;
    GlWallComposer wall(&icons);
    wall.setPropertiesMap(&properties);
    // The step limit keeps a long input from running for ever longer, and the loop ends earlier
    // once the bytes are used up.
    for (int step = 0; step < 256 && !in.done(); ++step) {
        // The remainder 17 falls to the default branch. A byte of 20 picks case 2, and a byte of
        // 35 picks the default.
        switch (in.byte() % 18) {
        case 0:
            properties[GlWallComposer::kRowsProperty] = in.text(24);
            wall.setPropertiesMap(&properties);
            break;
        case 1:
            wall.setWallHeight(in.raw<uint32_t>());
            break;
        case 2: {
            std::vector<Point3> path;
            // Makes 0 to 11 points, so an empty path and a single point both occur. An odd byte
            // repeats the previous point, which gives segments of length zero. The first point is
            // read from the input even when its byte is odd, since there is nothing to repeat yet.
            for (uint8_t n = in.byte() % 12; n > 0; --n) path.push_back(in.byte() & 1 && !path.empty() ? path.back() : point(in));
            wall.setWallPath(path);
            break;
        }
        case 3:
            // Read as signed, so negative counts reach the wall too.
            wall.setMediaCount(in.raw<int32_t>());
            break;
        case 4: {
            const double x = in.raw<double>(), y = in.raw<double>(), w = in.raw<double>(),
                         h = in.raw<double>(), bottom = in.raw<double>();
            wall.reshape(x, y, w, h, bottom);
            break;
        }
        case 5: {
            // Floats widened to double, unlike the sizes in case 4, which use the full range of a
            // double.
            const double x = in.raw<float>(), y = in.raw<float>(), bottom = in.raw<float>();
            wall.setPointerLocation(x, y, bottom);
            break;
        }
        case 6:
            switch (in.byte() % 4) {
            case 0: wall.goLeft(); break;
            case 1: wall.goRight(); break;
            case 2: wall.goUp(); break;
            default: wall.goDown(); break;
            }
            break;
        case 7:
            wall.setNextLeftRightMoveFactor(in.raw<float>());
            wall.gltTransformWallPath(in.raw<float>());
            break;
        case 8:
            wall.setDisplayMode(in.byte() & 1 ? GlWallComposer::SINGLE : GlWallComposer::WALL);
            break;
        case 9:
            wall.setLeftButtonPressed(in.byte() & 1, in.raw<uint32_t>());
            break;
        case 10:
            wall.setRightButtonPressed(in.byte() & 1);
            break;
        case 11:
            switch (in.byte() % 4) {
            case 0: wall.setSelectedMediaId(in.raw<int32_t>()); break;
            case 1: wall.selectNextMedia(); break;
            case 2: wall.selectPreviousMedia(); break;
            default: wall.backToSelectedMedia(); break;
            }
            break;
        case 12:
            wall.gltCheckCameraInBoundary();
            wall.getTargetMediaId();
            break;
        case 13: {
            // Two independent 16-bit values stop at 65535, and the window can come out larger than
            // the limit.
            const uint16_t window = in.raw<uint16_t>(), limit = in.raw<uint16_t>();
            wall.setWindowSize(window, limit);
            break;
        }
        case 14:
            wall.setWaveAmplitude(in.raw<float>());
            wall.setWavePeriod(in.raw<float>());
            break;
        case 15: {
            // The move works on a local copy of the camera. Both points are read in statements of
            // their own, which leaves one read in the call and so a fixed byte order.
            CameraParameters camera = wall.getCamera();
            const Point3 to = point(in);
            const Vector3 direction(point(in));
            wall.moveTo(camera, to, direction, in.raw<float>());
            break;
        }
        case 16: {
            // The loop fills in x and y alone, so the initialiser is what gives the other fields a
            // defined value.
            Vertex corners[4] = {};
            for (Vertex& corner : corners) {
                const Point3 p = point(in);
                corner.x = p.getX();
                corner.y = p.getY();
            }
            wall.computeMinCameraDistance(corners, in.raw<float>());
            break;
        }
        default:
            switch (in.byte() % 4) {
            case 0: wall.showLastPickMedia(); break;
            case 1: wall.gotoWallExploringMode(); break;
            case 2: wall.releaseFocus(); break;
            default: wall.setGap(in.raw<float>(), in.raw<float>()); break;
            }
            break;
        }
    }
    // libFuzzer expects 0 here and gives other return values a meaning of their own.
    return 0;
}
