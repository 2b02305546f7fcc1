// The wall's media-source event thread, its source switch, the image
// request thread with its passes, and the release of tiles and GL objects.
#include <GL/gl.h>
#include <GL/glu.h>
#include <X11/Xlib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "icons/GltIconManager.h"
#include "interfaces/DrawableHandler.h"
#include "interfaces/MediaSource.h"
#include "interfaces/RendererEventListener.h"
#include "model/GalleryException.h"
#include "model/InformationKey.h"
#include "model/InformationObject.h"
#include "model/MediaInformation.h"
#include "model/MediaInputStream.h"
#include "pages/HyperTextRender.h"
#include "text/GltPangoCairoRender.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {
constexpr const char* kSource = "src/GlWallComposer";
// Between passes while requests wait for a source that answers later, and
// while it rests (it changes its list without telling the wall: a folder
// change shows within this).
constexpr auto kIdlePass = std::chrono::milliseconds(6);
constexpr auto kRestingPass = std::chrono::milliseconds(100);
// How long unanswered requests keep the passes short.
constexpr auto kAnswerWait = std::chrono::seconds(2);
constexpr auto kLoadingPoll = std::chrono::milliseconds(1);

// The dispatcher's and the text update's lines.
void reportInMember(int line, const char* member, const std::string& message) {
    std::fprintf(stderr, "%s: %d: In member function '%s': %s\n", kSource, line, member,
                 message.c_str());
}

// The thread bodies' lines.
void reportInThread(const char* operation, int line, const std::string& message) {
    std::fprintf(stderr, "%s: %s() in %d : %s\n", kSource, operation, line, message.c_str());
}

// Exact equality, not an order test: a source whose update time moves backwards counts as changed
// too.
bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The unsigned difference wraps and the cast to int turns it back into a signed one: target 3 and
// id 5 give 4294967294, then -2, then 2. Widening to long long before llabs keeps the lowest int
// from overflowing.
long long distanceTo(unsigned int target, unsigned int id) {
    return std::llabs(static_cast<long long>(static_cast<int>(target - id)));
}
}  // namespace

// --- the event thread ---

bool GlWallComposer::pushMediaSourceEvent(MediaSourceEvent* event) {
    // The queue takes ownership of an accepted event. A refused one is deleted here, so the caller
    // must not touch it after a false result. A WAIT event is the exception, since it belongs to
    // whoever waits on it and may live on that caller's stack.
    if (!event) return false;
    if (m_events.pushIfOpen(event)) return true;
    if (event->getType() != MediaSourceEvent::WAIT) delete event;
    return false;
}

void GlWallComposer::executeMediaSourceEvent() {
    // Events queued before the queue closed are still run, in order.
    MediaSourceEvent* event = nullptr;
    while (m_events.take(event)) mstPostMediaSourceEvent(event);
    // Reached when take() returns false, which ends the thread body.
    m_eventRunning = false;
}

// Closing the queue must come before the join: the thread leaves its loop only when take() fails,
// so joining an open queue could block for good. A thread that was never started or is already
// joined makes this a no-op.
void GlWallComposer::stopMediaSourceEventThread() {
    if (!m_eventThread.joinable()) return;
    m_events.close();
    try {
        m_eventThread.join();
    } catch (const std::system_error&) {
        throw GalleryException("Return error code from pthread_join()");
    }
}

