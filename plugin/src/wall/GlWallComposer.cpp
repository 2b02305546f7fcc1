// The wall's state: construction, properties, rows, wall path and wave,
// camera, navigation, pointer, selection, display modes and lent drawables.
// The media-source events and image requests are in GlWallComposerEvents.cpp.
#include "wall/GlWallComposer.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "icons/GltIconManager.h"
#include "interfaces/DrawableHandler.h"
#include "interfaces/RendererEventListener.h"
#include "model/GalleryException.h"
#include "model/IconSet.h"
#include "model/MediaInputStream.h"
#include "text/GltPangoCairoRender.h"
#include "wall/GltMediaItem.h"
#include "wall/WallGeometry.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {
// Cut-off for several small quantities: a rate below it counts as not given, two pointer
// coordinates within it count as the same point, and a scroll speed above it keeps frames coming.
constexpr double kFloatEpsilon = 1.1920929e-07;
constexpr double kDoubleEpsilon = 2.220446e-16;
constexpr double kMoveRate = 0.006;
constexpr double kPixelsPerDragUnit = 256.0;
constexpr double kMaxViewportPixels = 1 << 20;

// A column is kept one step inside int: a move steps it by one before the
// window is checked.
int heldColumn(long long column) {
    return static_cast<int>(std::clamp<long long>(column, INT_MIN + 1LL, INT_MAX - 1LL));
}
}  // namespace

GlWallComposer::GlWallComposer(IconSet* icons)
    : m_icons(icons),
      m_iconManager(new GltIconManager(icons, &m_imageGenerator, 0)),
      m_pendingXEvents(new std::deque<XEvent>()) {
    // Set before the thread starts, so that nothing running on the new thread can find the flag
    // still false.
    m_eventRunning = true;
    try {
        m_eventThread = std::thread(&GlWallComposer::executeMediaSourceEvent, this);
    } catch (const std::system_error&) {
        m_eventRunning = false;
        // A constructor that throws does not get its destructor run, so this raw pointer has to be
        // freed by hand; the members that own themselves are cleaned up by the language.
        delete m_iconManager;
        throw GalleryException("Failed to create MediaEvent thread!");
    }
}

GlWallComposer::~GlWallComposer() {
    // Both threads are stopped before anything is freed, as they work with the tiles and streams
    // deleted below.
    stopRequestThread();
    stopMediaSourceEventThread();
    // Normally gltDisposeGL has released these on the render thread.
    for (auto& entry : m_tiles) delete entry.second;
    // A tile belongs either to m_tiles or to this queue. One held by both would be deleted twice
    // here.
    for (GltMediaItem* tile : m_tilesToDelete) delete tile;
    delete m_backgroundTile;
    delete m_backgroundStream;
    delete m_textRender;
    delete m_iconManager;
}

void GlWallComposer::setRenderEventListener(RendererEventListener* listener) {
    m_listener = listener;
    m_iconManager->setGlobalResourceSource(listener);
}

void GlWallComposer::gltLoadResources() {
    // Texture 0 stands for not made yet, so the call can be repeated: it asks the icon manager
    // again until a texture comes, and does nothing afterwards.
    if (m_brokenTexture.load() == 0 && m_icons)
        m_brokenTexture.store(m_iconManager->gltGetTexture(m_icons->get(IconSet::BROKEN_IMAGE)));
}

void GlWallComposer::setCubeMaps(const std::string& first, const std::string& second) {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    m_cubeMapPaths[0] = first;
    m_cubeMapPaths[1] = second;
}

// --- what the host sets ---

void GlWallComposer::setWindowSize(unsigned int windowSize, unsigned int tileLimit) {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    m_windowSize = windowSize;
    m_tileLimit = tileLimit;
}

void GlWallComposer::setTileLimit(unsigned int tileLimit) {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    m_tileLimit = tileLimit;
}

void GlWallComposer::setPreviewSize(unsigned int previewSize) {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    m_previewSize = previewSize;
}

void GlWallComposer::setGap(double gap, double savedGap) {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    m_gap = gap;
    // Single view sets m_gap to 0, and setDisplayMode puts this value back when the wall returns.
    m_savedGap = savedGap;
}

void GlWallComposer::setCameraProfile(const CameraProfile& profile) {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    m_profile = profile;
    // The speed in use depends on the mode, so it is chosen again here. setDisplayMode makes the
    // same choice on a switch, and the two must agree.
    m_positionSpeed = m_displayMode == SINGLE ? profile.lookSpeed : profile.wallPositionSpeed;
}

// --- properties and messages ---

double GlWallComposer::parseNumber(const std::string& text, double fallback) {
    // Reads the number at the start of the text and ignores what follows: "3 rows" gives 3, while
    // "" or "abc" gives the fallback.
    std::istringstream in(text);
    double value;
    if (!(in >> value)) return fallback;
    return value;
}

