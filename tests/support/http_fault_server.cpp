#include "http_fault_server.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

HttpFaultServer::HttpFaultServer(const std::string& script, const std::string& root) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  m_pid = fork();
  if (m_pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (root.empty()) {
      execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
    } else {
      execlp("python3", "python3", script.c_str(), "--root", root.c_str(),
             static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  m_input = in[1];
  FILE* port = fdopen(out[0], "r");
  if (port && std::fscanf(port, "%d", &m_port) != 1) m_port = 0;
  if (port) std::fclose(port);
}

HttpFaultServer::~HttpFaultServer() {
  if (m_input >= 0) close(m_input);
  if (m_pid > 0) waitpid(m_pid, nullptr, 0);
}
