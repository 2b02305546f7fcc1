/*
 * Hands out one body in successive pieces from a source fixed by the constructor: a private file
 * handle, a shared reader or bytes held in memory. Read picks the source and keeps m_nTagCount as
 * the count of bytes still to come.
 */
#include "id3frame.h"

#include <cstring>

#include "byte_reader.h"

CId3Frame::CId3Frame(const char* strFileName, int nTagStart, int nTagSize, bool bIsId3V2)
    : m_nTagStart(nTagStart), m_nTagSize(nTagSize), m_nTagCount(nTagSize) {
    m_pFile = std::fopen(strFileName, "rb");
    if (m_pFile && std::fseek(m_pFile, (long)nTagStart + (bIsId3V2 ? 10 : 0), SEEK_SET) != 0) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

CId3Frame::CId3Frame(COBByteReader& reader, int nTagStart, int nTagSize, bool bIsId3V2)
    : m_nTagStart(nTagStart), m_nTagSize(nTagSize), m_nTagCount(nTagSize), m_reader(&reader),
      m_ulBodyStart((ULONG)nTagStart + (bIsId3V2 ? 10 : 0)) {}

CId3Frame::CId3Frame(const std::string& strBody, int nTagStart)
    : m_nTagStart(nTagStart), m_nTagSize((int)strBody.size()), m_nTagCount((int)strBody.size()),
      m_strBody(strBody), m_bInMemory(true) {}

CId3Frame::~CId3Frame() {
    if (m_pFile) std::fclose(m_pFile);
}

void CId3Frame::Read(unsigned char* pTag, unsigned int nSize) {
    // The test for a count of zero or less must come before the unsigned casts below, which would
    // turn a negative count into a huge limit.
    if (m_nTagCount <= 0 || (!m_pFile && !m_bInMemory && !m_reader)) return;
    size_t want = nSize < (unsigned)m_nTagCount ? nSize : (unsigned)m_nTagCount;
    size_t got = want;
    // Bytes already delivered: with a size of 50 and 20 left, the next piece starts at 30.
    const ULONG done = (ULONG)(m_nTagSize - m_nTagCount);
    if (m_bInMemory) {
        std::memcpy(pTag, m_strBody.data() + done, want);
    } else if (m_reader) {
        ULONG length = (ULONG)want;
        m_reader->ReadAt(m_ulBodyStart + done, pTag, &length);
        got = length;
    } else {
        got = std::fread(pTag, 1, want, m_pFile);
    }
    // Only bytes that arrived are taken off, so after a short read the rest still counts as
    // unread.
    m_nTagCount -= (int)got;
}

void CId3Frame::Close() { delete this; }
