/*
 * Plays a resource loader driven by polling. A request is logged and queued with the delay
 * registered for its id; each getReadyResourceList pass counts the queue down and turns due
 * entries into file streams. Register a file before requesting it, because the delay is looked up
 * at request time: an unknown id is logged but never queued.
 */
#include "FakeResourceSource.h"

#include "model/FileMediaInputStream.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "model/ValueObjects.h"

using namespace orbilan::gallery;

namespace gallery_test {

FakeResourceSource::FakeResourceSource(const std::string& folder) : m_folder(folder) {}

void FakeResourceSource::setFile(unsigned int id, const std::string& name, int delay) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_files[id] = {name, delay};
}

void FakeResourceSource::deliverTwice(unsigned int id) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_twice[id] = true;
}

void FakeResourceSource::addStrayEntries() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stray = true;
}

void FakeResourceSource::requestResource(unsigned int resourceId) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(resourceId);
    auto file = m_files.find(resourceId);
    const int delay = file != m_files.end() ? file->second.second : NEVER;
    if (delay != NEVER) m_pending.push_back({resourceId, delay});
}

void FakeResourceSource::getReadyResourceList(std::list<UUID*>& ready) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stray) {
        ready.push_back(nullptr);
        ready.push_back(new StringObject("not a stream", 1));
        m_stray = false;
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // A delay of 2 is counted down on the first and second pass and delivered on the third; 0
        // goes out on the first.
        if (it->delay > 0) {
            --it->delay;
            ++it;
            continue;
        }
        // The name is looked up at delivery, so a later setFile changes the file of a waiting
        // request but not its delay.
        const std::string path = m_folder + "/" + m_files[it->id].first;
        const int copies = m_twice[it->id] ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            ready.push_back(new FileMediaInputStream(path, it->id, nullptr, false));
        // erase returns the next entry, which is why the loop header does not advance the
        // iterator.
        it = m_pending.erase(it);
    }
}

std::vector<unsigned int> FakeResourceSource::requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

void fillIconSet(IconSet& icons, unsigned int firstId) {
    // The last number is included. With firstId 1000, icon number 5 gets resource id 1005.
    for (int n = 0; n <= IconSet::NAVIGATION_BAR_LAST; ++n)
        icons.put((IconSet::ICON_NAME)n, new Icon(firstId + n));
}

}  // namespace gallery_test
