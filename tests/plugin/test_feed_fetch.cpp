// Feeds fetched from a loopback HTTP server and run in the page: batches,
// their ends, stale and failed feeds, and the files they must not run.
#include "page_bridge_fixture.h"

#include <unistd.h>

#include <fstream>

#include "http_fault_server.h"
#include "controller/lumera_pi.h"
#include "web/lumera_stream_operator.h"
#include "searching_text_layout.h"
#include "temp_dir_support.h"
#include "wait_until.h"

using namespace Orbilan::Npapi;

namespace {

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A feed script pushing `count` items of serve `serve` and ending with `state`.
std::string feed(int count, int serve, int state) {
  std::string script = "var n = pushed;";
  script += "for (var i = 0; i < " + std::to_string(count) + "; ++i) {";
  script += "  plugin.setInformation({index: n + i, sn: " + std::to_string(serve) +
            ", title: 'item ' + (n + i)}); }";
  script += "pushed = n + " + std::to_string(count) + ";";
  script += "plugin.setTransationState(" + std::to_string(state) + ", 0);";
  return script;
}

}  // namespace

class FeedFetch : public PageBridge {
 protected:
  // One site and one server for all the cases.
  static void SetUpTestSuite() {
    site = new test_support::TempDir();
    mkdir((*site / "site").c_str(), 0700);
    mkdir((*site / "site/jsfeed").c_str(), 0700);
    writeFile(*site / "site/jsfeed/flowers.js", feed(3, 20, 2));
    writeFile(*site / "site/jsfeed/last.js", feed(2, 21, 5));
    writeFile(*site / "site/jsfeed/none.js", feed(0, 22, 6));
    writeFile(*site / "site/jsfeed/empty.js", "");
    // Past the 4 MiB limit, with a push at its very end.
    writeFile(*site / "site/jsfeed/huge.js", std::string(4 * 1024 * 1024, ' ') + feed(1, 23, 5));
    writeFile(*site / "direct.js", feed(1, 25, 2));
    server = new HttpFaultServer(HTTP_FAULTS, site->Path());
  }
  static void TearDownTestSuite() {
    delete server;
    delete site;
  }

  void SetUp() override {
    PageBridge::SetUp();
    ASSERT_GT(server->port(), 0);
    run("pushed = 0;");
  }

  std::string pageUrl() { return server->url("/files/site/index.html#t=x"); }
  std::string feedUrl(const std::string& name) {
    return server->url("/files/site/jsfeed/" + name + ".js?v=0.1.20.0");
  }

  // Fetches the feed once and waits for the browser to end its request.
  void fetchFeed(const std::string& name) {
    const size_t done = countLogged("NPP_URLNotify(" + feedUrl(name));
    data->ogl_requestMoreMedias();
    EXPECT_TRUE(harness.runUntil(
        [&] { return countLogged("NPP_URLNotify(" + feedUrl(name)) > done; }, 60))
        << name;
  }

  static test_support::TempDir* site;
  static HttpFaultServer* server;
};

test_support::TempDir* FeedFetch::site = nullptr;
HttpFaultServer* FeedFetch::server = nullptr;

TEST_F(FeedFetch, ABatchThatEndsWithStateTwoLetsTheWallFetchAgain) {
  install("#t=flowers", 20, pageUrl());
  fetchFeed("flowers");
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 3);
  EXPECT_EQ(data->fetchState(), LumeraWebData::kIdle);
  fetchFeed("flowers");
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 6);
  EXPECT_EQ(countLogged("NPN_GetURLNotify(" + feedUrl("flowers") + ", (null)) -> 0"), 2u);
  EXPECT_EQ(data->ogl_getLumeraStreamOperator(5, false)->getTitle(), "item 5");
}

