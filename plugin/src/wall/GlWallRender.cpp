// The wall's frame: the scene, the background, the tiles with their shadows,
// pages and reflections, picking, the image requests the wall makes while it
// draws, the camera follow, the quads drawn by render pass and the download
// progress bar. Render thread only.
#include <GL/gl.h>
#include <GL/glu.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "icons/GltIconManager.h"
#include "interfaces/MediaSource.h"
#include "model/GalleryException.h"
#include "model/GalleryUtils.h"
#include "model/IconSet.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {
// Serves both as the length below which a vector is too short to normalise and as the smallest
// change that counts, for example of the reported screen rectangle.
constexpr double kFloatEpsilon = 1.1920929e-07;
// Height of a wall cell whose width is 1. Rows lie kCellHeight plus the gap apart, and a picture
// smaller than its cell is centred in it, so changing this moves the rows, the pictures and the
// camera's aim together.
constexpr float kCellHeight = 0.624f;
constexpr double kDimmed = 0.75;
// Smaller than one alpha step, 1/255 or about 0.0039. At this level trunc(255 * 0.003) is 0, so
// the black sheet would be fully transparent and the frame can drop to a single pass without a
// visible jump.
constexpr double kDimSnap = 0.003;
// Taken off the scroll offset once per column and not once per frame: with 8 columns a frame
// removes 8 * 0.125 * elapsed, which is one whole elapsed.
constexpr double kScrollDecay = 0.125;
constexpr float kShadowGrowth = 0.05349794f;
constexpr float kReflectionGap = 0.175f;
constexpr float kPictureLift = 0.008f;
constexpr float kStatusIconSide = 0.125f;
constexpr float kStatusIconInset = 0.01f;
constexpr float kProgressBarHeight = 0.0075f;
// The projection's far plane must lie beyond this radius, or the background sphere is clipped
// away.
constexpr double kSphereRadius = 100.0;
// Polygon-offset units of every tile's image (the enlarged item's is 0, so
// it lies before its neighbours); its page strip, status icon and progress
// bar lie before the image, its shadow, reflection and a page that fills it
// behind. One base for all tiles: Mesa's software renderer builds set-up
// code for each units value and keeps 64, so a base of its own per tile had
// it build them again every frame once some 32 tiles had pictures.
constexpr double kOffsetBase = 1.0;

// Pops what it pushed when the scope ends, thrown out of or not.
class PushedMatrix {
public:
    PushedMatrix() { glPushMatrix(); }
    ~PushedMatrix() { glPopMatrix(); }
    // A copy would pop the matrix a second time, hence no copying here or in the attribute guard.
    PushedMatrix(const PushedMatrix&) = delete;
    PushedMatrix& operator=(const PushedMatrix&) = delete;
};

class PushedAttributes {
public:
    explicit PushedAttributes(GLbitfield mask) { glPushAttrib(mask); }
    ~PushedAttributes() { glPopAttrib(); }
    PushedAttributes(const PushedAttributes&) = delete;
    PushedAttributes& operator=(const PushedAttributes&) = delete;
};

Point3 at(const Vertex& v) { return Point3(v.x, v.y, v.z); }

// Column-major 4x4 product a * b, as GL keeps matrices.
void multiply(const float* a, const float* b, float* product) {
    // The product is written while a and b are still being read, so it must not share memory with
    // either of them.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
}

// Whether every corner lies beyond one and the same face of the view
// volume (clip: projection times model-view), so that GL would clip the
// whole quad away. The margin keeps corners on a face drawn.
bool outsideView(const float* clip, const Vertex* corners, int count) {
    constexpr float kMargin = 1e-4f;
    // One bit for each of the six faces. Each corner keeps only the faces it lies beyond itself,
    // so a bit that survives names a face with the whole quad behind it. A quad whose corners miss
    // the view past different faces leaves no bit and is still drawn.
    unsigned int common = 0x3f;
    for (int i = 0; i < count && common; ++i) {
        const Vertex& v = corners[i];
        float c[4];
        for (int row = 0; row < 4; ++row)
            c[row] = clip[row] * v.x + clip[4 + row] * v.y + clip[8 + row] * v.z + clip[12 + row];
        // The bounds are compared with w before any division, which also holds for corners behind
        // the eye, where w is negative and dividing would swap the sides.
        const float w = c[3] + kMargin * std::fabs(c[3]);
        unsigned int beyond = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // Two bits per axis, the lower one for the negative face. A corner with clip
            // coordinates (5, 0, 0, 2) has x beyond w = 2.0002 and sets 2u << 0, the right face;
            // for y the same test would set 2u << 2.
            if (c[axis] < -w) beyond |= 1u << (2 * axis);
            if (c[axis] > w) beyond |= 2u << (2 * axis);
        }
        common &= beyond;
    }
    return common != 0;
}

// Quads are culled while it lives, thrown out of or not.
class TileCulling {
public:
    // Takes the matrices as they stand now, so it must be made after the camera's look-at is
    // loaded, and the model-view must not change while it lives, or quads would be judged against
    // an old view.
    TileCulling(bool& on, float* clip) : m_on(on) {
        float modelView[16], projection[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        multiply(projection, modelView, clip);
        m_on = true;
    }
    // Quads drawn outside the wall, under other matrices, must not be tested against this clip
    // matrix, so the flag goes down with the scope.
    ~TileCulling() { m_on = false; }
    TileCulling(const TileCulling&) = delete;
    TileCulling& operator=(const TileCulling&) = delete;

private:
    bool& m_on;
};

void place(Vertex& v, const Point3& p) {
    v.x = p.getX();
    v.y = p.getY();
    v.z = p.getZ();
}

void setAlpha(Vertex* quad, float alpha) {
    for (int i = 0; i < 4; ++i) quad[i].a = alpha;
}

// Top-left, top-right, bottom-right, bottom-left, the image's first row on top.
void makeQuad(Vertex* quad, const Point3& topLeft, const Point3& topRight, const Point3& bottomRight,
              const Point3& bottomLeft) {
    const Point3 corners[4] = {topLeft, topRight, bottomRight, bottomLeft};
    // Texture row 0 sits on the top edge. The colour starts as opaque white, which leaves the
    // texture unchanged when it is modulated; callers then lower the alpha where they need it.
    const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        quad[i] = Vertex{s[i], t[i], 0, 0, 0, 1, 1, 1, 1};
        place(quad[i], corners[i]);
    }
}

