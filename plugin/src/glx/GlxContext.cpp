/*
 * Runs the GLX side of the gallery: picks a visual, makes the GL context, draws the wall and user
 * interface frame by frame and turns the pixmaps players draw into GL textures. The calls go
 * initVisualInfo, initContext, makeCurrent, gltInitOpenGL, then gltDisplay per frame, which runs
 * posted items, handles X events and draws only if something asked for it. Work from elsewhere
 * enters through post, which also wakes waitForFrameRequest. The capture mode fixed in initContext
 * decides how createDrawable builds a drawable and how bindDrawable reads it. A disposal request
 * is carried out inside gltDisplay, and the destructor frees what remains.
 */
#include "glx/GlxContext.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <sstream>

#include "glx/OffscreenFrame.h"
#include "gui/UserGui.h"
#include "interfaces/DrawableItem.h"
#include "interfaces/RendererEventListener.h"
#include "model/GalleryException.h"
#include "texture/ILTexImageGenerator.h"
#include "wall/GlWallComposer.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;

// The event loop takes events through this same mask: a type left out here never reaches
// gltDisplay's switch, though the window may have selected it.
const long GlxContext::kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                    EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask |
                                    VisibilityChangeMask | StructureNotifyMask | SubstructureNotifyMask |
                                    FocusChangeMask;

// One drawable. Which members are filled depends on the capture mode: glxPixmap only for
// texture-from-pixmap, shm for both shared modes, image only for SHARED_IMAGE. The pixmap is set
// in each mode, and its id is the key in m_drawables.
struct GlxContext::PixmapItem {
    GLXPixmap glxPixmap = 0;
    int width = 0, height = 0;
    XShmSegmentInfo* shm = nullptr;
    Pixmap pixmap = 0;
    XImage* image = nullptr;
    DrawableItem* owner = nullptr;
    // True while bindDrawable reads the item outside m_drawableLock; the item must not be freed
    // until it is false again.
    bool capturing = false;
};

namespace {

// The X error handler is the process's: the one found before the first
// context is kept, gets every error of other displays and comes back when
// the last context goes.
std::mutex g_handlerLock;
// A multiset, because two contexts may use one display: each adds its own entry, and the display's
// errors stay ours until the last entry is gone.
std::multiset<Display*> g_displays;
size_t g_contexts = 0;
XErrorHandler g_previousHandler = nullptr;

// Xlib's default handler ends the process on a protocol error. For displays in g_displays this one
// prints the error and lets the program go on, so callers have to notice a failure by its result.
int xlibErrorHandler(Display* display, XErrorEvent* error) {
    XErrorHandler previous;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        previous = g_previousHandler;
        if (g_displays.count(display) == 0) return previous ? previous(display, error) : 0;
    }
    char text[512] = {0};
    XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
    std::fprintf(stderr,
                 "src/GlxContext: 1329: In member function 'xlibErrorHandler': XServer error: %s, XID: %lu\n",
                 text, error->resourceid);
    return 0;
}

void installHandler() {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    // Only the step from 0 to 1 contexts saves the old handler. Saving it again for a second
    // context would store our own function as the previous one, and it would then call itself.
    if (g_contexts++ == 0) g_previousHandler = XSetErrorHandler(xlibErrorHandler);
}

void removeHandler() {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    if (--g_contexts == 0) XSetErrorHandler(g_previousHandler);
}

// Compares whole words: a plain substring search would find "GL_ARB_texture" inside
// "GL_ARB_texture_non_power_of_two" and report an extension that is not listed. A null list, as a
// failed query gives, has no words.
bool hasWord(const char* list, const char* word) {
    if (!list) return false;
    std::istringstream words(list);
    std::string each;
    while (words >> each)
        if (each == word) return true;
    return false;
}

// Holds the display's lock: player threads make and free drawables too.
class DisplayLock {
public:
    // XLockDisplay has an effect only if XInitThreads was called before the display was opened.
    // The same thread may take it again; each lock needs its own unlock.
    explicit DisplayLock(Display* display) : m_display(display) { XLockDisplay(m_display); }
    ~DisplayLock() { XUnlockDisplay(m_display); }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    Display* m_display;
};

// Repaints three frames: what a player draws may land a frame late.
class RepaintEvent : public Runnable {
public:
    RepaintEvent(GlWallComposer* wall, GlxContext* context) : m_wall(wall), m_context(context) {}
    // The count goes up per run and isAutoDelete reads it right afterwards. Runs 1 and 2 queue the
    // item again, run 3 leaves m_runs at 3 and the item is deleted.
    void run() override {
        m_wall->repaint();
        ++m_runs;
    }
    bool isAutoDelete() override {
        if (m_runs < 3) {
            // Posting hands the item back to the inbox, so the answer must be false: deleting it
            // now would leave a dead pointer in the queue.
            m_context->post(this);
            return false;
        }
        return true;
    }

private:
    GlWallComposer* m_wall;
    GlxContext* m_context;
    int m_runs = 0;
};