// Holds any number to the allowed rows and drops the fraction: 0.5 gives 1, 4.9 gives 4, 1e9 gives
// 7. The negated comparison also catches NaN, which would otherwise reach the integer cast. Layout
// code divides by the rows, so a result of at least 1 matters.
unsigned int GlWallComposer::holdRows(double rows) {
    // "0", "-1" or a huge value from the page must not reach the layout.
    if (!(rows >= kMinRows)) return kMinRows;
    if (rows > kMaxRows) return kMaxRows;
    return static_cast<unsigned int>(rows);
}

// Three rows is the answer both when the key is absent (the default text) and when its text is no
// number (the parse fallback).
unsigned int GlWallComposer::rowsFromProperty() {
    return holdRows(parseNumber(getProperty(kRowsProperty, "3"), 3.0));
}

std::string GlWallComposer::getProperty(const std::string& key, const std::string& def) {
    // The value is copied out under the lock, so the host may replace the map as soon as this
    // returns.
    std::lock_guard<std::mutex> lock(m_mapLock);
    if (!m_properties) return def;
    auto found = m_properties->find(key);
    return found == m_properties->end() ? def : found->second;
}

std::string GlWallComposer::getProperty(const char* key, const char* def) {
    // Building a std::string from a null pointer is undefined, so null is turned into the empty
    // string first.
    return getProperty(std::string(key ? key : ""), std::string(def ? def : ""));
}

void GlWallComposer::putProperty(const std::string& key, const std::string& value) {
    {
        std::lock_guard<std::mutex> lock(m_mapLock);
        if (!m_properties) return;
        (*m_properties)[key] = value;
    }
    // Called after the map lock is released: m_mapLock is not recursive, and a listener that reads
    // a property back would otherwise deadlock. Without a map the method has already returned and
    // the listener hears nothing.
    if (m_listener) m_listener->propertyChanged(key, value);
}

void GlWallComposer::putProperty(const std::string& key, double value) {
    std::ostringstream text;
    // The stream's default format keeps six significant digits and drops trailing zeros: 3.0 is
    // stored as "3", 0.1234567 as "0.123457".
    text << value;
    putProperty(key, text.str());
}

std::string GlWallComposer::getLocalizedMessage(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mapLock);
    // A text without a translation is returned as it came, so callers can show the result without
    // checking it.
    if (!m_messages) return text;
    auto found = m_messages->find(text);
    return found == m_messages->end() ? text : found->second;
}

void GlWallComposer::setPropertiesMap(StringMap* properties) {
    {
        std::lock_guard<std::mutex> lock(m_mapLock);
        // The pointer is kept, not a copy: the host's map must outlive its use here, or be
        // replaced by null first. The block ends before the calls below, since they take the same
        // lock again.
        m_properties = properties;
    }
    if (!properties) return;
    putProperty(kLastFontScaleProperty, parseNumber(getProperty(kFontScaleProperty, ""), 1.0));
    // setWallHeight writes the held number back, so a map that arrives with "12" holds "7"
    // afterwards.
    setWallHeight(holdRows(parseNumber(getProperty(kRowsProperty, ""), 3.0)));
}

void GlWallComposer::setMessageMap(StringMap* messages) {
    std::lock_guard<std::mutex> lock(m_mapLock);
    m_messages = messages;
}

// --- rows, wall path and wave ---

void GlWallComposer::setWallHeight(unsigned int rows) {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    // The scene lock is held through the whole change, including the listener call inside
    // putProperty; it is recursive, so the same thread may enter the wall again.
    releaseFocus();
    rows = holdRows(rows);
    m_rows = rows;
    putProperty(kRowsProperty, static_cast<double>(rows));
    // Puts the cursor in the middle row, with halves rounded up: 3 rows give row 1, 4 rows give
    // row 2, 1 row gives row 0.
    m_row = static_cast<int>(std::lround((rows - 1) * 0.5));
}

void GlWallComposer::setWallPath(const std::vector<Point3>& path) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
        m_wallPath = path;
        // m_wallPath is rebuilt on each gltTransformWallPath call. This second copy is what it
        // returns to once the wave has died down.
        m_givenWallPath = path;
    }
    // Outside the scene lock, because repaint may run the host's frame waker.
    repaint();
}

std::vector<Point3> GlWallComposer::getWallPath() {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    return m_wallPath;
}

void GlWallComposer::setWaveAmplitude(double amplitude) {
    m_waveAmplitude = amplitude;
    // setDisplayMode zeroes the amplitude for single view and restores it from this copy.
    m_savedWaveAmplitude = amplitude;
}

double GlWallComposer::getAndResetNextLeftRightMoveFactorOffset() {
    // Drags add up in setPointerLocation between two reads. Reading clears the sum, so each
    // movement is counted once.
    double offset = m_dragOffset;
    m_dragOffset = 0.0;
    return offset;
}

bool GlWallComposer::isCircle() {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    if (m_wallPath.size() < 2) return false;
    const Point3& first = m_wallPath.front();
    const Point3& last = m_wallPath.back();
    // The comparison is exact, so a closed path must repeat its first point bit for bit as its
    // last. Being closed is what lets gltCheckCameraInBoundary wrap from one end to the other.
    return first.getX() == last.getX() && first.getY() == last.getY() && first.getZ() == last.getZ();
}

