// The HTTP byte source against loopback servers: Python's http.server for
// ordinary downloads, and a scripted server for the awkward ones.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "http_io.h"
#include "http_test_server.h"
#include "media_io_test_util.h"
#include "OBMediaFactories.h"

namespace {

using Clock = std::chrono::steady_clock;
using ms = std::chrono::milliseconds;

// Checks the HTTP source, which downloads a body while callers read from it at absolute offsets.
// Open waits for the header and fails on a bad URL, status or header; ReadSectors then waits for
// bytes that have not arrived yet, until they come, the body ends, the download stalls or another
// thread calls Close. Most tests script the server's answer, often keeping the connection open so
// that a result cannot come from the connection's end. Timeouts are set before Open.
std::string AsString(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Reads [offset, offset + length) and returns the result code and bytes.
std::pair<HRESULT, std::string> Read(IOBIo* io, uint64_t offset, ULONG length) {
    std::string bytes(length, '\0');
    HRESULT hr = io->ReadSectors(offset, (BYTE*)&bytes[0], &length, nullptr);
    // The length now holds the bytes delivered, so a short read gives a short string. After a
    // failure the tests look at the code only.
    bytes.resize(length);
    return {hr, bytes};
}

// python3 -m http.server on a free loopback port, serving one folder.
class PythonHttpServer {
public:
    explicit PythonHttpServer(const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return;
        // The child turns into the server, and the parent reads the chosen port from the child's
        // output. If anything goes wrong the port stays 0, which the test checks before using it.
        m_pid = fork();
        if (m_pid == 0) {
            // Both output streams go into the pipe. The -u option keeps Python from buffering, as
            // otherwise the line with the port could sit in the child while the parent waits for
            // it.
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                   folder.c_str(), (char*)nullptr);
            // Reached only if python3 could not be started. _exit leaves at once, without running
            // the exit handlers and flushing the stdio buffers copied from the test process.
            _exit(127);
        }
        // The parent must give up its own write end, or fgets would never see the end of the
        // output when the child dies early.
        close(out[1]);
        m_output = fdopen(out[0], "r");
        char line[512];
        // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
        while (m_output && std::fgets(line, sizeof line, m_output)) {
            if (std::sscanf(line, "Serving HTTP on %*s port %d", &m_port) == 1) break;
        }
    }
    ~PythonHttpServer() {
        if (m_pid > 0) {
            // The server runs until it is told to stop, and waitpid then collects it so that no
            // zombie process is left.
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output) std::fclose(m_output);
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
    int m_port = 0;
};

TEST(HttpIoTest, DownloadsFromPythonServer) {
    TempDir dir;
    std::vector<unsigned char> file = Pattern(300 * 1024 + 17);
    WriteWholeFile(dir.File("song one.mp3"), file);
    PythonHttpServer server(dir.Path());
    ASSERT_GT(server.Port(), 0);

    CComPtr<IOBIo> io;
    ASSERT_EQ(S_OK, CreateHttpIo(IID_IOBIo, (void**)&io));
    // The blank in the name is passed in unescaped. Blanks separate the parts of an HTTP request
    // line, so the download works only if the source escapes it.
    std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/song one.mp3";
    ASSERT_EQ(S_OK, io->Open(nullptr, url.c_str(), 1));
    // A second Open on an open source changes nothing and answers S_FALSE; the reads below still
    // work.
    EXPECT_EQ(S_FALSE, io->Open(nullptr, url.c_str(), 1));
    uint64_t size = 0;
    ASSERT_EQ(S_OK, io->GetSize(&size));
    EXPECT_EQ(file.size(), size);

    // The file has 300 * 1024 + 17 = 307217 bytes. Asking for 500 at ten before the end gives 10,
    // and a read exactly at the end succeeds with none.
    struct Case {
        uint64_t offset;
        ULONG length;
        size_t expected;
    } cases[] = {{0, 4, 4}, {200000, 5000, 5000}, {file.size() - 10, 500, 10}, {file.size(), 100, 0}};
    for (const Case& c : cases) {
        auto [hr, bytes] = Read(io, c.offset, c.length);
        EXPECT_EQ(S_OK, hr) << c.offset;
        ASSERT_EQ(c.expected, bytes.size()) << c.offset;
        EXPECT_EQ(AsString(file).substr(c.offset, c.expected), bytes) << c.offset;
    }
    EXPECT_EQ(S_OK, io->Close());
    EXPECT_EQ(S_FALSE, io->Close());
    EXPECT_EQ(E_FAIL, Read(io, 0, 4).first);
}

TEST(HttpIoTest, RequestNamesPathAndHost) {
    ScriptedHttpServer server({{HttpResponse("abc")}});
    CHttpIo io;
    ASSERT_EQ(S_OK, io.Open(nullptr, server.Url("a/b.mp3").c_str(), 1));
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    // The request is compared character by character: version 1.0, the port as part of the host,
    // and no further fields.
    EXPECT_EQ("GET /a/b.mp3 HTTP/1.0\r\nHOST:" + host + "\r\n\r\n", server.Request());
    EXPECT_EQ("abc", Read(&io, 0, 3).second);
    io.Close();
}

TEST(HttpIoTest, StatusLineDecidesOpen) {
    // Only the number 200 opens the source. The version digits and the reason phrase are not
    // looked at.
    struct Case {
        const char* status;
        HRESULT expected;
    } cases[] = {
        {"HTTP/1.0 200 OK", S_OK},
        {"HTTP/1.1 200 Fine", S_OK},
        {"HTTP/9.9 200 X", S_OK},
        {"HTTP/1.0 404 Not Found", E_FAIL},
        {"HTTP/1.0 500 Oops", E_FAIL},
        {"HTTP/1.0 200", S_OK},  // no reason phrase: 12 characters and the line end
        {"HTTP/1.0 20", E_FAIL},
        {"garbage", E_FAIL},
    };
    for (const Case& c : cases) {
        ScriptedHttpServer server({{HttpResponse("body", c.status)}});
        CHttpIo io;
        EXPECT_EQ(c.expected, io.Open(nullptr, server.Url("x").c_str(), 1)) << c.status;
        io.Close();
    }
}

TEST(HttpIoTest, HeaderVariants) {
    struct Case {
        std::string response;
        std::string body;
    } cases[] = {
        {"HTTP/1.0 200 OK\nContent-Length: 5\n\nhello", "hello"},            // bare line feeds
        {"HTTP/1.0 200 OK\r\ncontent-length:   5\r\n\r\nhello", "hello"},    // any case, blanks
        {"HTTP/1.0 200 OK\r\nX-Long: " + std::string(600, 'x') + "\r\nContent-Length: 2\r\n\r\nhi", "hi"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        // Held open: the body must be complete by its length alone.
        ScriptedHttpServer server({{c.response}}, ScriptedHttpServer::HoldOpen);
        CHttpIo io;
        ASSERT_EQ(S_OK, io.Open(nullptr, server.Url("x").c_str(), 1)) << c.response;
        // A value no case expects, so a GetSize that writes nothing is noticed.
        uint64_t size = 99;
        io.GetSize(&size);
        EXPECT_EQ(c.body.size(), size);
        // Asks for more than any of the bodies holds. The read has to stop at the announced
        // length, since the server does not close the connection.
        auto [hr, bytes] = Read(&io, 0, 100);
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(c.body, bytes);
        io.Close();
    }
}

TEST(HttpIoTest, HeaderLinesAndTheHeaderHaveTheirLimits) {
    // Builds count header fields, each with length filler characters after a name such as
    // "X-Filler-0: ", which adds 12 more. So 8000 gives a line of 8012, under the limit of 8192,
    // while 8 * 1024 gives 8204.
    const auto lines = [](int count, size_t length) {
        std::string header;
        for (int i = 0; i < count; ++i) header += "X-Filler-" + std::to_string(i) + ": " + std::string(length, 'f') + "\r\n";
        return header;
    };
    struct Case {
        const char* what;
        std::string fields;
        HRESULT result;
    } cases[] = {
        {"a line of nearly 8 KiB", lines(1, 8000), S_OK},
        {"a line past 8 KiB", lines(1, 8 * 1024), E_FAIL},
        {"a line of 1 MiB", lines(1, 1 << 20), E_FAIL},
        {"60 KiB of header", lines(60, 1000), S_OK},
        {"past 64 KiB of header", lines(70, 1000), E_FAIL},
    };
    // In the last two cases each line is short, so only their sum counts: 60 fields make 60890
    // bytes, below 65536, and 70 make 71040, above it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\n" + c.fields + "Content-Length: 2\r\n\r\nhi"}},
                                  ScriptedHttpServer::HoldOpen);
        CHttpIo io;
        EXPECT_EQ(c.result, io.Open(nullptr, server.Url("x").c_str(), 1));
        if (c.result == S_OK) {
            EXPECT_EQ(Read(&io, 0, 100).second, "hi");
        }
        io.Close();
    }
}

// Resident memory of this process in bytes.
uint64_t Resident() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // multiplication by the page size.
    statm >> size >> resident;
    return resident * (uint64_t)sysconf(_SC_PAGESIZE);
}

