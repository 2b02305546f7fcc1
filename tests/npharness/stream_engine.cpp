/*
 * Carries out a plug-in's URL requests: a thread for each request collects a local file or a
 * loopback HTTP answer, and pump() turns what has arrived into newstream, write, asfile,
 * destroystream and urlnotify calls. The two sides meet in the request's result under its lock:
 * the thread appends at the back, pump() takes from the front and signals room. Plug-in functions
 * are called only from pump() and endInstance(), so they run on the thread that calls those. A
 * request moves from fetching to writing to ending, and its thread is joined before it is erased.
 */
#include "stream_engine.h"

#include <curl/curl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "lazy_symbol.h"

namespace npharness {

namespace {

// The most that one NPP_Write offers, and the amount that must have gathered before a write while
// the body is still arriving.
const int32_t kChunk = 8192;
// Keeps one long body from holding up the others: at most 16 * 8192 = 131072 bytes of a request
// are written in one pump().
const int kStepsPerPump = 16;
// A body arrives as the plug-in takes it: the transfer waits while this much
// is still unwritten, as a browser's network buffer fills.
const size_t kMaxUnwritten = 256 * 1024;

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool isLoopbackHttp(const std::string& url) {
  return startsWith(url, "http://127.0.0.1:") || startsWith(url, "http://127.0.0.1/");
}

std::string mimeOf(const std::string& url) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".js", "application/javascript"}, {".xml", "text/xml"}, {".txt", "text/plain"}};
  // The query and fragment are cut first, so "a.png?v=2" is still image/png. The comparison is
  // case-sensitive, and an unlisted ending gets the generic type.
  std::string path = url.substr(0, url.find_first_of("?#"));
  for (const auto& type : kTypes) {
    size_t n = std::strlen(type.first);
    if (path.size() >= n && path.compare(path.size() - n, n, type.first) == 0) return type.second;
  }
  return "application/octet-stream";
}

// Curl aborts the transfer when this returns nonzero. It reads only the atomic flag, so it needs
// no lock.
int abandonCheck(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(request)->load() ? 1 : 0;
}

// libcurl, mapped at the first loopback request: a browser's network stack
// is up long before any plug-in starts, and the 26 libraries curl brings
// along would otherwise be loaded, and searched by every symbol lookup of
// the GL driver, in each start of a plug-in that fetches nothing. Set up
// once for the process and never unmapped, as a browser keeps its network
// stack.
#define NPHARNESS_CURL_CALLS(CALL)                                                        \
  CALL(easy_init) CALL(easy_setopt) CALL(easy_getinfo) CALL(easy_cleanup) CALL(multi_init) \
  CALL(multi_add_handle) CALL(multi_perform) CALL(multi_poll) CALL(multi_info_read)        \
  CALL(multi_remove_handle) CALL(multi_cleanup) CALL(multi_wakeup)

// One function pointer per listed call, typed from curl's header. decltype does not evaluate its
// operand, so naming the functions here creates no link dependency.
struct Curl {
#define NPHARNESS_CURL_SLOT(name) decltype(&curl_##name) name;
  NPHARNESS_CURL_CALLS(NPHARNESS_CURL_SLOT)
#undef NPHARNESS_CURL_SLOT
};

// The table once curl is mapped and set up; null when it cannot be.
const Curl* loadCurl() {
  return loadOnce<Curl>("libcurl.so.4", [](void* library, Curl& curl) {
    decltype(&curl_global_init) global_init = nullptr;
// Each listed call adds one && term, so the first missing symbol ends the chain, and global_init
// runs only after all of them are bound.
#define NPHARNESS_CURL_BIND(name) &&bindSymbol(library, "curl_" #name, curl.name)
    return bindSymbol(library, "curl_global_init", global_init)
        NPHARNESS_CURL_CALLS(NPHARNESS_CURL_BIND) && global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
#undef NPHARNESS_CURL_BIND
  });
}

