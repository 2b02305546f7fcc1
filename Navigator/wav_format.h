// The RIFF WAVE layout the WAV navigator plays: "RIFF"/"WAVE", a PCM (or
// extensible PCM) "fmt " chunk, any other chunks, then "data".
#pragma once

#include "byte_reader.h"

struct SOBWavFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
};

struct SOBWavInfo {
    SOBWavFormat format;
    uint64_t dataStart;   // first sample byte
    uint64_t dataEnd;     // end of the sample data (within the file)
    uint32_t durationMs;
};

enum EOBWavCheck {
    EOBWavCheck_Ok = 0,
    EOBWavCheck_NotWave,      // not a RIFF WAVE file, or a chunk out of place
    EOBWavCheck_Unsupported,  // a WAVE file whose samples the decoder cannot play
};

// Checks the layout and fills `info`. Accepted formats are PCM with one or two
// channels of 8, 16 or 24 bits at a non-zero rate.
EOBWavCheck OBCheckWavFile(COBByteReader& reader, SOBWavInfo* info);
