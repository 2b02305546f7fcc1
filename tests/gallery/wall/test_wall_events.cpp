// The wall's media-source event thread, source switch, image request passes
// and the release of tiles, against the fake source and the folder source.
#include <gtest/gtest.h>
// After gtest: its names clash with Xlib's macros.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeMediaSource.h"
#include "GlTestContext.h"
#include "RecordingDrawableHandler.h"
#include "RecordingGalleryEventListener.h"
#include "RecordingRendererListener.h"
#include "TestPictures.h"
#include "folder/FileDirectoryMediaSource.h"
#include "model/FileMediaInputStream.h"
#include "model/GalleryException.h"
#include "model/IconSet.h"
#include "model/InformationObject.h"
#include "model/MediaInformation.h"
#include "pages/HyperTextRender.h"
#include "text/GltPangoCairoRender.h"
#include "temp_dir_support.h"
#include "wait_until.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

using namespace orbilan::gallery;
using gallery_test::FakeMediaSource;
using test_support::WaitUntil;
using Vectormath::Aos::Point3;

namespace {

struct EventWall {
    // The members' order matters. The listener is built on the events recorder, and the wall comes
    // last, so it is destroyed first, while the listener, the drawables and the icons it was given
    // still exist.
    EventWall() {
        wall.setRenderEventListener(&listener);
        wall.setDrawableHandler(&drawables);
    }
    // Makes the source active and waits until the event thread switched.
    void activate(MediaSource* source) {
        // The recorder keeps events from earlier switches, so the wait compares with the count
        // from before this one. Waiting is needed because a switch from no source returns before
        // it has run.
        const size_t before = events.count("mediaSourceActivated");
        wall.setMediaSource(source);
        ASSERT_TRUE(WaitUntil([&] { return events.count("mediaSourceActivated") > before; }));
    }
    // Activates the source, wants the ids' pictures and runs passes until
    // `tiles` tiles are held.
    bool loadTiles(MediaSource* source, const std::vector<unsigned>& ids, size_t tiles) {
        // After the first pass has taken the update time, the ids are set and passes are repeated
        // until enough tiles exist. The test's own thread makes the passes, since without
        // gltInitOpenGL no request thread runs.
        activate(source);
        wall.iltRequestMedias();  // takes the source's update time
        for (unsigned id : ids) wall.setPendingRequest(id, 1);
        // Returns false when the tiles don't arrive in time, so callers wrap it in ASSERT_TRUE. A
        // failed picture also makes a tile and counts here.
        return WaitUntil([&] {
            wall.iltRequestMedias();
            return wall.getMediaItemIds().size() >= tiles;
        });
    }
    IconSet icons;
    gallery_test::RecordingGalleryEventListener events;
    gallery_test::RecordingRendererListener listener{events};
    gallery_test::RecordingDrawableHandler drawables;
    GlWallComposer wall{&icons};
};

// The count is the total since the source was made, so a second wait in the same test has to
// include the earlier calls.
bool waitForCalls(FakeMediaSource& source, const std::string& name, size_t count) {
    return WaitUntil([&] { return source.countCalls(name) >= count; });
}

// A source whose selection call fails for some items.
class FailingSource : public FakeMediaSource {
public:
    void mediaSelected(MediaInformation* information, unsigned id, int width, int height,
                       MediaDrawableObject* drawable) override {
        // Recorded before the throw, so the failing calls for ids 1 and 2 still show up in
        // countCalls.
        FakeMediaSource::mediaSelected(information, id, width, height, drawable);
        if (id == 1) throw GalleryException("the page went away");
        if (id == 2) throw std::runtime_error("out of luck");
    }
};

// A source that keeps the X events it is given.
class XEventSource : public FakeMediaSource {
public:
    using FakeMediaSource::FakeMediaSource;
    void mediaXEventDispatched(int id, const _XEvent& event) override {
        FakeMediaSource::mediaXEventDispatched(id, event);
        // Events arrive on the wall's event thread while the test reads the lines from its own,
        // hence the lock here and the copy returned by lines().
        std::lock_guard<std::mutex> lock(m_eventLock);
        std::string line = std::to_string(id) + " type=" + std::to_string(event.type);
        // The event is a union, so coordinates, button and focus are read for the types that carry
        // them. Other types give just the id and the number, such as "2 type=2" for a key press.
        if (event.type == ButtonPress || event.type == ButtonRelease)
            line += " x=" + std::to_string(event.xbutton.x) + " y=" + std::to_string(event.xbutton.y) +
                    " button=" + std::to_string(event.xbutton.button);
        if (event.type == MotionNotify)
            line += " x=" + std::to_string(event.xmotion.x) + " y=" + std::to_string(event.xmotion.y);
        if (event.type == EnterNotify || event.type == LeaveNotify)
            line += " focus=" + std::to_string(event.xcrossing.focus) +
                    " detail=" + std::to_string(event.xcrossing.detail);
        m_lines.push_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(m_eventLock);
        return m_lines;
    }

private:
    std::mutex m_eventLock;
    std::vector<std::string> m_lines;
};

// A source that keeps the state each request carries.
class StateSource : public FakeMediaSource {
public:
    using FakeMediaSource::FakeMediaSource;
    void requestMedia(unsigned id, unsigned char preview, REQUEST_MEDIA_STATE state) override {
        {
            // The state is stored before the base class records the call. When a wait sees the
            // second request, its state is therefore already in the list. The braces release this
            // lock before the base class is entered.
            std::lock_guard<std::mutex> lock(m_stateLock);
            m_states.push_back(state);
        }
        FakeMediaSource::requestMedia(id, preview, state);
    }
    std::vector<int> states() {
        std::lock_guard<std::mutex> lock(m_stateLock);
        return m_states;
    }

private:
    std::mutex m_stateLock;
    std::vector<int> m_states;
};

XEvent xEvent(int type) {
    XEvent event{};
    event.type = type;
    return event;
}

}  // namespace

