// Byte source over one HTTP/1.0 GET: a download thread copies the body into
// memory and reads are served from that copy as it grows.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Navigator/OBMediaInterfaces.h"

class CHttpIo : public IOBIo {
public:
    // Largest body held in memory; a longer one fails the download.
    static constexpr uint64_t kMaxBody = 256u << 20;
    // What GetSize reports for a body without Content-Length while it arrives.
    static constexpr uint64_t kUnknownSize = 0x7FFFFFFF;

    CHttpIo() = default;
    virtual ~CHttpIo();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open(IOBMediaEnvironment* env, const char* url, ULONG mode) override;
    HRESULT Close() override;
    HRESULT ReadSectors(uint64_t offset, BYTE* buffer, ULONG* length, void* reserved) override;
    HRESULT GetSize(uint64_t* size) override;

    // Connection time-out, and how long the server may send nothing before
    // the download is given up (both in ms; before Open).
    void SetTimeouts(int connectMs, int stallMs) {
        m_connectMs = connectMs;
        m_stallMs = stallMs;
    }

private:
    enum State { Idle, Downloading, Complete, Failed };

    HRESULT Connect(const std::string& host, int port);
    bool ReadHeaderLine(std::string& line);
    void Download();
    void Append(const BYTE* data, size_t count);  // under m_lock
    void Shutdown();

    LONG m_nRef = 0;
    int m_connectMs = 5000;
    int m_stallMs = 10000;

    int m_fd = -1;
    std::thread m_thread;
    std::string m_headerBuffer;  // bytes read ahead while reading the header
    size_t m_headerRead = 0;     // bytes of the header taken so far, line ends included
    std::chrono::steady_clock::time_point m_headerDeadline;

    std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    bool m_open = false;  // a connection exists (Open got as far as the socket)
    bool m_stop = true;
    State m_state = Idle;
    bool m_haveLength = false;
    uint64_t m_contentLength = 0;
    std::vector<BYTE> m_body;
    uint64_t m_received = 0;
};
