/*
 * Runs the control thread of one plug-in instance, which takes messages off the "OpenGL" queue and
 * works them off one at a time. The constructor makes the queue, init starts the thread, and
 * shutdown stops and joins it before the things it uses are released. Page calls push messages;
 * handle either finishes a message and deletes it or leaves it with JSFunc for another pass. Media
 * source replies and player loads go back as records posted through the browser object, with one
 * function to run them and one to drop them. m_running and m_page are atomic because both threads
 * use them.
 */
#include "controller/lumera_ogl.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "player/flash_npp.h"
#include "player/flash_player_singleton.h"
#include "folder/FileDirectoryMediaSource.h"
#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "player/hosted_player_name.h"
#include "page/lumera_js_object.h"
#include "controller/lumera_msg_hub.h"
#include "page/lumera_page_events.h"
#include "npapi/npn_browser.h"
#include "searching_text_layout.h"

namespace Orbilan {
namespace Npapi {

std::atomic<int32_t> LumeraOGL::LumeraOGLCount{0};

namespace {

const char kQueueName[] = "OpenGL";
// How long a message that could not be handled yet waits for its next pass.
constexpr std::chrono::milliseconds kRetryPass(100);
const size_t kControlStack = 0x80000;

pthread_mutex_t g_locationLock = PTHREAD_MUTEX_INITIALIZER;

// The player library found for a controller, loaded on the browser thread.
struct HostedPlayerLoad {
  LumeraOGL* controller;
  std::string path;
};

// The path of one maps line: what follows the five leading fields, blanks
// inside the path kept.
std::string mapsPath(const std::string& line) {
  size_t pos = 0;
  // Each round skips blanks and then one field, so pos ends just past the fifth. "7f00-7f01 r-xp
  // 00000000 08:01 42   /opt/a b/x.so" gives "/opt/a b/x.so"; a line that ends with its fifth
  // field has no path and gives an empty string.
  for (int field = 0; field < 5; ++field) {
    pos = line.find_first_not_of(' ', pos);
    if (pos == std::string::npos) return std::string();
    pos = line.find(' ', pos);
    if (pos == std::string::npos) return std::string();
  }
  pos = line.find_first_not_of(' ', pos);
  if (pos == std::string::npos) return std::string();
  std::string path = line.substr(pos);
  // The kernel marks a replaced file after its path.
  const std::string deleted = " (deleted)";
  // "/opt/x.so (deleted)" has 19 characters, and dropping the last 10 leaves "/opt/x.so". The size
  // test comes first because the subtraction below is unsigned and would wrap for a shorter path.
  if (path.size() > deleted.size() &&
      path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
    path.erase(path.size() - deleted.size());
  }
  return path;
}

}  // namespace

// Must run on the browser thread: the thread recorded here is the one setInputFocus accepts. The
// queue is made before the registry, which takes its id.
LumeraOGL::LumeraOGL(NpnBrowser* browser) : m_browser(browser), m_browserThread(pthread_self()) {
  ++LumeraOGLCount;
  m_hub = new LumeraMsgHub();
  m_queueId = m_hub->requireMsgQueue(kQueueName);
  m_registry = new GlobalNSO(m_hub, m_queueId);
  m_waitModel = new SearchingTextLayout();
  m_pluginDirectory = getPluginLocation(getpid(), "nplumera.so");
}

LumeraOGL::~LumeraOGL() {
  // Make sure neither the control thread nor the gallery outlives what
  // they use.
  shutdown();
  releasePageSetup();
  delete m_folderSource;
  m_folderSource = nullptr;
  // The provider releases its key through the hub, so it goes first.
  delete m_resources;
  m_resources = nullptr;
  delete m_hub;
  m_hub = nullptr;
  delete m_registry;
  m_registry = nullptr;
  delete m_waitModel;
  m_waitModel = nullptr;
  --LumeraOGLCount;
}

int LumeraOGL::init(Display* display, unsigned long window,
                    orbilan::gallery::GalleryEventListener* listener, _stWindowInfo* info) {
  m_display = display;
  m_browserDisplay = display;
  m_parentWindow = window;
  m_listener = listener;
  if (info) m_windowInfo = *info;
  // A repeated init takes over the new window values but keeps the control thread that already
  // runs.
  if (!m_controlThreadStarted) {
    // Set before the thread exists, because JSFunc tests it first and could otherwise leave its
    // loop at once.
    m_running = true;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kControlStack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    m_controlThreadStarted = pthread_create(&m_controlThread, &attr, &LumeraOGL::JSFunc, this) == 0;
    pthread_attr_destroy(&attr);
    // Without a control thread nothing would ever take the queue's messages.
    if (!m_controlThreadStarted) m_running = false;
  }
  if (m_browserDisplay) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_browserDisplay, &focus, &revert);
    m_focusWindow = focus;
  }
  return 0;
}