// The point at arc length `distance` along the path, going round to its
// first segment when the walk passes the last point.
Point3 walkPath(const std::vector<Point3>& path, double length, double distance) {
    if (path.size() < 2 || !(length > 0.0)) return path.empty() ? Point3(0, 0, 0) : path.front();
    // On a path of length 10 a distance of 12 becomes 2. A distance of exactly 10 becomes 0 and is
    // set back to 10 by the next line, so a full walk ends at the last point instead of the first.
    distance = std::fmod(distance, length);
    if (distance == 0.0 && length > 0.0) distance = length;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const double segment = Vectormath::Aos::dist(path[i], path[i + 1]);
        // The second test skips repeated points, whose segment has no length to divide by. If
        // rounding leaves a small rest after the last segment, the loop runs out and the last
        // point is returned.
        if (distance <= segment && segment > 0.0)
            return path[i] + (path[i + 1] - path[i]) * static_cast<float>(distance / segment);
        distance -= segment;
    }
    return path.back();
}

// The pointer ray's hit on a tile: its coordinates u (left to right) and
// v (top down to the strip's bottom), and the distance from the camera.
struct Hit {
    bool found = false;
    double u = 0.0, v = 0.0, distance = 0.0;
};

// Cuts the ray with the tile's plane and projects the hit on the two edges. The edges must be at
// right angles for u and v to be right. Without a hit, found stays false and u, v and distance
// stay 0.
Hit pickQuad(const Point3& origin, const Vector3& ray, const Vector3& view, const Point3& topLeft,
             const Point3& topRight, const Point3& bottomLeft) {
    Hit hit;
    const Vector3 across = topRight - topLeft;
    const Vector3 down = bottomLeft - topLeft;
    const Vector3 normal = Vectormath::Aos::cross(across, down);
    const double facing = Vectormath::Aos::dot(normal, ray);
    // The ray runs almost parallel to the tile, and the division below would blow up.
    if (std::fabs(facing) < kFloatEpsilon) return hit;
    const double along = Vectormath::Aos::dot(normal, topLeft - origin) / facing;
    const Point3 point = origin + ray * static_cast<float>(along);
    const Vector3 toPoint = point - topLeft;
    const double acrossLength = Vectormath::Aos::length(across);
    const double downLength = Vectormath::Aos::length(down);
    if (!(acrossLength > 0.0) || !(downLength > 0.0)) return hit;
    // Still a length along the edge and not yet a fraction: it is compared with the edge's length
    // first and divided by it again only when the hit is stored.
    const double u = Vectormath::Aos::dot(toPoint, across) / acrossLength;
    const double v = Vectormath::Aos::dot(toPoint, down) / downLength;
    if (u < 0.0 || u > acrossLength || v < 0.0 || v > downLength) return hit;
    // The plane is cut along the whole line, so a tile behind the camera would count too; only
    // points on the viewing side pass.
    if (!(Vectormath::Aos::dot(point - origin, view) > 0.0)) return hit;
    hit.found = true;
    hit.u = u / acrossLength;
    hit.v = v / downLength;
    hit.distance = Vectormath::Aos::dist(point, origin);
    return hit;
}
}  // namespace

void GalleryUtils::gltDrawArray(unsigned int mode, int first, int count, const Vertex* vertices) {
    // Saves the client array state and restores it at the end, so no pointer into the caller's
    // vertices, often an array on the stack, outlives the call. glDrawArrays has read the vertices
    // by the time it returns.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The three pointers walk one interleaved array, so s and t, x to z and r to a must each lie
    // next to each other as floats in Vertex.
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].s);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), &vertices[0].r);
    glDrawArrays(mode, first, count);
    glPopClientAttrib();
}

// --- the frame ---

