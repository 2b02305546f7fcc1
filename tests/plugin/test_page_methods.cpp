// The page's methods with arguments of every count and type, the refusals
// while a source switch is pending, and the reading of the page's data
// objects: items against the type tables, side menus, search menus,
// settings and texts.
// The menu message goes before the X headers the fixture brings.
#include "LumeraMenuList.pb.h"
#include "page_bridge_fixture.h"

#include <cstdio>
#include <functional>

#include "web/global_resource_provider.h"
#include "page/lumera_js_object.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "model/Icon.h"
#include "model/MenuTreeNode.h"
#include "searching_text_layout.h"

using namespace Orbilan::Npapi;
using LUMERA_MENULIST_GROUP::LumeraMenuList;
using LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode;

namespace {
const char kPage[] = "http://127.0.0.1:1/site/index.html";
}  // namespace

class PageMethods : public PageBridge {
 protected:
  void SetUp() override {
    PageBridge::SetUp();
    install("#t=flowers", 1, kPage);
  }

  // How many page objects the plug-in listed the keys of since `from`: by
  // the browser's enumeration or the page-side function it calls.
  size_t objectsListed(size_t from) {
    return countLogged("NPN_Enumerate(", from) + countLogged("NPN_InvokeDefault(", from);
  }

  // How many page objects the plug-in read during `code`.
  size_t objectsRead(const std::string& code) {
    const size_t before = logged().size();
    run(code);
    return objectsListed(before);
  }
};

TEST_F(PageMethods, NumbersAreTruncatedAndOutOfRangeGivesTheLowest) {
  struct Case {
    const char* number;
    uint32_t serve;
  } cases[] = {
      {"2.9", 2}, {"-0.5", 0}, {"1e12", 2147483648u}, {"-1e12", 2147483648u}, {"NaN", 2147483648u},
      {"-3", 4294967293u}, {"7", 7},
  };
  for (const Case& c : cases) {
    run(std::string("plugin.serve('#x', ") + c.number + ");");
    EXPECT_EQ(page()->serveNumber(), c.serve) << c.number;
  }
  // The state of a push: 2.9 is 2, 6.5 is 6.
  install("#t=flowers", 1, kPage);
  data->ogl_requestMoreMedias();
  run("plugin.setTransationState(2.9, 0.5);");
  EXPECT_EQ(data->fetchState(), LumeraWebData::kIdle);
  run("plugin.setTransationState(6.5, -0.5);");
  EXPECT_EQ(data->fetchState(), LumeraWebData::kEnded);
}

