#include "tamboro_server.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "OBGlobalService.h"
#include "OBResourceManager.h"
#include "OBXmbGuiManager.h"
#include "ob_xml_text.h"
#ifdef _WIN32
#include "main_win_startup.h"
#include "ob_win_text.h"
#include "util_win.h"

extern int SCREEN_WIDTH;
extern int SCREEN_HEIGHT;
#else
#include "main_box.h"
#endif

namespace {

constexpr size_t kDataSize = sizeof(STamboroMsgData);
constexpr size_t kReplyValueMax = 180;

// The name and value of a config message end within their fields.
void TerminateConfig(STamboroMsg& msg) {
    msg.data.config.name[sizeof msg.data.config.name - 1] = 0;
    msg.data.config.value[sizeof msg.data.config.value - 1] = 0;
}

#ifdef _WIN32

std::string ThisProgram() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? OBNarrow(path) : std::string();
}
#else

// The effective user of a process, from its status file; -1 when unknown.
uid_t ProcessUser(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return (uid_t)-1;
    char line[256];
    uid_t uid = (uid_t)-1;
    while (fgets(line, sizeof line, f)) {
        unsigned real = 0, effective = 0;
        if (sscanf(line, "Uid: %u %u", &real, &effective) == 2) {
            uid = (uid_t)effective;
            break;
        }
    }
    fclose(f);
    return uid;
}
#endif

}  // namespace

#ifdef _WIN32
CTamboroServer::CTamboroServer() : m_boxProgram(ThisProgram()) {}

CTamboroServer::~CTamboroServer() {
    if (m_nMsgThreadId.joinable()) Close();
    if (m_env) m_env->Release();
    if (m_inputPipe) m_inputPipe->Release();
    // Widgets still registered keep the reference the list held.
}
#else
struct CTamboroServer::SBoxRequest {
    SBox* box;
    STamboroMsg msg;
};

CTamboroServer::CTamboroServer() = default;

CTamboroServer::~CTamboroServer() {
    if (m_nMsgThreadId.joinable() || !m_boxes.empty()) Close();
    if (m_env) m_env->Release();
    if (m_inputPipe) m_inputPipe->Release();
}
#endif

HRESULT CTamboroServer::Open(IOBAppEnvironment* env) {
    if (m_nMsgThreadId.joinable()) return E_FAIL;
    m_bStop = FALSE;
    if (env) env->AddRef();
    if (m_env) m_env->Release();
    m_env = env;
    IOBInputPipe* pipe = nullptr;
    if (m_env && FAILED(m_env->Lookup(Domain_InputProvider, IID_IOBInputPipe, reinterpret_cast<void**>(&pipe))))
        pipe = nullptr;
    if (m_inputPipe) m_inputPipe->Release();
    m_inputPipe = pipe;
#ifdef _WIN32
    if (m_env) m_env->Register(Domain_SystemEventConsole, static_cast<ISystemEventConsole*>(this));
#endif
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bQueueSettled = false;
        m_queueId = -1;
    }
    m_nMsgThreadId = std::thread(&CTamboroServer::ReceiveThread, this);
    return S_OK;
}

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

bool CTamboroServer::AwaitSettings() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_settingsChanged.wait(lock, [&] { return !m_bSettingsPending || m_bStop; });
    return !m_bStop;
}

HRESULT CTamboroServer::Close() {
    m_bStop = TRUE;
#ifdef _WIN32
    // The registration's reference may be the last one: the server stays
    // until Close returns. (None is held when the destructor closes it.)
    const bool held = m_nRef > 0;
    if (held) AddRef();
    if (m_env) m_env->Unregister(Domain_SystemEventConsole);
#endif
    int queue;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        queue = m_queueId;
        m_queueId = -1;
    }
    m_settingsChanged.notify_all();
    // Only the queue this server made or checked is removed.
    if (queue >= 0 && msgctl(queue, IPC_RMID, nullptr) != 0 && errno != EINVAL && errno != EIDRM)
        perror("Tamboro Server: cannot remove the queue");
    if (m_nMsgThreadId.joinable()) {
        if (m_nMsgThreadId.get_id() == std::this_thread::get_id()) m_nMsgThreadId.detach();
        else m_nMsgThreadId.join();
    }