// A file name made of the URL's last part, in characters safe anywhere.
std::string fileNameOf(const std::string& url) {
  // "dir/b c.txt?x=1" becomes "b_c.txt". A URL that ends in a slash gives an empty name, which is
  // why open() puts a number in front.
  std::string name = url.substr(0, url.find_first_of("?#"));
  name = name.substr(name.find_last_of('/') + 1).substr(0, 64);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  }
  return name;
}

const char* reasonName(NPReason reason) {
  switch (reason) {
    case NPRES_DONE: return "NPRES_DONE";
    case NPRES_NETWORK_ERR: return "NPRES_NETWORK_ERR";
    case NPRES_USER_BREAK: return "NPRES_USER_BREAK";
    default: return "?";
  }
}

}  // namespace

// What a fetch thread found, guarded by the request's lock.
struct StreamEngine::Fetched {
  bool headed = false;    // whether there is a response to stream is known
  bool answered = false;  // a response to stream (possibly cut short)
  bool complete = false;  // all of it arrived
  std::string mime;
  std::string headers;
  std::string data;       // arrived and not written yet
  int64_t declared = -1;  // the announced length, -1 for none
};

// The fetch thread shares `result`, `multi` and the atomics; the state, stream, offset and file
// fields belong to the pumping side and need no lock. The object must not move, because the thread
// keeps its address, `stream` points into its strings, and cut() recognises a stream by address.
struct StreamEngine::Request {
  enum State { kFetching, kWriting, kEnding, kDone };

  NPP npp;
  std::string url;
  bool notify;
  void* notifyData;
  bool post;
  std::string body;
  std::thread thread;
  // Set after the thread's last change to the result, so that what remains in `data` is then known
  // to be the end of the body.
  std::atomic<bool> fetched{false};
  std::atomic<bool> abandoned{false};  // the instance or the harness went, or the stream ended
  std::mutex lock;
  std::condition_variable room;  // the plug-in took data, or the fetch is abandoned
  CURLM* multi = nullptr;        // while the transfer runs, to wake it
  Fetched result;
  State state = kFetching;
  NPStream stream{};
  uint16_t type = NP_NORMAL;
  int32_t offset = 0;
  std::string mime;     // as the stream was opened
  std::string headers;
  std::string file;  // the saved copy of a file stream
  FILE* out = nullptr;
  // Set by cut() and acted on in the next step().
  bool cut = false;
  NPReason cutReason = NPRES_DONE;
  NPReason unstreamed = NPRES_NETWORK_ERR;  // the end of a request without a stream
};

StreamEngine::StreamEngine(std::function<void(const std::string&)> log, std::function<void()> wake)
    : m_log(std::move(log)), m_wake(std::move(wake)) {
  // mkdtemp writes the chosen name into the array, so it cannot be a string literal. If it fails,
  // the folder name stays empty and the destructor has nothing to remove.
  char pattern[] = "/tmp/npharness-streams-XXXXXX";
  if (mkdtemp(pattern)) m_fileFolder = pattern;
}

StreamEngine::~StreamEngine() {
  // All fetches are stopped before the first join, so the waits overlap instead of adding up. No
  // plug-in function is called from here.
  for (auto& request : m_requests) stopFetch(request.get());
  for (auto& request : m_requests) {
    if (request->thread.joinable()) request->thread.join();
    if (request->out) std::fclose(request->out);
  }
  m_requests.clear();
  if (!m_fileFolder.empty()) {
    if (DIR* dir = opendir(m_fileFolder.c_str())) {
      while (dirent* entry = readdir(dir)) {
        // Skips "." and ".."; the engine's own files start with a number. The folder has to be
        // empty for rmdir to succeed.
        if (entry->d_name[0] != '.') unlink((m_fileFolder + "/" + entry->d_name).c_str());
      }
      closedir(dir);
    }
    rmdir(m_fileFolder.c_str());
  }
}

