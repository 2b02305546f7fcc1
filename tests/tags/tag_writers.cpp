/*
 * Builds ID3, Lyrics3, WAV and ASF bytes in memory and makes real media with ffmpeg, as test
 * input. Small number and text writers feed Concat, and the larger builders wrap finished bodies
 * in their own headers, so a file is put together from the inside out and sizes are counted from
 * bytes that already exist. Some builders let the caller announce a size or count that differs
 * from the content. Media from ffmpeg goes through a cache folder shared between test processes.
 */
#include "tag_writers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Puts a zero after each byte, which is right for ASCII only. No byte order mark or terminator is
// added; AsfString adds the terminator.
Bytes Utf16Le(const std::string& ascii) {
    Bytes out;
    for (unsigned char c : ascii) {
        out.push_back(c);
        out.push_back(0);
    }
    return out;
}

// Keeps the low 16 bits, so a length of 65536 or more wraps around: 0x12345 is written as 45 23.
Bytes Le16(unsigned v) { return {(unsigned char)v, (unsigned char)(v >> 8)}; }
Bytes Le32(uint32_t v) { return {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)}; }
Bytes Le64(uint64_t v) { return Concat({Le32((uint32_t)v), Le32((uint32_t)(v >> 32))}); }
Bytes Be32(uint32_t v) { return {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v}; }

// The size is plain big-endian and counts the body without the ten header bytes. The id must have
// four characters, which is not checked.
Bytes Id3Frame(const std::string& id, const Bytes& body) {
    return Concat({Text(id), Be32((uint32_t)body.size()), {0, 0}, body});
}

Bytes Id3Text(const std::string& id, int encoding, const Bytes& text) {
    return Id3Frame(id, Concat({{(unsigned char)encoding}, text}));
}

// The tag size holds seven bits per byte, so no size byte has its top bit set: a body of 300 bytes
// is 2 * 128 + 44 and gives 00 00 02 2C. The ten header bytes are not counted, and sizes from 2^28
// on lose their upper bits.
Bytes Id3Tag(const Bytes& body, unsigned char flags) {
    uint32_t n = (uint32_t)body.size();
    return Concat({Text("ID3"), {3, 0, flags},
                   {(unsigned char)((n >> 21) & 0x7F), (unsigned char)((n >> 14) & 0x7F),
                    (unsigned char)((n >> 7) & 0x7F), (unsigned char)(n & 0x7F)},
                   body});
}

Bytes Id3v1(const SId3v1& tag) {
    Bytes out(128, 0);
    // Longer text is cut at the field's width and shorter text keeps the zero fill, so a title of
    // 30 characters has no terminator.
    auto put = [&](size_t at, const std::string& s, size_t max) {
        for (size_t i = 0; i < s.size() && i < max; ++i) out[at + i] = (unsigned char)s[i];
    };
    put(0, "TAG", 3);
    put(3, tag.title, 30);
    put(33, tag.artist, 30);
    put(63, tag.album, 30);
    put(93, tag.year, 4);
    put(97, tag.comment, 30);
    // Written after the comment so that they replace its last two characters; a negative value
    // leaves those as they are. ID3v1.1 keeps a zero and the track number here.
    if (tag.commentByte28 >= 0) out[97 + 28] = (unsigned char)tag.commentByte28;
    if (tag.commentByte29 >= 0) out[97 + 29] = (unsigned char)tag.commentByte29;
    out[127] = tag.genre;
    return out;
}

Bytes Lyrics3(const std::vector<std::pair<std::string, std::string>>& fields) {
    Bytes block = Text("LYRICSBEGIN");
    for (const auto& f : fields) {
        char size[8];
        std::snprintf(size, sizeof size, "%05u", (unsigned)f.second.size());
        block = Concat({block, Text(f.first), Text(size), Text(f.second)});
    }
    char size[8];
    // Counts "LYRICSBEGIN" and the fields, but neither these six digits nor the end mark: one
    // field with a three-letter id and two characters of text gives 11 + 3 + 5 + 2, written as
    // "000021".
    std::snprintf(size, sizeof size, "%06u", (unsigned)block.size());
    return Concat({block, Text(size), Text("LYRICS200")});
}

