/*
 * Serves the pictures of a folder as a media source for tests and logs the calls it gets, with
 * thread and id, for the tests to query. A request becomes a pending entry with a due time; a
 * later getReadyMediaList turns the due entries into streams, unless a cancel or a new folder
 * removed them first. One mutex guards settings, log and pending entries, because tests and
 * gallery threads may use the source at once. Callbacks log through record, which takes that mutex
 * itself, so they call it before they lock.
 */
#include "FakeMediaSource.h"

#include <algorithm>
#include <cctype>

#include "folder/DirectoryEntries.h"
#include "model/FileMediaInputStream.h"
#include "model/GalleryUtils.h"

namespace gallery_test {

using namespace orbilan::gallery;

namespace {

// Only what follows the last dot counts, in any case: "a.b.JPG" passes, a name without a dot does
// not.
bool isPictureName(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can have.
    for (char& c : ext) c = (char)std::tolower((unsigned char)c);
    return ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "gif" || ext == "ico" ||
           ext == "bmp";
}

}  // namespace

// A media count of -1 means "as many as there are pictures". setFolder runs in the body, once the
// zero update time that touchLocked compares with is set.
FakeMediaSource::FakeMediaSource(const std::string& folder, const std::string& name)
    : m_name(name),
      m_mediaCount(-1),
      m_template(MediaInformation::PHOTO),
      m_delay(0),
      m_progress(0.0),
      m_more(false),
      m_updateTime{0, 0},
      m_title(name) {
    setFolder(folder);
}

// The source owns each information object it made, also those of cancelled or delivered requests,
// and frees them only here, because streams were given the same pointers.
FakeMediaSource::~FakeMediaSource() {
    for (MediaInformation* r : m_records) delete r;
}

// The folder is read before the lock is taken, so slow disk access holds up no other thread. An
// empty name or an unreadable folder gives an empty list.
void FakeMediaSource::setFolder(const std::string& folder) {
    std::vector<std::string> pictures;
    std::vector<DirectoryEntry> entries;
    if (!folder.empty() && readDirectoryEntries(folder, entries)) {
        for (const DirectoryEntry& e : entries) {
            if (isPictureName(e.name) && entryKind(folder, e) == EntryKind::REGULAR_FILE)
                pictures.push_back(joinPath(folder, e.name));
        }
    }
    // Ids are positions in this list, so sorting makes them independent of the order in which the
    // directory is read.
    std::sort(pictures.begin(), pictures.end());
    std::lock_guard<std::mutex> lock(m_lock);
    m_pictures = pictures;
    // Pending ids refer to the old list. Clearing them also keeps the rule that entries exist only
    // while there are pictures, on which the modulo in getReadyMediaList depends.
    m_pending.clear();
    touchLocked();
}

// Replaces the folder's own count: 10 with 3 pictures makes ids 3 to 9 repeat them. The update
// time stays as it is until touch or setFolder is called.
void FakeMediaSource::setMediaCount(unsigned count) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_mediaCount = (int)count;
}

void FakeMediaSource::setTemplate(MediaInformation::TEMPLATE templateIndex) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_template = templateIndex;
}

void FakeMediaSource::setAttributes(AttributeFiller filler) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_filler = filler;
}

// Counts for later requests only; pending ones keep the due time they were given.
void FakeMediaSource::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_delay = delay;
}

void FakeMediaSource::setDownloadProgress(double progress) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_progress = progress;
}

void FakeMediaSource::setMoreMedias(bool more) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_more = more;
}

void FakeMediaSource::touch() {
    std::lock_guard<std::mutex> lock(m_lock);
    touchLocked();
}

// The caller must hold m_lock.
void FakeMediaSource::touchLocked() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Strictly later than the last time, even within one clock tick.
    if (now.tv_sec < m_updateTime.tv_sec ||
        (now.tv_sec == m_updateTime.tv_sec && now.tv_nsec <= m_updateTime.tv_nsec)) {
        // Also covers a clock that was set back. One nanosecond is added with carry: after 5 s and
        // 999999999 ns comes 6 s and 0 ns.
        now = m_updateTime;
        if (++now.tv_nsec >= 1000000000) {
            now.tv_nsec = 0;
            ++now.tv_sec;
        }
    }
    m_updateTime = now;
}

// Must not be called with m_lock held, as a std::mutex cannot be locked twice by one thread. The
// thread noted is the caller's.
void FakeMediaSource::record(const char* name, unsigned id) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back({name, std::this_thread::get_id(), id});
}

// Returns a copy, so a test can walk through it while other threads go on recording.
std::vector<FakeMediaSource::Call> FakeMediaSource::calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

size_t FakeMediaSource::countCalls(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return (size_t)std::count_if(m_calls.begin(), m_calls.end(),
                                 [&](const Call& c) { return c.name == name; });
}

std::set<std::thread::id> FakeMediaSource::threadsOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::set<std::thread::id> threads;
    for (const Call& c : m_calls)
        if (c.name == name) threads.insert(c.thread);
    return threads;
}

// Keeps call order and repeated ids, so a test can check both the sequence and double requests.
std::vector<unsigned> FakeMediaSource::idsOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<unsigned> ids;
    for (const Call& c : m_calls)
        if (c.name == name) ids.push_back(c.id);
    return ids;
}

void FakeMediaSource::clearCalls() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

std::vector<std::string> FakeMediaSource::pictures() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pictures;
}