// The first matching prefix wins in localPath(). Register before making requests, since fetch
// threads read the list without a lock.
void StreamEngine::serve(const std::string& prefix, const std::string& folder) {
  m_served.emplace_back(prefix, folder);
}

// Delays only the start of delivery: the fetch itself goes on, and a stream already open is not
// stopped.
void StreamEngine::hold(const std::string& prefix) { m_held.push_back(prefix); }

void StreamEngine::release(const std::string& prefix) {
  // Removes every equal entry, so one release undoes several holds of the same prefix.
  m_held.erase(std::remove(m_held.begin(), m_held.end(), prefix), m_held.end());
}

bool StreamEngine::isHeld(const std::string& url) const {
  return std::any_of(m_held.begin(), m_held.end(),
                     [&](const std::string& prefix) { return startsWith(url, prefix); });
}

std::string StreamEngine::localPath(const std::string& url) const {
  for (const auto& served : m_served) {
    if (startsWith(url, served.first)) {
      // With the folder "/data", a URL made of the prefix and "a/b.png?x=1" maps to
      // "/data/a/b.png". An empty result means that no local file stands for the URL.
      std::string rest = url.substr(served.first.size());
      rest = rest.substr(0, rest.find_first_of("?#"));
      return served.second + "/" + rest;
    }
  }
  if (startsWith(url, "file://")) return url.substr(7);
  return std::string();
}

// Only queues the request: the plug-in hears nothing before a later pump(). The URL and body are
// copied, so the caller's buffers may go once this returns.
NPError StreamEngine::request(NPP npp, const char* url, const char* target, bool notify,
                              void* notifyData, const std::string* body) {
  if (!url) return NPERR_INVALID_URL;
  if (target) {
    // The page's windows are not ours to load; a new one is only noted.
    if (!std::strcmp(target, "_blank") || !std::strcmp(target, "_new")) {
      m_log(std::string("window opened: ") + url);
    } else {
      m_log(std::string("page navigated: ") + url + " in " + target);
    }
  }
  auto request = std::make_unique<Request>();
  request->npp = npp;
  request->url = url;
  request->notify = notify;
  request->notifyData = notifyData;
  // Kept apart from the body, so that an empty body is still sent as a POST.
  request->post = body != nullptr;
  if (body) request->body = *body;
  if (target) {
    // Nothing to stream: the notification alone follows.
    request->unstreamed = NPRES_DONE;
    // Marked as fetched but never answered, it is due at the next pump(), which sends the
    // notification with NPRES_DONE.
    request->fetched = true;
  } else {
    // The address stays good after the move into m_requests, as only the owning pointer moves, and
    // each erase is preceded by a join.
    Request* raw = request.get();
    raw->thread = std::thread([this, raw] { fetch(raw); });
  }
  m_requests.push_back(std::move(request));
  return NPERR_NO_ERROR;
}

