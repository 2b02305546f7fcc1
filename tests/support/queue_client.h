// A small client of the shell's command queue for tests: it sends requests
// to key 90931 and waits for the answers on a private reply queue.
#pragma once

#include <cstddef>
#include <string>

#include "tamboro_server.h"

class CQueueClient {
public:
    CQueueClient();   // makes the private reply queue (mode 0600)
    ~CQueueClient();  // removes it
    CQueueClient(const CQueueClient&) = delete;
    CQueueClient& operator=(const CQueueClient&) = delete;

    int ReplyQueue() const { return m_reply; }
    // Waits until the server's queue exists; its identifier or -1.
    int WaitForServer(int timeoutMs);

    // `size` data bytes of `data` with message type `type`, no wait.
    bool Send(long type, const void* data, size_t size);
    bool PostInput(const char* record, size_t size);
    bool AskSetting(const char* name);
    bool SetSetting(const char* name, const char* value);
    bool AskMessageBox(const char* titleKey, const char* messageKey, DWORD style);
    // The text of the next reply, or false when none came in time.
    bool WaitReply(int timeoutMs, std::string* text);

    // A request for the reply queue; name and value cut to their fields.
    STamboroMsgData Request(const char* name, const char* value, DWORD param1 = 0) const;

private:
    int m_server = -1;
    int m_reply = -1;
};
