// The command server's queue, receive thread, message switch, settings and
// replies; each system's half (tamboro_server_posix.cpp beside this file,
// windows/tamboro_server_win.cpp) opens and closes it, and answers message
// boxes and the messages only it knows.
#include "tamboro_server.h"

#include <sys/ipc.h>
#include <sys/msg.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "OBGlobalService.h"
#include "ob_xml_text.h"

namespace {

// System V queue calls count the data without mtype, so this size leaves it out.
constexpr size_t kDataSize = sizeof(STamboroMsgData);
constexpr size_t kReplyValueMax = 180;

}  // namespace

// The name and value of a config message end within their fields.
void CTamboroServer::TerminateConfig(STamboroMsg& msg) {
    msg.data.config.name[sizeof msg.data.config.name - 1] = 0;
    msg.data.config.value[sizeof msg.data.config.value - 1] = 0;
}

// Refuses while an earlier receive thread is still unjoined. The new environment gains its
// reference before the old one loses its own, so reopening with the same object cannot free it in
// between.
bool CTamboroServer::BeginOpen(IOBAppEnvironment* env) {
    if (m_nMsgThreadId.joinable()) return false;
    m_bStop = FALSE;
    if (env) env->AddRef();
    if (m_env) m_env->Release();
    m_env = env;
    IOBInputPipe* pipe = nullptr;
    if (m_env && FAILED(m_env->Lookup(Domain_InputProvider, IID_IOBInputPipe, reinterpret_cast<void**>(&pipe))))
        pipe = nullptr;
    if (m_inputPipe) m_inputPipe->Release();
    m_inputPipe = pipe;
    return true;
}

// The last run's result is cleared before the thread starts, so QueueReady cannot take it for the
// new one.
void CTamboroServer::StartReceiving() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bQueueSettled = false;
        m_queueId = -1;
    }
    m_nMsgThreadId = std::thread(&CTamboroServer::ReceiveThread, this);
}

// False means either that the time ran out or that the queue could not be opened.
bool CTamboroServer::QueueReady(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_queueChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_bQueueSettled; });
    return m_queueId >= 0;
}

void CTamboroServer::HoldSettingsRequests() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bSettingsPending = true;
}

void CTamboroServer::SettingsSettled() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bSettingsPending = false;
    }
    m_settingsChanged.notify_all();
}

// Blocks the receive thread, so later messages stay in the queue until the settings settle. False
// means the server is stopping and the request is to be dropped.
bool CTamboroServer::AwaitSettings() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_settingsChanged.wait(lock, [&] { return !m_bSettingsPending || m_bStop; });
    return !m_bStop;
}

// m_bStop must be set before this call: the wake-up below ends a wait in AwaitSettings only if its
// condition then holds.
void CTamboroServer::StopReceiving() {
    int queue;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        queue = m_queueId;
        // Taking the id leaves -1 behind, so a second call does not remove the queue again.
        m_queueId = -1;
    }
    m_settingsChanged.notify_all();
    // Only the queue this server made or checked is removed.
    if (queue >= 0 && msgctl(queue, IPC_RMID, nullptr) != 0 && errno != EINVAL && errno != EIDRM)
        perror("Tamboro Server: cannot remove the queue");
    // Removing the queue has ended a blocked msgrcv with an error, so the join can finish. A
    // thread cannot join itself, so a close that runs on the receive thread detaches it instead.
    if (m_nMsgThreadId.joinable()) {
        if (m_nMsgThreadId.get_id() == std::this_thread::get_id()) m_nMsgThreadId.detach();
        else m_nMsgThreadId.join();
    }
}

void CTamboroServer::ReleaseEnvironment() {
    if (m_env) m_env->Release();
    m_env = nullptr;
    if (m_inputPipe) m_inputPipe->Release();
    m_inputPipe = nullptr;
}

