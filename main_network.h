// The outside network library: its entry point and the two interfaces the
// shell uses of it. The shell calls only the slots named here; the
// placeholders keep the slot positions of the library's table, which has two
// more of them in the Windows programs' edition.
#pragma once

#include <string>

#include "OBGuids.h"
#include "OBUnknown.h"

// Slots 3 to 16 of the library's table, the same in every edition.
struct IOBNetworkReservedSlots : IUnknown {
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
};

// This build's edition: the slots before Start (IOBNetworkEditionSlots), the
// notification, the library's file and the shutdown code.
#include "main_network_edition.h"

struct IOBNetworkManager : IOBNetworkEditionSlots {
    // Slot OB_NETWORK_START_SLOT: once after creation.
    virtual HRESULT Start() = 0;
    // The next slot: once before the last Release.
    virtual HRESULT Stop() = 0;
};

#define OB_NETWORK_ENTRY "OBCreateNetworkManager"

typedef HRESULT (*PFNOBCreateNetworkManager)(IOBNetworkManager** out);

// The library and its manager for the run of a program.
class COBNetworkLibrary {
public:
    COBNetworkLibrary() = default;
    ~COBNetworkLibrary();
    COBNetworkLibrary(const COBNetworkLibrary&) = delete;
    COBNetworkLibrary& operator=(const COBNetworkLibrary&) = delete;

    // Loads the library at `path`, creates its manager and starts it. A
    // library that does not load is one line on the standard output naming
    // where the start-up asked for it (`source`, `line`, `function`); one
    // without the entry point is one line too. The program goes on without
    // a manager in both cases.
    void Load(const char* path, const char* source, int line, const char* function);
    // The manager, or null.
    IOBNetworkManager* Manager() const { return m_manager; }
    // Tells a manager that has the notification interface that the shell
    // shuts down.
    void NotifyShutdown();
    // Stops the manager and releases it.
    void Stop();
    // Stops a manager still there and unloads the library.
    void Unload();

private:
    void* m_library = nullptr;
    IOBNetworkManager* m_manager = nullptr;
};
