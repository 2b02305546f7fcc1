// The command server: other processes post input, read and write settings
// and ask for modal message boxes through the System V message queue with
// key 90931. Replies go to the queue whose identifier the request carries.
// The Windows programs' server speaks over the mailslot queues, answers a
// message box by starting the program itself in message-box mode, and also
// passes named events to a handler service, asks the screen to run a
// function and broadcasts texts to the widgets registered with it.
#pragma once

#include <sys/types.h>
#include <sys/ipc.h>
#ifdef _WIN32
#include <string>

#include "OBSystemEvent.h"
#endif

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "OBAppEnvironment.h"
#include "OBInput.h"
#include "OBTypes.h"
#include "Tavlet.h"

class COBModalBox;

// The 256 data bytes of a message, as they travel through the queue.
typedef union _tagSTamboroMsgData {
    char mtext[256];  // reply text, zero-terminated
    char input[256];  // an input record (type 1)
    struct {
        int32_t returnId;  // queue that receives the reply (types 2 and 4)
        char name[50];     // setting name (2, 3) or title string key (4)
        char value[180];   // value to set (3) or message string key (4)
        char padding[2];
        DWORD param1;      // message-box style (4)
        DWORD param2;
    } config;
} STamboroMsgData;

static_assert(sizeof(STamboroMsgData) == 256, "message data layout");
static_assert(offsetof(STamboroMsgData, config.name) == 4, "message data layout");
static_assert(offsetof(STamboroMsgData, config.value) == 54, "message data layout");
static_assert(offsetof(STamboroMsgData, config.param1) == 236, "message data layout");

// The message in the form handed to msgsnd and msgrcv.
typedef struct _tagSTamboroMsg {
    long mtype;  // ETamboroMsgType; replies carry 1
    STamboroMsgData data;
} STamboroMsg;

#ifdef _WIN32
static_assert(sizeof(STamboroMsg) == 260, "one mailslot message");
#endif

enum ETamboroMsgType {
    ETamboroMsg_Input = 1,
    ETamboroMsg_GetSetting = 2,
    ETamboroMsg_SetSetting = 3,
    ETamboroMsg_MessageBox = 4,
#ifdef _WIN32
    ETamboroMsg_SystemEvent = 5,  // name and value to the handler service
    ETamboroMsg_RunFunction = 6,  // the function's name at byte 4, to the screen
    ETamboroMsg_Broadcast = 7,    // the text from byte 0, to the registered widgets
#endif
};

#ifdef _WIN32
// Reference-counted: the start-up, the environment's registration and each
// message-box launcher hold references.
class CTamboroServer final : public ISystemEventConsole {
#else
class CTamboroServer {
#endif
public:
    static constexpr key_t kQueueKey = 90931;
    // Message boxes from the queue that may be open at once.
    static constexpr int kMaxOpenBoxes = 2;
    // Settings of new names that the queue may add in one run of the server.
    static constexpr int kMaxAddedSettings = 4096;

    CTamboroServer();
    ~CTamboroServer();
    CTamboroServer(const CTamboroServer&) = delete;
    CTamboroServer& operator=(const CTamboroServer&) = delete;

    // Keeps the environment, looks up the input pipe and starts the receive
    // thread. The queue is created by that thread; see QueueReady.
    HRESULT Open(IOBAppEnvironment* env);
    // Removes the queue, which wakes the receive thread, and joins it. On
    // Linux it also closes the message boxes still open and joins their
    // threads; a Windows box is another process, whose launcher answers
    // when it ends.
    HRESULT Close();

    // Waits up to `timeoutMs` until the receive thread has its queue (true)
    // or has given up on it (false).
    bool QueueReady(int timeoutMs);

    // For a start-up that opens the server before the settings service
    // exists: from the first get or set on, the receive thread waits (the
    // later messages stay in the queue, in order) until SettingsSettled, so
    // no set is lost and no get answered as if the setting were empty.
    // Called before Open.
    void HoldSettingsRequests();
    // The settings service is registered, or will not be: held requests go on.
    void SettingsSettled();

#ifdef _WIN32
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT RegisterTavlet(ITavlet* tavlet) override;
    HRESULT UnregisterTavlet(ITavlet* tavlet) override;

    // The program a message box starts, this program by default. Only the
    // command line's own options follow it.
    void SetMessageBoxProgram(const std::string& path) { m_boxProgram = path; }
    // The command line that shows the box of a type-4 request.
    std::string MessageBoxCommandLine(const STamboroMsg& msg) const;
#endif

private:
    struct SBoxRequest;

    // The steps of Open and Close that both systems share; each system's
    // Open and Close order them around its own.
    bool BeginOpen(IOBAppEnvironment* env);  // false when already open
    void StartReceiving();
    // Removes the queue, which wakes the receive thread, and joins it.
    void StopReceiving();
    void ReleaseEnvironment();

    static void TerminateConfig(STamboroMsg& msg);
    void ReceiveThread();
    // Keeps the sender of the message just read, where the queue tells it.
    void NoteSender(int queue);
    // The message types only one system's queue carries.
    void HandleOtherMessage(STamboroMsg& msg);
    // False (and said on stderr) for a queue no answer may go to.
    bool MayReplyTo(int queue) const;
    // The queue of key 90931: created exclusively with mode 0600, or (on
    // Linux) an existing one that only the shell's user owns and can reach;
    // -1 when neither.
    int OpenQueue();
    void HandleMessage(STamboroMsg& msg, ssize_t size);
    // False when the server closed while waiting for the settings.
    bool AwaitSettings();
    void HandleGetSetting(const STamboroMsg& msg);
    void HandleSetSetting(const STamboroMsg& msg);
    void HandleMessageBox(const STamboroMsg& msg);
    void Reply(int queue, const char* text);
#ifdef _WIN32
    void HandleSystemEvent(const STamboroMsg& msg);
    void HandleRunFunction(const STamboroMsg& msg);
    void HandleBroadcast(const STamboroMsg& msg);
    // Runs the box's process and answers its exit code; holds a reference
    // to the server while it runs.
    void LauncherThread(STamboroMsg msg);
#else
    void MessageBoxThread(SBoxRequest* request);
    // Ends every open box (destroying its host widget) and joins the threads.
    void CloseBoxes();
#endif

    IOBAppEnvironment* m_env = nullptr;
    std::atomic<BOOL> m_bStop{TRUE};
    IOBInputPipe* m_inputPipe = nullptr;
    std::thread m_nMsgThreadId;

    std::mutex m_lock;
    std::condition_variable m_queueChanged;
    int m_queueId = -1;
    bool m_bQueueSettled = false;
    int m_nAddedSettings = 0;  // by the receive thread only
    bool m_bSettingsPending = false;
    std::condition_variable m_settingsChanged;

#ifdef _WIN32
    LONG m_nRef = 0;
    std::string m_boxProgram;
    std::atomic<int> m_nOpenBoxes{0};
    std::mutex m_tavletLock;  // guards m_vxEventTavlets only; never held while a widget is called
    std::vector<ITavlet*> m_vxEventTavlets;
#else
    uid_t m_lastSender = (uid_t)-1;
    // One entry per running message-box thread.
    struct SBox {
        std::thread thread;
        COBModalBox* modal = nullptr;  // while the box is built and shown
        bool bDone = false;
    };
    std::vector<SBox*> m_boxes;
#endif
};