#ifndef _WIN32
    CloseBoxes();
#endif
    if (m_env) m_env->Release();
    m_env = nullptr;
    if (m_inputPipe) m_inputPipe->Release();
    m_inputPipe = nullptr;
#ifdef _WIN32
    if (held) Release();
#endif
    return S_OK;
}

#ifdef _WIN32
// A mailslot has one reader: a queue that exists belongs to another server.
int CTamboroServer::OpenQueue() { return msgget(kQueueKey, IPC_CREAT | 0600); }
#else
int CTamboroServer::OpenQueue() {
    int id = msgget(kQueueKey, IPC_CREAT | IPC_EXCL | 0600);
    if (id >= 0 || errno != EEXIST) return id;
    // A queue left by an earlier shell is used only when nobody else can
    // have made it or reach it.
    id = msgget(kQueueKey, 0);
    if (id < 0) return -1;
    struct msqid_ds ds;
    if (msgctl(id, IPC_STAT, &ds) != 0) return -1;
    const uid_t me = geteuid();
    if (ds.msg_perm.uid != me || ds.msg_perm.cuid != me || (ds.msg_perm.mode & 077) != 0) {
        fprintf(stderr,
                "Tamboro Server: queue %d exists and is not private to this user "
                "(owner %u, creator %u, mode %03o); the command server does not start\n",
                (int)kQueueKey, (unsigned)ds.msg_perm.uid, (unsigned)ds.msg_perm.cuid,
                (unsigned)(ds.msg_perm.mode & 0777));
        return -1;
    }
    return id;
}
#endif

void CTamboroServer::ReceiveThread() {
    const int queue = OpenQueue();
    {
        std::lock_guard<std::mutex> lock(m_lock);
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
        memset(&buffer, 0, sizeof buffer);
        // Oversized messages are cut to the data size instead of failing
        // again and again.
        ssize_t n = msgrcv(queue, &buffer.msg, kDataSize, 0, MSG_NOERROR);
        if (n < 0) {
            if (errno == EINTR && !m_bStop) continue;
            if (!m_bStop && errno != EIDRM && errno != EINVAL) printf("**** read failed.\n");
            break;
        }
        if (n == 0) continue;
#ifndef _WIN32
        struct msqid_ds ds;
        m_lastSender = msgctl(queue, IPC_STAT, &ds) == 0 ? ProcessUser(ds.msg_lspid) : (uid_t)-1;
#endif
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
#ifdef _WIN32
    case ETamboroMsg_SystemEvent:
        TerminateConfig(msg);
        HandleSystemEvent(msg);
        break;
    case ETamboroMsg_RunFunction:
        msg.data.mtext[sizeof msg.data.mtext - 1] = 0;
        HandleRunFunction(msg);
        break;
    case ETamboroMsg_Broadcast:
        msg.data.mtext[sizeof msg.data.mtext - 1] = 0;
        HandleBroadcast(msg);
        break;
#endif
    default:
        break;
    }
}

void CTamboroServer::HandleGetSetting(const STamboroMsg& msg) {
    char value[kReplyValueMax + 1] = {0};
    CComPtr<IOBAppSettingsEx> settings;
    if (OBXmlIsName(msg.data.config.name) && m_env &&
        SUCCEEDED(m_env->Lookup(Domain_GlobalService, IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings))) &&
        settings) {
        const char* text = settings->GetString(msg.data.config.name, "");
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
    if (!known && m_nAddedSettings >= kMaxAddedSettings) {
        fprintf(stderr, "Tamboro Server: setting \"%s\" not added: the queue has added %d settings\n",
                msg.data.config.name, kMaxAddedSettings);
        return;
    }
    if (SUCCEEDED(settings->SetString(msg.data.config.name, msg.data.config.value)) && !known) ++m_nAddedSettings;
}