// Reads the window's size when it runs, not when it is posted, so several of these in a row all
// end at the size the window has by then.
class ResizeEvent : public Runnable {
public:
    ResizeEvent(Display* display, Window window, GlWallComposer* wall, UserGui* gui)
        : m_display(display), m_window(window), m_wall(wall), m_gui(gui) {}
    void run() override {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, m_window, &attributes)) return;
        m_wall->reshape(0, 0, attributes.width, attributes.height, m_gui->getBottomBarHeight());
        m_gui->reshape(0, 0, attributes.width, attributes.height);
    }
    bool isAutoDelete() override { return true; }

private:
    Display* m_display;
    Window m_window;
    GlWallComposer* m_wall;
    UserGui* m_gui;
};

// Reads a capture mode from the environment; -1 means none is forced. The whole text must be a
// number from 0 to 3: "2" gives 2, while "2x", "7" and an empty value give -1.
int forcedCaptureMode() {
    const char* forced = std::getenv("GALLERY_CAPTURE_MODE");
    if (!forced || !*forced) return -1;
    char* end = nullptr;
    const long mode = std::strtol(forced, &end, 10);
    return *end == '\0' && mode >= 0 && mode <= 3 ? static_cast<int>(mode) : -1;
}

}  // namespace

GlxContext::GlxContext(GlWallComposer* wall, IconSet* icons, RendererEventListener* listener,
                       PanelFactory* panels)
    : m_wall(wall), m_listener(listener), m_icons(icons) {
    m_gui.reset(new UserGui(this, wall, icons, panels));
    m_wall->setDrawableHandler(this);
    // Non-blocking, so neither a full counter on write nor an empty one on read can stall a
    // thread. If the creation fails, requestFrame does nothing and the wait ends by X events or
    // its timeout.
    m_frameRequestFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_wall->setFrameWaker([this] { requestFrame(); });
    installHandler();
}

GlxContext::~GlxContext() {
    {
        std::unique_lock<std::mutex> lock(m_drawableLock);
        for (auto& entry : m_drawables) {
            // A capture works on the item without holding this lock. The wait gives the lock up
            // meanwhile, so that bindDrawable can take it to lower the flag.
            m_captureDone.wait(lock, [&] { return !entry.second->capturing; });
            freeItem(entry.second);
        }
        m_drawables.clear();
    }
    // The wall is not owned here and may live on. Both of its links to this object, the handler
    // and the waker that captured this, are cut before the members they use go away.
    m_wall->setDrawableHandler(nullptr);
    m_wall->setFrameWaker(nullptr);
    m_gui.reset();
    // A context no render thread ever ran was never disposed of there.
    if (m_display && m_context) {
        // Without m_config, m_glDrawable is the X window itself, which belongs to the caller; only
        // a window made by glXCreateWindow is destroyed here.
        if (m_config && m_glDrawable) glXDestroyWindow(m_display, m_glDrawable);
        glXDestroyContext(m_display, m_context);
        m_context = nullptr;
        m_glDrawable = 0;
    }
    if (m_frameRequestFd >= 0) close(m_frameRequestFd);
    if (m_display) {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        auto found = g_displays.find(m_display);
        // Erasing by iterator removes a single entry. Erasing by value would also drop the entries
        // of other contexts on this display, and their errors would go to the previous handler.
        if (found != g_displays.end()) g_displays.erase(found);
    }
    if (m_visual) XFree(m_visual);
    removeHandler();
    // What was posted is the context's; a frame that never came leaves it here.
    Runnable* left;
    while (m_inbox.tryTake(left)) delete left;
}

// Fills m_visual and m_config for initContext and returns the visual, which stays owned by this
// object and is freed in the destructor. Throws if no visual fits.
XVisualInfo* GlxContext::initVisualInfo(Display* display) {
    int major = 0, minor = 0;
    // Framebuffer configs came with GLX 1.3. An older server skips this block and gets its visual
    // from glXChooseVisual below.
    if (glXQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 3))) {
        const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR,
                                  GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8,
                                  GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True,
                                  GLX_BIND_TO_TEXTURE_RGB_EXT, True, GLX_BIND_TO_TEXTURE_RGBA_EXT, True,
                                  GLX_BIND_TO_TEXTURE_TARGETS_EXT, GLX_TEXTURE_2D_BIT_EXT, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        // The first config that has an X visual wins, since the server lists the better matches
        // first. Visuals are asked for one at a time and the search stops at the first, so none is
        // left over to free.
        for (int i = 0; configs && i < count && !m_visual; ++i) {
            XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
            if (visual) {
                m_config = configs[i];
                m_visual = visual;
            }
        }
        if (configs) XFree(configs);
    }
    if (!m_visual) {
        // A null m_config marks the old path from here on: no GLX window, no texture-from-pixmap,
        // and a context made from the visual alone.
        m_config = nullptr;
        int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, None};
        m_visual = glXChooseVisual(display, 0, attributes);
        if (!m_visual) throw GalleryException("No appropriate visual found");
    }
    return m_visual;
}