void GlWallComposer::gltDisplay(double elapsed) {
    gltRunPostedActions();
    // Read after the posted actions have run, so only a move of the window during the following
    // three calls is made up for by the scroll offset.
    const int startBefore = m_windowStart;
    gltTransformWallPath(elapsed);
    gltCheckCameraInBoundary();
    gltLoadResources();

    const int moved = m_windowStart - startBefore;
    const unsigned int rows = m_rows;
    if (moved != 0 && rows > 0) {
        const double pitch = 1.0 + m_gap;
        // Keeps the pictures where they were when the window moves on. With 3 rows, a gap of 0.1
        // and 3 items moved, the shift is 3 * 1.1 / 3 = 1.1, one column: each item is now one
        // column nearer the start, and the offset puts it back to slide from there.
        const double shift = moved * pitch / rows;
        if (m_waveAmplitude < kFloatEpsilon)
            m_scrollOffset += shift;
        else if (std::fabs(m_scrollOffset) < pitch)
            m_scrollOffset = std::max(-pitch, std::min(pitch, m_scrollOffset + shift));
    }

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_cleanAll) {
        gltCleanAllMediaSourceResources();
        m_cleanAll = false;
    }

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Point3 eye = m_camera.position;
    const Point3 look = eye + m_camera.direction;
    gluLookAt(eye.getX(), eye.getY(), eye.getZ(), look.getX(), look.getY(), look.getZ(),
              m_camera.up.getX(), m_camera.up.getY(), m_camera.up.getZ());
    // The reflections are quads turned upside down, so they wind the other way round from the
    // tiles; with face culling on, one of the two would vanish. It is switched on again after the
    // scene.
    glDisable(GL_CULL_FACE);

    // Dims the wall while a picture is viewed from away from its closest distance. With a minimum
    // of 2.0, a camera at 2.5 gives 0.75 and one at 2.05 gives 0, as it is within 0.1.
    m_dimTarget = m_viewImageMode && std::fabs(m_cameraDistance - m_minCameraDistance) > 0.1
                      ? kDimmed
                      : 0.0;

    // Without dimming one pass draws everything. Otherwise pass 2 draws the background and the
    // unselected tiles, a black sheet darkens them, and pass 1 draws the selected tile over the
    // sheet at full brightness.
    if (m_displayMode == SINGLE || (m_dimTarget == 0.0 && m_dimLevel <= kDimSnap)) {
        m_renderPass = 0;
        gltRenderScene(elapsed, 0, 0);
    } else {
        m_renderPass = 2;
        glPushMatrix();
        // The scene runs twice in this frame and moves its animations on each time, so each run
        // gets half of the time.
        gltRenderScene(elapsed / 2, 0, 0);
        {
            PushedAttributes state(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0, 1, 0, 1, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glBindTexture(GL_TEXTURE_2D, 0);
            // With the depth test off the sheet also writes no depth, so the selected tile is
            // still tested against the tiles of the first pass.
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            // Cut down to whole 1/255 steps: a level of 0.5 gives 127/255, about 0.498.
            const float alpha = std::trunc(255.0 * m_dimLevel) / 255.0f;
            // The background uses the same quad, so whoever draws it must set its colours first;
            // here they are left black.
            for (Vertex& v : m_unitQuad) v.r = v.g = v.b = 0.0f, v.a = alpha;
            GalleryUtils::gltDrawArray(GL_QUADS, 0, 4, m_unitQuad);
            glPopMatrix();
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
        glPopMatrix();
        m_renderPass = 1;
        gltRenderScene(elapsed / 2, 0, 0);
    }

    glEnable(GL_CULL_FACE);
    gltCleanUnusedResources();
    // The frame may have asked for pictures, full pictures or icons.
    wakeRequestThread();

    // The fade asks for its next frame itself: the camera may stand still.
    if (std::fabs(m_dimTarget - m_dimLevel) < kDimSnap) {
        m_dimLevel = m_dimTarget;
    } else {
        // Covers a share of the remaining way each frame: from 0 towards 0.75 with an elapsed of
        // 0.1 the level goes to 0.075, then to 0.1425. It would only creep up on the target, so
        // the snap above ends the fade and its repaints.
        m_dimLevel += (m_dimTarget - m_dimLevel) * elapsed;
        repaint();
    }

    // Only key and focus events reach the selected item's player.
    const int selected = m_selectedId;
    for (const XEvent& event : *m_pendingXEvents) {
        if (selected < 0) break;
        if (event.type != KeyPress && event.type != KeyRelease && event.type != FocusIn &&
            event.type != FocusOut)
            continue;
        // The event gets its own heap copy of the XEvent, because the pending list is cleared
        // right after the loop.
        pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::X_EVENT, nullptr,
                                                  static_cast<unsigned int>(selected),
                                                  new XEvent(event)));
    }
    // Cleared whether or not something was selected, so input that found no receiver is dropped
    // and does not reach an item selected later.
    m_pendingXEvents->clear();
}

void GlWallComposer::gltRenderScene(double elapsed, double a, double b) {
    // A selected item in single mode takes the whole view, with neither background nor wall.
    // Single mode without a selection goes on to the wall.
    if (m_selectedId >= 0 && m_displayMode == SINGLE) {
        m_row = 0;
        gltDrawFullShowMedia(elapsed);
        return;
    }
    // The second pass must not paint the background again, since it would cover the dimmed wall of
    // the first.
    if (m_renderPass != 1) gltRenderBackground(a, b);
    if (m_mediaSource.load()) {
        glEnable(GL_DEPTH_TEST);
        gltRenderWall(elapsed);
    }
}

void GlWallComposer::gltRenderBackground(double, double) {
    PushedAttributes state(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    // The request thread makes the tile and hands it over under the item
    // lock; only this thread deletes it.
    GltMediaItem* background;
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        background = m_backgroundTile;
    }
    if (background) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        // Drawn without depth test and so without depth writes, the backdrop stays behind whatever
        // is drawn after it.
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        background->gltBindTexture(0);
        // Back to opaque white: the dimming sheet leaves this quad black, and the picture would be
        // multiplied by that colour.
        for (Vertex& v : m_unitQuad) v.r = v.g = v.b = v.a = 1.0f;
        GalleryUtils::gltDrawArray(GL_QUADS, 0, 4, m_unitQuad);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    } else if (m_cubeMapTexture && m_quadric) {
        glActiveTexture(GL_TEXTURE1);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, m_cubeMapTexture);
        glEnable(GL_LIGHTING);
        // The normals come out in eye space, so the texture matrix below has to undo the camera's
        // rotation; otherwise the background would turn along with the camera.
        for (GLenum coordinate : {GL_S, GL_T, GL_R}) glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        // The texture's colour replaces the lit one, so the lighting enabled above does not shade
        // the background.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        // The inverse of the camera's look-at, turned by pi about z: the
        // eye's translation times the transposed rotation.
        const Point3 eye = m_camera.position;
        const Vector3 forward = Vectormath::Aos::normalize(m_camera.direction);
        const Vector3 side = Vectormath::Aos::normalize(Vectormath::Aos::cross(forward, m_camera.up));
        const Vector3 up = Vectormath::Aos::cross(side, forward);
        const GLfloat rotation[16] = {side.getX(), side.getY(), side.getZ(), 0,
                                      up.getX(), up.getY(), up.getZ(), 0,
                                      -forward.getX(), -forward.getY(), -forward.getZ(), 0,
                                      0, 0, 0, 1};
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(eye.getX(), eye.getY(), eye.getZ());
        glMultMatrixf(rotation);
        glRotatef(180.0f, 0, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // Moves the sphere along with the eye, so its wall stays 100 units away wherever the
        // camera goes.
        glTranslatef(eye.getX(), eye.getY(), eye.getZ());
        gluSphere(m_quadric, kSphereRadius, 64, 64);
        glPopMatrix();
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
}