void GlWallComposer::mstPostMediaSourceEvent(MediaSourceEvent* event) {
    // Runs on the event thread, one event at a time. Type and id are copied first because the
    // cleanup at the end and the error lines need them whatever happens to the event in between.
    MediaSource* source = m_mediaSource;
    const MediaSourceEvent::TYPE type = event->getType();
    const unsigned int id = event->getId();
    try {
        if (!source && type != MediaSourceEvent::WAIT && type != MediaSourceEvent::SWITCH_SOURCE) {
            // Nothing to tell; the owned data goes with the event below.
        } else {
            switch (type) {
            case MediaSourceEvent::MEDIA_SELECTED: {
                // A size of -1 by -1 tells the source that the wall has no tile for this id. The
                // item lock covers only the lookup, so the source's own code runs without it.
                int width = -1, height = -1;
                {
                    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
                    if (GltMediaItem* tile = findMediaItem(id)) {
                        Vector3 size = tile->getMediaSize();
                        width = static_cast<int>(size.getX());
                        height = static_cast<int>(size.getY());
                    }
                }
                source->mediaSelected(event->getMediaInformation(), id, width, height, this);
                break;
            }
            case MediaSourceEvent::MEDIA_DESELECTED:
                // The busy flag spans the source call and the removal of the pending request. Both
                // catch blocks lower it as well, so a throwing source cannot leave it set.
                m_sourceBusy = true;
                source->mediaDeselected(event->getMediaInformation(), id);
                {
                    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
                    // Erased after the source has heard of the deselection, so a request still
                    // waiting for this id is not listed by a later pass.
                    m_pending.erase(id);
                }
                m_sourceBusy = false;
                break;
            case MediaSourceEvent::HYPERLINK_ACTIVATED:
                // The link's pointer goes on to the source. The cleanup after the try block frees
                // only rectangle, X event and preview data.
                source->postHyperLink(id, event->getMediaInformation(),
                                      static_cast<HyperLink*>(event->getData()));
                if (m_drawableHandler) m_drawableHandler->notifyRepaint(0, nullptr);
                break;
            case MediaSourceEvent::SELECTED_RECT_UPDATED:
                // The data is an array of six doubles; a null pointer means there is nothing to
                // report.
                if (const double* r = static_cast<const double*>(event->getData()))
                    source->selectedMediaRectUpdated(r[0], r[1], r[2], r[3], r[4], r[5]);
                break;
            case MediaSourceEvent::X_EVENT:
                if (event->getData())
                    source->mediaXEventDispatched(static_cast<int>(id),
                                                  *static_cast<const XEvent*>(event->getData()));
                break;
            case MediaSourceEvent::REQUEST_MEDIA:
                // The data is one byte, the preview flag, allocated by the request pass. Without
                // it no request is made, and only the wake below happens.
                if (const unsigned char* preview = static_cast<const unsigned char*>(event->getData())) {
                    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
                    GltMediaItem* tile = findMediaItem(id);
                    // A tile that has failed to load since its last success makes the source see
                    // REQUEST_AFTER_FAILURE. The item lock is held through the call, so the
                    // failure count cannot change between the look and the request.
                    const MediaSource::REQUEST_MEDIA_STATE state =
                        tile && tile->getFailureCount() != 0 ? MediaSource::REQUEST_AFTER_FAILURE
                                                             : MediaSource::REQUEST_NORMAL;
                    source->requestMedia(id, *preview, state);
                }
                // Sources that answer at once have the picture ready now.
                wakeRequestThread();
                break;
            case MediaSourceEvent::REQUEST_MORE_MEDIAS: {
                std::lock_guard<std::recursive_mutex> lock(m_itemLock);
                // The count is noted before the source is asked, so later growth can be told from
                // it. It is capped because the field is an int: 3000000000 would be stored as
                // 2147483647.
                m_countAtMoreRequest = static_cast<int>(
                    std::min<unsigned int>(source->getCurrentMediaCount(), INT_MAX));
                source->requestMoreMedias();
                break;
            }
            case MediaSourceEvent::WAIT:
                // Once marked done, the waiter may return and end the event's life, so the event
                // must not be read again and the delete at the bottom has to be skipped.
                static_cast<MediaSourceWaitEvent*>(event)->markDone();
                return;  // the waiter owns and deletes it
            case MediaSourceEvent::SWITCH_SOURCE: {
                // Held to the end of this case, so no request pass can run against a half-switched
                // wall. The order is source lock, then scene lock, then item lock; taking them in
                // another order elsewhere could deadlock.
                std::unique_lock<std::recursive_mutex> sourceLock = lockSourceBeforePasses();
                MediaSource* next = static_cast<MediaSource*>(event->getData());
                {
                    std::lock_guard<std::recursive_mutex> sceneLock(m_sceneLock);
                    std::lock_guard<std::recursive_mutex> itemLock(m_itemLock);
                    // Pending and requested ids are positions in the old source's list and mean
                    // nothing to the next one.
                    m_pending.clear();
                    m_requested.clear();
                    m_mediaSource = next;
                    m_selectedId = -1;
                    // A zero time differs from a source's real update time, so the next pass takes
                    // its changed-list branch and starts the new source from an empty wall.
                    m_sourceUpdateTime = timespec{0, 0};
                }
                // Called with the scene and item locks released but the source lock still held, on
                // the event thread. Either pointer may be null.
                if (m_listener) m_listener->mediaSourceActivated(source, next);
                m_sourceBusy = false;
                wakeRequestThread();
                break;
            }
            default:
                reportInMember(1208, "mstPostMediaSourceEvent",
                               "Unknow media source event type: " + std::to_string(type));
                // Caught by one of the handlers just below, so an unknown type still reaches the
                // cleanup and the thread goes on.
                throw GalleryException("Unknow media source event type!");
            }
        }
    } catch (const std::exception& error) {
        // A failing source call ends this event only, never the thread.
        m_sourceBusy = false;
        reportInMember(1216, "mstPostMediaSourceEvent",
                       std::string("Unknow error in dispatching MediaSource event, ") + error.what());
    } catch (...) {
        m_sourceBusy = false;
        reportInMember(1216, "mstPostMediaSourceEvent",
                       "Unknow error in dispatching MediaSource event, ");
    }
    // The data is a plain pointer, so the type decides how it is freed: an array of doubles, one
    // XEvent or one byte. This runs after a failed or skipped call too, so the data is released on
    // those paths as well.
    switch (type) {
    case MediaSourceEvent::SELECTED_RECT_UPDATED:
        delete[] static_cast<double*>(event->getData());
        break;
    case MediaSourceEvent::X_EVENT:
        delete static_cast<XEvent*>(event->getData());
        break;
    case MediaSourceEvent::REQUEST_MEDIA:
        delete static_cast<unsigned char*>(event->getData());
        break;
    default:
        break;
    }
    delete event;
}

