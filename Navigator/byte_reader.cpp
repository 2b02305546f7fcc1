/*
 * Serves random-access reads of a file from one in-memory block. ReadAt copies from the block and
 * calls Load when the next byte lies outside it; COBReadFile opens the file, makes that reader for
 * regular files only and closes the file last.
 */
#include "byte_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

COBFileByteReader::COBFileByteReader(FILE* file, uint64_t fileSize) : m_file(file), m_fileSize(fileSize) {
    if (m_file) std::setvbuf(m_file, nullptr, _IONBF, 0);
}

bool COBFileByteReader::Load(uint64_t at) {
    // Near the end, take the block that ends with the file: the tags there
    // are read backwards.
    uint64_t start = at;
    // ReadAt passes only offsets below the file size, so the subtraction cannot wrap. With 10000
    // bytes and at = 9000, 1000 remain, so the block starts at 1808 and runs to the end.
    if (m_fileSize - at < sizeof m_block) start = m_fileSize > sizeof m_block ? m_fileSize - sizeof m_block : 0;
    if (start > (uint64_t)LONG_MAX || std::fseek(m_file, (long)start, SEEK_SET) != 0) return false;
    m_blockStart = start;
    m_blockLength = std::fread(m_block, 1, sizeof m_block, m_file);
    return at < m_blockStart + m_blockLength;
}

HRESULT COBFileByteReader::ReadAt(uint64_t offset, BYTE* buffer, ULONG* length) {
    const ULONG size = *length;
    *length = 0;
    while (*length < size) {
        const uint64_t at = offset + *length;
        if (at >= m_fileSize) break;
        if ((at < m_blockStart || at >= m_blockStart + m_blockLength) && (!m_file || !Load(at)))
            return *length == 0 ? E_FAIL : S_OK;
        ULONG n = (ULONG)std::min<uint64_t>(size - *length, m_blockStart + m_blockLength - at);
        std::memcpy(buffer + *length, m_block + (at - m_blockStart), n);
        *length += n;
    }
    return S_OK;
}

COBReadFile::COBReadFile(const char* path) {
    if (!path) return;
    m_file = std::fopen(path, "rb");
    if (!m_file) {
        m_error = errno;
        return;
    }
    struct stat st;
    const bool known = fstat(fileno(m_file), &st) == 0;
    if (known && S_ISDIR(st.st_mode)) m_error = EISDIR;
    if (known && S_ISREG(st.st_mode)) m_reader.reset(new COBFileByteReader(m_file, (uint64_t)st.st_size));
}

COBReadFile::~COBReadFile() {
    // The reader holds the same FILE pointer, so it goes before the file is closed.
    m_reader.reset();
    if (m_file) std::fclose(m_file);
}
