#include "id3loader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "asf_format.h"
#include "util.h"

namespace {

const ULONG CHECK_LEN = 500;  // bytes of one search window
const ULONG MAX_CHECK = 100;  // window reloads before the search gives up
// Bodies kept in memory: texts and other small frames, up to a bound for the
// whole tag; larger ones (pictures) are read from the file when opened.
const ULONG HELD_BODY_MAX = 4096;
const ULONG HELD_TOTAL_MAX = 64 * 1024;

bool IsFrameIdChar(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Value of `count` decimal digits; false when any of them is not a digit.
bool ParseDigits(const unsigned char* p, int count, ULONG* value) {
    ULONG v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (ULONG)(p[i] - '0');
    }
    *value = v;
    return true;
}

// Leading decimal number of a text (0 when it begins otherwise).
ULONG LeadingNumber(const char* text) {
    ULONG v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        ULONG next = v * 10 + (ULONG)(*text - '0');
        if (next < v) return UINT32_MAX;
        v = next;
    }
    return v;
}

ULONG LessOrZero(ULONG a, ULONG b) { return a > b ? a - b : 0; }

// A file of PCM samples (a RIFF WAVE file of the PCM or extensible format)
// or an ASF file, from its first `got` bytes: its bytes can look like MPEG
// frame headers, and MP3 audio is neither.
bool IsWavOrAsf(const unsigned char* head, size_t got) {
    if (got >= 16 && OBAsfClassify(head) == ASF_Header) return true;
    if (got < 22 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVEfmt ", 8) != 0) return false;
    const uint16_t format = OBGetLE16(head + 20);
    return format == 1 || format == 0xFFFE;
}

}  // namespace

CId3Loader::CId3Loader(const char* pszFileName) : m_strFileName(pszFileName ? pszFileName : "") {
    if (!pszFileName) return;
    COBReadFile file(pszFileName);
    Load(file);
    // Frames opened later open the file anew.
    m_reader = nullptr;
}

CId3Loader::CId3Loader(COBReadFile& file) { Load(file); }

CId3Loader::~CId3Loader() = default;

void CId3Loader::Load(COBReadFile& file) {
    m_nOpenError = file.OpenError();
    COBByteReader* reader = file.Reader();
    // Offsets are 32-bit: larger files are left alone.
    if (!reader || reader->Size() > INT_MAX) return;
    m_reader = reader;
    m_ulFileSize = m_ulRealFileSize = (ULONG)reader->Size();
    m_ulPosition = 0;

    if (!ReadId3V2()) return;  // a tag larger than the file
    if (m_bIsFileValidId3V2) {
        ReadTrackLengthFrame();
        m_ulFileSize = LessOrZero(m_ulFileSize, m_ulId3V2Size);
    }
    ReadId3V1();
    ReadLyrics3V2();

    if (m_ulTrackLength == 0 && !m_bOtherFormat && CheckMp3File(m_ulId3V2Size)) {
        m_bIsFileValid = true;
        if (!CheckXing(m_ulId3V2Size)) m_ulTrackLength = m_ulFileSize / (ULONG)(m_header.nBitRate / 8);
    }
}

bool CId3Loader::ReadAt(ULONG offset, void* buf, size_t size) {
    ULONG got = (ULONG)size;
    m_reader->ReadAt(offset, static_cast<BYTE*>(buf), &got);
    m_ulPosition = offset + got;
    return got == size;
}

bool CId3Loader::ReadNext(void* buf, size_t size) { return ReadAt(m_ulPosition, buf, size); }

