// The two widgets of the test host: a label at the bottom of the screen
// that logs the messages it gets (the tree item's focus hand-off), and the
// photo viewer that receives the picture show, logs it and shows the chosen
// line of the playlist full-screen with the photo object.
#pragma once

#include <mutex>
#include <string>

#include "OBInput.h"
#include "Tavlet.h"

class CXmbHostMenuManager;
class COBPhoto;

class CXmbLogWidget : public ITavletCallback {
public:
    CXmbLogWidget(CXmbHostMenuManager* host, const char* name) : m_host(host), m_name(name) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

protected:
    virtual ~CXmbLogWidget() = default;

private:
    LONG m_nRef = 0;
    CXmbHostMenuManager* m_host;  // the host outlives its widgets
    std::string m_name;
};

// Keys while a picture shows: Up zooms in, Down out, Enter fits, Right and
// Left turn it, Escape or Back ends the show.
class CXmbViewer : public ITavletCallback, public IOBInputConsumer {
public:
    explicit CXmbViewer(CXmbHostMenuManager* host) : m_host(host) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR param2) override;

    HRESULT AttachInputManager(IOBInputManager* mgr) override;
    HRESULT ReleaseInputManager() override;
    HRESULT Process(const char* record) override;
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    HRESULT LeaveInputManager() override;

    // The picture shown, with one reference, or null.
    COBPhoto* Photo();
    // Ends a show that still runs.
    void Stop();

protected:
    virtual ~CXmbViewer();

private:
    void Show(int line, const char* folder);

    LONG m_nRef = 0;
    CXmbHostMenuManager* m_host;
    IOBInputManager* m_mgr = nullptr;
    std::mutex m_mutex;
    COBPhoto* m_photo = nullptr;
};
