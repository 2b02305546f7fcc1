#include "wav_format.h"

namespace {

const BYTE kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const uint16_t kTagPcm = 1;
const uint16_t kTagExtensible = 0xFFFE;
const uint32_t kExtensibleFmtSize = 40;
const uint32_t kMaxRate = 384000;

bool IsId(const BYTE* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// RIFF chunks are padded to an even size.
uint64_t Padded(uint32_t size) { return (uint64_t)size + (size & 1); }

}  // namespace

EOBWavCheck OBCheckWavFile(COBByteReader& reader, SOBWavInfo* info) {
    BYTE riff[12];
    BYTE fmt[24];
    if (!reader.ReadExact(0, riff, sizeof riff) || !reader.ReadExact(12, fmt, sizeof fmt)) return EOBWavCheck_NotWave;
    if (!IsId(riff, "RIFF") || !IsId(riff + 8, "WAVE") || !IsId(fmt, "fmt ")) return EOBWavCheck_NotWave;

    SOBWavFormat f;
    uint32_t fmtSize = OBGetLE32(fmt + 4);
    f.wFormatTag = OBGetLE16(fmt + 8);
    f.nChannels = OBGetLE16(fmt + 10);
    f.nSamplesPerSec = OBGetLE32(fmt + 12);
    f.nAvgBytesPerSec = OBGetLE32(fmt + 16);
    f.nBlockAlign = OBGetLE16(fmt + 20);
    f.wBitsPerSample = OBGetLE16(fmt + 22);
    if (fmtSize < 16) return EOBWavCheck_NotWave;

    if (f.wFormatTag == kTagExtensible) {
        BYTE extension[24];
        if (fmtSize < kExtensibleFmtSize || !reader.ReadExact(36, extension, sizeof extension))
            return EOBWavCheck_NotWave;
        if (std::memcmp(extension + 8, kPcmSubFormat, sizeof kPcmSubFormat) != 0) return EOBWavCheck_Unsupported;
    } else if (f.wFormatTag != kTagPcm) {
        return EOBWavCheck_Unsupported;
    }

    // Chunks between the format and the samples: those the reader does not
    // use ("fact", "PAD ", "LIST", "bext", ...) are skipped by their size.
    // Each step moves on by at least 8 bytes, and a read past the end
    // refuses the file.
    uint64_t offset = 20 + Padded(fmtSize);
    uint64_t size = 0;
    for (;;) {
        BYTE chunk[8];
        if (!reader.ReadExact(offset, chunk, sizeof chunk)) return EOBWavCheck_NotWave;
        size = OBGetLE32(chunk + 4);
        if (IsId(chunk, "data")) {
            info->dataStart = offset + 8;
            break;
        }
        offset += 8 + Padded((uint32_t)size);
    }

    if (f.nChannels < 1 || f.nChannels > 2 || f.nSamplesPerSec == 0 || f.nSamplesPerSec > kMaxRate ||
        (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24))
        return EOBWavCheck_Unsupported;

    // A data size beyond the end of the file (a cut file) plays what is there.
    uint64_t fileSize = reader.Size();
    if (info->dataStart + size > fileSize) size = fileSize > info->dataStart ? fileSize - info->dataStart : 0;
    info->dataEnd = info->dataStart + size;

    uint64_t frames = size / f.nChannels / (f.wBitsPerSample / 8);
    info->durationMs = (uint32_t)((double)frames / f.nSamplesPerSec * 1000.0);
    info->format = f;
    return EOBWavCheck_Ok;
}