TEST(HttpIoTest, AnnouncedLengthTakesNoMemoryBeforeTheBytesCome) {
    // The largest body accepted is announced; three bytes come.
    ScriptedHttpServer server(
        {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(CHttpIo::kMaxBody) + "\r\n\r\nabc"}},
        ScriptedHttpServer::HoldOpen);
    const uint64_t before = Resident();
    CHttpIo io;
    ASSERT_EQ(S_OK, io.Open(nullptr, server.Url("x").c_str(), 1));
    EXPECT_EQ(Read(&io, 0, 3).second, "abc");
    // 32 MiB of slack covers what the process takes for other reasons while the download runs.
    EXPECT_LT(Resident(), before + (32u << 20)) << "the announced length was taken up front";
    uint64_t size = 0;
    io.GetSize(&size);
    // The size is the announced one, although only three bytes have come.
    EXPECT_EQ(size, CHttpIo::kMaxBody);
    io.Close();
}

TEST(HttpIoTest, HeaderWithoutEndFails) {
    // The blank line that ends a header is missing and the connection then closes, so Open cannot
    // take the fields read so far for a complete header.
    ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n"}});
    CHttpIo io;
    EXPECT_EQ(E_FAIL, io.Open(nullptr, server.Url("x").c_str(), 1));
    EXPECT_EQ(E_FAIL, Read(&io, 0, 4).first);
}

