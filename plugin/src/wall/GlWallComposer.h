// The three-dimensional media wall: the items of the active media source in
// columns of `rows` items along a wall path, a camera that follows the
// cursor, a single view of the selected item, and the threads that talk to
// the source (media-source events) and fetch its pictures (image requests).
//
// Locks, where more than one is held, are taken in the order source, scene,
// item. The render thread owns the camera, pointer and navigation state.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "interfaces/AtomicRequestTargetId.h"
#include "interfaces/BlockingQueue.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/MediaDrawableObject.h"
#include "interfaces/MessageBundle.h"
#include "interfaces/PropertiesManipulator.h"
#include "interfaces/Vectormath.h"
#include "interfaces/XTypes.h"
#include "model/MediaSourceEvent.h"
#include "texture/ILTexImageGenerator.h"
#include "wall/Vertex.h"

typedef struct GLUquadric GLUquadric;

namespace orbilan {
namespace gallery {

class DrawableHandler;
class GltIconManager;
class GltMediaItem;
class GltPangoCairoRender;
class HyperLink;
class IconSet;
class MediaInformation;
class MediaInputStream;
class MediaSource;
class RendererEventListener;

// What the host's camera profile sets.
struct CameraProfile {
    double tiltUpper = 1.0;
    double tiltLower = -1.0;
    double positionSpeed = 2.0;
    double wallPositionSpeed = 2.0;
    double lookSpeed = 4.0;
    double zoomFactor = 1.0;
    unsigned int cameraLookModel = 0;  // 0 look at the cursor tile, 1 along its normal
    bool invertedDrag = false;
};

struct ScreenRect {
    float left, top, width, height;
};

class GlWallComposer : public AtomicRequestTargetId,
                       public MediaDrawableObject,
                       public PropertiesManipulator,
                       public MessageBundle {
public:
    enum DISPLAY_MODE : int { WALL = 0, SINGLE = 1 };

    typedef std::map<std::string, std::string> StringMap;

    static constexpr const char* kRowsProperty = "GALLERY_PROPERTY_WALL_ROWS";
    static constexpr const char* kFontScaleProperty = "PROPERTY_FONT_SCALE";
    static constexpr const char* kLastFontScaleProperty = "PROPERTY_LAST_FONT_SCALE";
    // The bottom bar cycles the rows through 1..7.
    static constexpr unsigned int kMinRows = 1;
    static constexpr unsigned int kMaxRows = 7;
    static constexpr double kDefaultCameraDistance = 2.75;
    static constexpr double kDoubleClickSeconds = 0.25;
    // Requests per pass after the first.
    static constexpr unsigned int kRequestLimit = 5;

    // Starts the media-source event thread.
    explicit GlWallComposer(IconSet* icons);
    ~GlWallComposer() override;
    GlWallComposer(const GlWallComposer&) = delete;
    GlWallComposer& operator=(const GlWallComposer&) = delete;

    // --- collaborators ---
    void setDrawableHandler(DrawableHandler* handler) { m_drawableHandler = handler; }
    void setRenderEventListener(RendererEventListener* listener);
    void setPropertiesMap(StringMap* properties);
    void setMessageMap(StringMap* messages);
    void setApplicationPath(const std::string& path) { m_applicationPath = path; }
    const std::string& getApplicationPath() const { return m_applicationPath; }
    GltIconManager* getImageManager() const { return m_iconManager; }
    ILTexImageGenerator* getImageGenerator() { return &m_imageGenerator; }
    CameraParameters& getCamera() { return m_camera; }
    void setCubeMaps(const std::string& first, const std::string& second);
    MediaSource* getMediaSource() const { return m_mediaSource.load(); }
    // Render thread: the broken-image texture once its icon is there.
    void gltLoadResources();

    // --- what the host sets after construction ---
    // Under the scene lock: the item window and the tiles kept.
    void setWindowSize(unsigned int windowSize, unsigned int tileLimit);
    void setTileLimit(unsigned int tileLimit);
    void setPreviewSize(unsigned int previewSize);
    void setGap(double gap, double savedGap);
    void setCameraProfile(const CameraProfile& profile);
    // Under the item lock: a new background picture (owned), or none.
    void setBackgroundStream(MediaInputStream* stream);
    unsigned int getWindowSize() const { return m_windowSize; }
    unsigned int getTileLimit() const { return m_tileLimit; }
    unsigned int getPreviewSize() const { return m_previewSize; }
    double getGap() const { return m_gap; }
    double getSavedGap() const { return m_savedGap; }
    const CameraProfile& getCameraProfile() const { return m_profile; }

    // --- properties and messages ---
    std::string getProperty(const std::string& key, const std::string& def) override;
    std::string getProperty(const char* key, const char* def) override;
    void putProperty(const std::string& key, const std::string& value) override;
    void putProperty(const std::string& key, double value) override;
    std::string getLocalizedMessage(const std::string& text) const override;

    // --- rows, wall path and wave ---
    // Rows are held to kMinRows..kMaxRows.
    void setWallHeight(unsigned int rows);
    unsigned int getWallHeight() const { return m_rows.load(); }
    void setWallPath(const std::vector<Vectormath::Aos::Point3>& path);
    std::vector<Vectormath::Aos::Point3> getWallPath();
    void setWaveAmplitude(double amplitude);
    double getWaveAmplitude() const { return m_waveAmplitude; }
    void setWavePeriod(double period) { m_wavePeriod = period; }
    double getWavePeriod() const { return m_wavePeriod; }
    void setNextLeftRightMoveFactor(double speed) { m_scrollSpeed = speed; }
    double getAndResetNextLeftRightMoveFactorOffset();
    bool isCircle();
    // Render thread, once per frame.
    void gltTransformWallPath(double seconds);
    double getScrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset) { m_scrollOffset = offset; }
    double getSmoothedSpeed() const { return m_smoothedSpeed; }