TEST_F(PageMethods, CountsAndTypesOfEachMethod) {
  auto items = [this] { return data->ogl_getCurrentMediaCount() > 0; };
  auto served = [this] { return page()->serveNumber() == 9; };
  auto ended = [this] { return data->fetchState() == LumeraWebData::kEnded; };
  auto texts = [this] { return controller()->messageMap().count("k") == 1; };
  auto version = [this] { return value("__r") == "0.1.20.0"; };
  auto registered = [this] { return !page()->eventRegistry().empty(); };
  auto detailed = [this] {
    return data->ogl_getLumeraStreamOperator(0, false)->mediaInformation() != nullptr;
  };
  struct Case {
    const char* call;
    std::function<bool()> effect;
    bool takes;
  } cases[] = {
      {"plugin.setInformation({index: 0})", items, true},
      {"plugin.setInformation()", items, false},
      {"plugin.setInformation({index: 0}, 1)", items, false},
      {"plugin.setInformation('x')", items, false},
      {"plugin.setInformation(null)", items, false},
      {"plugin.setDetailedInfo({id: 0})", detailed, true},
      {"plugin.setDetailedInfo({id: 0}, 0)", detailed, false},
      {"plugin.setDetailedInfo(0)", detailed, false},
      {"plugin.serve('#x', 9)", served, true},
      {"plugin.serve('#x', 9.99)", served, true},
      {"plugin.serve('#x')", served, false},
      {"plugin.serve('#x', 9, 1)", served, false},
      {"plugin.serve(9, 9)", served, false},
      {"plugin.serve('#x', '9')", served, false},
      {"plugin.setTransationState(5, 0)", ended, true},
      {"plugin.setTransationState(5)", ended, false},
      {"plugin.setTransationState(5, '0')", ended, false},
      {"plugin.setTransationState('5', 0)", ended, false},
      {"plugin.setTransationState(5, 0, 0)", ended, false},
      {"plugin.setTransationState(3, 0)", ended, false},
      {"plugin.setTransationState(4, 0)", ended, false},
      {"plugin.setTooltipMsg({k: 'v'})", texts, true},
      {"plugin.setTooltipMsg()", texts, false},
      {"plugin.setTooltipMsg('k')", texts, false},
      {"plugin.setTooltipMsg({k: 'v'}, {})", texts, false},
      {"__r = plugin.getVersion()", version, true},
      {"__r = plugin.getVersion(1)", version, false},
      {"plugin.attachEvent('onReady', function () {})", registered, true},
      {"plugin.attachEvent('onReady')", registered, false},
      {"plugin.attachEvent('onReady', 3)", registered, false},
      {"plugin.attachEvent('onReady', function () {}, 1)", registered, false},
  };
  for (const Case& c : cases) {
    page()->releaseObjects();
    LumeraOGL::StringMap none;
    controller()->setMessageMap(none);
    install("#t=flowers", 1, kPage);
    if (std::string(c.call).find("setDetailedInfo") != std::string::npos) {
      run("plugin.setInformation({index: 0});");
    }
    run("__r = undefined;");
    run(std::string(c.call) + ";");
    EXPECT_EQ(c.effect(), c.takes) << c.call;
  }
  // The object methods read nothing they are not given.
  for (const char* call : {"plugin.setSideMenu()", "plugin.setSideMenu(1)",
                           "plugin.setSearchMenu('x')", "plugin.setSearchMenu({}, {})",
                           "plugin.setProperty()", "plugin.setProperty(true)",
                           "plugin.switchSearchMenu()", "plugin.switchSearchMenu('1')",
                           "plugin.unregFunc({a: {b: 1}}, 2, 'x')"}) {
    EXPECT_EQ(objectsRead(std::string(call) + ";"), 0u) << call;
  }
  for (const char* call : {"plugin.setSideMenu({title: 't'})", "plugin.setSearchMenu({})",
                           "plugin.setProperty({rownum: '3'})"}) {
    EXPECT_GT(objectsRead(std::string(call) + ";"), 0u) << call;
  }
}

TEST_F(PageMethods, NineMethodsWaitForTheSwitchToEnd) {
  run("plugin.setInformation({index: 0});");
  page()->transitionState().set(LumeraJSObject::OglTransitionState::kSwitchPending);
  const char* refused[] = {
      "plugin.setSearchMenu({g: {name: 'x'}})", "plugin.setSideMenu({title: 't'})",
      "plugin.setDetailedInfo({id: 0, title: 'x'})", "plugin.setInformation({index: 1})",
      "plugin.setTransationState(5, 0)", "plugin.setLumeraMode(3, 3, 0)",
      "plugin.serve('#t=y', 5)", "plugin.setProperty({rownum: '2'})",
      "plugin.setTooltipMsg({k: 'v'})",
  };
  const size_t before = logged().size();
  for (const char* call : refused) run(std::string(call) + ";");
  // Items are read by name, the other objects by their keys.
  EXPECT_EQ(objectsListed(before), 0u);
  EXPECT_EQ(countLogged("NPN_GetProperty(", before), 0u);
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 1);
  EXPECT_EQ(data->ogl_getLumeraStreamOperator(0, false)->mediaInformation(), nullptr);
  EXPECT_EQ(data->fetchState(), LumeraWebData::kIdle);
  EXPECT_EQ(page()->serveNumber(), 1u);
  EXPECT_EQ(page()->mode(), 0u);
  EXPECT_EQ(page()->currentWebData(), data.get());
  EXPECT_EQ(controller()->messageMap().count("k"), 0u);
  // The others still work.
  EXPECT_EQ(value("plugin.getVersion()"), "0.1.20.0");
  run("plugin.attachEvent('onReady', function () {}); plugin.switchSearchMenu(1);"
      " plugin.setMouseDown(0); plugin.unregFunc();");
  EXPECT_EQ(page()->eventRegistry().size(), 1u);

  // The switch's end, even without web data, lets them through again and
  // keeps the current web data.
  page()->cb_onNotifyEvent(nullptr, 0);
  EXPECT_EQ(page()->currentWebData(), data.get());
  run("plugin.setInformation({index: 1});");
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 2);
}