namespace {

// Curl passes one header line per call and fails the transfer if the returned count differs from
// what it gave. Lines are stored with a bare newline, and the status line stays at the front.
size_t appendHeader(char* data, size_t size, size_t count, void* raw) {
  auto* request = static_cast<StreamEngine::Request*>(raw);
  std::string line(data, size * count);
  std::lock_guard<std::mutex> hold(request->lock);
  std::string& headers = request->result.headers;
  // A new status line (after a redirect or a 100) starts the headers anew.
  if (startsWith(line, "HTTP/")) headers.clear();
  if (line == "\r\n" || line == "\n") return size * count;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  headers += line + "\n";
  return size * count;
}

// Lives on the stack of fetch(), which outlasts the transfer.
struct BodySink {
  const Curl* api;
  StreamEngine::Request* request;
  CURL* curl;
  const std::function<void()>* wake;
};

// The first piece of a good response opens the stream; each piece then
// waits for room behind what the plug-in has not taken yet.
size_t appendBody(char* data, size_t size, size_t count, void* raw) {
  auto* sink = static_cast<BodySink*>(raw);
  StreamEngine::Request* request = sink->request;
  StreamEngine::Fetched& result = request->result;
  {
    std::unique_lock<std::mutex> hold(request->lock);
    if (!result.headed) {
      long status = 0;
      sink->api->easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
      // Claims the whole piece so that the transfer goes on to its end. `headed` stays false, and
      // fetch() then settles the request as unanswered.
      if (status < 200 || status >= 300) return size * count;  // an error page: no stream
      curl_off_t length = -1;
      sink->api->easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      char* type = nullptr;
      sink->api->easy_getinfo(sink->curl, CURLINFO_CONTENT_TYPE, &type);
      result.mime = type ? type : mimeOf(request->url);
      result.declared = length;
      // Set only after the type and length are in place, because pump() may open the stream as
      // soon as it gets the lock.
      result.answered = result.headed = true;
    }
    // The lock is given up while waiting, so the plug-in side can take data. The size is tested
    // before the append, so the buffer may pass the limit by one piece.
    request->room.wait(hold, [&] {
      return result.data.size() < kMaxUnwritten || request->abandoned.load();
    });
    // Returning fewer bytes than were given makes curl end the transfer with an error.
    if (request->abandoned) return 0;
    result.data.append(data, size * count);
  }
  (*sink->wake)();
  return size * count;
}

}  // namespace

// Runs on the request's own thread and takes one of three ways: a local file, loopback HTTP
// through curl, or no answer at all. Each sets `headed`, and `fetched` follows last, with a wake
// so that the end is noticed.
void StreamEngine::fetch(Request* request) {
  Fetched& result = request->result;
  const std::string path = localPath(request->url);
  // A POST does not read a served file; it goes on to the HTTP branch and is answered only if the
  // URL is loopback.
  if (!path.empty() && !request->post) {
    std::ifstream in(path, std::ios::binary);
    struct stat info;
    std::lock_guard<std::mutex> hold(request->lock);
    // Opening a directory for reading can succeed, so the file type is checked as well. A file is
    // taken whole, without the limit that HTTP bodies wait for.
    if (in && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      result.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      result.declared = static_cast<int64_t>(result.data.size());
      result.answered = result.complete = true;
      result.mime = mimeOf(request->url);
    }
    result.headed = true;
  } else if (const Curl* api = isLoopbackHttp(request->url) ? loadCurl() : nullptr) {
    CURL* curl = api->easy_init();
    BodySink sink{api, request, curl, &m_wake};
    api->easy_setopt(curl, CURLOPT_URL, request->url.c_str());
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // Curl's signal-based timeouts do not suit a process with several threads.
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // Counts the whole transfer in seconds, including the time appendBody spends waiting for the
    // plug-in to take data.
    api->easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, &appendHeader);
    api->easy_setopt(curl, CURLOPT_HEADERDATA, request);
    // Curl calls the transfer-info function only when progress reporting is switched on.
    api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &abandonCheck);
    api->easy_setopt(curl, CURLOPT_XFERINFODATA, &request->abandoned);
    if (request->post) {
      // Curl does not copy these bytes, so the body must stay unchanged until the transfer is
      // over. The explicit size lets it contain zero bytes.
      api->easy_setopt(curl, CURLOPT_POSTFIELDS, request->body.data());
      api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->body.size()));
    }
    // A multi handle, so that an abandoned request is woken at once, not at
    // curl's next progress call.
    CURLM* multi = api->multi_init();
    api->multi_add_handle(multi, curl);
    {
      std::lock_guard<std::mutex> hold(request->lock);
      // Published under the lock, so that stopFetch() can wake the transfer while the handle
      // exists.
      request->multi = multi;
    }
    // Stays in place when the loop is left early: no finished message arrives then, and the answer
    // does not count as complete.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running && !request->abandoned) {
      if (api->multi_perform(multi, &running) != CURLM_OK) break;
      // Sleeps for up to a second, but returns early on network activity or on the wakeup from
      // stopFetch().
      if (running) api->multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    while (CURLMsg* message = api->multi_info_read(multi, &left)) {
      // Has to be read before the handle is removed, which discards its messages.
      if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    {
      std::lock_guard<std::mutex> hold(request->lock);
      // Cleared before the cleanup below; otherwise stopFetch() could wake a handle that has been
      // freed.
      request->multi = nullptr;
    }
    api->multi_remove_handle(multi, curl);
    api->multi_cleanup(multi);
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    std::lock_guard<std::mutex> hold(request->lock);
    if (!result.headed) {
      // No body came: a good empty answer still streams.
      char* type = nullptr;
      api->easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
      result.mime = type ? type : mimeOf(request->url);
      result.declared = 0;
      result.answered = status >= 200 && status < 300 && code == CURLE_OK;
    }
    // A good one cut short streams what came.
    result.complete = result.answered && code == CURLE_OK;
    result.headed = true;
    api->easy_cleanup(curl);
  } else {
    // Neither local nor loopback, or curl could not be loaded: the request ends unanswered and is
    // notified as a network error.
    std::lock_guard<std::mutex> hold(request->lock);
    result.headed = true;
  }
  request->fetched = true;
  m_wake();
}