void GlWallComposer::gltTransformWallPath(double seconds) {
    // Advances the scroll by one frame. The offset grows until it passes one column pitch, then
    // the window moves by a column of items and the offset gives that pitch back. After that the
    // wave path is rebuilt from the smoothed speed.
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    // The distance from one column to the next: a tile of width 1 plus the gap.
    const double pitch = 1.0 + m_gap;
    const double speed = m_scrollSpeed;
    const double step = 16.0 * speed * seconds;
    const unsigned int rows = m_rows;
    const int start = m_windowStart;
    const int column = m_column;
    m_wallPath.clear();

    // Moving right, with 30 items, a window of 30 and 3 rows: columns 0 to 6 move the camera (30 *
    // 0.75 / 3 = 7.5, cut to 7), while columns 7 and up move the wall under it. From column 9, the
    // last one, the wall moves whatever the window size.
    if (speed > 0.0) {
        // In double: a count near either end of int minus the start overflows.
        if (column >= (static_cast<double>(m_mediaCount) - start) / rows - 1.0) {
            m_scrollOffset += step;
        } else if (column < static_cast<int>(m_windowSize * 0.75 / rows)) {
            m_scrollOffset = 0.0;
            m_pan.setX(static_cast<float>(m_pan.getX() + step));
        } else {
            m_scrollOffset += step;
        }
    } else if (speed < 0.0) {
        // The mirror case: with a window of 30 and 3 rows the limit is 2, so columns above 2 move
        // the camera and the rest move the wall.
        if (column > static_cast<int>(m_windowSize * 0.25 / rows)) {
            m_scrollOffset = 0.0;
            m_pan.setX(static_cast<float>(m_pan.getX() + step));
        } else {
            m_scrollOffset += step;
        }
    } else {
        m_scrollOffset = 0.0;
    }

    // With a pitch of 1.1, an offset of 1.15 moves the window on by one column and leaves 0.05, so
    // the picture does not jump. At most one pitch is taken off per call; a larger step leaves the
    // rest for later frames.
    if (m_scrollOffset > pitch) {
        m_windowStart += static_cast<int>(rows);
        // Once the window reaches the last item the column has to step as well, as
        // gltCheckStartCursor limits how far the window itself can go.
        if (m_mediaCount <= static_cast<long long>(m_windowStart) + m_windowSize) m_column += 1;
        m_scrollOffset -= pitch;
    } else if (m_scrollOffset < -pitch) {
        if (m_windowStart > 0)
            m_windowStart -= static_cast<int>(rows);
        else
            m_column -= 1;
        m_scrollOffset += pitch;
    }

    // The smoothed speed closes a share of the gap equal to the frame time: a tenth of it in a
    // frame of 0.1 s. Such steps get ever smaller, so a close value is snapped to the target;
    // otherwise a tiny wave would linger.
    if (std::fabs(speed - m_smoothedSpeed) < kArrivalDistance)
        m_smoothedSpeed = speed;
    else
        m_smoothedSpeed += seconds * (speed - m_smoothedSpeed);

    if (std::fabs(m_smoothedSpeed) > kDoubleEpsilon && m_displayMode == WALL) {
        // At least one column, so that a window smaller than the rows does not make the step below
        // divide by zero.
        const unsigned int columns = std::max(1u, m_windowSize / rows);
        const double stepX = m_wavePeriod / columns;
        // The height of the wave follows the speed, so the wall flattens as it slows down. A
        // window of 30 with 3 rows gives 10 steps along the period.
        const double amplitude = m_smoothedSpeed * m_waveAmplitude;
        // Indexed, so a strange period cannot make the path endless.
        for (unsigned int i = 0; i <= columns; ++i) {
            const double x = i * stepX;
            // Written as a negation so that a NaN period ends the loop too.
            if (!(x <= m_wavePeriod)) break;
            m_wallPath.push_back(Point3(static_cast<float>(x), 0.0f,
                                        static_cast<float>(amplitude * std::sin(x))));
        }
    } else {
        m_wallPath = m_givenWallPath;
    }

    // Any scrolling leaves the close view and pulls the camera back, on each frame while the speed
    // is not zero.
    if (std::fabs(speed) > kDoubleEpsilon) releaseFocus();
}

// --- camera ---

void GlWallComposer::setInitialCamera() {
    // In the middle of the first column and half way down the wall, which grows towards negative
    // y: 3 rows without a gap give y = -1.5.
    m_camera.position = Point3(0.5f, static_cast<float>(-(1.0 + m_gap) * m_rows * 0.5),
                               static_cast<float>(m_cameraDistance));
    m_camera.direction = Vector3(0.0f, 0.0f, -1.0f);
    m_camera.up = Vector3(0.0f, 1.0f, 0.0f);
}

