// Binds the gallery to its X window: the visual and GL context, one frame
// per gltDisplay (the inbox of work for the render thread, the window's X
// events, the wall and the overlay panels, the buffer swap), and the X
// pixmaps lent to the host's player, captured into textures.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "interfaces/BlockingQueue.h"
#include "interfaces/DrawableHandler.h"
#include "interfaces/KeySymbolHelper.h"
#include "interfaces/Runnable.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
typedef struct __GLXcontextRec* GLXContext;
typedef struct __GLXFBConfigRec* GLXFBConfig;


namespace orbilan {
namespace gallery {

class GlWallComposer;
class IconSet;
class MediaSource;
class OffscreenFrame;
class PanelFactory;
class RendererEventListener;
class SearchMenuModel;
class UserGui;
class UserMenuListModel;

class GlxContext : public DrawableHandler, public KeySymbolHelper {
public:
    // How lent drawables are captured.
    enum CAPTURE_MODE : int {
        TEXTURE_FROM_PIXMAP = 0,
        SHARED_PIXMAP = 1,
        SHARED_IMAGE = 2,
        READ_IMAGE = 3,
        UNDECIDED = 4,
    };
    // What the window is made to report, and what the context reads.
    static const long kEventMask;
    // The camera distance is held below this when zooming out.
    static constexpr double kMaxCameraDistance = 16.0;

    GlxContext(GlWallComposer* wall, IconSet* icons, RendererEventListener* listener,
               PanelFactory* panels);
    ~GlxContext() override;
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    // Before initContext: the window stays unmapped and each drawn frame
    // goes into `frame` instead of the window. The frame is the caller's.
    void setOffscreenFrame(OffscreenFrame* frame) { m_offscreen = frame; }
    OffscreenFrame* getOffscreenFrame() const { return m_offscreen; }

    // The visual the host makes the window with.
    XVisualInfo* initVisualInfo(Display* display);
    // Makes the context and GL drawable, maps the window, decides the
    // capture mode (GALLERY_CAPTURE_MODE=0..3 forces one).
    void initContext(Display* display, XVisualInfo* visual, unsigned long window, bool embedded);
    GLXContext getContext() const { return m_context; }
    unsigned long getGlDrawable() const { return m_glDrawable; }
    bool makeCurrent();

    // Render thread.
    void gltInitOpenGL();
    // True when the frame was drawn; false when nothing asked for one.
    bool gltDisplay(double elapsed, std::string& message);
    // Waits until something may want a frame (an X event, posted work, a
    // repaint, a dispose) or the timeout passes.
    void waitForFrameRequest(int timeoutMilliseconds);
    // Any thread: ends a waitForFrameRequest.
    void requestFrame();
    void requestDispose() {
        m_disposeRequest = true;
        requestFrame();
    }
    bool isDisposed() const { return m_context == nullptr; }

    // Any thread: run on the render thread at the next frame. Takes the item.
    void post(Runnable* item);
    size_t getInboxSize() const { return m_inbox.size(); }

    void setApplicationPath(const std::string& path) { m_applicationPath = path; }
    void activeMediaSource(MediaSource* source, bool unused);
    UserGui* getUserGui() const { return m_gui.get(); }
    int getCaptureMode() const { return m_captureMode; }
    unsigned long getKeyForwardWindow() const { return m_keyForwardWindow; }
    unsigned long getWindow() const { return m_window; }
    Display* getDisplay() const { return m_display; }

    // --- DrawableHandler ---
    void* createDrawable(int width, int height) override;
    void freeDrawable(void* drawable) override;
    void unbindDrawable(void*) override {}
    void bindDrawable(DrawableItem* item, void* drawable, unsigned int id, unsigned int texture) override;
    void* ensureDrawableSize(void* drawable, int width, int height) override;
    void notifyRepaint(unsigned int id, void* drawable) override;
    void notifyResize() override;
    int getPreferWidth(int) override { return static_cast<int>(m_preferWidth); }
    int getPreferHeight(int) override { return static_cast<int>(m_preferHeight); }
    void clearDrawable(void*) override {}

    // --- KeySymbolHelper ---
    unsigned long getKeySymbol(_XEvent& event) override;

    // The number of drawables lent out.
    size_t getDrawableCount();

private:
    struct PixmapItem;
    void drainInbox();
    void handleEvents();
    void zoom(double direction);
    void reshapeTo(double x, double y, double width, double height);
    void freeItem(PixmapItem* item);
    bool capture(PixmapItem& item, unsigned int texture);

    GlWallComposer* m_wall;
    Display* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_keyForwardWindow = 0;
    // Atomic: isDisposed is asked from other threads.
    std::atomic<GLXContext> m_context{nullptr};
    std::atomic<bool> m_disposeRequest{false};
    // Render thread: the disposal has run.
    bool m_disposed = false;
    // An eventfd counting requests for a frame; the idle wait reads it.
    int m_frameRequestFd = -1;
    bool m_swapBuffers = true;
    bool m_swapIntervalWanted = true;
    std::unique_ptr<UserGui> m_gui;
    RendererEventListener* m_listener;
    BlockingQueue<Runnable*> m_inbox;
    GLXFBConfig m_config = nullptr;
    bool m_embedded = false;
    OffscreenFrame* m_offscreen = nullptr;
    unsigned long m_glDrawable = 0;
    XVisualInfo* m_visual = nullptr;
    std::map<unsigned long, PixmapItem*> m_drawables;
    void (*m_bindTexImage)(Display*, unsigned long, int, const int*) = nullptr;
    void (*m_releaseTexImage)(Display*, unsigned long, int) = nullptr;
    std::mutex m_drawableLock;
    std::condition_variable m_captureDone;
    double m_preferWidth = 512.0;
    double m_preferHeight = 512.0;
    int m_captureMode = UNDECIDED;
    IconSet* m_icons;
    std::string m_applicationPath;
};

}  // namespace gallery
}  // namespace orbilan
