// The command server: other processes post input, read and write settings
// and ask for modal message boxes through the System V message queue with
// key 90931. Replies go to the queue whose identifier the request carries.
#pragma once

#include <sys/types.h>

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
    long mtype;  // 1 to 4; replies carry 1
    STamboroMsgData data;
} STamboroMsg;

enum ETamboroMsgType {
    ETamboroMsg_Input = 1,
    ETamboroMsg_GetSetting = 2,
    ETamboroMsg_SetSetting = 3,
    ETamboroMsg_MessageBox = 4,
};

class CTamboroServer {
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
    // Removes the queue, which wakes the receive thread, joins it, closes
    // the message boxes still open and joins their threads.
    HRESULT Close();

    // Waits up to `timeoutMs` until the receive thread has its queue (true)
    // or has given up on it (false).
    bool QueueReady(int timeoutMs);

private:
    struct SBoxRequest;

    void ReceiveThread();
    // The queue of key 90931: created exclusively with mode 0600, or an
    // existing one that only the shell's user owns and can reach; -1 when
    // neither.
    int OpenQueue();
    void HandleMessage(STamboroMsg& msg, ssize_t size);
    void HandleGetSetting(const STamboroMsg& msg);
    void HandleSetSetting(const STamboroMsg& msg);
    void HandleMessageBox(const STamboroMsg& msg);
    void MessageBoxThread(SBoxRequest* request);
    void Reply(int queue, const char* text);
    // Ends every open box (destroying its host widget) and joins the threads.
    void CloseBoxes();

    IOBAppEnvironment* m_env = nullptr;
    std::atomic<BOOL> m_bStop{TRUE};
    IOBInputPipe* m_inputPipe = nullptr;
    std::thread m_nMsgThreadId;

    std::mutex m_lock;
    std::condition_variable m_queueChanged;
    int m_queueId = -1;
    bool m_bQueueSettled = false;
    uid_t m_lastSender = (uid_t)-1;
    int m_nAddedSettings = 0;  // by the receive thread only

    // One entry per running message-box thread.
    struct SBox {
        std::thread thread;
        COBModalBox* modal = nullptr;  // while the box is built and shown
        bool bDone = false;
    };
    std::vector<SBox*> m_boxes;
};