void GlWallComposer::reshape(double x, double y, double width, double height, double bottom) {
    // A window not sized yet has nothing to divide by: keep the last camera.
    if (!(width > 0.0) || !(height > 0.0) || !(height - bottom > 0.0)) return;
    // Viewport numbers are GL integers.
    for (double value : {x, y, width, height, bottom})
        if (!(std::fabs(value) <= kMaxViewportPixels)) return;
    m_camera.x = x;
    m_camera.y = y;
    m_camera.width = width;
    m_camera.height = height;
    m_camera.aspect = static_cast<float>(width) / static_cast<float>(height);
    // A wide window uses the fixed angle, 22.5 degrees for half of 45. A tall one derives it from
    // its shape: 600 by 800 gives atan(1.333) / 2, about 26.6 degrees. At a square and the default
    // angle both give 22.5, so resizing across that point does not jump.
    if (width >= height)
        m_camera.halfViewAngle = m_viewAngle * M_PI / 180.0 * 0.5;
    else
        m_camera.halfViewAngle = 0.5 * std::atan(height / width);
    // GL counts y from the lower edge, so adding bottom lifts the viewport above the strip kept
    // free there.
    glViewport(static_cast<int>(x), static_cast<int>(y + bottom), static_cast<int>(width),
               static_cast<int>(height - bottom));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The frustum is given by its size at the near plane, so the 0.1 here must stay equal to the
    // near distance passed to glFrustum.
    const double top = 0.1 * std::tan(m_camera.halfViewAngle);
    const double right = top * m_camera.aspect;
    glFrustum(-right, right, -top, top, 0.1, 1000.0);
    // Leaves the model-view stack current, so that later matrix calls do not alter the projection.
    glMatrixMode(GL_MODELVIEW);
}

Point3 GlWallComposer::interpolatePoint(const Point3& from, const Point3& to, double factor) {
    bool moved = false;
    Point3 next = approachPoint(from, to, factor, moved);
    // Asks for another frame as long as the point still moves; this keeps a camera movement
    // running and lets drawing rest once it has arrived.
    if (moved) repaint();
    return next;
}

void GlWallComposer::moveTo(CameraParameters& camera, const Point3& position,
                            const Vector3& direction, double rate) {
    // A rate of zero, or a negative one, stands for the default.
    if (rate < kFloatEpsilon) rate = kMoveRate;
    Point3 eye = interpolatePoint(camera.position, position, rate * m_positionSpeed);
    // The point looked at is moved separately from the eye, with its own speed. Both are worked
    // out from the old camera before either is stored; storing the position first would shift the
    // starting point of the look.
    Point3 look = interpolatePoint(camera.position + camera.direction, position + direction,
                                   rate * m_profile.lookSpeed);
    camera.position = eye;
    // The difference of the two points, so its length varies; it is not a unit vector.
    camera.direction = look - eye;
}

double GlWallComposer::computeMinCameraDistance(const Vertex* corners, double margin) const {
    // Gives the distance at which the quad fits the view both ways, taking the larger need. Height
    // is measured from corner 0 to corner 3, width from corner 0 to corner 1. A quad 1 high with
    // no margin and a half angle of 22.5 degrees needs 0.5 / 0.3827, about 1.31. reshape must have
    // set the angle and aspect before.
    const double a = m_camera.halfViewAngle;
    const double b = std::atan(std::tan(a) * m_camera.aspect);
    const double byHeight = std::fabs(corners[0].y - corners[3].y + margin) * 0.5 / std::sin(a);
    const double byWidth = std::fabs(corners[1].x - corners[0].x) * 0.5 / std::sin(b);
    return std::max(byHeight, byWidth);
}

ScreenRect GlWallComposer::gltComputeScreenRect(const Vertex* corners) const {
    GLdouble modelView[16], projection[16];
    // The matrices are read from GL, so the call belongs on the render thread while those used to
    // draw the quad are still current.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const GLint viewport[4] = {static_cast<GLint>(m_camera.x), static_cast<GLint>(m_camera.y),
                               static_cast<GLint>(m_camera.width),
                               static_cast<GLint>(m_camera.height)};
    GLdouble window[3][3];
    for (int i = 0; i < 3; ++i)
        gluProject(corners[i].x, corners[i].y, corners[i].z, modelView, projection, viewport,
                   &window[i][0], &window[i][1], &window[i][2]);
    // gluProject counts y from the bottom and the rectangle counts it from the top: in a window
    // 600 high, a corner at 450 becomes a top of 150. Corners 0, 1 and 2 are taken as upper left,
    // upper right and lower right.
    return ScreenRect{static_cast<float>(window[0][0]),
                      static_cast<float>(m_camera.height - window[0][1]),
                      static_cast<float>(window[1][0] - window[0][0]),
                      static_cast<float>(window[0][1] - window[2][1])};
}

void GlWallComposer::gltCheckStartCursor() {
    const long long count = m_mediaCount;
    if (count >= 0) {
        const long long rows = m_rows;
        const long long rem = count % rows;
        const long long start = m_windowStart;
        // Pulls a window that runs too far back to its last start. With 100 items, 3 rows and a
        // window of 30, the remainder is 1 and the last start is 3 - 30 + 100 - 1 = 72, which
        // covers ids 72 to 101.
        if (count < static_cast<long long>(m_windowSize) + start - rows + rem)
            m_windowStart = static_cast<int>(rows - m_windowSize + count - rem);
    }
    // A list shorter than the window gives a negative start above: 10 items with 3 rows and a
    // window of 30 give -18, which becomes 0.
    if (m_windowStart < 0) m_windowStart = 0;
}

