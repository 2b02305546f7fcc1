/*
 * Hands out the bytes of one value in successive pieces, from a private file handle or from a
 * shared reader. Either way m_nTagUnReadSize limits each read to what is left of the value.
 */
#include "asf_frame.h"

#include "byte_reader.h"

CAsfFrame::CAsfFrame(const char* strFileName, int nTagStart, unsigned int nTagSize)
    : m_nTagStart(nTagStart), m_nTagSize(nTagSize), m_nTagUnReadSize(nTagSize) {
    // An empty value (offset -1) has nothing to read.
    if (nTagStart < 0) return;
    m_pFile = std::fopen(strFileName, "rb");
    if (m_pFile && std::fseek(m_pFile, nTagStart, SEEK_SET) != 0) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

CAsfFrame::CAsfFrame(COBByteReader& reader, int nTagStart, unsigned int nTagSize)
    : m_nTagStart(nTagStart), m_nTagSize(nTagSize), m_nTagUnReadSize(nTagSize) {
    if (nTagStart >= 0) m_reader = &reader;
}

CAsfFrame::~CAsfFrame() {
    if (m_pFile) std::fclose(m_pFile);
}

void CAsfFrame::Read(unsigned char* pBuf, unsigned int nSize) {
    if (m_nTagUnReadSize == 0 || (!m_pFile && !m_reader)) return;
    size_t want = nSize < m_nTagUnReadSize ? nSize : m_nTagUnReadSize;
    if (m_reader) {
        ULONG got = (ULONG)want;
        // The offset is worked out anew for each call: with start 100, size 8 and 6 bytes unread,
        // it reads at 102. The file handle below keeps its own position.
        m_reader->ReadAt((uint64_t)m_nTagStart + (m_nTagSize - m_nTagUnReadSize), pBuf, &got);
        m_nTagUnReadSize -= got;
        return;
    }
    m_nTagUnReadSize -= (unsigned)std::fread(pBuf, 1, want, m_pFile);
}

void CAsfFrame::Close() { delete this; }
