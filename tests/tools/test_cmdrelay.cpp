// cmdrelay and cmdrelayd over their message queue, each test in a private
// IPC namespace. The test process adopts the detached runner (it is a child
// subreaper), so it can watch the runner's children and collect it at the end.
#include "tool_support.h"

#include <dirent.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/prctl.h>

using namespace tooltest;

namespace {

constexpr key_t kQueueKey = 1236;
constexpr uid_t kNobody = 65534;

struct Message {
    long mtype;
    char mtext[512];
};

struct ProcInfo {
    pid_t pid;
    pid_t ppid;
    char state;
    std::string comm;
};

std::vector<ProcInfo> Processes()
{
    std::vector<ProcInfo> list;
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return list;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::string stat = ReadFile(std::string("/proc/") + entry->d_name + "/stat");
        auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
            continue;
        ProcInfo info;
        info.pid = atoi(entry->d_name);
        info.comm = stat.substr(open + 1, close - open - 1);
        info.state = stat[close + 2];
        info.ppid = atoi(stat.c_str() + close + 4);
        list.push_back(info);
    }
    closedir(dir);
    return list;
}

std::vector<ProcInfo> ChildrenOf(pid_t parent)
{
    std::vector<ProcInfo> children;
    for (const auto& info : Processes())
        if (info.ppid == parent)
            children.push_back(info);
    return children;
}

int QueueId()
{
    return msgget(kQueueKey, 0);
}

msqid_ds QueueStat()
{
    msqid_ds ds{};
    msgctl(QueueId(), IPC_STAT, &ds);
    return ds;
}

class CommandRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnterPrivateIpcNamespace();
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ASSERT_FALSE(m_dir.Path().empty());
    }

    void TearDown() override
    {
        if (QueueId() >= 0)
            msgctl(QueueId(), IPC_RMID, nullptr);
        if (m_relay > 0 && WaitChild(m_relay) < 0) {
            kill(m_relay, SIGKILL);
            WaitChild(m_relay);
        }
        // Commands whose runner went away were handed to us.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    RunResult Send(const std::vector<std::string>& words, const RunOptions& options = {})
    {
        std::vector<std::string> argv{CMDRELAY_BIN};
        argv.insert(argv.end(), words.begin(), words.end());
        return RunTool(argv, options);
    }

    // Starts the runner and finds the process that serves the queue.
    void StartRelay()
    {
        RunOptions options;
        options.log = m_dir / "relay.log";
        ASSERT_EQ(RunTool({CMDRELAYD_BIN}, options).status, 0);
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& child : ChildrenOf(getpid()))
                if (child.comm == "cmdrelayd")
                    m_relay = child.pid;
            return m_relay > 0;
        }));
        ASSERT_GE(QueueId(), 0);
    }

    bool RelayRunning() const { return kill(m_relay, 0) == 0 && waitpid(m_relay, nullptr, WNOHANG) == 0; }

    std::string RelayLog() const { return ReadFile(m_dir / "relay.log"); }

    bool Exists(const std::string& name) const { return access((m_dir / name).c_str(), F_OK) == 0; }

    TempDir m_dir;
    pid_t m_relay = -1;
};

TEST_F(CommandRelay, RunsTheCommandInAChildOfTheRelay)
{
    StartRelay();
    EXPECT_EQ(Send({"touch", m_dir / "made"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] { return Exists("made"); }));

    // The command is looked up along PATH; its words reach it unchanged.
    std::string script = "echo $PPID \"$1\" > " + (m_dir / "ppid.part") + " && mv " + (m_dir / "ppid.part") +
                         " " + (m_dir / "ppid");
    EXPECT_EQ(Send({"sh", "-c", script, "sh", "two words; $HOME"}).status, 0);
    ASSERT_TRUE(WaitUntil([&] { return Exists("ppid"); }));
    EXPECT_EQ(ReadFile(m_dir / "ppid"), std::to_string(m_relay) + " two words; $HOME\n");
}

TEST_F(CommandRelay, MessageLayout)
{
    ASSERT_GE(msgget(kQueueKey, IPC_CREAT | 0600), 0);
    ASSERT_EQ(Send({"ls", "-l", "a b"}).status, 0);

    Message msg;
    memset(&msg, 0x55, sizeof(msg));
    ASSERT_EQ(msgrcv(QueueId(), &msg, sizeof(msg.mtext), 0, IPC_NOWAIT), 512);
    EXPECT_EQ(msg.mtype, 1);
    const char expected[] = "ls\0-l\0a b\0";  // and the final empty word
    EXPECT_EQ(memcmp(msg.mtext, expected, sizeof(expected)), 0);
    for (size_t i = sizeof(expected); i < sizeof(msg.mtext); ++i)
        ASSERT_EQ(msg.mtext[i], 0) << "byte " << i;

    // No words: an empty text.
    ASSERT_EQ(Send({}).status, 0);
    ASSERT_EQ(msgrcv(QueueId(), &msg, sizeof(msg.mtext), 0, IPC_NOWAIT), 512);
    EXPECT_EQ(msg.mtext[0], 0);
}