void CTamboroServer::ReceiveThread() {
    const int queue = OpenQueue();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Published under the lock, so StopReceiving either finds the id here or leaves the
        // removal to this thread.
        m_queueId = m_bStop ? -1 : queue;
        m_bQueueSettled = true;
    }
    m_queueChanged.notify_all();
    if (queue < 0) return;
    if (m_bStop) {
        // Close came first and could not see the queue.
        msgctl(queue, IPC_RMID, nullptr);
        return;
    }

    // One byte past the data stays zero, so no text read from it is unended.
    struct {
        STamboroMsg msg;
        char guard;
    } buffer;
    while (!m_bStop) {
        // Cleared for each message, so a short one does not keep the tail of the one before.
        memset(&buffer, 0, sizeof buffer);
        // Oversized messages are cut to the data size instead of failing
        // again and again.
        ssize_t n = msgrcv(queue, &buffer.msg, kDataSize, 0, MSG_NOERROR);
        if (n < 0) {
            // A signal only interrupts the wait, so it is retried. EIDRM and EINVAL mean the queue
            // is gone, the usual end at close, and are not reported.
            if (errno == EINTR && !m_bStop) continue;
            if (!m_bStop && errno != EIDRM && errno != EINVAL) printf("**** read failed.\n");
            break;
        }
        if (n == 0) continue;
        // Comes before handling because the reply check depends on the sender of the message just
        // read.
        NoteSender(queue);
        HandleMessage(buffer.msg, n);
    }
}

void CTamboroServer::HandleMessage(STamboroMsg& msg, ssize_t) {
    switch (msg.mtype) {
    case ETamboroMsg_Input:
        if (m_inputPipe) m_inputPipe->PostInput(msg.data.input);
        break;
    case ETamboroMsg_GetSetting:
        TerminateConfig(msg);
        if (AwaitSettings()) HandleGetSetting(msg);
        break;
    case ETamboroMsg_SetSetting:
        TerminateConfig(msg);
        if (AwaitSettings()) HandleSetSetting(msg);
        break;
    case ETamboroMsg_MessageBox:
        TerminateConfig(msg);
        HandleMessageBox(msg);
        break;
    default:
        HandleOtherMessage(msg);
        break;
    }
}

// A bad name, a failed lookup or a missing setting still goes to Reply with an empty value, so the
// asker need not wait for nothing.
void CTamboroServer::HandleGetSetting(const STamboroMsg& msg) {
    char value[kReplyValueMax + 1] = {0};
    CComPtr<IOBAppSettingsEx> settings;
    if (OBXmlIsName(msg.data.config.name) && m_env &&
        SUCCEEDED(m_env->Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))) &&
        settings) {
        const char* text = settings->GetString(msg.data.config.name, "");
        // Copies at most 180 characters into 181 zeroed bytes, so a longer value is cut but still
        // terminated.
        if (text) strncpy(value, text, kReplyValueMax);
    }
    Reply(msg.data.config.returnId, value);
}

void CTamboroServer::HandleSetSetting(const STamboroMsg& msg) {
    if (!OBXmlIsName(msg.data.config.name)) {
        fprintf(stderr, "Tamboro Server: \"%s\" is not a setting name\n", msg.data.config.name);
        return;
    }
    CComPtr<IOBAppSettingsEx> settings;
    if (!m_env ||
        FAILED(m_env->Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))) ||
        !settings)
        return;
    // Every new name stays in memory and in the settings file: the queue may
    // add only so many.
    const bool known = settings->GetString(msg.data.config.name, nullptr) != nullptr;
    // The null default tells a missing setting from an empty one. Known names can still be changed
    // once the limit is reached.
    if (!known && m_nAddedSettings >= kMaxAddedSettings) {
        fprintf(stderr, "Tamboro Server: setting \"%s\" not added: the queue has added %d settings\n",
                msg.data.config.name, kMaxAddedSettings);
        return;
    }
    // Only a new name that was stored counts, so a failed SetString uses up none of the allowance.
    if (SUCCEEDED(settings->SetString(msg.data.config.name, msg.data.config.value)) && !known) ++m_nAddedSettings;
}

void CTamboroServer::Reply(int queue, const char* text) {
    if (!MayReplyTo(queue)) return;
    STamboroMsg reply;
    // The full data size is sent whatever the text length, so the unused bytes must be zero rather
    // than stack contents; this also terminates a cut text.
    memset(&reply, 0, sizeof reply);
    reply.mtype = 1;
    strncpy(reply.data.mtext, text, sizeof reply.data.mtext - 1);
    // With IPC_NOWAIT a full reply queue loses this reply instead of stalling the receive thread.
    if (msgsnd(queue, &reply, kDataSize, IPC_NOWAIT) != 0) fprintf(stderr, "Tamboro Server: send return failed\n");
}
