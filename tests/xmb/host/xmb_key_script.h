// An input provider that plays a key script, one command a line:
//   a key name (Down, Up, Left, Right, Enter, Escape, Back, Backspace, F1,
//   or one character), optionally after "Shift+", "Ctrl+" or "Alt+";
//   click X Y (screen pixels), wheel N; wait N (render clocks);
//   sleep MS; say TEXT (logs it); waitlog TEXT (until the host logs it, a minute at most);
//   dump NAME (the screen into the dump folder); browse PATH (of the focused
//   category's current tree item); quit.
// At its end the host's console leaves the input manager, which ends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OBInput.h"

class CXmbHostMenuManager;

class CXmbKeyScript : public IOBInputProvider {
public:
    CXmbKeyScript(CXmbHostMenuManager* host, std::vector<std::string> lines);
    // The lines of the file; false when it cannot be read.
    static bool ReadLines(const std::string& path, std::vector<std::string>* lines);
    // The input record of a key name, or "" for an unknown name.
    static std::string KeyRecord(const std::string& name);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Open(IOBInputManager* mgr) override;
    HRESULT Close() override;
    HRESULT ProcessInput() override;
    BOOL IsBusy() override { return FALSE; }

protected:
    virtual ~CXmbKeyScript();

private:
    void Run(const std::string& line);

    LONG m_nRef = 0;
    CXmbHostMenuManager* m_host;
    IOBInputManager* m_mgr = nullptr;
    std::vector<std::string> m_lines;
    size_t m_next = 0;
    bool m_bEnded = false;
};
