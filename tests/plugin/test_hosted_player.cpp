// The hosted player with the real stand-in player library: loading by the
// page's "setFilename", the name check, the start, painting into a lent X
// pixmap, the streams, the close and the cut, and the web source that asks
// for them as the wall selects its items, under an X server.
// Before Xlib, whose None macro breaks gtest's headers.
#include "front_fixture.h"

#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "player/flash_npp.h"
#include "player/flash_player_request.h"
#include "player/flash_player_singleton.h"
#include "web/global_nso.h"
#include "http_fault_server.h"
#include "player/hosted_player_name.h"
#include "interfaces/MediaDrawableObject.h"
#include "controller/lumera_ogl.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_web_data.h"
#include "web/lumera_web_image_source.h"
#include "temp_dir_support.h"
#include "wait_until.h"

using namespace Orbilan::Npapi;

namespace {

const char kStandin[] = "libnpstandin.so";
const char kStandinNoInit[] = "libnpstandin_noinit.so";
const double kWait = 60;

// The wall's side: lends one pixmap of the item's tile and keeps what the
// player did with it.
class PixmapWall : public orbilan::gallery::MediaDrawableObject {
 public:
  PixmapWall(Display* display, unsigned itemId) : m_display(display), m_itemId(itemId) {}
  ~PixmapWall() override {
    if (m_pixmap) XFreePixmap(m_display, m_pixmap);
  }
  void* getDrawable(unsigned id, int width, int height) override {
    if (id != m_itemId) return nullptr;
    if (!m_pixmap) {
      const int screen = DefaultScreen(m_display);
      m_pixmap = XCreatePixmap(m_display, RootWindow(m_display, screen), width, height,
                               DefaultDepth(m_display, screen));
      GC gc = XCreateGC(m_display, m_pixmap, 0, nullptr);
      XSetForeground(m_display, gc, 0);
      XFillRectangle(m_display, m_pixmap, gc, 0, 0, width, height);
      XFreeGC(m_display, gc);
      XSync(m_display, False);
    }
    ++lent;
    return reinterpret_cast<void*>(m_pixmap);
  }
  void returnDrawable(unsigned, void*) override { ++returned; }
  void startPlay(unsigned id) override { started.push_back(id); }
  void stopPlay(unsigned id) override { stopped.push_back(id); }
  int getPreferWidth(int) override { return 160; }
  int getPreferHeight(int) override { return 120; }

  unsigned long pixel(int x, int y) {
    XImage* image = XGetImage(m_display, m_pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long value = image ? XGetPixel(image, 0, 0) & 0xffffff : ~0ul;
    if (image) XDestroyImage(image);
    return value;
  }

  int lent = 0;
  int returned = 0;
  std::vector<unsigned> started, stopped;

 private:
  Display* m_display;
  unsigned m_itemId;
  Pixmap m_pixmap = 0;
};

// Records the libraries the player opens, and opens them.
std::vector<std::string> g_opened;
void* recordingOpen(const char* path, int flags) {
  g_opened.push_back(path ? path : "(null)");
  return dlopen(path, flags);
}

}  // namespace

class HostedPlayer : public FrontDoor {
 protected:
  void SetUp() override {
    FrontDoor::SetUp();
    setenv("NPSTANDIN_LOG", logPath.c_str(), 1);
    unsetenv("NPSTANDIN_MODE");
    unsetenv("NPLUMERA_HOSTED_PLAYERS");
    g_opened.clear();
    FlashPlayer_Singleton::setLibraryLoader({recordingOpen, dlsym, dlclose});
    ASSERT_GT(server.port(), 0);
    wallDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(wallDisplay, nullptr);
    ASSERT_NE(openPage(), nullptr);
    ASSERT_EQ(harness.openWindow(instance, npharness::WindowGeometry()), NPERR_NO_ERROR);
    // The gallery draws on a connection of its own; so does the stand-in.
    browser()->m_galleryDisplay = wallDisplay;
  }