TEST_F(PageMethods, ItemsInformTheWaitDialogAndATranslationOfNoData) {
  SearchingTextLayout* wait = controller()->waitDialogModel();
  run("plugin.setTooltipMsg({'No Data': 'Keine Daten', count: 3, 'Loading...': 'Lade'});");
  EXPECT_EQ(controller()->messageMap().size(), 2u);
  run("plugin.setTransationState(6, 0);");
  EXPECT_TRUE(wait->isVisible());
  EXPECT_EQ(wait->getText(), "Keine Daten");
  run("plugin.setInformation({title: 1});");  // dropped, the text stays
  EXPECT_TRUE(wait->isVisible());
  run("plugin.setInformation({title: 'a'});");
  EXPECT_FALSE(wait->isVisible());
  // Without the key the text is empty and the map gains it.
  LumeraOGL::StringMap none;
  controller()->setMessageMap(none);
  run("plugin.setTransationState(6, 0);");
  EXPECT_EQ(wait->getText(), "");
  EXPECT_EQ(controller()->messageMap().count("No Data"), 1u);
}

TEST_F(PageMethods, ThePageFolderEndsAtTheLastSlashBeforeTheFragment) {
  struct Case {
    const char* href;
    const char* folder;
    bool found;
  } cases[] = {
      {"http://h/a/b/index.html", "http://h/a/b/", true},
      {"http://h/a/index.html#t=x/y", "http://h/a/", true},
      {"http://h/a/#m=1", "http://h/a/", true},
      {"nofolder", "nofolder", false},
  };
  for (const Case& c : cases) {
    harness.setPageUrl(c.href);
    EXPECT_EQ(page()->js_retrieveURLPath(), c.found) << c.href;
    EXPECT_EQ(page()->pageDirectory(), c.folder) << c.href;
  }
}

class PageData : public PageMethods {
 protected:
  // The members `object` gives against `table`; whether it was accepted.
  bool read(const std::string& object, const PageTypeTable& table, std::string* keys) {
    PageObjectMembers members(browser());
    bool ok = page()->buildObjectMember(held(object), table, members);
    keys->clear();
    for (const auto& entry : members.values()) {
      *keys += entry.first + ":" + std::to_string(entry.second.type) + " ";
    }
    return ok;
  }

  LumeraMenuList_ItemNode sideMenu(const std::string& object) {
    LumeraMenuList_ItemNode root;
    page()->parseLayoutObj(held(object), &root);
    return root;
  }
};

TEST_F(PageData, ItemObjectsAgainstTheTypeTables) {
  const PageTypeTable& items = page()->mediaInfoTypes();
  const PageTypeTable& details = page()->detailInfoTypes();
  EXPECT_EQ(items.size(), 25u);
  EXPECT_EQ(details.size(), 16u);
  struct Case {
    const char* object;
    bool details;
    bool accepted;
    const char* keys;  // name:type of the members, in key order
  } cases[] = {
      // The browser hands an integral number over as an Int32.
      {"{width: 640.0, title: 'a'}", false, true, "title:5 width:3 "},
      {"{width: 640.5}", false, true, "width:4 "},
      // A refused object enters nothing, whatever order its keys come in.
      {"{title: 3, thumb: 'x'}", false, false, ""},
      {"{thumb: 'x', title: 3}", false, false, ""},
      {"{title: undefined}", false, false, ""},
      {"{thumb: 'x', extra: 1, Title: 2}", false, true, "thumb:5 "},
      {"{index: '3'}", false, false, ""},
      {"{views: true}", false, false, ""},
      {"{}", false, true, ""},
      {"{id: 2.5, DetailPageURL: 'u'}", true, true, "DetailPageURL:5 id:4 "},
      {"{id: 2, detailpageurl: 'u'}", true, true, "id:3 "},
      {"{id: 2}", false, true, ""},
      {"{index: 1}", true, true, ""},
  };
  for (const Case& c : cases) {
    std::string keys;
    EXPECT_EQ(read(c.object, c.details ? details : items, &keys), c.accepted) << c.object;
    EXPECT_EQ(keys, c.keys) << c.object;
  }
}

