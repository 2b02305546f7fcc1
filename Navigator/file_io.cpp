#include "file_io.h"

#include <sys/types.h>

#include <cstdint>

#include "OBMediaFactories.h"
#include "Navigator/OBMediaFactory.h"

CFileIo::~CFileIo() { Close(); }

HRESULT CFileIo::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_IOBIo) return OBAnswerInterface<IOBIo>(this, out);
    return E_NOINTERFACE;
}

HRESULT CFileIo::Open(IOBMediaEnvironment*, const char* path, ULONG) {
    if (!path) return E_FAIL;
    Close();
    m_path = path;
    m_file = std::fopen(path, "rb");
    return m_file ? S_OK : E_FAIL;
}

HRESULT CFileIo::Close() {
    if (!m_file) return S_FALSE;
    std::fclose(m_file);
    m_file = nullptr;
    return S_OK;
}

HRESULT CFileIo::ReadSectors(uint64_t offset, BYTE* buffer, ULONG* length, void*) {
    if (!m_file || !length || (!buffer && *length)) return E_FAIL;
    if (offset > (uint64_t)INT64_MAX || fseeko(m_file, (off_t)offset, SEEK_SET) != 0) {
        *length = 0;
        return E_FAIL;
    }
    if (*length == 0) return S_OK;
    size_t got = std::fread(buffer, 1, *length, m_file);
    *length = (ULONG)got;
    if (got == 0) {
        bool atEnd = std::feof(m_file) != 0;
        std::clearerr(m_file);
        return atEnd ? S_OK : E_FAIL;
    }
    return S_OK;
}

HRESULT CFileIo::GetSize(uint64_t* size) {
    if (!m_file || !size) return E_FAIL;
    if (fseeko(m_file, 0, SEEK_END) != 0) return E_FAIL;
    off_t end = ftello(m_file);
    if (end < 0) return E_FAIL;
    *size = (uint64_t)end;
    return S_OK;
}

HRESULT CreateFileIo(REFIID iid, void** out) { return OBCreateMediaObject<CFileIo>(iid, out); }