bool CId3Loader::ReadId3V2() {
    unsigned char head[22];
    ReadAt(0, head, sizeof head);
    const size_t got = m_ulPosition;  // bytes read from the start
    if (got < 3 || std::memcmp(head, "ID3", 3) != 0) {
        m_bOtherFormat = IsWavOrAsf(head, got);
        return true;
    }
    m_bIsFileValidId3V2 = m_bIsFileValid = true;
    unsigned char sizeBytes[4];
    if (got < 6 || !ReadAt(6, sizeBytes, 4)) return false;
    ULONG tagSize = 0;
    for (unsigned char b : sizeBytes) tagSize = tagSize * 128 + b;
    // The tag with its header must lie within the file.
    if (tagSize > m_ulRealFileSize || tagSize + 10 > m_ulRealFileSize) return false;

    ULONG pos = 10, remaining = tagSize;
    while (remaining > 0) {
        _tagSId3TagInfo entry;
        entry.nTagStart = (int)pos;
        unsigned char id[4], sz[4], flags[2];
        bool ok = remaining >= 10 && ReadAt(pos, id, 4);
        ok = ok && IsFrameIdChar(id[0]) && IsFrameIdChar(id[1]) && IsFrameIdChar(id[2]) && IsFrameIdChar(id[3]);
        ok = ok && ReadNext(sz, 4) && ReadNext(flags, 2);
        ULONG frameSize = ok ? OBGetBE32(sz) : 0;
        // Padding, an extended header, junk or a body past the tag: the rest
        // of the tag is skipped.
        if (!ok || frameSize > remaining - 10) {
            pos += remaining;
            break;
        }
        entry.strTagName.assign((const char*)id, 4);
        entry.nTagSize = (int)frameSize;
        HoldBody(entry, pos + 10);
        m_vxID3Tag.push_back(entry);
        pos += 10 + frameSize;
        remaining -= 10 + frameSize;
    }
    m_ulId3V2Size = pos;
    return true;
}

void CId3Loader::ReadTrackLengthFrame() {
    int encoding;
    std::string raw, text;
    if (!OBReadId3Text(*this, "TLEN", &encoding, &raw)) return;
    if (!OBId3TextToUtf8(encoding, raw, &text)) text.clear();
    m_ulTrackLength = LeadingNumber(text.c_str());
}

void CId3Loader::ReadId3V1() {
    if (m_ulRealFileSize < 128) return;
    unsigned char tag[128];
    if (!ReadAt(m_ulRealFileSize - 128, tag, sizeof tag) || std::memcmp(tag, "TAG", 3) != 0) return;
    m_bIsFileValidId3V1 = m_bIsFileValid = true;
    m_ulFileSize = LessOrZero(m_ulFileSize, 128);
    SOBId3V1TagInfo& info = m_sId3V1TagInfo;
    std::memcpy(info.pszTitle, tag + 3, 30);
    std::memcpy(info.pszArtist, tag + 33, 30);
    std::memcpy(info.pszAlbum, tag + 63, 30);
    info.nYear = 0;
    for (int i = 93; i < 97 && tag[i] >= '0' && tag[i] <= '9'; ++i) info.nYear = info.nYear * 10 + (tag[i] - '0');
    std::memcpy(info.pszComment, tag + 97, 30);
    info.cGenre = tag[127];
    if (info.pszComment[28] == 0 && info.pszComment[29] != 0) {
        info.cTrack = (unsigned char)info.pszComment[29];
        info.pszComment[28] = info.pszComment[29] = 0;
    }
}

void CId3Loader::ReadLyrics3V2() {
    if (m_ulRealFileSize < 143) return;
    unsigned char footer[15];
    if (!ReadAt(m_ulRealFileSize - 143, footer, sizeof footer) || std::memcmp(footer + 6, "LYRICS200", 9) != 0) return;
    // Sizes are decimal digits only, and the block must lie within the file.
    ULONG size;
    if (!ParseDigits(footer, 6, &size) || size < 11 || size > m_ulRealFileSize - 143) return;
    ULONG pos = m_ulRealFileSize - 143 - size;
    unsigned char begin[11];
    if (!ReadAt(pos, begin, sizeof begin) || std::memcmp(begin, "LYRICSBEGIN", 11) != 0) return;
    m_bIsFileValidLyrics3V2 = true;
    m_ulFileSize = LessOrZero(m_ulFileSize, size + 15);
    pos += 11;
    ULONG remaining = size - 11;
    while (remaining >= 8) {
        unsigned char field[8];
        ULONG fieldSize;
        if (!ReadAt(pos, field, sizeof field) || !ParseDigits(field + 3, 5, &fieldSize)) break;
        if (fieldSize > remaining - 8) break;
        // Fields are opened by their ID as a C string: one with a zero byte
        // (or other junk) could be listed but never opened.
        if (!IsFrameIdChar(field[0]) || !IsFrameIdChar(field[1]) || !IsFrameIdChar(field[2])) break;
        _tagSId3TagInfo entry;
        entry.strTagName.assign((const char*)field, 3);
        entry.nTagStart = (int)(pos + 8);
        entry.nTagSize = (int)fieldSize;
        HoldBody(entry, pos + 8);
        m_vxID3Tag.push_back(entry);
        pos += 8 + fieldSize;
        remaining -= 8 + fieldSize;
    }
}