TEST_F(FeedFetch, StatesFiveAndSixEndTheFeed) {
  install("#m=last", 21, pageUrl());
  fetchFeed("last");
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 2);
  EXPECT_EQ(data->fetchState(), LumeraWebData::kEnded);
  const size_t before = logged().size();
  data->ogl_requestMoreMedias();
  harness.drainAsync();
  EXPECT_EQ(countLogged("NPN_GetURLNotify", before), 0u);

  run("plugin.setTooltipMsg({'No Data': 'Nichts gefunden'});");
  install("#t=none", 22, pageUrl());
  fetchFeed("none");
  EXPECT_EQ(data->fetchState(), LumeraWebData::kEnded);
  SearchingTextLayout* wait = controller()->waitDialogModel();
  EXPECT_TRUE(wait->isVisible());
  EXPECT_EQ(wait->getText(), "Nichts gefunden");
  EXPECT_FALSE(wait->isProgressBarVisible());
}

TEST_F(FeedFetch, FeedsThatMustNotRun) {
  // A feed that arrives after the page has served something else: the
  // browser holds its response until the page has served.
  install("#t=flowers", 20, pageUrl());
  harness.streams().hold(feedUrl("flowers"));
  data->ogl_requestMoreMedias();
  ASSERT_TRUE(harness.runUntil(
      [&] { return countLogged("NPN_GetURLNotify(" + feedUrl("flowers")) > 0; }, 60));
  run("plugin.serve('#t=other', 30);");
  harness.streams().release(feedUrl("flowers"));
  ASSERT_TRUE(harness.runUntil(
      [&] { return countLogged("NPP_URLNotify(" + feedUrl("flowers")) > 0; }, 60));
  EXPECT_EQ(value("pushed"), "0");

  // Empty and oversized files.
  for (const char* name : {"empty", "huge"}) {
    install(std::string("#t=") + name, 23, pageUrl());
    fetchFeed(name);
    EXPECT_EQ(value("pushed"), "0") << name;
    EXPECT_EQ(data->ogl_getCurrentMediaCount(), 0) << name;
  }
}

// The limit holds on the stream as it arrives: a body without end is cut by
// the plug-in once past it, an announced length past it is refused unread.
// The server ends neither answer: only the browser's cut ends them.
TEST_F(FeedFetch, AFeedPastTheLimitIsCutAsItArrives) {
  struct Case {
    const char* kind;
    bool opened;  // whether the plug-in takes the stream until it passes the limit
    uint32_t serve;
  } cases[] = {{"endless", true, 26}, {"long", false, 28}};
  for (const Case& c : cases) {
    const std::string kind = c.kind;
    const size_t from = logged().size();
    install("#t=" + kind, c.serve, server->url("/" + kind + "/site/index.html#t=x"));
    const std::string url = server->url("/" + kind + "/site/jsfeed/" + kind + ".js?v=0.1.20.0");
    data->ogl_requestMoreMedias();
    ASSERT_TRUE(harness.runUntil([&] { return countLogged("NPP_URLNotify(" + url, from) > 0; }, 60))
        << kind;
    if (c.opened) {
      EXPECT_EQ(countLogged("NPN_DestroyStream(" + std::to_string(NPRES_USER_BREAK) + ") -> 0", from),
                1u);
      EXPECT_EQ(countLogged("NPP_URLNotify(" + url + ", NPRES_USER_BREAK)", from), 1u);
      // 8 KiB pieces: the one that passes 4 MiB is the last one written.
      EXPECT_LE(countLogged("NPP_Write(" + url + ", ", from), 4u * 1024 * 1024 / 8192 + 1);
    } else {
      EXPECT_EQ(countLogged("NPP_NewStream(" + url + ", 67108864) -> " +
                                std::to_string(NPERR_GENERIC_ERROR),
                            from),
                1u);
      EXPECT_EQ(countLogged("NPP_Write(" + url, from), 0u);
    }
    EXPECT_EQ(value("pushed"), "0") << kind;

    // The server saw the browser go, having sent it no more than the limit,
    // the harness's 256 KiB held unwritten and what loopback sockets buffer
    // (36 MiB here at most): the body is not kept until its transfer ends.
    std::string left;
    ASSERT_TRUE(test_support::WaitUntil([&] {
      left = server->get("/left");
      return left.find(kind + " ") != std::string::npos;
    })) << kind;
    const long sent = std::stol(left.substr(left.find(kind + " ") + kind.size() + 1));
    EXPECT_LT(sent, 64L * 1024 * 1024) << kind;
    if (c.opened) {
      EXPECT_GT(sent, 4L * 1024 * 1024);
    }
  }

  install("#t=huge", 27, pageUrl());
  fetchFeed("huge");
  EXPECT_EQ(countLogged("NPP_NewStream(" + feedUrl("huge") + ", " +
                        std::to_string(4 * 1024 * 1024 + feed(1, 23, 5).size()) + ") -> " +
                        std::to_string(NPERR_GENERIC_ERROR)),
            1u);
  EXPECT_EQ(countLogged("NPP_Write(" + feedUrl("huge")), 0u);
  EXPECT_EQ(value("pushed"), "0");
}

