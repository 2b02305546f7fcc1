// A modal message box that another thread can end: the box is shown under a
// hidden host widget, and ending destroys the host (and so the box) and wakes
// the box's input loop. Also the style checks and names of message boxes.
#pragma once

#include <atomic>
#include <mutex>

#include "OBXmbGuiManager.h"
#include "TavletCore.h"

class COBModalBox {
public:
    explicit COBModalBox(IOBXmbGuiManager* mgr);
    ~COBModalBox();
    COBModalBox(const COBModalBox&) = delete;
    COBModalBox& operator=(const COBModalBox&) = delete;

    // Shows the box (over `parent`, which may be null) and blocks until a
    // button is chosen or End is called (then the result is
    // ETMBResult_Cancel). E_INVALIDARG for an unknown style, E_FAIL when the
    // box cannot be built or was ended before.
    HRESULT Run(const char* title, const char* message, DWORD style, ITavlet* parent,
                ETavletMessageBoxResult* result);
    // From any thread: ends the running box; a later Run returns at once.
    // Call again until IsRunning is false: the wake-up may reach another
    // reader of the input provider first.
    void End();
    bool IsRunning() const { return m_bRunning.load(); }

private:
    IOBXmbGuiManager* m_mgr;
    std::mutex m_lock;
    ITavlet* m_host = nullptr;
    bool m_bEnded = false;
    std::atomic<bool> m_bRunning{false};
};

// Ends `box` and waits (polling, up to `timeoutMs`) until its Run returned.
bool OBEndModalBox(COBModalBox* box, int timeoutMs);

// The button set (low four bits) and the default button (bits 8 to 11) of a
// style; other bits mean nothing to a box.
DWORD OBMessageBoxStyleBits(DWORD style);
// True for a button set of 0 to 5 whose default button is one of its
// buttons; bits outside those two fields are ignored.
bool OBIsKnownMessageBoxStyle(DWORD style);
// "ok", "okcancel", "abortretryignore", "yesnocancel", "yesno" and
// "retrycancel"; false for any other name.
bool OBMessageBoxStyleFromName(const char* name, DWORD* style);
