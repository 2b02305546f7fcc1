// Byte source over a local file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Navigator/OBMediaInterfaces.h"

class CFileIo : public IOBIo {
public:
    CFileIo() = default;
    virtual ~CFileIo();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open(IOBMediaEnvironment* env, const char* path, ULONG mode) override;
    HRESULT Close() override;
    HRESULT ReadSectors(uint64_t offset, BYTE* buffer, ULONG* length, void* reserved) override;
    HRESULT GetSize(uint64_t* size) override;

private:
    // Reads up to `length` bytes at `offset` from the file itself; -1 on an error before any byte.
    int64_t ReadFile(uint64_t offset, BYTE* buffer, size_t length);

    LONG m_nRef = 0;
    std::string m_path;
    int m_fd = -1;
    uint64_t m_nSize = 0;  // taken when the file is opened
    // Read-ahead: the navigators read a few hundred bytes at a time, mostly in order.
    std::vector<BYTE> m_vxAhead;
    uint64_t m_nAheadOffset = 0;
    size_t m_nAheadLength = 0;
};
