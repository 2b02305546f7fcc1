// MPEG audio frame headers, the ID3v2 tag at the start of a file, the Xing
// header, and the frame search of the MP3 navigator.
#pragma once

#include "Navigator/OBMediaFrame.h"
#include "byte_reader.h"

struct SOBMp3HeaderInfo {
    int nVersion;        // 1 MPEG-1, 2 MPEG-2, 4 MPEG-2.5; 0 while no header is held
    int nBitRate;        // kbit/s
    int nLayer;          // 1 to 3
    int nSamplingFreq;   // Hz
    BOOL bPadding;
    int nEmphasis;       // 0 to 3
    BOOL bErrorProtection;  // a CRC follows the header
    int nFramelen;       // bytes, header included
    int nChannelMode;    // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    BOOL bCopyright;
    BOOL bOriginal;
};

enum { EMp3ChannelMode_Stereo = 0, EMp3ChannelMode_Joint = 1, EMp3ChannelMode_Dual = 2, EMp3ChannelMode_Mono = 3 };

// Decodes a 4-byte frame header; false when it is not a usable header.
bool OBParseMp3Header(const BYTE* p, SOBMp3HeaderInfo* info);

// 384, 1152 or 576 samples per frame.
int OBMp3SamplesPerFrame(const SOBMp3HeaderInfo& info);

// Size of the ID3v2 tag (header included) given the first 10 bytes of the file, or 0.
uint32_t OBId3v2TagSize(const BYTE* first10, ULONG length);

// The information frame ("Xing" for VBR, "Info" for CBR) that encoders put
// first: it describes the stream and holds no sound.
struct SOBMp3Xing {
    bool present;
    int64_t frames;   // -1 when not given
    int64_t bytes;    // -1 when not given
    bool haveToc;
    BYTE toc[100];    // byte position of each percent of the time, in 256ths
    // The encoder's gapless information: samples it put before the sound
    // and after it; -1 when not given.
    int encoderDelay;
    int encoderPadding;
};

// Samples the decoder itself puts before the sound.
constexpr int kOBMp3DecoderDelay = 529;

// Reads the information frame at `frameStart`; false when the frame is
// none (it then is a frame of sound).
bool OBMp3ReadXing(COBByteReader& reader, uint64_t frameStart, SOBMp3Xing* xing);

// Frame count of a Xing or Info header in the frame at `frameStart`, or -1
// when the frame carries none (or no frame count).
int64_t OBMp3XingFrameCount(COBByteReader& reader, uint64_t frameStart);

// Byte offset, from the start of the information frame, of `ms` in a stream
// of `totalMs` described by the table of contents.
uint64_t OBMp3TocOffset(const SOBMp3Xing& xing, uint64_t streamBytes, uint64_t ms, uint64_t totalMs);

// Looks for the next frame at or after `offset` (an offset of 0 first skips the
// ID3v2 tag). `stream`, when it holds a header, restricts the search to frames of
// its layer and sampling frequency; `checkNext` also requires a valid header
// right after the frame (or the frame to end the file). On success `*skipped`
// is the distance from `offset` to the frame and `*found` its header.
// Results: S_OK; E_FORMAT_NOT_FOUND when no frame lies within the scan limit; E_FAIL
// when a checked frame would run past the file; a read failure as the reader
// reported it.
HRESULT OBMp3FindFrame(COBByteReader& reader, uint64_t offset, bool checkNext, const SOBMp3HeaderInfo* stream,
                       uint64_t* skipped, SOBMp3HeaderInfo* found);