  void TearDown() override {
    FrontDoor::TearDown();
    EXPECT_EQ(FlashPlayer_Singleton::referenceCount(), 0u);
    EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
    FlashPlayer_Singleton::useDefaultLibraryLoader();
    for (void* library : preloaded) dlclose(library);
    if (wallDisplay) XCloseDisplay(wallDisplay);
  }

  // What a browser holding the library would have mapped already.
  void preload(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    preloaded.push_back(library);
  }

  // Calls "setFilename" for each name; answers once the control thread
  // has handled them all (the mode switch queued behind them comes back).
  void nameAndSettle(const std::vector<std::string>& names) {
    run("var settled = false;"
        "plugin.attachEvent('onNotifyEvent', function () { settled = true; });");
    for (const std::string& name : names) run("plugin.setFilename('" + name + "');");
    run("settled = false; plugin.setLumeraMode(" + std::to_string(++switches) + ", 1, 0);");
    ASSERT_TRUE(harness.runUntil([this] { return value("settled") == "true"; }, kWait));
    harness.drainAsync();
  }

  std::vector<std::string> standinLog() {
    std::ifstream in(logPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  int logCount(const std::string& text) {
    int n = 0;
    for (const std::string& line : standinLog()) n += line.find(text) != std::string::npos;
    return n;
  }
  std::string logLine(const std::string& text) {
    for (const std::string& line : standinLog()) {
      if (line.find(text) != std::string::npos) return line;
    }
    return std::string();
  }
  bool waitForLog(const std::string& text, int times = 1) {
    return harness.runUntil([&] { return logCount(text) >= times; }, kWait);
  }

  // The item's own request, filed as the web data files it.
  LumeraStreamOperator* itemRequest(const std::string& url) {
    GlobalNSO* registry = pi()->controller()->registry();
    return registry->requestNewNSO(registry->requestNewKey(), url.c_str(), kItem, false, false,
                                   false, 0, LUMERA_DATA_HOSTED_PLAYER);
  }

  void start(NpnBrowser* in, LumeraStreamOperator* item, PixmapWall* wall) {
    auto* request = new FlashPlayerRequest{in, item, nullptr, wall,
                                           pi()->controller()->registry(), 160, 120};
    ASSERT_TRUE(in->PostRecord(&FlashPlayer_Singleton::Async_StartThread,
                               &FlashPlayer_Singleton::dropRequest, request));
  }
  void close(LumeraStreamOperator* item) {
    auto* request = new FlashPlayerRequest{nullptr, item, nullptr, nullptr, nullptr, 0, 0};
    ASSERT_TRUE(browser()->PostRecord(&FlashPlayer_Singleton::Async_CloseThread,
                                      &FlashPlayer_Singleton::dropRequest, request));
  }

  static const unsigned kItem = 7;
  test_support::TempDir dir;
  const std::string logPath = dir / "standin.log";
  HttpFaultServer server{HTTP_FAULTS};
  Display* wallDisplay = nullptr;
  std::vector<void*> preloaded;
  int switches = 0;
};

// Only a plain ".so" name that a mapped library carries, and one the
// allowed list names when there is one.
TEST(HostedPlayerName, OnlyALoadedLibraryByItsPlainNameIsFound) {
  const std::string maps =
      "7f00-7f10 r-xp 00000000 08:01 42   /opt/players/libnpstandin.so\n"
      "7f20-7f30 r-xp 00000000 08:01 43   /usr/lib/x86_64-linux-gnu/libc.so.6\n"
      "7f40-7f50 r-xp 00000000 08:01 44   /opt/other/xlibplay.so\n";
  struct Case {
    const char* name;
    const char* own;
    const char* parent;
    const char* allowed;
    HostedPlayerLookup expected;
    const char* path;
  };
  const Case cases[] = {
      {"libnpstandin.so", maps.c_str(), "", nullptr, HostedPlayerLookup::kFound,
       "/opt/players/libnpstandin.so"},
      {"libnpstandin.so", "", maps.c_str(), nullptr, HostedPlayerLookup::kFound,
       "/opt/players/libnpstandin.so"},
      {"libnpstandin.so", maps.c_str(), "", "libfoo.so:libnpstandin.so", HostedPlayerLookup::kFound,
       "/opt/players/libnpstandin.so"},
      {"libnpstandin.so", maps.c_str(), "", "libfoo.so:libnpstandin.s", HostedPlayerLookup::kRefused, ""},
      {"libnpstandin.so", maps.c_str(), "", "", HostedPlayerLookup::kRefused, ""},
      {"libc.so.6", maps.c_str(), "", nullptr, HostedPlayerLookup::kRefused, ""},
      {"../libnpstandin.so", maps.c_str(), "", nullptr, HostedPlayerLookup::kRefused, ""},
      {"/opt/players/libnpstandin.so", maps.c_str(), "", nullptr, HostedPlayerLookup::kRefused, ""},
      {".so", maps.c_str(), "", nullptr, HostedPlayerLookup::kRefused, ""},
      {"libplay.so", maps.c_str(), maps.c_str(), nullptr, HostedPlayerLookup::kNotMapped, ""},
      {"libnobody.so", "", "", nullptr, HostedPlayerLookup::kNotMapped, ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(findHostedPlayer(c.name, c.own, c.parent, c.allowed, &path), c.expected) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
  std::string path;
  EXPECT_EQ(findHostedPlayer(std::string("libnpstandin.so\0x.so", 20), maps, "", nullptr, &path),
            HostedPlayerLookup::kRefused);
}

// Loading runs on the browser thread; the controller holds the player once
// however often it is named, and the last reference shuts it down.
TEST_F(HostedPlayer, SetFilenameLoadsThePlayerOnceOnTheBrowserThread) {
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin, kStandin});
  EXPECT_EQ(FlashPlayer_Singleton::referenceCount(), 1u);
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], STANDIN_LIBRARY);
  const std::string main = "[tid " + std::to_string(getpid()) + " ";
  EXPECT_EQ(logLine("NP_Initialize").rfind(main, 0), 0u) << logLine("NP_Initialize");
  harness.destroy(instance);
  EXPECT_EQ(FlashPlayer_Singleton::referenceCount(), 0u);
  EXPECT_EQ(logCount("NP_Shutdown"), 1);
  EXPECT_EQ(logLine("NP_Shutdown").rfind(main, 0), 0u);
}

// Names that are not a loaded library's plain file name open nothing.
TEST_F(HostedPlayer, RefusedAndUnloadedNamesOpenNothing) {
  preload(STANDIN_LIBRARY);
  nameAndSettle({"libc.so.6", "../libnpstandin.so", STANDIN_LIBRARY, "libnobody.so"});
  setenv("NPLUMERA_HOSTED_PLAYERS", "libother.so", 1);
  nameAndSettle({kStandin});
  EXPECT_TRUE(g_opened.empty()) << g_opened[0];
  EXPECT_EQ(FlashPlayer_Singleton::referenceCount(), 0u);
  EXPECT_EQ(logCount("NP_Initialize"), 0);
}

// A start makes the hosted instance with the embed arguments, gives it the
// tile as a drawable, paints into the lent pixmap, and streams the item's
// address to it; the close stops the tile and destroys the instance.
TEST_F(HostedPlayer, StartPaintsTheTileAndStreamsTheItem) {
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  PixmapWall wall(wallDisplay, kItem);
  const std::string url = server.url("/ok/clip.swf?size=50000");
  LumeraStreamOperator* item = itemRequest(url);
  start(browser(), item, &wall);
  ASSERT_TRUE(waitForLog("NPP_URLNotify"));
  EXPECT_NE(logLine("NPP_New mime=application/x-shockwave-flash mode=1 argc=3 width=100% "
                    "height=100% wmode=opaque"),
            "");
  EXPECT_NE(logLine("NPP_SetWindow type=2 x=0 y=0 window=(nil) size=160x120 clip=0,0,120,160"), "");
  EXPECT_NE(logLine("NPP_NewStream url=" + url), "");
  EXPECT_NE(logLine("NPP_URLNotify url=" + url + " reason=0 notify=" ), "");
  EXPECT_NE(logLine("total=50000"), "");
  EXPECT_GE(logCount("GraphicsExpose paint"), 2);
  EXPECT_EQ(wall.started, std::vector<unsigned>{kItem});
  EXPECT_EQ(wall.lent, wall.returned);
  // Stripes: red, then green an eighth further; the bar of bytes is white.
  EXPECT_EQ(wall.pixel(2, 60), 0xff0000ul);
  EXPECT_EQ(wall.pixel(160 / 8 + 2, 60), 0x00ff00ul);
  EXPECT_EQ(wall.pixel(150, 118), 0xfffffful);
  const std::string main = "[tid " + std::to_string(getpid()) + " ";
  for (const std::string& line : standinLog()) EXPECT_EQ(line.rfind(main, 0), 0u) << line;

  EXPECT_EQ(FlashNPP::FlashNPPCount, 1);
  close(item);
  ASSERT_TRUE(waitForLog("NPP_Destroy frames"));
  EXPECT_EQ(wall.stopped, std::vector<unsigned>{kItem});
  EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
  EXPECT_EQ(item->getClientInstance(), nullptr);
}

// Closed during a slow stream: the next write is cut with reason 2 and the
// instance goes with its last request.
TEST_F(HostedPlayer, CloseDuringASlowStreamCutsItAndTheInstanceGoesWithIt) {
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  PixmapWall wall(wallDisplay, kItem);
  const std::string url = server.url("/slow/clip.swf?size=400000");
  LumeraStreamOperator* item = itemRequest(url);
  start(browser(), item, &wall);
  ASSERT_TRUE(waitForLog("NPP_Write url="));
  close(item);
  harness.drainAsync();
  EXPECT_EQ(FlashNPP::FlashNPPCount, 1) << "a request still runs";
  ASSERT_TRUE(waitForLog("NPP_Destroy frames"));
  EXPECT_NE(logLine("NPP_URLNotify url=" + url + " reason=2"), "");
  EXPECT_EQ(logCount("total=400000"), 0);
  EXPECT_NE(logged().find("NPN_DestroyStream(2)"), std::string::npos);
  EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
}

// A "_blank" request is forwarded but not tracked; asynchronous calls of
// the hosted plug-in are refused and never run.
TEST_F(HostedPlayer, BlankRequestsAreForwardedAndAsyncCallsNeverRun) {
  setenv("NPSTANDIN_MODE", "blank,async,evaluate", 1);
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  PixmapWall wall(wallDisplay, kItem);
  const std::string url = server.url("/ok/clip.swf?size=20000");
  LumeraStreamOperator* item = itemRequest(url);
  testing::internal::CaptureStdout();
  start(browser(), item, &wall);
  ASSERT_TRUE(waitForLog("NPP_URLNotify", 2));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("********** NOT IMPL -> NPN_PluginThreadAsyncCall **********"),
            std::string::npos);
  EXPECT_NE(logged().find("window opened: " + url), std::string::npos);
  EXPECT_NE(logLine("requested _blank " + url + " -> 0"), "");
  EXPECT_NE(logLine("NPN_Evaluate(1+1) from NPP_New ok=1 value=2"), "");
  close(item);
  ASSERT_TRUE(waitForLog("NPP_Destroy frames"));
  harness.drainAsync();
  EXPECT_EQ(logCount("async callback ran"), 0);
}