void GlWallComposer::gltCheckCameraInBoundary() {
    const long long count = m_mediaCount;
    const long long rows = m_rows;
    const long long windowSize = m_windowSize;
    // For the unknown count of -1 this remainder means nothing; the branches below that read it
    // are reached with a count of 0 or more.
    const long long rem = static_cast<unsigned int>(count) % static_cast<unsigned int>(rows);
    // Items from the window start to the end of the list, at most one window. With 100 items and a
    // start of 90 that is 10, so with 3 rows there are 4 columns and the threshold is 3.
    const long long visible = std::min(windowSize, std::max(count - m_windowStart, 0LL));
    const int columns = static_cast<int>(std::ceil(static_cast<float>(visible) / rows));
    const int threshold = static_cast<int>(columns * 0.75);

    if (m_column >= columns) {
        if (count < 0) {
            // Nothing is counted yet, so there is no column to move past:
            // moving the window on here would flip it every frame until the
            // count comes, and a clean-all in between (which resets the
            // column only) would leave it one column on for good.
        } else if (count > m_windowStart + windowSize) {
            // The window moves by one column and the cursor stays in the last one, so the cursor's
            // column shows the next items.
            m_windowStart += static_cast<int>(rows);
            m_column = columns - 1;
        } else if (count <= m_windowStart + windowSize - rows + rem && isCircle()) {
            // On a closed path, going past the end leads back to the first item.
            m_column = 0;
            m_windowStart = 0;
        } else {
            m_column = columns - 1;
        }
    } else if (m_column < 0) {
        if (m_windowStart > 0) {
            m_windowStart -= static_cast<int>(rows);
            m_column = 0;
        } else if (isCircle() && count >= 0) {
            // The reverse wrap, to the last start of the list: 72 for 100 items, 3 rows and a
            // window of 30. A short list gives a negative start, which the check below raises to
            // 0.
            m_windowStart = static_cast<int>(count + rows - windowSize - rem);
            m_column = columns - 1;
        } else {
            m_column = 0;
        }
    }
    gltCheckStartCursor();

    // Asks the source for more once the cursor is three quarters along the columns and no more
    // than two windows of items remain. The recorded count keeps the request from being repeated
    // for the same list; both counts begin at -1, so nothing is asked before the first real count.
    if (m_column >= threshold && 2 * windowSize >= count - m_windowStart &&
        count != m_countAtMoreRequest)
        pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::REQUEST_MORE_MEDIAS, nullptr, 0,
                                                  nullptr));

    if (m_cursorId < 0) m_cursorId = 0;
    // An unknown count (-1) holds the cursor at nothing but 0.
    if (count >= 0 && m_cursorId >= count) m_cursorId = static_cast<int>(count - 1);
}

unsigned int GlWallComposer::getTargetMediaId() const {
    if (m_mediaCount <= 0) return 0;
    // The second item of the column before the cursor's, or of column 0 at the start: start 0,
    // column 5 and 3 rows give 4 * 3 + 1 = 13.
    return static_cast<unsigned int>(m_windowStart + std::max(m_column - 1, 0) * m_rows + 1);
}

// --- navigation ---

void GlWallComposer::setCursor(int column, int row) {
    m_column = column;
    m_row = row;
    // Ids run down each column: start 6, column 2, row 1 and 3 rows give 6 + 1 + 6 = 13. The casts
    // matter, as a column of -1 times the unsigned row count would wrap. The bounds are not
    // checked here.
    setCursorId(static_cast<long long>(m_windowStart) + row + static_cast<long long>(column) * m_rows);
}

void GlWallComposer::setCursorId(long long id) {
    m_cursorId = static_cast<int>(std::max<long long>(std::min<long long>(id, INT32_MAX), INT32_MIN));
}

void GlWallComposer::setMediaCount(int count) {
    std::lock_guard<std::recursive_mutex> lock(m_sceneLock);
    m_mediaCount = count;
}

void GlWallComposer::goRight() {
    if (m_displayMode == SINGLE) m_stopSwitch = true;
    resetLeftPointerLocation();
    m_column += 1;
    // The check may move both window and column, so the cursor id is worked out after it. Done
    // earlier, the id would belong to the old position.
    gltCheckCameraInBoundary();
    repaint();
    setCursorId(static_cast<long long>(m_windowStart) + m_row + static_cast<long long>(m_column) * m_rows);
}

void GlWallComposer::goLeft() {
    if (m_displayMode == SINGLE) m_stopSwitch = true;
    resetLeftPointerLocation();
    m_column -= 1;
    gltCheckCameraInBoundary();
    repaint();
    setCursorId(static_cast<long long>(m_windowStart) + m_row + static_cast<long long>(m_column) * m_rows);
}