    // --- camera ---
    void reshape(double x, double y, double width, double height, double bottom);
    void moveTo(CameraParameters& camera, const Vectormath::Aos::Point3& position,
                const Vectormath::Aos::Vector3& direction, double rate);
    Vectormath::Aos::Point3 interpolatePoint(const Vectormath::Aos::Point3& from,
                                             const Vectormath::Aos::Point3& to, double factor);
    double computeMinCameraDistance(const Vertex* corners, double margin) const;
    ScreenRect gltComputeScreenRect(const Vertex* corners) const;
    void gltCheckCameraInBoundary();
    void gltCheckStartCursor();
    unsigned int getTargetMediaId() const override;
    const Vectormath::Aos::Vector3& getPan() const { return m_pan; }
    double getCameraDistance() const { return m_cameraDistance; }
    void setCameraDistance(double distance) { m_cameraDistance = distance; }
    double getViewAngle() const { return m_viewAngle; }

    // --- item window and navigation ---
    int getWindowStart() const { return m_windowStart.load(); }
    void setWindowStart(int start) { m_windowStart = start; }
    int getColumn() const { return m_column.load(); }
    int getRow() const { return m_row; }
    void setCursor(int column, int row);
    int getCursorMediaId() const { return m_cursorId.load(); }
    int getMediaCount() const { return m_mediaCount.load(); }
    // Stands for the count the image request thread reads from the source.
    void setMediaCount(int count);
    void goLeft();
    void goRight();
    void goUp();
    void goDown();
    void backToSelectedMedia();

    // --- what other threads ask of the render thread ---
    // Any thread: the action runs on the render thread at the start of its
    // next frame, which owns the navigation, pointer and display state. The
    // bars paint on the text thread and change the wall this way.
    void postToRenderThread(std::function<void(GlWallComposer&)> action);
    // Render thread: runs the actions posted before the call, in order.
    void gltRunPostedActions();