TEST_F(FeedFetch, AMissingFeedRunsNoFileOfTheWorkingFolder) {
  // What a failed request's name would point at.
  test_support::TempDir work;
  writeFile(work / "failed", feed(1, 24, 5));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(work.Path().c_str()), 0);
  install("#t=gone", 24, pageUrl());
  fetchFeed("gone");
  EXPECT_EQ(value("pushed"), "0");
  EXPECT_EQ(data->fetchState(), LumeraWebData::kFetching);
  ASSERT_EQ(chdir(previous), 0);
}

TEST_F(FeedFetch, EvaluationNeedsAFinishedFeedOfTheCurrentServe) {
  install("#t=flowers", 25, pageUrl());
  struct Case {
    _eLUMERA_DATA_MIMETYPE kind;
    uint32_t serve;
    bool complete;
    bool runs;
  } cases[] = {
      {LUMERA_DATA_FEED, 25, true, true},
      {LUMERA_DATA_FEED, 24, true, false},
      {LUMERA_DATA_FEED, 25, false, false},
      {LUMERA_DATA_PICTURE, 25, true, false},
  };
  for (const Case& c : cases) {
    run("pushed = 0;");
    LumeraStreamOperator record("x", 0, true, false, true, c.serve, c.kind);
    if (c.complete) record.completeWithFile(*site / "direct.js");
    EXPECT_EQ(pi()->js_evaluateJavascript(&record), c.runs) << c.kind << " " << c.serve;
    EXPECT_EQ(value("pushed"), c.runs ? "1" : "0");
  }
}

TEST_F(FeedFetch, PageWindowFunctions) {
  run("innerWidth = 800; innerHeight = 600.7; screen = {width: 1920, height: 'x'};"
      "var opened = ''; function open(a, b, c) { opened = a + ' ' + b + ' ' + c; }"
      "var alerted = ''; function alert(t) { alerted = t; }");
  int32_t w = 0, h = 0;
  EXPECT_TRUE(LumeraPI::window_inner_wh(browser(), &w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  w = h = -1;
  EXPECT_TRUE(LumeraPI::window_screen_wh(browser(), &w, &h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, -1);
  EXPECT_FALSE(LumeraPI::window_inner_wh(browser(), nullptr, &h));
  EXPECT_TRUE(LumeraPI::window_location(browser()));
  const char* args[3] = {"http://a/", "_blank", "width=10"};
  EXPECT_TRUE(LumeraPI::window_open(browser(), args));
  EXPECT_EQ(value("opened"), "http://a/ _blank width=10");
  EXPECT_TRUE(LumeraPI::window_alert(browser(), "hello"));
  EXPECT_EQ(value("alerted"), "hello");
  EXPECT_FALSE(LumeraPI::window_alert(nullptr, "x"));
}
