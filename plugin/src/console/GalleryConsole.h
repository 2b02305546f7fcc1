// The one object the host drives the gallery through: it owns the icon
// set, the wall and the GLX context, runs the render thread, and passes the
// renderer's events on to the host's listeners.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/FramePacer.h"
#include "interfaces/RendererEventListener.h"
#include "interfaces/Vectormath.h"
#include "model/IconSet.h"

namespace orbilan {
namespace gallery {

class GalleryEventListener;
class GlWallComposer;
class GlxContext;
class MediaSource;
class PanelFactory;
class SearchMenuModel;
class UserMenuListModel;

class GalleryConsole : public RendererEventListener {
public:
    typedef std::map<std::string, std::string> StringMap;

    // The clock is the render thread's (a test's stands in).
    explicit GalleryConsole(FramePacer::Clock clock = FramePacer::monotonicNanoseconds);
    virtual ~GalleryConsole();
    GalleryConsole(const GalleryConsole&) = delete;
    GalleryConsole& operator=(const GalleryConsole&) = delete;

    // (Re)starts the render thread; the host has made the GLX context.
    void start();
    // Ends the render thread, which releases the GL resources first.
    void dispose();
    void clear();
    bool isRunning() const { return m_running; }

    IconSet& getIconSet() { return m_icons; }
    GlWallComposer* getWall() const { return m_wall.get(); }
    GlxContext* getGlxContext() const { return m_context.get(); }
    void setTargetFrameRate(double rate) { m_targetRate = rate; }
    double getTargetFrameRate() const { return m_targetRate; }
    // The rate the render thread has reached.
    double getFrameRate() const { return m_rate.load(); }
    uint64_t getFrameCount() const { return m_frames.load(); }
    void addGalleryEventListener(GalleryEventListener* listener) { m_listeners.insert(listener); }

    void setApplicationPath(const std::string& path);
    std::string getApplicationPath() const { return m_applicationPath; }
    void setGlobalResourceSource(GlobalResourceSource* source) { m_resources = source; }
    void setPropertiesMap(const StringMap& properties);
    void setMessageMap(const StringMap& messages);
    void activeMediaSource(MediaSource* source, unsigned char unused);
    void setWallPath(const std::vector<Vectormath::Aos::Point3>& path);
    // The wall's row count after the change; 0 without a wall.
    unsigned int setImageWallRows(unsigned int rows);

    // --- RendererEventListener ---
    void requestResource(unsigned int resourceId) override;
    void getReadyResourceList(std::list<UUID*>& ready) override;
    void windowXEventDispatched(const _XEvent& event) override;
    void mediaSourceActivated(const MediaSource* previous, const MediaSource* current) override;
    void backgroundImageLoadFailed(MediaInformation* information) override;
    void propertyChanged(const std::string& key, const std::string& value) override;
    void slideShowModeChanged(unsigned char mode) override;

private:
    void render();
    void stopThread();
    // Render thread: waits out a frame's rest, or less when the thread is
    // told to stop.
    void pauseWhileRunning(int64_t nanoseconds);
    template <typename Call>
    void dispatch(const char* what, Call call);

    std::atomic<bool> m_running{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopWake;
    double m_targetRate = 120.0;
    std::atomic<double> m_rate{120.0};
    std::atomic<uint64_t> m_frames{0};
    FramePacer::Clock m_clock;
    std::thread m_renderThread;
    std::set<GalleryEventListener*> m_listeners;
    std::string m_applicationPath;
    GlobalResourceSource* m_resources = nullptr;
    IconSet m_icons;
    StringMap m_properties;
    StringMap m_messages;
    std::unique_ptr<PanelFactory> m_panels;
    std::unique_ptr<GlWallComposer> m_wall;
    std::unique_ptr<GlxContext> m_context;
};

}  // namespace gallery
}  // namespace orbilan
