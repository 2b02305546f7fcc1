// The console part of every menu manager: the input consumer that owns the
// input thread and the provider it pumps, and the closed flag main waits on.
// The same family holds a small text menu, a console yes/no box and a
// provider that reads lines from standard input.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "OBInput.h"

// A consumer that takes every record; derived classes decide how to leave.
class COBBaseConsoleMenu : public IOBInputConsumer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT AttachInputManager(IOBInputManager* mgr) override;
    HRESULT ReleaseInputManager() override;
    HRESULT Process(const char* record) override;
    HRESULT OnFocus() override;
    HRESULT OnLostFocus() override;

protected:
    COBBaseConsoleMenu() = default;
    virtual ~COBBaseConsoleMenu();

    LONG m_nRef = 0;
    IOBInputManager* m_mgr = nullptr;
};

typedef enum _tagOBMB_TYPE { OBMBT_YESNO = 0, OBMBT_OK = 1 } OBMB_TYPE;
typedef enum _tagOBMB_RESULT {
    OBMB_YES = 0,
    OBMB_NO = 1,
    OBMB_OK = 2,
    OBMB_NOTOK = 3,
    OBMB_CANCEL = 4,
    OBMB_OTHERS = 5,
} OBMB_RESULT;

typedef struct _tagPLAYERSTATUS {
    int state;
} PLAYERSTATUS;

class COBConsoleMainInterface : public COBBaseConsoleMenu {
public:
    COBConsoleMainInterface() = default;

    HRESULT AttachInputManager(IOBInputManager* mgr) override;
    HRESULT ReleaseInputManager() override;
    HRESULT Process(const char* record) override;
    HRESULT OnFocus() override;
    HRESULT LeaveInputManager() override;

    BOOL IsClosed() const { return m_bClosed.load(); }
    void SetInputProvider(IOBInputProvider* provider);
    // Starts the input thread; a second call while one runs does nothing.
    HRESULT Start();
    // Joins the input thread; E_FAIL when that is impossible (called on the
    // input thread itself), in which case the thread is kept.
    HRESULT JoinInputThread();
    BOOL HasInputThread() const { return m_nThreadId.joinable(); }
    // Shows a modal yes/no or OK box on the console and pumps the provider on
    // the calling thread until it is answered.
    OBMB_RESULT OBConsoleMessageBox(const char* title, const char* message, OBMB_TYPE type);

    // Pause between rounds of the input thread whose ProcessInput failed.
    static constexpr unsigned kFailedInputBackoffMs = 200;

protected:
    virtual ~COBConsoleMainInterface();

private:
    void InputThread();
    IOBInputProvider* TakeProvider();  // one reference for the caller, or NULL

    std::atomic<BOOL> m_bClosed{TRUE};
    PLAYERSTATUS* m_status = nullptr;
    std::mutex m_providerLock;  // the provider is swapped while the thread pumps it
    IOBInputProvider* m_inputProvider = nullptr;
    std::thread m_nThreadId;
};

// The console yes/no box; it stays on the input stack until answered.
class COBMessageBox : public COBBaseConsoleMenu {
public:
    COBMessageBox(const char* title, const char* message, OBMB_TYPE type);

    HRESULT AttachInputManager(IOBInputManager* mgr) override;
    HRESULT ReleaseInputManager() override;
    HRESULT Process(const char* record) override;
    HRESULT OnFocus() override;
    HRESULT LeaveInputManager() override;

    BOOL IsClosed() const { return m_bMsgClosed.load(); }
    OBMB_RESULT GetResult() const { return m_input; }

private:
    std::string m_title;
    std::string m_msg;
    OBMB_TYPE m_type;
    std::atomic<BOOL> m_bMsgClosed{FALSE};
    OBMB_RESULT m_input = OBMB_OTHERS;
};

// Reads one line of standard input (or of the given stream) per round and
// gives it to the focused consumer.
class COBKeyboardInputProvider : public IOBInputProvider {
public:
    explicit COBKeyboardInputProvider(FILE* in = stdin) : m_in(in) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open(IOBInputManager* mgr) override;
    HRESULT Close() override;
    // E_FAIL at the end of the stream, so callers can back off.
    HRESULT ProcessInput() override;
    BOOL IsBusy() override { return m_keyFlag.load(); }

protected:
    virtual ~COBKeyboardInputProvider();

private:
    LONG m_nRef = 0;
    IOBInputManager* m_mgr = nullptr;
    std::atomic<BOOL> m_keyFlag{FALSE};
    FILE* m_in;
};