// Needs initVisualInfo to have run, since m_config steers most choices below and createDrawable
// uses m_visual. It leaves the context not current: the rendering thread does that through
// makeCurrent.
void GlxContext::initContext(Display* display, XVisualInfo* visual, unsigned long window, bool embedded) {
    m_display = display;
    m_window = window;
    m_embedded = embedded;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        // Registered before the first GLX call, so that an X error raised while the context is
        // made is printed by our handler instead of going to the one found at start.
        g_displays.insert(display);
    }
    int errorBase, eventBase;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        throw GalleryException("glxsimple: X server has no OpenGL GLX extension");
    const char* vendor = glXQueryServerString(display, visual->screen, GLX_VENDOR);
    const std::string vendorName = vendor ? vendor : "";

    typedef GLXContext (*CreateContextAttribs)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    auto createWithAttributes = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    // glXGetProcAddress may return an address for a function the server does not support, so the
    // result of the call is tested below as well.
    if (createWithAttributes && m_config) {
        const int version[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 0, None};
        m_context = createWithAttributes(display, m_config, nullptr, True, version);
    } else {
        m_context = glXCreateContext(display, visual, nullptr, True);
    }
    // Requests are buffered and errors arrive late. The round trip brings an error from the
    // context creation in now, before the result is judged.
    XSync(display, False);
    if (!m_context) {
        std::printf("Failed to create GL 3.0 context ... using old-style GLX context\n\n");
        // Second try, without asking for version 3.0. It needs a config too; without one the
        // failure is final.
        if (m_config) m_context = glXCreateNewContext(display, m_config, GLX_RGBA_TYPE, nullptr, True);
        if (!m_context) {
            std::fprintf(stderr, "src/GlxContext: 227: function initContext() in : Fail to create glx context\n");
            throw GalleryException("Fail to create glx context");
        }
    }

    // Texture-from-pixmap only where the extension is listed and both of
    // its entry points are there.
    const bool knownVendor = vendorName.find("ATI") == std::string::npos &&
                             vendorName.find("SGI") == std::string::npos;
    const bool listed = hasWord(glXQueryExtensionsString(display, visual->screen), "GLX_EXT_texture_from_pixmap");
    if (m_config && listed) {
        m_bindTexImage = reinterpret_cast<decltype(m_bindTexImage)>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXBindTexImageEXT")));
        m_releaseTexImage = reinterpret_cast<decltype(m_releaseTexImage)>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXReleaseTexImageEXT")));
    }
    const bool pixmapTextures = m_bindTexImage && m_releaseTexImage;
    // With "ATI" or "SGI" in the vendor string the mode stays undecided even if the extension
    // works, and one of the copying modes is chosen below. GALLERY_CAPTURE_MODE can still force
    // texture-from-pixmap there.
    m_captureMode = knownVendor && pixmapTextures ? TEXTURE_FROM_PIXMAP : UNDECIDED;

    // With a config, GL draws to a GLX window laid over the X window, which has to be destroyed
    // separately; otherwise it draws to the X window directly.
    m_glDrawable = m_config ? glXCreateWindow(display, m_config, window, nullptr) : window;
    if (!m_offscreen) XMapWindow(display, window);

    int shmMajor, shmMinor;
    Bool sharedPixmaps = False;
    const bool shm = XShmQueryExtension(display);
    if (m_captureMode == UNDECIDED) {
        if (!shm)
            m_captureMode = READ_IMAGE;
        else if (XShmQueryVersion(display, &shmMajor, &shmMinor, &sharedPixmaps) && sharedPixmaps)
            m_captureMode = XShmPixmapFormat(display) == ZPixmap ? SHARED_PIXMAP : SHARED_IMAGE;
        else
            m_captureMode = SHARED_IMAGE;
    }
    const int forced = forcedCaptureMode();
    // A forced mode that cannot work throws instead of falling back, so a wrong setting shows at
    // start and not at the first drawable. READ_IMAGE needs no extension and has no check.
    if (forced == TEXTURE_FROM_PIXMAP && !(pixmapTextures && m_config))
        throw GalleryException("Texture-from-pixmap is not available");
    if ((forced == SHARED_PIXMAP || forced == SHARED_IMAGE) && !shm)
        throw GalleryException("Shared memory is not available");
    if (forced >= 0) m_captureMode = forced;
}

bool GlxContext::makeCurrent() { return glXMakeCurrent(m_display, m_glDrawable, m_context); }

