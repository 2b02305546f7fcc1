// The Windows half of the command server: the queue is a mailslot with one
// reader, a message box is this program started in message-box mode, and the
// queue also carries system events, function calls for the screen and
// broadcasts to the widgets registered with the server.
#include "tamboro_server.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "OBXmbGuiManager.h"
#include "main_win_startup.h"
#include "ob_win_text.h"
#include "util_win.h"

extern int SCREEN_WIDTH;
extern int SCREEN_HEIGHT;

namespace {

std::string ThisProgram() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? OBNarrow(path) : std::string();
}

}  // namespace

struct CTamboroServer::SSteps {
    static void HandleSystemEvent(CTamboroServer& server, const STamboroMsg& msg);
    static void HandleRunFunction(CTamboroServer& server, const STamboroMsg& msg);
    static void HandleBroadcast(CTamboroServer& server, const STamboroMsg& msg);
    // Runs the box's process and answers its exit code; holds a reference
    // to the server while it runs.
    static void LauncherThread(CTamboroServer* owner, STamboroMsg msg);
};

CTamboroServerHalf::CTamboroServerHalf() : m_boxProgram(ThisProgram()) {}

CTamboroServer::CTamboroServer() = default;

CTamboroServer::~CTamboroServer() {
    if (m_nMsgThreadId.joinable()) Close();
    if (m_env) m_env->Release();
    if (m_inputPipe) m_inputPipe->Release();
    // Widgets still registered keep the reference the list held.
}

HRESULT CTamboroServer::Open(IOBAppEnvironment* env) {
    if (!BeginOpen(env)) return E_FAIL;
    if (m_env) m_env->Register(Domain_SystemEventConsole, static_cast<ISystemEventConsole*>(this));
    StartReceiving();
    return S_OK;
}

HRESULT CTamboroServer::Close() {
    m_bStop = TRUE;
    // The registration's reference may be the last one: the server stays
    // until Close returns. (None is held when the destructor closes it.)
    const bool held = m_nRef > 0;
    if (held) AddRef();
    if (m_env) m_env->Unregister(Domain_SystemEventConsole);
    StopReceiving();
    ReleaseEnvironment();
    if (held) Release();
    return S_OK;
}

// A mailslot has one reader: a queue that exists belongs to another server.
int CTamboroServer::OpenQueue() { return msgget(kQueueKey, IPC_CREAT | 0600); }

// A mailslot message does not tell its sender.
void CTamboroServer::NoteSender(int) {}

void CTamboroServer::HandleOtherMessage(STamboroMsg& msg) {
    switch (msg.mtype) {
    case ETamboroMsg_SystemEvent:
        TerminateConfig(msg);
        SSteps::HandleSystemEvent(*this, msg);
        break;
    case ETamboroMsg_RunFunction:
        msg.data.mtext[sizeof msg.data.mtext - 1] = 0;
        SSteps::HandleRunFunction(*this, msg);
        break;
    case ETamboroMsg_Broadcast:
        msg.data.mtext[sizeof msg.data.mtext - 1] = 0;
        SSteps::HandleBroadcast(*this, msg);
        break;
    default:
        break;
    }
}

bool CTamboroServer::MayReplyTo(int queue) const {
    // Any process can name any key: never the server's own queue.
    if (queue < 0 || queue == kQueueKey) {
        fprintf(stderr, "Tamboro Server: reply queue %d refused; no answer sent\n", queue);
        return false;
    }
    return true;
}

HRESULT STDMETHODCALLTYPE CTamboroServerHalf::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_ISystemEventConsole)
        return OBAnswerInterface<ISystemEventConsole>(this, out);
    return E_NOINTERFACE;
}

HRESULT CTamboroServerHalf::RegisterTavlet(ITavlet* tavlet) {
    if (!tavlet) return E_INVALIDARG;
    tavlet->AddRef();
    std::lock_guard<std::mutex> lock(m_tavletLock);
    m_vxEventTavlets.push_back(tavlet);
    return S_OK;
}

HRESULT CTamboroServerHalf::UnregisterTavlet(ITavlet* tavlet) {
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

std::string CTamboroServerHalf::MessageBoxCommandLine(const STamboroMsg& msg) const {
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
        std::thread(&SSteps::LauncherThread, this, msg).detach();
    } catch (const std::system_error&) {
        --m_nOpenBoxes;
        Release();
        Reply(msg.data.config.returnId, "-1");
    }
}

void CTamboroServer::SSteps::LauncherThread(CTamboroServer* owner, STamboroMsg msg) {
    CTamboroServer& server = *owner;
    // The box must not stay open, with nobody to answer, after this program ended.
    const int code = server.m_boxProgram.empty() ? -1 : RunTiedCommand(server.MessageBoxCommandLine(msg).c_str());
    char text[16];
    snprintf(text, sizeof text, "%d", code);
    server.Reply(msg.data.config.returnId, text);
    --server.m_nOpenBoxes;
    server.Release();
}

void CTamboroServer::SSteps::HandleSystemEvent(CTamboroServer& server, const STamboroMsg& msg) {
    CComPtr<ISystemEventHandler> handler;
    IOBAppEnvironment* env = server.m_env;
    if (env && SUCCEEDED(env->Lookup(Domain_SystemEventHandler, IID_ISystemEventHandler, reinterpret_cast<void**>(&handler))) &&
        handler)
        handler->OnSystemEvent(msg.data.config.name, msg.data.config.value);
}

void CTamboroServer::SSteps::HandleRunFunction(CTamboroServer& server, const STamboroMsg& msg) {
    CComPtr<ITavletCallback> screen;
    IOBAppEnvironment* env = server.m_env;
    if (env && SUCCEEDED(env->QueryInterface(IID_ITavletCallback, reinterpret_cast<void**>(&screen))) && screen)
        screen->OnTavletMessage(ETavletMessage_RunFunction, (DWORD_PTR)(msg.data.mtext + 4), 0);
}

void CTamboroServer::SSteps::HandleBroadcast(CTamboroServer& server, const STamboroMsg& msg) {
    // Called on a copy with references: a widget may register or unregister
    // from its handler.
    std::vector<ITavlet*> tavlets;
    {
        std::lock_guard<std::mutex> lock(server.m_tavletLock);
        tavlets = server.m_vxEventTavlets;
        for (ITavlet* tavlet : tavlets) tavlet->AddRef();
    }
    for (ITavlet* tavlet : tavlets) {
        tavlet->SendMessage(ETavletMessage_SystemEvent, (DWORD_PTR)msg.data.mtext, 0);
        tavlet->Release();
    }
}
