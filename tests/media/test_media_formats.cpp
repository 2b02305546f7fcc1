// The format parsers of the navigators on hand-built bytes, on the committed
// malformed files and on files made with ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "asf_format.h"
#include "media_test_support.h"
#include "mp3_format.h"
#include "wav_format.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Low byte first, as WAV files store numbers; bits above the lowest 16 are dropped. 0xFFFE is
// written as FE FF.
void Put16(Bytes& b, uint32_t v) {
    b.push_back((BYTE)v);
    b.push_back((BYTE)(v >> 8));
}
// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Appends the characters without the terminating zero, as chunk names have none.
void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
void PutBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// ---- MP3 ------------------------------------------------------------------------

struct HeaderCase {
    BYTE bytes[4];
    bool valid;
    // Compared for valid headers alone; the rows of refused headers hold zeros here.
    int version, layer, bitRate, freq, frameLength;
};

TEST(MediaMp3Header, DecodesVersionsLayersAndFrameLengths) {
    const HeaderCase cases[] = {
        {{0xFF, 0xFB, 0x92, 0x64}, true, 1, 3, 128, 44100, 418},  // MPEG-1 layer III with padding
        {{0xFF, 0xFB, 0x90, 0x64}, true, 1, 3, 128, 44100, 417},
        {{0xFF, 0xF3, 0x80, 0xC4}, true, 2, 3, 64, 22050, 208},   // MPEG-2 layer III
        {{0xFF, 0xF5, 0x80, 0xC4}, true, 2, 2, 64, 22050, 417},   // MPEG-2 layer II
        {{0xFF, 0xE3, 0x18, 0xC4}, true, 4, 3, 8, 8000, 72},      // MPEG-2.5 layer III
        {{0xFF, 0xFF, 0x10, 0x00}, true, 1, 1, 32, 44100, 32},    // MPEG-1 layer I
        {{0xFF, 0xFB, 0x00, 0x64}, false, 0, 0, 0, 0, 0},                        // free format
        {{0xFF, 0xFB, 0xF0, 0x64}, false, 0, 0, 0, 0, 0},                        // bit-rate index 15
        {{0xFF, 0xFB, 0x9C, 0x64}, false, 0, 0, 0, 0, 0},                        // sampling-frequency index 3
        {{0xFF, 0xEB, 0x90, 0x64}, false, 0, 0, 0, 0, 0},                        // version bits 01
        {{0xFF, 0xF9, 0x90, 0x64}, false, 0, 0, 0, 0, 0},                        // layer bits 00
        {{0xFE, 0xFB, 0x90, 0x64}, false, 0, 0, 0, 0, 0},                        // no sync
    };
    for (const HeaderCase& c : cases) {
        SOBMp3HeaderInfo h;
        ASSERT_EQ(c.valid, OBParseMp3Header(c.bytes, &h)) << std::hex << (int)c.bytes[1] << " " << (int)c.bytes[2];
        // After a refusal the fields of h are not looked at, so the parser may leave them unset.
        if (!c.valid) continue;
        EXPECT_EQ(c.version, h.nVersion);
        EXPECT_EQ(c.layer, h.nLayer);
        EXPECT_EQ(c.bitRate, h.nBitRate);
        EXPECT_EQ(c.freq, h.nSamplingFreq);
        EXPECT_EQ(c.frameLength, h.nFramelen);
    }
}

TEST(MediaMp3Header, Id3v2TagSizeIsSynchsafePlusHeader) {
    // The last four bytes carry 7 bits each: 0x02 * 128 + 0x01 = 257. The size in the tag leaves
    // out its own 10-byte header, which the function adds.
    const BYTE tag[10] = {'I', 'D', '3', 4, 0, 0, 0x00, 0x00, 0x02, 0x01};
    EXPECT_EQ(10u + 257u, OBId3v2TagSize(tag, sizeof tag));
    const BYTE none[10] = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0u, OBId3v2TagSize(none, sizeof none));
    // Five bytes are too few for the header, so the answer is 0 as for data without a tag, and the
    // size bytes must not be read.
    EXPECT_EQ(0u, OBId3v2TagSize(tag, 5));
}

