// Web images fetched from a loopback HTTP server: the picture arrives at its
// size, failed downloads fail cleanly and no temporary file stays behind.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "dfb_util.h"
#include "graphic_support.h"
#include "ob_graphic_universe.h"

namespace {

// Serves /pic.png, a cut-off /cut.png (the promised length is never sent)
// and 404 for anything else, on 127.0.0.1 and a free port.
class LoopbackServer {
public:
    // Port 0 lets the kernel pick a free port, and getsockname reads the chosen one back for
    // Url(). The socket is already listening when the constructor returns, so a client may connect
    // at once, even before the thread first polls.
    explicit LoopbackServer(std::string png) : m_png(std::move(png)) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(m_fd, 8);
        socklen_t len = sizeof addr;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, because Serve() uses the socket, the stop flag and the picture, which all
        // have to be set up before the thread runs.
        m_thread = std::thread([this] { Serve(); });
    }
    // The order matters: the flag ends the loop in Serve(), the join waits for the request being
    // answered, and the socket is closed only when no thread polls it any more.
    ~LoopbackServer() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Requests() const { return m_requests; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p = {m_fd, POLLIN, 0};
            // The 50 ms limit brings the loop back to m_stop when nobody connects; a bare accept
            // would block and the destructor's join with it.
            if (poll(&p, 1, 50) <= 0) continue;
            int client = accept(m_fd, nullptr, nullptr);
            if (client < 0) continue;
            Answer(client);
            close(client);
        }
    }
    // Reads up to the blank line that ends the request header, then sends one answer. Serve()
    // closes the connection afterwards, which ends the HTTP/1.0 exchange. A client that stays
    // silent for 5 seconds or hangs up early is dropped without being counted.
    void Answer(int client) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p = {client, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) return;
            ssize_t n = read(client, buf, sizeof buf);
            if (n <= 0) return;
            request.append(buf, (size_t)n);
        }
        m_requests++;
        // The path starts after the four characters of "GET ". In "GET /pic.png HTTP/1.1" the next
        // blank is at 12, so 12 - 4 = 8 characters are taken.
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        // The length is that of the whole picture for both paths, so with /cut.png the connection
        // ends when only half of the promised bytes have come.
        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                           std::to_string(m_png.size()) + "\r\n\r\n";
        if (path == "/pic.png")
            Send(client, head + m_png);
        else if (path == "/cut.png")
            Send(client, head + m_png.substr(0, m_png.size() / 2));
        else
            Send(client, "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    }
    // A write may take only part of the data, so the loop goes on from the first unsent byte and
    // gives up on an error.
    static void Send(int client, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = write(client, data.data() + sent, data.size() - sent);
            if (n <= 0) return;
            sent += (size_t)n;
        }
    }

    std::string m_png;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Counted on the server thread and read by the test thread, hence atomic.
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// The folder and the server are members, so they exist before SetUp and go away after TearDown,
// when the universe that used them is closed.
class WebImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Downloads land in the private folder; the loopback server is reached directly.
        setenv("TMPDIR", m_tmp.Path().c_str(), 1);
        setenv("no_proxy", "127.0.0.1", 1);
        unsetenv("http_proxy");
        ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&m_universe));
        m_universe->SetOption("System", "dummy");
        ASSERT_EQ(S_OK, m_universe->Open(1024, 600, 0));
        ASSERT_EQ(S_OK, m_universe->GetDirectFB(&m_dfb));
    }
    // The DirectFB reference goes back before the universe closes. TMPDIR belongs to the whole
    // process and is cleared so that later tests do not use a folder that is gone.
    void TearDown() override {
        m_dfb->Release(m_dfb);
        m_universe->Close();
        m_universe->Release();
        unsetenv("TMPDIR");
    }

    graphic_test::TempDir m_tmp;
    LoopbackServer m_server{graphic_test::SolidPng(30, 20, 0xFF00FF00)};
    IOBGraphicUniverse* m_universe = nullptr;
    IDirectFB* m_dfb = nullptr;
};