void GlWallComposer::postHyperLink(int id, MediaInformation* information, HyperLink* link) {
    // A missing link is dropped without an event, so the dispatcher's hyperlink case gets a link
    // from here whenever it runs.
    if (!link) return;
    pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::HYPERLINK_ACTIVATED, information,
                                              static_cast<unsigned int>(id), link));
}

void GlWallComposer::postDeselectedEvent(int id) {
    try {
        // Called from the host thread and the render thread alike.
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // Zoom and pan are reset even when nothing is selected, before the negative id returns.
        m_selectedImageScale = 0.0;
        m_fullScreenPan = Vector3(0.0f, 0.0f, 0.0f);
        if (id < 0) return;
        GltMediaItem* tile = findMediaItem(static_cast<unsigned int>(id));
        // The event needs the tile's active record, so this has to be called while the tile still
        // exists. Without a tile the source is told nothing, but the selection is cleared all the
        // same.
        if (tile)
            pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::MEDIA_DESELECTED,
                                                      tile->getActiveMediaInformation(),
                                                      static_cast<unsigned int>(id), nullptr));
        m_selectedId = -1;
    } catch (...) {
        std::fprintf(stderr, "Unknw error in posting deselected event\n");
    }
}

// --- the source switch ---

void GlWallComposer::setMediaSource(MediaSource* source) {
    try {
        // Must not be called on the event thread while a source is set: the wait further down is
        // answered by that thread, which would then be waiting for itself.
        MediaSource* previous;
        {
            // The last source asked for, not the active one: a switch queued
            // just before may not have run yet. Two callers queueing at once
            // must each stop the source queued before their own.
            std::lock_guard<std::mutex> lock(m_switchLock);
            previous = m_switchedSource;
            if (source == previous) return;
            // Queued ahead of the switch. Events run in order, so the deselection still reaches
            // the source that owned the selected item.
            postDeselectedEvent(m_selectedId);
            // A stopped event thread cannot switch; nothing waits for it.
            if (!pushMediaSourceEvent(
                    new MediaSourceEvent(MediaSourceEvent::SWITCH_SOURCE, nullptr, 0, source)))
                return;
            // Recorded only after the switch is really in the queue; a refused switch leaves the
            // earlier source as the last one asked for.
            m_switchedSource = source;
        }
        if (previous) {
            // The wait event follows the switch in the queue, so waitDone() returns after the
            // switch has run and the event thread has moved on from the previous source. Only then
            // can that source be stopped. If the queue is closed, the push fails and there is no
            // wait.
            MediaSourceWaitEvent wait;
            if (pushMediaSourceEvent(&wait)) wait.waitDone();
        }
        {
            // Before the stop: the records belong to the source and go with it.
            std::lock_guard<std::recursive_mutex> lock(m_itemLock);
            for (auto& entry : m_tiles) {
                entry.second->setPreviewMediaInformation(nullptr);
                entry.second->setFullMediaInformation(nullptr);
            }
        }
        clear();
        // The last step: by now the tiles no longer point at the source's records and the event
        // thread no longer calls it.
        if (previous) previous->stop();
    } catch (const std::exception& error) {
        if (*error.what())
            std::fprintf(stderr, "Unknw error in set media source: %s\n", error.what());
        else
            std::fprintf(stderr, "Unknw error in set media source\n");
    }
}

// --- image requests ---

void GlWallComposer::setPendingRequest(unsigned int id, unsigned char preview) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // A later call for the same id replaces its preview flag. If the id has already been
        // passed to the source, the request pass skips it until that request is answered.
        m_pending[id] = preview;
    }
    wakeRequestThread();
}

std::map<unsigned int, unsigned char> GlWallComposer::getPendingRequests() {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    return m_pending;
}

std::vector<unsigned int> GlWallComposer::getRequestedIds() {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    std::vector<unsigned int> ids;
    for (auto& entry : m_requested)
        if (entry.second) ids.push_back(entry.first);
    return ids;
}

// Asks for the full image with a preview flag of 0. A request already pending for the id is left
// as it is, and the request thread is not woken, so the new entry waits for its next pass.
void GlWallComposer::loadFullData(unsigned int id) {
    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    GltMediaItem* tile = findMediaItem(id);
    if (tile && !tile->hasFullMediaData() && m_pending.find(id) == m_pending.end()) m_pending[id] = 0;
}