    // --- pointer and buttons ---
    // The window point (x, y) as the wall's pointer, -1..1 from the middle of
    // the camera's window less `bottom`; false while the camera has no size.
    static bool normalizePointer(const CameraParameters& camera, double x, double y, double bottom,
                                 Vectormath::Aos::Point3& point);
    void setPointerLocation(double x, double y, double bottom);
    void resetLeftPointerLocation();
    void setLeftMouseScreenNormalizedPoint(const Vectormath::Aos::Point3& point);
    const Vectormath::Aos::Point3& getLeftMouseScreenNormalizedPoint() const { return m_pointer; }
    const Vectormath::Aos::Point3& getScreenPointer() const { return m_screenPointer; }
    void setLeftButtonPressed(bool pressed, unsigned long timeMs);
    // The button alone, no press or release: a frame that must see held a
    // click whose release came before it (counted again, the release would
    // make every quick click a double click).
    void setLeftButtonHeld(bool held) { m_leftButton = held; }
    void setRightButtonPressed(bool pressed);
    bool isLeftButtonPressed() const { return m_leftButton; }
    bool isRightButtonPressed() const { return m_rightButton; }
    bool isDoubleClicked() const { return m_doubleClick; }
    // Read and cleared by the wall drawing.
    bool takePendingLeftPress();
    void mouseIn();
    void mouseOut();
    int getHoveredMediaId() const { return m_hoveredId; }
    void setHoveredMediaId(int id) { m_hoveredId = id; }
    // The caller holds the item lock.
    GltMediaItem* getLastPickMediaItem();
    // Written by the render thread, read by the bars' threads.
    ScreenRect getLastPickMediaRect() const {
        std::lock_guard<std::mutex> hold(m_pickRectLock);
        return m_lastPickRect;
    }
    void setLastPickMediaRect(const ScreenRect& rect) {
        std::lock_guard<std::mutex> hold(m_pickRectLock);
        m_lastPickRect = rect;
    }
    bool isIgnoreControl();

    // --- selection and display modes ---
    void setSelectedMediaId(int id);
    int getSelectedMediaId() const { return m_selectedId.load(); }
    void selectNextMedia();
    void selectPreviousMedia();
    void enableViewImageMode();
    bool isViewImageMode() const { return m_viewImageMode; }
    void showLastPickMedia();
    bool isShowLastPick() const { return m_showLastPick; }
    bool isShowSingle() const { return m_showSingle; }
    bool gotoWallExploringMode();
    void releaseFocus();
    void setDisplayMode(DISPLAY_MODE mode);
    DISPLAY_MODE getDisplayMode() const { return m_displayMode.load(); }
    void clear();
    // The first request after a frame also tells the frame waker.
    void repaint() {
        if (!m_repaint.exchange(true) && m_frameWaker) m_frameWaker();
    }
    // Called when the wall wants a frame; set before the wall's threads run
    // and cleared after they end.
    void setFrameWaker(std::function<void()> waker) { m_frameWaker = std::move(waker); }
    bool isRepaintPending() const { return m_repaint.load(); }
    void clearRepaint() { m_repaint = false; }
    bool isUpdateView() const;
    bool isCleanAllPending() const { return m_cleanAll.load(); }
    void setStopSwitchSelectedMedia(bool stop) { m_stopSwitch = stop; }
    bool isStopSwitchSelectedMedia() const { return m_stopSwitch; }
    void setSelectedImageScaleRatio(double ratio) { m_selectedImageScale = ratio; }
    double getSelectedImageScaleRatio() const { return m_selectedImageScale; }
    void setSlideShowTransitionEffectIndex(int index) { m_transitionIndex = index; }
    int getSlideShowTransitionEffectIndex() const { return m_transitionIndex; }
    double getTransitionProgress() const { return m_transitionProgress; }
    void setTransitionProgress(double progress) { m_transitionProgress = progress; }
    int getShownMediaId() const { return m_shownId.load(); }
    void setShownMediaId(int id) { m_shownId = id; }
    const Vectormath::Aos::Vector3& getFullScreenPan() const { return m_fullScreenPan; }
    void setFullScreenPan(const Vectormath::Aos::Vector3& pan) { m_fullScreenPan = pan; }
    double getPositionSpeed() const { return m_positionSpeed; }
    std::list<unsigned int>& getMediaInformationUpdateList() { return m_informationUpdates; }
    void lockMediaItems() { m_itemLock.lock(); }
    void unLockMediaItems() { m_itemLock.unlock(); }