TEST_F(CommandRelay, CommandLengthLimit)
{
    ASSERT_GE(msgget(kQueueKey, IPC_CREAT | 0600), 0);
    struct Case {
        std::vector<size_t> word_lengths;  // each word takes its length plus one
        bool fits;
    };
    const Case cases[] = {
        {{510}, true}, {{300, 209}, true}, {{100, 100, 100, 100, 106}, true},
        {{511}, false}, {{300, 210}, false}, {{100, 100, 100, 100, 107}, false}, {{600}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        for (size_t len : c.word_lengths)
            words.push_back(std::string(len, 'w'));
        RunResult sent = Send(words);
        SCOPED_TRACE("first word length " + std::to_string(c.word_lengths[0]));
        EXPECT_EQ(QueueStat().msg_qnum, c.fits ? 1u : 0u);
        if (c.fits) {
            EXPECT_EQ(sent.status, 0);
            EXPECT_EQ(sent.out, "");
        } else {
            EXPECT_EQ(sent.status, 1);
            EXPECT_EQ(sent.out, "Fail !!\nYour command must < 512\n");
        }
        Message msg;
        while (msgrcv(QueueId(), &msg, sizeof(msg.mtext), 0, IPC_NOWAIT) > 0) {
        }
    }
}

TEST_F(CommandRelay, NoRunnerMeansFailure)
{
    EXPECT_EQ(Send({"true"}).status, 1);
}

TEST_F(CommandRelay, ExitRemovesTheQueue)
{
    for (const auto& words : std::vector<std::vector<std::string>>{{"--exit"}, {"--exitnow", "please"}}) {
        StartRelay();
        EXPECT_EQ(Send(words).status, 0);
        EXPECT_EQ(WaitChild(m_relay), 0) << words[0];
        m_relay = -1;
        EXPECT_LT(QueueId(), 0);
        EXPECT_EQ(Send({"touch", m_dir / "late"}).status, 1);
    }
}

TEST_F(CommandRelay, SecondRunnerLeavesTheFirstServing)
{
    StartRelay();
    EXPECT_EQ(RunTool({CMDRELAYD_BIN}).status, 0);
    int runners = 0;
    for (const auto& child : ChildrenOf(getpid()))
        runners += child.comm == "cmdrelayd" && child.state != 'Z';
    EXPECT_EQ(runners, 1);
    EXPECT_EQ(Send({"touch", m_dir / "still"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] { return Exists("still"); }));
}

TEST_F(CommandRelay, FinishedCommandsLeaveNoZombie)
{
    StartRelay();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Send({"touch", m_dir / ("f" + std::to_string(i))}).status, 0);
    EXPECT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 10; ++i)
            if (!Exists("f" + std::to_string(i)))
                return false;
        return true;
    }));
    // Every command was a child of the relay; once they end none stays behind.
    EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(m_relay).empty(); }));
    for (const auto& child : ChildrenOf(m_relay))
        ADD_FAILURE() << "left behind: " << child.comm << " in state " << child.state;
    EXPECT_TRUE(RelayRunning());
}

TEST_F(CommandRelay, BadCommandsLeaveTheServiceRunning)
{
    StartRelay();
    EXPECT_EQ(Send({}).status, 0);
    EXPECT_EQ(Send({"/nonexistent/program", "x"}).status, 0);

    // Another sender's message of the wrong type is reported and not run.
    Message other{};
    other.mtype = 2;
    std::string word = "touch";
    std::string path = m_dir / "typed";
    memcpy(other.mtext, word.c_str(), word.size() + 1);
    memcpy(other.mtext + word.size() + 1, path.c_str(), path.size() + 1);
    ASSERT_EQ(msgsnd(QueueId(), &other, sizeof(other.mtext), 0), 0);

    // A text without its ending NUL byte is refused, not read past its end.
    Message unended;
    unended.mtype = 1;
    memset(unended.mtext, 'x', sizeof(unended.mtext));
    ASSERT_EQ(msgsnd(QueueId(), &unended, sizeof(unended.mtext), 0), 0);

    // A message longer than a command is taken off the queue.
    std::vector<char> big(sizeof(long) + 600, 0);
    long one = 1;
    memcpy(big.data(), &one, sizeof(one));
    ASSERT_EQ(msgsnd(QueueId(), big.data(), 600, 0), 0);

    EXPECT_EQ(Send({"touch", m_dir / "after"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] { return Exists("after"); }));
    EXPECT_FALSE(Exists("typed"));
    EXPECT_EQ(RelayLog(), "**** Invail Type.**** bad command.**** read failed.");
    EXPECT_TRUE(RelayRunning());
}