// dataSize is what the data chunk announces and dataBytes is how many zero bytes follow, so the
// two can disagree. The RIFF size counts the bytes really present.
Bytes Wav(const SWavFormat& f, const Bytes& chunks, uint32_t dataSize, size_t dataBytes) {
    unsigned blockAlign = f.channels * (f.bits / 8);
    Bytes fmt = Concat({Text("fmt "), Le32(f.fmtSize), Le16(f.formatTag), Le16(f.channels), Le32(f.rate),
                        Le32(f.rate * blockAlign), Le16(blockAlign), Le16(f.bits)});
    // The extension adds 24 bytes to the basic 16, so fmtSize must be 40 for the chunk to match
    // the size it announces.
    if (f.formatTag == 0xFFFE) {
        static const unsigned char pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        Bytes sub(pcm, pcm + 16);
        if (!f.pcmSubformat) sub[0] = 3;  // IEEE float
        fmt = Concat({fmt, Le16(22), Le16(f.bits), Le32(3), sub});
    } else {
        // Zeros fill the chunk up to its announced size: 18 adds two bytes. Below 16 nothing is
        // cut, and the chunk is longer than it says.
        fmt.resize(fmt.size() + (f.fmtSize > 16 ? f.fmtSize - 16 : 0), 0);
    }
    Bytes body = Concat({Text("WAVE"), fmt, chunks, Text("data"), Le32(dataSize), Bytes(dataBytes, 0)});
    return Concat({Text("RIFF"), Le32((uint32_t)body.size()), body});
}

namespace {
// The first three numbers are stored little-endian and the last bytes as given, so 0x75B22630
// begins 30 26 B2 75. d4 must hold exactly eight bytes to fill the 16 of the GUID.
SGuid MakeGuid(uint32_t d1, uint16_t d2, uint16_t d3, std::initializer_list<unsigned char> d4) {
    SGuid g;
    Bytes b = Concat({Le32(d1), Le16(d2), Le16(d3), Bytes(d4)});
    std::copy(b.begin(), b.end(), g.bytes);
    return g;
}
}  // namespace

