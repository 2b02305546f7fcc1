#include "sys/msg.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "OBWindows.h"

namespace {

// One queue this process created. Readers count the receives that wait on
// the handle; removal closes it only after they left.
struct Queue {
    HANDLE handle = INVALID_HANDLE_VALUE;
    int readers = 0;
    bool removed = false;
};

// The queues of this process by key. The map belongs to the process, so a
// lock of the process guards it.
std::mutex g_idMapLock;
std::condition_variable g_readerLeft;
std::map<int, std::shared_ptr<Queue>> g_idMap;

void MailslotName(int key, char name[64]) { std::snprintf(name, 64, "\\\\.\\mailslot\\orbilan\\%d", key); }

// Access for the creating user and, when the permission bits give group or
// others any access, for everyone. Handles made with it are not inherited.
class QueueSecurity {
public:
    explicit QueueSecurity(int mode) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        m_user.resize(size);
        bool ok = size && GetTokenInformation(token, TokenUser, m_user.data(), size, &size);
        CloseHandle(token);
        if (!ok) return;
        PSID user = reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid;
        bool everyone = (mode & 066) != 0;
        DWORD everyoneSize = SECURITY_MAX_SID_SIZE;
        m_everyone.resize(everyoneSize);
        if (everyone && !CreateWellKnownSid(WinWorldSid, nullptr, m_everyone.data(), &everyoneSize)) return;
        DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user);
        if (everyone) aclSize += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(m_everyone.data());
        m_acl.resize(aclSize);
        PACL acl = reinterpret_cast<PACL>(m_acl.data());
        const DWORD access = GENERIC_READ | GENERIC_WRITE;
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, access, user)) return;
        if (everyone && !AddAccessAllowedAce(acl, ACL_REVISION, access, m_everyone.data())) return;
        if (!InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE))
            return;
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
        m_ok = true;
    }

    SECURITY_ATTRIBUTES* Attributes() { return m_ok ? &m_attributes : nullptr; }

private:
    bool m_ok = false;
    std::vector<BYTE> m_user;
    std::vector<BYTE> m_everyone;
    std::vector<BYTE> m_acl;
    SECURITY_DESCRIPTOR m_descriptor;
    SECURITY_ATTRIBUTES m_attributes;
};

// Senders share the slot with each other: two threads that answer to one
// queue at once both get through. A sender that does not share it keeps
// the others out only while it writes.
HANDLE OpenForSending(int key) {
    char name[64];
    MailslotName(key, name);
    for (int attempt = 0;; ++attempt) {
        HANDLE slot = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (slot != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt == 50) return slot;
        Sleep(10);
    }
}

}  // namespace

int msgget(key_t key, int flags) {
    if (key < 0) return -1;
    if (!(flags & IPC_CREAT)) {
        HANDLE probe = OpenForSending(key);
        if (probe == INVALID_HANDLE_VALUE) return -1;
        CloseHandle(probe);
        return key;
    }
    QueueSecurity security(flags & 0777);
    SECURITY_ATTRIBUTES* attributes = security.Attributes();
    if (!attributes) return -1;
    char name[64];
    MailslotName(key, name);
    HANDLE handle = CreateMailslotA(name, kOBQueueMaxMessage, kOBQueueReadTimeoutMs, attributes);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    auto queue = std::make_shared<Queue>();
    queue->handle = handle;
    std::lock_guard<std::mutex> hold(g_idMapLock);
    g_idMap[key] = queue;
    return key;
}

int msgsnd(int id, const void* message, size_t, int) {
    if (id < 0 || !message) return -1;
    HANDLE slot = OpenForSending(id);
    if (slot == INVALID_HANDLE_VALUE) return -1;
    DWORD written = 0;
    BOOL ok = WriteFile(slot, message, (DWORD)kOBQueueMessageSize, &written, nullptr);
    CloseHandle(slot);
    return ok && written == kOBQueueMessageSize ? 0 : -1;
}

long msgrcv(int id, void* message, size_t size, long, int flags) {
    if (id < 0 || !message) return -1;
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard<std::mutex> hold(g_idMapLock);
        auto entry = g_idMap.find(id);
        if (entry == g_idMap.end()) return -1;
        queue = entry->second;
        ++queue->readers;
    }
    long result = -1;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        // The handle stays open while this receive is counted as a reader.
        // A message larger than the queue's limit fails at the sender. One
        // that came through all the same (a system that does not enforce
        // the limit) is read whole into the roomy buffer and dropped, so it
        // cannot block the queue's head.
        BOOL read = ReadFile(queue->handle, buffer.data(), (DWORD)buffer.size(), &got, nullptr);
        if (read && got >= 4 && got <= kOBQueueMaxMessage) {
            int32_t type;
            std::memcpy(&type, buffer.data(), 4);
            std::memcpy(message, &type, 4);
            size_t text = got - 4 < size ? got - 4 : size;
            std::memcpy(static_cast<char*>(message) + 4, buffer.data() + 4, text);
            result = (long)text;
            break;
        }
        // A time-out, or a message too short or too long (dropped):
        // wait on while the queue exists.
        DWORD error = read ? ERROR_SUCCESS : GetLastError();
        if (!read && error != ERROR_SEM_TIMEOUT && error != WAIT_TIMEOUT) break;
        if (!read && (flags & IPC_NOWAIT)) {
            errno = ENOMSG;
            break;
        }
        std::lock_guard<std::mutex> hold(g_idMapLock);
        if (queue->removed) break;
    }
    {
        std::lock_guard<std::mutex> hold(g_idMapLock);
        --queue->readers;
    }
    g_readerLeft.notify_all();
    return result;
}

int msgctl(int id, int command, struct msqid_ds*) {
    if (id < 0 || command != IPC_RMID) return -1;
    std::unique_lock<std::mutex> hold(g_idMapLock);
    auto entry = g_idMap.find(id);
    if (entry == g_idMap.end()) return -1;
    std::shared_ptr<Queue> queue = entry->second;
    g_idMap.erase(entry);
    queue->removed = true;
    g_readerLeft.wait(hold, [&] { return queue->readers == 0; });
    CloseHandle(queue->handle);
    queue->handle = INVALID_HANDLE_VALUE;
    return 0;
}
