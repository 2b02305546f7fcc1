// The harness's URL streams: "file://" from disk, http://127.0.0.1 through
// libcurl, and served prefixes mapped to folders without a server. Fetches
// run on threads of their own; the plug-in's stream calls are all made on
// the main loop, in the browser's order: NPP_NewStream, NPP_WriteReady and
// NPP_Write chunks, NPP_StreamAsFile for file streams, NPP_DestroyStream,
// NPP_URLNotify.
#pragma once

#include <npfunctions.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace npharness {

class StreamEngine {
 public:
  // `log` gets one line per stream call; `wake` is called from fetch
  // threads when a fetch ends.
  StreamEngine(std::function<void(const std::string&)> log, std::function<void()> wake);
  ~StreamEngine();
  StreamEngine(const StreamEngine&) = delete;
  StreamEngine& operator=(const StreamEngine&) = delete;

  void setPluginFuncs(const NPPluginFuncs* funcs) { m_plugin = funcs; }
  // Streams report themselves as seekable.
  void setSeekable(bool seekable) { m_seekable = seekable; }
  // URLs that begin with `prefix` are read from `folder`.
  void serve(const std::string& prefix, const std::string& folder);
  // Responses to URLs that begin with `prefix` wait, fetched or not, until
  // the prefix is released: a test decides when they reach the plug-in.
  void hold(const std::string& prefix);
  void release(const std::string& prefix);
  // Files the stream data is saved into live below this folder until the
  // engine goes.
  const std::string& fileFolder() const { return m_fileFolder; }

  // NPN_GetURL(Notify) and NPN_PostURL(Notify). `body` is null for a GET.
  NPError request(NPP npp, const char* url, const char* target, bool notify, void* notifyData,
                  const std::string* body);
  // NPN_DestroyStream: the stream is cut with `reason`.
  NPError cut(NPP npp, NPStream* stream, NPReason reason);
  // Main loop: makes the calls that are due. Answers whether work is left
  // that needs no waiting.
  bool pump();
  bool idle() const { return m_requests.empty(); }
  // Before an instance is destroyed: its streams end with NPRES_USER_BREAK.
  void endInstance(NPP npp);

 public:
  struct Fetched;
  struct Request;

 private:

  void fetch(Request* request);
  // Ends the request's transfer at once; its thread is then ready to join.
  static void stopFetch(Request* request);
  // Whether a step of the request has something to do now.
  bool due(Request* request) const;
  // One step of a request; true when it is over.
  bool step(Request* request);
  void open(Request* request);
  void finish(Request* request, NPReason reason);
  std::string localPath(const std::string& url) const;
  bool isHeld(const std::string& url) const;

  std::function<void(const std::string&)> m_log;
  std::function<void()> m_wake;
  const NPPluginFuncs* m_plugin = nullptr;
  bool m_seekable = false;
  std::vector<std::pair<std::string, std::string>> m_served;
  std::vector<std::string> m_held;
  std::list<std::unique_ptr<Request>> m_requests;
  std::string m_fileFolder;
  unsigned m_fileNumber = 0;
};

}  // namespace npharness