// An item's fields are asked for by name: however many keys the page's
// object has, they are read wherever they stand, and its keys are never
// listed.
TEST_F(PageData, ItemsOfManyKeysAreReadByName) {
  run("var many = {}; for (var i = 0; i < 5000; ++i) many['k' + i] = i;"
      "many.title = 'late'; many.index = 7;");
  std::string keys;
  const size_t before = logged().size();
  EXPECT_TRUE(read("many", page()->mediaInfoTypes(), &keys));
  EXPECT_EQ(keys, "index:3 title:5 ");
  EXPECT_EQ(objectsListed(before), 0u);
  // A mistyped field past the first thousand keys still refuses the item.
  run("many.sn = 'x';");
  EXPECT_FALSE(read("many", page()->mediaInfoTypes(), &keys));
  EXPECT_EQ(keys, "");
  // An object that is not one of the page's own is enumerated: the plug-in's
  // own page object will not be, and is refused as before.
  EXPECT_FALSE(read("plugin", page()->mediaInfoTypes(), &keys));
}

// A long array is read by index up to the bound, without the browser
// listing its keys; a sparse one is enumerated and read whole.
TEST_F(PageData, LongArraysAreReadByIndexUpToTheBound) {
  run("var rows = []; for (var i = 0; i < 200000; ++i) rows.push({title: 'r' + i});");
  NPObject* rows = held("rows");
  const size_t before = logged().size();
  testing::internal::CaptureStdout();
  LumeraMenuList_ItemNode root;
  page()->parseLayoutObj(rows, &root);
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_GT(root.child_size(), 900);
  EXPECT_LE(root.child_size(), 1000);
  for (int i = 0; i < root.child_size(); ++i) ASSERT_EQ(root.child(i).title(), "r" + std::to_string(i));
  char listed[64], asked[64];
  std::snprintf(listed, sizeof listed, "NPN_Enumerate(%p)", static_cast<void*>(rows));
  std::snprintf(asked, sizeof asked, "NPN_HasProperty(%p, ", static_cast<void*>(rows));
  EXPECT_EQ(countLogged(listed, before), 0u);
  EXPECT_GE(countLogged(asked, before), static_cast<size_t>(root.child_size()));
  EXPECT_LE(countLogged(asked, before), 1001u);
  EXPECT_NE(said.find("page object of more than 1000 keys: only the first 1000 are read"), std::string::npos)
      << said;

  LumeraMenuList_ItemNode sparse = sideMenu(
      "(function () { var a = []; a[9] = {title: 'near'}; a[5000] = {title: 'far'}; return a; })()");
  ASSERT_EQ(sparse.child_size(), 2);
  EXPECT_EQ(sparse.child(0).title(), "near");
  EXPECT_EQ(sparse.child(1).title(), "far");
}

TEST_F(PageData, SideMenuObjects) {
  LumeraMenuList_ItemNode root = sideMenu(
      "[{title: 'Photos', index: '3', level: ' 1', link: '#m=photo', icon: 'p.png',"
      "  autoselect: 'true', defaultselected: '2x', content: 'c',"
      "  sub: [{title: 'Flowers', link: '#t=flowers'}, {title: 'Trees', index: 3}]},"
      " {title: 'Music', autoselect: 'TRUE', level: 'x'}]");
  ASSERT_EQ(root.child_size(), 2);
  const LumeraMenuList_ItemNode& photos = root.child(0);
  EXPECT_EQ(photos.title(), "Photos");
  EXPECT_EQ(photos.index(), 3u);
  EXPECT_EQ(photos.level(), 1u);
  EXPECT_EQ(photos.link(), "#m=photo");
  EXPECT_EQ(photos.icon_location(), "p.png");
  EXPECT_TRUE(photos.autoselectsubitem());
  EXPECT_EQ(photos.defaultselectedsubindex(), 2u);
  EXPECT_EQ(photos.content(), "c");
  ASSERT_EQ(photos.child_size(), 2);
  EXPECT_EQ(photos.child(0).link(), "#t=flowers");
  EXPECT_FALSE(photos.child(1).has_index());  // a number, not a text
  EXPECT_FALSE(root.child(1).autoselectsubitem());
  EXPECT_TRUE(root.child(1).has_level());
  EXPECT_EQ(root.child(1).level(), 0u);
  // A container's later strings belong to its parent; nothing is written
  // without a current item.
  LumeraMenuList_ItemNode container = sideMenu("{a: {title: 'x'}, title: 'Root'}");
  EXPECT_EQ(container.title(), "Root");
  EXPECT_EQ(container.child_size(), 1);
  // A key that holds a NUL is read as the browser enumerates it.
  LumeraMenuList_ItemNode nul = sideMenu("(function () { var o = {}; o['a\\0b'] = {title: 'nul'}; return o; })()");
  ASSERT_EQ(nul.child_size(), 1);
  EXPECT_EQ(nul.child(0).title(), "nul");
  LumeraMenuList_ItemNode numberFirst = sideMenu("{n: 1, title: 'lost'}");
  EXPECT_FALSE(numberFirst.has_title());
  EXPECT_EQ(numberFirst.child_size(), 0);
}