void LumeraOGL::stop() {}

// May run twice, by a direct call and again from the destructor; the flags keep the join and the
// player release from being repeated.
void LumeraOGL::shutdown() {
  // Cleared before stopWaits, so that the woken thread finds it false and leaves its loop instead
  // of waiting again.
  m_running = false;
  if (m_controlThreadStarted) {
    m_hub->stopWaits();
    pthread_join(m_controlThread, nullptr);
    m_controlThreadStarted = false;
  }
  // The hosted instances playing here go before the registry they file in.
  FlashNPP::closeAllOf(m_browser);
  releaseGallery();
  if (m_holdsPlayer) {
    m_holdsPlayer = false;
    FlashPlayer_Singleton::Destroy();
  }
}

std::string LumeraOGL::getPluginLocation(int pid, const char* name) {
  if (!name || !*name) return std::string();
  return pluginLocationInMaps(readMaps(pid), name);
}

std::string LumeraOGL::readMaps(int pid) {
  MutexLock lock(&g_locationLock);
  char path[255];
  std::snprintf(path, sizeof path, "/proc/%d/maps", pid);
  std::string maps;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char chunk[4096];
    // Reading goes on until the end of the file or an error; after an error the text read so far
    // is still returned.
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) maps.append(chunk, static_cast<size_t>(n));
    close(fd);
  }
  return maps;
}

// Compares the whole file name after the last slash: for "nplumera.so", "/opt/a/nplumera.so" gives
// "/opt/a/", while "/opt/a/libnplumera.so" does not match. Mappings without a slash, such as
// "[heap]", are passed over.
std::string LumeraOGL::pluginLocationInMaps(const std::string& maps, const std::string& name) {
  if (name.empty()) return std::string();
  size_t start = 0;
  while (start < maps.size()) {
    size_t end = maps.find('\n', start);
    if (end == std::string::npos) end = maps.size();
    std::string file = mapsPath(maps.substr(start, end - start));
    size_t slash = file.rfind('/');
    if (slash != std::string::npos && file.compare(slash + 1, std::string::npos, name) == 0) {
      return file.substr(0, slash + 1);
    }
    start = end + 1;
  }
  return std::string();
}

void* LumeraOGL::JSFunc(void* arg) {
  using Clock = std::chrono::steady_clock;
  LumeraOGL* self = static_cast<LumeraOGL*>(arg);
  // Messages that wait for their next pass; a push wakes the thread at
  // once, and stopping it does not wait out a pass.
  std::deque<LumeraMsg*> later;
  // Read only while a message is waiting; it is set when the first one is put into the empty list.
  Clock::time_point nextPass;
  while (self->m_running) {
    // The pass comes due even while new messages keep coming.
    if (!later.empty() && Clock::now() >= nextPass) {
      // Swapped out first, so that a message put back lands in the fresh list and is tried just
      // once in this pass.
      std::deque<LumeraMsg*> due;
      due.swap(later);
      for (LumeraMsg* retried : due) {
        if (self->handle(retried)) later.push_back(retried);
      }
      nextPass = Clock::now() + kRetryPass;
    }
    LumeraMsg* msg = nullptr;
    // With nothing kept there is no deadline, and the thread sleeps until a push or stopWaits
    // wakes it.
    if (!self->m_hub->WaitMsg(self->m_queueId, &msg,
                              later.empty() ? Clock::time_point::max() : nextPass)) {
      continue;
    }
    if (!self->handle(msg)) continue;
    // Only the first kept message starts the clock. One that joins 60 ms later shares the same
    // pass and is retried after about 40 ms.
    if (later.empty()) nextPass = Clock::now() + kRetryPass;
    later.push_back(msg);
  }
  // Messages still waiting at the stop belong to this thread alone, as handle deletes only those
  // it has finished.
  for (LumeraMsg* kept : later) delete kept;
  self->m_hub->releaseMsgQueue(kQueueName);
  return nullptr;
}

// Decides who owns the message: on true it stays alive and the caller must keep it, on false it
// has been deleted here and must not be touched again.
bool LumeraOGL::handle(LumeraMsg* msg) {
  switch (msg->m_kind) {
    case kMediaSource: {
      LumeraJSObject* page = static_cast<LumeraJSObject*>(msg->m_object);
      LumeraWebData* data =
          js_setOGLMediaSource(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(msg->m_param)), page);
      LumeraMsg* reply = new LumeraMsg(0, 0, kMediaSource, data, 0, msg->m_second, msg->m_object);
      if (m_browser) {
        m_browser->PostRecord(&LumeraOGL::callbackToJS, &LumeraOGL::dropCallback, reply);
      } else {
        delete reply;
      }
      break;
    }
    case kStreamCleanup:
      // A key whose records the browser still holds is tried again later.
      if (!m_registry->try2ClearNSO(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(msg->m_param)))) {
        return true;
      }
      break;
    case kHostedPlayer:
      if (handleHostedPlayer(msg)) return true;
      break;
    case kReady: {
      // Read once into a local, so that the test and the call see the same page even if the
      // browser thread changes m_page in between.
      LumeraJSObject* page = m_page;
      if (page) page->Async_LumeraCB_onReady(new CAsync_LumeraCB_onReady(page));
      break;
    }
    default:
      break;
  }
  delete msg;
  return false;
}