void GlxContext::gltInitOpenGL() {
    XWindowAttributes attributes;
    XGetWindowAttributes(m_display, m_window, &attributes);

    // Unhandled keys go to the outermost window of the same size.
    Window current = m_window;
    // Climbs from our window as long as the parent has exactly our size, and stops below the root.
    // Three nested windows of 800 x 600 in a 1024 x 768 frame give the outermost of the three. If
    // the direct parent already differs, the result is our own window and nothing is forwarded.
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, current, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        XWindowAttributes parentAttributes;
        if (!parent || parent == root || !XGetWindowAttributes(m_display, parent, &parentAttributes)) break;
        if (parentAttributes.width != attributes.width || parentAttributes.height != attributes.height) break;
        current = parent;
    }
    m_keyForwardWindow = current;

    if (m_swapIntervalWanted) {
        typedef int (*SwapInterval)(unsigned int);
        auto interval = reinterpret_cast<SwapInterval>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (!interval)
            interval = reinterpret_cast<SwapInterval>(
                glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        // An interval of 1 lets a swap wait for the next vertical refresh, which limits the frame
        // rate. Without either entry point the driver's setting stands.
        if (interval) interval(1);
    }
    m_gui->gltInit(m_display);
    m_wall->gltInitOpenGL();
    m_wall->reshape(attributes.x, attributes.y, attributes.width, attributes.height, m_gui->getBottomBarHeight());
    m_gui->reshape(attributes.x, attributes.y, attributes.width, attributes.height);
    m_wall->repaint();
    const bool npot = hasWord(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                              "GL_ARB_texture_non_power_of_two");
    // Without support for other sizes a texture's sides must be powers of two: 512 is one, 640 and
    // 385 are not.
    m_preferWidth = npot ? 640.0 : 512.0;
    m_preferHeight = npot ? 385.0 : 512.0;
}

void GlxContext::post(Runnable* item) {
    // From here the context owns the item: drainInbox deletes it after its run if it agrees, the
    // destructor deletes it unrun. It is pushed before the wake, so the woken thread finds it.
    m_inbox.push(item);
    requestFrame();
}

void GlxContext::requestFrame() {
    if (m_frameRequestFd < 0) return;
    // An eventfd takes exactly eight bytes and adds them to its counter.
    const uint64_t one = 1;
    // Fails only while the counter is full, which wakes the wait as well.
    const ssize_t written = write(m_frameRequestFd, &one, sizeof(one));
    (void)written;
}

void GlxContext::waitForFrameRequest(int timeoutMilliseconds) {
    // After the disposal the inbox waits for the destructor, not for a frame.
    if ((m_inbox.size() > 0 && !m_disposed) || m_disposeRequest) return;
    // The display's connection wakes it for X events; events another thread
    // has already read off it wait for the timeout.
    pollfd watched[2] = {{m_frameRequestFd, POLLIN, 0}, {m_display ? ConnectionNumber(m_display) : -1, POLLIN, 0}};
    // poll skips negative descriptors, so a failed eventfd or a missing display simply does not
    // wake it. One read sets the counter back to zero: five requests made since the last wait cost
    // one wake, not five.
    if (poll(watched, 2, timeoutMilliseconds) > 0 && (watched[0].revents & POLLIN)) {
        uint64_t requests = 0;
        const ssize_t taken = read(m_frameRequestFd, &requests, sizeof(requests));
        (void)taken;
    }
}

void GlxContext::activeMediaSource(MediaSource* source, bool) { m_wall->setMediaSource(source); }

void GlxContext::drainInbox() {
    // Only what was there when the frame began: an item that queues itself
    // runs again in the next frame.
    for (size_t left = m_inbox.size(); left > 0; --left) {
        Runnable* item = nullptr;
        if (!m_inbox.tryTake(item)) break;
        // A null item does not end the pass; the ones behind it still run.
        if (!item) continue;
        try {
            item->run();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Error in executing outside event:%s\n", error.what());
        }
        // An item that threw is done as well.
        if (item->isAutoDelete()) delete item;
    }
}

void GlxContext::zoom(double direction) {
    // A positive direction moves the camera nearer: at distance 10 with a zoom factor of 2,
    // zoom(1) gives 8 and zoom(-1) gives 12, before the limits apply.
    double distance = m_wall->getCameraDistance() - direction * m_wall->getCameraProfile().zoomFactor;
    distance = std::min(kMaxCameraDistance, std::max(m_wall->getMinCameraDistance(), distance));
    m_wall->setCameraDistance(distance);
}

void GlxContext::reshapeTo(double x, double y, double width, double height) {
    if (m_embedded) x = y = 0;
    m_wall->reshape(x, y, width, height, m_gui->getBottomBarHeight());
    m_gui->reshape(x, y, width, height);
}

