/*
 * Counts render clocks and, from inside the clock call, reports traces and saves the screen as
 * picture files. Clock runs the cycle: it advances the count, takes at most one queued dump,
 * writes it and wakes the waiters. WaitClocks and Dump block on that wake-up, so they need a
 * universe that keeps clocking, and Dump also needs a folder set beforehand. The count, the queue
 * and the dump results share one mutex.
 */
#include "xmb_host_tracer.h"

#include <chrono>
#include <cstdio>

#include "ob_graphic_universe.h"

CXmbHostTracer::CXmbHostTracer(std::function<void(unsigned long)> report) : m_report(std::move(report)) {}

CXmbHostTracer::~CXmbHostTracer() {
    if (m_pUniverse) m_pUniverse->Release();
}

HRESULT STDMETHODCALLTYPE CXmbHostTracer::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicObject || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicObject>(this, out);
    return E_NOINTERFACE;
}

HRESULT CXmbHostTracer::JoinUniverse(IOBGraphicUniverse* universe) {
    // The new reference is taken before the old one is dropped, so joining the same universe again
    // cannot free it in between.
    if (universe) universe->AddRef();
    if (m_pUniverse) m_pUniverse->Release();
    m_pUniverse = universe;
    return S_OK;
}

HRESULT CXmbHostTracer::LeaveUniverse() {
    IOBGraphicUniverse* universe = m_pUniverse;
    m_pUniverse = nullptr;
    if (universe) universe->Release();
    return S_OK;
}

HRESULT CXmbHostTracer::GetRect(DFBRectangle* out) {
    if (!out) return E_INVALIDARG;
    *out = {0, 0, 0, 0};
    return S_OK;
}

bool CXmbHostTracer::WriteScreen(const std::string& path) {
    auto* impl = static_cast<COBGraphicUniverse*>(m_pUniverse);
    if (!impl || !impl->GetWindow()) return false;
    IDirectFBSurface* screen = nullptr;
    if (impl->GetWindow()->GetSurface(impl->GetWindow(), &screen) != DFB_OK) return false;
    int w = 0, h = 0;
    screen->GetSize(screen, &w, &h);
    void* data = nullptr;
    int pitch = 0;
    bool ok = false;
    // Before this cycle draws: the buffer holds the last frame whole.
    if (screen->Lock(screen, DSLF_READ, &data, &pitch) == DFB_OK) {
        if (FILE* file = fopen(path.c_str(), "wb")) {
            fprintf(file, "P6\n%d %d\n255\n", w, h);
            for (int y = 0; y < h; ++y) {
                // The pitch is in bytes, so the row address is computed on a char pointer before
                // the cast to 32-bit pixels.
                const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + y * pitch);
                for (int x = 0; x < w; ++x) {
                    // Red sits in bits 16 to 23 and the top byte is dropped: 0x00FF8040 is written
                    // as 255, 128, 64.
                    unsigned char rgb[3] = {(unsigned char)(row[x] >> 16), (unsigned char)(row[x] >> 8),
                                            (unsigned char)row[x]};
                    fwrite(rgb, 1, 3, file);
                }
            }
            ok = fclose(file) == 0;
        }
        screen->Unlock(screen);
    }
    screen->Release(screen);
    return ok;
}

HRESULT CXmbHostTracer::Clock() {
    unsigned long clock;
    std::string dump;
    {
        // The lock covers only the count and the queue; the report and the file writing below run
        // without it, so ClockCount is not held up by them.
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = ++m_clock;
        if (!m_dumps.empty()) {
            dump = m_dumps.front();
            m_dumps.pop_front();
        }
    }
    if (m_bTrace && m_report) m_report(clock);
    if (!dump.empty()) {
        bool ok = WriteScreen(m_dumpFolder + "/" + dump + ".ppm");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastDumpOk = ok;
        ++m_dumpsDone;
    }
    m_tick.notify_all();
    return S_FALSE;
}

unsigned long CXmbHostTracer::ClockCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clock;
}

bool CXmbHostTracer::WaitClocks(unsigned long clocks) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const unsigned long until = m_clock + clocks;
    while (m_clock < until) {
        // The five seconds start again after each clock seen. From clock 40 with 3 asked, the loop
        // ends at 43 and may take longer than five seconds in total.
        unsigned long before = m_clock;
        if (!m_tick.wait_for(lock, std::chrono::seconds(5), [&] { return m_clock != before; })) return false;
    }
    return true;
}

bool CXmbHostTracer::Dump(const std::string& name) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_dumpFolder.empty()) return false;
    m_dumps.push_back(name);
    // Dumps are served in queue order, one per clock, so the ticket is reached when this request
    // is done: with two pending from the start, tickets 1 and 2 finish on successive clocks.
    const unsigned long ticket = ++m_dumpsAsked;
    bool done = m_tick.wait_for(lock, std::chrono::seconds(10), [&] { return m_dumpsDone >= ticket; });
    return done && m_lastDumpOk;
}
