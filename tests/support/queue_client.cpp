/*
 * Talks to the server over two System V message queues: requests go to the server's queue, answers
 * come back on a private one whose identifier travels in each request built by Request.
 * AskSetting, SetSetting and AskMessageBox fill such a request and pass it to Send, which looks
 * the server up on first use. WaitReply then polls the private queue. Replies carry no match to a
 * request here, so a test reads them in the order they arrive.
 */
#include "queue_client.h"

#include <sys/ipc.h>
#include <sys/msg.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

bool Expired(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() >= deadline; }

std::chrono::steady_clock::time_point After(int ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

#ifdef _WIN32
// Mailslot queues have no private key: one of this process's own.
int PrivateKey() {
    static std::atomic<int> next{0};
    // Each process has a block of 16 keys: process 4321 gets 1000000 + 4321 * 16 = 1069136 up to
    // 1069151. The seventeenth client of a process gets the first key again.
    return 1000000 + (int)(GetCurrentProcessId() % 100000) * 16 + next++ % 16;
}
#else
int PrivateKey() { return IPC_PRIVATE; }
#endif

}  // namespace

CQueueClient::CQueueClient() { m_reply = msgget(PrivateKey(), IPC_CREAT | 0600); }

CQueueClient::~CQueueClient() {
    // System V queues outlive their process, so this one has to be removed by hand.
    if (m_reply >= 0) msgctl(m_reply, IPC_RMID, nullptr);
}

int CQueueClient::WaitForServer(int timeoutMs) {
    auto deadline = After(timeoutMs);
    for (;;) {
        m_server = msgget(CTamboroServer::kQueueKey, 0);
        // The lookup comes before the deadline check, so a timeout of 0 still makes one attempt.
        if (m_server >= 0 || Expired(deadline)) return m_server;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool CQueueClient::Send(long type, const void* data, size_t size) {
    if (m_server < 0 && WaitForServer(0) < 0) return false;
    // The Windows queue sends a whole message whatever the size.
    std::string buffer(sizeof(long) + std::max(size, sizeof(STamboroMsgData)), '\0');
    memcpy(&buffer[0], &type, sizeof type);
    memcpy(&buffer[sizeof type], data, size);
    // The size leaves out the leading type, as msgsnd expects. With IPC_NOWAIT a full queue gives
    // false instead of blocking the test.
    return msgsnd(m_server, buffer.data(), size, IPC_NOWAIT) == 0;
}

STamboroMsgData CQueueClient::Request(const char* name, const char* value, DWORD param1) const {
    STamboroMsgData data;
    memset(&data, 0, sizeof data);
    data.config.returnId = m_reply;
    // Copying one byte less than the field leaves the zero from memset as terminator, even for a
    // name that is cut.
    if (name) strncpy(data.config.name, name, sizeof data.config.name - 1);
    if (value) strncpy(data.config.value, value, sizeof data.config.value - 1);
    data.config.param1 = param1;
    return data;
}

bool CQueueClient::PostInput(const char* record, size_t size) {
    STamboroMsgData data;
    memset(&data, 0, sizeof data);
    // A longer record is cut to the field; after a shorter one the rest stays zero.
    memcpy(data.input, record, size < sizeof data.input ? size : sizeof data.input);
    return Send(ETamboroMsg_Input, &data, sizeof data);
}

bool CQueueClient::AskSetting(const char* name) {
    STamboroMsgData data = Request(name, nullptr);
    return Send(ETamboroMsg_GetSetting, &data, sizeof data);
}

bool CQueueClient::SetSetting(const char* name, const char* value) {
    STamboroMsgData data = Request(name, value);
    return Send(ETamboroMsg_SetSetting, &data, sizeof data);
}

bool CQueueClient::AskMessageBox(const char* titleKey, const char* messageKey, DWORD style) {
    STamboroMsgData data = Request(titleKey, messageKey, style);
    return Send(ETamboroMsg_MessageBox, &data, sizeof data);
}

bool CQueueClient::WaitReply(int timeoutMs, std::string* text) {
    auto deadline = After(timeoutMs);
    STamboroMsg reply;
    for (;;) {
        memset(&reply, 0, sizeof reply);
        // Type 0 takes the oldest message whatever its type, and MSG_NOERROR cuts one that is too
        // long instead of failing.
        ssize_t n = msgrcv(m_reply, &reply, sizeof reply.data, 0, IPC_NOWAIT | MSG_NOERROR);
        if (n >= 0) {
            reply.data.mtext[sizeof reply.data.mtext - 1] = 0;
            if (text) *text = reply.data.mtext;
            // A message of another type is used up and its text stored, but the result is false.
            return reply.mtype == 1;
        }
        // An empty queue or an interrupted call is tried again until the deadline; other errors,
        // such as a removed queue, end the wait at once.
        if (errno != ENOMSG && errno != EINTR) return false;
        if (Expired(deadline)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