bool GlxContext::gltDisplay(double elapsed, std::string& message) {
    if (m_disposeRequest && !m_disposed) {
        // The panels and the text-rendering thread use the wall's icon
        // manager, which the wall's disposal deletes.
        m_gui->gltDispose();
        m_wall->gltDisposeGL();
        // The context is released from this thread first; GLX puts off destroying a context that
        // is still current.
        glXMakeCurrent(m_display, None, nullptr);
        if (m_config && m_glDrawable) glXDestroyWindow(m_display, m_glDrawable);
        if (m_context) glXDestroyContext(m_display, m_context);
        // Both handles are cleared so that the destructor does not destroy them a second time.
        m_context = nullptr;
        m_glDrawable = 0;
        m_disposeRequest = false;
        m_disposed = true;
        return true;
    }
    // The wall's GL side, its icon manager and the panels are gone: a frame
    // pass after the disposal (the loop's last one, or one before the loop
    // sees its end) draws nothing and touches none of them.
    if (m_disposed) {
        // A repeated request is taken back here: left standing, it would make waitForFrameRequest
        // return at once every time and the loop would spin.
        m_disposeRequest = false;
        return false;
    }
    // While there is a message it is the only thing drawn. Posted items and X events stay in their
    // queues until a pass comes with an empty one.
    if (!message.empty()) {
        XWindowAttributes attributes;
        XGetWindowAttributes(m_display, m_window, &attributes);
        if (!m_gui->isInited()) m_gui->gltSafeInit();
        reshapeTo(attributes.x, attributes.y, attributes.width, attributes.height);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_gui->gltDisplay(elapsed, message);
        return true;
    }

    const CameraParameters camera = m_wall->getCamera();
    drainInbox();

    bool pressed = false, clicked = false;
    XEvent event;
    // Does not block, and takes only events of this window; those of other windows on the display
    // stay queued for whoever reads them.
    while (XCheckWindowEvent(m_display, m_window, kEventMask, &event)) {
        // Each event decides for itself where it goes on.
        bool forward = true, queueForWall = true;
        const double bottom = m_gui->getBottomBarHeight();
        switch (event.type) {
        case KeyPress:
            // A focused input of the user interface gets the key through dispatchEvent below;
            // acting on it here too would move the wall while someone types.
            if (m_gui->isHasFocus()) break;
            // An item whose player has the keys still closes with Escape, as
            // it does with a click beside it; the player never sees that key.
            if (m_wall->isIgnoreControl()) {
                if (getKeySymbol(event) != XK_Escape) break;
                queueForWall = false;
            }
            switch (getKeySymbol(event)) {
            case XK_Left: m_wall->goLeft(); break;
            case XK_Up: m_wall->goUp(); break;
            case XK_Right: m_wall->goRight(); break;
            case XK_Down: m_wall->goDown(); break;
            case XK_Return: m_wall->showLastPickMedia(); break;
            case XK_Escape:
                // Escape goes back one step at a time: it first leaves a selected item, and only
                // when the wall has nothing to leave does it open the side menu.
                if (!m_wall->gotoWallExploringMode()) {
                    m_wall->mouseOut();
                    m_gui->showSideMenu();
                }
                break;
            case XK_equal:
            case XK_KP_Add: zoom(1); break;
            case XK_minus:
            case XK_KP_Subtract: zoom(-1); break;
            default:
                if (m_keyForwardWindow && m_keyForwardWindow != m_window && !m_embedded) {
                    event.xkey.window = m_keyForwardWindow;
                    XSendEvent(m_display, m_keyForwardWindow, True, NoEventMask, &event);
                    // The key now belongs to the outer window. Forwarding it to the user
                    // interface, the listener and the wall as well would handle it twice.
                    forward = false;
                }
            }
            break;
        case ButtonPress:
        case ButtonRelease: {
            // The user interface lies over the wall and is asked first. What it takes neither
            // changes the wall's buttons nor reaches the wall's event queue.
            if (m_gui->isTouched(Point3(event.xbutton.x, event.xbutton.y, 0), event)) {
                queueForWall = false;
                break;
            }
            const bool press = event.type == ButtonPress;
            switch (event.xbutton.button) {
            case Button1:
                // Tracks a press and its release within one pass, because by drawing time the wall
                // would only see the button up. Press and release together set clicked; a release
                // whose press came in an earlier pass does not, as the wall has already been drawn
                // with the button down.
                m_wall->setLeftButtonPressed(press, event.xbutton.time);
                if (press)
                    pressed = true;
                else if (pressed)
                    clicked = true;
                break;
            case Button3: m_wall->setRightButtonPressed(press); break;
            case Button4: if (press) zoom(1); break;
            case Button5: if (press) zoom(-1); break;
            }
            break;
        }
        case MotionNotify:
            if (m_gui->isTouched(Point3(event.xmotion.x, event.xmotion.y, 0), event))
                queueForWall = false;
            else
                m_wall->setPointerLocation(event.xmotion.x, event.xmotion.y, bottom);
            break;
        case ConfigureNotify:
            // The mask includes SubstructureNotify, so the size may be that of a child window.
            // Such an event must not reshape the gallery and is not passed on; it only causes a
            // repaint.
            if (event.xconfigure.window == m_window)
                reshapeTo(event.xconfigure.x, event.xconfigure.y, event.xconfigure.width, event.xconfigure.height);
            else
                forward = false;
            post(new RepaintEvent(m_wall, this));
            break;
        case Expose:
            post(new RepaintEvent(m_wall, this));
            break;
        default:
            break;
        }
        m_wall->repaint();
        if (!forward) continue;
        m_gui->dispatchEvent(event);
        if (m_listener) m_listener->windowXEventDispatched(event);
        if (queueForWall) m_wall->pushPendingXEvent(event);
    }

    const bool wallWants = m_wall->isUpdateView();
    // Both are asked before the test, so the user interface gets its elapsed time even when the
    // wall alone would call for the frame.
    const bool guiWants = m_gui->isNeedRepaint(elapsed);
    if (!wallWants && !guiWants) return false;
    // Cleared before drawing, so that a repaint asked for during the drawing counts for the next
    // frame.
    m_wall->clearRepaint();
    // Holds the button down for this one drawing, so that a click that began and ended between two
    // frames is still noticed; it is let go right after.
    if (clicked) m_wall->setLeftButtonHeld(true);
    const double bottom = m_gui->getBottomBarHeight();
    // GL counts from the lower edge, so the wall's view starts above the bottom bar: with a height
    // of 600 and a bar of 80 it is 520 high and begins at 80. The user interface then gets the
    // full area back.
    const int wallHeight = static_cast<int>(camera.height - bottom);
    if (static_cast<int>(camera.width) > 0 && wallHeight > 0)
        glViewport(static_cast<int>(camera.x), static_cast<int>(camera.y + bottom), static_cast<int>(camera.width),
                   wallHeight);
    m_wall->gltDisplay(elapsed);
    if (clicked) m_wall->setLeftButtonHeld(false);
    if (static_cast<int>(camera.width) > 0 && static_cast<int>(camera.height) > 0)
        glViewport(static_cast<int>(camera.x), static_cast<int>(camera.y), static_cast<int>(camera.width),
                   static_cast<int>(camera.height));
    m_gui->gltDisplay(elapsed, message);
    if (m_offscreen)
        m_offscreen->gltCapture(static_cast<int>(camera.width), static_cast<int>(camera.height));
    else if (m_swapBuffers)
        glXSwapBuffers(m_display, m_glDrawable);
    return true;
}