TEST(HttpIoTest, ReadAheadOfTheDownloadWaitsForTheData) {
    std::string body = AsString(Pattern(20000));
    std::string response = HttpResponse(body);
    size_t header = response.size() - body.size();
    // The first piece ends 1000 bytes into the body. The read at 15000 therefore has to wait for
    // the second piece, and the one from 900 to 1200 spans both.
    ScriptedHttpServer server({{response.substr(0, header + 1000)}, {response.substr(header + 1000), 400}});
    CHttpIo io;
    ASSERT_EQ(S_OK, io.Open(nullptr, server.Url("x").c_str(), 1));
    // Beyond the bytes received so far, and one straddling them.
    auto [hr, bytes] = Read(&io, 15000, 100);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(body.substr(15000, 100), bytes);
    EXPECT_EQ(body.substr(900, 300), Read(&io, 900, 300).second);
    io.Close();
}

TEST(HttpIoTest, EarlyCloseShortensTheBody) {
    std::string body = AsString(Pattern(4000));
    ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 10000\r\n\r\n" + body}});
    CHttpIo io;
    ASSERT_EQ(S_OK, io.Open(nullptr, server.Url("x").c_str(), 1));
    // Of the 10000 bytes announced 4000 come, so 100 bytes wanted at 3990 give the last 10.
    auto [hr, tail] = Read(&io, 3990, 100);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(body.substr(3990), tail);
    auto end = Read(&io, 4000, 100);
    EXPECT_EQ(S_OK, end.first);  // end of data
    EXPECT_EQ("", end.second);
    uint64_t size = 0;
    io.GetSize(&size);
    // Once the connection has ended, the size is corrected from the announced 10000 to what really
    // came.
    EXPECT_EQ(4000u, size);
    // Reading exactly at the end means end of data, but one byte further is an error. The file
    // source answers S_OK with no bytes there.
    EXPECT_EQ(E_FAIL, Read(&io, 4001, 10).first);
    io.Close();
}

TEST(HttpIoTest, WithoutContentLengthPlaysUntilTheConnectionEnds) {
    std::string body = AsString(Pattern(70000));
    ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\n\r\n" + body.substr(0, 30000)}, {body.substr(30000), 500}});
    CHttpIo io;
    ASSERT_EQ(S_OK, io.Open(nullptr, server.Url("x").c_str(), 1));
    uint64_t size = 0;
    io.GetSize(&size);
    EXPECT_EQ(CHttpIo::kUnknownSize, size);  // still arriving
    std::string all;
    // With no size known in advance, a successful read of zero bytes is the only sign of the end.
    // A read that catches up with the download must wait and not return empty, or the loop would
    // stop early.
    for (;;) {
        auto [hr, bytes] = Read(&io, all.size(), 4096);
        ASSERT_EQ(S_OK, hr);
        if (bytes.empty()) break;
        all += bytes;
    }
    EXPECT_EQ(body, all);
    io.GetSize(&size);
    EXPECT_EQ(body.size(), size);
    io.Close();
}

TEST(HttpIoTest, StalledDownloadEndsTheWait) {
    std::string body = AsString(Pattern(100));
    ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + body}},
                              ScriptedHttpServer::HoldOpen);
    CHttpIo io;
    // Shorter limits than the usual ones, so that the stall is noticed quickly.
    io.SetTimeouts(2000, 500);
    ASSERT_EQ(S_OK, io.Open(nullptr, server.Url("x").c_str(), 1));
    auto start = Clock::now();
    auto [hr, bytes] = Read(&io, 0, 200);  // what came before the stall
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(body, bytes);
    // A stall is an error, unlike a connection closed early, which counts as the end of the data.
    // The read before it still succeeded because it had 100 bytes to deliver.
    EXPECT_EQ(E_FAIL, Read(&io, 100, 10).first);
    EXPECT_LT(Clock::now() - start, ms(20000));
    io.Close();
}

