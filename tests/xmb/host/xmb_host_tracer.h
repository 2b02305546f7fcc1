// A graphic object that the universe clocks after every other one: it counts
// the render clocks, logs each category's and item's rectangle and alpha per
// clock when tracing, and writes the screen into a PPM file on request.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "OBGraphic.h"

class CXmbHostTracer : public IOBGraphicObject {
public:
    // `report` writes the trace of one clock (called on the render thread).
    explicit CXmbHostTracer(std::function<void(unsigned long clock)> report);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()
    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override;
    HRESULT LeaveUniverse() override;
    float GetDepth() override { return 1000.0f; }
    HRESULT Clock() override;
    HRESULT Draw(IDirectFBSurface*, const DFBRectangle*) override { return S_OK; }
    HRESULT GetRect(DFBRectangle* out) override;

    void SetTrace(bool trace) { m_bTrace = trace; }
    void SetDumpFolder(const std::string& folder) { m_dumpFolder = folder; }
    unsigned long ClockCount();
    // Waits until `clocks` more clocks have run; false when the universe
    // stopped clocking for five seconds.
    bool WaitClocks(unsigned long clocks);
    // Writes the screen as it was last drawn into DIR/NAME.ppm at the next
    // clock and waits for it; false without a dump folder or on failure.
    bool Dump(const std::string& name);

protected:
    virtual ~CXmbHostTracer();

private:
    bool WriteScreen(const std::string& path);

    LONG m_nRef = 0;
    IOBGraphicUniverse* m_pUniverse = nullptr;
    std::function<void(unsigned long)> m_report;
    bool m_bTrace = false;
    std::string m_dumpFolder;
    std::mutex m_mutex;
    std::condition_variable m_tick;
    unsigned long m_clock = 0;
    std::deque<std::string> m_dumps;
    unsigned long m_dumpsDone = 0, m_dumpsAsked = 0;
    bool m_lastDumpOk = false;
};