// The player calls into the page, whose script destroys the gallery
// instance there (as a page removing the embed would): the player's start
// or painting ends, its own instance is destroyed once its call returned,
// and nothing of the gone gallery is touched or asked of the browser.
class PlayerCallDestroys : public HostedPlayer {
 protected:
  void destroyFrom(const char* mode, const std::string& when) {
    setenv("NPSTANDIN_MODE", mode, 1);
    setenv("NPSTANDIN_SCRIPT", "destroyFromPlayer()", 1);
    run("var destroyed = [];"
        "function destroyFromPlayer() { destroyed.push(harness.destroy()); return 5; }");
    preload(STANDIN_LIBRARY);
    nameAndSettle({kStandin});
    PixmapWall wall(wallDisplay, kItem);
    LumeraStreamOperator* item = itemRequest(server.url("/ok/clip.swf?size=20000"));
    start(browser(), item, &wall);
    ASSERT_TRUE(harness.runUntil([&] { return !instance->live; }, kWait));
    harness.drainAsync();
    unsetenv("NPSTANDIN_SCRIPT");
    EXPECT_EQ(value("destroyed.join(',')"), "0");
    EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
    EXPECT_EQ(LumeraOGL::LumeraOGLCount, 0);
    EXPECT_EQ(countLogged("called with a destroyed instance"), 0u) << logged();
    // The stand-in's call returned before its instance was destroyed.
    const std::vector<std::string> lines = standinLog();
    int evaluated = -1, destroyedAt = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      if (lines[i].find("NPN_Evaluate(destroyFromPlayer()) from " + when + " ok=1 value=5") !=
          std::string::npos) {
        evaluated = i;
      }
      if (lines[i].find("NPP_Destroy frames") != std::string::npos) destroyedAt = i;
    }
    EXPECT_GE(evaluated, 0);
    EXPECT_GT(destroyedAt, evaluated);
    EXPECT_EQ(logCount("NPP_Destroy frames"), 1);
  }
};