#ifdef _WIN32
HRESULT STDMETHODCALLTYPE CTamboroServer::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_ISystemEventConsole)
        return OBAnswerInterface<ISystemEventConsole>(this, out);
    return E_NOINTERFACE;
}

HRESULT CTamboroServer::RegisterTavlet(ITavlet* tavlet) {
    if (!tavlet) return E_INVALIDARG;
    tavlet->AddRef();
    std::lock_guard<std::mutex> lock(m_tavletLock);
    m_vxEventTavlets.push_back(tavlet);
    return S_OK;
}

HRESULT CTamboroServer::UnregisterTavlet(ITavlet* tavlet) {
    ITavlet* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_tavletLock);
        for (auto it = m_vxEventTavlets.begin(); it != m_vxEventTavlets.end(); ++it) {
            if (*it == tavlet) {
                found = *it;
                m_vxEventTavlets.erase(it);
                break;
            }
        }
    }
    if (found) found->Release();
    return S_OK;
}

std::string CTamboroServer::MessageBoxCommandLine(const STamboroMsg& msg) const {
    std::string line = OBQuoteArgument(m_boxProgram) + " --mode message_box";
    line += " --mb_title " + OBQuoteArgument(msg.data.config.name);
    line += " --mb_message " + OBQuoteArgument(msg.data.config.value);
    if (const char* style = OBMessageBoxStyleName(msg.data.config.param1)) line += std::string(" --mb_style ") + style;
    char resolution[48];
    snprintf(resolution, sizeof resolution, " --resolution %dx%d", SCREEN_WIDTH, SCREEN_HEIGHT);
    return line + resolution;
}

void CTamboroServer::HandleMessageBox(const STamboroMsg& msg) {
    // Each box is a whole program: only so many at once.
    if (m_bStop || ++m_nOpenBoxes > kMaxOpenBoxes) {
        if (!m_bStop) --m_nOpenBoxes;
        Reply(msg.data.config.returnId, "-1");
        return;
    }
    AddRef();
    try {
        std::thread(&CTamboroServer::LauncherThread, this, msg).detach();
    } catch (const std::system_error&) {
        --m_nOpenBoxes;
        Release();
        Reply(msg.data.config.returnId, "-1");
    }
}

void CTamboroServer::LauncherThread(STamboroMsg msg) {
    // The box must not stay open, with nobody to answer, after this program ended.
    const int code = m_boxProgram.empty() ? -1 : RunTiedCommand(MessageBoxCommandLine(msg).c_str());
    char text[16];
    snprintf(text, sizeof text, "%d", code);
    Reply(msg.data.config.returnId, text);
    --m_nOpenBoxes;
    Release();
}

void CTamboroServer::HandleSystemEvent(const STamboroMsg& msg) {
    CComPtr<ISystemEventHandler> handler;
    if (m_env &&
        SUCCEEDED(m_env->Lookup(Domain_SystemEventHandler, IID_ISystemEventHandler, reinterpret_cast<void**>(&handler))) &&
        handler)
        handler->OnSystemEvent(msg.data.config.name, msg.data.config.value);
}

void CTamboroServer::HandleRunFunction(const STamboroMsg& msg) {
    CComPtr<ITavletCallback> screen;
    if (m_env && SUCCEEDED(m_env->QueryInterface(IID_ITavletCallback, reinterpret_cast<void**>(&screen))) && screen)
        screen->OnTavletMessage(ETavletMessage_RunFunction, (DWORD_PTR)(msg.data.mtext + 4), 0);
}

