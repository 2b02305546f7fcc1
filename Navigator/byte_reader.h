// Random access to the bytes of a media file, as the format parsers and the
// tag readers see it; the byte-order reads of the fields they find are
// ob_byte_order.h's. The
// navigators wrap their byte source in one; the tag readers read their file
// through the block-buffered form; tests and the fuzzers use the in-memory
// form.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "OBResult.h"
#include "OBTypes.h"
#include "ob_byte_order.h"

class COBByteReader {
public:
    virtual ~COBByteReader() {}
    // Reads up to *length bytes at offset; *length becomes the count read
    // (short or 0 at the end of the data). A failure result means the source
    // could not be read at all.
    virtual HRESULT ReadAt(uint64_t offset, BYTE* buffer, ULONG* length) = 0;
    virtual uint64_t Size() = 0;

    // True only when all `length` bytes were read.
    bool ReadExact(uint64_t offset, void* buffer, ULONG length) {
        ULONG got = length;
        return SUCCEEDED(ReadAt(offset, static_cast<BYTE*>(buffer), &got)) && got == length;
    }
};

class CMemoryByteReader : public COBByteReader {
public:
    CMemoryByteReader(const BYTE* data, size_t size) : m_pData(data), m_nSize(size) {}
    HRESULT ReadAt(uint64_t offset, BYTE* buffer, ULONG* length) override {
        if (offset >= m_nSize) {
            *length = 0;
            return S_OK;
        }
        uint64_t left = m_nSize - offset;
        if (*length > left) *length = (ULONG)left;
        std::memcpy(buffer, m_pData + offset, *length);
        return S_OK;
    }
    uint64_t Size() override { return m_nSize; }

private:
    const BYTE* m_pData;
    size_t m_nSize;
};

// A file read through one block of it held in memory: the tag readers read
// small fields near one another, and a seek of standard I/O drops its
// buffer, so each read would otherwise cost a seek and a whole buffer.
class COBFileByteReader : public COBByteReader {
public:
    // `file` stays the caller's; its own buffering is switched off, so this
    // must come before any read of it.
    COBFileByteReader(FILE* file, uint64_t fileSize);

    // *length is the count copied in every case; the result fails only when
    // the file gave nothing where it should have.
    HRESULT ReadAt(uint64_t offset, BYTE* buffer, ULONG* length) override;
    uint64_t Size() override { return m_fileSize; }

    COBFileByteReader(const COBFileByteReader&) = delete;
    COBFileByteReader& operator=(const COBFileByteReader&) = delete;

private:
    // Loads the block that holds `at`; false when the file cannot give it.
    bool Load(uint64_t at);

    FILE* m_file;
    uint64_t m_fileSize;
    uint64_t m_blockStart = 0;
    size_t m_blockLength = 0;
    BYTE m_block[8192];
};

// One regular file opened for the tag readers: its size taken once and every
// read through one block-buffered reader, so that the readers of a file share
// one open of it.
class COBReadFile {
public:
    explicit COBReadFile(const char* path);
    ~COBReadFile();

    // Null when the file could not be opened or is not a regular file.
    COBFileByteReader* Reader() { return m_reader.get(); }
    // Why the file could not be read: the error of opening it, EISDIR for a
    // folder; 0 when it was opened.
    int OpenError() const { return m_error; }

    COBReadFile(const COBReadFile&) = delete;
    COBReadFile& operator=(const COBReadFile&) = delete;

private:
    FILE* m_file = nullptr;
    int m_error = 0;
    std::unique_ptr<COBFileByteReader> m_reader;
};