void GlWallComposer::setBackgroundStream(MediaInputStream* stream) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // The wall owns the stream it is given. One that no pass has picked up yet is replaced and
        // freed here.
        delete m_backgroundStream;
        m_backgroundStream = stream;
        if (!stream && m_backgroundTile) {
            // Not deleted on the spot: gltCleanUnusedResources or gltCleanAllMediaSourceResources
            // frees the listed tiles on the render thread.
            m_tilesToDelete.push_back(m_backgroundTile);
            m_backgroundTile = nullptr;
        }
    }
    if (stream) wakeRequestThread();
}

void GlWallComposer::startRequestThread() {
    // Set before the thread exists, since its loop checks the flag and would end at once if it
    // read false. It is lowered again if the thread cannot be created.
    m_requestRunning = true;
    try {
        m_requestThread = std::thread(&GlWallComposer::executeRequestImageProcess, this);
    } catch (const std::system_error&) {
        m_requestRunning = false;
        throw GalleryException("Failed to create request media thread!");
    }
}

void GlWallComposer::stopRequestThread() {
    if (!m_requestThread.joinable()) return;
    // The flag goes down before the wake, so a resting thread sees it on waking instead of
    // sleeping out its interval. A pass in progress is finished first.
    m_requestRunning = false;
    wakeRequestThread();
    try {
        m_requestThread.join();
    } catch (const std::system_error&) {
        throw GalleryException("Return error code from pthread_join()");
    }
}

void GlWallComposer::executeRequestImageProcess() {
    m_iconManager->preload();
    while (m_requestRunning) {
        bool loaded = false;
        try {
            // An exception ends this pass only; loaded stays false, so the thread waits instead of
            // spinning on a source that keeps failing.
            loaded = iltRequestMedias();
        } catch (const std::exception& error) {
            reportInThread("executeRequestImageProcess", 1342, error.what());
        }
        // A source that has just changed its list is still listing.
        if (loaded || m_listingPasses > 0) continue;
        std::unique_lock<std::mutex> lock(m_requestWakeLock);
        // The predicate looks at a flag, so a wake sent while a pass was running is not lost: the
        // wait then returns at once. The flag is lowered while the lock is still held.
        m_requestWake.wait_for(lock, m_sourceWorking ? kIdlePass : kRestingPass,
                               [this] { return m_requestWoken; });
        m_requestWoken = false;
    }
}

void GlWallComposer::wakeRequestThread() {
    {
        std::lock_guard<std::mutex> lock(m_requestWakeLock);
        // Set under the lock, so the request thread cannot check the flag, miss the change and
        // then go to sleep.
        m_requestWoken = true;
    }
    m_requestWake.notify_one();
}

// The request thread takes the source lock pass after pass with hardly a gap, and a mutex promises
// no turn to others. Raising the counter first makes the next pass stop at its gate until this
// caller has the lock.
std::unique_lock<std::recursive_mutex> GlWallComposer::lockSourceBeforePasses() {
    {
        std::lock_guard<std::mutex> lock(m_requestWakeLock);
        ++m_sourceLockWanted;
    }
    std::unique_lock<std::recursive_mutex> sourceLock(m_sourceLock);
    {
        std::lock_guard<std::mutex> lock(m_requestWakeLock);
        --m_sourceLockWanted;
    }
    // The gate opens while the caller still owns the source lock, so the next pass gets through it
    // and then blocks on the lock itself.
    m_requestWake.notify_all();
    return sourceLock;
}

unsigned int GlWallComposer::sourceLockWaiters() {
    std::lock_guard<std::mutex> lock(m_requestWakeLock);
    return m_sourceLockWanted;
}

void GlWallComposer::loadBackground() {
    MediaInputStream* stream;
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // Taking the pointer out under the lock makes this thread the stream's owner. A new stream
        // set during the slow load is kept for a later pass.
        stream = m_backgroundStream;
        m_backgroundStream = nullptr;
    }
    if (!stream) return;
    Vector3 size;
    unsigned long long contentSize = 0;
    GdkPixbuf* image = nullptr;
    try {
        // The limits of loadImage hold; no box.
        image = m_imageGenerator.loadImage(stream->getHref(), size, contentSize, -1, -1);
    } catch (...) {
        image = nullptr;
    }
    if (image) {
        // The background tile has id 0 but never enters m_tiles, so it does not clash with the
        // first media item.
        GltMediaItem* tile =
            new GltMediaItem(0, &m_imageGenerator, m_drawableHandler, this, m_brokenTexture, 0, 0);
        tile->setFullPixBuf(image);
        tile->setMediaSize(size);
        tile->setPreviewed(false);
        tile->setLoading(false);
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        if (m_backgroundTile) m_tilesToDelete.push_back(m_backgroundTile);
        m_backgroundTile = tile;
        repaint();
    } else if (m_listener) {
        // After a failed load the earlier background tile, if there is one, stays in place.
        m_listener->backgroundImageLoadFailed(stream->getMediaInformation());
    }
    delete stream;
}