TEST_F(WebImageTest, UniverseLoadsAWebImageAtItsSize) {
    CComPtr<IOBGraphicSurface> surface;
    ASSERT_EQ(S_OK, m_universe->CreateSurfaceFromFile(m_server.Url("/pic.png").c_str(), 0, 0, &surface, FALSE, 1.0f));
    int w = 0, h = 0;
    surface->GetSize(&w, &h);
    EXPECT_EQ(30, w);
    EXPECT_EQ(20, h);
    void* impl = nullptr;
    surface->GetImpl(&impl);
    // (29, 19) is the last pixel of a 30 x 20 picture, so the picture must have arrived whole.
    EXPECT_EQ(0xFF00FF00u, graphic_test::PixelAt(static_cast<IDirectFBSurface*>(impl), 29, 19));
    EXPECT_EQ(1, m_server.Requests());
    EXPECT_TRUE(m_tmp.Files().empty());
}

TEST_F(WebImageTest, ImageSurfaceLoadsAWebImageScaled) {
    IDirectFBSurface* surface = nullptr;
    // Only the width is given: it grows from 30 to 60 while the height stays 20 and does not
    // follow the ratio to 40.
    ASSERT_TRUE(CreateImageSurface(m_dfb, m_server.Url("/pic.png").c_str(), 60, 0, &surface));
    int w = 0, h = 0;
    surface->GetSize(surface, &w, &h);
    EXPECT_EQ(60, w);
    EXPECT_EQ(20, h);
    EXPECT_TRUE(graphic_test::Near(0xFF00FF00u, graphic_test::PixelAt(surface, 59, 0)));
    surface->Release(surface);
    EXPECT_TRUE(m_tmp.Files().empty());
}

TEST_F(WebImageTest, FailedDownloadsGiveNoSurfaceAndLeaveNoFile) {
    for (const char* path : {"/missing.png", "/cut.png"}) {
        // A marker no call would return: finding it unchanged afterwards shows that a failed load
        // does not write to the out pointer.
        IOBGraphicSurface* surface = reinterpret_cast<IOBGraphicSurface*>(0x1);
        EXPECT_EQ(E_FAIL, m_universe->CreateSurfaceFromFile(m_server.Url(path).c_str(), 0, 0, &surface, FALSE, 1.0f))
            << path;
        EXPECT_EQ(reinterpret_cast<IOBGraphicSurface*>(0x1), surface);

        IDirectFBSurface* raw = reinterpret_cast<IDirectFBSurface*>(0x1);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CreateImageSurface(m_dfb, m_server.Url(path).c_str(), 0, 0, &raw)) << path;
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("cannot be load"));
        EXPECT_EQ(reinterpret_cast<IDirectFBSurface*>(0x1), raw);
        EXPECT_TRUE(m_tmp.Files().empty()) << path;
    }

    // Nobody listening: the connection is refused at once.
    LoopbackServer* gone = new LoopbackServer("");
    // The address is taken while the server lives; deleting the server then closes the port.
    std::string url = gone->Url("/pic.png");
    delete gone;
    IDirectFBSurface* raw = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CreateImageSurface(m_dfb, url.c_str(), 0, 0, &raw));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m_tmp.Files().empty());
}

TEST_F(WebImageTest, AddressReachesWgetAsOneArgumentNoShellSeesIt) {
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The test works in an empty folder of its own, so that a file made by a shell command in the
    // address would show up there.
    graphic_test::TempDir work;
    ASSERT_EQ(0, chdir(work.Path().c_str()));
    // A shell would run touch in three ways here: after the semicolon, in $() and in backticks.
    // ${IFS} gives the shell a blank without one being written in the address.
    const std::string url = m_server.Url("/pic.png;touch${IFS}injected;$(touch${IFS}injected2)`touch injected3`");
    IOBGraphicSurface* surface = nullptr;
    HRESULT hr = m_universe->CreateSurfaceFromFile(url.c_str(), 0, 0, &surface, FALSE, 1.0f);
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_EQ(E_FAIL, hr);  // the server knows no such path
    // One request proves that the download was really tried, so the empty folder below means
    // something.
    EXPECT_EQ(1, m_server.Requests());
    EXPECT_TRUE(work.Files().empty());
    EXPECT_TRUE(m_tmp.Files().empty());
}

}  // namespace