TEST_F(CommandRelay, RemovedQueueEndsTheRelay)
{
    StartRelay();
    ASSERT_EQ(msgctl(QueueId(), IPC_RMID, nullptr), 0);
    EXPECT_EQ(WaitChild(m_relay), 0);
    m_relay = -1;
    EXPECT_EQ(RelayLog(), "**** read failed.");
}

TEST_F(CommandRelay, OutputNobodyReadsDoesNotEndTheRelay)
{
    // The runner's output goes to a pipe whose reader has gone.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t starter = fork();
    if (starter == 0) {
        close(out[0]);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execl(CMDRELAYD_BIN, CMDRELAYD_BIN, (char*)nullptr);
        _exit(127);
    }
    close(out[0]);
    close(out[1]);
    ASSERT_EQ(WaitChild(starter), 0);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& child : ChildrenOf(getpid()))
            if (child.comm == "cmdrelayd")
                m_relay = child.pid;
        return m_relay > 0;
    }));

    Message other{};
    other.mtype = 2;  // reported on the closed output
    ASSERT_EQ(msgsnd(QueueId(), &other, sizeof(other.mtext), 0), 0);
    EXPECT_EQ(Send({"touch", m_dir / "after"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] { return Exists("after"); }));
    EXPECT_TRUE(RelayRunning());

    // Commands still get the usual signals: one writing to a closed pipe ends.
    EXPECT_EQ(Send({"bash", "-c", "yes | head -c 1 > /dev/null; echo ${PIPESTATUS[0]} > " + (m_dir / "status")}).status,
              0);
    // The redirection makes the file before echo writes into it.
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(m_dir / "status").empty(); }));
    EXPECT_EQ(ReadFile(m_dir / "status"), "141\n") << "yes did not die of SIGPIPE";
}

TEST_F(CommandRelay, RestartedRunnerServesTheQueueItsDeadRunnerLeft)
{
    StartRelay();
    // Killed once it serves: it has taken its own first message.
    ASSERT_TRUE(WaitUntil([&] { return QueueStat().msg_lrpid == m_relay; }));
    ASSERT_EQ(kill(m_relay, SIGKILL), 0);
    EXPECT_EQ(WaitChild(m_relay), 128 + SIGKILL);
    m_relay = -1;
    ASSERT_GE(QueueId(), 0) << "the dead runner's queue is left";
    // Sent while no runner serves the queue: it waits there.
    EXPECT_EQ(Send({"touch", m_dir / "waiting"}).status, 0);

    StartRelay();
    EXPECT_TRUE(WaitUntil([&] { return Exists("waiting"); }));
    EXPECT_EQ(Send({"touch", m_dir / "fresh"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] { return Exists("fresh"); }));
    EXPECT_NE(RelayLog().find("has gone"), std::string::npos) << RelayLog();

    // A live runner is still left alone.
    EXPECT_EQ(RunTool({CMDRELAYD_BIN}).status, 0);
    int runners = 0;
    for (const auto& child : ChildrenOf(getpid()))
        runners += child.comm == "cmdrelayd" && child.state != 'Z';
    EXPECT_EQ(runners, 1);
}

// The killed runner stays a zombie while its parent (this process, which
// adopted it) does not reap it, as where process 1 reaps nothing: its pid is
// still there, but it serves nobody and a new runner takes the queue over.
TEST_F(CommandRelay, ZombieRunnerIsTakenForDead)
{
    StartRelay();
    ASSERT_TRUE(WaitUntil([&] { return QueueStat().msg_lrpid == m_relay; }));
    const pid_t zombie = m_relay;
    m_relay = -1;
    ASSERT_EQ(kill(zombie, SIGKILL), 0);
    auto stateOf = [](pid_t pid) {
        for (const auto& info : Processes())
            if (info.pid == pid)
                return info.state;
        return '?';
    };
    ASSERT_TRUE(WaitUntil([&] { return stateOf(zombie) == 'Z'; }));
    ASSERT_EQ(kill(zombie, 0), 0) << "the zombie's pid is there";
    EXPECT_EQ(Send({"touch", m_dir / "waiting"}).status, 0);

    RunOptions options;
    options.log = m_dir / "relay.log";
    ASSERT_EQ(RunTool({CMDRELAYD_BIN}, options).status, 0);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& child : ChildrenOf(getpid()))
            if (child.comm == "cmdrelayd" && child.pid != zombie && child.state != 'Z')
                m_relay = child.pid;
        return m_relay > 0;
    })) << RelayLog();
    EXPECT_TRUE(WaitUntil([&] { return Exists("waiting"); })) << RelayLog();
    EXPECT_NE(RelayLog().find("(process " + std::to_string(zombie) + ") has gone"), std::string::npos) << RelayLog();
    EXPECT_EQ(Send({"touch", m_dir / "fresh"}).status, 0);
    EXPECT_TRUE(WaitUntil([&] { return Exists("fresh"); }));
    EXPECT_EQ(WaitChild(zombie), 128 + SIGKILL);
}

