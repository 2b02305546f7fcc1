/*
 * Collects a cover picture, texts, year and length for an audio file. OBReadMusicTags runs its
 * readers from the strongest source to the weakest: ID3v2 writes what it finds, and the Lyrics3
 * and ID3v1 steps take a text only while it still equals OBMusicUnknown, so the order of the calls
 * is the precedence. OBFindMusicCover tries embedded pictures before the folder. Both work on a
 * COBMusicFile, whose parsers are shared when the caller passes the same object to both. The last
 * folder scan is kept process-wide behind a lock.
 */
#include "XmbItems/ob_music_tags.h"

#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "asf_parser.h"
#include "audio_util.h"
#include "byte_reader.h"
#include "id3loader.h"
#include "util.h"
#include "wav_parser.h"

const char* const OBMusicUnknown = "Unknown";

namespace {

// ID3v1 genres 0 to 79 and their common extensions 80 to 125.
const char* const kGenres[126] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk",
    "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk",
    "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass",
    "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music",
    "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo",
    "Acapella", "Euro-House", "Dance Hall",
};

const char kCoverExtensions[] = ".jpg.jpeg.gif.png";

// Compares the text itself, so a tag that literally reads "Unknown" counts as missing and a later
// source may replace it.
bool IsUnknown(const std::string& text) { return text == OBMusicUnknown; }

// Conversion of 8-bit tag texts from the language's code page to UTF-8.
class CCodePage {
public:
    explicit CCodePage(const char* name) {
        // With no name, or one iconv does not know, m_cd stays -1; Convert then returns false and
        // the callers keep the raw bytes.
        if (name && *name) m_cd = iconv_open("UTF-8", name);
    }
    ~CCodePage() {
        if (m_cd != (iconv_t)-1) iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    CCodePage(const CCodePage&) = delete;
    CCodePage& operator=(const CCodePage&) = delete;

    // The bytes converted into a buffer of `room` bytes, up to the first zero
    // of the result; false without a conversion, on a conversion error or
    // when the result does not fit.
    bool Convert(const char* in, size_t size, size_t room, std::string* out) {
        if (m_cd == (iconv_t)-1) return false;
        // Resets the shift state, since the descriptor is reused and an earlier text may have
        // failed halfway.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // The extra byte stays zero, so the text ends inside the buffer even when the result fills
        // the room.
        std::vector<char> buffer(room + 1, 0);
        char* src = const_cast<char*>(in);
        char* dst = buffer.data();
        size_t srcLeft = size, dstLeft = room;
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == (size_t)-1) return false;
        // Writes out what a stateful character set still holds back at the end of the input.
        if (iconv(m_cd, nullptr, nullptr, &dst, &dstLeft) == (size_t)-1) return false;
        out->assign(buffer.data());
        return true;
    }

private:
    iconv_t m_cd = (iconv_t)-1;
};

// Zero bytes removed, trailing blanks removed, an empty result "Unknown".
std::string Cleaned(const std::string& text) {
    // Zeros inside the text are dropped rather than ending it: "AB", a zero, "CD" and two blanks
    // give "ABCD". Leading blanks stay.
    std::string out;
    for (char c : text)
        if (c != 0) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? std::string(OBMusicUnknown) : out;
}

// "2004-05-01" gives 2004 and a text without a leading digit gives 0. Returning as soon as the
// value passes 32 bits also keeps v from overflowing.
ULONG LeadingNumber(const std::string& text) {
    uint64_t v = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (uint64_t)(text[i] - '0');
        if (v > UINT32_MAX) return UINT32_MAX;
    }
    return (ULONG)v;
}

// The genre of an ID3v2 "TCON" text: the genre of each token between the
// delimiters "(" and ")", joined by blanks.
std::string GenreFromTokens(const std::string& text, const OBGenreNames& genreOf) {
    // With OBGetID3Genre, "(17)(CR)" gives "Rock Cover" and "(4)Eurodisco" gives "Disco
    // Eurodisco".
    std::string genre;
    size_t i = 0;
    for (;;) {
        i = text.find_first_not_of("()", i);
        if (i == std::string::npos) break;
        size_t end = text.find_first_of("()", i);
        if (end == std::string::npos) end = text.size();
        genre += genreOf(text.substr(i, end - i)) + " ";
        i = end;
    }
    // The last blank is the one appended after the final token, so blanks within a genre name
    // survive.
    size_t lastSpace = genre.rfind(' ');
    if (lastSpace != std::string::npos) genre.erase(lastSpace);
    return genre;
}

