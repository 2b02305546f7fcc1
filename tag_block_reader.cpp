/*
 * Answers reads at any offset from a block of up to 8192 bytes, seeking and refilling when the
 * wanted offset falls outside it; a read longer than the block loops over several.
 */
#include "tag_block_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

COBTagBlockReader::COBTagBlockReader(FILE* file, uint64_t fileSize) : m_file(file), m_fileSize(fileSize) {
    if (m_file) std::setvbuf(m_file, nullptr, _IONBF, 0);
}

size_t COBTagBlockReader::ReadAt(uint64_t offset, void* buffer, size_t size) {
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size && m_file) {
        const uint64_t at = offset + done;
        if (at >= m_fileSize) break;
        if (at < m_blockStart || at >= m_blockStart + m_blockLength) {
            // Near the end, take the block that ends with the file: the tags
            // there are read backwards.
            uint64_t start = at;
            // For a 10000-byte file and a read at 9000, the block starts at 1808 and reaches the
            // end.
            if (m_fileSize - at < sizeof m_block) start = m_fileSize > sizeof m_block ? m_fileSize - sizeof m_block : 0;
            if (start > (uint64_t)LONG_MAX || std::fseek(m_file, (long)start, SEEK_SET) != 0) break;
            m_blockStart = start;
            m_blockLength = std::fread(m_block, 1, sizeof m_block, m_file);
            // A short read can miss the wanted offset; stopping here keeps the length below from
            // underflowing.
            if (at >= m_blockStart + m_blockLength) break;
        }
        size_t n = (size_t)std::min<uint64_t>(size - done, m_blockStart + m_blockLength - at);
        std::memcpy(out + done, m_block + (at - m_blockStart), n);
        done += n;
    }
    return done;
}
