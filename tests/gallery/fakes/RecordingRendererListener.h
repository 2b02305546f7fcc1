// The console's side of the wall for tests: the renderer events go to a
// RecordingGalleryEventListener (one line each), resources to an optional
// resource source. Activations can be held back to keep the wall's event
// thread busy inside a source switch.
#pragma once

#include <condition_variable>
#include <mutex>

#include "RecordingGalleryEventListener.h"
#include "interfaces/RendererEventListener.h"

namespace gallery_test {

class RecordingRendererListener : public orbilan::gallery::RendererEventListener {
public:
    explicit RecordingRendererListener(RecordingGalleryEventListener& events,
                                       orbilan::gallery::GlobalResourceSource* resources = nullptr);

    // While held, mediaSourceActivated records its line and then waits.
    void holdActivations(bool hold);
    // True once an activation is waiting.
    bool isActivationWaiting();

    void requestResource(unsigned int resourceId) override;
    void getReadyResourceList(std::list<orbilan::gallery::UUID*>& ready) override;
    void windowXEventDispatched(const _XEvent& event) override;
    void mediaSourceActivated(const orbilan::gallery::MediaSource* previous,
                              const orbilan::gallery::MediaSource* current) override;
    void backgroundImageLoadFailed(orbilan::gallery::MediaInformation* information) override;
    void propertyChanged(const std::string& key, const std::string& value) override;
    void slideShowModeChanged(unsigned char mode) override;

private:
    RecordingGalleryEventListener& m_events;
    orbilan::gallery::GlobalResourceSource* m_resources;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_hold = false;
    bool m_waiting = false;
};

}  // namespace gallery_test