TEST_F(PageData, CyclicAndVeryDeepSideMenusAreReadOnceAndOnlySoDeep) {
  run("var cyc = {title: 'loop'}; cyc.sub = [cyc, {title: 'leaf', back: cyc}];");
  LumeraMenuList_ItemNode root = sideMenu("cyc");
  ASSERT_EQ(root.child_size(), 1);
  EXPECT_EQ(root.child(0).child_size(), 1);  // the leaf; cyc is not read twice
  EXPECT_EQ(root.child(0).child(0).title(), "leaf");

  run("var deep = {title: 'd0'}; var at = deep;"
      "for (var i = 1; i < 10000; ++i) { var n = {title: 'd' + i}; at.sub = n; at = n; }");
  LumeraMenuList_ItemNode top = sideMenu("deep");
  int depth = 0;
  const LumeraMenuList_ItemNode* node = &top;
  while (node->child_size() > 0) {
    node = &node->child(0);
    ++depth;
  }
  EXPECT_EQ(depth, LumeraJSObject::kMaxMenuDepth);
  // The page call itself survives both and frees the list no model took.
  run("plugin.setSideMenu(cyc); plugin.setSideMenu(deep);");
}

// A page may hand over far more than it should: what is past the bounds is
// left out, with a line in the plug-in's log.
TEST_F(PageData, WhatAPageHandsOverIsBounded) {
  struct Case {
    const char* script;  // makes `menu`
    size_t kept;         // rows of the side menu read from it
    const char* line;    // what the log says
  } cases[] = {
      // One object of many keys: the first ones are read.
      {"var menu = []; for (var i = 0; i < 5000; ++i) menu.push({title: 'r' + i});",
       LumeraJSObject::kMaxObjectKeys, "page object of more than 1000 keys: only the first 1000 are read"},
      // An object of many keys, not an array: its first keys are read.
      {"var menu = {}; for (var i = 0; i < 5000; ++i) menu['r' + i] = {title: 'r' + i};",
       LumeraJSObject::kMaxObjectKeys, "page object of more than 1000 keys: only the first 1000 are read"},
      // Many rows in objects of few keys each.
      {"var menu = []; for (var g = 0; g < 20; ++g) { var group = {title: 'g' + g, rows: []};"
       "  for (var i = 0; i < 300; ++i) group.rows.push({title: 'r' + i}); menu.push(group); }",
       LumeraJSObject::kMaxMenuRows, "side menu past 1000 rows: the rest is left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    run(c.script);
    testing::internal::CaptureStdout();
    LumeraMenuList_ItemNode root = sideMenu("menu");
    const std::string said = testing::internal::GetCapturedStdout();
    size_t rows = 0;
    std::vector<const LumeraMenuList_ItemNode*> open{&root};
    while (!open.empty()) {
      const LumeraMenuList_ItemNode* node = open.back();
      open.pop_back();
      for (const auto& child : node->child()) open.push_back(&child);
      rows += static_cast<size_t>(node->child_size());
    }
    // Up to the bound, less the lists that held the rows.
    EXPECT_LE(rows, c.kept);
    EXPECT_GT(rows, c.kept * 9 / 10);
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
  }

  // A search menu: its groups and entries together up to the bound, and
  // nothing past it is asked of the browser.
  run("var search = {}; for (var g = 0; g < 20; ++g) { var list = {};"
      "  for (var i = 0; i < 300; ++i) list['e' + i] = {name: 'e' + i, link: '#t=e' + i};"
      "  search['g' + g] = {name: 'g' + g, link: '#t=g' + g, list: list}; }");
  {
    LumeraUtils ids;
    NPObject* search = held("search");
    const size_t logStart = logged().size();
    testing::internal::CaptureStdout();
    std::unique_ptr<orbilan::gallery::MenuTreeNode> root(page()->buildSearchTree(search, nullptr, &ids));
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr);
    size_t nodes = root->numChildren();
    for (size_t g = 0; g < root->numChildren(); ++g) nodes += root->getChildAt(g)->numChildren();
    EXPECT_LE(nodes, LumeraJSObject::kMaxMenuRows);
    EXPECT_GT(nodes, LumeraJSObject::kMaxMenuRows * 9 / 10);
    // The menu, a group and its list each, an entry each.
    EXPECT_LE(objectsListed(logStart), nodes + 2 * root->numChildren() + 1);
    EXPECT_NE(said.find("search menu past 1000 groups and entries: the rest is left out"), std::string::npos)
        << said;
  }

  // Items of one serve: the one past the bound is refused, said once.
  install("#t=flowers", 1, kPage);
  run("var item = {index: 0, sn: 1, title: 'x'};");
  NPVariant arg;
  OBJECT_TO_NPVARIANT(held("item"), arg);
  NPVariant result;
  for (int i = 0; i < LumeraJSObject::kMaxServeItems; ++i) {
    ASSERT_TRUE(page()->js_setInformation(&arg, 1, &result)) << i;
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(page()->js_setInformation(&arg, 1, &result));
  EXPECT_FALSE(page()->js_setInformation(&arg, 1, &result));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), LumeraJSObject::kMaxServeItems);
  EXPECT_EQ(said, "serve past 100000 items: later ones are refused\n");

  // Past every bound the plug-in goes on: a menu within them is read whole,
  // and the next serve takes items again.
  LumeraMenuList_ItemNode few = sideMenu("[{title: 'a'}, {title: 'b', rows: [{title: 'c'}]}]");
  ASSERT_EQ(few.child_size(), 2);
  EXPECT_EQ(few.child(1).child_size(), 1);
  install("#t=trees", 2, kPage);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(page()->js_setInformation(&arg, 1, &result));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 1);
}

