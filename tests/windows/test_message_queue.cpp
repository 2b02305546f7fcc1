// System V queues over mailslots: creation and removal, the message on the
// wire, receives that end when the queue goes, messages that do not fit,
// two processes talking, and the thread record.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "OBWindows.h"
#include "sys/msg.h"
#include "sys/thread.h"
#include "util_win.h"
#include "wait_until.h"
#include "win_test_paths.h"

namespace {

// The shell's message: 32-bit type and 256 bytes of text.
struct Message {
    int32_t type;
    char text[256];
};
static_assert(sizeof(Message) == kOBQueueMessageSize, "wire size");

// Keys of this test program, apart from those of other programs.
int Key(int n) { return 70000 + (int)(GetCurrentProcessId() % 1000) * 10 + n; }

Message Make(int32_t type, const char* text) {
    Message m;
    std::memset(&m, 0, sizeof m);
    m.type = type;
    std::snprintf(m.text, sizeof m.text, "%s", text);
    return m;
}

// Writes raw bytes to the queue's mailslot, as a sender of another kind would.
bool WriteRaw(int key, const void* data, DWORD size) {
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\mailslot\\orbilan\\%d", key);
    HANDLE slot = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (slot == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(slot, data, size, &written, nullptr);
    CloseHandle(slot);
    return ok && written == size;
}

TEST(MessageQueue, CreateProbeAndRemove) {
    const int key = Key(1);
    EXPECT_EQ(msgget(key, 0600), -1) << "no queue yet";
    ASSERT_EQ(msgget(key, 0600 | IPC_CREAT), key);
    EXPECT_EQ(msgget(key, 0600), key);
    EXPECT_EQ(msgget(key, 0600 | IPC_CREAT), -1) << "it exists already";
    EXPECT_EQ(msgctl(key, IPC_RMID, nullptr), 0);
    EXPECT_EQ(msgget(key, 0600), -1);
    EXPECT_EQ(msgctl(key, IPC_RMID, nullptr), -1) << "removed twice";
    // The key can be used again afterwards.
    ASSERT_EQ(msgget(key, 0600 | IPC_CREAT), key);
    EXPECT_EQ(msgctl(key, IPC_RMID, nullptr), 0);
}

TEST(MessageQueue, RefusesWhatItDidNotCreate) {
    Message m = Make(1, "x");
    const int never = Key(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(msgsnd(never, &m, sizeof m.text, 0), -1);
    EXPECT_EQ(msgrcv(never, &m, sizeof m.text, 0, 0), -1);
    EXPECT_EQ(msgctl(never, IPC_RMID, nullptr), -1);
    // A call that waited would wait for good; a loaded machine under wine
    // may still take a while over three calls.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "failures come at once";
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE(call);
        int result = call == 0   ? msgget(-5, 0600 | IPC_CREAT)
                     : call == 1 ? msgsnd(-5, &m, sizeof m.text, 0)
                     : call == 2 ? (int)msgrcv(-5, &m, sizeof m.text, 0, 0)
                                 : msgctl(-5, IPC_RMID, nullptr);
        EXPECT_EQ(result, -1);
    }
}

TEST(MessageQueue, MessageArrivesAsTypeAndWholeText) {
    const int key = Key(3);
    ASSERT_EQ(msgget(key, 0600 | IPC_CREAT), key);
    Message sent = Make(42, "hello");
    sent.text[255] = 'Z';  // the last byte travels too
    ASSERT_EQ(msgsnd(key, &sent, 6, 0), 0) << "the size given is not looked at";
    Message got;
    std::memset(&got, 0, sizeof got);
    EXPECT_EQ(msgrcv(key, &got, sizeof got.text, 0, 0), 256);
    EXPECT_EQ(got.type, 42);
    EXPECT_STREQ(got.text, "hello");
    EXPECT_EQ(got.text[255], 'Z');

    // A buffer with less room takes what fits.
    ASSERT_EQ(msgsnd(key, &sent, sizeof sent.text, 0), 0);
    char small[4 + 10];
    std::memset(small, 0, sizeof small);
    EXPECT_EQ(msgrcv(key, small, 10, 0, 0), 10);
    EXPECT_EQ(std::memcmp(small + 4, "hello", 6), 0);
    EXPECT_EQ(msgctl(key, IPC_RMID, nullptr), 0);
}

TEST(MessageQueue, MessagesThatDoNotFitAreRefusedOrDroppedAndTheNextArrives) {
    const int key = Key(4);
    ASSERT_EQ(msgget(key, 0600 | IPC_CREAT), key);
    // Bigger than the mailslot's largest message: Windows refuses it at the
    // sender; where the system lets it through, the receiver drops it.
    std::string big(2000, 'b');
    WriteRaw(key, big.data(), (DWORD)big.size());
    EXPECT_TRUE(WriteRaw(key, "ab", 2)) << "a short one goes through";
    Message next = Make(7, "next");
    ASSERT_EQ(msgsnd(key, &next, sizeof next.text, 0), 0);
    Message got;
    std::memset(&got, 0, sizeof got);
    EXPECT_EQ(msgrcv(key, &got, sizeof got.text, 0, 0), 256) << "the big and the short message were dropped";
    EXPECT_EQ(got.type, 7);
    EXPECT_STREQ(got.text, "next");
    EXPECT_EQ(msgctl(key, IPC_RMID, nullptr), 0);
}

// A sender gets through while another holds the queue open for writing (two
// threads answering to one queue at once), and a receive that must not wait
// reports an empty queue.
TEST(MessageQueue, ASenderGetsThroughWhileAnotherHoldsTheQueueAndANonWaitingReceiveSaysEmpty) {
    const int key = Key(7);
    ASSERT_EQ(msgget(key, 0600 | IPC_CREAT), key);
    Message got;
    errno = 0;
    EXPECT_EQ(msgrcv(key, &got, sizeof got.text, 0, IPC_NOWAIT), -1);
    EXPECT_EQ(errno, ENOMSG);

    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\mailslot\\orbilan\\%d", key);
    HANDLE other = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const Message m = Make(5, "answer");
    EXPECT_EQ(msgsnd(key, &m, sizeof m.text, 0), 0);
    CloseHandle(other);
    EXPECT_EQ(msgrcv(key, &got, sizeof got.text, 0, IPC_NOWAIT), 256);
    EXPECT_STREQ(got.text, "answer");
    EXPECT_EQ(msgctl(key, IPC_RMID, nullptr), 0);
}

TEST(MessageQueue, WaitingReceiveEndsSoonAfterTheQueueIsRemoved) {
    const int key = Key(5);
    ASSERT_EQ(msgget(key, 0600 | IPC_CREAT), key);
    std::atomic<long> result{1};
    std::atomic<bool> entered{false};
    std::chrono::steady_clock::time_point ended;
    std::thread receiver([&] {
        Message m;
        entered = true;
        result = msgrcv(key, &m, sizeof m.text, 0, 0);
        ended = std::chrono::steady_clock::now();
    });
    ASSERT_TRUE(test_support::WaitUntil([&] { return entered.load(); }, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(result.load(), 1) << "nothing was sent, the receive still waits";
    const auto removed = std::chrono::steady_clock::now();
    EXPECT_EQ(msgctl(key, IPC_RMID, nullptr), 0);
    receiver.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_LT(ended - removed, std::chrono::seconds(1));
    EXPECT_EQ(msgget(key, 0600), -1);
}

TEST(MessageQueue, TwoProcessesExchangeWholeMessages) {
    const std::string demo = "\"" + WinePath(OB_PLATFORM_DEMO) + "\"";
    // Another process sends to this one.
    const int mine = Key(6);
    ASSERT_EQ(msgget(mine, 0600 | IPC_CREAT), mine);
    ASSERT_EQ(RunCommand((demo + " mq send " + std::to_string(mine) + " 3 from-the-demo").c_str()), 0);
    Message got;
    std::memset(&got, 0, sizeof got);
    EXPECT_EQ(msgrcv(mine, &got, sizeof got.text, 0, 0), 256);
    EXPECT_EQ(got.type, 3);
    EXPECT_STREQ(got.text, "from-the-demo");
    EXPECT_EQ(msgctl(mine, IPC_RMID, nullptr), 0);

    // This one sends to a queue of another process, which ends with the
    // type it received and prints the text.
    const int theirs = Key(7);
    std::string printed;
    std::atomic<int> code{-100};
    std::thread other([&] {
        FILE* pipe = _popen((demo + " mq recv " + std::to_string(theirs)).c_str(), "rb");
        if (!pipe) return;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) printed.append(buffer, n);
        code = _pclose(pipe);
    });
    bool ready = test_support::WaitUntil([&] { return msgget(theirs, 0600) == theirs; }, 20);
    Message sent = Make(9, "to-the-demo");
    EXPECT_TRUE(ready);
    if (ready) {
        EXPECT_EQ(msgsnd(theirs, &sent, sizeof sent.text, 0), 0);
    }
    other.join();
    EXPECT_EQ(code.load(), 9);
    EXPECT_NE(printed.find("type=9 length=256 text=to-the-demo"), std::string::npos) << printed;
}

void* RecordThread(void* argument) {
    *static_cast<DWORD*>(argument) = GetCurrentThreadId();
    return nullptr;
}

// A thread that waits until its record is known, then joins it itself.
struct SelfJoin {
    SOBThread* record = nullptr;
    HANDLE known = nullptr;
};

void* JoinItself(void* argument) {
    auto* job = static_cast<SelfJoin*>(argument);
    WaitForSingleObject(job->known, INFINITE);
    OBJoinThread(job->record);
    return nullptr;
}

TEST(ThreadRecord, RunsTheRoutineOnANewThreadAndJoins) {
    DWORD ranOn = 0;
    SOBThread* thread = OBStartThread(RecordThread, &ranOn);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(thread->handle, nullptr);
    const DWORD id = thread->id;
    OBJoinThread(thread);
    EXPECT_EQ(ranOn, id);
    EXPECT_NE(ranOn, GetCurrentThreadId());

    // A thread that joins its own record does not wait for itself.
    SelfJoin job;
    job.known = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    job.record = OBStartThread(JoinItself, &job);
    ASSERT_NE(job.record->handle, nullptr);
    HANDLE watch = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), job.record->handle, GetCurrentProcess(), &watch, SYNCHRONIZE,
                                FALSE, 0));
    SetEvent(job.known);
    EXPECT_EQ(WaitForSingleObject(watch, 10000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(watch);
    CloseHandle(job.known);
}

}  // namespace
