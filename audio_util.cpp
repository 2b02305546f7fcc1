/*
 * Copies the cover picture embedded in an audio file into a cache folder, under a name made from
 * the MD5 of the audio path. Both extractors find the picture frame, check its size, step over the
 * fields in front of the picture and hand the rest to WriteCover. The MP3 path looks for a current
 * cached file first; the WMA path writes its file anew, as the suffix is known only from the
 * frame. The folder override g_folder is shared between threads and guarded by g_folderLock.
 */
#include "audio_util.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "asf_parser.h"
#include "byte_reader.h"
#include "id3loader.h"
#include "Settings/ob_settings_platform.h"
#include "util.h"

// ---- MD5 ---------------------------------------------------------------------

namespace {

const uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Needs n from 1 to 31, as a shift by 32 is undefined; the table's values run from 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Mixes one 64-byte block into state, so blocks must be passed in order.
void Md5Block(uint32_t state[4], const unsigned char* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = OBGetLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // The word order changes per round: steps 16, 17 and 18 take words 1, 6 and 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The registers move up one place; the old d is saved because it becomes the new a.
        uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kMd5K[i] + m[g], kMd5Shift[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void OBMd5(const void* data, size_t size, unsigned char digest[16]) {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t whole = size / 64 * 64;
    for (size_t i = 0; i < whole; i += 64) Md5Block(state, p + i);
    // Padding: 0x80, zeros to 56 bytes modulo 64, the bit length.
    unsigned char tail[128] = {};
    size_t rest = size - whole;
    if (rest) std::memcpy(tail, p + whole, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the length need 9 bytes: a rest of 55 fills one block exactly, 56 needs a
    // second.
    size_t tailSize = rest < 56 ? 64 : 128;
    uint64_t bits = (uint64_t)size * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = (unsigned char)(bits >> (8 * i));
    for (size_t i = 0; i < tailSize; i += 64) Md5Block(state, tail + i);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = (unsigned char)(state[i] >> (8 * j));
}

// ---- Cache folder and names --------------------------------------------------------

namespace {

std::mutex g_folderLock;
std::string g_folder;

// The cache folder when it can be used: created with mode 0700, or an
// existing real folder of this user that nobody else can reach.
bool PrepareFolder() { return OBEnsurePrivateFolder(OBCoverCacheFolder().c_str()); }

// Writes the bytes to `path` through a new file renamed into place, so that
// no half-written picture is ever found there.
bool WriteCover(const std::string& path, const unsigned char* data, size_t size) {
    COBFileReplacement file(path);
    if (!file.Stream()) return false;
    if (size && std::fwrite(data, 1, size, file.Stream()) != size) return false;
    return file.Commit();
}

// True when `cover` is a regular file not older than `audio`.
bool CoverIsCurrent(const std::string& cover, const char* audio) {
    struct stat coverStat, audioStat;
    if (stat(cover.c_str(), &coverStat) != 0 || !S_ISREG(coverStat.st_mode)) return false;
    if (stat(audio, &audioStat) != 0) return false;
    // Whole seconds decide unless equal; then nanoseconds do, and a tie counts as current. A cover
    // at 100.2 s is stale for audio at 100.7 s.
    if (coverStat.st_mtim.tv_sec != audioStat.st_mtim.tv_sec) return coverStat.st_mtim.tv_sec > audioStat.st_mtim.tv_sec;
    return coverStat.st_mtim.tv_nsec >= audioStat.st_mtim.tv_nsec;
}

// Takes full MIME types and bare format names, matched exactly; anything else is stored as .jpg.
const char* AsfSuffix(const std::string& mime) {
    static const struct {
        const char* mime;
        const char* suffix;
    } kTypes[] = {
        {"image/jpeg", ".jpg"}, {"image/jpg", ".jpg"}, {"jpeg", ".jpg"}, {"jpg", ".jpg"},
        {"image/png", ".png"},  {"png", ".png"},       {"image/gif", ".gif"}, {"gif", ".gif"},
        {"image/bmp", ".bmp"},  {"bmp", ".bmp"},
    };
    for (const auto& t : kTypes)
        if (mime == t.mime) return t.suffix;
    return ".jpg";
}

}  // namespace

std::string OBCoverCacheFolder() {
    {
        std::lock_guard<std::mutex> lk(g_folderLock);
        if (!g_folder.empty()) return g_folder;
    }
    const char* user = std::getenv("USER");
    // A user name that would lead out of /tmp or into another folder is not used.
    if (!user || std::strchr(user, '/') || std::strstr(user, "..")) user = "root";
    return std::string("/tmp/") + user + "_Thumbs";
}

void OBSetCoverCacheFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lk(g_folderLock);
    g_folder = folder;
}

// The path is hashed as spelled, so two spellings of one file get two names. The folder is not
// created here.
void HashFileName(const char* file, std::string* pstrHashName, const char* pszFileNameSuffix) {
    unsigned char digest[16];
    OBMd5(file, std::strlen(file), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string name = OBCoverCacheFolder() + "/";
    for (unsigned char b : digest) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    *pstrHashName = name + (pszFileNameSuffix ? pszFileNameSuffix : "");
}

// ---- Extraction ----------------------------------------------------------------

std::string OBFileExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (!dot) return std::string();
    // The limit includes the dot: song.JPEG2 gives .jpeg.
    std::string ext(dot, std::min<size_t>(5, std::strlen(dot)));
    for (char& c : ext) c = (char)std::tolower((unsigned char)c);
    return ext;
}

bool ExtractId3v2Image(const char* pszFileName, std::string* pstrFileName, CId3Loader* loader) {
    std::string ext = OBFileExtension(pszFileName);
    if (ext.empty()) return false;
    if (!PrepareFolder()) return false;
    if (ext != ".mp3") return false;
    std::string cache;
    // The suffix is fixed whatever the picture's format, so the name is known without reading the
    // tag.
    HashFileName(pszFileName, &cache, ".jpg");
    if (CoverIsCurrent(cache, pszFileName)) {
        *pstrFileName = cache;
        return true;
    }

    // Deletes a loader made here on every return; a caller's loader stays the caller's.
    std::unique_ptr<CId3Loader> own;
    if (!loader) {
        own.reset(new CId3Loader(pszFileName));
        loader = own.get();
    }
    CId3Frame* frame = loader->OpenFrame("APIC");
    if (!frame) return false;
    if ((size_t)frame->m_nTagSize > OBMaxCoverSize) {
        frame->Close();
        return false;
    }
    std::vector<unsigned char> body((size_t)frame->m_nTagSize);
    if (!body.empty()) frame->Read(body.data(), (unsigned)body.size());
    // m_nTagCount is taken as the bytes still unread: 1000 with 200 unread leaves 800 to parse.
    body.resize(body.size() - (size_t)frame->m_nTagCount);  // what arrived
    frame->Close();

    // Encoding byte, MIME type with its zero, picture type, description with
    // its terminator (one zero byte, or a zero unit at an even distance).
    size_t i = 0, n = body.size();
    // With encoding 0, image/png and no description, the zero after the MIME type is byte 10, the
    // picture type 11, the description's zero 12, and the picture starts at 13.
    unsigned char encoding = i < n ? body[i++] : 0;
    while (i < n && body[i++] != 0) {
    }
    if (i < n) ++i;  // picture type
    if (encoding == 1 || encoding == 2) {
        // Steps by whole units: in 41 00 00 00 the match is at 2, where a bytewise search would
        // stop at 1.
        size_t d = i;
        for (; d + 1 < n; d += 2)
            if (body[d] == 0 && body[d + 1] == 0) break;
        // Without a terminator i becomes n, which the check below refuses.
        i = d + 2 <= n ? d + 2 : n;
    } else {
        while (i < n && body[i++] != 0) {
        }
    }
    // A frame that ends before its picture gives no cover.
    if (i >= n) return false;
    if (!WriteCover(cache, body.data() + i, n - i)) return false;
    *pstrFileName = cache;
    return true;
}

bool ExtractAsfImage(const char* pszFileName, std::string* pstrFileName, CAsfParser* parser) {
    if (OBFileExtension(pszFileName) != ".wma") return false;
    std::unique_ptr<CAsfParser> own;
    if (!parser) {
        own.reset(new CAsfParser(pszFileName));
        parser = own.get();
    }
    CAsfFrame* frame = parser->OpenFrame("WM/Picture");
    if (!frame) return false;
    const size_t size = frame->m_nTagSize;
    if (size == 0 || size > OBMaxCoverSize) {
        frame->Close();
        return false;
    }
    std::vector<unsigned char> value(size, 0);
    frame->Read(value.data(), (unsigned)size);
    frame->Close();

    // The layout is a type byte, a four-byte length, MIME type, description and picture, the two
    // texts in UTF-16.
    if (size < 5) return false;
    const uint32_t length = OBGetLE32(value.data() + 1);
    if (length == 0) return false;
    // End of a UTF-16 text from `from`: the position after its zero unit.
    auto textEnd = [&](size_t from, size_t* end) {
        for (size_t k = from; k + 1 < size; k += 2)
            if (value[k] == 0 && value[k + 1] == 0) {
                *end = k + 2;
                return true;
            }
        return false;
    };
    size_t mimeEnd, pictureStart;
    if (!textEnd(5, &mimeEnd)) return false;
    // A two-byte unit takes at most three UTF-8 bytes; four are reserved, plus one.
    std::vector<unsigned char> mime((mimeEnd - 5) * 2 + 1);
    Utf16ToUtf8(value.data() + 5, mimeEnd - 5, mime.data(), mime.size());
    const char* suffix = AsfSuffix(reinterpret_cast<const char*>(mime.data()));
    // Without a terminated description the picture is tried right after the MIME type.
    if (!textEnd(mimeEnd, &pictureStart)) pictureStart = mimeEnd;
    // The rest must match the stated length exactly: image/png ends at 25, an empty description at
    // 27, so 1000 picture bytes need a size of 1027.
    if (size - pictureStart != length) return false;

    if (!PrepareFolder()) return false;
    std::string cache;
    HashFileName(pszFileName, &cache, suffix);
    *pstrFileName = cache;
    // The name is stored even when this write fails, so callers must go by the result.
    return WriteCover(cache, value.data() + pictureStart, length);
}