void GlWallComposer::gltRenderSlideShowWall(double elapsed) {
    m_cameraDistance = 2.0;
    m_minCameraDistance = 2.0;
    // Only depth is cleared; the colours already in the buffer stay and the wall is drawn over
    // them. No background is drawn here.
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Point3 eye = m_camera.position;
    const Point3 look = eye + m_camera.direction;
    gluLookAt(eye.getX(), eye.getY(), eye.getZ(), look.getX(), look.getY(), look.getZ(),
              m_camera.up.getX(), m_camera.up.getY(), m_camera.up.getZ());
    glDisable(GL_CULL_FACE);
    m_renderPass = 0;
    gltRenderWall(elapsed);
}

// --- the wall ---

void GlWallComposer::gltRenderWall(double elapsed) {
    const unsigned int rows = m_rows;
    const double pitch = 1.0 + m_gap;
    const float rowPitch = static_cast<float>(kCellHeight + m_gap);
    // Rounded up to whole columns: 10 items in 3 rows need 4 columns, and the last column's two
    // cells too many are left out by the window test below.
    const unsigned int columns = rows == 0 ? 0 : (m_windowSize + rows - 1) / rows;
    const int start = m_windowStart;
    const int count = m_mediaCount;
    // Read once, so a selection made further down during this pass changes how tiles are drawn
    // only from the next pass on. The same holds for the display mode.
    const int selected = m_selectedId;
    const bool single = m_displayMode == SINGLE;

    // The pointer ray through the normalised pointer position.
    const Vector3 up = Vectormath::Aos::normalize(m_camera.up);
    const Vector3 view = Vectormath::Aos::normalize(m_camera.direction);
    const Vector3 right = Vectormath::Aos::normalize(Vectormath::Aos::cross(m_camera.direction, m_camera.up));
    const double tanHalf = std::tan(m_camera.halfViewAngle);
    const double tanHalfWidth = std::tan(std::atan(tanHalf * m_camera.aspect));
    // A pointer at 1 or -1 lies on the edge of the view. With a half angle of 45 degrees and an
    // aspect of 1.5, the pointer (1, 1) gives view + up + 1.5 * right before normalising.
    const Vector3 ray = Vectormath::Aos::normalize(
        view + up * static_cast<float>(tanHalf * m_pointer.getY()) +
        right * static_cast<float>(tanHalfWidth * m_pointer.getX()));

    int picked = -1;
    double nearest = std::numeric_limits<double>::infinity();
    bool lackedTexture = false;
    unsigned int textureless = 0;

    PushedMatrix wallMatrix;
    // The tiles move no matrix: one view volume for all of them.
    TileCulling culling(m_cullTiles, m_tileClip);
    // Held for the whole wall, with the item lock taken inside it. Code that needs both must take
    // them in this order, or the two threads can block each other.
    std::lock_guard<std::recursive_mutex> sceneLock(m_sceneLock);
    unsigned int budget;
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // Tiles waiting to be deleted count as well. Over the limit the budget starts at the limit
        // itself, which stops requests only as long as the limit is larger than the number of
        // rows.
        budget = m_tiles.size() + m_tilesToDelete.size() > m_tileLimit ? m_tileLimit : 0;
    }
    // At most rows + 1 new requests a frame, none while over the tile limit.
    auto request = [&](unsigned int id, unsigned char preview) {
        if (budget > rows) return;
        ++budget;
        // Called with the item lock held. An entry that already exists is overwritten, which is
        // how a waiting preview request (1) becomes one for the full picture (0).
        m_pending[id] = preview;
    };

    try {
        double pathLength = 0.0;
        for (size_t i = 0; i + 1 < m_wallPath.size(); ++i)
            pathLength += Vectormath::Aos::dist(m_wallPath[i], m_wallPath[i + 1]);
        // The path gives only directions: it is sampled at equal arc lengths, 3, 6, 9 and 12 for a
        // length of 12 and 4 columns, while the tiles themselves are set one pitch apart whatever
        // the path's scale.
        const double spacing = columns ? pathLength / columns : 0.0;
        Point3 previous = m_wallPath.empty() ? Point3(0, 0, 0) : m_wallPath.front();
        Vector3 direction(0, 0, 1);
        Point3 base(0, 0, 0);

        for (unsigned int j = 0; j < columns; ++j) {
            const Point3 sample = walkPath(m_wallPath, pathLength, (j + 1) * spacing);
            // Kept before it is overwritten, because a column starts where its predecessor ends,
            // one pitch along the predecessor's direction and not its own.
            const Vector3 previousDirection = direction;
            const Vector3 step = sample - previous;
            direction = Vectormath::Aos::length(step) > kFloatEpsilon ? Vectormath::Aos::normalize(step)
                                                                      : Vector3(0, 0, 1);
            previous = sample;
            base = j == 0 ? Point3(direction * static_cast<float>(m_scrollOffset))
                          : base + previousDirection * static_cast<float>(pitch);

            // The first column has taken its offset above, so the decay shows in the next pass.
            // The limits at 0 keep the offset from crossing over and swinging back.
            if (m_scrollOffset > 0.0)
                m_scrollOffset = std::max(0.0, m_scrollOffset - kScrollDecay * elapsed);
            else if (m_scrollOffset < 0.0)
                m_scrollOffset = std::min(0.0, m_scrollOffset + kScrollDecay * elapsed);

            // The direction turned a quarter about the vertical axis. For a wall running along +x
            // it is (0, 0, -1), away from the viewer: subtracting it moves things towards the
            // camera.
            Vector3 normal(direction.getZ(), 0.0f, -direction.getX());
            normal = Vectormath::Aos::length(normal) > kFloatEpsilon ? Vectormath::Aos::normalize(normal)
                                                                     : Vector3(0, 0, -1);

            PushedMatrix columnMatrix;
            for (unsigned int r = 0; r < rows; ++r) {
                // Positions past int hold no item (ids stay below the
                // count): they all take the last id, which is never drawn.
                const long long position = static_cast<long long>(start) + j * rows + r;
                const int n = static_cast<int>(std::min<long long>(position, INT_MAX));
                const bool atCursor = static_cast<int>(j) == m_column && static_cast<int>(r) == m_row;
                const bool zoomTarget = m_viewImageMode && atCursor;

                // The request thread fills the tile in under the item lock:
                // it is held while the tile is read and drawn.
                std::lock_guard<std::recursive_mutex> tileLock(m_itemLock);
                GltMediaItem* tile = nullptr;
                try {
                    tile = n >= 0 ? findMediaItem(static_cast<unsigned int>(n)) : nullptr;
                    const bool pending = m_pending.find(static_cast<unsigned int>(n)) != m_pending.end();
                    if (tile) {
                        // Only the tile being zoomed on needs its full picture. It is asked for
                        // unless a full request is already waiting, and shown once its data has
                        // arrived; every other tile goes back to its preview.
                        if ((atCursor || n == m_selectedId) && zoomTarget) {
                            if (tile->isPreviewed()) {
                                if (!tile->hasFullMediaData()) {
                                    auto entry = m_pending.find(static_cast<unsigned int>(n));
                                    if (entry == m_pending.end() || entry->second) request(n, 0);
                                } else {
                                    tile->setMediaType(GltMediaItem::FULL);
                                }
                            }
                        } else {
                            tile->setPreviewed(true);
                        }
                        const int failures = tile->getFailureCount();
                        // A failed load is asked for again while its count is 1 to 3, so after the
                        // fourth failure the tile is left alone. One still loading or already
                        // pending is not asked for twice.
                        if (!tile->isLoading() && failures >= 1 && failures <= 3 && !pending)
                            request(n, tile->isPreviewed() ? 1 : 0);
                    } else if (n >= 0 && n < count && !pending) {
                        request(n, 1);
                    }
                    // While zoomed, the selection follows the cursor's cell unless m_stopSwitch
                    // holds it.
                    if (zoomTarget && !m_stopSwitch && n != m_selectedId) setSelectedMediaId(n);
                } catch (...) {
                    // Caught for each tile, so one that fails does not end the frame; the drawing
                    // below copes with a missing tile.
                    std::fprintf(stderr, "Unknwo error in getting ImageItem!\n");
                }

                // A cell without a tile gets the full cell size, so the back board fills it until
                // the item arrives.
                Vector3 size = tile ? tile->getQuadSize(m_camera, single) : Vector3(1.0f, kCellHeight, 0.0f);
                const bool enlarged = single && n == m_cursorId;
                if (enlarged) size *= 2.0f;
                const float w = size.getX(), h = size.getY();

                // Centred in a cell of width 1: a width of 0.8 starts 0.1 in. An enlarged width of
                // 2 starts at -0.5 and so reaches half a cell over each neighbour.
                const Point3 left = base + direction * ((1.0f - w) / 2.0f);
                Point3 rightEdge = left + direction * w;
                rightEdge.setY(left.getY());
                Vector3 lift(0, 0, 0);
                // The selected tile stands one whole unit out from the wall, towards the camera.
                if (!single && n == selected) lift = -normal;
                // Centred in its row too. In row 1 with a gap of 0.1, a picture 0.5 high has its
                // top 0.724 + 0.062 = 0.786 below the wall's upper edge.
                const float top = left.getY() - r * rowPitch - (kCellHeight - h) / 2.0f;
                const float bottom = top - h;
                auto onEdge = [&](const Point3& p, float y) { return Point3(p.getX(), y, p.getZ()) + lift; };
                Vertex quad[4];
                makeQuad(quad, onEdge(left, top), onEdge(rightEdge, top), onEdge(rightEdge, bottom),
                         onEdge(left, bottom));

                const float strip = tile ? tile->getMediaInformationSize(m_camera).getY() : 0.0f;
                const int pageMode = tile ? tile->getMediaInformationDisplayMode() : 0;
                // Height of a page that hangs below the picture, which is mode 0 only; a mode 1
                // page lies on the picture and adds nothing. The pick area, the shadow, the
                // camera's aim and its closest distance all grow by it.
                const float ih = (!single && tile && pageMode == 0) ? strip : 0.0f;

                bool hasImage = false;
                if (tile && tile->getRotation() >= 0.0) {
                    if (tile->hasTexture()) {
                        hasImage = true;
                    } else {
                        lackedTexture = true;
                        // Of the tiles without a texture only the first in a pass is treated as
                        // having an image and reaches gltBindTexture; the others show the back
                        // board and wait for a later pass.
                        hasImage = textureless++ == 0;
                    }
                } else if (tile) {
                    lackedTexture = !tile->hasTexture() || lackedTexture;
                }

                // A still wall eases the quads to their places; a scrolling
                // one puts them there.
                auto easeOrStore = [&](Vertex* vertices,
                                       void (GltMediaItem::*ease)(Vertex*, Point3*, double, bool&),
                                       void (GltMediaItem::*store)(const Vertex*)) {
                    if (m_smoothedSpeed == 0.0) {
                        bool changed = false;
                        (tile->*ease)(vertices, nullptr, elapsed, changed);
                        if (changed) repaint();
                    } else {
                        (tile->*store)(vertices);
                    }
                };
                // Cells past the last item or past the window are skipped, but the camera follow
                // after this block still runs for the cursor's cell.
                const bool drawn = n >= 0 && n < count && position - start < m_windowSize;
                if (drawn) {
                    PushedAttributes state(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT |
                                           GL_CURRENT_BIT);
                    PushedMatrix tileMatrix;
                    if (hasImage && tile->step(elapsed)) repaint();

                    Point3 stripBottomLeft = at(quad[3]);
                    stripBottomLeft.setY(stripBottomLeft.getY() - ih);
                    const Hit hit = pickQuad(m_camera.position, ray, view, at(quad[0]), at(quad[1]),
                                             stripBottomLeft);
                    // Tiles can overlap, as the selected one stands out from the wall, so the
                    // nearest hit wins and not the first.
                    if (hit.found && hit.distance < nearest) {
                        nearest = hit.distance;
                        picked = n;
                    }
                    // Compares with the pick of the previous pass, because this pass knows its
                    // nearest tile only after the last one has been tested.
                    const bool hovered = hit.found && n == m_hoveredId;
                    const unsigned char isSelected = n == selected;

                    if (!hasImage) {
                        glBindTexture(GL_TEXTURE_2D,
                                      m_iconManager->gltGetTexture(m_icons->get(IconSet::WALL_BACK_BOARD)));
                        setAlpha(quad, 0.5f);
                        gltDrawArrays(GL_QUADS, quad, 0, 4, isSelected, 1);
                        setAlpha(quad, 1.0f);
                    } else {
                        glEnable(GL_POLYGON_OFFSET_FILL);
                        glPolygonOffset(0.0f, enlarged ? 0.0f : static_cast<float>(kOffsetBase));
                        tile->gltBindTexture(elapsed);
                        const float alpha = static_cast<float>(tile->getAlpha());
                        Vertex image[4];
                        std::copy(quad, quad + 4, image);
                        const Vector3 scale = tile->getMediaScale(m_camera);
                        if (!(scale.getX() == 1.0f && scale.getY() == 1.0f) && !single) {
                            const Vector3 offset = tile->getMediaOffset(m_camera);
                            const Vector3 across = at(quad[1]) - at(quad[0]);
                            const Vector3 down = at(quad[3]) - at(quad[0]);
                            // The picture covers only part of its tile: an offset of 0.25 and a
                            // scale of 0.5 put it from 0.25 to 0.75 of the width. It is lifted
                            // slightly towards the camera so that it does not fight with a page in
                            // the same plane.
                            const Point3 origin = at(quad[0]) + across * offset.getX() + down * offset.getY() -
                                                  normal * kPictureLift;
                            const Vector3 width = across * scale.getX(), height = down * scale.getY();
                            makeQuad(image, origin, origin + width, origin + width + height, origin + height);
                        }
                        setAlpha(image, alpha);
                        easeOrStore(image, &GltMediaItem::interpolateQuadVertices, &GltMediaItem::setQuadVertices);
                        gltDrawArrays(GL_QUADS, image, 0, 4, isSelected, 1);
                        tile->gltUnbindTexture(elapsed);

                        if (!zoomTarget) {
                            const Vector3 grow = direction * kShadowGrowth;
                            const float shadowTop = top + kShadowGrowth, shadowBottom = bottom - ih - kShadowGrowth;
                            Vertex shadow[4];
                            makeQuad(shadow, onEdge(left - grow, shadowTop), onEdge(rightEdge + grow, shadowTop),
                                     onEdge(rightEdge + grow, shadowBottom), onEdge(left - grow, shadowBottom));
                            setAlpha(shadow, alpha);
                            // Units of 33 against the picture's 1: larger units lie deeper, so the
                            // shadow stays behind even where it is in the same plane.
                            glPolygonOffset(0.0f, static_cast<float>(kOffsetBase + 32));
                            glBindTexture(GL_TEXTURE_2D,
                                          m_iconManager->gltGetTexture(m_icons->get(
                                              n == m_cursorId ? IconSet::WALL_MEDIA_SHADOW_HOVER
                                                              : IconSet::WALL_MEDIA_SHADOW)));
                            // Not reported: the shadow is larger than the picture, and its
                            // rectangle would otherwise be sent as that of the selected item.
                            gltDrawArrays(GL_QUADS, shadow, 0, 4, isSelected, 0);
                        }
                        glDisable(GL_POLYGON_OFFSET_FILL);
                    }

                    double u = hit.u, v = hit.v;
                    if (tile) {
                        const int timing = tile->getMediaInformationDisplayTiming();
                        // Timing 0 shows the page at all times, 1 only under the pointer and 2
                        // only on the selected tile. Single mode shows none.
                        const bool showPage = !single && (timing == 0 || (timing == 1 && hovered) ||
                                                          (timing == 2 && isSelected));
                        if (!showPage) {
                            tile->cleanLastInformationVertices();
                        } else {
                            const bool fills = tile->isFullInformationSize();
                            glEnable(GL_POLYGON_OFFSET_FILL);
                            // A page that fills the tile gets 16 - 1 = 15 and lies behind the
                            // picture's 1; a strip gets 1 - 8 = -7 and lies before it.
                            glPolygonOffset(0.0f, static_cast<float>(fills ? 16 - kOffsetBase : kOffsetBase - 8));
                            Vertex page[4];
                            std::copy(quad, quad + 4, page);
                            const Vector3 scale = tile->getMediaScale(m_camera);
                            if (pageMode == 1) {
                                // Mode 1 keeps the page's lower edge on the picture's and lays the
                                // strip over its foot. Mode 0 hangs the strip below, unless the
                                // picture is scaled within its tile: then the page keeps the whole
                                // tile.
                                page[0].y = page[1].y = bottom + strip;
                            } else if (scale.getX() == 1.0f && scale.getY() == 1.0f) {
                                page[0].y = page[1].y = bottom;
                                page[2].y = page[3].y = bottom - ih;
                            }
                            if (hovered) {
                                double pageV = v;
                                // v runs over picture and strip together, so it is converted for
                                // the page. With h = 0.6, ih = 0.2 and v = 0.875, the page gets
                                // (0.7 - 0.6) / 0.2 = 0.5, its middle; over the picture the value
                                // is negative.
                                if (pageMode == 0 && ih > 0.0f) pageV = ((h + ih) * v - h) / ih;
                                tile->dispatchEvent(Point3(static_cast<float>(u), static_cast<float>(pageV), 0),
                                                    m_leftButton);
                                // From here on v is measured in picture heights, so the same point
                                // becomes 0.7 / 0.6, about 1.17: above 1 means the pointer is on
                                // the strip.
                                if (pageMode == 0) v = (h + ih) * v / h;
                            }
                            if (isSelected && ((m_doubleClick && u >= 0 && v >= 0) || m_showSingle)) {
                                // Both flags are used up here, so one double click opens the
                                // single view once.
                                m_doubleClick = false;
                                m_showSingle = false;
                                if (!single) setDisplayMode(SINGLE);
                            }
                            if (tile->isNeedUpdateMediaInformation(m_iconManager))
                                m_informationUpdates.push_back(static_cast<unsigned int>(n));
                            if (tile->gltBindMediaInforamtionTextuere()) {
                                easeOrStore(page, &GltMediaItem::interpolateInformationVertices,
                                            &GltMediaItem::setInformationVertices);
                                gltDrawArrays(GL_QUADS, page, 0, 4, isSelected, 1);
                            }
                            glDisable(GL_POLYGON_OFFSET_FILL);
                        }
                    }

                    if (hovered && tile) {
                        if (tile->isRequireControl())
                            gltDispatchXEvents(tile, Point3(static_cast<float>(u), static_cast<float>(v), 0));
                        Icon* status = tile->getStatusIcon(m_icons);
                        const unsigned int statusTexture = status ? m_iconManager->gltGetTexture(status) : 0;
                        // Texture 0 means there is no icon to draw. In mode 1 the icon sits above
                        // the strip, so the page does not lie beneath it.
                        if (!zoomTarget && statusTexture) {
                            const float raise = kStatusIconInset + (pageMode == 1 ? strip : 0.0f);
                            const Point3 corner = onEdge(rightEdge, bottom + raise) - direction * kStatusIconInset;
                            const Vector3 back = direction * kStatusIconSide;
                            const Vector3 high(0, kStatusIconSide, 0);
                            Vertex icon[4];
                            makeQuad(icon, corner - back + high, corner + high, corner, corner - back);
                            glEnable(GL_POLYGON_OFFSET_FILL);
                            glPolygonOffset(0.0f, static_cast<float>(kOffsetBase - 16));
                            glBindTexture(GL_TEXTURE_2D, statusTexture);
                            gltDrawArrays(GL_QUADS, icon, 0, 4, isSelected, 0);
                            glDisable(GL_POLYGON_OFFSET_FILL);
                        }
                        // A press on a tile that takes no input of its own zooms in on it: the
                        // cursor moves to its cell, the pan is reset, and the flag makes the
                        // camera take its closest distance. Releasing m_stopSwitch lets the
                        // selection follow to the new tile.
                        if (m_pendingLeftPress && !tile->isRequireControl()) {
                            enableViewImageMode();
                            setCursor(static_cast<int>(j), static_cast<int>(r));
                            m_showLastPick = true;
                            m_leftButton = false;
                            m_pan = Vector3(0, 0, 0);
                            if (n != selected) m_stopSwitch = false;
                        }
                    }

                    if (isSelected) {
                        // Worked out again in each pass, since the tile's size and page can
                        // change. After a pick the camera goes right to this distance; otherwise
                        // it is only kept from coming closer.
                        m_minCameraDistance = computeMinCameraDistance(quad, ih);
                        gltDrawDownloadProgressBar(quad, kOffsetBase);
                        if (m_showLastPick) {
                            m_showLastPick = false;
                            m_cameraDistance = m_minCameraDistance;
                        } else if (m_cameraDistance < m_minCameraDistance) {
                            m_cameraDistance = m_minCameraDistance;
                        }
                    }

                    if (n == m_cursorId) setLastPickMediaRect(gltComputeScreenRect(quad));

                    // Only the bottom row has free space beneath it for a reflection.
                    if (hasImage && r == rows - 1) {
                        glEnable(GL_POLYGON_OFFSET_FILL);
                        glPolygonOffset(0.0f, 32.0f);
                        if (tile->isFullInformationSize() && !single)
                            tile->gltBindMediaInforamtionTextuere();
                        else
                            tile->gltBindTexture(elapsed);
                        Vertex mirror[4];
                        std::copy(quad, quad + 4, mirror);
                        // Turns the picture upside down below the tile. With top 0 and bottom -0.6
                        // the shift is -0.775: the picture's lower edge lies at -0.775 with alpha
                        // 0.3, its upper edge at -1.375 with alpha 0.
                        const float shift = -(h + kReflectionGap);
                        mirror[0].y = mirror[1].y = bottom + shift;
                        mirror[2].y = mirror[3].y = top + shift;
                        mirror[0].a = mirror[1].a = 0.0f;
                        mirror[2].a = mirror[3].a = 0.3f;
                        gltDrawArrays(GL_QUADS, mirror, 0, 4, isSelected, 0);
                        tile->gltUnbindTexture(elapsed);
                        glDisable(GL_POLYGON_OFFSET_FILL);
                    }
                }

                if (atCursor) {
                    const double f = m_pan.getX();
                    // The pan is counted in column pitches from the middle of the cursor's tile.
                    Point3 lookPoint = left + (rightEdge - left) * 0.5f + direction * static_cast<float>(pitch * f);
                    // Zoomed, the camera aims at the middle of picture and strip; otherwise at the
                    // middle of the wall: 3 rows with a gap of 0.1 are 3 * 0.724 - 0.1 = 2.072
                    // high, which gives -1.036.
                    lookPoint.setY(m_viewImageMode ? (top + bottom - ih) / 2.0f
                                                   : static_cast<float>(-(rows * rowPitch - m_gap) / 2.0));
                    // Zoomed, the camera keeps its distance from the tile as
                    // drawn: a selected tile stands out from the wall, and
                    // measured from the wall the camera would pass through it.
                    if (m_viewImageMode) lookPoint += lift;
                    Point3 eye = lookPoint - normal * static_cast<float>(m_cameraDistance);
                    // Only the eye is raised, not the point it looks at, so look model 0 tilts the
                    // view while model 1 keeps looking straight along the normal.
                    eye.setY(eye.getY() + rowPitch * m_pan.getY());
                    Vector3 toward;
                    if (m_profile.cameraLookModel == 0)
                        toward = lookPoint - eye;
                    else if (m_profile.cameraLookModel == 1)
                        toward = normal;
                    else
                        throw GalleryException("Unknow camera look model");
                    moveTo(m_camera, eye, toward, elapsed);
                    // Past half a pitch the cursor passes to the next column and the pan gives up
                    // one. On a straight stretch 0.6 from this column is the same point as -0.4
                    // from the next, so the camera does not jump.
                    if (pitch * f >= pitch / 2) {
                        m_column += 1;
                        m_pan.setX(static_cast<float>(f - 1));
                    } else if (pitch * f < -pitch / 2) {
                        m_column -= 1;
                        m_pan.setX(static_cast<float>(f + 1));
                    }
                }
            }
        }
    } catch (...) {
        // By now the guards made inside the loops have restored their matrices and attributes and
        // released the tile's lock. The pick is not updated, and gltDisplay is left at this point
        // too.
        throw GalleryException("Unknow error");
    }

    // Without a hit m_hoveredId becomes -1, but m_cursorId keeps the last tile the pointer was on.
    m_hoveredId = picked;
    if (picked >= 0) m_cursorId = picked;
    // Keeps the frames coming until each of these tiles has had its turn at a texture.
    if (lackedTexture) repaint();
    // A press lasts for one pass whether or not it hit a tile, so it cannot act on one the pointer
    // reaches later.
    m_pendingLeftPress = false;
}

