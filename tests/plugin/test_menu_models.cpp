// The side-menu and search-menu models over the real resource provider, a
// real folder source over temporary folders and the page events that the
// in-process browser host delivers.
// Before the X11 headers: their Status macro breaks the protobuf ones.
#include "LumeraMenuList.pb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "folder/FileDirectoryMediaSource.h"
#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "lumera_menu_list_layout.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "menu_catalogue.h"
#include "menu_page.h"
#include "model/Icon.h"
#include "model/MenuTreeNode.h"
#include "search_menu_layout.h"
#include "temp_dir_support.h"

using namespace Orbilan::Npapi;
using orbilan::gallery::FileDirectoryMediaSource;
using orbilan::gallery::LabelItem;
using orbilan::gallery::MenuTreeNode;
using orbilan::gallery::SearchMenuLayout;

namespace {

// Links and icon locations stand percent-encoded in a menu description: "m%3Da1" is the link that
// the address "#m=a1" opens.
std::string encoded(const std::string& text) { return UriEnDecode().UriEncode(text); }

// Drives a menu model the way the page and the panel do. build() parses a text into the list and
// puts a model over it, serve() hands over an address, and update() makes its effect visible in
// the rows. Picks go the other way, through setSelectIndex() to the page events, which
// takeEvents() collects. A test that reads rows after serve() without an update() in between sees
// the old ones.
class MenuModels : public ::testing::Test {
 protected:
  // May be called several times in one test. The model is replaced, but the id counter and the
  // provider's registrations carry on, so ids depend on what was built before.
  void build(const std::string& description, bool withPage = true) {
    std::string error;
    ASSERT_TRUE(menu_test::parseMenuDescription(description, &list, &error)) << error;
    model.reset(new LumeraMenuListLayout(nullptr, &utils, &provider, &list,
                                         withPage ? events.page() : nullptr));
  }

  // The shown rows as "title/nLevel", selected ones marked with "*".
  std::string rows() {
    // With A open and A2 chosen this gives "*A/0 A1/1 *A2/1 B/0". A row without a label shows as
    // "?" instead of vanishing from the text.
    std::string out;
    for (unsigned i = 0; i < model->getNumberOfElements(); ++i) {
      LabelItem* label = model->getLabelItemAt((int)i);
      if (!out.empty()) out += " ";
      out += (model->isSelectedAt((int)i) ? "*" : "") + (label ? label->getText() : "?") + "/" +
             std::to_string(model->getLevelAt(i));
    }
    return out;
  }

  // "-1,-1" before the first update. Afterwards the start is the first row below level 1, or -1
  // when there is none, and in that case the end is the index of the last row: four rows without a
  // level 2 give "-1,3".
  std::string scroll() {
    return std::to_string(model->getScrollableGroupStartIndex()) + "," +
           std::to_string(model->getScrollableGroupEndIndex());
  }

  bool serve(const std::string& url) {
    // js_serveNew gets a string it could change, so a copy is passed and checked to have come back
    // as it was.
    std::string copy = url;
    bool served = model->js_serveNew(copy);
    EXPECT_EQ(copy, url);
    return served;
  }

  uint32_t iconIdAt(int row) {
    LabelItem* label = model->getLabelItemAt(row);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void. A
    // missing icon is reported here and then yields 0.
    EXPECT_TRUE(label && label->getIcon());
    return label && label->getIcon() ? label->getIcon()->getId() : 0;
  }

  // The order of these members matters: the provider is given the browser, the registry and the id
  // counter, so they are declared before it. The model comes last and is therefore destroyed
  // first, while the list and the provider still exist.
  menu_test::MenuPage events;
  LumeraUtils utils;
  GlobalNSO registry{nullptr, 0};
  GlobalResourceProvider provider{events.browser(), &registry, &utils, "/opt/nplumera/"};
  LumeraMenuList list;
  std::unique_ptr<LumeraMenuListLayout> model;
};

// Indentation sets the level and the attributes follow the bar. Neither A nor B has a link or a
// default child, so a pick of one opens its branch.
const char kABMenu[] =
    "A\n"
    "  A1 | link=m%3Da1\n"
    "  A2 | link=m%3Da2\n"
    "B\n"
    "  B1 | link=m%3Db1\n";

TEST_F(MenuModels, ANewListReportsItsDeclaredDefaults) {
  // Reading an unset field gives its declared default without marking it as set, while setting it
  // to an empty text does mark it. An entry written as "icon=" depends on that difference.
  LumeraMenuList fresh;
  EXPECT_EQ(fresh.version(), "0.1.0");
  EXPECT_FALSE(fresh.has_version());
  EXPECT_EQ(fresh.accept_language(), "");
  EXPECT_EQ(fresh.geolocation(), "");
  LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode item;
  EXPECT_EQ(item.level(), 0u);
  EXPECT_FALSE(item.has_icon_location());
  item.set_icon_location("");
  EXPECT_TRUE(item.has_icon_location());
}

TEST_F(MenuModels, StartsWithTheTopLevelClosed) {
  build(kABMenu);
  EXPECT_EQ(rows(), "A/0 B/0");
  EXPECT_EQ(scroll(), "-1,-1");
  EXPECT_TRUE(model->isTitleAt(0));
  // The constructor has already laid out the closed rows, so nothing is waiting to be applied.
  EXPECT_FALSE(model->update(0.1));
  LabelItem* heading = nullptr;
  EXPECT_TRUE(model->getSelectDescriptor(&heading));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->getText(), "Lumera");
  EXPECT_FALSE(model->js_addMenuListPBData("/tmp/menu.pb"));
}

