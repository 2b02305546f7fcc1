// What every overlay panel does the same way: events queued on the render
// thread and handled when the text-rendering thread paints, a repaint flag,
// the panel lock over the pixel buffer and the new-surface flag that hands a
// finished picture to the render thread, which uploads and draws it.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "interfaces/BlockingQueue.h"

namespace orbilan {
namespace gallery {

struct CameraParameters;
class GltPangoCairoRender;

class PanelProtocol {
public:
    // A new panel asks to be painted before it is first drawn, unless it
    // says otherwise.
    explicit PanelProtocol(bool paintFirst = true);
    PanelProtocol(const PanelProtocol&) = delete;
    PanelProtocol& operator=(const PanelProtocol&) = delete;

    // Any thread.
    void repaint() { m_repaint = true; }
    bool isRepaintRequested() const { return m_repaint; }
    // Render thread: a copy of the event waits for the next paint.
    void queueEvent(const XEvent& event) { m_events.push(event); }
    bool hasQueuedEvents() const { return !m_events.isEmpty(); }
    // A repaint was asked for or an event waits.
    bool isPaintWanted() const { return m_repaint || hasQueuedEvents(); }
    bool hasNewSurface() const { return m_newSurface; }

    // For panels that paint in steps of their own, on the text-rendering
    // thread: the oldest queued event, if any; the repaint flag cleared
    // before a paint; the finished picture flagged under the panel lock.
    bool takeEvent(XEvent& event) { return m_events.tryTake(event); }
    void clearRepaint() { m_repaint = false; }
    void flagNewSurface() { m_newSurface = true; }

    // Text-rendering thread: hands each queued event to handleEvent (no lock
    // held), clears the repaint flag, then under the panel lock and the
    // pango-cairo lock sizes the surface to width x height and calls paint.
    // A repaint asked for from then on is kept for the next pass.
    void ugtPaint(GltPangoCairoRender& surface, int width, int height,
                  const std::function<void(const XEvent&)>& handleEvent,
                  const std::function<void()>& paint);
    // The steps of ugtPaint, for panels that do more between them (with
    // clearRepaint between the two).
    void drainEvents(const std::function<void(const XEvent&)>& handleEvent);
    void paintSurface(GltPangoCairoRender& surface, int width, int height,
                      const std::function<void()>& paint);

    // The drawn area of a panel and the size of its picture's texture.
    struct Sizes {
        double drawnWidth, drawnHeight;
        int textureWidth, textureHeight;
    };
    // Render thread: uploads a new picture at textureWidth x textureHeight
    // (nothing when a side is below 1) and draws the drawn area of the
    // texture with its top-left corner at the panel position (x, y), window
    // pixels from the top left, stretched by the scale.
    void gltUploadAndDraw(GltPangoCairoRender& surface, const CameraParameters& camera, double x,
                          double y, double drawnWidth, double drawnHeight, int textureWidth,
                          int textureHeight, double scaleX = 1.0, double scaleY = 1.0);
    // The same with the sizes read under the panel lock, for sizes that the
    // text-rendering thread sets while it paints.
    void gltUploadAndDraw(GltPangoCairoRender& surface, const CameraParameters& camera, double x,
                          double y, const std::function<Sizes()>& sizes, double scaleX = 1.0,
                          double scaleY = 1.0);

    // The panel lock, for whoever must keep the panel's picture still.
    void lock() { m_lock.lock(); }
    void unlock() { m_lock.unlock(); }

private:
    std::atomic<bool> m_repaint;
    BlockingQueue<XEvent> m_events;
    std::mutex m_lock;
    // Written under the panel lock; read without it by isHasNewSurface.
    std::atomic<bool> m_newSurface{false};
    int m_uploadedWidth = 0;
    int m_uploadedHeight = 0;
};

// A panel's error line on standard error: "source: line: In member function
// 'function': message".
void writePanelError(const char* source, int line, const char* function, const std::string& message);
// Runs a panel's paint; a failure becomes the line "Unknow error in updating
// <panel>!" of ugtUpdate, and the text-rendering thread goes on.
void paintReportingFailure(const char* source, int line, const char* panel, const std::function<void()>& paint);

}  // namespace gallery
}  // namespace orbilan
