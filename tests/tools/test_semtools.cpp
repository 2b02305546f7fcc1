// semkick, wwanflare, haltflare, homeflare and the event-semaphore helpers,
// each test in a private IPC namespace.
#include "tool_support.h"

#include "hotplug_sem.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <algorithm>

using namespace tooltest;

namespace {

// Checks that running a tool raises the one System V semaphore its consumer blocks on, and how the
// helpers create, wait on and remove such sets. The fixture's StartWaiter makes the set, forks a
// blocked child and records its pid; the test then raises the semaphore through a tool or
// directly, and FinishWaiter turns the child's exit status into the verdict. SemValue and Waiting
// read the kernel's state from outside. Waiters must be blocked before a raise, since a tool's
// raise lasts no longer than the tool.
union SemArg {
    int val;
    semid_ds* buf;
};

// Opens the set without creating it. For a missing set semget gives -1 and so does semctl, so a
// lost set can't pass for the value 0.
int SemValue(key_t key)
{
    return semctl(semget(key, 1, 0), 0, GETVAL);
}

// GETNCNT counts the processes blocked until the value grows, which is how a waiter shows up here.
int Waiting(key_t key)
{
    return semctl(semget(key, 1, 0), 0, GETNCNT);
}

// WwanflareUsage compares this with the complete output, so every tab and newline counts.
const std::string kWwanUsage =
    "usage: wwanflare act\n"
    "\tact=1 OB_SEMAPHORE_WWANSIGNAL (90207)\n"
    "\tact=2 OB_SEMAPHORE_WWANSWITCHOFF (90209)\n"
    "\tact=3 OB_SEMAPHORE_WWAN_MSG_SWITCHOFF (90210)\n"
    "\tact=4 OB_SEMAPHORE_WWANBATTERYRM (90211)\n"
    "\tact=5 OB_SEMAPHORE_WWAN_MSG_BATTERYRM (90212)\n";

struct Raiser {
    std::vector<std::string> argv;
    key_t key;
};

// The keys skip 90208, so they can't be computed from the act: act 1 is 90207, but act 2 is 90209.
const std::vector<Raiser> kRaisers = {
    {{SEMKICK_BIN}, 90402},
    {{HALTFLARE_BIN}, 90702},
    {{HOMEFLARE_BIN}, 80911},
    {{WWANFLARE_BIN, "1"}, 90207},
    {{WWANFLARE_BIN, "2"}, 90209},
    {{WWANFLARE_BIN, "3"}, 90210},
    {{WWANFLARE_BIN, "4"}, 90211},
    {{WWANFLARE_BIN, "5"}, 90212},
};

class EventSemaphores : public ::testing::Test {
protected:
    // The test process itself changes namespace, and the waiters and tools forked later inherit
    // it. A set left behind by one test is therefore out of sight for the next.
    void SetUp() override { EnterPrivateIpcNamespace(); }

    void TearDown() override { StopWaiters(); }

    void StopWaiters()
    {
        for (pid_t pid : m_waiters) {
            kill(pid, SIGKILL);
            WaitChild(pid);
        }
        m_waiters.clear();
    }

    // A process that makes the set and blocks on it, as the event's consumer.
    pid_t StartWaiter(key_t key)
    {
        // The set has to exist before the fork, because waiting on a missing set fails at once
        // instead of blocking.
        EXPECT_EQ(hotplug_create_sem(key), 1);
        pid_t pid = fork();
        // _exit keeps the child from running the test program's exit handlers or flushing its
        // copied output buffers.
        if (pid == 0)
            _exit(hotplug_wait_signal(key) == 0 ? 0 : 1);
        m_waiters.push_back(pid);
        // Returning earlier would let a tool raise and end before the child blocks; the raise
        // would be gone and the child would wait on.
        EXPECT_TRUE(WaitUntil([&] { return Waiting(key) == 1; })) << "waiter on " << key << " never blocked";
        return pid;
    }

    int FinishWaiter(pid_t pid, double seconds = 20)
    {
        int status = WaitChild(pid, seconds);
        // A negative status means the child still runs, so its pid stays listed for TearDown to
        // kill. A reaped pid must go, as the system may give it to another process. The pid has to
        // come from StartWaiter, or find returns end() and erase is undefined.
        if (status >= 0)
            m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), pid));
        return status;
    }

    std::vector<pid_t> m_waiters;
};

TEST_F(EventSemaphores, EachToolWakesItsWaiter)
{
    for (const auto& raiser : kRaisers) {
        SCOPED_TRACE(raiser.argv.back());
        pid_t waiter = StartWaiter(raiser.key);
        EXPECT_EQ(RunTool(raiser.argv).status, 0);
        EXPECT_EQ(FinishWaiter(waiter), 0);
        // One raise was taken by one waiter, so nothing is left over.
        EXPECT_EQ(SemValue(raiser.key), 0);
        EXPECT_EQ(hotplug_dealloc_sem(raiser.key), 0);
    }
}