// Index 0 is the symbol without Shift. A plus sign typed with Shift on the equals key therefore
// arrives as XK_equal, which is why that key zooms in.
unsigned long GlxContext::getKeySymbol(XEvent& event) { return XLookupKeysym(&event.xkey, 0); }

void GlxContext::notifyRepaint(unsigned int, void*) {
    post(new RepaintEvent(m_wall, this));
    m_wall->repaint();
}

void GlxContext::notifyResize() {
    // Before initContext there is no window to measure; gltInitOpenGL reads the size itself later.
    if (m_display) post(new ResizeEvent(m_display, m_window, m_wall, m_gui.get()));
}

// --- drawables ---

void* GlxContext::createDrawable(int width, int height) {
    if (width < 1 || height < 1 || !m_display) return nullptr;
    DisplayLock displayLock(m_display);
    std::lock_guard<std::mutex> lock(m_drawableLock);
    std::unique_ptr<PixmapItem> item(new PixmapItem());
    item->width = width;
    item->height = height;
    const unsigned int depth = static_cast<unsigned int>(m_visual->depth);
    auto attachSegment = [&]() -> bool {
        // A private segment, gone once both sides have it attached.
        item->shm = new XShmSegmentInfo();
        // Four bytes per pixel: 640 x 385 needs 985600 bytes. The cast comes first so that the
        // product is computed in size_t and does not overflow an int.
        item->shm->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(width) * height * 4, IPC_CREAT | 0600);
        if (item->shm->shmid < 0) return false;
        item->shm->shmaddr = static_cast<char*>(shmat(item->shm->shmid, nullptr, 0));
        if (item->shm->shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(item->shm->shmid, IPC_RMID, nullptr);
            return false;
        }
        item->shm->readOnly = False;
        const bool attached = XShmAttach(m_display, item->shm);
        // The attach request must have reached the server before the segment is marked for
        // removal, or the server could come too late for it. Once marked, the memory disappears
        // with the last detach, even if the process crashes.
        XSync(m_display, False);
        shmctl(item->shm->shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(item->shm->shmaddr);
            return false;
        }
        return true;
    };
    // Frees only our record; attachSegment has already given up the segment itself when it returns
    // false.
    auto dropSegment = [&] {
        delete item->shm;
        item->shm = nullptr;
    };

    switch (m_captureMode) {
    case TEXTURE_FROM_PIXMAP: {
        if (depth != 24 && depth != 32) throw GalleryException("Unknow depth in creating GLXPixmap!");
        item->pixmap = XCreatePixmap(m_display, m_window, width, height, depth);
        // The texture format must fit the pixmap's depth: 24 bits have no alpha, 32 bits do.
        const int attributes[] = {GLX_TEXTURE_TARGET_EXT, GLX_TEXTURE_2D_EXT, GLX_TEXTURE_FORMAT_EXT,
                                  depth == 24 ? GLX_TEXTURE_FORMAT_RGB_EXT : GLX_TEXTURE_FORMAT_RGBA_EXT, None};
        item->glxPixmap = glXCreatePixmap(m_display, m_config, item->pixmap, attributes);
        break;
    }
    case SHARED_PIXMAP:
        if (!attachSegment()) {
            dropSegment();
            return nullptr;
        }
        item->pixmap = XShmCreatePixmap(m_display, m_window, item->shm->shmaddr, item->shm, width, height, depth);
        break;
    case SHARED_IMAGE:
        if (!attachSegment()) {
            dropSegment();
            return nullptr;
        }
        // The image is only a description of the segment. Players draw to the ordinary pixmap made
        // next, and capture copies that into the segment.
        item->image = XShmCreateImage(m_display, m_visual->visual, depth, ZPixmap, item->shm->shmaddr, item->shm,
                                      width, height);
        item->pixmap = XCreatePixmap(m_display, m_window, width, height, depth);
        break;
    case READ_IMAGE:
        item->pixmap = XCreatePixmap(m_display, m_window, width, height, depth);
        break;
    default:
        throw GalleryException("Unknow pixmap render mode!");
    }
    GC gc = DefaultGC(m_display, m_visual->screen);
    // A new pixmap has undefined contents; all bits set makes it white until a player draws.
    XSetForeground(m_display, gc, ~0UL);
    XFillRectangle(m_display, item->pixmap, gc, 0, 0, width, height);
    // Makes sure that the pixmap exists on the server before its id is handed out, since a player
    // may use it over a connection of its own.
    XSync(m_display, False);
    const unsigned long id = item->pixmap;
    m_drawables[id] = item.release();
    // The handle is the pixmap's X id in pointer form. It must not be dereferenced, and is looked
    // up in m_drawables on each use.
    return reinterpret_cast<void*>(id);
}

