/*
 * Turns gallery events into lines of text that a test can read, count or wait for. The event
 * handlers only format their line and pass it to record, which stores it, echoes it to the
 * optional stream and wakes the waiting threads. The readers share m_lock with record, so events
 * may arrive on another thread than the test's. Lines pile up until clear.
 */
#include "RecordingGalleryEventListener.h"

#include <X11/Xlib.h>

#include <chrono>

#include "interfaces/MediaSource.h"
#include "model/MediaInformation.h"

namespace gallery_test {

using namespace orbilan::gallery;

namespace {
std::string nameOf(const MediaSource* source) {
    // getId is not const in the interface; naming a source changes nothing.
    return source ? const_cast<MediaSource*>(source)->getId() : "none";
}
}  // namespace

RecordingGalleryEventListener::RecordingGalleryEventListener(std::ostream* out) : m_out(out) {}

void RecordingGalleryEventListener::windowXEventDispatched(const _XEvent& event) {
    record("windowXEventDispatched type=" + std::to_string(event.type));
}

void RecordingGalleryEventListener::mediaSourceActivated(const MediaSource* previous,
                                                         const MediaSource* current) {
    record("mediaSourceActivated " + nameOf(previous) + " -> " + nameOf(current));
}

void RecordingGalleryEventListener::backgroundImageLoadFailed(MediaInformation* information) {
    // A null record gives "id=none title=" with nothing after the equals sign.
    record("backgroundImageLoadFailed id=" +
           (information ? std::to_string(information->getId()) : std::string("none")) +
           " title=" + (information ? information->getTitle() : std::string()));
}

void RecordingGalleryEventListener::propertyChanged(const std::string& key,
                                                    const std::string& value) {
    record("propertyChanged " + key + "=" + value);
}

void RecordingGalleryEventListener::slideShowModeChanged(unsigned char mode) {
    // to_string widens the mode to an integer, so mode 2 is written as the digit 2 and not as a
    // control character.
    record("slideShowModeChanged " + std::to_string(mode));
}

void RecordingGalleryEventListener::record(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.push_back(line);
    // Written while the lock is held, so lines from several threads do not mix within this
    // listener; endl flushes each one at once.
    if (m_out) *m_out << line << std::endl;
    // Wakes all waiters, because each may be waiting for a different prefix.
    m_arrived.notify_all();
}

std::vector<std::string> RecordingGalleryEventListener::lines() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

size_t RecordingGalleryEventListener::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t n = 0;
    for (const std::string& line : m_lines)
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

bool RecordingGalleryEventListener::waitFor(const std::string& prefix, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition is checked before the first wait and again after each wake-up, over all kept
    // lines. A matching line that came before the call therefore returns true at once; call clear
    // first to wait for a new one. Other events wake the thread but do not end the wait.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const std::string& line : m_lines)
            if (line.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    });
}

void RecordingGalleryEventListener::clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.clear();
}

}  // namespace gallery_test