// --- the event thread ---

TEST(WallEvents, RunInQueueOrderOnTheEventThread) {
    FakeMediaSource source;
    EventWall w;
    w.activate(&source);
    w.wall.setMediaCount(10);
    for (int id = 1; id <= 5; ++id) w.wall.setSelectedMediaId(id);
    // Selecting queues an event and returns, so the calls have to be waited for. Five calls from a
    // single thread other than this one show that the event thread made them all.
    ASSERT_TRUE(waitForCalls(source, "mediaSelected", 5));
    EXPECT_EQ(source.idsOf("mediaSelected"), (std::vector<unsigned>{1, 2, 3, 4, 5}));
    const auto threads = source.threadsOf("mediaSelected");
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(WallEvents, SelectingThePreviousItemQueuesOneSelection) {
    FakeMediaSource source;
    EventWall w;
    w.activate(&source);
    w.wall.setMediaCount(10);
    w.wall.setSelectedMediaId(5);
    w.wall.selectPreviousMedia();
    w.wall.selectNextMedia();
    w.wall.setSelectedMediaId(-1);  // nothing selected: no event
    w.wall.setSelectedMediaId(9);  // a marker behind them
    // The events run in order, so once 9 has arrived, an event for -1 would have arrived before
    // it. It would then take the fourth place and the comparison below would fail.
    ASSERT_TRUE(WaitUntil([&] { return source.idsOf("mediaSelected").size() >= 4; }));
    EXPECT_EQ(source.idsOf("mediaSelected"), (std::vector<unsigned>{5, 4, 5, 9}));
}

TEST(WallEvents, QueuedBeforeTheStopRunAfterItAreDiscarded) {
    FakeMediaSource source;
    EventWall w;
    w.activate(&source);
    w.wall.setMediaCount(100);
    for (int id = 0; id < 50; ++id) w.wall.setSelectedMediaId(id);
    // Returns after the queue has been worked off and the thread has ended, which is why the 50
    // calls are checked without a wait.
    w.wall.stopMediaSourceEventThread();
    EXPECT_EQ(source.countCalls("mediaSelected"), 50u);
    EXPECT_FALSE(w.wall.isMediaSourceEventThreadRunning());
    // With the thread stopped a push is refused and returns false. Selecting an item still works
    // but leads to no source call, so the count stays at 50.
    EXPECT_FALSE(w.wall.pushMediaSourceEvent(
        new MediaSourceEvent(MediaSourceEvent::MEDIA_SELECTED, nullptr, 60, nullptr)));
    w.wall.setSelectedMediaId(61);
    EXPECT_EQ(source.countCalls("mediaSelected"), 50u);
}

TEST(WallEvents, AFailingSourceCallEndsOnlyItsEvent) {
    FailingSource source;
    EventWall w;
    w.activate(&source);
    w.wall.setMediaCount(10);
    // Capturing starts before the events are queued, because the event thread may write its first
    // message at once.
    testing::internal::CaptureStderr();
    for (int id = 1; id <= 3; ++id) w.wall.setSelectedMediaId(id);
    const bool reached = waitForCalls(source, "mediaSelected", 3);
    // Once the third call is seen, the messages for ids 1 and 2 have been written, since one
    // thread handles the events in turn. The capture is ended before the ASSERT, which could leave
    // the test with stderr still redirected.
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(w.wall.isMediaSourceEventThreadRunning());
    // The message is compared letter by letter, including its spelling and the number in it, so
    // changing the text in the wall means changing it here.
    EXPECT_NE(errors.find("src/GlWallComposer: 1216: In member function 'mstPostMediaSourceEvent': "
                          "Unknow error in dispatching MediaSource event, the page went away"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Unknow error in dispatching MediaSource event, out of luck"), std::string::npos);
}

TEST(WallEvents, UnknownTypesAreReportedAndDeleted) {
    FakeMediaSource source;
    EventWall w;
    w.activate(&source);
    testing::internal::CaptureStderr();
    // A value with no case of its own, queued ahead of a normal selection. When the selection
    // reaches the source, the unknown event has been handled, both messages are written and the
    // thread has gone on.
    w.wall.pushMediaSourceEvent(new MediaSourceEvent(static_cast<MediaSourceEvent::TYPE>(9), nullptr, 0, nullptr));
    w.wall.setMediaCount(10);
    w.wall.setSelectedMediaId(3);
    const bool reached = waitForCalls(source, "mediaSelected", 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reached);
    EXPECT_NE(errors.find("Unknow media source event type: 9"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Unknow media source event type!"), std::string::npos) << errors;
}

// --- the source switch ---

TEST(WallSourceSwitch, FirstWithoutWaitingSecondWithTheHandshakeAndNoneAfterTheStop) {
    FakeMediaSource first("", "src/First");
    FakeMediaSource second("", "src/Second");
    EventWall w;

    // The event thread is held inside the first switch: returning proves
    // that nothing waited for it.
    w.listener.holdActivations(true);
    w.wall.setMediaSource(&first);
    ASSERT_TRUE(WaitUntil([&] { return w.listener.isActivationWaiting(); }));

    // The second switch blocks its caller until it has run, so it is made from another thread. The
    // 300 ms timeout below shows that it is still waiting while the first activation is held.
    auto switching = std::async(std::launch::async, [&] { w.wall.setMediaSource(&second); });
    EXPECT_EQ(switching.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    w.listener.holdActivations(false);
    ASSERT_EQ(switching.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The handshake: once it returned, the switch has run and the old
    // source was stopped.
    EXPECT_EQ(w.events.lines(), (std::vector<std::string>{"mediaSourceActivated none -> src/First",
                                                          "mediaSourceActivated src/First -> src/Second"}));
    EXPECT_EQ(first.countCalls("stop"), 1u);
    EXPECT_EQ(w.wall.getMediaSource(), &second);
    // The switch leaves the clearing of the tiles to the render thread, and no frame runs in this
    // test, so the clear is still outstanding.
    EXPECT_TRUE(w.wall.isCleanAllPending());

    // Switching to the active source is no switch. Stopping the event thread works off the queue
    // first, so the count of 2 proves that no third activation was waiting in it.
    w.wall.setMediaSource(&second);  // already active
    w.wall.stopMediaSourceEventThread();
    EXPECT_EQ(w.events.count("mediaSourceActivated"), 2u);

    // The host's shut-down switch after the event thread ended.
    auto late = std::async(std::launch::async, [&] { w.wall.setMediaSource(nullptr); });
    // With no event thread left to answer, the call has to return by itself. It then changes
    // nothing: the second source stays set and isn't stopped.
    ASSERT_EQ(late.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(w.wall.getMediaSource(), &second);
    EXPECT_EQ(second.countCalls("stop"), 0u);
}

TEST(WallSourceSwitch, EachSourceIsStoppedOnceWhenSwitchesQueueUp) {
    FakeMediaSource start("", "src/Start"), a("", "src/A"), b("", "src/B");
    EventWall w;
    // Held in the first switch, the event thread lets the next two queue up
    // before either has run: each must stop the source before it.
    w.listener.holdActivations(true);
    w.wall.setMediaSource(&start);
    ASSERT_TRUE(WaitUntil([&] { return w.listener.isActivationWaiting(); }));
    auto toA = std::async(std::launch::async, [&] { w.wall.setMediaSource(&a); });
    // Gives the first call time to queue its switch before the next one starts. This makes the
    // order a to b likely but not certain, so the checks below accept either source as the last
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto toB = std::async(std::launch::async, [&] { w.wall.setMediaSource(&b); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    w.listener.holdActivations(false);
    ASSERT_EQ(toA.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(toB.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(start.countCalls("stop"), 1u);
    // Whichever came last is active and running; the other was stopped.
    MediaSource* active = w.wall.getMediaSource();
    ASSERT_TRUE(active == &a || active == &b);
    // A source that was replaced is stopped exactly once, and the one still active not at all. A
    // second stop or a missed one would both fail here.
    EXPECT_EQ(a.countCalls("stop"), active == &a ? 0u : 1u);
    EXPECT_EQ(b.countCalls("stop"), active == &b ? 0u : 1u);
}

// A source that looks, when it is stopped, whether the wall still shows its
// records.
class RecordCheckingSource : public FakeMediaSource {
public:
    using FakeMediaSource::FakeMediaSource;
    // Set after construction, because the wall is made after the source. It has to be set before
    // the source can be stopped.
    GlWallComposer* wall = nullptr;
    // -1 means that stop() has not run, so the expected 0 shows both that it ran and that no tile
    // still held a record. It is atomic because stop() runs on another thread than the check.
    std::atomic<int> recordsHeldAtStop{-1};
    void stop() override {
        int held = 0;
        wall->lockMediaItems();
        for (unsigned id : wall->getMediaItemIds()) {
            GltMediaItem* tile = wall->findMediaItem(id);
            // Adds 1 for a tile that still holds a preview or a full record. Such a record belongs
            // to the source, so a tile keeping it past the stop could point at something gone.
            held += tile->getPreviewMediaInformation() != nullptr || tile->getFullMediaInformation() != nullptr;
        }
        wall->unLockMediaItems();
        recordsHeldAtStop = held;
        FakeMediaSource::stop();
    }
};

TEST(WallSourceSwitch, TilesLetGoOfTheRecordsBeforeTheSourceStops) {
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makePicture(dir / "a.png", 16, 16));
    RecordCheckingSource first(dir.Path(), "src/First");
    FakeMediaSource second("", "src/Second");
    EventWall w;
    first.wall = &w.wall;
    first.setMediaCount(3);
    ASSERT_TRUE(w.loadTiles(&first, {0, 1, 2}, 3));
    w.wall.setMediaSource(&second);
    // Read without a wait because the switch from one source to another returns after the old
    // source was stopped.
    EXPECT_EQ(first.recordsHeldAtStop.load(), 0);
    EXPECT_EQ(w.wall.getMediaItemIds().size(), 3u);  // the render thread drops them next
}

TEST(WallSourceSwitch, ForgetsPendingRequestsAndSelection) {
    FakeMediaSource first("", "src/First");
    FakeMediaSource second("", "src/Second");
    EventWall w;
    w.activate(&first);
    w.wall.setMediaCount(10);
    w.wall.setPendingRequest(3, 1);
    w.wall.setSelectedMediaId(2);
    // Replaces an active source, so the call returns once the switch has run and both checks can
    // follow directly.
    w.wall.setMediaSource(&second);
    EXPECT_TRUE(w.wall.getPendingRequests().empty());
    EXPECT_EQ(w.wall.getSelectedMediaId(), -1);
}

// --- image requests ---

struct NearestCase {
    const char* name;
    int windowStart;  // the target id is windowStart + 1
    std::vector<unsigned> pending;
    std::vector<unsigned> firstPass;
    std::vector<unsigned> secondPass;
};

class WallRequests : public testing::TestWithParam<NearestCase> {};

TEST_P(WallRequests, SixPerPassNearestTheTargetFirst) {
    const NearestCase& c = GetParam();
    FakeMediaSource source;
    source.setMediaCount(100);
    EventWall w;
    w.activate(&source);
    EXPECT_FALSE(w.wall.iltRequestMedias());  // the first pass takes the source's time
    w.wall.setWindowStart(c.windowStart);
    for (unsigned id : c.pending) w.wall.setPendingRequest(id, 1);
    w.wall.iltRequestMedias();
    ASSERT_TRUE(waitForCalls(source, "requestMedia", c.firstPass.size()));
    // The target comes from the window start: with start 2 it is id 3, and requests go out by
    // their distance from it.
    EXPECT_EQ(w.wall.getTargetMediaId(), (unsigned)c.windowStart + 1);
    EXPECT_EQ(source.idsOf("requestMedia"), c.firstPass);
    // The first six are already under way, so this pass asks for what was left over. When nothing
    // was, the list has to stay as it was.
    w.wall.iltRequestMedias();
    std::vector<unsigned> all = c.firstPass;
    all.insert(all.end(), c.secondPass.begin(), c.secondPass.end());
    ASSERT_TRUE(waitForCalls(source, "requestMedia", all.size()));
    EXPECT_EQ(source.idsOf("requestMedia"), all);
}

// In the last case the target is 3. Id 3 has distance 0, 2 and 4 have 1, 1 and 5 have 2, and 0 and
// 6 have 3. On a tie the lower id goes first, so 0 takes the sixth place and 6 waits for the next
// pass.
INSTANTIATE_TEST_SUITE_P(
    Batches, WallRequests,
    testing::Values(NearestCase{"six_fit", 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {}},
                    NearestCase{"seventh_waits", 0, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}, {7}},
                    NearestCase{"around_the_target", 2, {0, 1, 2, 3, 4, 5, 6}, {3, 2, 4, 1, 5, 0}, {6}}),
    [](const testing::TestParamInfo<NearestCase>& info) { return std::string(info.param.name); });

TEST(WallRequests, IdsBeyondTheCountWaitForALaterBatch) {
    FakeMediaSource source;
    source.setMediaCount(3);
    // The long delay keeps the answer from arriving during the test, so id 1 stays in the
    // requested list where it can be checked.
    source.setDelay(std::chrono::seconds(600));
    EventWall w;
    w.activate(&source);
    w.wall.iltRequestMedias();
    w.wall.setPendingRequest(1, 1);
    w.wall.setPendingRequest(3, 1);
    w.wall.setPendingRequest(5, 0);
    // With 3 media the valid ids are 0 to 2, so 1 is requested while 3 and 5 wait.
    w.wall.iltRequestMedias();
    ASSERT_TRUE(waitForCalls(source, "requestMedia", 1));
    EXPECT_EQ(w.wall.getRequestedIds(), std::vector<unsigned>{1});
    // Still three, because an id stays pending after it has been requested and goes when its
    // picture arrives.
    EXPECT_EQ(w.wall.getPendingRequests().size(), 3u);
    source.setMediaCount(10);
    // The new count makes 3 and 5 valid. Id 1 is pending too but already requested, so it isn't
    // asked for again.
    w.wall.iltRequestMedias();
    ASSERT_TRUE(waitForCalls(source, "requestMedia", 3));
    EXPECT_EQ(source.idsOf("requestMedia"), (std::vector<unsigned>{1, 3, 5}));
    EXPECT_EQ(w.wall.getMediaCount(), 10);
}

TEST(WallRequests, ANewUpdateTimeClearsTheWallAndCancelsOnce) {
    FakeMediaSource source;
    EventWall w;
    w.activate(&source);
    // The switch leaves a clear outstanding. Doing it here means that the next one seen must come
    // from the request pass.
    w.wall.gltCleanAllMediaSourceResources();  // the switch's own clear
    ASSERT_FALSE(w.wall.isCleanAllPending());
    w.wall.iltRequestMedias();
    EXPECT_TRUE(w.wall.isCleanAllPending());
    EXPECT_EQ(source.countCalls("cancelAll"), 1u);
    w.wall.gltCleanAllMediaSourceResources();
    // Passes that find the same update time neither ask for a clear nor cancel again.
    for (int i = 0; i < 3; ++i) w.wall.iltRequestMedias();
    EXPECT_FALSE(w.wall.isCleanAllPending());
    EXPECT_EQ(source.countCalls("cancelAll"), 1u);
    source.touch();
    w.wall.iltRequestMedias();
    // The second pass after touch() sees a time it already knows, so cancelAll goes up by one and
    // not by two.
    w.wall.iltRequestMedias();
    EXPECT_TRUE(w.wall.isCleanAllPending());
    EXPECT_EQ(source.countCalls("cancelAll"), 2u);
}

// A source still counting: each update brings one more item after a
// while, as a batch of file headers takes; the request thread's passes
// follow one another at once.
class CountingSource : public FakeMediaSource {
public:
    static constexpr unsigned kLastCount = 2000;
    void iltThreadSafeUpdate() override {
        FakeMediaSource::iltThreadSafeUpdate();
        // An update takes at least 1 ms, so counting to 2000 takes 2 seconds or more. That is long
        // enough for a clear or a switch to fall in the middle of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_count < kLastCount) setMediaCount(++m_count);
    }

private:
    unsigned m_count = 0;
};

TEST(WallRequests, TheClearAndTheSwitchWaitOnlyForThePassUnderWay) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    CountingSource source;
    FakeMediaSource next;
    EventWall w;
    w.wall.gltInitOpenGL();
    w.activate(&source);
    // Three updates show that the request thread is running passes one after another before the
    // waits are measured.
    ASSERT_TRUE(waitForCalls(source, "iltThreadSafeUpdate", 3));

    size_t before = source.countCalls("iltThreadSafeUpdate");
    w.wall.gltCleanAllMediaSourceResources();
    size_t after = source.countCalls("iltThreadSafeUpdate");
    // The limit of 2 leaves room for an update that starts between reading the count and asking
    // for the lock. A render thread that had to wait for the counting to finish would see far
    // more.
    EXPECT_LE(after - before, 2u) << "passes ran while the render thread waited to clear";

    // The switch runs on the event thread: the passes counted are those
    // after it asked for the lock, not those while it was waking up.
    std::atomic<bool> switched{false};
    std::thread switcher([&] {
        w.wall.setMediaSource(&next);  // returns once the event thread switched
        switched = true;
    });
    // Ends on either sign, because the switch may be over before this loop ever sees it waiting
    // for the lock.
    EXPECT_TRUE(WaitUntil([&] { return w.wall.sourceLockWaiters() > 0 || switched; }));
    before = source.countCalls("iltThreadSafeUpdate");
    switcher.join();
    after = source.countCalls("iltThreadSafeUpdate");
    EXPECT_LE(after - before, 2u) << "passes ran while the event thread waited to switch";
    // If the counting had already ended, there would have been no busy passes to wait for and the
    // limits above would prove nothing.
    EXPECT_LT(after, size_t{CountingSource::kLastCount});
    w.wall.gltDisposeGL();
}

TEST(WallRequests, ReadyPicturesBecomeTilesWithTheirRecords) {
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makePicture(dir / "a.png", 64, 32));
    FakeMediaSource source(dir.Path());
    EventWall w;
    ASSERT_TRUE(w.loadTiles(&source, {0}, 1));
    // An arrived picture takes its id out of both lists, so nothing stays behind to be requested
    // again.
    EXPECT_TRUE(w.wall.getPendingRequests().empty());
    EXPECT_TRUE(w.wall.getRequestedIds().empty());
    w.wall.lockMediaItems();
    GltMediaItem* tile = w.wall.findMediaItem(0);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->isLoading());
    EXPECT_TRUE(tile->isPreviewed());
    // No frame has run, so the decoded picture is still waiting in the tile for its upload.
    EXPECT_TRUE(tile->hasWaitingPreviewImage());
    EXPECT_FLOAT_EQ(tile->getMediaSize().getX(), 64.0f);
    ASSERT_NE(tile->getPreviewMediaInformation(), nullptr);
    EXPECT_EQ(tile->getPreviewMediaInformation()->getTitle(), "a.png");
    EXPECT_GT(tile->getPreviewMediaInformation()->getMediaContentSize(), 0.0);
    w.wall.unLockMediaItems();
}

TEST(WallRequests, AFailedPictureCountsAndTheRetryTellsTheSource) {
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::writeFile(dir / "broken.png", "not a picture"));
    StateSource source(dir.Path());
    EventWall w;
    ASSERT_TRUE(w.loadTiles(&source, {0}, 1));
    w.wall.lockMediaItems();
    // The unreadable file still becomes a tile, one that counts its failure, and that is why
    // loadTiles succeeds here.
    EXPECT_EQ(w.wall.findMediaItem(0)->getFailureCount(), 1);
    w.wall.unLockMediaItems();
    // The wall drawing asks again for a tile that failed.
    w.wall.setPendingRequest(0, 1);
    w.wall.iltRequestMedias();
    ASSERT_TRUE(waitForCalls(source, "requestMedia", 2));
    // The first request carries the normal state and the second the one for a repeat after a
    // failure. The wall takes that from the tile, as the test passes the same arguments both
    // times.
    EXPECT_EQ(source.states(), (std::vector<int>{MediaSource::REQUEST_NORMAL, MediaSource::REQUEST_AFTER_FAILURE}));
}

struct EvictionCase {
    const char* name;
    std::vector<unsigned> ids;
    std::vector<unsigned> kept;
};

class WallEviction : public testing::TestWithParam<EvictionCase> {};

TEST_P(WallEviction, ReleasesTheTileOutsideTheWindow) {
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makePicture(dir / "a.png", 8, 8));
    FakeMediaSource source(dir.Path());
    // Far above the ids used, so the window alone decides which tiles stay.
    source.setMediaCount(1000);
    EventWall w;
    ASSERT_TRUE(w.loadTiles(&source, GetParam().ids, GetParam().ids.size()));
    w.wall.gltCleanUnusedResources();
    // The ids come back in ascending order, so the expected lists have to be sorted as well.
    EXPECT_EQ(w.wall.getMediaItemIds(), GetParam().kept);
}

// Both ends are included, so idRange(0, 29) gives 30 ids.
std::vector<unsigned> idRange(unsigned first, unsigned last) {
    std::vector<unsigned> ids;
    for (unsigned id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

std::vector<unsigned> withForty() {
    std::vector<unsigned> ids = idRange(0, 29);
    ids.push_back(40);
    return ids;
}

// Both cases hold 31 tiles. They differ in where the last one lies, 30 or 40, so it is the
// distance from the window and not the number of tiles that releases one.
INSTANTIATE_TEST_SUITE_P(
    Windows, WallEviction,
    testing::Values(EvictionCase{"id_40_goes", withForty(), idRange(0, 29)},
                    EvictionCase{"all_within_0_to_30", idRange(0, 30), idRange(0, 30)}),
    [](const testing::TestParamInfo<EvictionCase>& info) { return std::string(info.param.name); });

// --- the background picture ---

TEST(WallBackground, LoadsThePictureOrReportsTheFailure) {
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makePicture(dir / "sky.jpg", 320, 200));
    InformationObject attributes;
    attributes.put(InformationKey::TITLE, "sky");
    // The streams below get a pointer to this record, so it is declared before the wall and
    // outlives it.
    MediaInformation information(77, attributes, MediaInformation::PHOTO, MediaInformation::TIMING_ALWAYS,
                                 MediaInformation::MODE_BELOW);
    EventWall w;
    w.wall.setBackgroundStream(new FileMediaInputStream(dir / "sky.jpg", 0, &information, false));
    // The pass loads the background picture itself, with no source set, so the item can be checked
    // as soon as it returns.
    w.wall.iltRequestMedias();
    ASSERT_NE(w.wall.getBackgroundItem(), nullptr);
    EXPECT_FLOAT_EQ(w.wall.getBackgroundItem()->getMediaSize().getX(), 320.0f);
    EXPECT_FALSE(w.wall.getBackgroundItem()->isPreviewed());
    EXPECT_EQ(w.events.count("backgroundImageLoadFailed"), 0u);

    w.wall.setBackgroundStream(new FileMediaInputStream(dir / "missing.jpg", 0, &information, false));
    w.wall.iltRequestMedias();
    // Compares the whole event list. No source is ever activated in this test, so the failure is
    // the one event there can be.
    EXPECT_EQ(w.events.lines(), std::vector<std::string>{"backgroundImageLoadFailed id=77 title=sky"});
    EXPECT_NE(w.wall.getBackgroundItem(), nullptr);  // the old picture stays

    // A picture from outside that claims 20000 x 20000 pixels is refused
    // before decoding.
    ASSERT_TRUE(gallery_test::makeOverclaimingBmp(dir / "huge.bmp", 20000));
    w.wall.setBackgroundStream(new FileMediaInputStream(dir / "huge.bmp", 0, &information, false));
    w.wall.iltRequestMedias();
    // The count goes by the start of the line and so includes the missing file from before, which
    // makes two.
    EXPECT_EQ(w.events.count("backgroundImageLoadFailed id=77"), 2u);

    // Setting no stream removes the picture at once, without waiting for a pass.
    w.wall.setBackgroundStream(nullptr);
    EXPECT_EQ(w.wall.getBackgroundItem(), nullptr);
    w.wall.gltCleanUnusedResources();
}

TEST(WallRequests, FullPicturesGoThroughTheDeclaredSizeLimit) {
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makeOverclaimingBmp(dir / "huge.bmp", 20000));
    FakeMediaSource source(dir.Path());
    EventWall w;
    w.activate(&source);
    w.wall.iltRequestMedias();
    w.wall.setPendingRequest(0, 0);  // the full picture: no box
    // loadTiles isn't used because it asks for previews. The refused picture still makes a tile,
    // and its appearance ends the wait.
    ASSERT_TRUE(WaitUntil([&] {
        w.wall.iltRequestMedias();
        return !w.wall.getMediaItemIds().empty();
    }));
    w.wall.lockMediaItems();
    EXPECT_EQ(w.wall.findMediaItem(0)->getFailureCount(), 1);
    // The failure is counted and no decoded image is kept, so nothing is left waiting for an
    // upload.
    EXPECT_FALSE(w.wall.findMediaItem(0)->hasWaitingFullImage());
    w.wall.unLockMediaItems();
}

// --- X events for the played tile ---

TEST(WallXEvents, PointerEventsAreTranslatedToTheTile) {
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makePicture(dir / "a.png", 200, 100));
    XEventSource source(dir.Path());
    source.setMediaCount(5);
    EventWall w;
    ASSERT_TRUE(w.loadTiles(&source, {2}, 1));
    XEvent press = xEvent(ButtonPress);
    // Pressed as button 3 but expected as button 1 below: the wall changes the button on the way
    // to the source.
    press.xbutton.button = Button3;
    w.wall.pushPendingXEvent(press);
    w.wall.pushPendingXEvent(xEvent(MotionNotify));
    w.wall.pushPendingXEvent(xEvent(KeyPress));
    w.wall.lockMediaItems();
    // The point is a fraction of the tile's size. On the 200 by 100 picture, (0.5, 0.25) becomes
    // x=100, y=25.
    w.wall.gltDispatchXEvents(w.wall.findMediaItem(2), Point3(0.5f, 0.25f, 0));
    w.wall.unLockMediaItems();
    // The call empties the queue into source events at once, while the source gets them later on
    // the event thread, hence the wait for seven lines.
    EXPECT_EQ(w.wall.getPendingXEventCount(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return source.lines().size() >= 7; }));
    const std::string detail = std::to_string(NotifyNonlinear);
    // The press (4) goes straight to tile 2. The motion moves the pointer there from item 0, so
    // item 0 first gets leave (8) and focus out (10), and tile 2 gets enter (7) and focus in (9).
    // The motion (6) and the key press (2) follow.
    EXPECT_EQ(source.lines(),
              (std::vector<std::string>{"2 type=4 x=100 y=25 button=1",
                                        "0 type=8 focus=0 detail=" + detail,  // leave the cursor item
                                        "0 type=10", "2 type=7 focus=1 detail=" + detail, "2 type=9",
                                        "2 type=6 x=100 y=25", "2 type=2"}));
}

// --- a stress run against the request thread ---

TEST(WallStress, SwitchesAndFolderChangesAgainstTheRequestThread) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    test_support::TempDir first, second;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(gallery_test::makePicture(first / ("p" + std::to_string(i) + ".png"), 48, 32));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(gallery_test::makePicture(second / ("q" + std::to_string(i) + ".jpg"), 32, 48));
    FileDirectoryMediaSource folders;
    folders.setCurrentDirectory(first.Path());
    FakeMediaSource fake(second.Path());
    EventWall w;
    // A window of 4 against the 8 ids asked for below keeps the wall both loading and releasing
    // tiles during the run.
    w.wall.setWindowSize(4, 4);
    w.wall.gltInitOpenGL();
    ASSERT_TRUE(w.wall.isRequestThreadRunning());

    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        for (int round = 0; round < 12; ++round) {
            w.wall.setMediaSource(&folders);
            // The folder changes while its source is active. Even rounds take the second folder
            // and odd ones the first, so after round 11 the source shows the first folder with its
            // 6 pictures.
            folders.setCurrentDirectory(round % 2 ? first.Path() : second.Path());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            w.wall.setMediaSource(&fake);
            fake.touch();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            w.wall.setMediaSource(nullptr);
        }
        w.wall.setMediaSource(&folders);
        hostDone = true;
    });
    // The render thread's part: wanting pictures, releasing tiles.
    size_t most = 0;
    while (!hostDone) {
        // Ids 0, 3 and 6 ask for the full picture and the others for the preview, so both kinds
        // are in flight during the switches.
        for (unsigned id = 0; id < 8; ++id) w.wall.setPendingRequest(id, id % 3 != 0);
        if (w.wall.isCleanAllPending()) w.wall.gltCleanAllMediaSourceResources();
        w.wall.gltCleanUnusedResources();
        most = std::max(most, w.wall.getMediaItemIds().size());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    host.join();
    // The last source settles and its pictures arrive.
    ASSERT_TRUE(WaitUntil([&] {
        // Asked for again on each try, because a clear or a source switch in between forgets the
        // pending requests.
        for (unsigned id = 0; id < 4; ++id) w.wall.setPendingRequest(id, 1);
        if (w.wall.isCleanAllPending()) w.wall.gltCleanAllMediaSourceResources();
        w.wall.gltCleanUnusedResources();
        const std::vector<unsigned> ids = w.wall.getMediaItemIds();
        // The ids are distinct and ascending, so 0 in the first place and 3 in the fourth mean
        // that 0, 1, 2 and 3 are all there.
        return ids.size() >= 4 && ids[0] == 0 && ids[3] == 3;
    }));
    w.wall.gltDisposeGL();
    EXPECT_FALSE(w.wall.isRequestThreadRunning());
    // Each round switches three times, to the folders, to the fake and to none, and one last
    // switch follows: 37. None of them repeats the active source, so each has to be reported.
    EXPECT_EQ(w.events.count("mediaSourceActivated"), 12u * 3 + 1);
    // Ids 0 to 7 are the ones asked for, so more than 8 tiles would mean an id held twice or one
    // that nobody wanted.
    EXPECT_LE(most, 8u);
}

// --- information pages on the text-rendering thread ---

TEST(WallPages, TheTextThreadDrawsATilesPageUnlessTheWallIsBeingCleared) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    test_support::TempDir dir;
    ASSERT_TRUE(gallery_test::makePicture(dir / "a.png", 64, 32));
    FakeMediaSource source(dir.Path());
    source.setTemplate(MediaInformation::LOCAL_FILE);
    EventWall w;
    w.wall.gltInitOpenGL();
    w.wall.stopRequestThread();  // the test runs the passes
    w.activate(&source);
    w.wall.iltRequestMedias();
    // Past the clears of the switch and the first pass.
    w.wall.gltCleanAllMediaSourceResources();
    // Asked for after the clears, which would otherwise throw the request or its tile away.
    w.wall.setPendingRequest(0, 1);
    ASSERT_TRUE(WaitUntil([&] {
        w.wall.iltRequestMedias();
        return !w.wall.getMediaItemIds().empty();
    }));
    w.wall.lockMediaItems();
    // The pointer is used after the unlock. That holds here because the request thread is stopped
    // and this thread makes no further clean-up call until the page has been checked.
    HyperTextRender* page = w.wall.findMediaItem(0)->getHyperTextRender();
    w.wall.unLockMediaItems();

    // Resets the flag, so that finding it set afterwards can be put down to the page update.
    w.wall.clearRepaint();
    std::thread text([&] { w.wall.ugtUpdateMediaInformation(0); });
    // Joined before the checks, so the drawing is finished and the page is used by one thread at a
    // time.
    text.join();
    EXPECT_TRUE(w.wall.isRepaintPending());
    EXPECT_EQ(page->getFontRender(), w.wall.getTextRender());
    // Taking the surface hands it to the caller, who has to delete it, and leaves the page without
    // one.
    cairo_surface_t* drawn = page->takePendingSurface();
    EXPECT_NE(drawn, nullptr);
    GltPangoCairoRender::deleteSurface(drawn);

    w.wall.clear();
    w.wall.ugtUpdateMediaInformation(0);
    // The earlier surface was taken out above, so null here means that nothing was drawn after
    // clear().
    EXPECT_EQ(page->takePendingSurface(), nullptr);
    w.wall.gltDisposeGL();
}