bool GlWallComposer::iltRequestMedias() {
    {
        // The gate for lockSourceBeforePasses: no pass starts while another thread is waiting for
        // the source lock.
        std::unique_lock<std::mutex> lock(m_requestWakeLock);
        m_requestWake.wait(lock, [this] { return m_sourceLockWanted == 0; });
    }
    std::lock_guard<std::recursive_mutex> sourceLock(m_sourceLock);
    MediaSource* source = m_mediaSource;
    // Sources scan and answer without telling the wall: while one changed
    // its list or has requests to answer, the next pass comes soon.
    auto passEnds = [this](bool active, bool awaiting) {
        const auto now = std::chrono::steady_clock::now();
        // Activity restarts the two-second window. With requests open and the last activity 1.5
        // seconds ago, the thread waits 6 ms between passes; at 2.5 seconds it waits 100 ms.
        if (active) m_lastSourceActivity = now;
        m_sourceWorking = active || (awaiting && now - m_lastSourceActivity < kAnswerWait);
    };
    // The default for paths that never reach passEnds, such as having no source or an exception:
    // the thread then rests for the long interval.
    m_sourceWorking = false;
    // Counts down the passes that run without a sleep. A changed list sets 2: the next pass lowers
    // it to 1 and is followed at once by another, which reaches 0 and may sleep.
    if (m_listingPasses > 0) --m_listingPasses;

    if (m_iconManager->hasUnloadedIlImages()) m_iconManager->litLoadIlImages();
    loadBackground();
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // No cube map is loaded: the paths are dropped.
        m_cubeMapPaths[0].clear();
        m_cubeMapPaths[1].clear();
    }

    if (!source) {
        setMediaCount(0);
        return false;
    }
    const timespec updated = source->getLastUpdateTime();
    if (!sameTime(updated, m_sourceUpdateTime)) {
        // The ids in this list refer to the old order of the source, so the list goes along with
        // the tiles, and the source drops its own open work. This pass requests nothing more; the
        // next one starts from the new list.
        m_requestList.clear();
        clear();
        m_sourceUpdateTime = updated;
        source->cancelAll();
        passEnds(true, false);
        m_listingPasses = 2;
        return false;
    }

    // Progress is asked for only while an item is selected; otherwise it reads as complete.
    m_downloadProgress = m_selectedId >= 0 ? source->getSelectMediaDownloadProgress() : 1.0;
    source->iltThreadSafeUpdate();
    const int count = static_cast<int>(std::min<unsigned int>(source->getCurrentMediaCount(), INT_MAX));
    const bool counted = count != m_mediaCount;
    if (counted) {
        setMediaCount(count);
        repaint();
        // A growing list is polled again without a sleep, but a higher number of passes already
        // due is kept.
        m_listingPasses = std::max(m_listingPasses, 1u);
    }

    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // Refilled only when the last batch has been used up. The mark in m_requested keeps an id
        // from being listed twice while its request is open, because the id stays in m_pending
        // until its picture arrives.
        if (m_requestList.empty()) {
            for (auto& entry : m_pending) {
                if (m_requested[entry.first]) continue;
                m_requestList.push_back(RequestItem{entry.first, entry.second});
                m_requested[entry.first] = true;
            }
        }
    }

    unsigned int made = 0;
    while (!m_requestList.empty() && m_mediaSource == source) {
        // Read again for each request, so a move of the wall changes the order in the middle of a
        // pass. On a tie the earlier entry wins: with target 10 and ids 4, 9, 11 the pick is 9.
        const unsigned int target = getTargetMediaId();
        auto nearest = m_requestList.begin();
        for (auto it = m_requestList.begin(); it != m_requestList.end(); ++it)
            if (distanceTo(target, it->id) < distanceTo(target, nearest->id)) nearest = it;
        const RequestItem item = *nearest;
        m_requestList.erase(nearest);
        if (item.id < source->getCurrentMediaCount()) {
            // The source is not called from here: the request goes through the event queue, and
            // the dispatcher frees the preview byte. Entries left after the limit stay in the list
            // for the next pass.
            pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::REQUEST_MEDIA, nullptr, item.id,
                                                      new unsigned char(item.preview)));
            if (++made > kRequestLimit) break;
        } else {
            std::lock_guard<std::recursive_mutex> lock(m_itemLock);
            // An id beyond the current count loses its mark but stays pending, so it is listed
            // again later and can succeed once the source has grown.
            m_requested.erase(item.id);
        }
    }

    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        bool anyRequested = false;
        for (auto& entry : m_requested) anyRequested = anyRequested || entry.second;
        // With no request open there is no answer to collect, so the source is not asked for one.
        if (!anyRequested) {
            passEnds(counted || made != 0, false);
            return false;
        }
    }

    std::list<MediaInputStream*> ready;
    source->getReadyMediaList(ready);
    if (ready.empty()) {
        // Nothing has arrived yet. Requests just made or still listed count as activity; otherwise
        // only the answer window keeps the passes short.
        passEnds(counted || made != 0 || !m_requestList.empty(), true);
        return false;
    }
    const bool resizePreviews = source->isForceResizePreviewMedia();
    bool loaded = false;
    for (MediaInputStream* stream : ready) {
        const unsigned int id = stream->getId();
        GltMediaItem* tile = nullptr;
        bool created = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_itemLock);
            // The request is answered, whatever the outcome of the load, so the id may be
            // requested again.
            m_requested.erase(id);
            if (m_mediaSource == source) {
                tile = findMediaItem(id);
                if (!tile) {
                    tile = new GltMediaItem(id, &m_imageGenerator, m_drawableHandler, this,
                                            m_brokenTexture, 0, 0);
                    created = true;
                }
                // In the same step that finds the tile: the render thread
                // waits for this flag before it frees a tile.
                tile->setLoading(true);
            }
        }
        if (tile) {
            Vector3 size;
            unsigned long long contentSize = 0;
            const bool previewed = stream->isPreviewed();
            // Only previews of a source that demands resizing are fitted to the preview size; -1
            // means no box.
            const int box = previewed && resizePreviews ? static_cast<int>(m_previewSize) : -1;
            GdkPixbuf* image = nullptr;
            try {
                // Done without the item lock, so other threads can use the tiles during a slow
                // load. The loading flag keeps this tile from being freed meanwhile.
                image = m_imageGenerator.loadImage(stream->getHref(), size, contentSize, box, box);
            } catch (...) {
                image = nullptr;
            }
            std::lock_guard<std::recursive_mutex> lock(m_itemLock);
            MediaInformation* information = stream->getMediaInformation();
            if (!image) {
                // Changes how the source is asked next time: a nonzero count turns the next
                // request into REQUEST_AFTER_FAILURE. A later success resets it.
                tile->setFailureCount(tile->getFailureCount() + 1);
            } else {
                if (previewed)
                    tile->setPreviewPixBuf(image);
                else
                    tile->setFullPixBuf(image);
                MediaInformation* sized = information;
                // A full image without a record of its own writes its content size to the tile's
                // active record; a preview without one records no size.
                if (!sized && !previewed) sized = tile->getActiveMediaInformation();
                if (sized) sized->getInformationObject().put(InformationKey::MEDIA_CONTENT_SIZE, contentSize);
                tile->setMediaSize(size);
                tile->setFailureCount(0);
            }
            if (information) {
                if (previewed)
                    tile->setPreviewMediaInformation(information);
                else
                    tile->setFullMediaInformation(information);
            }
            tile->setPreviewed(previewed);
            repaint();
            // True after a failed load as well, so the next pass follows without a sleep.
            loaded = true;
            // A new tile becomes findable only now, with its picture or failure already recorded.
            if (created) m_tiles[id] = tile;
            m_pending.erase(id);
            // Last of all: from here on the render thread may free the tile, so it must not be
            // touched again.
            tile->setLoading(false);
        }
        // The ready streams belong to this pass, including those for which no tile was made.
        delete stream;
    }
    passEnds(true, true);
    return loaded;
}

