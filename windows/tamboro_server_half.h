// What only the Windows programs' command server has: it is the system-event
// console, reference-counted (the start-up, the environment's registration
// and each message-box launcher hold references), and its message boxes are
// this program started again.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "OBSystemEvent.h"

static_assert(sizeof(STamboroMsg) == 260, "one mailslot message");

class CTamboroServerHalf : public ISystemEventConsole {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT RegisterTavlet(ITavlet* tavlet) override;
    HRESULT UnregisterTavlet(ITavlet* tavlet) override;

    // The program a message box starts, this program by default. Only the
    // command line's own options follow it.
    void SetMessageBoxProgram(const std::string& path) { m_boxProgram = path; }
    // The command line that shows the box of a type-4 request.
    std::string MessageBoxCommandLine(const STamboroMsg& msg) const;

protected:
    CTamboroServerHalf();
    // The last Release destroys the whole server.
    virtual ~CTamboroServerHalf() = default;

    LONG m_nRef = 0;
    std::string m_boxProgram;
    std::atomic<int> m_nOpenBoxes{0};
    std::mutex m_tavletLock;  // guards m_vxEventTavlets only; never held while a widget is called
    std::vector<ITavlet*> m_vxEventTavlets;
};
