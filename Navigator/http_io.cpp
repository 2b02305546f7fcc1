/*
 * Plays the part of a byte source over an HTTP URL, keeping the whole body in memory. Open
 * connects, sends a GET, checks the response header and starts a thread running Download, which
 * appends to the body while ReadSectors waits for the bytes it needs. The state, the counters and
 * the body are shared under m_lock, and m_changed announces their changes. Close stops the thread
 * before it releases the socket and the body, after which Open may be called again.
 */
#include "http_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Navigator/OBMediaFactory.h"
#include "OBMediaFactories.h"

namespace {

const size_t kLineMax = 255;              // longest header line kept
const size_t kHeaderLineMax = 8 * 1024;   // longest header line accepted
const size_t kHeaderMax = 64 * 1024;      // longest response header accepted
const int kIoTimeoutMs = 2000;        // socket send and receive time-out
const int kHeaderDeadlineMs = 10000;  // the whole response header
const size_t kChunk = 256;            // bytes per network read

struct Url {
    std::string host;  // "name" or "name:port"
    std::string path;  // after the host's "/"
};

// "http://host[:port]/path"; false when the text has no host or no "/".
bool ParseUrl(const char* text, Url& url) {
    if (std::strncmp(text, "http://", 7) != 0) return false;
    const char* host = text + 7;
    const char* slash = std::strchr(host, '/');
    if (!slash) return false;
    url.host.assign(host, slash);
    url.path = slash + 1;
    return true;
}

// Control characters would let the URL add lines to the request.
bool HasControlCharacters(const char* text) {
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return true;
    return false;
}

std::string EncodeSpaces(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

// Splits "name:port"; the port defaults to 80.
bool SplitHostPort(const std::string& host, std::string& name, int& port) {
    size_t colon = host.rfind(':');
    name = host;
    port = 80;
    if (colon == std::string::npos) return true;
    name = host.substr(0, colon);
    std::string digits = host.substr(colon + 1);
    // At most five digits keeps the value well within an int for atoi; the range check below then
    // refuses 0 and anything from 65536 up.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::atoi(digits.c_str());
    return port > 0 && port < 65536;
}

void SetTimeout(int fd, int option, int ms) {
    timeval tv;
    tv.tv_sec = ms / 1000;
    // The remainder becomes microseconds: 1500 ms is 1 s and 500000 us.
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

CHttpIo::~CHttpIo() { Close(); }

HRESULT STDMETHODCALLTYPE CHttpIo::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_IOBIo) return OBAnswerInterface<IOBIo>(this, out);
    return E_NOINTERFACE;
}

// Resolves the name to an IPv4 address, connects within m_connectMs and leaves a blocking socket
// with time-outs in m_fd. On failure m_fd is not touched and the new socket is closed.
HRESULT CHttpIo::Connect(const std::string& host, int port) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        std::fprintf(stderr, "Cannot resolve %s.\n", host.c_str());
        return E_FAIL;
    }
    sockaddr_in address;
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_port = htons((uint16_t)port);

    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::fprintf(stderr, "Cannot make socket.\n");
        return E_FAIL;
    }
    // Connect without blocking so that an unanswered address times out.
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(fd, (sockaddr*)&address, sizeof address);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        // Stays ETIMEDOUT unless poll reports the socket ready; SO_ERROR then replaces it with the
        // real outcome, 0 meaning connected.
        int error = ETIMEDOUT;
        socklen_t size = sizeof error;
        if (poll(&p, 1, m_connectMs) == 1) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        rc = error == 0 ? 0 : -1;
    }
    if (rc != 0) {
        std::fprintf(stderr, "Cannot connect.\n");
        close(fd);
        return E_FAIL;
    }
    // Back to the original mode: the time-outs set below bound send and recv only on a blocking
    // socket.
    fcntl(fd, F_SETFL, flags);

    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0) {
        // An idle connection is probed after 1 s and again 1 s later; two unanswered probes end
        // it.
        int idle = 1, interval = 1, count = 2;
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    }
    SetTimeout(fd, SO_SNDTIMEO, kIoTimeoutMs);
    // Download computes the same minimum as waitMs and adds it for each timed-out recv, so the two
    // must stay equal.
    SetTimeout(fd, SO_RCVTIMEO, m_stallMs < kIoTimeoutMs ? m_stallMs : kIoTimeoutMs);
    m_fd = fd;
    return S_OK;
}

