/*
 * Reads a local file by offset through a 64 KB read-ahead window. ReadSectors copies what the
 * window holds, refills it through ReadFile for small requests and bypasses it for large ones.
 * Open and Close both leave the window empty, so bytes of an earlier file are not served for a new
 * one.
 */
#include "file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "OBMediaFactories.h"
#include "Navigator/OBMediaFactory.h"

namespace {
const size_t kReadAhead = 64 * 1024;
}  // namespace

CFileIo::~CFileIo() { Close(); }

HRESULT STDMETHODCALLTYPE CFileIo::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_IOBIo) return OBAnswerInterface<IOBIo>(this, out);
    return E_NOINTERFACE;
}

HRESULT CFileIo::Open(IOBMediaEnvironment*, const char* path, ULONG) {
    // A null path returns before Close, so a file already open stays open.
    if (!path) return E_FAIL;
    Close();
    m_path = path;
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return E_FAIL;
    struct stat st;
    m_nSize = fstat(m_fd, &st) == 0 && st.st_size > 0 ? (uint64_t)st.st_size : 0;
    m_vxAhead.resize(kReadAhead);
    return S_OK;
}

HRESULT CFileIo::Close() {
    if (m_fd < 0) return S_FALSE;
    ::close(m_fd);
    m_fd = -1;
    m_nAheadLength = 0;
    std::vector<BYTE>().swap(m_vxAhead);
    return S_OK;
}

int64_t CFileIo::ReadFile(uint64_t offset, BYTE* buffer, size_t length) {
    size_t got = 0;
    while (got < length) {
        // pread takes its offset explicitly, so no file position has to be kept between calls. It
        // may return less than asked, hence the loop until the end of the file.
        ssize_t n = pread(m_fd, buffer + got, length - got, (off_t)(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return got ? (int64_t)got : -1;
        if (n == 0) break;
        got += (size_t)n;
    }
    return (int64_t)got;
}

HRESULT CFileIo::ReadSectors(uint64_t offset, BYTE* buffer, ULONG* length, void*) {
    if (m_fd < 0 || !length || (!buffer && *length)) return E_FAIL;
    // Keeps offset plus length within the signed 64-bit range, so the sums below cannot wrap.
    if (offset > (uint64_t)INT64_MAX - *length) {
        *length = 0;
        return E_FAIL;
    }
    size_t wanted = *length, done = 0;
    *length = 0;
    while (done < wanted) {
        const uint64_t at = offset + done;
        // A request may straddle the window: 300 bytes at 65436, with the window at 0, take 100
        // bytes here, then a refill at 65536 gives the other 200.
        if (at >= m_nAheadOffset && at < m_nAheadOffset + m_nAheadLength) {
            size_t from = (size_t)(at - m_nAheadOffset);
            size_t n = std::min(wanted - done, m_nAheadLength - from);
            std::memcpy(buffer + done, m_vxAhead.data() + from, n);
            done += n;
            continue;
        }
        // Large reads go straight into the caller's buffer.
        const size_t asked = wanted - done;
        const bool direct = asked >= kReadAhead;
        int64_t got = direct ? ReadFile(at, buffer + done, asked) : ReadFile(at, m_vxAhead.data(), kReadAhead);
        if (got < 0) {
            // An error after some bytes were copied still succeeds with the short count; the next
            // read meets the error at its own start.
            if (done == 0) return E_FAIL;
            break;
        }
        if (direct) {
            done += (size_t)got;
            break;  // a short read is the end of the file
        }
        m_nAheadOffset = at;
        m_nAheadLength = (size_t)got;
        if (got == 0) break;
    }
    *length = (ULONG)done;
    return S_OK;
}

HRESULT CFileIo::GetSize(uint64_t* size) {
    if (m_fd < 0 || !size) return E_FAIL;
    *size = m_nSize;
    return S_OK;
}

HRESULT CreateFileIo(REFIID iid, void** out) { return OBCreateMediaObject<CFileIo>(iid, out); }
