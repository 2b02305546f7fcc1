/*
 * Serves one scripted answer from a thread of its own. The constructor opens the listening socket
 * and starts Serve, which accepts one client, reads up to the end of the request header, sends the
 * pieces and then closes or holds the connection. Each wait is cut into short steps that check
 * m_stop, so the destructor can join the thread soon. The request text is shared under m_lock, the
 * two flags are atomic.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

ScriptedHttpServer::ScriptedHttpServer(std::vector<Piece> pieces, Ending ending)
    : m_pieces(std::move(pieces)), m_ending(ending) {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, (sockaddr*)&address, sizeof address);
    listen(m_listen, 4);
    // The bind asked for port 0, so the system picked a free one; it is read back here.
    socklen_t size = sizeof address;
    getsockname(m_listen, (sockaddr*)&address, &size);
    m_port = ntohs(address.sin_port);
    // Started last, since Serve uses m_listen. Clients may connect as soon as the constructor
    // returns, because the socket is already listening.
    m_thread = std::thread(&ScriptedHttpServer::Serve, this);
}

ScriptedHttpServer::~ScriptedHttpServer() {
    m_stop = true;
    m_thread.join();
    // Closed after the join, because Serve polls this socket.
    close(m_listen);
}

std::string ScriptedHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

std::string ScriptedHttpServer::Request() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_request;
}

// Sleeps in small steps so that the destructor never waits long.
static bool Pause(const std::atomic<bool>& stop, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop && std::chrono::steady_clock::now() < end) usleep(10000);
    return !stop;
}

void ScriptedHttpServer::Serve() {
    int fd = -1;
    while (!m_stop && fd < 0) {
        pollfd p = {m_listen, POLLIN, 0};
        if (poll(&p, 1, 50) == 1) fd = accept(m_listen, nullptr, nullptr);
    }
    if (fd < 0) return;
    m_accepted = true;
    std::string request;
    while (!m_stop && request.find("\r\n\r\n") == std::string::npos) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        char buffer[512];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, (size_t)n);
    }
    {
        // Stored even when the client closed before the header was complete, so a test may see
        // part of one.
        std::lock_guard<std::mutex> hold(m_lock);
        m_request = request;
    }
    for (const Piece& piece : m_pieces) {
        if (!Pause(m_stop, piece.pauseMs)) break;
        // MSG_NOSIGNAL turns a client that hung up into an error here; SIGPIPE would by default
        // end the whole test process.
        if (send(fd, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0) break;
    }
    if (m_ending == HoldOpen)
        while (!m_stop) usleep(10000);
    close(fd);
}

// The status is the whole first line without its line end. A body of "abc" gives Content-Length:
// 3.
std::string HttpResponse(const std::string& body, const std::string& status) {
    return status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}
