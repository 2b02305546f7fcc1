/*
 * Decodes MPEG audio frame headers and builds on that to find frames in a byte source and to read
 * the information frame. OBMp3FindFrame slides a window over the reader's data, tries
 * OBParseMp3Header at successive positions and can confirm a hit by the header after it.
 * OBMp3ReadXing needs a frame start that is already known; OBMp3TocOffset then turns its table
 * into a byte offset. Nothing is kept between calls.
 */
#include "mp3_format.h"

#include <cstring>

namespace {

// kbit/s by [row][index]; rows: MPEG-1 layers I, II, III, MPEG-2/2.5 layers I, II, III.
const int kBitRates[6][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// Hz by [version - 1 as 0, 1, 3][index].
const int kSamplingFreqs[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

// The first read takes just one header, enough when the offset already sits on a frame. Later
// windows hold 500 bytes and advance by 497, so 1000 refills limit a search to about 497,000
// bytes.
const ULONG kFirstWindow = 4;
const ULONG kWindow = 500;
const int kMaxRefills = 1000;

}  // namespace

// Needs 4 readable bytes and leaves *info untouched on false. For FF FB 90 00, version bits 3 and
// layer bits 1 select row 2, index 9 gives 128 kbit/s at 44100 Hz, and the length is 144 * 128000
// / 44100 = 417 bytes.
bool OBParseMp3Header(const BYTE* p, SOBMp3HeaderInfo* info) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    int versionBits = (p[1] >> 3) & 3;
    int layerBits = (p[1] >> 1) & 3;
    int bitRateIndex = p[2] >> 4;
    int freqIndex = (p[2] >> 2) & 3;
    if (layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || freqIndex == 3 || versionBits == 1) return false;

    SOBMp3HeaderInfo h = {};
    h.nVersion = 4 - versionBits;
    h.nLayer = 4 - layerBits;
    h.bErrorProtection = (p[1] & 1) == 0;
    int row = (h.nVersion == 1 ? 0 : 3) + h.nLayer - 1;
    h.nBitRate = kBitRates[row][bitRateIndex];
    h.nSamplingFreq = kSamplingFreqs[h.nVersion == 4 ? 2 : h.nVersion - 1][freqIndex];
    h.bPadding = (p[2] >> 1) & 1;
    h.nChannelMode = p[3] >> 6;
    h.bCopyright = (p[3] >> 3) & 1;
    h.bOriginal = (p[3] >> 2) & 1;
    h.nEmphasis = p[3] & 3;

    int bitRate = h.nBitRate * 1000;
    if (h.nLayer == 1)
        h.nFramelen = (12 * bitRate / h.nSamplingFreq + h.bPadding) * 4;
    else if (h.nLayer == 3 && h.nVersion != 1)
        h.nFramelen = 72 * bitRate / h.nSamplingFreq + h.bPadding;
    else
        h.nFramelen = 144 * bitRate / h.nSamplingFreq + h.bPadding;
    if (h.nFramelen <= 9 || h.nFramelen > 1800) return false;
    *info = h;
    return true;
}

int OBMp3SamplesPerFrame(const SOBMp3HeaderInfo& info) {
    if (info.nLayer == 1) return 384;
    if (info.nLayer == 3 && info.nVersion != 1) return 576;
    return 1152;
}

uint32_t OBId3v2TagSize(const BYTE* p, ULONG length) {
    if (length < 10 || p[0] != 'I' || p[1] != 'D' || p[2] != '3') return 0;
    // Each size byte carries 7 bits: 00 00 02 01 means 2 * 128 + 1 = 257, and the 10-byte header
    // makes it 267.
    return (((uint32_t)(p[6] & 0x7F) << 21) | ((uint32_t)(p[7] & 0x7F) << 14) | ((uint32_t)(p[8] & 0x7F) << 7) |
            (uint32_t)(p[9] & 0x7F)) +
           10;
}

bool OBMp3ReadXing(COBByteReader& reader, uint64_t frameStart, SOBMp3Xing* xing) {
    *xing = SOBMp3Xing();
    xing->frames = xing->bytes = -1;
    xing->encoderDelay = xing->encoderPadding = -1;
    BYTE header[4];
    if (!reader.ReadExact(frameStart, header, sizeof header)) return false;
    if (header[0] != 0xFF || (header[1] & 1) == 0) return false;
    BYTE side[40];
    if (!reader.ReadExact(frameStart + 4, side, sizeof side)) return false;
    // The name's position varies with version and channel mode, so offsets 0 to 36 are tried in
    // turn; at 36 the 4-byte compare ends exactly at the end of side.
    for (int i = 0; i <= 36; ++i) {
        if (std::memcmp(side + i, "Xing", 4) != 0 && std::memcmp(side + i, "Info", 4) != 0) continue;
        uint64_t at = frameStart + 4 + i + 4;
        BYTE field[4];
        if (!reader.ReadExact(at, field, sizeof field)) return false;
        uint32_t flags = OBGetBE32(field);
        at += 4;
        xing->present = true;
        if (flags & 1) {
            // A field that cannot be read still leaves a valid information frame; fields not
            // reached keep their -1.
            if (!reader.ReadExact(at, field, sizeof field)) return true;
            xing->frames = OBGetBE32(field);
            at += 4;
        }
        if (flags & 2) {
            if (!reader.ReadExact(at, field, sizeof field)) return true;
            xing->bytes = OBGetBE32(field);
            at += 4;
        }
        if (flags & 4) {
            xing->haveToc = reader.ReadExact(at, xing->toc, sizeof xing->toc);
            at += sizeof xing->toc;
        }
        if (flags & 8) at += 4;  // quality
        // The encoder's extension: its name, then at byte 21 twelve bits of
        // delay and twelve of padding.
        BYTE lame[24];
        if (reader.ReadExact(at, lame, sizeof lame) &&
            (!std::memcmp(lame, "LAME", 4) || !std::memcmp(lame, "Lavc", 4) || !std::memcmp(lame, "Lavf", 4))) {
            // Bytes 24 04 50 (hex) give a delay of 0x240 = 576 and a padding of 0x450 = 1104
            // samples.
            xing->encoderDelay = lame[21] << 4 | lame[22] >> 4;
            xing->encoderPadding = (lame[22] & 0x0F) << 8 | lame[23];
        }
        return true;
    }
    return false;
}

int64_t OBMp3XingFrameCount(COBByteReader& reader, uint64_t frameStart) {
    SOBMp3Xing xing;
    return OBMp3ReadXing(reader, frameStart, &xing) ? xing.frames : -1;
}

uint64_t OBMp3TocOffset(const SOBMp3Xing& xing, uint64_t streamBytes, uint64_t ms, uint64_t totalMs) {
    if (!xing.haveToc || totalMs == 0) return 0;
    double percent = (double)ms * 100.0 / (double)totalMs;
    if (percent < 0) percent = 0;
    // Staying below 100 keeps index within the table; the last entry interpolates towards 256. At
    // 25.5 percent, with entries 60 and 64, the position is 62, which in a stream of 5,120,000
    // bytes is offset 1,240,000.
    if (percent > 99.999) percent = 99.999;
    int index = (int)percent;
    double from = xing.toc[index], to = index < 99 ? xing.toc[index + 1] : 256.0;
    double position = from + (to - from) * (percent - index);
    return (uint64_t)(position / 256.0 * (double)streamBytes);
}

HRESULT OBMp3FindFrame(COBByteReader& reader, uint64_t offset, bool checkNext, const SOBMp3HeaderInfo* stream,
                       uint64_t* skipped, SOBMp3HeaderInfo* found) {
    *skipped = 0;
    uint64_t fileSize = reader.Size();
    if (offset == 0) {
        BYTE tag[10];
        ULONG got = sizeof tag;
        HRESULT hr = reader.ReadAt(0, tag, &got);
        if (FAILED(hr)) return hr;
        uint32_t tagSize = OBId3v2TagSize(tag, got);
        offset += tagSize;
        *skipped += tagSize;
    }

    BYTE window[kWindow];
    ULONG windowLength = kFirstWindow;
    HRESULT hr = reader.ReadAt(offset, window, &windowLength);
    if (FAILED(hr)) return hr;
    bool restrict = stream && stream->nVersion != 0;
    ULONG i = 0;
    int refills = 0;
    for (;;) {
        // Fewer than 4 bytes remain, so the next window starts at i and rereads them; a header
        // split across two windows is still seen. From offset 1000 to a frame at 1600, the
        // advances are 1, 497 and finally 102, together 600.
        if (i + 4 > windowLength) {
            offset += i;
            *skipped += i;
            i = 0;
            if (offset >= fileSize || ++refills > kMaxRefills) return E_FORMAT_NOT_FOUND;
            windowLength = kWindow;
            hr = reader.ReadAt(offset, window, &windowLength);
            if (FAILED(hr)) return hr;
            // Less than a header left: the data ends here.
            if (windowLength < 4) return E_FORMAT_NOT_FOUND;
        }
        SOBMp3HeaderInfo h;
        if (OBParseMp3Header(window + i, &h) &&
            (!restrict || (h.nLayer == stream->nLayer && h.nSamplingFreq == stream->nSamplingFreq))) {
            if (!checkNext) {
                *found = h;
                break;
            }
            uint64_t next = offset + i + (uint64_t)h.nFramelen;
            if (next > fileSize) return E_FAIL;
            if (next == fileSize) {
                *found = h;
                break;
            }
            // A chance sync pattern seldom has a valid header exactly one frame length later. If
            // none is there, the scan goes on one byte further.
            BYTE nextHeader[4];
            ULONG nextLength = sizeof nextHeader;
            hr = reader.ReadAt(next, nextHeader, &nextLength);
            if (FAILED(hr)) return hr;
            SOBMp3HeaderInfo n;
            if (nextLength == 4 && OBParseMp3Header(nextHeader, &n)) {
                *found = h;
                break;
            }
        }
        ++i;
    }
    *skipped += i;
    return S_OK;
}