void ReadId3V2Texts(CId3Loader& loader, CCodePage& codePage, const OBGenreNames& genreOf, SOBMusicTags* tags) {
    const struct {
        const char* id;
        std::string* text;
    } kTexts[] = {{"TALB", &tags->strAlbum}, {"TPE1", &tags->strArtist}, {"TIT2", &tags->strTitle}};
    // These texts are written whatever they held before, which ranks ID3v2 above the later steps.
    // A frame that is absent or cannot be converted leaves its text as it was.
    for (const auto& t : kTexts) {
        int encoding;
        std::string raw;
        if (!OBReadId3Text(loader, t.id, &encoding, &raw)) continue;
        std::string text;
        if (encoding == 0) {
            // Encoding 0 is the 8-bit case, where the caller's code page applies. The room allows
            // two UTF-8 bytes for each input byte.
            if (!codePage.Convert(raw.c_str(), std::strlen(raw.c_str()), (raw.size() + 1) * 2, &text))
                text = raw.c_str();
        } else if (!OBId3TextToUtf8(encoding, raw, &text)) {
            continue;
        }
        *t.text = text;
    }
    int encoding;
    std::string raw, text;
    // Genre and year go through OBId3TextToUtf8 for encoding 0 as well, so the code page plays no
    // part in them.
    if (OBReadId3Text(loader, "TCON", &encoding, &raw) && OBId3TextToUtf8(encoding, raw, &text))
        tags->strGenre = GenreFromTokens(text, genreOf);
    if (OBReadId3Text(loader, "TYER", &encoding, &raw) && OBId3TextToUtf8(encoding, raw, &text))
        tags->ulYear = LeadingNumber(text);
}

void ReadLyrics3Texts(CId3Loader& loader, CCodePage& codePage, SOBMusicTags* tags) {
    const struct {
        const char* id;
        std::string* text;
    } kFields[] = {{"EAR", &tags->strArtist}, {"EAL", &tags->strAlbum}, {"ETT", &tags->strTitle}};
    for (const auto& f : kFields) {
        if (!IsUnknown(*f.text)) continue;
        CId3Frame* frame = loader.OpenFrame(f.id);
        if (!frame) continue;
        size_t size = std::min<size_t>((size_t)frame->m_nTagSize, OBId3MaxTextSize);
        // Starts as zeros, so bytes that Read leaves untouched do not end up in the text.
        std::string raw(size, '\0');
        if (size) frame->Read(reinterpret_cast<unsigned char*>(&raw[0]), (unsigned)size);
        frame->Close();
        std::string text;
        if (!codePage.Convert(raw.data(), raw.size(), raw.size() * 2, &text)) text = raw;
        *f.text = Cleaned(text);
    }
}

void ReadId3V1Texts(CId3Loader& loader, CCodePage& codePage, const OBGenreNames& genreOf, SOBMusicTags* tags) {
    SOBId3V1TagInfo info;
    loader.GetId3V1TagInfo(&info);
    const struct {
        const char* field;
        std::string* text;
    } kFields[] = {{info.pszTitle, &tags->strTitle}, {info.pszArtist, &tags->strArtist},
                   {info.pszAlbum, &tags->strAlbum}};
    for (const auto& f : kFields) {
        if (!IsUnknown(*f.text)) continue;
        std::string text;
        // The fields are 30 bytes wide and need not end in a zero, hence the fixed length; Cleaned
        // removes the padding.
        if (!codePage.Convert(f.field, 30, 60, &text)) text.assign(f.field, 30);
        *f.text = Cleaned(text);
    }
    // The genre byte becomes decimal text so that the same genreOf serves both tag versions: 17
    // gives "17" and then "Rock", 255 gives "Unknown".
    if (IsUnknown(tags->strGenre)) tags->strGenre = genreOf(std::to_string((unsigned)info.cGenre));
    if (tags->ulYear == 0 && info.nYear != 0) tags->ulYear = (ULONG)info.nYear;
}

// The value of an ASF attribute as bytes; false when it is not recorded.
bool ReadAsfValue(CAsfParser& parser, const char* name, std::vector<unsigned char>* value) {
    CAsfFrame* frame = parser.OpenFrame(name);
    if (!frame) return false;
    size_t size = std::min<size_t>(frame->m_nTagSize, OBId3MaxTextSize);
    value->assign(size, 0);
    // An attribute of size 0 still returns true with an empty value, which ReadAsfTags treats
    // differently from a missing one.
    if (size) frame->Read(value->data(), (unsigned)size);
    frame->Close();
    return true;
}

std::string AsfText(const std::vector<unsigned char>& value) {
    // A 2-byte UTF-16 unit needs at most 3 bytes in UTF-8, so twice the input size is enough.
    std::vector<unsigned char> utf8(value.size() * 2 + 1);
    size_t n = Utf16ToUtf8(value.data(), value.size(), utf8.data(), utf8.size());
    return std::string(reinterpret_cast<const char*>(utf8.data()), n);
}

