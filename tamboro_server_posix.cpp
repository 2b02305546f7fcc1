// The Linux half of the command server: a queue left by an earlier shell is
// taken only when it is private to this user, answers go only to queues of
// the shell's user or the sender's, and each message box is a modal box of
// this program on a thread of its own.
#include "tamboro_server.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>

#include "OBResourceManager.h"
#include "OBXmbGuiManager.h"
#include "main_box.h"

namespace {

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
}  // namespace

struct CTamboroServer::SSteps {
    struct SBoxRequest {
        SBox* box;
        STamboroMsg msg;
    };
    static void MessageBoxThread(CTamboroServer* owner, SBoxRequest* request);
    // Ends every open box (destroying its host widget) and joins the threads.
    static void CloseBoxes(CTamboroServer& server);
};

CTamboroServer::CTamboroServer() = default;

CTamboroServer::~CTamboroServer() {
    if (m_nMsgThreadId.joinable() || !m_boxes.empty()) Close();
    if (m_env) m_env->Release();
    if (m_inputPipe) m_inputPipe->Release();
}

HRESULT CTamboroServer::Open(IOBAppEnvironment* env) {
    if (!BeginOpen(env)) return E_FAIL;
    StartReceiving();
    return S_OK;
}

HRESULT CTamboroServer::Close() {
    m_bStop = TRUE;
    StopReceiving();
    SSteps::CloseBoxes(*this);
    ReleaseEnvironment();
    return S_OK;
}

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
void CTamboroServer::NoteSender(int queue) {
    struct msqid_ds ds;
    m_lastSender = msgctl(queue, IPC_STAT, &ds) == 0 ? ProcessUser(ds.msg_lspid) : (uid_t)-1;
}

// tamboro's queue knows the first four message types only.
void CTamboroServer::HandleOtherMessage(STamboroMsg&) {}

bool CTamboroServer::MayReplyTo(int queue) const {
    struct msqid_ds ds;
    if (queue < 0 || msgctl(queue, IPC_STAT, &ds) != 0) {
        fprintf(stderr, "Tamboro Server: send return failed\n");
        return false;
    }
    // Answers go only to a queue of the shell's user or of the sender's.
    if (ds.msg_perm.uid != geteuid() && ds.msg_perm.uid != m_lastSender) {
        fprintf(stderr, "Tamboro Server: reply queue %d belongs to user %u; no answer sent\n", queue,
                (unsigned)ds.msg_perm.uid);
        return false;
    }
    return true;
}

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
    auto* request = new SSteps::SBoxRequest{box, msg};
    std::lock_guard<std::mutex> lock(m_lock);
    box->thread = std::thread(&SSteps::MessageBoxThread, this, request);
}

void CTamboroServer::SSteps::MessageBoxThread(CTamboroServer* owner, SBoxRequest* request) {
    CTamboroServer& server = *owner;
    CComPtr<IOBXmbResourceManager> resources;
    CComPtr<IOBXmbGuiManager> gui;
    if (server.m_env) {
        server.m_env->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
        server.m_env->QueryInterface(IID_IOBXmbGuiManager, reinterpret_cast<void**>(&gui));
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
            std::lock_guard<std::mutex> lock(server.m_lock);
            request->box->modal = modal;
        }
        ETavletMessageBoxResult chosen = ETMBResult_Cancel;
        if (!server.m_bStop && SUCCEEDED(modal->Run(title, message, request->msg.data.config.param1, nullptr, &chosen)))
            result = (int)chosen;
        std::lock_guard<std::mutex> lock(server.m_lock);
        request->box->modal = nullptr;
        delete modal;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", result);
    server.Reply(request->msg.data.config.returnId, text);
    {
        std::lock_guard<std::mutex> lock(server.m_lock);
        request->box->bDone = true;
    }
    delete request;
}

void CTamboroServer::SSteps::CloseBoxes(CTamboroServer& server) {
    for (;;) {
        SBox* box = nullptr;
        {
            std::lock_guard<std::mutex> lock(server.m_lock);
            if (server.m_boxes.empty()) return;
            box = server.m_boxes.back();
        }
        // The box's thread may still be building the box: keep ending it
        // until the thread has finished.
        for (;;) {
            COBModalBox* modal = nullptr;
            bool done;
            {
                std::lock_guard<std::mutex> lock(server.m_lock);
                done = box->bDone;
                modal = box->modal;
                if (modal) modal->End();
            }
            if (done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        box->thread.join();
        {
            std::lock_guard<std::mutex> lock(server.m_lock);
            server.m_boxes.pop_back();
        }
        delete box;
    }
}