void GlxContext::freeItem(PixmapItem* item) {
    if (item->glxPixmap) {
        if (m_releaseTexImage) m_releaseTexImage(m_display, item->glxPixmap, GLX_FRONT_LEFT_EXT);
        glXDestroyPixmap(m_display, item->glxPixmap);
    }
    if (item->shm) {
        // The server lets go first, then the image and pixmap are freed, and only after the XSync
        // is our own mapping removed: until then the server may still have requests that use the
        // segment.
        XShmDetach(m_display, item->shm);
        if (item->image) XDestroyImage(item->image);
        XFreePixmap(m_display, item->pixmap);
        XSync(m_display, False);
        shmdt(item->shm->shmaddr);
        delete item->shm;
    } else {
        if (item->image) XDestroyImage(item->image);
        XFreePixmap(m_display, item->pixmap);
    }
    delete item;
}

void GlxContext::freeDrawable(void* drawable) {
    if (!drawable || !m_display) return;
    DisplayLock displayLock(m_display);
    std::unique_lock<std::mutex> lock(m_drawableLock);
    auto found = m_drawables.find(reinterpret_cast<unsigned long>(drawable));
    if (found == m_drawables.end()) return;
    // A capture of it may be running outside the lock.
    PixmapItem* item = found->second;
    m_captureDone.wait(lock, [&] { return !item->capturing; });
    m_drawables.erase(reinterpret_cast<unsigned long>(drawable));
    freeItem(item);
}

// Returns the same handle only if the size matches exactly. Otherwise the old pixmap and its
// picture are gone, and callers must use the returned handle, which is null if the new one cannot
// be made.
void* GlxContext::ensureDrawableSize(void* drawable, int width, int height) {
    {
        // The block ends the lock before freeDrawable and createDrawable, which take the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_drawableLock);
        auto found = m_drawables.find(reinterpret_cast<unsigned long>(drawable));
        if (found != m_drawables.end() && found->second->width == width && found->second->height == height)
            return drawable;
    }
    // The new size replaces the drawable.
    freeDrawable(drawable);
    return createDrawable(width, height);
}

