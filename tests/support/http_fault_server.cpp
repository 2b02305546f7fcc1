/*
 * Runs a Python script as a child process, steered through two pipes and asked over HTTP. The
 * constructor blocks until the child prints its port on standard output; the destructor closes the
 * child's standard input and waits for it to exit. Each get opens a connection of its own.
 */
#include "http_fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
    // If the child kept this write end, it would not see end of file when the parent closes
    // m_input.
    close(in[1]);
    close(out[0]);
    if (root.empty()) {
      execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
    } else {
      execlp("python3", "python3", script.c_str(), "--root", root.c_str(),
             static_cast<char*>(nullptr));
    }
    // Ends a child whose exec failed without running the parent's exit handlers; the parent then
    // reads end of file and sets the port to 0.
    _exit(127);
  }
  close(in[0]);
  // With this end still open here, the read below would not end when the child dies silently.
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

std::string HttpFaultServer::get(const std::string& path) const {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(m_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // HTTP/1.0: the server closes the connection after its answer.
  const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  // The status line is not looked at, so the body of an error answer comes back too.
  const size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}