void StreamEngine::stopFetch(Request* request) {
  {
    std::lock_guard<std::mutex> hold(request->lock);
    // Changed under the lock, so that a fetch about to sleep in appendBody cannot miss it between
    // its test and its wait.
    request->abandoned = true;
    request->room.notify_all();
    // A non-null `multi` means the fetch thread has already loaded curl, so this only returns the
    // existing table.
    if (request->multi) loadCurl()->multi_wakeup(request->multi);
  }
}

// Says whether step() has something to do now. A hold counts only before the stream opens.
bool StreamEngine::due(Request* request) const {
  if (request->state == Request::kFetching && isHeld(request->url)) return false;
  std::lock_guard<std::mutex> hold(request->lock);
  switch (request->state) {
    case Request::kFetching:
      // An answered request can open as soon as its headers are known; an unanswered one waits for
      // the thread to finish, so the join in step() is short.
      return request->result.answered ? request->result.headed : request->fetched.load();
    case Request::kWriting:
      // Whole chunks while the body arrives, as the writes always came.
      return request->cut || request->result.data.size() >= static_cast<size_t>(kChunk) ||
             request->fetched;
    default:
      return true;
  }
}

// Returns true when a request still has work that can be done at once, which includes a plug-in
// whose writeready gave 0. On false the caller can wait for the wake callback.
bool StreamEngine::pump() {
  bool more = false;
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    Request* request = it->get();
    bool over = false;
    for (int i = 0; i < kStepsPerPump && !over; ++i) {
      if (!due(request)) break;
      over = step(request);
    }
    if (over) {
      // A stream cut or refused early may still have its thread waiting for room, and the join
      // would hang without this.
      stopFetch(request);
      if (request->thread.joinable()) request->thread.join();
      it = m_requests.erase(it);
    } else {
      if (due(request)) more = true;
      ++it;
    }
  }
  return more;
}

