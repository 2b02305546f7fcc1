/*
 * Passes renderer events on to the recording listener, and resource calls to the source if there
 * is one. holdActivations and mediaSourceActivated form a gate: while m_hold is set, an arriving
 * activation blocks its thread on m_released until the hold is lifted. m_lock guards both flags.
 */
#include "RecordingRendererListener.h"

namespace gallery_test {

using namespace orbilan::gallery;

RecordingRendererListener::RecordingRendererListener(RecordingGalleryEventListener& events,
                                                     GlobalResourceSource* resources)
    : m_events(events), m_resources(resources) {}

void RecordingRendererListener::holdActivations(bool hold) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_hold = hold;
    // Also called when a hold begins; a waiter woken then finds m_hold still set and goes on
    // waiting.
    m_released.notify_all();
}

bool RecordingRendererListener::isActivationWaiting() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waiting;
}

void RecordingRendererListener::requestResource(unsigned int resourceId) {
    // Without a source the request is dropped, and getReadyResourceList leaves the list as it was.
    if (m_resources) m_resources->requestResource(resourceId);
}

void RecordingRendererListener::getReadyResourceList(std::list<UUID*>& ready) {
    if (m_resources) m_resources->getReadyResourceList(ready);
}

void RecordingRendererListener::windowXEventDispatched(const _XEvent& event) {
    m_events.windowXEventDispatched(event);
}

void RecordingRendererListener::mediaSourceActivated(const MediaSource* previous,
                                                     const MediaSource* current) {
    // Recorded before the gate, so a test can see the line while the activation is still held.
    m_events.mediaSourceActivated(previous, current);
    std::unique_lock<std::mutex> lock(m_lock);
    // Set under the lock that wait gives up only once the thread is waiting, so a true
    // isActivationWaiting means the thread has reached the gate. Without a hold it stays false and
    // wait returns at once.
    m_waiting = m_hold;
    m_released.wait(lock, [this] { return !m_hold; });
    m_waiting = false;
}

void RecordingRendererListener::backgroundImageLoadFailed(MediaInformation* information) {
    m_events.backgroundImageLoadFailed(information);
}

void RecordingRendererListener::propertyChanged(const std::string& key, const std::string& value) {
    m_events.propertyChanged(key, value);
}

void RecordingRendererListener::slideShowModeChanged(unsigned char mode) {
    m_events.slideShowModeChanged(mode);
}

}  // namespace gallery_test