    // --- drawables lent to played items ---
    void* getDrawable(unsigned int id, int width, int height) override;
    void returnDrawable(unsigned int id, void* drawable) override;
    void startPlay(unsigned int id) override;
    void stopPlay(unsigned int id) override;
    int getPreferWidth(int hint) override;
    int getPreferHeight(int hint) override;

    // --- media-source events ---
    // Takes the event (the wait event stays the waiter's). False, the event
    // discarded, when the event thread has stopped.
    bool pushMediaSourceEvent(MediaSourceEvent* event);
    void postHyperLink(int id, MediaInformation* information, HyperLink* link);
    void postDeselectedEvent(int id);
    void setMediaSource(MediaSource* source);
    void stopMediaSourceEventThread();
    bool isMediaSourceEventThreadRunning() const { return m_eventRunning.load(); }

    // --- image requests ---
    void stopRequestThread();
    bool isRequestThreadRunning() const { return m_requestRunning.load(); }
    // One pass of the image request thread; true when a picture was loaded.
    bool iltRequestMedias();
    // Ends the request thread's wait between passes: there may be work.
    void wakeRequestThread();
    // The source lock for threads other than the request thread: a pass
    // waits for them to have it, as passes that follow at once would
    // otherwise take it again before a waiting thread wakes.
    std::unique_lock<std::recursive_mutex> lockSourceBeforePasses();
    // How many threads wait in lockSourceBeforePasses now.
    unsigned int sourceLockWaiters();
    // What the wall drawing records: the item's picture is wanted.
    void setPendingRequest(unsigned int id, unsigned char preview);
    std::map<unsigned int, unsigned char> getPendingRequests();
    std::vector<unsigned int> getRequestedIds();
    void loadFullData(unsigned int id);
    double getDownloadProgress() const { return m_downloadProgress.load(); }
    void ugtUpdateMediaInformation(unsigned int id);

    // --- tiles ---
    // Snapshot of the held ids, under the item lock.
    std::vector<unsigned int> getMediaItemIds();
    // The caller holds the item lock.
    GltMediaItem* findMediaItem(unsigned int id);
    GltMediaItem* getBackgroundItem() { return m_backgroundTile; }

    // --- X events for the played item ---
    // The GLX event loop keeps the played item's events here.
    void pushPendingXEvent(const _XEvent& event);
    size_t getPendingXEventCount() const;
    // Render thread: forwards the pending events to the tile's item, the
    // pointer translated to the tile (point: fractions 0..1 of the tile).
    void gltDispatchXEvents(GltMediaItem* tile, const Vectormath::Aos::Point3& point);

    // --- render thread: GL start, release and end ---
    void gltInitOpenGL();
    void gltInitGlResource();
    void gltCleanUnusedResources();
    void gltCleanAllMediaSourceResources();
    void gltDisposeGL();
    void deleteMediaItem(GltMediaItem* tile);
    const Vertex* getUnitQuad() const { return m_unitQuad; }
    GltPangoCairoRender* getTextRender() const { return m_textRender; }