TEST(HttpIoTest, CloseEndsAWaitingRead) {
    ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nabc"}}, ScriptedHttpServer::HoldOpen);
    CComPtr<IOBIo> io;
    ASSERT_EQ(S_OK, CreateHttpIo(IID_IOBIo, (void**)&io));
    ASSERT_EQ(S_OK, io->Open(nullptr, server.Url("x").c_str(), 1));
    // Waits at offset 500 while only 3 bytes have come. The future is declared after io, so it is
    // destroyed first and joins the thread while the source still exists.
    auto reader = std::async(std::launch::async, [&] { return Read(io, 500, 10).first; });
    // Gives the reader time to be inside its wait when Close is called.
    std::this_thread::sleep_for(ms(300));
    auto start = Clock::now();
    EXPECT_EQ(S_OK, io->Close());
    EXPECT_LT(Clock::now() - start, ms(5000));  // not the 10 s stall limit
    // Checked before get(), which would block without limit if the reader were still waiting.
    ASSERT_EQ(std::future_status::ready, reader.wait_for(ms(5000)));
    EXPECT_EQ(E_FAIL, reader.get());
}

TEST(HttpIoTest, BadUrlsAndUnreachableServersFail) {
    ScriptedHttpServer server({{HttpResponse("x")}});
    std::string injected = server.Url("a.mp3\r\nX-Extra: 1");
    int closedPort;
    {
        // Lives only long enough to be given a port. After the block nothing listens there, so
        // connecting to it is refused.
        ScriptedHttpServer gone({});
        closedPort = gone.Port();
    }
    const std::string urls[] = {
        "",
        "ftp://127.0.0.1/a",
        "http://127.0.0.1",  // no "/" after the host
        "http:///a.mp3",     // no host
        "http://127.0.0.1:99999/a",
        "http://127.0.0.1:" + std::to_string(closedPort) + "/a",
        injected,
    };
    for (const std::string& url : urls) {
        CHttpIo io;
        EXPECT_EQ(E_FAIL, io.Open(nullptr, url.c_str(), 1)) << url;
        EXPECT_EQ(S_FALSE, io.Close());
    }
    // The line break in the URL would add a header field of its own to the request. It has to be
    // refused before a connection is made, not only by the server's answer.
    EXPECT_FALSE(server.Accepted());  // the injected request was never sent
}

TEST(HttpIoTest, ConnectTimesOut) {
    // A listener whose accept queue is full drops further connection requests.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, (sockaddr*)&address, sizeof address));
    ASSERT_EQ(0, listen(listener, 0));
    // The port was left 0 for the system to choose, so it is read back here for the URL.
    socklen_t size = sizeof address;
    getsockname(listener, (sockaddr*)&address, &size);
    std::vector<int> queued;
    // With a backlog of 0 a few connections fill the queue, as nobody accepts them. They are
    // non-blocking because those that find the queue full would otherwise hang here.
    for (int i = 0; i < 3; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, (sockaddr*)&address, sizeof address);
        queued.push_back(fd);
    }
    // Lets the queued connections settle, so that the queue is full before the source tries.
    std::this_thread::sleep_for(ms(200));
    CHttpIo io;
    io.SetTimeouts(500, 500);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/a";
    auto start = Clock::now();
    EXPECT_EQ(E_FAIL, io.Open(nullptr, url.c_str(), 1));
    // Far above the 500 ms set, so a slow machine passes, while a wait for the system's own
    // connect timeout does not.
    EXPECT_LT(Clock::now() - start, ms(10000));
    for (int fd : queued) close(fd);
    close(listener);
}

TEST(HttpIoTest, OversizedBodyIsRefused) {
    ScriptedHttpServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 4000000000\r\n\r\nabc"}},
                              ScriptedHttpServer::HoldOpen);
    CHttpIo io;
    // Refused on the announced length alone, as only three bytes come and the connection stays
    // open.
    EXPECT_EQ(E_FAIL, io.Open(nullptr, server.Url("x").c_str(), 1));
}

TEST(HttpIoTest, FactoryAnswersOnlyByteSourceInterfaces) {
    void* out = nullptr;
    EXPECT_EQ(E_NOINTERFACE, CreateHttpIo(IID_IOBAudioRender, &out));
    EXPECT_EQ(nullptr, out);
    CComPtr<IUnknown> object;
    EXPECT_EQ(S_OK, CreateHttpIo(IID_IUnknown, (void**)&object));
    CComPtr<IOBIo> io;
    EXPECT_EQ(S_OK, object.QueryInterface(IID_IOBIo, &io.p));
    // A source that was never opened answers S_FALSE, as it does after a failed Open or a second
    // Close.
    EXPECT_EQ(S_FALSE, io->Close());
}

}  // namespace
