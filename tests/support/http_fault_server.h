// tests/npharness/http_faults.py on a free port of 127.0.0.1, stopped by
// closing its input when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

class HttpFaultServer {
 public:
  // `root`, when given, is the folder served under /files/.
  explicit HttpFaultServer(const std::string& script, const std::string& root = std::string());
  ~HttpFaultServer();
  HttpFaultServer(const HttpFaultServer&) = delete;
  HttpFaultServer& operator=(const HttpFaultServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  // 0 when the server did not start.
  int port() const { return m_port; }
  // The body of a GET of `path`, asked beside the browser under test; empty
  // when the server does not answer.
  std::string get(const std::string& path) const;

 private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_port = 0;
};