// Takes the request one step further and returns true once it is over and may be erased. Expects
// due() to have been true.
bool StreamEngine::step(Request* request) {
  switch (request->state) {
    case Request::kFetching: {
      bool answered;
      {
        std::lock_guard<std::mutex> hold(request->lock);
        answered = request->result.answered;
      }
      if (!answered) {
        if (request->thread.joinable()) request->thread.join();
        if (request->notify && m_plugin->urlnotify) {
          m_log("NPP_URLNotify(" + request->url + ", " + reasonName(request->unstreamed) + ")");
          m_plugin->urlnotify(request->npp, request->url.c_str(), request->unstreamed,
                              request->notifyData);
        }
        return true;
      }
      open(request);
      return request->state == Request::kDone;
    }
    case Request::kWriting: {
      // cut() only leaves a mark, so destroystream is called from here and not from inside the
      // plug-in call that asked for the end.
      if (request->cut) {
        finish(request, request->cutReason);
        return true;
      }
      std::unique_lock<std::mutex> hold(request->lock);
      std::string& data = request->result.data;
      if (data.size() < static_cast<size_t>(kChunk) && !request->fetched) return false;
      // Reached only when the fetch is over and everything has been taken. An empty body comes
      // straight here without a write.
      if (data.empty()) {
        request->state = Request::kEnding;
        return false;
      }
      int32_t length = static_cast<int32_t>(std::min<size_t>(data.size(), kChunk));
      if (request->type != NP_ASFILEONLY) {
        // The plug-in is called without the lock: the fetch may go on meanwhile.
        std::string piece = data.substr(0, static_cast<size_t>(length));
        hold.unlock();
        int32_t ready = m_plugin->writeready
                            ? m_plugin->writeready(request->npp, &request->stream)
                            : kChunk;
        if (ready <= 0) return false;  // asked again on a later pass
        // With 8192 bytes at hand, a writeready of 5000 and a write that takes 3000, the stream
        // moves on by 3000 and the rest is offered again from the new offset.
        length = std::min(ready, length);
        int32_t taken = m_plugin->write(request->npp, &request->stream, request->offset, length,
                                        &piece[0]);
        m_log("NPP_Write(" + request->url + ", " + std::to_string(request->offset) + ", " +
              std::to_string(length) + ") -> " + std::to_string(taken));
        if (taken < 0) {
          finish(request, NPRES_NETWORK_ERR);
          return true;
        }
        // A plug-in may claim more than it was offered; the count is capped so the erase and the
        // offset stay within the piece. Only the bytes taken go to the file, so nothing is saved
        // twice.
        length = std::min(taken, length);
        if (request->out) std::fwrite(piece.data(), 1, length, request->out);
        hold.lock();
      } else {
        // A file-only stream skips writeready and write: all that has arrived goes to the file in
        // one step.
        length = static_cast<int32_t>(data.size());
        if (request->out) std::fwrite(data.data(), 1, data.size(), request->out);
      }
      // The piece is still at the front although the lock was released meanwhile, because the
      // fetch thread only appends.
      data.erase(0, static_cast<size_t>(length));
      request->offset += length;
      request->room.notify_all();
      return false;
    }
    case Request::kEnding: {
      bool complete;
      {
        std::lock_guard<std::mutex> hold(request->lock);
        complete = request->result.complete;
      }
      // A body cut short has had its bytes written by now, and is told apart here by the reason.
      finish(request, complete ? NPRES_DONE : NPRES_NETWORK_ERR);
      return true;
    }
    case Request::kDone:
      return true;
  }
  return true;
}