size_t GlxContext::getDrawableCount() {
    std::lock_guard<std::mutex> lock(m_drawableLock);
    return m_drawables.size();
}

// Loads the pixmap's picture into the texture. The caller must have the GL context current and
// hold the display's lock; false means that no picture was loaded.
bool GlxContext::capture(PixmapItem& item, unsigned int texture) {
    auto setUp = [&] {
        glBindTexture(GL_TEXTURE_2D, texture);
        ILTexImageGenerator::gltSetUploadState(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    };
    // A pixmap of depth 24 has a pad byte that players leave as it is: its
    // picture is opaque.
    const GLint internalFormat = m_visual->depth < 25 ? GL_RGB : GL_RGBA;
    switch (m_captureMode) {
    case TEXTURE_FROM_PIXMAP:
        glBindTexture(GL_TEXTURE_2D, texture);
        m_bindTexImage(m_display, item.glxPixmap, GLX_FRONT_LEFT_EXT, nullptr);
        // GL's default minifying filter expects mipmaps. Only one level is bound here, and without
        // this the texture would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return true;
    case SHARED_PIXMAP:
        // Waits until the server has carried out the drawing sent on this connection; the upload
        // then reads its result straight from the shared memory.
        XSync(m_display, False);
        setUp();
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, item.width, item.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     item.shm->shmaddr);
        return true;
    case SHARED_IMAGE:
    case READ_IMAGE: {
        XImage* image;
        if (m_captureMode == SHARED_IMAGE) {
            if (!XShmGetImage(m_display, item.pixmap, item.image, 0, 0, AllPlanes)) return false;
            image = item.image;
        } else {
            image = XGetImage(m_display, item.pixmap, 0, 0, item.width, item.height, AllPlanes, ZPixmap);
            if (!image) return false;
        }
        // Rows as the server lays them out.
        const int bytesPerPixel = image->bits_per_pixel / 8;
        bool done = bytesPerPixel == 2 || bytesPerPixel == 3 || bytesPerPixel == 4;
        if (done) {
            setUp();
            // GL wants the row length in pixels, the image gives it in bytes with padding. A row
            // of 101 pixels at 2 bytes takes 202 bytes, padded to 204, which makes 102. With 101
            // assumed, each row would start further off and the picture would slant.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, image->bytes_per_line / bytesPerPixel);
            if (bytesPerPixel == 4)
                glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, item.width, item.height, 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, image->data);
            else if (bytesPerPixel == 3)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, item.width, item.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             image->data);
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, item.width, item.height, 0, GL_RGB,
                             GL_UNSIGNED_SHORT_5_6_5, image->data);
            // The setting belongs to the GL context, not to this texture; left in place it would
            // skew later uploads of other widths.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        // XGetImage makes a new image per call, which has to be freed here. The shared image
        // belongs to the item and is used again for the next capture.
        if (m_captureMode == READ_IMAGE) XDestroyImage(image);
        return done;
    }
    default:
        throw GalleryException("Unknow pixmap render mode");
    }
}

void GlxContext::bindDrawable(DrawableItem* owner, void* drawable, unsigned int, unsigned int texture) {
    if (!drawable) return;
    PixmapItem* item;
    {
        std::lock_guard<std::mutex> lock(m_drawableLock);
        auto found = m_drawables.find(reinterpret_cast<unsigned long>(drawable));
        if (found == m_drawables.end()) return;
        item = found->second;
        item->owner = owner;
        // Each way out of this method has to go through finish: an item left marked would keep
        // freeDrawable and the destructor waiting forever.
        item->capturing = true;
    }
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> lock(m_drawableLock);
            item->capturing = false;
        }
        m_captureDone.notify_all();
    };
    // Only goes into the log text, to tell the capture modes apart; both image modes share 1168.
    const int line = m_captureMode == TEXTURE_FROM_PIXMAP ? 1102 : m_captureMode == SHARED_PIXMAP ? 1202 : 1168;
    try {
        DisplayLock displayLock(m_display);
        if (!capture(*item, texture))
            std::fprintf(stderr,
                         "src/GlxContext: %d: In member function 'bindDrawable': Unknow error in capture drawable image!\n",
                         line);
    } catch (const GalleryException&) {
        // An unknown capture mode goes on to the caller. The drawable is then not given back to
        // its owner; all other failures are only logged and do give it back.
        finish();
        throw;
    } catch (...) {
        std::fprintf(stderr,
                     "src/GlxContext: %d: In member function 'bindDrawable': Unknow error in capture drawable image!\n",
                     line);
    }
    finish();
    // Comes after finish, because an owner that frees the drawable within this call would
    // otherwise wait for a flag this very thread has yet to lower. A failed capture returns the
    // drawable as well, so the player does not run out of them.
    if (owner) owner->returnDrawableToReadyQueue(drawable);
}

}  // namespace gallery
}  // namespace orbilan
