// Reads of a tag reader from its file through one block of the file held
// in memory: tag readers read small fields near one another, and a seek of
// standard I/O drops its buffer, so each read would otherwise cost a seek
// and a whole buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class COBTagBlockReader {
public:
    // `file` stays the caller's; its own buffering is switched off, so this
    // must come before any read of it.
    COBTagBlockReader(FILE* file, uint64_t fileSize);

    // Copies up to `size` bytes at `offset`; returns the count copied (short
    // at the end of the file or on a read error).
    size_t ReadAt(uint64_t offset, void* buffer, size_t size);

    COBTagBlockReader(const COBTagBlockReader&) = delete;
    COBTagBlockReader& operator=(const COBTagBlockReader&) = delete;

private:
    FILE* m_file;
    uint64_t m_fileSize;
    uint64_t m_blockStart = 0;
    size_t m_blockLength = 0;
    unsigned char m_block[8192];
};