void GlWallComposer::ugtUpdateMediaInformation(unsigned int id) {
    try {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        // Skipped while all tiles are due for release.
        if (!m_cleanAll) {
            if (GltMediaItem* tile = findMediaItem(id)) {
                // Set on each call, because a repeated GL start replaces the text surface and
                // frees the old one.
                tile->getHyperTextRender()->setFontRender(m_textRender);
                // A tile being loaded is left alone, since the request thread is about to change
                // its picture and records.
                if (!tile->isLoading()) {
                    if (HyperLink* link = tile->ugtUpdateMediaInfomation(m_camera, m_iconManager, m_icons))
                        pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::HYPERLINK_ACTIVATED,
                                                                  tile->getActiveMediaInformation(), id,
                                                                  link));
                }
            }
        }
    } catch (const std::length_error& error) {
        reportInMember(1096, "ugtUpdateMediaInformation",
                       "String length error in updating MediaInformation: id=" + std::to_string(id) +
                           ", error=" + error.what());
    }
    repaint();
}

// --- X events for the played item ---

void GlWallComposer::pushPendingXEvent(const XEvent& event) { m_pendingXEvents->push_back(event); }

size_t GlWallComposer::getPendingXEventCount() const { return m_pendingXEvents->size(); }

void GlWallComposer::gltDispatchXEvents(GltMediaItem* tile, const Point3& point) {
    // Without a tile the events stay in the queue for a later call.
    if (!tile) return;
    const Vector3 size = tile->getFullSize(m_camera);
    const unsigned int id = tile->getId();
    auto queue = [this, id](const XEvent& event) {
        // Each event gets its own heap copy, which the dispatcher frees. This is why the local
        // events can be altered and reused after queueing.
        pushMediaSourceEvent(new MediaSourceEvent(MediaSourceEvent::X_EVENT, nullptr, id, new XEvent(event)));
    };
    while (!m_pendingXEvents->empty()) {
        XEvent event = m_pendingXEvents->front();
        m_pendingXEvents->pop_front();
        // The point is a fraction of the tile: 0.25 on a width of 800 gives x = 200. All events
        // drained in one call get this same position in place of their window coordinates; types
        // other than button and motion pass unchanged.
        const int x = static_cast<int>(size.getX() * point.getX());
        const int y = static_cast<int>(size.getY() * point.getY());
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            event.xbutton.x = x;
            event.xbutton.y = y;
            // A press or release of the right button reaches the played item as the left one.
            if (event.xbutton.button == Button3) event.xbutton.button = Button1;
        } else if (event.type == MotionNotify) {
            event.xmotion.x = x;
            event.xmotion.y = y;
            // A motion over another item than the cursor's last one is preceded by made-up
            // crossing and focus events, so the item left and the item entered see the order a
            // real window would.
            if (m_cursorId != static_cast<int>(id)) {
                const XMotionEvent& motion = event.xmotion;
                XEvent crossing{};
                crossing.xcrossing.serial = motion.serial;
                crossing.xcrossing.send_event = motion.send_event;
                crossing.xcrossing.display = motion.display;
                crossing.xcrossing.window = motion.window;
                crossing.xcrossing.root = motion.root;
                crossing.xcrossing.subwindow = motion.subwindow;
                crossing.xcrossing.time = motion.time;
                crossing.xcrossing.x = motion.x;
                crossing.xcrossing.y = motion.y;
                crossing.xcrossing.x_root = motion.x_root;
                crossing.xcrossing.y_root = motion.y_root;
                crossing.xcrossing.same_screen = motion.same_screen;
                crossing.xcrossing.state = motion.state;
                crossing.xcrossing.mode = NotifyNormal;
                crossing.xcrossing.detail = NotifyNonlinear;
                XEvent focus{};
                focus.xfocus.serial = motion.serial;
                focus.xfocus.send_event = motion.send_event;
                focus.xfocus.display = motion.display;
                focus.xfocus.window = motion.window;
                focus.xfocus.mode = NotifyNormal;
                focus.xfocus.detail = NotifyNonlinear;
                // A cursor id of -1 becomes 4294967295 here and turns back into -1 when the
                // dispatcher casts it to int.
                const unsigned int left = static_cast<unsigned int>(m_cursorId);
                crossing.type = LeaveNotify;
                crossing.xcrossing.focus = 0;
                focus.type = FocusOut;
                pushMediaSourceEvent(
                    new MediaSourceEvent(MediaSourceEvent::X_EVENT, nullptr, left, new XEvent(crossing)));
                pushMediaSourceEvent(
                    new MediaSourceEvent(MediaSourceEvent::X_EVENT, nullptr, left, new XEvent(focus)));
                crossing.type = EnterNotify;
                crossing.xcrossing.focus = 1;
                focus.type = FocusIn;
                // Enter and focus-in go out before the motion itself, which is queued at the end
                // of the loop.
                queue(crossing);
                queue(focus);
            }
        }
        queue(event);
    }
}