void CId3Loader::HoldBody(_tagSId3TagInfo& entry, ULONG bodyOffset) {
    const ULONG size = (ULONG)entry.nTagSize;
    if (size > HELD_BODY_MAX || size > HELD_TOTAL_MAX - m_ulHeldBytes) return;
    entry.strBody.assign(size, '\0');
    if (size && !ReadAt(bodyOffset, &entry.strBody[0], size)) {
        entry.strBody.clear();
        return;
    }
    entry.bHeld = true;
    m_ulHeldBytes += size;
}

bool CId3Loader::ParseHeader(const unsigned char* buf, SOBMp3HeaderInfo& header) { return OBParseMp3Header(buf, &header); }

int CId3Loader::FindSyncWord(ULONG lbn, ULONG* offset, SOBMp3HeaderInfo* pHeader, ULONG ulLevel) {
    const ULONG audioEnd = m_ulFileSize + m_ulId3V2Size;
    *offset = 0;
    unsigned char window[CHECK_LEN];
    ULONG windowLength = 4;
    ULONG position = lbn;
    if (!ReadAt(position, window, windowLength)) return -1;
    ULONG k = 0, reloads = 0;
    for (;;) {
        if (k + 4 > windowLength) {
            position += k;
            *offset += k;
            // The bytes after k are the start of the next window: keep them
            // and read on from where the stream stands.
            const ULONG kept = windowLength - k;
            std::memmove(window, window + k, kept);
            k = 0;
            if (position >= audioEnd || ++reloads > MAX_CHECK) return -1;
            windowLength = CHECK_LEN;
            if (!ReadAt(position + kept, window + kept, windowLength - kept)) return -1;
        }
        // A header starts with 0xFF and three set bits: the bytes before the
        // next such pair cannot be one, and past the window's last four
        // bytes the window reloads.
        if (window[k] != 0xFF || (window[k + 1] & 0xE0) != 0xE0) {
            const unsigned char* at = window + k + 1;
            const unsigned char* last = window + windowLength - 4;
            while (at <= last) {
                at = static_cast<const unsigned char*>(std::memchr(at, 0xFF, (size_t)(last - at) + 1));
                if (!at || (at[1] & 0xE0) == 0xE0) break;
                ++at;
            }
            k = at && at <= last ? (ULONG)(at - window) : windowLength - 3;
            continue;
        }
        SOBMp3HeaderInfo header;
        if (!ParseHeader(window + k, header)) {
            ++k;
            continue;
        }
        if (ulLevel == 0) {
            *pHeader = header;
            break;
        }
        ULONG next = position + k + (ULONG)header.nFramelen;
        if (next > audioEnd) return -1;
        if (next == audioEnd) {
            *pHeader = header;
            break;
        }
        // The next header from the window when it lies there: read through
        // the file, it would move the reader's block away from the window.
        unsigned char nextBytes[4];
        SOBMp3HeaderInfo second;
        const ULONG nextInWindow = next - position;
        if (nextInWindow + 4 <= windowLength)
            std::memcpy(nextBytes, window + nextInWindow, 4);
        else if (!ReadAt(next, nextBytes, 4))
            return -1;
        if (ParseHeader(nextBytes, second)) {
            *pHeader = header;
            break;
        }
        ++k;
    }
    *offset += k;
    return 0;
}

bool CId3Loader::CheckMp3File(ULONG a_dwStartPosition) {
    ULONG offset;
    return FindSyncWord(a_dwStartPosition, &offset, &m_header, 1) == 0;
}

