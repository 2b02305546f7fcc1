// The stand-ins the later gallery tests drive the wall and panels with.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <list>
#include <thread>

#include "FakeMediaSource.h"
#include "FakeMenuModels.h"
#include "RecordingGalleryEventListener.h"
#include "TestPictures.h"
#include "model/Icon.h"
#include "model/MediaInputStream.h"
#include "temp_dir_support.h"

using namespace orbilan::gallery;
using namespace gallery_test;

namespace {

TEST(FakeMediaSourceTest, ServesFolderPicturesAfterTheDelay) {
    test_support::TempDir dir("/tmp/gallery-fake-");
    // Written in reverse order and beside a text file. Item 3 being picture 3 % 2 = 1, b.png,
    // shows that the source sorts the names and counts the pictures only.
    ASSERT_TRUE(makePicture(dir / "b.png", 4, 4));
    ASSERT_TRUE(makePicture(dir / "a.jpg", 4, 4));
    ASSERT_TRUE(writeFile(dir / "notes.txt", "x"));
    FakeMediaSource source(dir.Path());
    source.setTemplate(MediaInformation::SHOPPING);
    source.setAttributes([](InformationObject& a, unsigned id, const std::string&) {
        a.put(InformationKey::PRICE, "$" + std::to_string(id));
    });
    source.setMediaCount(5);
    const std::chrono::milliseconds delay(1000);
    source.setDelay(delay);
    EXPECT_EQ(source.getCurrentMediaCount(), 5u);

    // A request is ready no sooner than the delay after it was asked for,
    // and no later than the delay after the asking ended: both sides are
    // checked from the clock, so a slow machine changes nothing.
    const auto asked = std::chrono::steady_clock::now();
    // Asking from a second thread gives the call log a thread id other than the test's own, which
    // the threadsOf checks below rely on.
    std::thread eventThread([&] {
        source.requestMedia(3, 1, MediaSource::REQUEST_NORMAL);
        // Id 9 lies beyond the media count of 5. The request is logged like the other one but
        // never yields a stream.
        source.requestMedia(9, 1, MediaSource::REQUEST_NORMAL);
    });
    eventThread.join();
    const auto requested = std::chrono::steady_clock::now();
    std::list<MediaInputStream*> ready, later;
    source.getReadyMediaList(ready);
    // The clock is read after the list was fetched. If it is still before asked + delay, the fetch
    // was too early as well and had to come back empty; otherwise nothing can be said.
    if (std::chrono::steady_clock::now() < asked + delay) {
        EXPECT_TRUE(ready.empty());
    }
    std::this_thread::sleep_until(requested + delay);
    source.getReadyMediaList(later);
    // On a slow machine the stream may already have come with the first fetch. Joining both lists
    // makes the count of one hold in either case.
    ready.splice(ready.end(), later);
    ASSERT_EQ(ready.size(), 1u);
    MediaInputStream* stream = ready.front();
    EXPECT_EQ(stream->getId(), 3u);
    EXPECT_EQ(stream->getHref(), dir / "b.png");  // item 3 is picture 3 % 2
    EXPECT_EQ(stream->getMediaInformation()->getTemplateIndex(), MediaInformation::SHOPPING);
    EXPECT_EQ(stream->getMediaInformation()->getPrice(), "$3");
    // Streams handed out by getReadyMediaList belong to the caller.
    delete stream;

    EXPECT_EQ(source.idsOf("requestMedia"), (std::vector<unsigned>{3, 9}));
    EXPECT_EQ(source.threadsOf("requestMedia").size(), 1u);
    EXPECT_EQ(source.threadsOf("requestMedia").count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(source.countCalls("getReadyMediaList"), 2u);

    timespec before = source.getLastUpdateTime();
    source.touch();
    timespec after = source.getLastUpdateTime();
    // Either part may show the progress: within one second only the nanoseconds grow, and across a
    // second's end they may fall while the seconds rise.
    EXPECT_TRUE(after.tv_sec > before.tv_sec || after.tv_nsec > before.tv_nsec);
    source.setDownloadProgress(0.25);
    EXPECT_EQ(source.getSelectMediaDownloadProgress(), 0.25);
}

TEST(RecordingListenerTest, OneLinePerEvent) {
    RecordingGalleryEventListener listener;
    FakeMediaSource source("", "src/Fake");
    XEvent event{};
    event.type = ButtonPress;
    listener.windowXEventDispatched(event);
    listener.mediaSourceActivated(nullptr, &source);
    listener.propertyChanged("GALLERY_PROPERTY_WALL_ROWS", "3");
    listener.slideShowModeChanged(1);
    listener.backgroundImageLoadFailed(nullptr);
    // ButtonPress is 4 in X11. Null sources and images are written as "none", so the listener must
    // not read through them.
    EXPECT_EQ(listener.lines(),
              (std::vector<std::string>{"windowXEventDispatched type=4",
                                        "mediaSourceActivated none -> src/Fake",
                                        "propertyChanged GALLERY_PROPERTY_WALL_ROWS=3",
                                        "slideShowModeChanged 1",
                                        "backgroundImageLoadFailed id=none title="}));
    // A part of a line is enough to match: "slideShow" finds "slideShowModeChanged 1". Text that
    // no line holds gives false.
    EXPECT_TRUE(listener.waitFor("slideShow", 10));
    EXPECT_FALSE(listener.waitFor("nothing", 10));
}

TEST(FakeModelsTest, AnswerWhatTheyWereGiven) {
    FakeUserMenuListModel menu;
    menu.setRows({{"Title", 0, true, 0}, {"Row", 1, false, 7}});
    EXPECT_TRUE(menu.update(0.1));
    // A change is reported by one update only; the second call finds nothing new.
    EXPECT_FALSE(menu.update(0.1));
    LabelItem* descriptor = nullptr;
    // No row has been selected yet, so there is no descriptor to hand out. After setSelectIndex(1)
    // the same call succeeds, and the selection is also recorded in picks().
    EXPECT_FALSE(menu.getSelectDescriptor(&descriptor));
    menu.setSelectIndex(1);
    ASSERT_TRUE(menu.getSelectDescriptor(&descriptor));
    EXPECT_EQ(descriptor->getText(), "Row");
    EXPECT_TRUE(menu.isSelectedAt(1));
    EXPECT_TRUE(menu.isTitleAt(0));
    EXPECT_EQ(menu.getLabelItemAt(1)->getIcon()->getId(), 7u);
    // The two rows have the indices 0 and 1, so index 2 is past the end and gives null instead of
    // failing.
    EXPECT_EQ(menu.getLabelItemAt(2), nullptr);
    EXPECT_EQ(menu.getScrollableGroupEndIndex(), 1);
    EXPECT_EQ(menu.picks(), std::vector<int>{1});

    FakeSearchMenuModel search;
    MenuTreeNode* root = new MenuTreeNode();
    root->addChild(new MenuTreeNode("Cats", nullptr, "search:cats"));
    search.setRoot(root);
    search.requestOpen();
    EXPECT_TRUE(search.notifyAndClearOpenMenu());
    // Asking clears the request, so one requestOpen opens a menu once. The close request is kept
    // apart and was never made here.
    EXPECT_FALSE(search.notifyAndClearOpenMenu());
    EXPECT_FALSE(search.notifyAndClearCloseMenu());
    search.setSelectedNode(search.getRoot()->getChildAt(0));
    EXPECT_EQ(search.pickedLinks(), std::vector<std::string>{"search:cats"});

    FakeWaitDialogModel wait;
    wait.setVisible(true);
    wait.setProgress(0.5);
    EXPECT_TRUE(wait.update(0.0));
    EXPECT_FALSE(wait.update(0.0));
    EXPECT_EQ(wait.getTextWeight(), 500);
    // One call both hides the dialog and counts the cancel, which the wait dialog's tests rely on
    // when they check that a press closes it once.
    wait.cancelActionPerformed();
    EXPECT_FALSE(wait.isVisible());
    EXPECT_EQ(wait.cancels(), 1);
}

}  // namespace