void StreamEngine::open(Request* request) {
  Fetched& result = request->result;
  NPStream& stream = request->stream;
  {
    // The headers are complete once the body began.
    std::lock_guard<std::mutex> hold(request->lock);
    request->mime = result.mime;
    request->headers = result.headers;
  }
  stream.ndata = request;
  // The stream borrows the request's strings, which therefore stay unchanged until the request is
  // erased.
  stream.url = request->url.c_str();
  // Zero tells the plug-in that the length is unknown; an announced length of -1 and an empty body
  // both end up there.
  stream.end = result.declared > 0 ? static_cast<uint32_t>(result.declared) : 0;
  stream.notifyData = request->notifyData;
  stream.headers = request->headers.empty() ? nullptr : request->headers.c_str();
  uint16_t type = NP_NORMAL;
  NPError error = m_plugin->newstream(request->npp, const_cast<char*>(request->mime.c_str()),
                                      &stream, m_seekable, &type);
  m_log("NPP_NewStream(" + request->url + ", " + std::to_string(stream.end) + ") -> " +
        std::to_string(error) + " type " + std::to_string(type));
  // destroystream is not called for a stream the plug-in refused.
  if (error != NPERR_NO_ERROR) {
    // The stream never opened: only the notification follows.
    if (request->notify && m_plugin->urlnotify) {
      m_log("NPP_URLNotify(" + request->url + ", NPRES_NETWORK_ERR)");
      m_plugin->urlnotify(request->npp, request->url.c_str(), NPRES_NETWORK_ERR,
                          request->notifyData);
    }
    request->state = Request::kDone;
    return;
  }
  request->type = type;
  if (type == NP_ASFILE || type == NP_ASFILEONLY) {
    // The running number keeps two URLs with the same last part from sharing a file, as in
    // "3-logo.png".
    request->file =
        m_fileFolder + "/" + std::to_string(++m_fileNumber) + "-" + fileNameOf(request->url);
    request->out = std::fopen(request->file.c_str(), "wb");
  }
  request->state = Request::kWriting;
}

// Ends an opened stream in a fixed order: the file if there is one, then destroystream, then the
// notification.
void StreamEngine::finish(Request* request, NPReason reason) {
  if (request->out) {
    // Closed first, so that buffered bytes are on disk before the plug-in gets the path. The file
    // stays until the engine is destroyed.
    std::fclose(request->out);
    request->out = nullptr;
    // A file that did not arrive whole is not handed over.
    const bool whole = reason == NPRES_DONE;
    if (!whole) unlink(request->file.c_str());
    m_log("NPP_StreamAsFile(" + request->url + ", " + (whole ? request->file : "null") + ")");
    m_plugin->asfile(request->npp, &request->stream, whole ? request->file.c_str() : nullptr);
  }
  NPError error = m_plugin->destroystream(request->npp, &request->stream, reason);
  m_log("NPP_DestroyStream(" + request->url + ", " + reasonName(reason) + ") -> " +
        std::to_string(error));
  if (request->notify && m_plugin->urlnotify) {
    m_log("NPP_URLNotify(" + request->url + ", " + reasonName(reason) + ")");
    m_plugin->urlnotify(request->npp, request->url.c_str(), reason, request->notifyData);
  }
  request->state = Request::kDone;
}

// Finds the stream by its address and accepts it only while it is being written. The plug-in gets
// destroystream at the next pump(), with no further write before it.
NPError StreamEngine::cut(NPP npp, NPStream* stream, NPReason reason) {
  for (auto& request : m_requests) {
    if (request->npp == npp && &request->stream == stream && request->state == Request::kWriting) {
      request->cut = true;
      request->cutReason = reason;
      return NPERR_NO_ERROR;
    }
  }
  return NPERR_INVALID_PARAM;
}

// Ends all requests of one instance at once, held ones included, and calls the plug-in for each.
// When it returns, no request refers to `npp`.
void StreamEngine::endInstance(NPP npp) {
  // All of them stop together: none waits for another's server.
  for (auto& request : m_requests) {
    if (request->npp == npp) stopFetch(request.get());
  }
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    Request* request = it->get();
    if (request->npp != npp) {
      ++it;
      continue;
    }
    // The thread was told to stop above and must be gone before the request is erased.
    if (request->thread.joinable()) request->thread.join();
    // An open stream is closed properly with NPRES_USER_BREAK; a request that never opened one
    // gets only its notification.
    if (request->state == Request::kWriting || request->state == Request::kEnding) {
      finish(request, NPRES_USER_BREAK);
    } else if (request->notify && m_plugin->urlnotify) {
      m_log("NPP_URLNotify(" + request->url + ", NPRES_USER_BREAK)");
      m_plugin->urlnotify(npp, request->url.c_str(), NPRES_USER_BREAK, request->notifyData);
    }
    it = m_requests.erase(it);
  }
}

}  // namespace npharness