bool CId3Loader::CheckXing(ULONG a_dwStartPosition) {
    unsigned char head[4];
    if (!ReadAt(a_dwStartPosition, head, 4) || head[0] != 0xFF || (head[1] & 1) == 0) return false;
    unsigned char side[40];
    if (!ReadNext(side, sizeof side)) return false;
    int at = -1;
    for (int i = 0; i <= 36 && at < 0; ++i)
        if (std::memcmp(side + i, "Xing", 4) == 0) at = i;
    if (at < 0) return false;

    SOBXingHeader xing = {};
    unsigned char flags[4];
    if (!ReadAt(a_dwStartPosition + 4 + (ULONG)at + 4, flags, 4)) return false;
    std::memcpy(&xing.dwFlags, flags, 4);
    const unsigned char flagByte = flags[3];
    auto readNumber = [this](DWORD* value) {
        if (!ReadNext(value, 4)) return false;
        EndianChange4byte(reinterpret_cast<unsigned char*>(value));
        return true;
    };
    if ((flagByte & 1) && !readNumber(&xing.dwFrames)) return false;
    if ((flagByte & 2) && !readNumber(&xing.dwFileLength)) return false;
    if ((flagByte & 4) && !ReadNext(xing.szTOC, sizeof xing.szTOC)) return false;
    if ((flagByte & 8) && !readNumber(&xing.dwScale)) return false;
    if (!(flagByte & 1)) return false;

    uint64_t samples = (uint64_t)xing.dwFrames * (uint64_t)OBMp3SamplesPerFrame(m_header);
    uint64_t ms = samples / (uint64_t)m_header.nSamplingFreq * 1000;
    m_ulTrackLength = ms > UINT32_MAX ? UINT32_MAX : (ULONG)ms;
    return true;
}

void CId3Loader::EndianChange4byte(unsigned char* headPos) { std::reverse(headPos, headPos + 4); }

CId3Frame* CId3Loader::OpenFrame(const char* pszTag) {
    if (!pszTag) return nullptr;
    size_t length = std::strlen(pszTag);
    if (length != 3 && length != 4) return nullptr;
    for (const _tagSId3TagInfo& entry : m_vxID3Tag) {
        if (entry.strTagName != pszTag) continue;
        if (entry.bHeld) return new CId3Frame(entry.strBody, entry.nTagStart);
        if (m_reader) return new CId3Frame(*m_reader, entry.nTagStart, entry.nTagSize, length == 4);
        return new CId3Frame(m_strFileName.c_str(), entry.nTagStart, entry.nTagSize, length == 4);
    }
    return nullptr;
}

int CId3Loader::GetTrackLength(ULONG* a_ulTrackLength) {
    *a_ulTrackLength = m_ulTrackLength;
    return 0;
}

int CId3Loader::GetId3V1TagInfo(SOBId3V1TagInfo* a_sId3V1TagInfo) {
    if (!a_sId3V1TagInfo) return -1;
    *a_sId3V1TagInfo = m_sId3V1TagInfo;
    return 0;
}

bool OBReadId3Text(CId3Loader& loader, const char* id, int* encoding, std::string* text) {
    CId3Frame* frame = loader.OpenFrame(id);
    if (!frame) return false;
    if (frame->m_nTagSize < 2) {
        frame->Close();
        return false;
    }
    unsigned char enc = 0;
    frame->Read(&enc, 1);
    unsigned size = (unsigned)frame->m_nTagSize - 1;
    if (size > OBId3MaxTextSize) size = OBId3MaxTextSize;
    text->assign(size, '\0');
    frame->Read(reinterpret_cast<unsigned char*>(&(*text)[0]), size);
    frame->Close();
    *encoding = enc;
    return true;
}

bool OBId3TextToUtf8(int encoding, const std::string& text, std::string* out) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
    if (encoding == 0 || encoding == 3) {
        out->assign(text.c_str());
        return true;
    }
    if (encoding != 1 && encoding != 2) return false;
    // A text marked UTF-16 may still carry the big-endian byte-order mark.
    bool bigEndian = encoding == 2 || (text.size() >= 2 && in[0] == 0xFE && in[1] == 0xFF);
    std::string buffer(text.size() * 2 + 2, '\0');
    unsigned char* dst = reinterpret_cast<unsigned char*>(&buffer[0]);
    size_t n = bigEndian ? Utf16BeToUtf8(in, text.size(), dst, buffer.size())
                         : Utf16ToUtf8(in, text.size(), dst, buffer.size());
    out->assign(buffer.c_str(), n);
    return true;
}