void FakeMediaSource::iltThreadSafeUpdate() { record("iltThreadSafeUpdate"); }

timespec FakeMediaSource::getLastUpdateTime() {
    record("getLastUpdateTime");
    std::lock_guard<std::mutex> lock(m_lock);
    return m_updateTime;
}

// A request beyond the count, or with no pictures, is logged and then dropped without an answer.
// Asking twice for one id queues two entries, each with its own information object.
void FakeMediaSource::requestMedia(unsigned id, unsigned char preview, REQUEST_MEDIA_STATE) {
    record("requestMedia", id);
    std::lock_guard<std::mutex> lock(m_lock);
    unsigned count = m_mediaCount < 0 ? (unsigned)m_pictures.size() : (unsigned)m_mediaCount;
    if (id >= count || m_pictures.empty()) return;
    // With 3 pictures, id 7 shows picture 1.
    const std::string& path = m_pictures[id % m_pictures.size()];
    InformationObject attributes;
    // The filler runs with m_lock held, so it must not call methods of this source that lock.
    // Without one, the title is the file name after the last slash.
    if (m_filler)
        m_filler(attributes, id, path);
    else
        attributes.put(InformationKey::TITLE, path.substr(path.rfind('/') + 1));
    MediaInformation* information =
        new MediaInformation(GalleryUtils::generateUniqueId(), attributes, m_template,
                             MediaInformation::TIMING_HOVERED, MediaInformation::MODE_OVERLAY);
    m_records.push_back(information);
    m_pending.push_back({id, preview != 0, information, std::chrono::steady_clock::now() + m_delay});
}

// Has to follow the same rule as requestMedia, or ids within the reported count would be refused
// there.
unsigned FakeMediaSource::getCurrentMediaCount() {
    record("getCurrentMediaCount");
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mediaCount < 0 ? (unsigned)m_pictures.size() : (unsigned)m_mediaCount;
}

// Hands over due entries in the order they were requested and keeps the rest for a later call.
// With a delay of 50 ms, a call 30 ms after the request returns nothing for it. No pointer to the
// new streams is kept here.
void FakeMediaSource::getReadyMediaList(std::list<MediaInputStream*>& ready) {
    record("getReadyMediaList");
    ready.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    auto now = std::chrono::steady_clock::now();
    std::vector<Pending> waiting;
    for (const Pending& p : m_pending) {
        if (p.readyAt <= now) {
            ready.push_back(new FileMediaInputStream(m_pictures[p.id % m_pictures.size()], p.id,
                                                     p.record, p.preview));
        } else {
            waiting.push_back(p);
        }
    }
    m_pending.swap(waiting);
}

// Removes each pending entry with this id; streams already handed out are not affected.
void FakeMediaSource::cancelMedia(unsigned id) {
    record("cancelMedia", id);
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&](const Pending& p) { return p.id == id; }),
                    m_pending.end());
}

void FakeMediaSource::cancelAll() {
    record("cancelAll");
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending.clear();
}

void FakeMediaSource::stop() { record("stop"); }

std::string FakeMediaSource::getId() { return m_name; }

void FakeMediaSource::mediaSelected(MediaInformation*, unsigned id, int, int, MediaDrawableObject*) {
    record("mediaSelected", id);
}

void FakeMediaSource::mediaDeselected(MediaInformation*, unsigned id) {
    record("mediaDeselected", id);
}

void FakeMediaSource::mediaXEventDispatched(int id, const _XEvent&) {
    record("mediaXEventDispatched", (unsigned)id);
}

void FakeMediaSource::postHyperLink(unsigned id, MediaInformation*, HyperLink*) {
    record("postHyperLink", id);
}

void FakeMediaSource::selectedMediaRectUpdated(double, double, double, double, double, double) {
    record("selectedMediaRectUpdated");
}

bool FakeMediaSource::requestMoreMedias() {
    record("requestMoreMedias");
    std::lock_guard<std::mutex> lock(m_lock);
    return m_more;
}

bool FakeMediaSource::ugtUpdate() { return false; }

double FakeMediaSource::getSelectMediaDownloadProgress() {
    record("getSelectMediaDownloadProgress");
    std::lock_guard<std::mutex> lock(m_lock);
    return m_progress;
}

bool FakeMediaSource::isForceResizePreviewMedia() {
    record("isForceResizePreviewMedia");
    return false;
}

// The title is offered even though there are no rows; a null descriptor is allowed.
bool FakeMediaSource::getSelectDescriptor(LabelItem** descriptor) {
    if (descriptor) *descriptor = &m_title;
    return false;
}

// The log holds unsigned ids, so a row of -1 appears as the largest unsigned value.
void FakeMediaSource::setSelectIndex(int row) { record("setSelectIndex", (unsigned)row); }

bool FakeMediaSource::isSelectedAt(int) { return false; }

unsigned FakeMediaSource::getNumberOfElements() { return 0; }

LabelItem* FakeMediaSource::getElementAt(unsigned) { return nullptr; }

int FakeMediaSource::getLevelAt(unsigned) { return 0; }

LabelItem* FakeMediaSource::getTitle() { return &m_title; }

void FakeMediaSource::requestResource(unsigned resourceId) { record("requestResource", resourceId); }

// Leaves the list as it was: requestResource only logs, so no resource is ever delivered here.
void FakeMediaSource::getReadyResourceList(std::list<UUID*>&) {}

}  // namespace gallery_test