void ReadAsfTags(CAsfParser& parser, SOBMusicTags* tags) {
    const struct {
        const char* names[3];
        std::string* text;
    } kTexts[] = {
        {{"WM/Album", "WM/AlbumTitle", "WM/OriginalAlbumTitle"}, &tags->strAlbum},
        {{"Author", nullptr, nullptr}, &tags->strArtist},
        {{"Title", nullptr, nullptr}, &tags->strTitle},
        {{"WM/Genre", nullptr, nullptr}, &tags->strGenre},
    };
    for (const auto& t : kTexts) {
        std::vector<unsigned char> value;
        bool present = false;
        // The first name that is recorded wins, even with an empty value; null entries only fill
        // up the array.
        for (const char* name : t.names)
            if (name && (present = ReadAsfValue(parser, name, &value))) break;
        if (!present) continue;
        // A recorded but empty value keeps the earlier text. An empty result becomes "Unknown",
        // which lets the file name stand in for the title.
        if (!value.empty()) *t.text = AsfText(value);
        if (t.text->empty()) *t.text = OBMusicUnknown;
    }
    std::vector<unsigned char> value;
    if (ReadAsfValue(parser, "WM/Year", &value) && !value.empty())
        tags->ulYear = (ULONG)std::strtoul(AsfText(value).c_str(), nullptr, 10);

    std::vector<unsigned char> duration, preroll;
    uint64_t ms = 0;
    if (ReadAsfValue(parser, "Play Duration", &duration) && duration.size() == 8) {
        uint64_t prerollMs = 0;
        // The duration counts units of 100 ns: 2000000000 becomes 200000 ms, and a preroll of 3000
        // ms leaves 197000.
        ms = OBGetLE64(duration.data()) * 100 / 1000000;
        if (ReadAsfValue(parser, "Preroll", &preroll) && preroll.size() == 8) prerollMs = OBGetLE64(preroll.data());
        // A preroll longer than the duration leaves no play time.
        if (ms != 0 && prerollMs != 0) ms = ms > prerollMs ? ms - prerollMs : 0;
    }
    // Stored even without a usable duration, so the length is then 0.
    tags->ulTrackLength = (ULONG)ms;
}

}  // namespace

std::string OBGetID3Genre(const std::string& token) {
    long n = std::strtol(token.c_str(), nullptr, 10);
    if (n >= 1 && n <= 125) return kGenres[n];
    // strtol gives 0 for "0" and also for text that does not start with a number, so the token
    // itself has to decide.
    if (n == 0) {
        if (token == "0") return kGenres[0];
        if (token == "RX") return "Remix";
        if (token == "CR") return "Cover";
        return token;
    }
    return OBMusicUnknown;
}

namespace {

// The first cover entry of a folder in directory order; empty when none.
bool ScanFolder(const std::string& folder, std::string* name) {
    // False means the folder could not be opened; true with an empty name means it was read and
    // holds no cover.
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    name->clear();
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_type & 4) continue;  // directories (and devices sharing the bit)
        std::string ext = OBFileExtension(entry->d_name);
        // The empty test is needed because strstr finds an empty string in any text.
        if (ext.empty() || !std::strstr(kCoverExtensions, ext.c_str())) continue;
        if (strncasecmp(entry->d_name, "folder.", 7) != 0) continue;
        *name = entry->d_name;
        break;
    }
    closedir(dir);
    return true;
}

// The songs of one folder are read one after another: the folder's last
// scan is kept while its entries have not changed (same folder, same
// modification time).
struct SFolderScan {
    // Guards the fields below and is held during a scan, so a second caller waits and can then use
    // the result.
    std::mutex lock;
    std::string folder;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed = {0, 0};
    // Empty for a folder without a cover, so that answer is remembered too.
    std::string cover;
} g_lastScan;