    // --- render thread: drawing (GlWallRender.cpp, GlFullScreenView.cpp) ---
    // One frame of the wall, `elapsed` seconds after the last one.
    void gltDisplay(double elapsed);
    void gltRenderScene(double elapsed, double a, double b);
    void gltRenderBackground(double a, double b);
    void gltRenderWall(double elapsed);
    // The wall inside the slideshow info bar's viewport.
    void gltRenderSlideShowWall(double elapsed);
    // Draws by the render pass; reports the selected item's screen rectangle.
    void gltDrawArrays(unsigned int mode, const Vertex* vertices, int first, int count,
                       unsigned char selected, unsigned char report);
    void gltDrawDownloadProgressBar(const Vertex* vertices, double offsetBase);
    void gltDrawFullShowMedia(double elapsed);
    void gltSlideShowTransitionEffect(double elapsed, unsigned int index);
    // One item fitted to the viewport; whether its full media is there.
    bool gltDrawFullScreen(double elapsed, int id, double zoom, Vectormath::Aos::Vector3& offset);
    // 0 every quad, 1 only the selected item's, 2 all but the selected item's.
    void setRenderPass(int pass) { m_renderPass = pass; }
    int getRenderPass() const { return m_renderPass; }
    double getDimLevel() const { return m_dimLevel; }
    double getDimTarget() const { return m_dimTarget; }
    double getCurrentZoom() const { return m_currentZoom; }
    double getMinCameraDistance() const { return m_minCameraDistance; }
    ScreenRect getLastReportedRect() const { return m_lastReportedRect; }

private:
    static unsigned int holdRows(double rows);
    static double parseNumber(const std::string& text, double fallback);
    unsigned int rowsFromProperty();
    void setCursorId(long long id);
    void setInitialCamera();
    void startRequestThread();
    void executeMediaSourceEvent();
    void executeRequestImageProcess();
    void mstPostMediaSourceEvent(MediaSourceEvent* event);
    void loadBackground();
    // Under the item lock.
    void releaseTilesLocked();

    // collaborators
    IconSet* m_icons;
    ILTexImageGenerator m_imageGenerator;
    GltIconManager* m_iconManager;
    GltPangoCairoRender* m_textRender = nullptr;
    DrawableHandler* m_drawableHandler = nullptr;
    RendererEventListener* m_listener = nullptr;
    std::atomic<MediaSource*> m_mediaSource{nullptr};
    // The source of the last switch queued; callers on several threads
    // read and replace it under m_switchLock, in the order they queue.
    MediaSource* m_switchedSource = nullptr;
    std::mutex m_switchLock;
    // The host replaces the maps while the render thread reads them.
    mutable std::mutex m_mapLock;
    StringMap* m_properties = nullptr;
    StringMap* m_messages = nullptr;
    std::string m_applicationPath;
    std::string m_cubeMapPaths[2];
    GLUquadric* m_quadric = nullptr;
    // Made by the render thread, handed to new tiles by the request thread.
    std::atomic<unsigned int> m_brokenTexture{0};

    // layout
    std::atomic<unsigned int> m_rows{1};
    unsigned int m_windowSize = 30;
    std::atomic<int> m_windowStart{0};
    unsigned int m_tileLimit = 30;
    std::atomic<int> m_column{0};
    int m_row = 0;
    // Moved by the render thread, read by the bars under the item lock.
    std::atomic<int> m_cursorId{0};
    std::atomic<int> m_selectedId{-1};
    int m_hoveredId = -1;
    std::atomic<int> m_mediaCount{-1};
    std::atomic<int> m_countAtMoreRequest{-1};

    // wall path
    std::vector<Vectormath::Aos::Point3> m_wallPath;
    std::vector<Vectormath::Aos::Point3> m_givenWallPath;
    double m_waveAmplitude = 1.0;
    double m_savedWaveAmplitude = 1.0;
    double m_wavePeriod = 3.0 * M_PI;
    double m_scrollSpeed = 0.0;
    double m_scrollOffset = 0.0;
    double m_smoothedSpeed = 0.0;
    double m_gap = 0.0;
    double m_savedGap = 0.0;
    double m_dragOffset = 0.0;

    // camera
    CameraParameters m_camera;
    Vectormath::Aos::Vector3 m_pan{0.0f, 3.0f, 0.0f};
    // The host's change of rows leaves the zoom (releaseFocus) on the
    // browser thread while the render thread reads both.
    std::atomic<double> m_cameraDistance{kDefaultCameraDistance};
    double m_minCameraDistance = 1.25;
    Vectormath::Aos::Vector3 m_savedPan;
    double m_savedCameraDistance = 0.0;
    CameraProfile m_profile;
    double m_viewAngle = 45.0;
    double m_positionSpeed = 2.0;
    std::atomic<bool> m_viewImageMode{false};
    bool m_showLastPick = false;
    bool m_showSingle = false;