// One header line without its line end ("\r\n" or a bare "\n"), cut to
// kLineMax characters. False at the end of the connection, on a time-out, or
// when the line or the whole header grows too long.
bool CHttpIo::ReadHeaderLine(std::string& line) {
    // Network reads take up to 1024 bytes and may run past the line. The surplus stays in
    // m_headerBuffer for the next call, and after the last header line it is the start of the
    // body.
    for (;;) {
        size_t end = m_headerBuffer.find('\n');
        if (end != std::string::npos) {
            if (end > kHeaderLineMax) return false;
            m_headerRead += end + 1;
            if (m_headerRead > kHeaderMax) return false;
            line = m_headerBuffer.substr(0, end);
            m_headerBuffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Cut only after the full line has been removed from the buffer, so its tail is not
            // taken for another line.
            if (line.size() > kLineMax) line.resize(kLineMax);
            return true;
        }
        if (m_headerBuffer.size() > kHeaderLineMax || m_headerRead + m_headerBuffer.size() > kHeaderMax ||
            std::chrono::steady_clock::now() > m_headerDeadline)
            return false;
        char chunk[1024];
        ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        m_headerBuffer.append(chunk, (size_t)n);
    }
}

HRESULT CHttpIo::Open(IOBMediaEnvironment*, const char* url, ULONG) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The lock covers only this check, not the connecting and header reading below, which can
        // take seconds.
        if (m_open) return S_FALSE;
    }
    Url parts;
    if (!url || HasControlCharacters(url)) return E_FAIL;
    bool parsed = ParseUrl(url, parts);
    std::string name;
    int port = 80;
    // An empty name makes Connect fail with its usual message, so a malformed URL ends like an
    // unknown host.
    if (!parsed || !SplitHostPort(parts.host, name, port)) name.clear();
    if (FAILED(Connect(name, port))) return E_FAIL;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        // Until the header has been accepted, m_stop makes ReadSectors fail at once instead of
        // waiting for a download that has not begun.
        m_stop = true;
        m_state = Idle;
        m_haveLength = false;
        m_contentLength = 0;
        m_received = 0;
        m_body.clear();
    }
    m_headerBuffer.clear();
    m_headerRead = 0;
    m_headerDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeaderDeadlineMs);

    std::string request = "GET /" + EncodeSpaces(parts.path) + " HTTP/1.0\r\nHOST:" + parts.host + "\r\n\r\n";
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = send(m_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A failed send is not answered here; the status line read below decides whether the open
        // succeeds.
        if (n <= 0) break;
        sent += (size_t)n;
    }

    // "HTTP/1.0 200" and its line end are enough: the reason phrase may be missing.
    std::string line;
    // The status code sits at characters 9 to 11, after "HTTP/1.0 ". Only 200 is accepted, so a
    // redirect fails too.
    if (!ReadHeaderLine(line) || line.size() < 12 || line.compare(9, 3, "200") != 0) {
        Close();
        return E_FAIL;
    }
    bool haveLength = false, chunked = false;
    uint64_t length = 0;
    for (;;) {
        if (!ReadHeaderLine(line)) {  // the header never ended
            Close();
            return E_FAIL;
        }
        if (line.empty()) break;
        // A chunked body would play its chunk lines as sound; it is refused.
        if (strncasecmp(line.c_str(), "Transfer-Encoding:", 18) == 0 && line.find("chunked") != std::string::npos)
            chunked = true;
        if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
            const char* digits = line.c_str() + 15;
            while (*digits == ' ' || *digits == '\t') ++digits;
            char* end = nullptr;
            errno = 0;
            unsigned long long value = std::strtoull(digits, &end, 10);
            // strtoull would accept a minus sign and wrap the value, and it sets errno on
            // overflow. Such a value, or one without digits, is ignored and the body then counts
            // as having no announced length.
            if (end != digits && *digits != '-' && errno == 0) {
                haveLength = true;
                length = value;
            }
        }
    }
    if ((haveLength && length > kMaxBody) || chunked) {
        Close();
        return E_FAIL;
    }

    // Held to the end of the function, so the new thread waits at its first check until the setup
    // is finished.
    std::lock_guard<std::mutex> hold(m_lock);
    m_haveLength = haveLength;
    m_contentLength = length;
    // The body grows as it arrives: a length the server announces takes no
    // memory before its bytes come.
    Append((const BYTE*)m_headerBuffer.data(), m_headerBuffer.size());
    m_headerBuffer.clear();
    // A short body may have come whole with the header, and a length of 0 needs no bytes at all;
    // either is complete already.
    m_state = (haveLength && m_received == m_contentLength) ? Complete : Downloading;
    m_stop = false;
    m_thread = std::thread(&CHttpIo::Download, this);
    return S_OK;
}