bool FindFolderCover(const std::string& folder, std::string* name) {
    struct stat st;
    // Taken before the scan: a change made during it gives the folder a newer time than the one
    // kept, and the next call scans again.
    if (stat(folder.c_str(), &st) != 0) return false;
    std::lock_guard<std::mutex> lk(g_lastScan.lock);
    SFolderScan& last = g_lastScan;
    if (last.folder == folder && last.device == st.st_dev && last.inode == st.st_ino &&
        last.changed.tv_sec == st.st_mtim.tv_sec && last.changed.tv_nsec == st.st_mtim.tv_nsec) {
        *name = last.cover;
        return true;
    }
    // Dropped before scanning, so a failed scan or a freshly changed folder leaves no old entry
    // behind. An empty name matches no caller, as OBFindMusicCover passes a path ending in a
    // slash.
    last.folder.clear();
    if (!ScanFolder(folder, name)) return false;
    // A change within the same time stamp would go unseen: keep only scans
    // of folders last changed a while ago (longer where the file system
    // keeps whole seconds only).
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t ageNs = ((int64_t)now.tv_sec - st.st_mtim.tv_sec) * 1000000000 + (now.tv_nsec - st.st_mtim.tv_nsec);
    // A zero nanosecond part is taken as a sign of whole-second stamps and asks for 2 s instead of
    // 20 ms. A folder changed 5 ms ago is thus scanned again next time, and so is one with a time
    // in the future.
    const int64_t settledNs = st.st_mtim.tv_nsec != 0 ? 20000000 : 2000000000;
    if (ageNs >= settledNs) {
        last.folder = folder;
        last.device = st.st_dev;
        last.inode = st.st_ino;
        last.changed = st.st_mtim;
        last.cover = *name;
    }
    return true;
}

}  // namespace

COBMusicFile::COBMusicFile(const char* path) : m_file(new COBReadFile(path)) {}

// Defined here because the header only declares the reader types, and unique_ptr needs them
// complete to delete them.
COBMusicFile::~COBMusicFile() = default;

// The reference stays owned by this object and must not outlive it.
CId3Loader& COBMusicFile::Id3() {
    if (!m_id3) m_id3.reset(new CId3Loader(*m_file));
    return *m_id3;
}

CAsfParser& COBMusicFile::Asf() {
    if (!m_asf) m_asf.reset(new CAsfParser(*m_file));
    return *m_asf;
}

CWavParser& COBMusicFile::Wav() {
    if (!m_wav) m_wav.reset(new CWavParser(*m_file));
    return *m_wav;
}

// Does not make the parser, so false can also mean that nobody has asked for it yet.
bool COBMusicFile::KnownAsf() const { return m_asf && m_asf->Valid(); }

bool OBFindMusicCover(const char* path, std::string* picture, COBMusicFile* file) {
    // Keeps readers made here alive until the function returns; a caller's file is not owned.
    std::unique_ptr<COBMusicFile> own;
    if (!file) {
        own.reset(new COBMusicFile(path));
        file = own.get();
    }
    if (ExtractId3v2Image(path, picture, &file->Id3())) return true;
    // Only WMA files are asked for a picture: others need no ASF parser.
    if (OBFileExtension(path) == ".wma" && ExtractAsfImage(path, picture, &file->Asf())) return true;
    const char* slash = std::strrchr(path, '/');
    if (!slash) return false;
    // The slash is kept, so "/m/a/song.mp3" gives "/m/a/", to which the name can be appended
    // directly.
    std::string folder(path, (size_t)(slash - path) + 1), name;
    if (!FindFolderCover(folder, &name) || name.empty()) return false;
    *picture = folder + name;
    return true;
}

void OBReadMusicTags(const char* path, const char* codePage, SOBMusicTags* tags, const OBGenreNames& genreOf,
                     COBMusicFile* file) {
    CCodePage conversion(codePage);
    std::unique_ptr<COBMusicFile> own;
    if (!file) {
        own.reset(new COBMusicFile(path));
        file = own.get();
    }
    CId3Loader& id3 = file->Id3();
    if (id3.ValidId3V2()) ReadId3V2Texts(id3, conversion, genreOf, tags);
    if (id3.ValidLyrics3V2()) ReadLyrics3Texts(id3, conversion, tags);
    if (id3.ValidId3V1()) ReadId3V1Texts(id3, conversion, genreOf, tags);
    // A file valid for the ID3 loader gets its length there and is not tried as WAV or ASF, so ASF
    // attributes cannot overwrite its tags.
    if (id3.Valid()) {
        id3.GetTrackLength(&tags->ulTrackLength);
    } else if (file->KnownAsf()) {
        // An ASF file cannot be a WAV file: they begin differently.
        ReadAsfTags(file->Asf(), tags);
    } else {
        // WAV is tried before Asf() is called, so a WAV file needs no ASF parser. If neither is
        // valid, the length stays as the caller passed it.
        CWavParser& wav = file->Wav();
        if (wav.Valid()) {
            wav.GetTrackLength(&tags->ulTrackLength);
        } else if (file->Asf().Valid()) {
            ReadAsfTags(file->Asf(), tags);
        }
    }
    if (IsUnknown(tags->strTitle)) {
        const char* slash = std::strrchr(path, '/');
        std::string name = slash ? slash + 1 : path;
        // Only the last dot counts: "/m/01.Intro.mp3" gives the title "01.Intro".
        size_t dot = name.rfind('.');
        tags->strTitle = dot == std::string::npos ? name : name.substr(0, dot);
    }
}