// --- quads ---

void GlWallComposer::gltDrawArrays(unsigned int mode, const Vertex* vertices, int first, int count,
                                   unsigned char selected, unsigned char report) {
    // A quad GL would clip away whole is not sent; it is still reported.
    const bool shown = !m_cullTiles || !outsideView(m_tileClip, vertices + first, count);
    // The wall hands over all its quads in each pass, and this is where they are sorted: pass 0
    // draws them all, pass 1 the selected tile's, pass 2 the rest.
    switch (m_renderPass) {
    case 0:
        if (shown) GalleryUtils::gltDrawArray(mode, first, count, vertices);
        break;
    case 1:
        if (selected && shown) GalleryUtils::gltDrawArray(mode, first, count, vertices);
        break;
    case 2:
        if (!selected && shown) GalleryUtils::gltDrawArray(mode, first, count, vertices);
        break;
    default:
        std::fprintf(stderr, "GlWallRender.cpp: In member function 'gltDrawArrays': Unknow render mode: %d\n",
                     m_renderPass);
        break;
    }
    // The report does not depend on the pass or on culling, so a selected tile that has left the
    // view still has its rectangle updated.
    if (!report || !selected) return;
    const ScreenRect rect = gltComputeScreenRect(vertices + first);
    const float now[4] = {rect.left, rect.top, rect.width, rect.height};
    const float last[4] = {m_lastReportedRect.left, m_lastReportedRect.top, m_lastReportedRect.width,
                           m_lastReportedRect.height};
    bool changed = false;
    for (int i = 0; i < 4; ++i) changed = changed || std::fabs(now[i] - last[i]) > kFloatEpsilon;
    // The selection is read again, as it may have been cleared since the caller looked. An
    // unchanged rectangle sends nothing, so a still picture does not flood the queue.
    if (!changed || m_selectedId < 0) return;
    m_lastReportedRect = rect;
    // Order of the six values: left, top, width, height, then the camera's x and y. The event
    // carries the array away, and nothing here frees it.
    double* data = new double[6]{rect.left, rect.top, rect.width, rect.height, m_camera.x, m_camera.y};
    pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::SELECTED_RECT_UPDATED, nullptr,
                                              static_cast<unsigned int>(m_selectedId.load()), data));
}