// Each case gives a description, an address, the answer of serve(), and the rows and scroll range
// after one update. In the first, "m=a2" is found under A, so A opens, A and A2 are marked, and B
// stays closed.
TEST_F(MenuModels, ServedAddressesOpenTheirBranch) {
  struct Case {
    const char* description;
    const char* url;
    bool served;
    const char* rows;
    const char* scroll;
  };
  const Case cases[] = {
      {kABMenu, "http://host/page.html#m=a2", true, "*A/0 A1/1 *A2/1 B/0", "-1,3"},
      {kABMenu, "http://host/page.html#m=b1&x=1", true, "A/0 *B/0 *B1/1", "-1,2"},
      {kABMenu, "", true, "A/0 B/0", "-1,1"},
      {kABMenu, "#m=zz", false, "A/0 B/0", "-1,1"},
      // A2 says level 0: the walk stops there and nothing opens.
      {"A\n  A1 | link=m%3Da1\n  A2 | link=m%3Da2 | level=0\n", "#m=a2", true, "A/0", "-1,0"},
      // Links under two top-level entries: the first entry wins.
      {kABMenu, "#m=b1&m=a1", true, "*A/0 *A1/1 A2/1 B/0", "-1,3"},
      // A parent whose own link matches wins over its children.
      {"A\n  P | link=m%3Dp\n    C | link=m%3Dp\n", "#m=p", true, "*A/0 *P/1 C/2", "2,2"},
      // Depth first inside one entry.
      {"A\n  P\n    C | link=m%3Dc\n  Q | link=m%3Dc\n", "#m=c", true, "*A/0 *P/1 *C/2 Q/1", "2,3"},
      // A link counts only as whole parameters.
      {kABMenu, "#xm=a2", false, "A/0 B/0", "-1,1"},
      {kABMenu, "#m=a22", false, "A/0 B/0", "-1,1"},
      {"A\n  Music | link=m%3Dx%26ml%3DMusic\n  Musical | link=m%3Dx%26ml%3DMusical%2520Instruments\n",
       "#m=x&ml=Musical%20Instruments", true, "*A/0 Music/1 *Musical/1", "-1,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " over " + c.description);
    // A fresh model per case, so that no branch opened by the previous address can still be open.
    build(c.description);
    EXPECT_EQ(serve(c.url), c.served);
    // True for refused addresses as well: "#m=zz" matches nothing, yet the rows are laid out
    // again, all closed. The second update finds nothing left to do.
    EXPECT_TRUE(model->update(0.1));
    EXPECT_FALSE(model->update(0.1));
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(scroll(), c.scroll);
  }
}

TEST_F(MenuModels, DeeperRowsFormTheScrollableGroup) {
  const char* withSiblings =
      "A\n  A1\n    A1a | link=m%3Da1a\n    A1b | link=m%3Da1b\n  A2 | link=m%3Da2\nB\n";
  build(withSiblings);
  serve("#m=a1a");
  model->update(0.1);
  EXPECT_EQ(rows(), "*A/0 *A1/1 *A1a/2 A1b/2 A2/1 B/0");
  // The group starts at A1a, row 2, and runs past the level 2 rows to A2, row 4, the last one
  // before B.
  EXPECT_EQ(scroll(), "2,4");
  build("A\n  A1\n    A1a | link=m%3Da1a\n    A1b | link=m%3Da1b\n");
  serve("#m=a1b");
  model->update(0.1);
  EXPECT_EQ(rows(), "*A/0 *A1/1 A1a/2 *A1b/2");
  // Here A1b ends the branch, so the group ends with it at row 3.
  EXPECT_EQ(scroll(), "2,3");
}

// A pick either follows default children down to a link and raises that link, or opens the picked
// row at the next update. The pick itself never marks the linked entry: the page has to serve the
// address back first.
TEST_F(MenuModels, PicksDescendAndRaiseOneEventOrOpenTheBranch) {
  struct Case {
    const char* description;
    int row;
    const char* events;  // "" for none
    const char* rows;    // after the next update
  };
  // The number after "auto=" is the index of the default child. A names child 1, which is A2, and
  // A2 names child 0, which is A2x, so a pick of A ends at A2x. B names child 1 but has only child
  // 0, and C names none.
  const char* autoMenu =
      "A | auto=1\n"
      "  A1 | link=m%3Da1\n"
      "  A2 | auto=0\n"
      "    A2x | link=m%3Da2x\n"
      "B | auto=1\n"
      "  B1 | link=m%3Db1\n"
      "C\n"
      "  C1 | link=m%3Dc1\n";
  const Case cases[] = {
      {autoMenu, 0, "onServeMenuList m%3Da2x", "A/0 B/0 C/0"},
      // The default index equals the child count: the row itself opens.
      {autoMenu, 1, "", "A/0 *B/0 B1/1 C/0"},
      {autoMenu, 2, "", "A/0 B/0 *C/0 C1/1"},
      {autoMenu, -1, "", "A/0 B/0 C/0"},
      // Outside the shown rows: nothing.
      {autoMenu, 3, "", "A/0 B/0 C/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    build(c.description);
    // The event is raised during this call, before any update, while an opened branch shows only
    // after one.
    model->setSelectIndex(c.row);
    std::string raised;
    // Joining all events means that a second one would spoil the comparison.
    for (const std::string& event : events.takeEvents()) raised += event;
    EXPECT_EQ(raised, c.events);
    model->update(0.1);
    EXPECT_EQ(rows(), c.rows);
  }
  build(autoMenu);
  // Gives the path a pick would take, by title, without raising anything. B stops at itself, and a
  // row that is not shown has no path.
  EXPECT_EQ(model->getPickDescent(0), (std::vector<std::string>{"A", "A2", "A2x"}));
  EXPECT_EQ(model->getPickDescent(1), std::vector<std::string>{"B"});
  EXPECT_TRUE(model->getPickDescent(3).empty());

  // A pick with a link leaves the rows as they are.
  build(autoMenu);
  serve("#m=c1");
  model->update(0.1);
  // The served address opened C, so the rows are A, B, C, C1 and row 3 is C1.
  model->setSelectIndex(3);
  EXPECT_EQ(events.takeEvents(), std::vector<std::string>{"onServeMenuList m%3Dc1"});
  EXPECT_FALSE(model->update(0.1));
  EXPECT_EQ(rows(), "A/0 B/0 *C/0 *C1/1");
}

TEST_F(MenuModels, WithoutAPageObjectPicksDoNothing) {
  // Without a page even the opening of a branch is off: neither the linked row 1 nor the heading
  // in row 0 leaves anything for update() to apply.
  build(kABMenu, false);
  serve("#m=a1");
  model->update(0.1);
  model->setSelectIndex(1);
  model->setSelectIndex(0);
  EXPECT_FALSE(model->update(0.1));
  EXPECT_TRUE(events.takeEvents().empty());
  // The page may also be set later. The pick of the same row then raises its event, and the
  // earlier picks are not made up for.
  model->setScriptableObject(events.page());
  model->setSelectIndex(1);
  EXPECT_EQ(events.takeEvents(), std::vector<std::string>{"onServeMenuList m%3Da1"});
}

TEST_F(MenuModels, RowsOutsideTheShownOnesAnswerNothing) {
  build(kABMenu);
  // Row 2 is the first index past the two closed rows, so the limit is tested right at its edge.
  for (int row : {-1, 2, 1000}) {
    EXPECT_EQ(model->getLabelItemAt(row), nullptr);
    EXPECT_EQ(model->getElementAt(row), "");
    EXPECT_FALSE(model->isSelectedAt(row));
    EXPECT_FALSE(model->isTitleAt(row));
  }
  // A missing row answers 0, which is also the level of a top entry. Callers have to check the row
  // count to tell the two apart.
  EXPECT_EQ(model->getLevelAt(5), 0);
  EXPECT_EQ(model->getElementAt(1), "B");
}

TEST_F(MenuModels, IconRequestsAreSharedAndHoverPicturesFollowTheirIcon) {
  // A top-level icon needs two neighbouring ids, its own and the next one for the hover picture.
  // The following draw spends the id after this one, so no hover picture can be placed there.
  uint32_t alone = provider.pushImageGetId("file://picture/taken.png");
  utils.generateUID();  // someone else took the id after it
  const std::string description =
      "A | icon=" + encoded("file://picture/a.png") + "\n"
      "  A1 | icon=" + encoded("file://picture/a.png") + "\n"
      "  A2 | icon=" + encoded("file://picture/a1.png") + "\n"
      "B | icon=" + encoded("file://picture/a.png") + "\n"
      "C | icon=" + encoded("file://picture/taken.png") + "\n"
      "D | icon=" + encoded("file://picture/plain.gif") + "\n"
      "E | icon=\n";
  build(description);
  // Matches no entry. It is served only so that the update lays out the five closed rows: A, B, C,
  // D, E at 0 to 4.
  serve("#m=none");
  model->update(0.1);
  uint32_t a = iconIdAt(0);
  // Row 1 is B here, since A is still closed.
  EXPECT_EQ(iconIdAt(1), a) << "the same href shares one request";
  ASSERT_NE(provider.popNSO("file://picture/a_hover.png"), nullptr);
  EXPECT_EQ(provider.popNSO("file://picture/a_hover.png")->m_requestId, a + 1);
  EXPECT_EQ(provider.popNSO("file://picture/a1_hover.png"), nullptr) << "children have no hover";

  // An href registered alone gets a new pair.
  uint32_t c = iconIdAt(2);
  // The old id has no free neighbour, so the href is registered once more and both pictures get
  // new ids.
  EXPECT_NE(c, alone);
  ASSERT_NE(provider.popNSO("file://picture/taken_hover.png"), nullptr);
  EXPECT_EQ(provider.popNSO("file://picture/taken_hover.png")->m_requestId, c + 1);

  // Without ".png" the hover picture is the picture itself, at id + 1.
  uint32_t d = iconIdAt(3);
  std::list<orbilan::gallery::UUID*> ready;
  // Only the hover id is requested. The stream must carry that id, not d, because the id alone
  // tells the two apart when they show the same picture.
  provider.requestResource(d + 1);
  provider.getReadyResourceList(ready);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready.front()->getId(), d + 1);
  for (orbilan::gallery::UUID* stream : ready) delete stream;

  // A set but empty icon location gives no icon.
  ASSERT_NE(model->getLabelItemAt(4), nullptr);
  EXPECT_EQ(model->getLabelItemAt(4)->getIcon(), nullptr);

  // Opening A shows its children's icons: A1 shares A's request.
  model->setSelectIndex(0);
  model->update(0.1);
  EXPECT_EQ(iconIdAt(1), a);
  EXPECT_NE(iconIdAt(2), a);
}

// generateUIDs(2) returns the first of two neighbouring ids. If it drew them in two steps, the
// other thread could take the one in between, and the same id would turn up twice.
TEST(MenuIconIds, PairsAreDrawnInOneStep) {
  LumeraUtils utils;
  std::vector<uint32_t> pairs;
  // Each vector is filled by one thread and read only after both joins, so neither needs a lock.
  std::vector<uint32_t> singles;
  std::thread pairing([&] { for (int i = 0; i < 5000; ++i) pairs.push_back(utils.generateUIDs(2)); });
  std::thread single([&] { for (int i = 0; i < 5000; ++i) singles.push_back(utils.generateUID()); });
  pairing.join();
  single.join();
  std::set<uint32_t> all(singles.begin(), singles.end());
  for (uint32_t first : pairs) {
    // insert() reports false for an id that is already there, which catches overlaps between pairs
    // and singles as well as between two pairs.
    EXPECT_TRUE(all.insert(first).second);
    EXPECT_TRUE(all.insert(first + 1).second);
  }
  // 5000 pairs and 5000 singles make 15000 ids. That many distinct values with 14999 as the
  // highest leave no gap from 0 on.
  EXPECT_EQ(all.size(), 15000u);
  EXPECT_EQ(*all.rbegin(), 14999u);
}

// --- local folders ----------------------------------------------------------

class FolderMenu : public MenuModels {
 protected:
  void SetUp() override {
    // Parents stand before their subfolders, since mkdir creates one level only. The names hold a
    // space, an ampersand, non-ASCII letters and percent signs, which are the characters that a
    // wrong number of encodings or decodings would damage.
    for (const char* name : {"a b", "a b/inner", "a b/zz", "x&y", "x&y/deep", "日本", "other", "a%20b", "5%&t=1"}) {
      ASSERT_EQ(mkdir((root / name).c_str(), 0755), 0) << name;
    }
    // Far above the ids that the counter reaches in these tests, so a row's icon shows plainly
    // that it came from the folder source.
    source.backIconId = 900;
    source.folderIconId = 901;
  }

  // The source is attached to the model, not to the list, so it has to be set again after each
  // build.
  void buildWithFolders(bool withSource = true) {
    build(std::string("Photo\n  P1 | link=m%3Dp1\nMy Computer | link=m%3Dlocalfile\n"));
    if (withSource) model->setLocalFileMediaSource(&source);
  }

  // The served address for a folder link, as the page serves it: decoded once.
  static std::string servedFor(const std::string& link) { return "#" + UriEnDecode().UriDecode(link); }

  test_support::TempDir root;
  FileDirectoryMediaSource source;
};

TEST_F(FolderMenu, AFolderAddressListsTheFolderBelowItsEntry) {
  buildWithFolders();
  const std::string folder = root / "a b";
  // The parameter after the path must be cut off, for "a b&t=2" is no folder.
  ASSERT_TRUE(serve("#m=localfile&ml=" + folder + "&t=2"));
  EXPECT_TRUE(model->update(0.1));
  // The listing sits at level 1 as a back row and the folder itself, which is marked, followed by
  // its subfolders at level 2.
  EXPECT_EQ(rows(), "Photo/0 *My Computer/0 Back/1 *a b/1 inner/2 zz/2");
  EXPECT_EQ(scroll(), "4,5");
  EXPECT_EQ(model->getElementAt(3), "") << "folder rows have no title of their own";
  EXPECT_FALSE(model->isTitleAt(3));
  ASSERT_NE(model->getLabelItemAt(3)->getIcon(), nullptr);
  EXPECT_EQ(model->getLabelItemAt(3)->getIcon()->getId(), 901u);

  // Picking a folder row raises its link, the path encoded once with the rest.
  model->setSelectIndex(4);
  // Row 4 is "inner". The pick raises the link but lists nothing, as the update below confirms;
  // the folder changes only once the page serves the link.
  std::vector<std::string> raised = events.takeEvents();
  ASSERT_EQ(raised.size(), 1u);
  std::string link = raised[0].substr(std::string("onServeMenuList ").size());
  EXPECT_EQ(link, "m%3Dlocalfile" + encoded("&ml=" + folder + "/inner"));
  EXPECT_FALSE(model->update(0.1));

  // The page serves it: the inner folder opens, the first listing is gone.
  ASSERT_TRUE(serve(servedFor(link)));
  EXPECT_TRUE(model->update(0.1));
  // "inner" has no subfolders, so only the back row and its own row remain.
  EXPECT_EQ(rows(), "Photo/0 *My Computer/0 Back/1 *inner/1");
}

TEST_F(FolderMenu, FolderNamesSurviveTheRoundTrip) {
  buildWithFolders();
  // "a%20b" is no "a b" and "5%&t=1" no "5%" with a parameter.
  for (const char* name : {"x&y", "日本", "a b", "a%20b", "5%&t=1"}) {
    SCOPED_TRACE(name);
    const std::string folder = root / name;
    // The parent is listed first, so that the link under test is the one the model builds for the
    // row and not one written by hand.
    serve("#m=localfile&ml=" + root.Path());
    model->update(0.1);
    // The row of the folder in its parent's listing.
    int row = -1;
    // The row is looked up by its label, so the test does not depend on the order in which folders
    // are listed.
    for (unsigned i = 0; i < model->getNumberOfElements(); ++i) {
      if (model->getLabelItemAt((int)i)->getText() == name) row = (int)i;
    }
    ASSERT_GE(row, 0) << rows();
    model->setSelectIndex(row);
    std::vector<std::string> raised = events.takeEvents();
    ASSERT_EQ(raised.size(), 1u);
    ASSERT_TRUE(serve(servedFor(raised[0].substr(std::string("onServeMenuList ").size()))));
    model->update(0.1);
    EXPECT_EQ(source.getCurrentDirectory(), folder);
    // The level is part of the search: at level 1 the name is the open folder, at level 2 it would
    // be one of its subfolders.
    EXPECT_NE(rows().find(std::string("*") + name + "/1"), std::string::npos) << rows();
  }
  // A name holding "&", then further parameters: the folder ends where the
  // longest folder does.
  ASSERT_TRUE(serve("#m=localfile&ml=" + root / "x&y" + "&t=2"));
  model->update(0.1);
  EXPECT_EQ(source.getCurrentDirectory(), root / "x&y");
}

TEST_F(FolderMenu, FolderRequestsAndTheirLimits) {
  // Without a source the address is refused and nothing changes.
  buildWithFolders(false);
  serve("#m=p1");
  model->update(0.1);
  // A folder address without a source differs from an unmatched one: "#m=zz" closes the open
  // branch, while this leaves the rows alone and gives update() nothing to do.
  EXPECT_FALSE(serve("#m=localfile&ml=" + root / "a b"));
  EXPECT_FALSE(model->update(0.1));
  EXPECT_EQ(rows(), "*Photo/0 *P1/1 My Computer/0");

  // Two requests before one update: only the second is listed.
  buildWithFolders();
  serve("#m=localfile&ml=" + root / "a b");
  // Folder requests are not queued: a later one replaces the one that is waiting, and a single
  // update uses it up.
  serve("#m=localfile&ml=" + root / "other");
  EXPECT_TRUE(model->update(0.1));
  EXPECT_EQ(rows(), "Photo/0 *My Computer/0 Back/1 *other/1");
  EXPECT_FALSE(model->update(0.1));

  // A folder request that another serve follows before an update is
  // dropped: the later serve's rows show and the folder stays.
  serve("#m=localfile&ml=" + root / "a b");
  // The waiting folder is never listed, which is why the source still reports "other" below.
  serve("#m=p1");
  EXPECT_TRUE(model->update(0.1));
  EXPECT_EQ(rows(), "*Photo/0 *P1/1 My Computer/0");
  EXPECT_EQ(source.getCurrentDirectory(), root / "other");
  serve("#m=localfile&ml=" + root / "a b");
  // The empty address drops a waiting folder request too, and closes all branches.
  serve("");
  EXPECT_TRUE(model->update(0.1));
  EXPECT_EQ(rows(), "Photo/0 My Computer/0");
  EXPECT_EQ(source.getCurrentDirectory(), root / "other");

  // Other branches keep their rows; the folder rows stay below their entry.
  serve("#m=p1");
  model->update(0.1);
  EXPECT_EQ(rows(), "*Photo/0 *P1/1 My Computer/0");

  // Without ml= the source gets an empty name and lists its working folder.
  serve("#m=localfile");
  model->update(0.1);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(source.getCurrentDirectory(), cwd);

  // A menu without a folder entry consumes the request.
  build(kABMenu);
  model->setLocalFileMediaSource(&source);
  // The address is accepted because the source is there. Only the update finds no entry to list
  // the folder under, and it reports no change.
  EXPECT_TRUE(serve("#m=localfile&ml=" + root / "a b"));
  EXPECT_FALSE(model->update(0.1));
  EXPECT_EQ(rows(), "A/0 B/0");
}

// One thread plays the panel, applying updates and reading rows, while this one serves addresses.
// A row may vanish between any two calls, so the readers must cope with missing rows, and a label
// once handed out must stay readable.
TEST_F(FolderMenu, ServingWhilePanelThreadsReadStaysWhole) {
  buildWithFolders();
  std::atomic<bool> done{false};
  std::thread panel([&] {
    while (!done) {
      model->update(0.1);
      // The extra step reads one row past the count on purpose. The count may also shrink while
      // the loop runs.
      for (unsigned i = 0; i < model->getNumberOfElements() + 1; ++i) {
        LabelItem* label = model->getLabelItemAt((int)i);
        if (label) {
          EXPECT_FALSE(label->getText().empty());
        }
        model->getElementAt((int)i);
        model->isSelectedAt((int)i);
        model->getLevelAt(i);
      }
      model->getScrollableGroupStartIndex();
    }
  });
  const std::string urls[] = {"#m=localfile&ml=" + root / "a b", "#m=p1",
                              "#m=localfile&ml=" + root / "x&y", "", "#m=none"};
  // Five addresses in turn, 80 rounds, so that folder listings, a menu branch and closed menus
  // keep replacing each other.
  for (int i = 0; i < 400; ++i) serve(urls[i % 5]);
  done = true;
  // Waiting for the panel thread leaves this thread as the only user of the model for the final
  // checks.
  panel.join();
  // A folder request still pending is opened by this update.
  model->update(0.1);
  serve("#m=none");
  model->update(0.1);
  EXPECT_EQ(rows(), "Photo/0 My Computer/0");
}

// --- search menu --------------------------------------------------------------

std::atomic<int> g_nodesDeleted{0};

// Counts destructor runs, so a test can tell how many nodes of a tree went away with their owner.
// The counter is shared, so each test that reads it sets it to zero first.
class CountedNode : public MenuTreeNode {
 public:
  CountedNode(const std::string& text, const std::string& link) : MenuTreeNode(text, nullptr, link) {}
  ~CountedNode() override { ++g_nodesDeleted; }
};

// Opening and closing are two separate flags, each cleared by reading it. Switching on and then
// off leaves both set, since the second request does not cancel the first, while switching on
// twice still gives one opening.
TEST_F(MenuModels, SearchRequestsAreOneShot) {
  SearchMenuLayout search(&provider, &utils, new MenuTreeNode(), events.page());
  struct Case {
    std::vector<bool> switches;
    bool open;
    bool close;
  };
  const Case cases[] = {
      {{true, true}, true, false}, {{true, false}, true, true}, {{false}, false, true}, {{}, false, false}};
  for (const Case& c : cases) {
    // One layout serves all the cases, which works only because the reads below leave both flags
    // cleared.
    for (bool on : c.switches) search.switchSearchMenuOnOff(on);
    EXPECT_EQ(search.notifyAndClearOpenMenu(), c.open);
    EXPECT_EQ(search.notifyAndClearCloseMenu(), c.close);
    EXPECT_FALSE(search.notifyAndClearOpenMenu());
    EXPECT_FALSE(search.notifyAndClearCloseMenu());
    EXPECT_FALSE(search.update(0.1));
  }
}

TEST_F(MenuModels, SearchPicksRaiseOneEventAndTheTreeGoesWithTheModel) {
  g_nodesDeleted = 0;
  MenuTreeNode* root = new CountedNode("", "");
  MenuTreeNode* google = new CountedNode("Google", "t=google");
  root->addChild(google);
  google->addChild(new CountedNode("Images", ""));
  {
    // The layout takes over the tree, so the nodes must be on the heap and must not be touched
    // after this block.
    SearchMenuLayout search(&provider, &utils, root, events.page());
    EXPECT_EQ(search.getRoot(), root);
    search.setSelectedNode(google);
    // No node, no event. The node after it has an empty link and still raises one, with nothing
    // behind the event's name.
    search.setSelectedNode(nullptr);
    search.setSelectedNode(google->getChildAt(0));
    EXPECT_EQ(events.takeEvents(), (std::vector<std::string>{"onSearchMenu t=google", "onSearchMenu "}));
  }
  // The root, its child and its grandchild: each is deleted exactly once.
  EXPECT_EQ(g_nodesDeleted, 3);
  // Without a page the pick of a real node is silent.
  SearchMenuLayout silent(&provider, &utils, new MenuTreeNode(), nullptr);
  silent.setSelectedNode(silent.getRoot());
  EXPECT_TRUE(events.takeEvents().empty());
}

// --- built-in content ---------------------------------------------------------

size_t countItems(const LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode& item) {
  // Starts at 1 for the item itself, so a leaf counts as one.
  size_t count = 1;
  for (const auto& child : item.child()) count += countItems(child);
  return count;
}

TEST_F(MenuModels, CatalogueFillsTheListAndTheTree) {
  // The model starts over an empty list. Once writeMenuList() has run, it answers with the
  // catalogue's entries.
  build("");
  LumeraMenuList catalogue;
  model->writeMenuList(catalogue);
  EXPECT_FALSE(catalogue.has_version());
  ASSERT_EQ(catalogue.rootchild_size(), 5);
  size_t items = 0;
  for (const auto& top : catalogue.rootchild()) items += countItems(top);
  // 5 top entries, 7 services and 96 lists make 108.
  EXPECT_EQ(items, 108u);
  const int services[] = {2, 2, 1, 2, 0};
  const int lists[][2] = {{25, 54}, {5, 5}, {5, 0}, {1, 1}};
  for (int top = 0; top < 5; ++top) {
    ASSERT_EQ(catalogue.rootchild(top).child_size(), services[top]) << top;
    for (int s = 0; s < services[top]; ++s) {
      EXPECT_EQ(catalogue.rootchild(top).child(s).child_size(), lists[top][s]) << top << "," << s;
    }
  }
  const auto& shopping = catalogue.rootchild(0);
  EXPECT_EQ(shopping.icon_location(), encoded("file://picture/shopping.png"));
  EXPECT_TRUE(shopping.autoselectsubitem());
  // The index is set explicitly. Its value alone would not show this, because an unset number
  // reads as 0.
  EXPECT_TRUE(shopping.has_defaultselectedsubindex());
  EXPECT_EQ(shopping.child(1).title(), "淘宝网");
  EXPECT_EQ(shopping.child(1).content(), "淘！我喜欢");
  EXPECT_EQ(shopping.child(1).child(53).title(), "彩票");
  // The index is the position among the siblings, so the last of 54 has 53.
  EXPECT_EQ(shopping.child(1).child(53).index(), 53u);
  const auto& clothing = shopping.child(0).child(4);
  EXPECT_EQ(clothing.title(), "Clothing & Accessories");
  // The name is encoded once by itself and then again with the whole link, so a space becomes
  // "%20" and then "%2520". After the page's single decoding, the ampersand is still "%26" and
  // cannot be taken for the start of another parameter.
  EXPECT_EQ(clothing.link(), "m%3Damazon%26ml%3DClothing%2520%2526%2520Accessories");
  EXPECT_EQ(clothing.icon_location(), "");
  EXPECT_FALSE(clothing.autoselectsubitem());
  const auto& youtube = catalogue.rootchild(1).child(0);
  EXPECT_EQ(youtube.child(0).link(), encoded("m=youtube&ml=most_popular"));
  EXPECT_EQ(youtube.child(0).content(), "browse web video");
  EXPECT_EQ(catalogue.rootchild(1).child(1).child(4).title(), "评论最狠的");
  EXPECT_EQ(catalogue.rootchild(1).child(1).child(4).content(), "browse web video2");
  EXPECT_EQ(catalogue.rootchild(3).child(1).child(0).link(), encoded("m=picasa&ml=featured"));
  const auto& computer = catalogue.rootchild(4);
  EXPECT_EQ(computer.title(), "My Computer");
  EXPECT_EQ(computer.link(), "m%3Dlocalfile");
  EXPECT_FALSE(computer.autoselectsubitem());

  // 12 icons, 5 of them with hover pictures.
  EXPECT_EQ(provider.popNSO("file://picture/video_hover.png")->m_requestId,
            provider.popNSO("file://picture/video.png")->m_requestId + 1);
  EXPECT_EQ(provider.popNSO("file://picture/youtube_hover.png"), nullptr);
  // 12 and 5 make 17 ids, 0 to 16, so 17 is the next one. Shared icons would raise this number if
  // they were registered twice.
  EXPECT_EQ(utils.generateUID(), 17u);

  // Every list of the tree opens from its link, as the page serves it.
  for (const auto& top : catalogue.rootchild()) {
    for (const auto& service : top.child()) {
      for (const auto& entry : service.child()) {
        // The address is decoded once, as the page does it. Each list must open its whole branch,
        // with the top entry, the service and the list all marked.
        ASSERT_TRUE(serve("http://host/gallery.html#" + UriEnDecode().UriDecode(entry.link())));
        model->update(0.1);
        std::string shown = rows();
        // The blank after the level shows that another row follows. The list itself may be the
        // last row, so its search goes without one.
        EXPECT_NE(shown.find("*" + top.title() + "/0 "), std::string::npos) << shown;
        EXPECT_NE(shown.find("*" + service.title() + "/1 "), std::string::npos) << shown;
        EXPECT_NE(shown.find("*" + entry.title() + "/2"), std::string::npos) << shown;
      }
    }
  }
}

TEST_F(MenuModels, CataloguePicksDescendToTheFirstList) {
  build("");
  LumeraMenuList catalogue;
  model->writeMenuList(catalogue);
  // An empty address matches nothing but makes the next update lay out the rows from the
  // catalogue.
  serve("");
  model->update(0.1);
  EXPECT_EQ(rows(), "Shopping/0 Video/0 Game/0 Photo/0 My Computer/0");
  // Shopping has no link of its own here, so the pick goes down through its default service to
  // that service's first list. My Computer has no children and raises its own link. Both picks
  // leave the rows as they are, so no update is needed between them.
  model->setSelectIndex(0);
  model->setSelectIndex(4);
  EXPECT_EQ(events.takeEvents(),
            (std::vector<std::string>{"onServeMenuList " + encoded("m=amazon&ml=Automotive"),
                                      "onServeMenuList m%3Dlocalfile"}));
}

TEST_F(MenuModels, BuiltInSearchTreeSharesItsIconRequests) {
  SearchMenuLayout first(&provider, &utils);
  // A second tree over the same provider: its nodes are separate, but its icons must reuse the
  // requests of the first.
  SearchMenuLayout second(&provider, &utils);
  MenuTreeNode* root = first.getRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getText(), "");
  ASSERT_EQ(root->numChildren(), 7u);
  const char* texts[] = {"Google Search", "Amazon", "Taobao", "Flickr", "Picasa", "YouTube", "Tudou"};
  for (unsigned i = 0; i < 7; ++i) {
    MenuTreeNode* node = root->getChildAt(i);
    EXPECT_EQ(node->getText(), texts[i]);
    EXPECT_EQ(node->getLink(), "");
    ASSERT_NE(node->getIcon(), nullptr);
    EXPECT_EQ(node->getIcon()->getId(), second.getRoot()->getChildAt(i)->getIcon()->getId());
    EXPECT_EQ(node->numChildren(), i == 1 ? 23u : 0u);
  }
  // Two trees with seven icons each used ids 0 to 6 only. This check draws an id itself, so a
  // later check of the counter would see 8.
  EXPECT_EQ(utils.generateUID(), 7u) << "each href registered once";
  MenuTreeNode* amazon = root->getChildAt(1);
  EXPECT_EQ(amazon->getChildAt(0)->getText(), "Automative");
  EXPECT_EQ(amazon->getChildAt(9)->getText(), "ndustrial & Scientific");
  EXPECT_EQ(amazon->getChildAt(14)->getText(), "MP3 Downloads");
  EXPECT_EQ(amazon->getChildAt(22)->getIcon(), nullptr);
  // Both layouts were built without a page, so even a valid node raises nothing.
  first.setSelectedNode(amazon);
  EXPECT_TRUE(events.takeEvents().empty());
}

}  // namespace
