/*
 * Builds the wall and the GLX context, draws them from a render thread and relays their events to
 * the registered listeners. start() launches render(), which loops over gltDisplay() while
 * m_running is set and paces itself with a FramePacer. dispose() asks the context to release its
 * resources, then stops and joins the thread, so the thread's last gltDisplay() call comes after
 * that request. m_running, m_rate and m_frames are atomics because the render thread and the host
 * both use them.
 */
#include "console/GalleryConsole.h"

#include <glib-object.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>

#include "glx/GlxContext.h"
#include "gui/PanelFactory.h"
#include "interfaces/GalleryEventListener.h"
#include "model/GalleryException.h"
#include "wall/GlWallComposer.h"

namespace orbilan {
namespace gallery {

namespace {
std::once_flag g_typeSystem;
}  // namespace

// The order follows the raw pointers: the wall takes the icon set, and the context takes the wall,
// the icons and the panels, so each must exist before it is passed on.
GalleryConsole::GalleryConsole(FramePacer::Clock clock) : m_clock(std::move(clock)) {
    // The type system starts by itself since GLib 2.36.
    std::call_once(g_typeSystem, [] {
#if !GLIB_CHECK_VERSION(2, 36, 0)
        g_type_init();
#endif
    });
    m_panels.reset(new GalleryPanelFactory());
    m_wall.reset(new GlWallComposer(&m_icons));
    m_wall->setPropertiesMap(&m_properties);
    m_wall->setRenderEventListener(this);
    m_context.reset(new GlxContext(m_wall.get(), &m_icons, this, m_panels.get()));
}

// The render thread is joined first because it draws through m_context; the context goes before
// the wall because it was built with a plain pointer to it.
GalleryConsole::~GalleryConsole() {
    clear();
    dispose();
    // The wall's threads end before the context they lend drawables from.
    m_wall->stopRequestThread();
    m_wall->stopMediaSourceEventThread();
    m_context.reset();
    m_wall.reset();
}

void GalleryConsole::stopThread() {
    {
        // Cleared under the lock so that the render thread cannot test the flag, miss the
        // notification and then sleep its full time in pauseWhileRunning().
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_running = false;
    }
    m_stopWake.notify_all();
    if (!m_renderThread.joinable()) return;
    // m_stopWake does not reach a thread that is in the context's waitForFrameRequest(), so a
    // frame is requested as well before the join.
    m_context->requestFrame();
    try {
        m_renderThread.join();
    } catch (const std::system_error&) {
        throw GalleryException("ERROR; return code from pthread_join()");
    }
}

void GalleryConsole::start() {
    // An earlier thread must be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    stopThread();
    // Set before the thread exists, or render() could find it false and leave its loop at once.
    m_running = true;
    try {
        m_renderThread = std::thread(&GalleryConsole::render, this);
    } catch (const std::system_error&) {
        m_running = false;
        throw GalleryException("Failed to create new thread");
    }
}

void GalleryConsole::dispose() {
    if (!m_running) return;
    m_context->requestDispose();
    stopThread();
}

void GalleryConsole::clear() {
    if (m_wall) m_wall->clear();
}

void GalleryConsole::render() {
    FramePacer pacer(m_targetRate, m_clock);
    std::string message;
    // Gives the error loop below a pause even if the set-up throws before any frame: at a rate of
    // 120 it is 8.3 ms.
    int64_t sleep = static_cast<int64_t>(1e9 / pacer.getRate());
    try {
        if (!m_context->makeCurrent()) throw GalleryException("Fail to make the glx context current");
        m_context->gltInitOpenGL();
        while (m_running) {
            const double elapsed = pacer.beginFrame();
            const bool drawn = m_context->gltDisplay(elapsed, message);
            ++m_frames;
            // The wait is 1000 / 10 = 100 ms. endFrame() is skipped, so idle passes leave the rate
            // alone, and the next beginFrame() counts the wait in full because it is below the
            // 0.25 s limit.
            if (!drawn) {
                // Nothing wanted a frame: sleep until something may, or for
                // the longest interval, so that the panels' timers still run.
                m_context->waitForFrameRequest(static_cast<int>(1000 / FramePacer::kMinRate));
                continue;
            }
            sleep = pacer.endFrame();
            m_rate = pacer.getRate();
            if (sleep > 0) pauseWhileRunning(sleep);
        }
    } catch (const GalleryException& error) {
        message = std::string("Error in rendering thread:") + error.what();
    } catch (...) {
        message = "Unknow error in rendering thread";
    }
    if (!message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
        try {
            // After an error the thread stays and shows the message until it is stopped. The pause
            // is at least 1 ms, since sleep is 0 after a slow frame and the loop would otherwise
            // spin.
            while (m_running) {
                m_context->gltDisplay(1.0, message);
                pauseWhileRunning(std::max<int64_t>(sleep, 1000000));
            }
        } catch (...) {
            std::fprintf(stderr, "Unknow error in rendering thread\n");
        }
    }
    // The closing call is made after a normal stop and after an error alike, with an empty
    // message.
    message.clear();
    try {
        m_context->gltDisplay(1.0, message);
    } catch (...) {
        std::fprintf(stderr, "Unknow error in rendering thread\n");
    }
}

void GalleryConsole::pauseWhileRunning(int64_t nanoseconds) {
    std::unique_lock<std::mutex> lock(m_stopLock);
    // The condition is tested before the first wait, so a stop that came earlier returns
    // immediately.
    m_stopWake.wait_for(lock, std::chrono::nanoseconds(nanoseconds), [this] { return !m_running; });
}

void GalleryConsole::setApplicationPath(const std::string& path) {
    m_applicationPath = path;
    m_wall->setApplicationPath(path);
    m_context->setApplicationPath(path);
}

void GalleryConsole::setPropertiesMap(const StringMap& properties) {
    if (&properties != &m_properties) m_properties = properties;
    m_wall->setPropertiesMap(&m_properties);
}

void GalleryConsole::setMessageMap(const StringMap& messages) {
    if (&messages != &m_messages) m_messages = messages;
    m_wall->setMessageMap(&m_messages);
}

// Despite its name the last argument is used: any nonzero value reaches the context as true.
void GalleryConsole::activeMediaSource(MediaSource* source, unsigned char unused) {
    m_context->activeMediaSource(source, unused != 0);
}

void GalleryConsole::setWallPath(const std::vector<Vectormath::Aos::Point3>& path) {
    if (m_wall) m_wall->setWallPath(path);
}

unsigned int GalleryConsole::setImageWallRows(unsigned int rows) {
    if (!m_wall) return 0;
    m_wall->setWallHeight(rows);
    // Read back from the wall instead of returning the requested number.
    return m_wall->getWallHeight();
}

void GalleryConsole::requestResource(unsigned int resourceId) {
    if (m_resources) m_resources->requestResource(resourceId);
}

void GalleryConsole::getReadyResourceList(std::list<UUID*>& ready) {
    if (m_resources) m_resources->getReadyResourceList(ready);
}

// The try surrounds the whole loop: a listener that throws ends the delivery of this event to
// those after it, but the exception does not reach the renderer. Listeners are kept in a set, so
// one added twice is called once, and the order is that of their addresses.
template <typename Call>
void GalleryConsole::dispatch(const char* what, Call call) {
    try {
        for (GalleryEventListener* listener : m_listeners) call(listener);
    } catch (...) {
        std::fprintf(stderr, "src/GalleryConsole: %s\n", what);
    }
}

void GalleryConsole::windowXEventDispatched(const _XEvent& event) {
    dispatch("windowXEventDispatched() in 164 : Error in dispatch  windowXEventDispatched event",
             [&](GalleryEventListener* l) { l->windowXEventDispatched(event); });
}

void GalleryConsole::mediaSourceActivated(const MediaSource* previous, const MediaSource* current) {
    dispatch("mediaSourceActivated() in 152 : Error in dispatch mediaSourceActivated event",
             [&](GalleryEventListener* l) { l->mediaSourceActivated(previous, current); });
}

void GalleryConsole::backgroundImageLoadFailed(MediaInformation* information) {
    dispatch("backgroundImageLoadFailed() : Error in dispatch backgroundImageLoadFailed event",
             [&](GalleryEventListener* l) { l->backgroundImageLoadFailed(information); });
}

void GalleryConsole::propertyChanged(const std::string& key, const std::string& value) {
    dispatch("propertyChanged() in 381 : Error in dispatch propertiyChanged event",
             [&](GalleryEventListener* l) { l->propertyChanged(key, value); });
}

void GalleryConsole::slideShowModeChanged(unsigned char mode) {
    dispatch("slideShowModeChanged() : Error in dispatch slideShowModeChanged event",
             [&](GalleryEventListener* l) { l->slideShowModeChanged(mode); });
}

}  // namespace gallery
}  // namespace orbilan