void GlWallComposer::gltDrawDownloadProgressBar(const Vertex* vertices, double offsetBase) {
    const double progress = m_downloadProgress;
    // Written this way round so that a value that is not a number ends the call as well.
    if (!(progress < 1.0)) return;
    const Point3 start = at(vertices[3]);
    // Grows from the tile's lower left corner along its bottom edge: a progress of 0.25 covers the
    // left quarter.
    const Point3 end = start + (at(vertices[2]) - start) * static_cast<float>(progress);
    const Vector3 height(0, kProgressBarHeight, 0);
    Vertex bar[4];
    makeQuad(bar, start + height, end + height, end, start);
    // Turns the texture over against makeQuad's layout, so its first row lies on the bar's lower
    // edge.
    const float s[4] = {0, 1, 1, 0}, t[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) bar[i].s = s[i], bar[i].t = t[i];
    {
        PushedAttributes state(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, static_cast<float>(offsetBase - 16));
        glEnable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, m_iconManager->gltGetTexture(m_icons->get(IconSet::WALL_LOADING_LIGHT)));
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Passed as selected, the bar shows in passes 0 and 1 and stays out of the dimmed one; it
        // is not reported, since its thin rectangle is not the picture's.
        gltDrawArrays(GL_QUADS, bar, 0, 4, 1, 0);
    }
    // Asks for frame after frame while the download runs, because nothing else on a still wall
    // need change to move the bar.
    repaint();
}

}  // namespace gallery
}  // namespace orbilan