TEST_F(PageData, SearchMenuTrees) {
  LumeraUtils ids;
  GlobalResourceProvider provider(browser(), controller()->registry(), &ids, "/nowhere/");
  run("var menu = {"
      " web: {name: 'Web', icon: 'http://127.0.0.1:1/w.png', link: '#t=web', defaultIndex: 1.7,"
      "   list: {a: {name: 'A', icon: 'http://127.0.0.1:1/same.png', link: '#t=a'},"
      "          b: {name: 'B', icon: 'http://127.0.0.1:1/same.png', link: ''}, c: 'skip'}},"
      " photo: {name: 'Photo', icon: '', link: '#t=photo', list: {}},"
      " note: 'not a group'};");
  std::unique_ptr<orbilan::gallery::MenuTreeNode> root(
      page()->buildSearchTree(held("menu"), &provider, &ids));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->numChildren(), 2u);
  orbilan::gallery::MenuTreeNode* web = root->getChildAt(0);
  EXPECT_EQ(web->getText(), "Web");
  EXPECT_EQ(web->getLink(), "#t=web");
  EXPECT_EQ(web->getDefaultChildIndex(), 1);
  ASSERT_EQ(web->numChildren(), 2u);
  EXPECT_EQ(web->getChildAt(0)->getIcon()->getId(), web->getChildAt(1)->getIcon()->getId());
  EXPECT_EQ(provider.popNSO("http://127.0.0.1:1/same.png")->m_requestId,
            web->getChildAt(0)->getIcon()->getId());
  EXPECT_EQ(web->getChildAt(1)->getLink(), "");
  orbilan::gallery::MenuTreeNode* photo = root->getChildAt(1);
  EXPECT_EQ(photo->getIcon(), nullptr);
  EXPECT_EQ(photo->numChildren(), 0u);
  EXPECT_EQ(provider.popNSO(""), nullptr);
  // Without a provider the nodes get no icons.
  std::unique_ptr<orbilan::gallery::MenuTreeNode> bare(
      page()->buildSearchTree(held("menu"), nullptr, &ids));
  EXPECT_EQ(bare->getChildAt(0)->getIcon(), nullptr);
  std::unique_ptr<orbilan::gallery::MenuTreeNode> empty(
      page()->buildSearchTree(held("({})"), nullptr, &ids));
  EXPECT_EQ(empty->numChildren(), 0u);
}

TEST_F(PageData, StringMapsKeepTheFirstValueOfAName) {
  std::map<std::string, std::string> read;
  EXPECT_TRUE(page()->readStringProperties(
      held("({rownum: '3', fontscale: 1.5, other: {}, name: 'a'})"), read));
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(read["rownum"], "3");
  EXPECT_EQ(read.count("fontscale"), 0u);
}