// --- render thread: GL start, release and end ---

void GlWallComposer::gltInitGlResource() {
    // Created once, so a repeated GL start does not leak the quadric.
    if (!m_quadric) m_quadric = gluNewQuadric();
    m_iconManager->setBrokenTextureId(m_brokenTexture);
}

void GlWallComposer::gltInitOpenGL() {
    // Needs a current GL context, as do the calls that follow.
    m_imageGenerator.gltInitOpenGL();
    gltInitGlResource();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setInitialCamera();
    // On a second start the old thread must be joined first: assigning to a std::thread that is
    // still joinable terminates the program.
    stopRequestThread();
    startRequestThread();
    // The text thread paints the tiles' pages with the surface under the
    // item lock: a second start swaps it there, and frees the old one under
    // the text lock as every pango and cairo call is made.
    GltPangoCairoRender* render = new GltPangoCairoRender(&m_imageGenerator, 16);
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        std::swap(render, m_textRender);
    }
    if (render) {
        PangoCairoLockGuard text;
        delete render;
    }
    // The corners of a square with side 1, in order around it. The four ones added to each vertex
    // are the same for all corners.
    const float corners[4][5] = {{0, 0, 0, 1, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 0, 0}, {0, 1, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        m_unitQuad[i] = Vertex{corners[i][0], corners[i][1], corners[i][2], corners[i][3], corners[i][4],
                               1.0f, 1.0f, 1.0f, 1.0f};
}

void GlWallComposer::deleteMediaItem(GltMediaItem* tile) {
    if (!tile) return;
    while (tile->isLoading()) std::this_thread::sleep_for(kLoadingPoll);
    // Must come before the delete, or the icon manager would keep a pointer to a freed page.
    // Callers must not hold the item lock: the request thread needs it to lower the loading flag,
    // so the wait above would never end.
    m_iconManager->unregisterRepaintableComponent(tile->getHyperTextRender());
    delete tile;
}

void GlWallComposer::gltCleanUnusedResources() {
    std::deque<GltMediaItem*> doomed;
    try {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        MediaSource* source = m_mediaSource;
        if (m_tiles.size() > m_tileLimit && source) {
            const long long count = source->getCurrentMediaCount();
            // Half of the tile limit beyond the window is kept on either side. With a limit of
            // 200, a window of 40 and a start of 100, the margin is 80 and ids 20 to 220 stay.
            const long long margin =
                static_cast<long long>((static_cast<long long>(m_tileLimit) - m_windowSize) * 0.5);
            const long long low = std::max<long long>(m_windowStart - margin, 0);
            const long long high = m_windowStart + static_cast<long long>(m_windowSize) + margin;
            auto outside = [&](unsigned int id) {
                // The selected and the shown tile are kept, however far they are from the window.
                return (id < low || id > high) && static_cast<int>(id) != m_selectedId &&
                       static_cast<int>(id) != m_shownId;
            };
            // The one tile released is taken from the end farther from the count's middle.
            unsigned int victim = 0;
            auto pick = [&](auto first, auto last) {
                for (; first != last; ++first)
                    if (outside(first->first)) {
                        victim = first->first;
                        return true;
                    }
                return false;
            };
            // With ids 20 to 220 kept, their middle is 120. For a count of 1000 the middle is 500,
            // so the search runs down from the highest id; for a count of 200 it is 100, and it
            // runs up from the lowest.
            const bool found = count / 2 <= (low + high) / 2 ? pick(m_tiles.begin(), m_tiles.end())
                                                              : pick(m_tiles.rbegin(), m_tiles.rend());
            if (found) {
                m_tilesToDelete.push_back(m_tiles[victim]);
                m_tiles.erase(victim);
            }
        }
        // Also collects tiles queued by others, such as a replaced background. The swap lets the
        // deletes happen after the item lock is released, as deleteMediaItem requires.
        doomed.swap(m_tilesToDelete);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Unknow error in cleaning unsed resources: %s\n", error.what());
    }
    for (GltMediaItem* tile : doomed) deleteMediaItem(tile);
}

// The caller holds the item lock. The tiles are only moved to the delete list here, not freed.
void GlWallComposer::releaseTilesLocked() {
    for (auto& entry : m_tiles) m_tilesToDelete.push_back(entry.second);
    m_tiles.clear();
}

void GlWallComposer::gltCleanAllMediaSourceResources() {
    // Held throughout, so no pass can be loading into a tile or creating new ones while they are
    // released.
    std::unique_lock<std::recursive_mutex> sourceLock = lockSourceBeforePasses();
    m_countAtMoreRequest = -1;
    // Before the tiles go, because the event takes its record from the selected tile.
    postDeselectedEvent(m_selectedId);
    m_selectedId = -1;
    std::deque<GltMediaItem*> doomed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        releaseTilesLocked();
        doomed.swap(m_tilesToDelete);
    }
    // The item lock is free again at this point, though the source lock is still held.
    for (GltMediaItem* tile : doomed) deleteMediaItem(tile);
    m_viewImageMode = false;
    m_pan = Vector3(0.0f, 0.0f, 0.0f);
    m_cameraDistance = kDefaultCameraDistance;
    m_column = 0;
    // Cleared last, when the tiles are gone, so text updates may work on tiles again.
    m_cleanAll = false;
}

void GlWallComposer::gltDisposeGL() {
    // The request thread uses the icon manager deleted below.
    stopRequestThread();
    // Has to run before the icon manager is deleted, since each tile's page is unregistered from
    // it.
    gltCleanAllMediaSourceResources();
    if (m_cubeMapTexture) glDeleteTextures(1, &m_cubeMapTexture);
    m_cubeMapTexture = 0;
    // The exchange takes the id and leaves 0 in one atomic step, so no other reader picks up the
    // texture that is about to be deleted.
    GLuint broken = m_brokenTexture.exchange(0);
    if (broken) glDeleteTextures(1, &broken);
    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        try {
            // Deleted directly, without the loading wait: the request thread that creates
            // background tiles has already been joined.
            delete m_backgroundTile;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "gltDisposeGL %s\n", error.what());
        }
        m_backgroundTile = nullptr;
        m_cubeMapPaths[0].clear();
        m_cubeMapPaths[1].clear();
        delete m_iconManager;
        m_iconManager = nullptr;
    }
    delete m_textRender;
    m_textRender = nullptr;
    if (m_quadric) gluDeleteQuadric(m_quadric);
    m_quadric = nullptr;
}

}  // namespace gallery
}  // namespace orbilan