    // pointer
    Vectormath::Aos::Point3 m_pointer;
    Vectormath::Aos::Point3 m_screenPointer;
    float m_lastPointerX = -1.0f;
    float m_lastPointerY = -1.0f;
    bool m_leftButton = false;
    bool m_rightButton = false;
    bool m_pendingLeftPress = false;
    bool m_doubleClick = false;
    double m_lastReleaseTime = 0.0;
    Vectormath::Aos::Point3 m_lastReleasePoint;
    mutable std::mutex m_pickRectLock;
    ScreenRect m_lastPickRect{-1.0f, -1.0f, 0.0f, 0.0f};

    // display
    // Set on the render thread, read by the bars on the text thread.
    std::atomic<DISPLAY_MODE> m_displayMode{WALL};
    bool m_stopSwitch = false;
    // The slide show's player reads it on the text thread.
    std::atomic<double> m_selectedImageScale{0.0};
    double m_transitionProgress = 0.0;
    std::atomic<int> m_shownId{-1};
    int m_transitionIndex = 0;
    Vectormath::Aos::Vector3 m_fullScreenPan;
    std::atomic<bool> m_repaint{true};
    std::function<void()> m_frameWaker;
    std::atomic<bool> m_cleanAll{false};
    std::atomic<bool> m_sourceBusy{false};
    Vertex m_unitQuad[4];
    int m_renderPass = 0;
    // Projection times model-view while the wall's tiles are drawn: quads
    // wholly outside the view volume are not sent to GL.
    float m_tileClip[16] = {};
    bool m_cullTiles = false;
    double m_dimLevel = 0.0;
    double m_dimTarget = 0.0;
    ScreenRect m_lastReportedRect{-1.0f, -1.0f, 0.0f, 0.0f};
    double m_currentZoom = 1.0;
    Vectormath::Aos::Point3 m_lastDragPoint{-1.0f, -1.0f, -1.0f};
    double m_loadingTurn = 0.0;

    // tiles
    std::map<unsigned int, GltMediaItem*> m_tiles;
    std::deque<GltMediaItem*> m_tilesToDelete;
    std::list<unsigned int> m_informationUpdates;
    std::unique_ptr<std::deque<_XEvent>> m_pendingXEvents;

    // requests and events
    struct RequestItem {
        unsigned int id;
        unsigned char preview;
    };
    BlockingQueue<MediaSourceEvent*> m_events;
    BlockingQueue<std::function<void(GlWallComposer&)>> m_renderActions;
    std::thread m_eventThread;
    std::atomic<bool> m_eventRunning{false};
    std::thread m_requestThread;
    std::atomic<bool> m_requestRunning{false};
    std::mutex m_requestWakeLock;
    std::condition_variable m_requestWake;
    bool m_requestWoken = false;
    // Threads waiting in lockSourceBeforePasses, under the wake lock.
    unsigned int m_sourceLockWanted = 0;
    // Request thread only: whether the last pass left the source working
    // (scanning, answering) so that the next one should come soon, and when
    // the source last brought anything.
    bool m_sourceWorking = false;
    // Request thread only: how many passes are still to follow at once, as
    // the source lists: the two after a new update time (the source lists
    // in the second), the one after a new count.
    unsigned int m_listingPasses = 0;
    std::chrono::steady_clock::time_point m_lastSourceActivity;
    std::map<unsigned int, unsigned char> m_pending;
    std::map<unsigned int, bool> m_requested;
    std::list<RequestItem> m_requestList;
    timespec m_sourceUpdateTime{0, 0};
    std::atomic<double> m_downloadProgress{0.0};
    unsigned int m_previewSize = 256;
    MediaInputStream* m_backgroundStream = nullptr;
    GltMediaItem* m_backgroundTile = nullptr;
    unsigned int m_cubeMapTexture = 0;

    std::recursive_mutex m_itemLock;
    std::recursive_mutex m_sceneLock;
    std::recursive_mutex m_sourceLock;
};

}  // namespace gallery
}  // namespace orbilan
