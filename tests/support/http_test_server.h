// A one-connection HTTP server on 127.0.0.1 that answers with scripted bytes:
// pieces sent after pauses, then the connection is closed or held open.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedHttpServer {
public:
    struct Piece {
        std::string bytes;
        int pauseMs = 0;  // before the piece is sent
    };
    enum Ending { CloseAtEnd, HoldOpen };

    ScriptedHttpServer(std::vector<Piece> pieces, Ending ending = CloseAtEnd);
    ~ScriptedHttpServer();

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    // The request header as received (empty until one came).
    std::string Request();
    bool Accepted() const { return m_accepted; }

private:
    void Serve();

    std::vector<Piece> m_pieces;
    Ending m_ending;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_accepted{false};
    std::mutex m_lock;
    std::string m_request;
    std::thread m_thread;
};

// A Content-Length response of `body`.
std::string HttpResponse(const std::string& body, const std::string& status = "HTTP/1.0 200 OK");