TEST_F(PlayerCallDestroys, FromItsNew) { destroyFrom("evaluate", "NPP_New"); }

TEST_F(PlayerCallDestroys, FromItsPainting) { destroyFrom("paint-evaluate", "GraphicsExpose"); }

// An instance destroyed before its requests are notified: the notifications
// reach nobody.
TEST_F(HostedPlayer, NotificationsAfterTheInstanceWentReachNobody) {
  setenv("NPSTANDIN_MODE", "blank", 1);
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  PixmapWall wall(wallDisplay, kItem);
  LumeraStreamOperator* item = itemRequest(server.url("/slow/clip.swf?size=40000"));
  start(browser(), item, &wall);
  ASSERT_TRUE(waitForLog("requested _blank"));
  EXPECT_NE(item->getClientInstance(), nullptr);
  FlashNPP::closeAllOf(browser());
  EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
  const int notified = logCount("NPP_URLNotify");
  const int written = logCount("NPP_Write");
  // The slow stream and the window's notification still reach the gallery
  // instance, which the browser tells of both.
  const std::string url = server.url("/slow/clip.swf?size=40000");
  auto told = [&] {
    const std::string browserLog = logged();
    size_t n = 0;
    for (size_t at = 0; (at = browserLog.find("NPP_URLNotify(" + url, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  ASSERT_TRUE(harness.runUntil([&] { return told() >= 2; }, kWait));
  EXPECT_EQ(logCount("NPP_URLNotify"), notified);
  EXPECT_EQ(logCount("NPP_Write"), written);
}

// The library without NP_Initialize stays loaded; a start answers the
// defaults and draws nothing.
TEST_F(HostedPlayer, ALibraryWithoutInitializeIsLoadedButDrawsNothing) {
  preload(STANDIN_NOINIT_LIBRARY);
  nameAndSettle({kStandinNoInit});
  EXPECT_EQ(FlashPlayer_Singleton::referenceCount(), 1u);
  PixmapWall wall(wallDisplay, kItem);
  LumeraStreamOperator* item = itemRequest(server.url("/ok/clip.swf?size=1000"));
  start(browser(), item, &wall);
  ASSERT_TRUE(harness.runUntil([&] { return item->getClientInstance() != nullptr; }, kWait));
  EXPECT_EQ(FlashNPP::FlashNPPCount, 1);
  EXPECT_EQ(wall.pixel(2, 60), 0ul);
  EXPECT_TRUE(standinLog().empty());
  // Closed, the stream it never took is cut and the instance goes with it.
  close(item);
  ASSERT_TRUE(harness.runUntil([] { return FlashNPP::FlashNPPCount == 0; }, kWait));
  EXPECT_TRUE(standinLog().empty());
}

// Null arguments to every browser call, repaints from inside its own
// painting and its window, requests after the close: nothing breaks.
TEST_F(HostedPlayer, AHostileLibraryBreaksNothing) {
  setenv("NPSTANDIN_MODE", "hostile,second", 1);
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  PixmapWall wall(wallDisplay, kItem);
  LumeraStreamOperator* item = itemRequest(server.url("/ok/clip.swf?size=30000"));
  start(browser(), item, &wall);
  ASSERT_TRUE(waitForLog("NPP_URLNotify", 2));
  EXPECT_NE(logLine("hostile: null calls done"), "");
  close(item);
  ASSERT_TRUE(waitForLog("NPP_Destroy frames"));
  EXPECT_NE(logLine("request after close -> 1"), "");
  EXPECT_EQ(wall.lent, wall.returned);
}

// Two gallery instances: the one that loaded the player goes while the
// other plays; the other's requests go on in its own name.
TEST_F(HostedPlayer, TheOtherInstancePlaysOnWhenTheLoaderGoes) {
  setenv("NPSTANDIN_MODE", "second", 1);
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  NPError error = 0;
  npharness::Instance* other = harness.newInstance("application/x-lumera-plugin", {}, &error);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(harness.openWindow(other, npharness::WindowGeometry()), NPERR_NO_ERROR);
  auto* otherData = static_cast<NpPData*>(other->npp.pdata);
  NpnBrowser* otherBrowser = otherData->m_browser;
  otherBrowser->m_galleryDisplay = wallDisplay;
  LumeraPI* otherPi = static_cast<LumeraPI*>(otherData->m_plugin);
  GlobalNSO* registry = otherPi->controller()->registry();
  const std::string url = server.url("/slow/clip.swf?size=40000");
  LumeraStreamOperator* item = registry->requestNewNSO(registry->requestNewKey(), url.c_str(),
                                                       kItem, false, false, false, 0,
                                                       LUMERA_DATA_HOSTED_PLAYER);
  PixmapWall wall(wallDisplay, kItem);
  auto* request = new FlashPlayerRequest{otherBrowser, item, nullptr, &wall, registry, 160, 120};
  ASSERT_TRUE(otherBrowser->PostRecord(&FlashPlayer_Singleton::Async_StartThread,
                                       &FlashPlayer_Singleton::dropRequest, request));
  harness.drainAsync();
  ASSERT_EQ(FlashNPP::FlashNPPCount, 1);
  harness.destroy(instance);
  EXPECT_EQ(FlashPlayer_Singleton::referenceCount(), 1u);
  ASSERT_TRUE(waitForLog("NPP_URLNotify", 2));
  EXPECT_NE(logLine("NPP_URLNotify url=" + url + "&second reason=0"), "");
  EXPECT_NE(logLine("NPP_URLNotify url=" + url + " reason=0"), "");
  EXPECT_NE(logLine("total=80000"), "");
  auto* close = new FlashPlayerRequest{nullptr, item, nullptr, nullptr, nullptr, 0, 0};
  FlashPlayer_Singleton::Async_CloseThread(close);
  EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
  EXPECT_EQ(logCount("NP_Shutdown"), 1);
  harness.destroy(other);
}

// The web source of a served address, its items pushed by the page; the
// wall's calls are made as the wall makes them, with a pixmap per tile.
class PlayerSource : public HostedPlayer {
 protected:
  void TearDown() override {
    source.reset();
    HostedPlayer::TearDown();
  }

  // One item per entry: "" a picture, else a hosted-player item playing
  // that address. Item n is at position n with the wall's id n.
  void serve(const std::vector<std::string>& items) {
    source.reset(new LumeraWebImageSource(browser(), 5, "#t=player", page(),
                                          pi()->controller()->registry(), nullptr, nullptr));
    page()->cb_onNotifyEvent(source->webData(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
      run("plugin.setInformation({index: " + std::to_string(i) + ", sn: 5, mimetype: " +
          (items[i].empty() ? "1" : "0, source: '" + items[i] + "'") + "});");
    }
    ASSERT_EQ(source->getCurrentMediaCount(), items.size());
  }

  static XEvent event(int type) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.xany.window = 0x42;
    e.xany.serial = 9;
    e.xany.send_event = True;
    return e;
  }

  std::unique_ptr<LumeraWebImageSource> source;
};

// Selecting a hosted-player item starts its instance in the tile, events
// of the selected item reach it with the members a player reads, and the
// deselection closes it. Picture items and items selected before the page
// named the player start nothing.
TEST_F(PlayerSource, SelectionStartsFeedsAndClosesTheHostedItem) {
  const std::string url = server.url("/ok/clip.swf?size=30000");
  serve({"", url});
  PixmapWall wall(wallDisplay, 1);
  source->mediaSelected(nullptr, 1, 160, 120, &wall);
  source->mediaDeselected(nullptr, 1);
  source->mediaSelected(nullptr, 0, 160, 120, &wall);
  EXPECT_EQ(source->selectedItem(), 0);
  harness.drainAsync();
  EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
  EXPECT_EQ(FlashPlayer_Singleton::referenceCount(), 0u);
  EXPECT_TRUE(standinLog().empty());
  source->mediaDeselected(nullptr, 0);
  EXPECT_EQ(source->selectedItem(), -1);

  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  source->mediaSelected(nullptr, 1, 160, 120, &wall);
  EXPECT_EQ(source->selectedItem(), 1);
  ASSERT_TRUE(waitForLog("NPP_URLNotify url=" + url + " reason=0"));
  EXPECT_NE(logLine("NPP_New mime=application/x-shockwave-flash mode=1 argc=3"), "");
  EXPECT_NE(logLine("NPP_SetWindow type=2 x=0 y=0 window=(nil) size=160x120 clip=0,0,120,160"), "");
  EXPECT_EQ(wall.started, std::vector<unsigned>{1});
  EXPECT_EQ(wall.pixel(2, 60), 0xff0000ul);

  XEvent key = event(KeyPress);
  key.xkey.keycode = 38;
  key.xkey.state = ShiftMask;
  key.xkey.x = 5;
  key.xkey.time = 77;
  XEvent button = event(ButtonPress);
  button.xbutton.button = 1;
  button.xbutton.x = 10;
  button.xbutton.y = 20;
  button.xbutton.state = 4;
  button.xbutton.time = 77;
  XEvent motion = event(MotionNotify);
  motion.xmotion.x = 3;
  motion.xmotion.y = 4;
  motion.xmotion.state = 4;
  XEvent focus = event(FocusIn);
  focus.xfocus.mode = NotifyGrab;
  focus.xfocus.detail = NotifyNonlinear;
  XEvent enter = event(EnterNotify);
  XEvent other = key;
  other.xkey.keycode = 11;
  source->mediaXEventDispatched(0, other);  // not the selected item
  for (const XEvent* e : {&key, &button, &motion, &focus, &enter}) {
    source->mediaXEventDispatched(1, *e);
  }
  ASSERT_TRUE(waitForLog("event type=0"));
  EXPECT_NE(logLine("KeyPress keycode=38 state=1 window=0x42 x=0 y=0 time=0"), "");
  EXPECT_NE(logLine("ButtonPress button=1 x=10 y=20 state=4 window=0x42 time=0"), "");
  EXPECT_NE(logLine("MotionNotify x=3 y=4 window=0x42 state=0 time=0"), "");
  EXPECT_NE(logLine("FocusIn mode=1 detail=3 serial=9 send_event=1 window=0x42"), "");
  EXPECT_EQ(logCount("keycode=11"), 0);

  source->mediaDeselected(nullptr, 1);
  EXPECT_EQ(source->selectedItem(), -1);
  ASSERT_TRUE(waitForLog("NPP_Destroy frames"));
  EXPECT_EQ(wall.stopped, std::vector<unsigned>{1});
  EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
  source->mediaXEventDispatched(1, key);
  harness.drainAsync();
  EXPECT_EQ(logCount("KeyPress"), 1);
  for (const std::string& line : standinLog()) {
    EXPECT_EQ(line.rfind("[tid " + std::to_string(getpid()) + " ", 0), 0u) << line;
  }
}

// The wall's stop closes the first played item; the source, when it goes,
// closes the others.
TEST_F(PlayerSource, StopClosesTheFirstPlayedItemAndTheSourceTheRest) {
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  serve({server.url("/ok/a.swf?size=1000"), server.url("/ok/b.swf?size=1000")});
  PixmapWall first(wallDisplay, 0), second(wallDisplay, 1);
  source->mediaSelected(nullptr, 0, 160, 120, &first);
  source->mediaSelected(nullptr, 1, 160, 120, &second);
  ASSERT_TRUE(waitForLog("NPP_URLNotify", 2));
  ASSERT_EQ(FlashNPP::FlashNPPCount, 2);
  source->stop();
  EXPECT_EQ(source->selectedItem(), -1);
  ASSERT_TRUE(waitForLog("NPP_Destroy frames"));
  harness.drainAsync();
  EXPECT_EQ(FlashNPP::FlashNPPCount, 1);
  EXPECT_EQ(first.stopped, std::vector<unsigned>{0});
  EXPECT_TRUE(second.stopped.empty());
  source.reset();
  EXPECT_EQ(FlashNPP::FlashNPPCount, 0);
  EXPECT_EQ(second.stopped, std::vector<unsigned>{1});
  EXPECT_EQ(logCount("NPP_Destroy frames"), 2);
}

// A source that goes while its item's stream runs (another address was
// served): the close it posted on the wall's stop is not left to find the
// item gone; the instance closes, and ends with its cut stream after the
// registry has cleared the source's records.
TEST_F(PlayerSource, AnInstanceOutlivesItsSourceUntilItsStreamIsCut) {
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  const std::string url = server.url("/slow/clip.swf?size=400000");
  serve({url});
  PixmapWall wall(wallDisplay, 0);
  source->mediaSelected(nullptr, 0, 160, 120, &wall);
  ASSERT_TRUE(waitForLog("NPP_Write url="));
  source->stop();
  GlobalNSO* registry = pi()->controller()->registry();
  const uint32_t key = static_cast<uint32_t>(source->webData()->key());
  source.reset();
  EXPECT_EQ(wall.stopped, std::vector<unsigned>{0});
  EXPECT_EQ(FlashNPP::FlashNPPCount, 1) << "its stream still runs";
  ASSERT_TRUE(test_support::WaitUntil([&] { return registry->getNSOCount(key) == 0; }, kWait));
  ASSERT_TRUE(harness.runUntil([] { return FlashNPP::FlashNPPCount == 0; }, kWait));
  EXPECT_NE(logLine("NPP_URLNotify url=" + url + " reason=2"), "");
  EXPECT_EQ(logCount("NPP_Destroy frames"), 1);
}

// Selected again while its closed instance still streams, an item plays in
// the new instance: the old one's end leaves the item's link alone.
TEST_F(PlayerSource, AReselectedItemKeepsItsNewInstance) {
  preload(STANDIN_LIBRARY);
  nameAndSettle({kStandin});
  serve({server.url("/slow/clip.swf?size=200000")});
  PixmapWall wall(wallDisplay, 0);
  source->mediaSelected(nullptr, 0, 160, 120, &wall);
  ASSERT_TRUE(waitForLog("NPP_Write url="));
  source->mediaDeselected(nullptr, 0);
  source->mediaSelected(nullptr, 0, 160, 120, &wall);
  ASSERT_TRUE(waitForLog("NPP_New mime", 2));
  ASSERT_TRUE(harness.runUntil([] { return FlashNPP::FlashNPPCount == 1; }, kWait));
  EXPECT_EQ(logCount("NPP_Destroy frames"), 1);
  XEvent key = event(KeyPress);
  key.xkey.keycode = 38;
  source->mediaXEventDispatched(0, key);
  ASSERT_TRUE(waitForLog("KeyPress keycode=38"));
  source->mediaDeselected(nullptr, 0);
  ASSERT_TRUE(harness.runUntil([] { return FlashNPP::FlashNPPCount == 0; }, kWait));
  EXPECT_EQ(wall.stopped, (std::vector<unsigned>{0, 0}));
}
