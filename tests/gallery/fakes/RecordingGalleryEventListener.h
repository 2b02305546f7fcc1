// A GalleryEventListener that prints each event as one line and keeps the
// lines for the test to read.
#pragma once

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/GalleryEventListener.h"

namespace gallery_test {

class RecordingGalleryEventListener : public orbilan::gallery::GalleryEventListener {
public:
    // Lines also go to `out` when it is not null.
    explicit RecordingGalleryEventListener(std::ostream* out = nullptr);

    // "windowXEventDispatched type=N"
    void windowXEventDispatched(const _XEvent& event) override;
    // "mediaSourceActivated OLD -> NEW", sources named by getId, "none" for null
    void mediaSourceActivated(const orbilan::gallery::MediaSource* previous,
                              const orbilan::gallery::MediaSource* current) override;
    // "backgroundImageLoadFailed id=N title=T"
    void backgroundImageLoadFailed(orbilan::gallery::MediaInformation* information) override;
    // "propertyChanged KEY=VALUE"
    void propertyChanged(const std::string& key, const std::string& value) override;
    // "slideShowModeChanged N"
    void slideShowModeChanged(unsigned char mode) override;

    std::vector<std::string> lines() const;
    // Lines that start with `prefix`.
    size_t count(const std::string& prefix) const;
    // Waits until a line starting with `prefix` has come; false after the
    // timeout.
    bool waitFor(const std::string& prefix, int timeoutMs);
    void clear();

private:
    void record(const std::string& line);

    std::ostream* m_out;
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<std::string> m_lines;
};

}  // namespace gallery_test
