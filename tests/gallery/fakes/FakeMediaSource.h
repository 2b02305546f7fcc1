// A MediaSource that serves the pictures of a folder as items of a chosen
// template and attributes, answers each request after a settable delay and
// records every call with the thread it came on. It offers no menu rows.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/MediaSource.h"
#include "model/InformationObject.h"
#include "model/LabelItem.h"
#include "model/MediaInformation.h"

namespace gallery_test {

class FakeMediaSource : public orbilan::gallery::MediaSource {
public:
    // Fills an item's attributes; the default sets the title to the file's name.
    typedef std::function<void(orbilan::gallery::InformationObject& attributes, unsigned id,
                               const std::string& path)>
        AttributeFiller;

    struct Call {
        std::string name;
        std::thread::id thread;
        unsigned id;  // the item id for calls that take one, else 0
    };

    explicit FakeMediaSource(const std::string& folder = "", const std::string& name = "src/FakeMediaSource");
    ~FakeMediaSource() override;

    // Serves the pictures (by extension) of the folder, sorted; a new update
    // time.
    void setFolder(const std::string& folder);
    // Items cycle through the pictures; by default one item per picture.
    void setMediaCount(unsigned count);
    void setTemplate(orbilan::gallery::MediaInformation::TEMPLATE templateIndex);
    void setAttributes(AttributeFiller filler);
    // How long a requested picture takes to become ready.
    void setDelay(std::chrono::milliseconds delay);
    void setDownloadProgress(double progress);
    void setMoreMedias(bool more);
    // A new update time, as when the item list changes.
    void touch();

    std::vector<Call> calls() const;
    size_t countCalls(const std::string& name) const;
    std::set<std::thread::id> threadsOf(const std::string& name) const;
    std::vector<unsigned> idsOf(const std::string& name) const;
    void clearCalls();
    std::vector<std::string> pictures() const;

    void iltThreadSafeUpdate() override;
    timespec getLastUpdateTime() override;
    void requestMedia(unsigned id, unsigned char preview, REQUEST_MEDIA_STATE state) override;
    unsigned getCurrentMediaCount() override;
    void getReadyMediaList(std::list<orbilan::gallery::MediaInputStream*>& ready) override;
    void cancelMedia(unsigned id) override;
    void cancelAll() override;
    void stop() override;
    std::string getId() override;
    void mediaSelected(orbilan::gallery::MediaInformation* information, unsigned id, int width,
                       int height, orbilan::gallery::MediaDrawableObject* drawable) override;
    void mediaDeselected(orbilan::gallery::MediaInformation* information, unsigned id) override;
    void mediaXEventDispatched(int id, const _XEvent& event) override;
    void postHyperLink(unsigned id, orbilan::gallery::MediaInformation* information,
                       orbilan::gallery::HyperLink* link) override;
    void selectedMediaRectUpdated(double x0, double y0, double x1, double y1, double x2,
                                  double y2) override;
    bool requestMoreMedias() override;
    bool ugtUpdate() override;
    double getSelectMediaDownloadProgress() override;
    bool isForceResizePreviewMedia() override;
    bool getSelectDescriptor(orbilan::gallery::LabelItem** descriptor) override;
    void setSelectIndex(int row) override;
    bool isSelectedAt(int row) override;
    unsigned getNumberOfElements() override;
    orbilan::gallery::LabelItem* getElementAt(unsigned row) override;
    int getLevelAt(unsigned row) override;
    orbilan::gallery::LabelItem* getTitle() override;
    void requestResource(unsigned resourceId) override;
    void getReadyResourceList(std::list<orbilan::gallery::UUID*>& ready) override;

private:
    struct Pending {
        unsigned id;
        bool preview;
        orbilan::gallery::MediaInformation* record;
        std::chrono::steady_clock::time_point readyAt;
    };

    void record(const char* name, unsigned id = 0);
    void touchLocked();

    mutable std::mutex m_lock;
    std::string m_name;
    std::vector<std::string> m_pictures;
    int m_mediaCount;  // -1: one per picture
    orbilan::gallery::MediaInformation::TEMPLATE m_template;
    AttributeFiller m_filler;
    std::chrono::milliseconds m_delay;
    double m_progress;
    bool m_more;
    timespec m_updateTime;
    std::vector<Pending> m_pending;
    // Every record made; the wall may hold them until the source goes.
    std::vector<orbilan::gallery::MediaInformation*> m_records;
    std::vector<Call> m_calls;
    orbilan::gallery::LabelItem m_title;
};

}  // namespace gallery_test