// The caller holds m_lock. Keeps m_received equal to the size of m_body and, when the length is
// known, no greater than it.
void CHttpIo::Append(const BYTE* data, size_t count) {
    if (count == 0) return;
    // Bytes beyond the announced length are dropped: with 900 of 1000 received, a piece of 256
    // adds 100.
    if (m_haveLength && count > m_contentLength - m_received) count = (size_t)(m_contentLength - m_received);
    m_body.insert(m_body.end(), data, data + count);
    m_received += count;
    m_changed.notify_all();
}

// Thread body: receives one chunk at a time until the body is complete, the source fails or Close
// sets m_stop. Each way out other than a stop sets a final state and wakes the waiting readers.
void CHttpIo::Download() {
    BYTE chunk[kChunk];
    int idleMs = 0;
    int waitMs = m_stallMs < kIoTimeoutMs ? m_stallMs : kIoTimeoutMs;
    for (;;) {
        size_t want = kChunk;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_stop || m_state != Downloading) return;
            if (m_haveLength) {
                if (m_received >= m_contentLength) {
                    m_state = Complete;
                    m_changed.notify_all();
                    return;
                }
                if (m_contentLength - m_received < want) want = (size_t)(m_contentLength - m_received);
            } else if (m_received + want > kMaxBody) {
                m_state = Failed;
                m_changed.notify_all();
                return;
            }
        }
        // Received without the lock, so readers can copy earlier bytes while the network is slow.
        ssize_t n = recv(m_fd, chunk, want, 0);
        std::lock_guard<std::mutex> hold(m_lock);
        // Close may have shut the socket down during recv; the result then says nothing about the
        // download.
        if (m_stop) return;
        if (n > 0) {
            idleMs = 0;
            Append(chunk, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Only unbroken silence counts, as any byte resets the sum. With waits of 2000 ms and
            // a limit of 5000, the third time-out in a row reaches 6000 and fails.
            idleMs += waitMs;
            if (idleMs < m_stallMs) continue;
            m_state = Failed;  // the server stopped sending
        } else if (n == 0) {
            // The connection ended: what arrived is the whole body.
            m_contentLength = m_received;
            // From here GetSize reports the bytes that came, even if the header had announced
            // more.
            m_haveLength = true;
            m_state = Complete;
        } else {
            m_state = Failed;
        }
        m_changed.notify_all();
        return;
    }
}

// The order matters: m_stop is set first, shutdown wakes the thread, and join runs without the
// lock because Download needs it to see the stop. The descriptor is closed only after the join, so
// its number cannot be reused while the thread still reads from it.
HRESULT CHttpIo::Close() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_open) return S_FALSE;
        m_stop = true;
        m_changed.notify_all();
    }
    // Wakes a download thread blocked in recv.
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_headerBuffer.clear();

    std::lock_guard<std::mutex> hold(m_lock);
    m_open = false;
    m_state = Idle;
    // Swapping with an empty vector gives the memory back, which clear would not.
    std::vector<BYTE>().swap(m_body);
    m_received = 0;
    m_contentLength = 0;
    m_haveLength = false;
    m_changed.notify_all();
    return S_OK;
}

// Blocks until the wanted range has arrived or the download has ended. Bytes received before a
// failure remain readable, so a short count may come back with success.
HRESULT CHttpIo::ReadSectors(uint64_t offset, BYTE* buffer, ULONG* length, void*) {
    if (!length) return E_FAIL;
    ULONG wanted = *length;
    *length = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_open || m_stop) return E_FAIL;
    // Wait for the wanted bytes unless the download has ended one way or another.
    m_changed.wait(hold, [&] {
        return m_stop || m_state != Downloading || m_received >= offset + wanted;
    });
    // Close may have run during the wait, so both flags are checked again before the body is
    // touched.
    if (!m_open || m_stop) return E_FAIL;
    if (m_received > offset) {
        uint64_t count = m_received - offset;
        if (count > wanted) count = wanted;
        if (count && !buffer) return E_FAIL;
        std::memcpy(buffer, m_body.data() + offset, (size_t)count);
        *length = (ULONG)count;
        return S_OK;
    }
    // With a complete body of 1000 bytes, 300 wanted at 900 give 100, a read at 1000 succeeds with
    // 0, and one at 1001 fails.
    if (m_state == Complete && offset == m_received) return S_OK;  // end of data
    return E_FAIL;
}

// Does not wait for the download: kUnknownSize is the answer while bytes still arrive without an
// announced length.
HRESULT CHttpIo::GetSize(uint64_t* size) {
    if (!size) return E_FAIL;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_haveLength) *size = m_contentLength;
    else if (m_state == Downloading) *size = kUnknownSize;
    else *size = m_received;
    return S_OK;
}

HRESULT CreateHttpIo(REFIID iid, void** out) { return OBCreateMediaObject<CHttpIo>(iid, out); }