void GlWallComposer::goUp() {
    // From the top row the cursor goes to the bottom of the previous column: with 3 rows and start
    // 0, column 2 row 0 (id 6) becomes column 1 row 2 (id 5).
    if (m_row < 1) {
        m_row = static_cast<int>(m_rows) - 1;
        goLeft();
    } else {
        m_row -= 1;
    }
    setCursorId(static_cast<long long>(m_windowStart) + m_row + static_cast<long long>(m_column) * m_rows);
    gltCheckCameraInBoundary();
    repaint();
}

void GlWallComposer::goDown() {
    m_row += 1;
    if (m_row >= static_cast<int>(m_rows)) {
        m_row = 0;
        goRight();
    }
    setCursorId(static_cast<long long>(m_windowStart) + m_row + static_cast<long long>(m_column) * m_rows);
    // Here the check comes after the id, so that it also holds the id to the last item when the
    // final column is not full.
    gltCheckCameraInBoundary();
    repaint();
}

void GlWallComposer::backToSelectedMedia() {
    const int selected = m_selectedId;
    m_cursorId = selected;
    // The inverse of setCursor: id 13 with start 6 and 3 rows is offset 7, which gives column 2,
    // row 1.
    const unsigned int offset = static_cast<unsigned int>(static_cast<long long>(selected) - m_windowStart);
    m_column = static_cast<int>(offset / m_rows);
    m_row = static_cast<int>(offset % m_rows);
    repaint();
}

// --- pointer and buttons ---

void GlWallComposer::postToRenderThread(std::function<void(GlWallComposer&)> action) {
    m_renderActions.push(action);
    // After the push, so that the frame asked for finds the action. Without it the action would
    // wait until something else wanted a frame.
    repaint();
}

void GlWallComposer::gltRunPostedActions() {
    // Only what was there when the frame began: an action that posts again
    // runs in the next frame.
    for (size_t left = m_renderActions.size(); left > 0; --left) {
        std::function<void(GlWallComposer&)> action;
        if (!m_renderActions.tryTake(action)) break;
        action(*this);
    }
}

bool GlWallComposer::normalizePointer(const CameraParameters& camera, double x, double y, double bottom,
                                      Point3& point) {
    const double halfWidth = camera.width / 2.0;
    const double usable = camera.height - bottom;
    // Not sized yet: there is no window to normalise against.
    if (!(halfWidth > 0.0) || !(usable > 0.0)) return false;
    // In a window of 800 by 600 with a bottom of 100, the point (600, 125) becomes (0.5, 0.5): x
    // is measured from 400 and y from 250, with up as positive.
    point.setX(static_cast<float>((x - halfWidth) / halfWidth));
    point.setY(static_cast<float>((usable / 2.0 - y) / (usable / 2.0)));
    return true;
}

void GlWallComposer::setPointerLocation(double x, double y, double bottom) {
    Point3 normalised(0.0f, 0.0f, 0.0f);
    if (!normalizePointer(m_camera, x, y, bottom, normalised)) return;
    const float normalisedX = normalised.getX(), normalisedY = normalised.getY();

    // The last x starts at -1, so the first report has nothing to drag from and just records its
    // position. The right button drags from anywhere, the left one only when no tile is under the
    // pointer.
    if (m_lastPointerX > 0.0f && m_displayMode == WALL &&
        (m_rightButton || (m_leftButton && m_hoveredId < 0))) {
        // 128 pixels to the left add 0.5, or take it away when the profile inverts the drag.
        if (m_profile.invertedDrag)
            m_dragOffset += (x - m_lastPointerX) / kPixelsPerDragUnit;
        else
            m_dragOffset += (m_lastPointerX - x) / kPixelsPerDragUnit;
        const double pitch = 1.0 + m_gap;
        double tilt = m_pan.getY() - (y - m_lastPointerY) / kPixelsPerDragUnit;
        // The limits are divided by the pitch: an upper limit of 1 with a pitch of 1.25 holds the
        // tilt to 0.8. A pitch of zero cannot divide and a negative one would swap the limits, so
        // neither is applied then.
        if (pitch > 0.0) {
            tilt = std::min(tilt, m_profile.tiltUpper / pitch);
            tilt = std::max(tilt, m_profile.tiltLower / pitch);
        }
        m_pan.setY(static_cast<float>(tilt));
    }
    m_lastPointerX = static_cast<float>(x);
    m_lastPointerY = static_cast<float>(y);
    m_pointer.setX(normalisedX);
    m_pointer.setY(normalisedY);
    // While the left button is down this second pointer stays where the press found it; m_pointer
    // goes on following the mouse.
    if (!m_leftButton) {
        m_screenPointer.setX(normalisedX);
        m_screenPointer.setY(normalisedY);
    }
}

void GlWallComposer::resetLeftPointerLocation() {
    // -2 lies outside the window's range of -1 to 1, so after a keyboard step the pointer is on no
    // part of the wall.
    m_pointer.setX(-2.0f);
    m_pointer.setY(-2.0f);
}

void GlWallComposer::setLeftMouseScreenNormalizedPoint(const Point3& point) { m_pointer = point; }

