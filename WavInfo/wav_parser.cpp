/*
 * Walks the chunks at the start of a WAVE file with one running offset, accepts PCM only, and
 * works out the play length from the data chunk's size and the format fields. Both constructors go
 * through Check, which sets the reader just for the walk; the getters then answer from the stored
 * results.
 */
#include "wav_parser.h"

#include <cstdint>
#include <cstring>

namespace {

// KSDATAFORMAT_SUBTYPE_PCM {00000001-0000-0010-8000-00AA00389B71} as stored.
const unsigned char kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

const uint16_t kFormatPcm = 1;
const uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

CWavParser::CWavParser(const char* a_pszFileName) {
    if (!a_pszFileName) return;
    COBReadFile file(a_pszFileName);
    Check(file);
}

CWavParser::CWavParser(COBReadFile& file) { Check(file); }

CWavParser::~CWavParser() = default;

void CWavParser::Check(COBReadFile& file) {
    m_reader = file.Reader();
    if (!m_reader) return;
    m_bIsFileValid = CheckWaveFile();
    m_reader = nullptr;
    if (!m_bIsFileValid) m_ulTrackLength = 0;
}

int CWavParser::GetTrackLength(ULONG* a_ulTrackLength) {
    *a_ulTrackLength = m_ulTrackLength;
    return 0;
}

// The offset moves on even when the read fails, so a caller must give up on false, as
// CheckWaveFile does.
bool CWavParser::ReadAt(uint64_t* position, void* buffer, size_t size) {
    bool ok = m_reader->ReadExact(*position, buffer, (ULONG)size);
    *position += size;
    return ok;
}

bool CWavParser::CheckWaveFile() {
    uint64_t at = 0;
    unsigned char riff[12], fmt[24];
    if (!ReadAt(&at, riff, sizeof riff) || !ReadAt(&at, fmt, sizeof fmt)) return false;
    const uint32_t fmtSize = OBGetLE32(fmt + 4);
    const uint16_t formatTag = OBGetLE16(fmt + 8);
    const uint16_t channels = OBGetLE16(fmt + 10);
    const uint32_t samplesPerSec = OBGetLE32(fmt + 12);
    const uint16_t bitsPerSample = OBGetLE16(fmt + 22);

    if (formatTag == kFormatExtensible) {
        // The extension is 8 bytes of other fields and then the 16-byte sub-format, hence the
        // compare at offset 8. The walk goes on at byte 12 + 24 + 24 = 60.
        unsigned char extension[24];
        if (!ReadAt(&at, extension, sizeof extension) || std::memcmp(extension + 8, kSubtypePcm, 16) != 0)
            return false;
    } else {
        // The 16 bytes of the fields are part of the chunk: a smaller size
        // would step back.
        if (fmtSize < 16 || formatTag != kFormatPcm) return false;
        // The 16 field bytes are already read, so a chunk size of 18 skips 2 more.
        at += fmtSize - 16;
    }
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0 || std::memcmp(fmt, "fmt ", 4) != 0)
        return false;

    // Chunk sizes are unsigned, so the position only moves forward.
    for (;;) {
        char id[4];
        if (!ReadAt(&at, id, sizeof id)) return false;
        if (std::memcmp(id, "fact", 4) == 0) {
            unsigned char fact[8];
            if (!ReadAt(&at, fact, sizeof fact)) return false;
        } else if (std::memcmp(id, "PAD ", 4) == 0) {
            unsigned char size[4];
            if (!ReadAt(&at, size, sizeof size)) return false;
            at += OBGetLE32(size);
        } else if (std::memcmp(id, "data", 4) == 0) {
            // The loop ends well only here, with the offset on the data chunk's size field; an id
            // not named above makes the file invalid.
            break;
        } else {
            return false;
        }
    }
    unsigned char dataSize[4];
    if (!ReadAt(&at, dataSize, sizeof dataSize)) return false;

    // A format without channels, sample bytes or rate has no length.
    const uint32_t bytesPerSample = bitsPerSample / 8;
    if (channels == 0 || bytesPerSample == 0 || samplesPerSec == 0) {
        m_ulTrackLength = 0;
    } else {
        // For 176400 data bytes, 2 channels and 16 bits at 44100 Hz: 176400 / 2 / 2 = 44100
        // samples, which is 1000 ms.
        const uint32_t samples = OBGetLE32(dataSize) / channels / bytesPerSample;
        const double ms = (double)samples / samplesPerSec * 1000;
        // A tiny rate can give more milliseconds than the field holds: that is no length either.
        m_ulTrackLength = ms <= (double)UINT32_MAX ? (ULONG)ms : 0;
    }
    // A PCM file without a usable length is still valid; its length is just 0.
    return true;
}