// These constants are filled at program start, so initializers of globals in other source files
// must not rely on them.
const SGuid kAsfHeader = MakeGuid(0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const SGuid kAsfFileProperties = MakeGuid(0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const SGuid kAsfHeaderExtension = MakeGuid(0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const SGuid kAsfContentDescription =
    MakeGuid(0x75B22633, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const SGuid kAsfExtendedContent = MakeGuid(0xD2D0A440, 0xE307, 0x11D2, {0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50});
const SGuid kAsfMetadataLibrary = MakeGuid(0x44231C94, 0x9498, 0x49D1, {0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54});
const SGuid kAsfPadding = MakeGuid(0x1806D474, 0xCADF, 0x4509, {0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8});
const SGuid kAsfReserved1 = MakeGuid(0xABD3D211, 0xA9BA, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});

// The size includes the object's own 24 bytes, 16 of GUID and 8 of size, so an empty payload
// announces 24.
Bytes AsfObject(const SGuid& guid, const Bytes& payload) {
    return Concat({Bytes(guid.bytes, guid.bytes + 16), Le64(24 + payload.size()), payload});
}

// A negative `announced` writes the true number of objects; any other value is written as it is,
// whatever follows.
Bytes AsfHeaderObject(const std::vector<Bytes>& objects, int announced) {
    Bytes body = Concat({Le32(announced >= 0 ? (uint32_t)announced : (uint32_t)objects.size()), {1, 2}});
    for (const Bytes& o : objects) body = Concat({body, o});
    return AsfObject(kAsfHeader, body);
}

Bytes AsfFileProperties(uint64_t playDuration, uint64_t preroll) {
    return AsfObject(kAsfFileProperties, Concat({Bytes(16, 7), Le64(1000), Le64(0), Le64(1), Le64(playDuration),
                                                 Le64(playDuration), Le64(preroll), Le32(2), Le32(2048), Le32(2048),
                                                 Le32(64000)}));
}

// All five lengths stand before the first string and count bytes, not characters, including any
// terminator the caller put in.
Bytes AsfContentDescription(const Bytes& title, const Bytes& author, const Bytes& copyright, const Bytes& description,
                            const Bytes& rating) {
    return AsfObject(kAsfContentDescription,
                     Concat({Le16(title.size()), Le16(author.size()), Le16(copyright.size()), Le16(description.size()),
                             Le16(rating.size()), title, author, copyright, description, rating}));
}

Bytes AsfExtendedContent(const std::vector<SAsfDescriptor>& descriptors) {
    Bytes body = Le16(descriptors.size());
    for (const SAsfDescriptor& d : descriptors)
        body = Concat({body, Le16(d.name.size()), d.name, Le16(d.type), Le16(d.value.size()), d.value});
    return AsfObject(kAsfExtendedContent, body);
}

// Unlike the extended content descriptors, a record has a 32-bit value size and both sizes ahead
// of the name, so a value may pass 65535 bytes.
Bytes AsfMetadataLibrary(const std::vector<SAsfDescriptor>& records) {
    Bytes body = Le16(records.size());
    for (const SAsfDescriptor& r : records)
        body = Concat({body, Le16(0), Le16(0), Le16(r.name.size()), Le16(r.type), Le32((uint32_t)r.value.size()), r.name,
                       r.value});
    return AsfObject(kAsfMetadataLibrary, body);
}

Bytes AsfHeaderExtension(const std::vector<Bytes>& objects) {
    Bytes data;
    for (const Bytes& o : objects) data = Concat({data, o});
    return AsfObject(kAsfHeaderExtension,
                     Concat({Bytes(kAsfReserved1.bytes, kAsfReserved1.bytes + 16), Le16(6), Le32((uint32_t)data.size()), data}));
}

Bytes AsfString(const std::string& ascii) { return Concat({Utf16Le(ascii), {0, 0}}); }

// The length covers the picture data alone, without the two strings; a `lengthField` of zero or
// more replaces it.
Bytes AsfPicture(const std::string& mime, const std::string& description, const Bytes& data, int lengthField) {
    return Concat({{3}, Le32(lengthField >= 0 ? (uint32_t)lengthField : (uint32_t)data.size()), AsfString(mime),
                   AsfString(description), data});
}

// The description ends with two zero bytes in the UTF-16 encodings 1 and 2, otherwise with one.
// The caller passes it already encoded; the MIME type is single-byte in every case.
Bytes ApicBody(int encoding, const std::string& mime, const Bytes& description, const Bytes& data) {
    Bytes terminator = encoding == 1 || encoding == 2 ? Bytes{0, 0} : Bytes{0};
    return Concat({{(unsigned char)encoding}, Text(mime), {0}, {3}, description, terminator, data});
}

bool Ffmpeg(const std::string& args) {
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
    return std::system(command.c_str()) == 0;
}

bool FfmpegTo(const std::string& args, const std::string& path) {
    // Every test process of a suite makes the same media: the first one
    // made is kept in the build tree and copied from there.
    std::string folder = TAG_MEDIA_DIR;
    mkdir(folder.c_str(), 0755);
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name, so "/a.b/c" has no extension.
    std::string ext = dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot);
    char key[32];
    std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>()(args + ext));
    std::string cached = folder + "/" + key + ext;
    if (access(cached.c_str(), R_OK) != 0) {
        // ffmpeg writes under a name of this process's own, and the rename within the same folder
        // then puts the finished file in place, so another process never copies a half-written
        // one.
        std::string temp = folder + "/" + key + "-" + std::to_string(getpid()) + ext;
        if (!Ffmpeg(args + " '" + temp + "'")) {
            std::remove(temp.c_str());
            return false;
        }
        if (std::rename(temp.c_str(), cached.c_str()) != 0) return false;
    }
    Bytes bytes = ReadAll(cached);
    if (bytes.empty()) return false;
    WriteAll(path, bytes);
    return true;
}

// Without Xing header and ID3 tags the file holds bare MP3 frames, leaving the test to add tags of
// its own.
bool MakeRawMp3(const std::string& path, double seconds, int rate, int channels, int kbps) {
    char args[512];
    std::snprintf(args, sizeof args,
                  "-f lavfi -i \"sine=f=440:r=%d:d=%g\" -ac %d -c:a libmp3lame -b:a %dk -write_xing 0 "
                  "-id3v2_version 0 -write_id3v1 0 -fflags +bitexact -f mp3",
                  rate, seconds, channels, kbps);
    return FfmpegTo(args, path);
}

// A file that cannot be opened gives empty bytes, which FfmpegTo takes as a failure.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

Bytes MakePicture(const std::string& folder, const std::string& format, const std::string& colour) {
    std::string path = folder + "/picture-" + colour + (format == "png" ? ".png" : ".jpg");
    if (!FfmpegTo("-f lavfi -i color=c=" + colour + ":s=40x30 -frames:v 1 -c:v " + format +
                      (format == "mjpeg" ? " -pix_fmt yuvj420p" : "") + " -f image2",
                  path))
        return {};
    return ReadAll(path);
}
