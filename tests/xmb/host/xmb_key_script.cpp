/*
 * Plays a list of text commands into the input manager as if they were typed or clicked. The
 * manager is handed over in Open, each ProcessInput call then runs one line through Run, and keys
 * and mouse events go out as raw records through OBDispatchInputRecord. The waiting commands block
 * inside that call, which holds back the lines after them. Failures go to the host's log and the
 * script carries on with its next line. After the last line the host is told to leave the input
 * manager and the provider answers E_FAIL.
 */
#include "xmb_key_script.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "OBInputCodes.h"
#include "xmb_host_manager.h"
#include "xmb_host_tracer.h"

CXmbKeyScript::CXmbKeyScript(CXmbHostMenuManager* host, std::vector<std::string> lines)
    : m_host(host), m_lines(std::move(lines)) {
    // Held until the destructor, so the host cannot go away while lines still run.
    m_host->AddRef();
}

CXmbKeyScript::~CXmbKeyScript() {
    if (m_mgr) m_mgr->Release();
    m_host->Release();
}

bool CXmbKeyScript::ReadLines(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) lines->push_back(line);
    return true;
}

std::string CXmbKeyScript::KeyRecord(const std::string& name) {
    static const std::map<std::string, unsigned char> kKeys = {
        {"Down", EInputCode_Down},     {"Up", EInputCode_Up},       {"Left", EInputCode_Left},
        {"Right", EInputCode_Right},   {"Enter", 13},               {"Escape", EInputCode_Escape},
        {"Back", EInputCode_Back},     {"Backspace", EInputCode_Backspace}, {"F1", EInputCode_F1},
    };
    static const std::map<std::string, unsigned char> kModifiers = {
        {"Shift+", EInputModifier_Shift}, {"Ctrl+", EInputModifier_Control}, {"Alt+", EInputModifier_Alt}};
    std::string key = name;
    unsigned char modifiers = 0;
    // Passes repeat until one strips nothing, so prefixes may come in any order: Shift+Alt+Up
    // loses Shift+ in the first pass and Alt+ in the second. A name must be longer than the
    // prefix, which leaves a key to look up.
    for (bool found = true; found;) {
        found = false;
        for (const auto& m : kModifiers)
            if (key.size() > m.first.size() && key.compare(0, m.first.size(), m.first) == 0) {
                modifiers |= m.second;
                key = key.substr(m.first.size());
                found = true;
            }
    }
    unsigned char code;
    auto it = kKeys.find(key);
    if (it != kKeys.end())
        code = it->second;
    else if (key.size() == 1)
        code = (unsigned char)key[0];
    else
        return std::string();
    // The modifier byte is zero for a plain key, so the record has to travel as three bytes of
    // data, not as a C string.
    return std::string{(char)code, (char)modifiers, 0};
}

HRESULT STDMETHODCALLTYPE CXmbKeyScript::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBInputProvider || iid == IID_IUnknown) return OBAnswerInterface<IOBInputProvider>(this, out);
    return E_NOINTERFACE;
}

HRESULT CXmbKeyScript::Open(IOBInputManager* mgr) {
    // Adding before releasing keeps the manager alive when Open gets the same one again.
    if (mgr) mgr->AddRef();
    if (m_mgr) m_mgr->Release();
    m_mgr = mgr;
    return S_OK;
}

HRESULT CXmbKeyScript::Close() {
    IOBInputManager* mgr = m_mgr;
    m_mgr = nullptr;
    if (mgr) mgr->Release();
    return S_OK;
}

void CXmbKeyScript::Run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty() || command[0] == '#') return;
    if (command == "wait") {
        unsigned long clocks = 0;
        words >> clocks;
        if (!m_host->Tracer()->WaitClocks(clocks)) m_host->Log("script: the clock stopped");
    } else if (command == "sleep") {
        int ms = 0;
        words >> ms;
        usleep((useconds_t)ms * 1000);
    } else if (command == "waitlog") {
        std::string text;
        std::getline(words >> std::ws, text);
        if (!m_host->WaitForLog(text, 60000)) m_host->Log("script: no log line with " + text);
    } else if (command == "say") {
        std::string text;
        std::getline(words >> std::ws, text);
        m_host->Log(text);
    } else if (command == "dump") {
        std::string name;
        words >> name;
        if (!m_host->Tracer()->Dump(name)) m_host->Log("script: dump " + name + " failed");
    } else if (command == "click" || command == "wheel") {
        SOBIPMouseEvent event;
        memset(&event, 0, sizeof event);
        if (command == "click") {
            event.type = EInputCode_Click;
            words >> event.x >> event.y;
        } else {
            event.type = EInputCode_Wheel;
            words >> event.wheel;
        }
        OBDispatchInputRecord(m_mgr, reinterpret_cast<const char*>(&event));
    } else if (command == "browse") {
        std::string path;
        words >> path;
        m_host->Log("browse " + path + (SUCCEEDED(m_host->BrowseCurrent(path.c_str())) ? " ok" : " failed"));
    } else if (command == "quit") {
        // ProcessInput has already counted this line when Run starts, so the jump to the end
        // stands and the next call takes the ending.
        m_next = m_lines.size();
    } else {
        std::string record = KeyRecord(command);
        if (record.empty())
            m_host->Log("script: unknown key " + command);
        else
            OBDispatchInputRecord(m_mgr, record.data());
    }
}

HRESULT CXmbKeyScript::ProcessInput() {
    if (m_next < m_lines.size()) {
        // Without a manager the line is not used up; it waits for a later call.
        if (m_mgr) Run(m_lines[m_next++]);
        return S_OK;
    }
    if (!m_bEnded) {
        m_bEnded = true;
        m_host->Log("script: end");
        m_host->LeaveInputManager();
    }
    return E_FAIL;
}