// Builds an MPEG-1 layer III frame. b2 holds the bit-rate and frequency indexes; 0x90 means 128
// kbit/s at 44100 Hz, so 417 bytes. The length is the caller's choice and may be shorter than the
// header promises, which makes a cut frame. The filler 0x55 can't be taken for a sync.
Bytes Frame(BYTE b2, int length) {
    Bytes f = {0xFF, 0xFB, b2, 0x64};
    f.resize(length, 0x55);
    return f;
}

TEST(MediaMp3Search, SkipsTagAndJunkToAFrameFollowedByAFrame) {
    Bytes file = {'I', 'D', '3', 4, 0, 0, 0x00, 0x00, 0x02, 0x01};
    // 10 bytes of header and the 257 bytes it announces.
    file.resize(267, 0);
    // A false sync whose successor is no header, then real frames.
    PutBytes(file, {1, 2, 0xFF, 0xFB, 0x90, 0x64, 9});
    // The real frames start at 274, 691 and 1108. The false sync at 269 would put its successor at
    // 269 + 417 = 686, inside the first real frame, where there is filler and no header.
    for (int i = 0; i < 3; ++i) PutBytes(file, Frame(0x90, 417));
    CMemoryByteReader reader(file.data(), file.size());
    uint64_t skipped = 0;
    SOBMp3HeaderInfo h;
    ASSERT_EQ(S_OK, OBMp3FindFrame(reader, 0, true, nullptr, &skipped, &h));
    // The skipped bytes include the tag: 267 for it and 7 of junk in front of the first real
    // frame.
    EXPECT_EQ(267u + 7u, skipped);
    EXPECT_EQ(417, h.nFramelen);
}

TEST(MediaMp3Search, KeepsToTheLayerAndRateOfTheStream) {
    Bytes file = Frame(0x94, 100);  // 48000 Hz: a header of another rate
    PutBytes(file, Frame(0x90, 417));
    CMemoryByteReader reader(file.data(), file.size());
    SOBMp3HeaderInfo stream;
    const BYTE first[4] = {0xFF, 0xFB, 0x90, 0x64};
    // This header describes the stream that the search has to keep to.
    ASSERT_TRUE(OBParseMp3Header(first, &stream));
    uint64_t skipped = 0;
    SOBMp3HeaderInfo h;
    ASSERT_EQ(S_OK, OBMp3FindFrame(reader, 1, false, &stream, &skipped, &h));
    // Counted from the start of the search at offset 1, not from the start of the file: the frame
    // at 100 is 99 bytes further.
    EXPECT_EQ(99u, skipped);
    EXPECT_EQ(44100, h.nSamplingFreq);
}

TEST(MediaMp3Search, EndsOnDataWithoutSyncAndOnAFrameRunningPastTheEnd) {
    Bytes noise(3000, 0x20);
    CMemoryByteReader reader(noise.data(), noise.size());
    uint64_t skipped = 0;
    SOBMp3HeaderInfo h;
    // Data without a sync has an error code of its own, different from the E_FAIL for a frame that
    // is cut off.
    EXPECT_EQ(E_FORMAT_NOT_FOUND, OBMp3FindFrame(reader, 0, true, nullptr, &skipped, &h));

    // The header promises 417 bytes but the file holds 100.
    Bytes cut = Frame(0x90, 100);
    CMemoryByteReader cutReader(cut.data(), cut.size());
    EXPECT_EQ(E_FAIL, OBMp3FindFrame(cutReader, 0, true, nullptr, &skipped, &h));
    // The last frame of a file ends exactly at its end.
    Bytes last = Frame(0x90, 417);
    CMemoryByteReader lastReader(last.data(), last.size());
    // Here no second frame can confirm the first; ending exactly at the end of the file is enough.
    EXPECT_EQ(S_OK, OBMp3FindFrame(lastReader, 0, true, nullptr, &skipped, &h));
}