void GlWallComposer::setLeftButtonPressed(bool pressed, unsigned long timeMs) {
    if (pressed) {
        // Only the change from up to down is noted, so a repeated press report does not count as a
        // new click.
        if (!m_leftButton) m_pendingLeftPress = true;
        m_leftButton = true;
        // One button is down at a time: pressing either releases the other. The calls cannot go
        // round in a circle, as a release of the right button does not call back.
        if (m_rightButton) setRightButtonPressed(false);
        m_doubleClick = false;
        if (m_hoveredId < 0 && m_displayMode == WALL) gotoWallExploringMode();
        return;
    }
    m_leftButton = false;
    const double seconds = timeMs / 1000.0;
    // Tested on release: releases at 1000 ms and 1200 ms on the same spot are 0.2 s apart and make
    // a double click. The next press clears the flag.
    if (!m_doubleClick && seconds - m_lastReleaseTime <= kDoubleClickSeconds &&
        std::fabs(m_pointer.getX() - m_lastReleasePoint.getX()) <= kFloatEpsilon &&
        std::fabs(m_pointer.getY() - m_lastReleasePoint.getY()) <= kFloatEpsilon)
        m_doubleClick = true;
    m_lastReleaseTime = seconds;
    m_lastReleasePoint = m_pointer;
}

void GlWallComposer::setRightButtonPressed(bool pressed) {
    m_rightButton = pressed;
    if (pressed && m_leftButton) setLeftButtonPressed(false, 0);
}

bool GlWallComposer::takePendingLeftPress() {
    // Kept apart from the button state so that a click pressed and released between two frames is
    // still seen by the drawing.
    bool pending = m_pendingLeftPress;
    m_pendingLeftPress = false;
    return pending;
}

void GlWallComposer::mouseIn() {
    setRightButtonPressed(false);
    m_lastReleaseTime = 0.0;
}

void GlWallComposer::mouseOut() {
    setLeftButtonPressed(false, 0);
    // Must follow the release above: its time of 0 passes the interval test and can set the flag.
    m_doubleClick = false;
    m_lastReleaseTime = 0.0;
    setRightButtonPressed(false);
}

GltMediaItem* GlWallComposer::getLastPickMediaItem() {
    const int cursor = m_cursorId;
    // A negative cursor cast to unsigned would look up a huge id.
    if (cursor < 0) return nullptr;
    return findMediaItem(static_cast<unsigned int>(cursor));
}

bool GlWallComposer::isIgnoreControl() {
    // Held over both the lookup and the question to the tile, so that the tile is not removed in
    // between.
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    const int selected = m_selectedId;
    if (selected < 0) return false;
    GltMediaItem* tile = findMediaItem(static_cast<unsigned int>(selected));
    return tile && tile->isRequireControl();
}

// --- selection and display modes ---

void GlWallComposer::setSelectedMediaId(int id) {
    if (id == m_selectedId) return;
    // The old item's event is posted before the new item's, so the host hears of the end of one
    // selection first. An id of -1 selects nothing and sends no selected event.
    postDeselectedEvent(m_selectedId);
    m_selectedId = id;
    if (id >= 0)
        pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::MEDIA_SELECTED, nullptr,
                                                  static_cast<unsigned int>(id), nullptr));
    m_transitionProgress = 0.0;
}

void GlWallComposer::selectNextMedia() {
    // Compared before the step, so that no id overflows at the end of int.
    const int selected = m_selectedId;
    if (selected < m_mediaCount - 1LL) {
        setSelectedMediaId(selected + 1);
        m_transitionProgress = 0.0;
    }
    // Also done at the last item: no new selection is made, but the cursor still returns to the
    // selected tile.
    backToSelectedMedia();
}

void GlWallComposer::selectPreviousMedia() {
    // One selection event, as for the next item: a second would start the
    // host's player twice.
    const int selected = m_selectedId;
    if (selected > 0) {
        setSelectedMediaId(selected - 1);
        m_transitionProgress = 0.0;
    }
    backToSelectedMedia();
}

void GlWallComposer::enableViewImageMode() {
    // A second call must not save again, or the wall's pan and distance would be overwritten with
    // those of the close view.
    if (m_viewImageMode) return;
    m_savedPan = m_pan;
    m_savedCameraDistance = m_cameraDistance;
    m_viewImageMode = true;
}

void GlWallComposer::showLastPickMedia() {
    // Tested before the mode is switched on: the first call enters the close view, and a further
    // call from within it asks for the single view.
    if (m_viewImageMode) m_showSingle = true;
    enableViewImageMode();
    m_showLastPick = true;
}

bool GlWallComposer::gotoWallExploringMode() {
    // Each call goes back one step, from single view to the wall or from the close view to
    // exploring, and returns false when there was nothing to leave.
    if (m_displayMode == SINGLE) {
        // Puts the cursor id on the selected item. The column and row found here use single view's
        // one row; setDisplayMode works them out again for the wall.
        backToSelectedMedia();
        setDisplayMode(WALL);
        return true;
    }
    if (m_viewImageMode) {
        m_pan = m_savedPan;
        m_cameraDistance = m_savedCameraDistance;
        m_viewImageMode = false;
        m_row = 0;
        if (m_selectedId >= 0) postDeselectedEvent(m_selectedId);
        return true;
    }
    return false;
}

