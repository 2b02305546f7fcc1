// http_faults.py, the loopback server of the stream tests, run for one
// test; the target defines HTTP_FAULTS as the script's path.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// http_faults.py on a free port, stopped by closing its input.
class FaultServer {
 public:
  FaultServer() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execlp("python3", "python3", HTTP_FAULTS, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_input = in[1];
    FILE* port = fdopen(out[0], "r");
    if (port && std::fscanf(port, "%d", &m_port) != 1) m_port = 0;
    if (port) std::fclose(port);
  }
  ~FaultServer() {
    if (m_input >= 0) close(m_input);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_port = 0;
};
