// xsniff and wmsniff against a private X server (the test runs under
// tests/support/with-xvfb.sh), with windows made by x_test_client.
#include "tool_support.h"

#include "wm_walk.h"

using namespace tooltest;

namespace {

// Runs x_test_client with the given windows until the object goes away.
class Client {
public:
    // Returns once the client has reported its windows or closed its output, so callers must check
    // ready() before they probe the server.
    explicit Client(const std::vector<std::string>& windows)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> args{const_cast<char*>(X_TEST_CLIENT_BIN)};
            for (const auto& word : windows)
                args.push_back(const_cast<char*>(word.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only when execv fails. The exit closes the pipe, the parent reads end of
            // file and m_ready stays false.
            _exit(127);
        }
        // While the parent held its own copy of the write end, a client that died early would
        // never give end of file and fgets would block.
        close(out[1]);
        char line[16] = {};
        FILE* from = fdopen(out[0], "r");
        m_ready = fgets(line, sizeof(line), from) != nullptr && strcmp(line, "ready\n") == 0;
        fclose(from);
    }
    ~Client()
    {
        // The pid is -1 when the pipe or the fork failed, and kill(-1) would signal every process
        // it may reach.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            WaitChild(m_pid);
        }
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

class XProbes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under with-xvfb.sh"; }
};

TEST_F(XProbes, EmptyServer)
{
    // The two statuses read differently: xsniff gives 1 when a server answers, while wmsniff gives
    // 0 when no window matches.
    EXPECT_EQ(RunTool({XSNIFF_BIN}).status, 1);
    EXPECT_EQ(RunTool({WMSNIFF_BIN}).status, 0);
}

TEST_F(XProbes, FindsTheClientNamedMatchbox)
{
    struct Case {
        std::vector<std::string> windows;
        int status;
    };
    // The name must match whole and in case; a longer or shorter name gives 0. Other windows
    // before the match don't hide it.
    const Case cases[] = {
        {{"top", "matchbox"}, 1},
        {{"framed", "matchbox"}, 1},
        {{"top", "desktop", "top", "panel", "framed", "matchbox"}, 1},
        {{"top", "Matchbox"}, 0},
        {{"top", "matchbox-panel"}, 0},
        {{"top", "match"}, 0},
        {{"top", "desktop", "framed", "terminal"}, 0},
        // Without WM_STATE the frame itself is the client, and it has no name.
        {{"bare", "matchbox"}, 0},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const auto& word : c.windows)
            what += word + " ";
        SCOPED_TRACE(what);
        Client client(c.windows);
        ASSERT_TRUE(client.ready());
        RunResult run = RunTool({WMSNIFF_BIN});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(XProbes, NoServer)
{
    // RunTool unsets a name that has no equals sign, so the first round runs without DISPLAY and
    // the second with a display nobody serves.
    for (const char* display : {"DISPLAY", "DISPLAY=:59999"}) {
        RunOptions options;
        options.env = {display};
        RunResult x = RunTool({XSNIFF_BIN}, options);
        RunResult wm = RunTool({WMSNIFF_BIN}, options);
        EXPECT_EQ(x.status, 0) << display;
        // 255 keeps a failed connection apart from 0, which means no match.
        EXPECT_EQ(wm.status, 255) << display;
        EXPECT_EQ(x.out + wm.out, "") << display;
    }
}

// Windows that vanish while the walk looks at them are no match and no
// reason to stop.
TEST_F(XProbes, WindowsVanishingDuringTheWalk)
{
    Client churn({"churn"});
    ASSERT_TRUE(churn.ready());
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    // The walk runs inside the test process here. Xlib's default error handler exits, so an
    // unhandled error about a vanished window would end the whole test program.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(wm_find_named_client(dpy, "matchbox"), 0) << "walk " << i;
    XCloseDisplay(dpy);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(RunTool({WMSNIFF_BIN}).status, 0) << "run " << i;
}

}  // namespace