TEST(MediaMp3Xing, FrameCountOnlyFromAnUnprotectedFrameWithTheFlag) {
    Bytes frame = Frame(0x90, 417);
    // The tag follows the 4-byte header and the 32 bytes of side information of an MPEG-1 stereo
    // frame, hence offset 36. The flags are at 40 to 43 and the frame count at 44 to 47, both
    // big-endian: 0x03E8 = 1000.
    std::memcpy(&frame[36], "Xing", 4);
    const BYTE fields[8] = {0, 0, 0, 0x0F, 0, 0, 0x03, 0xE8};  // flags, 1000 frames
    std::memcpy(&frame[40], fields, sizeof fields);
    CMemoryByteReader reader(frame.data(), frame.size());
    EXPECT_EQ(1000, OBMp3XingFrameCount(reader, 0));

    Bytes noFlag = frame;
    // Clears the lowest flag bit, which says that a frame count is present. The count is still in
    // place but must not be used, and -1 means no count.
    noFlag[43] = 0x0E;
    CMemoryByteReader noFlagReader(noFlag.data(), noFlag.size());
    EXPECT_EQ(-1, OBMp3XingFrameCount(noFlagReader, 0));

    Bytes protectedFrame = frame;
    // Clearing the lowest bit of this byte announces the CRC. The other bytes stay the same, so
    // the refusal comes from this bit.
    protectedFrame[1] = 0xFA;  // a CRC follows the header
    CMemoryByteReader protectedReader(protectedFrame.data(), protectedFrame.size());
    EXPECT_EQ(-1, OBMp3XingFrameCount(protectedReader, 0));
}

// ---- WAV --------------------------------------------------------------------------

struct WavLayout {
    // The defaults give a playable file: 400 bytes of data are 100 stereo 16-bit frames. Tests
    // change just the fields they are about.
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    Bytes chunks;                 // between fmt and data
    uint32_t dataSize = 400;      // as declared
    uint32_t dataBytes = 400;     // as present
    Bytes subFormat;              // extensible when set
    Bytes after;                  // after the data
};

// Builds the file from the inside out, so that the fmt and RIFF sizes come from the bytes really
// written. The data size is the exception and is written as declared. With the defaults the sound
// starts at 12 + 24 + 8 = 44.
Bytes MakeWav(const WavLayout& s) {
    Bytes fmt;
    uint16_t align = (uint16_t)(s.channels * s.bits / 8);
    // A sub-format switches to the extensible tag 0xFFFE, and s.tag is then not written.
    Put16(fmt, s.subFormat.empty() ? s.tag : 0xFFFE);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * align);
    Put16(fmt, align);
    Put16(fmt, s.bits);
    if (!s.subFormat.empty()) {
        // The extension has 22 bytes: 2 for the valid bits, 4 for the channel mask (3 is front
        // left and right) and 16 for the sub-format. The fmt chunk grows from 16 to 40 bytes.
        Put16(fmt, 22);
        Put16(fmt, s.bits);
        Put32(fmt, 3);
        PutBytes(fmt, s.subFormat);
    }
    Bytes body;
    PutText(body, "WAVEfmt ");
    Put32(body, (uint32_t)fmt.size());
    PutBytes(body, fmt);
    PutBytes(body, s.chunks);
    PutText(body, "data");
    Put32(body, s.dataSize);
    // Adds as many zero bytes as are to be present, whatever size was declared, so a file can
    // promise more than it holds.
    body.resize(body.size() + s.dataBytes, 0);
    PutBytes(body, s.after);
    Bytes file;
    PutText(file, "RIFF");
    Put32(file, (uint32_t)body.size());
    PutBytes(file, body);
    return file;
}

// Goes into the fmt chunk as it stands; the case of another sub-format changes its first byte.
const Bytes kPcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The declared size and the bytes present are separate. No padding is added here, so an odd chunk
// must ask for its pad byte itself: size 5 with 6 bytes present.
Bytes Chunk(const char* id, uint32_t size, size_t present) {
    Bytes c;
    PutText(c, id);
    Put32(c, size);
    c.resize(c.size() + present, 0);
    return c;
}