// Reads both processes' maps afresh on each pass, since the library may be mapped only after the
// page has named it. m_first and m_second hold the process ids set by js_setFilename.
bool LumeraOGL::handleHostedPlayer(LumeraMsg* msg) {
  std::string path;
  const HostedPlayerLookup found =
      findHostedPlayer(msg->m_text, readMaps(static_cast<int>(msg->m_first)),
                       readMaps(static_cast<int>(msg->m_second)),
                       std::getenv("NPLUMERA_HOSTED_PLAYERS"), &path);
  switch (found) {
    case HostedPlayerLookup::kRefused:
      std::fprintf(stderr, "nplumera: player library \"%s\" refused\n", msg->m_text.c_str());
      return false;
    case HostedPlayerLookup::kNotMapped:
      // Counting from 0, passes 1 to 49 keep the message and the 50th gives up with a report.
      if (++msg->m_passes < kHostedPlayerPasses) return true;
      std::fprintf(stderr, "nplumera: player library \"%s\" is not loaded\n", msg->m_text.c_str());
      return false;
    case HostedPlayerLookup::kFound:
      m_hostedPlayerPath = path;
      if (m_browser) {
        m_browser->PostRecord(&LumeraOGL::loadHostedPlayer, &LumeraOGL::dropHostedPlayerLoad,
                              new HostedPlayerLoad{this, path});
      }
      return false;
  }
  return false;
}

void LumeraOGL::loadHostedPlayer(void* data) {
  HostedPlayerLoad* load = static_cast<HostedPlayerLoad*>(data);
  LumeraOGL* self = load->controller;
  // However often the page names a player, the controller holds it once.
  if (!self->m_holdsPlayer && self->m_browser) {
    // A null answer leaves the flag false, so a later load record tries again, and shutdown calls
    // Destroy only for a reference really held.
    self->m_holdsPlayer = FlashPlayer_Singleton::GetorCreate(&self->m_browser->browserFuncs(),
                                                             self->m_browser->instance(),
                                                             load->path.c_str()) != nullptr;
  }
  delete load;
}

void LumeraOGL::dropHostedPlayerLoad(void* data) { delete static_cast<HostedPlayerLoad*>(data); }

void LumeraOGL::js_setFilename(const std::string& name) {
  m_hostedPlayerFileName = name;
  if (!m_hub || !m_browser || name.empty()) return;
  // The two numbers are this process and its parent, the places where handleHostedPlayer looks for
  // the library.
  m_hub->PushMsg(m_queueId, new LumeraMsg(0, m_queueId, kHostedPlayer, name,
                                          static_cast<uint32_t>(getpid()),
                                          static_cast<uint32_t>(getppid())));
}

void LumeraOGL::callbackToJS(void* data) {
  LumeraMsg* msg = static_cast<LumeraMsg*>(data);
  if (!msg) return;
  if (msg->m_kind == kMediaSource && msg->m_object) {
    static_cast<LumeraJSObject*>(msg->m_object)
        ->cb_onNotifyEvent(static_cast<LumeraWebData*>(msg->m_param), msg->m_second);
  }
  delete msg;
}

// Frees the reply without calling the page.
void LumeraOGL::dropCallback(void* data) { delete static_cast<LumeraMsg*>(data); }

bool LumeraOGL::pushOglMsg(uint32_t source, uint32_t kind, void* param, uint32_t first,
                           uint32_t second, void* object) {
  return m_hub->PushMsg(m_queueId, new LumeraMsg(source, m_queueId, kind, param, first, second, object));
}

LumeraWebData* LumeraOGL::js_setOGLMediaSource(uint32_t, LumeraJSObject*) { return nullptr; }

void LumeraOGL::setInputFocus() {
  // The browser's connection belongs to the browser thread.
  if (!pthread_equal(pthread_self(), m_browserThread)) return;
  if (!m_browserDisplay || !m_focusWindow) return;
  XSetInputFocus(m_browserDisplay, m_focusWindow, RevertToPointerRoot, CurrentTime);
  // Xlib buffers requests; the flush sends this one now without waiting for an answer.
  XFlush(m_browserDisplay);
}


}  // namespace Npapi
}  // namespace Orbilan
