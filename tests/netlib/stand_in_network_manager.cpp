// A network library for tests: it delivers a manager that appends one line
// per call it receives to the file named by OB_NETLIB_LOG, so tests can check
// what the shell called and in which order.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main_network.h"

namespace {

// Leaves a trace of a network manager's life that a test can read back in order.
// OBCreateNetworkManager makes the object, takes the caller's reference and logs "create"; Start,
// Stop, Notify and the reserved slots then log a line each, and the Release that drops the last
// reference logs "release". AddRef, QueryInterface and other releases leave no line. The file is
// opened and closed for each line, so earlier lines survive a crash of the process, and without a
// usable path nothing is logged and the calls work as before.
void Log(const char* line) {
    const char* path = getenv("OB_NETLIB_LOG");
    if (!path || !*path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    fprintf(f, "%s\n", line);
    fclose(f);
}

class CStandInNetworkManager final : public IOBNetworkManager, public IOBNetworkEnvironmentNotify {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_INVALIDARG;
        // IUnknown is answered through the same base each time, because COM compares IUnknown
        // pointers to tell whether two interfaces belong to one object.
        if (iid == IID_IUnknown) return OBAnswerInterface<IOBNetworkManager>(this, out);
        if (iid == IID_IOBNetworkEnvironmentNotify) return OBAnswerInterface<IOBNetworkEnvironmentNotify>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after the delete.
        LONG n = InterlockedDecrement(&m_nRef);
        if (n == 0) {
            Log("release");
            delete this;
        }
        return (ULONG)n;
    }

    // Slots count from 3, after the three IUnknown methods. A call here leaves "slot3" in the log
    // and fails with E_NOTIMPL.
    HRESULT Reserved3() override { return Unexpected(3); }
    HRESULT Reserved4() override { return Unexpected(4); }
    HRESULT Reserved5() override { return Unexpected(5); }
    HRESULT Reserved6() override { return Unexpected(6); }
    HRESULT Reserved7() override { return Unexpected(7); }
    HRESULT Reserved8() override { return Unexpected(8); }
    HRESULT Reserved9() override { return Unexpected(9); }
    HRESULT Reserved10() override { return Unexpected(10); }
    HRESULT Reserved11() override { return Unexpected(11); }
    HRESULT Reserved12() override { return Unexpected(12); }
    HRESULT Reserved13() override { return Unexpected(13); }
    HRESULT Reserved14() override { return Unexpected(14); }
    HRESULT Reserved15() override { return Unexpected(15); }
    HRESULT Reserved16() override { return Unexpected(16); }
#ifdef _WIN32
    HRESULT Reserved17() override { return Unexpected(17); }
    HRESULT Reserved18() override { return Unexpected(18); }
#endif
    HRESULT Start() override { return Called(OB_NETWORK_START_SLOT); }
    HRESULT Stop() override { return Called(OB_NETWORK_START_SLOT + 1); }

#ifdef _WIN32
    HRESULT Notify(DWORD code, DWORD_PTR param1, DWORD_PTR param2, DWORD_PTR param3) override {
        char line[128];
        snprintf(line, sizeof line, "notify %u %lu %lu %lu", (unsigned)code, (unsigned long)param1,
                 (unsigned long)param2, (unsigned long)param3);
        Log(line);
        return S_OK;
    }
#else
    HRESULT Notify(DWORD code, DWORD_PTR param1, DWORD_PTR param2) override {
        // The longest line fits: 7 characters of text, 10 digits of code and twice a space with 20
        // digits make 59, plus the terminator.
        char line[96];
        snprintf(line, sizeof line, "notify %u %lu %lu", (unsigned)code, (unsigned long)param1,
                 (unsigned long)param2);
        Log(line);
        return S_OK;
    }
#endif

private:
    // Private, so that the object can end only through Release.
    ~CStandInNetworkManager() = default;
    HRESULT Called(int slot) {
        char line[32];
        snprintf(line, sizeof line, "slot%d", slot);
        Log(line);
        return S_OK;
    }
    HRESULT Unexpected(int slot) {
        Called(slot);
        return E_NOTIMPL;
    }
    LONG m_nRef = 0;
};

}  // namespace

#ifdef _WIN32
#define OB_NETLIB_EXPORT __attribute__((dllexport))
#else
#define OB_NETLIB_EXPORT __attribute__((visibility("default")))
#endif

extern "C" OB_NETLIB_EXPORT HRESULT OBCreateNetworkManager(IOBNetworkManager** out) {
    if (!out) return E_INVALIDARG;
    CStandInNetworkManager* manager = new CStandInNetworkManager;
    // The count starts at 0, so this is the reference the caller must release.
    manager->AddRef();
    *out = manager;
    Log("create");
    return S_OK;
}
