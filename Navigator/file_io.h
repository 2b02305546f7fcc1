// Byte source over a local file.
#pragma once

#include <cstdio>
#include <string>

#include "Navigator/OBMediaInterfaces.h"

class CFileIo : public IOBIo {
public:
    CFileIo() = default;
    virtual ~CFileIo();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open(IOBMediaEnvironment* env, const char* path, ULONG mode) override;
    HRESULT Close() override;
    HRESULT ReadSectors(uint64_t offset, BYTE* buffer, ULONG* length, void* reserved) override;
    HRESULT GetSize(uint64_t* size) override;

private:
    LONG m_nRef = 0;
    std::string m_path;
    FILE* m_file = nullptr;
};