// A queue that someone else made, or that others may use, is not served.
TEST_F(CommandRelay, RunnerRefusesAQueueNotItsOwn)
{
    struct Case {
        const char* what;
        uid_t creator;
        int mode;
        std::optional<uid_t> new_owner;
        bool served;
    };
    const Case cases[] = {
        {"own, owner only", 0, 0600, {}, true},
        {"own, open to all", 0, 0666, {}, false},
        {"own, group may read", 0, 0640, {}, false},
        {"another user's, open to all", kNobody, 0666, {}, false},
        {"another user's, owner only", kNobody, 0600, {}, false},
        {"given to another user", 0, 0600, kNobody, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto create = [&] { return msgget(kQueueKey, IPC_CREAT | IPC_EXCL | c.mode) >= 0 ? 0 : 1; };
        ASSERT_EQ(c.creator == 0 ? create() : RunAs(c.creator, create), 0);
        if (c.new_owner) {
            msqid_ds ds = QueueStat();
            ds.msg_perm.uid = *c.new_owner;
            ASSERT_EQ(msgctl(QueueId(), IPC_SET, &ds), 0);
        }
        RunResult runner = RunTool({CMDRELAYD_BIN});
        if (c.served) {
            EXPECT_EQ(runner.status, 0);
            EXPECT_EQ(runner.out, "");
        } else {
            EXPECT_NE(runner.status, 0);
            EXPECT_NE(runner.out.find("not its own"), std::string::npos) << runner.out;
        }
        EXPECT_TRUE(ChildrenOf(getpid()).empty()) << "a runner was started";
        msgctl(QueueId(), IPC_RMID, nullptr);
    }
}

TEST_F(CommandRelay, SenderUsesOnlyAQueueOfItsUserOrRoot)
{
    auto create_as = [](uid_t uid, int mode) {
        auto create = [&] { return msgget(kQueueKey, IPC_CREAT | IPC_EXCL | mode) >= 0 ? 0 : 1; };
        return uid == 0 ? create() : RunAs(uid, create);
    };
    RunOptions as_nobody;
    as_nobody.uid = kNobody;

    // Another user's queue, even when open to all.
    ASSERT_EQ(create_as(kNobody, 0666), 0);
    EXPECT_EQ(Send({"true"}).status, 1);
    EXPECT_EQ(QueueStat().msg_qnum, 0u);
    // The user's own queue, but open to all.
    EXPECT_EQ(Send({"true"}, as_nobody).status, 1);
    msgctl(QueueId(), IPC_RMID, nullptr);
    // The user's own queue, for the user alone.
    ASSERT_EQ(create_as(kNobody, 0600), 0);
    EXPECT_EQ(Send({"true"}, as_nobody).status, 0);
    EXPECT_EQ(QueueStat().msg_qnum, 1u);
    msgctl(QueueId(), IPC_RMID, nullptr);

    // A queue of root that others may read as well as write.
    ASSERT_EQ(create_as(0, 0666), 0);
    EXPECT_EQ(Send({"true"}, as_nobody).status, 1);
    EXPECT_EQ(Send({"true"}).status, 1);
    EXPECT_EQ(QueueStat().msg_qnum, 0u);
    msgctl(QueueId(), IPC_RMID, nullptr);

    // Another user's queue handed to root: the owner is root, but its maker
    // can still read what is sent.
    ASSERT_EQ(create_as(kNobody, 0600), 0);
    ASSERT_EQ(RunAs(kNobody, [] {
                  msqid_ds ds{};
                  if (msgctl(QueueId(), IPC_STAT, &ds) != 0)
                      return 1;
                  ds.msg_perm.uid = 0;
                  return msgctl(QueueId(), IPC_SET, &ds) == 0 ? 0 : 1;
              }),
              0);
    ASSERT_EQ(QueueStat().msg_perm.uid, 0u);
    RunResult handed = Send({"true"});
    EXPECT_EQ(handed.status, 1);
    EXPECT_NE(handed.out.find("not made by this user or root"), std::string::npos) << handed.out;
    EXPECT_EQ(QueueStat().msg_qnum, 0u);
    msgctl(QueueId(), IPC_RMID, nullptr);

    // A queue of root that the user may not use.
    ASSERT_EQ(create_as(0, 0600), 0);
    EXPECT_EQ(Send({"true"}, as_nobody).status, 1);
    EXPECT_EQ(QueueStat().msg_qnum, 0u);
}

}  // namespace
