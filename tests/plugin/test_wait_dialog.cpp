// The wait dialog's model: what it shows and the page's event when the user
// closes it.
#include <thread>

#include "front_fixture.h"
#include "searching_text_layout.h"

using Orbilan::Npapi::SearchingTextLayout;
using orbilan::gallery::Color;

// A new model has nothing to redraw, so update returns false. The progress bar is on from the
// start although progress is still -1.
TEST(WaitDialogModel, StartsHiddenAndWhite) {
  SearchingTextLayout model;
  EXPECT_FALSE(model.isVisible());
  EXPECT_EQ(model.getText(), "");
  EXPECT_EQ(model.getTextColor(), Color(255, 255, 255, 255));
  EXPECT_EQ(model.getFontSize(), 16.0);
  EXPECT_EQ(model.getProgress(), -1.0);
  EXPECT_TRUE(model.isProgressBarVisible());
  EXPECT_EQ(model.getTextWeight(), 500);
  EXPECT_TRUE(model.isInSearchMode());
  EXPECT_FALSE(model.update(0.1));
}

TEST(WaitDialogModel, ShowAndHideMarkAChangeOnce) {
  SearchingTextLayout model;
  model.showSearchingText("No result", false);
  EXPECT_TRUE(model.isVisible());
  EXPECT_EQ(model.getText(), "No result");
  EXPECT_EQ(model.getTextColor(), Color(255, 255, 255, 255));
  EXPECT_EQ(model.getFontSize(), 24.0);
  EXPECT_FALSE(model.isProgressBarVisible());
  // update reports a pending change and consumes it, so the second call returns false until
  // something changes again.
  EXPECT_TRUE(model.update(0.1));
  EXPECT_FALSE(model.update(0.1));

  // The colour-and-size form keeps the light's flag of the call before.
  model.showSearchingText("Searching...", Color(10, 20, 30, 40), 12.0);
  // Still false from the first call, since this form has no flag argument to set it.
  EXPECT_FALSE(model.isProgressBarVisible());
  EXPECT_EQ(model.getTextColor(), Color(10, 20, 30, 40));
  EXPECT_EQ(model.getFontSize(), 12.0);
  EXPECT_TRUE(model.update(0.0));

  model.hideSearchingText();
  EXPECT_FALSE(model.isVisible());
  EXPECT_TRUE(model.update(0.0));
  // Hiding leaves the text in place, so only isVisible tells whether it should be shown.
  EXPECT_EQ(model.getText(), "Searching...");
}

TEST(WaitDialogModel, ClosingWithoutAPageOnlyHides) {
  SearchingTextLayout model;
  model.showSearchingText("Loading...", true);
  // Consumes the change made by showing, so that the true below can come only from the closing.
  model.update(0);
  model.cancelActionPerformed();
  EXPECT_FALSE(model.isVisible());
  EXPECT_TRUE(model.update(0));
}

class WaitDialogPage : public FrontDoor {};

TEST_F(WaitDialogPage, ClosingTellsThePageOnce) {
  Orbilan::Npapi::LumeraJSObject* page = openPage();
  ASSERT_NE(page, nullptr);
  run("var cancels = 0; plugin.attachEvent('onCancelSearching', function () { ++cancels; });");
  SearchingTextLayout model;
  model.setScriptableObject(page);
  model.showSearchingText("Loading...", true);
  // The user's close comes on a gallery thread.
  std::thread gallery([&model] { model.cancelActionPerformed(); });
  // Joining makes sure the close has been made before the model is read from this thread.
  gallery.join();
  EXPECT_FALSE(model.isVisible());
  // The event reaches the page through the browser's asynchronous calls, so the counter is read
  // only after those have run.
  harness.drainAsync();
  EXPECT_EQ(value("cancels"), "1");
}