void CTamboroServer::HandleBroadcast(const STamboroMsg& msg) {
    // Called on a copy with references: a widget may register or unregister
    // from its handler.
    std::vector<ITavlet*> tavlets;
    {
        std::lock_guard<std::mutex> lock(m_tavletLock);
        tavlets = m_vxEventTavlets;
        for (ITavlet* tavlet : tavlets) tavlet->AddRef();
    }
    for (ITavlet* tavlet : tavlets) {
        tavlet->SendMessage(ETavletMessage_SystemEvent, (DWORD_PTR)msg.data.mtext, 0);
        tavlet->Release();
    }
}
#else
void CTamboroServer::HandleMessageBox(const STamboroMsg& msg) {
    if (!OBIsKnownMessageBoxStyle(msg.data.config.param1)) {
        Reply(msg.data.config.returnId, "-1");
        return;
    }
    SBox* box = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Threads whose box is over are joined here, so the list stays short.
        for (auto it = m_boxes.begin(); it != m_boxes.end();) {
            if ((*it)->bDone) {
                (*it)->thread.join();
                delete *it;
                it = m_boxes.erase(it);
            } else {
                ++it;
            }
        }
        if ((int)m_boxes.size() < kMaxOpenBoxes && !m_bStop) {
            box = new SBox;
            m_boxes.push_back(box);
        }
    }
    if (!box) {
        Reply(msg.data.config.returnId, "-1");
        return;
    }
    SBoxRequest* request = new SBoxRequest{box, msg};
    std::lock_guard<std::mutex> lock(m_lock);
    box->thread = std::thread(&CTamboroServer::MessageBoxThread, this, request);
}

void CTamboroServer::MessageBoxThread(SBoxRequest* request) {
    CComPtr<IOBXmbResourceManager> resources;
    CComPtr<IOBXmbGuiManager> gui;
    if (m_env) {
        m_env->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
        m_env->QueryInterface(IID_IOBXmbGuiManager, reinterpret_cast<void**>(&gui));
    }
    const char* title = request->msg.data.config.name;
    const char* message = request->msg.data.config.value;
    if (resources) {
        const char* text = nullptr;
        if (SUCCEEDED(resources->LoadString(title, &text)) && text) title = text;
        text = nullptr;
        if (SUCCEEDED(resources->LoadString(message, &text)) && text) message = text;
    }
    int result = -1;
    if (gui) {
        COBModalBox* modal = new COBModalBox(gui);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            request->box->modal = modal;
        }
        ETavletMessageBoxResult chosen = ETMBResult_Cancel;
        if (!m_bStop && SUCCEEDED(modal->Run(title, message, request->msg.data.config.param1, nullptr, &chosen)))
            result = (int)chosen;
        std::lock_guard<std::mutex> lock(m_lock);
        request->box->modal = nullptr;
        delete modal;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", result);
    Reply(request->msg.data.config.returnId, text);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        request->box->bDone = true;
    }
    delete request;
}

void CTamboroServer::CloseBoxes() {
    for (;;) {
        SBox* box = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_boxes.empty()) return;
            box = m_boxes.back();
        }
        // The box's thread may still be building the box: keep ending it
        // until the thread has finished.
        for (;;) {
            COBModalBox* modal = nullptr;
            bool done;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                done = box->bDone;
                modal = box->modal;
                if (modal) modal->End();
            }
            if (done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        box->thread.join();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.pop_back();
        }
        delete box;
    }
}
#endif

void CTamboroServer::Reply(int queue, const char* text) {
#ifdef _WIN32
    // Any process can name any key: never the server's own queue.
    if (queue < 0 || queue == kQueueKey) {
        fprintf(stderr, "Tamboro Server: reply queue %d refused; no answer sent\n", queue);
        return;
    }
#else
    struct msqid_ds ds;
    if (queue < 0 || msgctl(queue, IPC_STAT, &ds) != 0) {
        fprintf(stderr, "Tamboro Server: send return failed\n");
        return;
    }
    // Answers go only to a queue of the shell's user or of the sender's.
    if (ds.msg_perm.uid != geteuid() && ds.msg_perm.uid != m_lastSender) {
        fprintf(stderr, "Tamboro Server: reply queue %d belongs to user %u; no answer sent\n", queue,
                (unsigned)ds.msg_perm.uid);
        return;
    }
#endif
    STamboroMsg reply;
    memset(&reply, 0, sizeof reply);
    reply.mtype = 1;
    strncpy(reply.data.mtext, text, sizeof reply.data.mtext - 1);
    if (msgsnd(queue, &reply, kDataSize, IPC_NOWAIT) != 0) fprintf(stderr, "Tamboro Server: send return failed\n");
}
