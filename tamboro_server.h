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

enum ETamboroMsgType {
    ETamboroMsg_Input = 1,
    ETamboroMsg_GetSetting = 2,
    ETamboroMsg_SetSetting = 3,
    ETamboroMsg_MessageBox = 4,
    // Only the Windows programs' queue carries these; the Linux server
    // ignores them.
    ETamboroMsg_SystemEvent = 5,  // name and value to the handler service
    ETamboroMsg_RunFunction = 6,  // the function's name at byte 4, to the screen
    ETamboroMsg_Broadcast = 7,    // the text from byte 0, to the registered widgets
};

// The platform's own public calls and state (posix/ or windows/).
#include "tamboro_server_half.h"

class CTamboroServer final : public CTamboroServerHalf {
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

private:
    // Each half's own steps over the state here and in its half
    // (tamboro_server_posix.cpp, windows/tamboro_server_win.cpp).
    struct SSteps;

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
};