// The reader works on the memory of file, which outlives it here; what the caller gets back is the
// result and info.
EOBWavCheck Check(const Bytes& file, SOBWavInfo* info) {
    CMemoryByteReader reader(file.data(), file.size());
    return OBCheckWavFile(reader, info);
}

TEST(MediaWavCheck, AcceptsThePlayableLayouts) {
    struct Case {
        const char* name;
        WavLayout layout;
    } cases[] = {
        {"plain pcm", {}},
        {"fact chunk", [] { WavLayout s; s.chunks = Chunk("fact", 4, 4); return s; }()},
        {"pad chunk", [] { WavLayout s; s.chunks = Chunk("PAD ", 6, 6); return s; }()},
        {"extensible pcm", [] { WavLayout s; s.subFormat = kPcmGuid; return s; }()},
        {"8-bit mono", [] { WavLayout s; s.bits = 8; s.channels = 1; s.rate = 8000; return s; }()},
        {"24-bit", [] { WavLayout s; s.bits = 24; s.dataSize = s.dataBytes = 600; return s; }()},
        {"chunk after data", [] { WavLayout s; s.after = Chunk("LIST", 4, 4); return s; }()},
        // Chunks the reader does not use are skipped by their (padded) size.
        {"list before data", [] { WavLayout s; s.chunks = Chunk("LIST", 26, 26); return s; }()},
        {"odd-sized list", [] { WavLayout s; s.chunks = Chunk("LIST", 5, 6); return s; }()},
        {"bext and list", [] {
             WavLayout s;
             s.chunks = Chunk("bext", 602, 602);
             // Two unused chunks in a row, so the check has to go on skipping after the first one.
             Bytes list = Chunk("LIST", 4, 4);
             s.chunks.insert(s.chunks.end(), list.begin(), list.end());
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SOBWavInfo info;
        Bytes file = MakeWav(c.layout);
        ASSERT_EQ(EOBWavCheck_Ok, Check(file, &info)) << c.name;
        // The data range must match the declared size exactly: a chunk before it moves the start,
        // and a chunk after it isn't counted as sound.
        EXPECT_EQ(c.layout.dataSize, info.dataEnd - info.dataStart) << c.name;
        EXPECT_EQ(c.layout.channels, info.format.nChannels) << c.name;
    }
}

TEST(MediaWavCheck, RefusesWhatItCannotPlay) {
    // Two results are told apart: NotWave for a broken chunk structure, Unsupported for a sound
    // structure with a format that can't be played. The sizes near 4 GB test the arithmetic:
    // 0xFFFFFFFF rounded up to an even size would wrap to 0 in 32 bits, and 0xFFFFFFF0 plus an
    // offset would wrap to a small position. Both chunks must count as running past the end.
    struct Case {
        const char* name;
        WavLayout layout;
        EOBWavCheck expected;
    } cases[] = {
        {"chunk past the end", [] { WavLayout s; s.chunks = Chunk("LIST", 0x7FFFFFF0u, 0); return s; }(),
         EOBWavCheck_NotWave},
        {"other sub-format", [] { WavLayout s; s.subFormat = kPcmGuid; s.subFormat[0] = 3; return s; }(),
         EOBWavCheck_Unsupported},
        {"32-bit", [] { WavLayout s; s.bits = 32; return s; }(), EOBWavCheck_Unsupported},
        {"three channels", [] { WavLayout s; s.channels = 3; return s; }(), EOBWavCheck_Unsupported},
        {"no channels", [] { WavLayout s; s.channels = 0; return s; }(), EOBWavCheck_Unsupported},
        {"rate 0", [] { WavLayout s; s.rate = 0; return s; }(), EOBWavCheck_Unsupported},
        {"4-bit", [] { WavLayout s; s.bits = 4; return s; }(), EOBWavCheck_Unsupported},
        {"adpcm", [] { WavLayout s; s.tag = 2; return s; }(), EOBWavCheck_Unsupported},
        {"pad near 4 GB", [] { WavLayout s; s.chunks = Chunk("PAD ", 0xFFFFFFF0u, 0); return s; }(),
         EOBWavCheck_NotWave},
        {"fact near 4 GB", [] { WavLayout s; s.chunks = Chunk("fact", 0xFFFFFFFFu, 4); return s; }(),
         EOBWavCheck_NotWave},
    };
    for (const Case& c : cases) {
        SOBWavInfo info;
        EXPECT_EQ(c.expected, Check(MakeWav(c.layout), &info)) << c.name;
    }
    SOBWavInfo info;
    Bytes cut = MakeWav(WavLayout());
    // 30 bytes end inside the fmt chunk, whose contents run from 20 to 36.
    cut.resize(30);
    EXPECT_EQ(EOBWavCheck_NotWave, Check(cut, &info));
    Bytes noData = MakeWav(WavLayout());
    // Cuts off the 8-byte head of the data chunk and the sound, so that the file ends cleanly
    // after fmt at 36.
    noData.resize(44 - 8);
    EXPECT_EQ(EOBWavCheck_NotWave, Check(noData, &info));
}

TEST(MediaWavCheck, DurationAndADataSizeBeyondTheFile) {
    WavLayout tenSeconds;
    // 44100 frames of 4 bytes are 176400 bytes per second, so this is ten seconds.
    tenSeconds.dataSize = tenSeconds.dataBytes = 1764000;
    SOBWavInfo info;
    ASSERT_EQ(EOBWavCheck_Ok, Check(MakeWav(tenSeconds), &info));
    EXPECT_EQ(10000u, info.durationMs);
    EXPECT_EQ(44u, info.dataStart);

    // A cut file plays what it holds.
    WavLayout cut;
    cut.dataSize = 0xFFFFFFFFu;
    // One second of sound is present while almost 4 GB are declared. The end and the duration must
    // follow the file's real size.
    cut.dataBytes = 176400;
    ASSERT_EQ(EOBWavCheck_Ok, Check(MakeWav(cut), &info));
    EXPECT_EQ(44u + 176400u, info.dataEnd);
    EXPECT_EQ(1000u, info.durationMs);
}

TEST(MediaWavCheck, CommittedMalformedFiles) {
    // A LIST chunk before the data is no fault.
    SOBWavInfo list;
    EXPECT_EQ(EOBWavCheck_Ok, Check(ReadBytes("data/list_chunk.wav"), &list));
    const char* files[] = {"pcm32.wav", "six_channels.wav", "no_channels.wav", "huge_pad.wav",
                           "adpcm.wav"};
    for (const char* name : files) {
        Bytes file = ReadBytes(std::string("data/") + name);
        // Without this check a file that could not be read would pass as a refused one.
        ASSERT_FALSE(file.empty()) << name;
        SOBWavInfo info;
        // Asks for a refusal but leaves open which of the refusal results it is.
        EXPECT_NE(EOBWavCheck_Ok, Check(file, &info)) << name;
    }
}

// ---- ASF ----------------------------------------------------------------------------

EOBAsfCheck CheckAsf(const Bytes& file, SOBAsfInfo* info) {
    CMemoryByteReader reader(file.data(), file.size());
    return OBCheckAsfFile(reader, info);
}

TEST(MediaAsfWalk, ReadsAFileMadeByFfmpeg) {
    TempFolder dir;
    std::string path = dir.File("tone.wma");
    // The encoder makes the file anew, so the checks below use properties that are asked for here
    // or hold between fields, not fixed offsets.
    ASSERT_TRUE(RunFfmpeg(ToneInput(2, 44100, 2) + " -c:a wmav2 -b:a 128k '" + path + "'"));
    Bytes file = ReadBytes(path);
    SOBAsfInfo info;
    ASSERT_EQ(EOBAsfCheck_Ok, CheckAsf(file, &info));
    EXPECT_TRUE(info.audioStream);
    EXPECT_EQ(OBWaveFormatTag_Wma2, info.FormatTag());
    EXPECT_EQ(2, info.Channels());
    EXPECT_EQ(44100u, info.SamplesPerSec());
    EXPECT_GT(info.BlockAlign(), 0);
    // Packets have one fixed size, which is why minPacketSize can serve as the packet length
    // below.
    EXPECT_EQ(info.minPacketSize, info.maxPacketSize);
    EXPECT_GT(info.packetDurationMs, 0);
    EXPECT_NEAR(2000.0, (double)OBAsfDurationMs(info), 250.0);

    // Every payload of the first packet is one whole block of the audio stream.
    CMemoryByteReader reader(file.data(), file.size());
    SOBAsfPacket packet;
    ASSERT_TRUE(OBAsfParsePacket(reader, info.FirstPacketOffset(), info.minPacketSize, &packet));
    ASSERT_GT(packet.payloadCount, 0);
    for (int i = 0; i < packet.payloadCount; ++i) {
        const SOBAsfPayload& p = packet.payloads[i];
        EXPECT_EQ(info.streamNumber, p.streamNumber);
        EXPECT_EQ(info.BlockAlign(), p.objectSize);
        EXPECT_EQ(p.objectSize, p.dataLength);
        // Payload offsets count from the start of the file, not of the packet, so the limit is the
        // end of the first packet in the file.
        EXPECT_LE(p.dataOffset + p.dataLength, info.FirstPacketOffset() + info.minPacketSize);
    }
}

TEST(MediaAsfWalk, RefusesMalformedFiles) {
    struct Case {
        const char* file;
        bool walkOk;  // the walk passes, but no playable audio stream is found
    } cases[] = {{"video_first.wma", true}, {"zero_size_object.wma", false}, {"riff.wma", false}};
    for (const Case& c : cases) {
        Bytes file = ReadBytes(std::string("data/") + c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        SOBAsfInfo info;
        EOBAsfCheck result = CheckAsf(file, &info);
        EXPECT_EQ(c.walkOk, result == EOBAsfCheck_Ok) << c.file;
        // Whichever way a file is refused, a caller must not see a passed walk together with an
        // audio stream.
        EXPECT_FALSE(info.audioStream && result == EOBAsfCheck_Ok) << c.file;
    }
    SOBAsfInfo info;
    // An empty file must be refused as well, without a first object to read.
    EXPECT_NE(EOBAsfCheck_Ok, CheckAsf(Bytes(), &info));
}

TEST(MediaAsfWalk, DurationFromPlayDurationOrPackets) {
    SOBAsfInfo info = {};
    info.playDuration = 1000000000;
    info.preroll = 3000;
    // The play duration is in units of 100 ns and includes the preroll in milliseconds: 1000000000
    // / 10000 - 3000 = 97000.
    EXPECT_EQ(97000u, OBAsfDurationMs(info));
    info.playDuration = 0;
    info.packetDurationMs = 370;
    info.dataPacketsCount = 10;
    // Without a play duration the packets decide: 10 * 370 ms. The preroll of 3000 is still set
    // but is not taken off here.
    EXPECT_EQ(3700u, OBAsfDurationMs(info));
}

TEST(MediaAsfWalk, PacketDurationFromTheByteRateWhenThePacketHasNone) {
    Bytes file = ReadBytes("data/video_first.wma");
    ASSERT_FALSE(file.empty());
    // Turn the first stream into an audio stream: its packets carry duration 0.
    const BYTE audio[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                            0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    const BYTE video[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                            0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    auto at = std::search(file.begin(), file.end(), video, video + 16);
    ASSERT_NE(file.end(), at);
    // Replaces 16 bytes by 16 bytes, so the sizes and offsets in the file stay valid. The search
    // finds the first occurrence.
    std::copy(audio, audio + 16, at);
    SOBAsfInfo info;
    ASSERT_EQ(EOBAsfCheck_Ok, CheckAsf(file, &info));
    ASSERT_TRUE(info.audioStream);
    // (maximum packet size 64 - padding 0) * 1000 / 16000 bytes per second
    EXPECT_EQ(4, info.packetDurationMs);
}

}  // namespace