TEST_F(EventSemaphores, WwanActRaisesOnlyItsOwnSemaphore)
{
    const key_t keys[] = {90207, 90209, 90210, 90211, 90212};
    for (int act = 1; act <= 5; ++act) {
        SCOPED_TRACE("act " + std::to_string(act));
        std::vector<pid_t> waiters;
        for (key_t key : keys)
            waiters.push_back(StartWaiter(key));
        EXPECT_EQ(RunTool({WWANFLARE_BIN, std::to_string(act)}).status, 0);
        // Act n belongs to index n - 1: act 2 must wake waiters[1], which blocks on 90209.
        EXPECT_EQ(FinishWaiter(waiters[act - 1]), 0);
        for (int other = 1; other <= 5; ++other) {
            if (other != act) {
                EXPECT_EQ(Waiting(keys[other - 1]), 1) << "act " << other << " was woken too";
            }
        }
        StopWaiters();
        for (key_t key : keys)
            hotplug_dealloc_sem(key);
    }
}

// With nobody waiting, the raise is taken back when the tool ends.
TEST_F(EventSemaphores, RaiseWithoutWaiterLeavesTheValue)
{
    for (const auto& raiser : kRaisers) {
        SCOPED_TRACE(raiser.argv.back());
        ASSERT_EQ(hotplug_create_sem(raiser.key), 1);
        EXPECT_EQ(RunTool(raiser.argv).status, 0);
        // A raise that outlived the tool would read 1 here. That the tool raises at all is shown
        // by EachToolWakesItsWaiter.
        EXPECT_EQ(SemValue(raiser.key), 0);
        hotplug_dealloc_sem(raiser.key);
    }
}

TEST_F(EventSemaphores, MissingSetIsNobodyWaiting)
{
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    // An exit status keeps only the low 8 bits, so 255 is how -1 arrives.
    const Case cases[] = {
        {{SEMKICK_BIN}, 255}, {{HOMEFLARE_BIN}, 255}, {{HALTFLARE_BIN}, 0}, {{WWANFLARE_BIN, "3"}, 0},
    };
    for (const auto& c : cases) {
        RunResult run = RunTool(c.argv);
        EXPECT_EQ(run.status, c.status) << c.argv[0];
        EXPECT_EQ(run.out, "") << c.argv[0];
        EXPECT_LT(semget(90402, 1, 0), 0) << "a tool created a set";
    }
}

TEST_F(EventSemaphores, WwanflareUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // A wrong number of arguments exits with 0, a single argument outside 1 to 5 with 1; the usage
    // text is the same for both.
    const Case cases[] = {
        {{}, 0}, {{"1", "2"}, 0}, {{"0"}, 1}, {{"6"}, 1}, {{"-1"}, 1}, {{"word"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{WWANFLARE_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult run = RunTool(argv);
        EXPECT_EQ(run.status, c.status) << argv.size() - 1 << " arguments";
        EXPECT_EQ(run.out, kWwanUsage);
    }
}

TEST_F(EventSemaphores, HelperLifecycle)
{
    const key_t key = 90402;
    EXPECT_EQ(hotplug_wait_signal(key), -2);
    EXPECT_EQ(hotplug_send_signal(key), -1);
    EXPECT_EQ(hotplug_dealloc_sem(key), -1);

    ASSERT_EQ(hotplug_create_sem(key), 1);
    semid_ds ds{};
    SemArg arg;
    arg.buf = &ds;
    ASSERT_EQ(semctl(semget(key, 1, 0), 0, IPC_STAT, arg), 0);
    EXPECT_EQ(ds.sem_perm.mode & 0777, 0600u) << "only the owner may use the set";

    // Creating again resets the value.
    struct sembuf up = {0, 2, 0};
    // Raised without SEM_UNDO, the value stays at 2 until the second create sets it to 0.
    ASSERT_EQ(semop(semget(key, 1, 0), &up, 1), 0);
    EXPECT_EQ(hotplug_create_sem(key), 1);
    EXPECT_EQ(SemValue(key), 0);

    EXPECT_EQ(hotplug_dealloc_sem(key), 0);
    EXPECT_LT(semget(key, 1, 0), 0);
}

// A waiter that took an event and ended must not give it back.
TEST_F(EventSemaphores, ConsumedEventStaysConsumed)
{
    const key_t key = 90402;
    pid_t waiter = StartWaiter(key);
    struct sembuf up = {0, 1, 0};
    ASSERT_EQ(semop(semget(key, 1, 0), &up, 1), 0);
    EXPECT_EQ(FinishWaiter(waiter), 0);
    // Had the waiter lowered the value with SEM_UNDO, the kernel would add the 1 back at its exit
    // and this would read 1.
    EXPECT_EQ(SemValue(key), 0);
}

TEST_F(EventSemaphores, WaitFailsWhenTheSetIsRemoved)
{
    const key_t key = 90402;
    pid_t waiter = StartWaiter(key);
    EXPECT_EQ(hotplug_dealloc_sem(key), 0);
    // Removing the set wakes the blocked child with an error, so it exits by itself with 1; a
    // child still blocked would give -1.
    EXPECT_EQ(FinishWaiter(waiter), 1);
}

}  // namespace
