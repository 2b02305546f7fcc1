// Small writers of the tag and container layouts the tests need and ffmpeg
// does not write (odd frame layouts, ID3v1.1 track bytes, Lyrics3 v2,
// WM/Picture, nested header extensions), plus the test media made by ffmpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& s);          // the bytes of s, no zero
Bytes Utf16Le(const std::string& ascii);   // each character as one LE unit, no zero
Bytes Le16(unsigned v);
Bytes Le32(uint32_t v);
Bytes Le64(uint64_t v);
Bytes Be32(uint32_t v);

// ---- ID3 ----
// One v2.3 frame: ID, big-endian size of the body, two zero flag bytes, body.
Bytes Id3Frame(const std::string& id, const Bytes& body);
// A text frame: encoding byte and text.
Bytes Id3Text(const std::string& id, int encoding, const Bytes& text);
// "ID3", version 3.0, flags, syncsafe size of `body`, body.
Bytes Id3Tag(const Bytes& body, unsigned char flags = 0);
struct SId3v1 {
    std::string title, artist, album, year, comment;
    int commentByte28 = -1, commentByte29 = -1;  // written over the comment when >= 0
    unsigned char genre = 255;
};
Bytes Id3v1(const SId3v1& tag);
// "LYRICSBEGIN", the fields (3-character ID, 5-digit size, data), the
// 6-digit size and "LYRICS200".
Bytes Lyrics3(const std::vector<std::pair<std::string, std::string>>& fields);

// ---- WAV ----
struct SWavFormat {
    unsigned formatTag = 1, channels = 2, rate = 44100, bits = 16;
    uint32_t fmtSize = 16;
    bool pcmSubformat = true;  // for 0xFFFE: PCM or IEEE float
};
// "RIFF"/"WAVE", the format chunk, `chunks` as given, then a "data" head of
// `dataSize` followed by `dataBytes` zero bytes.
Bytes Wav(const SWavFormat& format, const Bytes& chunks, uint32_t dataSize, size_t dataBytes = 0);

// ---- ASF ----
struct SGuid {
    unsigned char bytes[16];
};
extern const SGuid kAsfHeader, kAsfFileProperties, kAsfHeaderExtension, kAsfContentDescription,
    kAsfExtendedContent, kAsfMetadataLibrary, kAsfPadding, kAsfReserved1;
Bytes AsfObject(const SGuid& guid, const Bytes& payload);
// The header object around `objects` (their count given or counted).
Bytes AsfHeaderObject(const std::vector<Bytes>& objects, int announced = -1);
Bytes AsfFileProperties(uint64_t playDuration100ns, uint64_t prerollMs);
Bytes AsfContentDescription(const Bytes& title, const Bytes& author, const Bytes& copyright,
                            const Bytes& description = {}, const Bytes& rating = {});
struct SAsfDescriptor {
    Bytes name;  // as stored (terminated UTF-16 or not)
    Bytes value;
    unsigned type = 0;
};
Bytes AsfExtendedContent(const std::vector<SAsfDescriptor>& descriptors);
Bytes AsfMetadataLibrary(const std::vector<SAsfDescriptor>& records);
Bytes AsfHeaderExtension(const std::vector<Bytes>& objects);
// Terminated UTF-16LE text (with its zero unit).
Bytes AsfString(const std::string& ascii);
// WM/Picture value: type, length, MIME type, description, data.
Bytes AsfPicture(const std::string& mime, const std::string& description, const Bytes& data, int lengthField = -1);
// An APIC frame body.
Bytes ApicBody(int encoding, const std::string& mime, const Bytes& description, const Bytes& data);

// ---- ffmpeg ----
bool Ffmpeg(const std::string& args);
// ffmpeg with `args` writing `path`; the result is made once per build and
// copied from there afterwards.
bool FfmpegTo(const std::string& args, const std::string& path);
// MPEG audio frames only (no tags, no Xing/Info frame).
bool MakeRawMp3(const std::string& path, double seconds, int rate, int channels, int kbps);
Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);
// A small picture made by ffmpeg ("png" or "mjpeg" encoded).
Bytes MakePicture(const std::string& folder, const std::string& format, const std::string& colour);
