// What the tag task of a music item reads from an audio file, without the
// item: the cover picture's file, and title, album, artist, genre, year and
// track length from ID3v2, Lyrics3 v2 and ID3v1 tags, the MPEG or WAV stream,
// or ASF attributes, in that order of precedence.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "OBTypes.h"

class CAsfParser;
class CId3Loader;
class COBReadFile;
class CWavParser;

// The readers of one audio file, each made when first asked for and shared
// by OBFindMusicCover and OBReadMusicTags, so that each walks the file once;
// the file is opened once, here, and all of them read through that open.
class COBMusicFile {
public:
    explicit COBMusicFile(const char* path);
    ~COBMusicFile();
    COBMusicFile(const COBMusicFile&) = delete;
    COBMusicFile& operator=(const COBMusicFile&) = delete;

    CId3Loader& Id3();
    CAsfParser& Asf();
    CWavParser& Wav();
    // The ASF parser, when it was made and found an ASF file.
    bool KnownAsf() const;

private:
    std::unique_ptr<COBReadFile> m_file;  // first, so the readers go before it
    std::unique_ptr<CId3Loader> m_id3;
    std::unique_ptr<CAsfParser> m_asf;
    std::unique_ptr<CWavParser> m_wav;
};

// The text that marks a value no source has given yet.
extern const char* const OBMusicUnknown;

struct SOBMusicTags {
    std::string strTitle = OBMusicUnknown;
    std::string strAlbum = OBMusicUnknown;
    std::string strArtist = OBMusicUnknown;
    std::string strGenre = OBMusicUnknown;
    ULONG ulYear = 0;
    ULONG ulTrackLength = 0;  // milliseconds
};

// The picture file for the audio file `path`: its ID3v2 picture in the cover
// cache, else its WMA picture in the cover cache, else the first entry of its
// folder named "folder." with a picture extension. False when none. `file`,
// when given, holds the readers of `path`.
bool OBFindMusicCover(const char* path, std::string* picture, COBMusicFile* file = nullptr);

// Display text of one ID3 genre token: a number from 0 to 125 gives its
// genre name, "RX" "Remix", "CR" "Cover", other numbers "Unknown", other
// texts themselves.
std::string OBGetID3Genre(const std::string& token);

// What gives the display text of an ID3 genre token.
typedef std::function<std::string(const std::string&)> OBGenreNames;

// Fills the texts, year and length of `tags` from the file. `codePage` names
// the character set of 8-bit tag texts (null or unknown: taken as they
// stand). Texts that still read "Unknown" are the only ones the Lyrics3 v2,
// ID3v1 and file-name steps fill, so a second run keeps what the first found.
// `file`, when given, holds the readers of `path`.
void OBReadMusicTags(const char* path, const char* codePage, SOBMusicTags* tags,
                     const OBGenreNames& genreOf = OBGetID3Genre, COBMusicFile* file = nullptr);