void GlWallComposer::releaseFocus() {
    postDeselectedEvent(m_selectedId);
    m_viewImageMode = false;
    // Moves the camera back but not closer: 1.5 becomes 2.75, while 4 stays.
    if (m_cameraDistance < kDefaultCameraDistance) m_cameraDistance = kDefaultCameraDistance;
}

void GlWallComposer::setDisplayMode(DISPLAY_MODE mode) {
    const DISPLAY_MODE previous = m_displayMode;
    m_displayMode = mode;
    const int selected = m_selectedId;
    if (mode == SINGLE) {
        m_gap = 0.0;
        m_rows = 1;
        m_positionSpeed = m_profile.lookSpeed;
        m_stopSwitch = true;
        m_row = 0;
        // With one row each item is a column, so the column is the distance from the window start:
        // id 13 with start 6 gives 7.
        m_column = heldColumn(static_cast<long long>(selected) - m_windowStart);
        m_waveAmplitude = 0.0;
        // With nothing selected, single view takes the item under the cursor.
        if (selected < 0) setSelectedMediaId(m_cursorId);
    } else {
        m_gap = m_savedGap;
        // Single view has overwritten m_rows with 1, so the wall's number is read back from the
        // property. It has to be set before the offset below is divided by it.
        m_rows = rowsFromProperty();
        m_positionSpeed = m_profile.wallPositionSpeed;
        m_stopSwitch = false;
        m_shownId = -1;
        m_waveAmplitude = m_savedWaveAmplitude;
        const unsigned int offset = static_cast<unsigned int>(static_cast<long long>(selected) - m_windowStart);
        m_column = static_cast<int>(offset / m_rows);
        m_row = static_cast<int>(offset % m_rows);
    }
    m_fullScreenPan = Vector3(0.0f, 0.0f, 0.0f);
    // The listener hears of real changes alone, whereas the resize notice below goes out on each
    // call.
    if (mode != previous && m_listener) m_listener->slideShowModeChanged(static_cast<unsigned char>(mode));
    if (m_drawableHandler) m_drawableHandler->notifyResize();
}

void GlWallComposer::clear() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // Only a request: no tile is freed here. From now on returnDrawable stops handing
        // drawables to tiles and frees them through the handler.
        m_cleanAll = true;
        if (m_displayMode == SINGLE) setDisplayMode(WALL);
    }
    repaint();
}

bool GlWallComposer::isUpdateView() const {
    // A wanted frame waits while the source is busy; scrolling draws regardless.
    return (m_repaint && !m_sourceBusy) || std::fabs(m_scrollSpeed) > kFloatEpsilon;
}

// --- drawables lent to played items ---

void* GlWallComposer::getDrawable(unsigned int id, int width, int height) {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    GltMediaItem* tile = findMediaItem(id);
    return tile ? tile->getDrawable(width, height) : nullptr;
}

void GlWallComposer::returnDrawable(unsigned int id, void* drawable) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // A drawable goes back to its tile only if the tile still exists, is not loading and no
        // clean-up is pending. Otherwise the handler frees it.
        GltMediaItem* tile = m_cleanAll ? nullptr : findMediaItem(id);
        if (tile && !tile->isLoading())
            tile->returnDrawable(drawable);
        else if (m_drawableHandler)
            m_drawableHandler->freeDrawable(drawable);
    }
    // Sent after the item lock is released, so this notice does not run under it.
    if (m_drawableHandler) m_drawableHandler->notifyRepaint(id, drawable);
}

void GlWallComposer::startPlay(unsigned int id) {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    // An item whose tile has gone in the meantime is passed over silently.
    if (GltMediaItem* tile = findMediaItem(id)) tile->startPlayingAnimation();
}

void GlWallComposer::stopPlay(unsigned int id) {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    if (GltMediaItem* tile = findMediaItem(id)) tile->stopPlayingAnimation();
}

int GlWallComposer::getPreferWidth(int hint) {
    return m_drawableHandler ? m_drawableHandler->getPreferWidth(hint) : 0;
}

int GlWallComposer::getPreferHeight(int hint) {
    return m_drawableHandler ? m_drawableHandler->getPreferHeight(hint) : 0;
}

// --- tiles ---

GltMediaItem* GlWallComposer::findMediaItem(unsigned int id) {
    // find rather than the index operator, which would insert a null tile for an unknown id.
    auto found = m_tiles.find(id);
    return found == m_tiles.end() ? nullptr : found->second;
}

std::vector<unsigned int> GlWallComposer::getMediaItemIds() {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    std::vector<unsigned int> ids;
    // The ids come in ascending order, as the map keeps them. Once the lock is released a tile may
    // vanish, so a caller must look each id up again.
    for (auto& entry : m_tiles) ids.push_back(entry.first);
    return ids;
}

}  // namespace gallery
}  // namespace orbilan
