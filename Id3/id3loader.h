// Metadata of an MP3 file: the frames of an ID3v2 tag (v2.3 frame layout),
// an ID3v1/v1.1 tag, a Lyrics3 v2 block before it, and the play length from
// the "TLEN" frame or the MPEG frames (a Xing header, else a constant-bitrate
// estimate). Everything is read in the constructor; the loader then only
// answers queries. Small bodies are kept from that reading, so their frames
// need no file; the others are read through the file the loader was given,
// or, by a loader that opened the file itself, through a new open of it.
// A file that begins as a WAV or ASF file is no MP3 file: it is not searched
// for MPEG frames.
#pragma once

#include <string>
#include <vector>

#include "OBTypes.h"
#include "byte_reader.h"
#include "id3frame.h"
#include "mp3_format.h"  // SOBMp3HeaderInfo

struct _tagSId3TagInfo {
    std::string strTagName;  // ID3v2 frame ID (4 characters) or Lyrics3 field ID (3)
    int nTagStart;           // ID3v2: offset of the frame header; Lyrics3: offset of the data
    int nTagSize;            // body size
    bool bHeld = false;      // the body is kept in strBody
    std::string strBody;
};

typedef struct _tagSOBId3V1TagInfo {
    char pszTitle[30];  // raw bytes, zero-padded or full
    char pszArtist[30];
    char pszAlbum[30];
    int nYear;
    char pszComment[30];
    unsigned char cTrack;  // ID3v1.1 track number, 0 when none
    unsigned char cGenre;
} SOBId3V1TagInfo;

typedef struct _tagXINGHeader {
    DWORD dwFlags;
    DWORD dwFrames;
    DWORD dwFileLength;
    char szTOC[100];
    DWORD dwScale;
} SOBXingHeader;

// Longest text body taken from a text frame; longer frames are cut there.
constexpr unsigned OBId3MaxTextSize = 64 * 1024;

class CId3Loader {
public:
    explicit CId3Loader(const char* pszFileName);
    // Reads `file`, which must outlive the loader: the frames opened later
    // read through it.
    explicit CId3Loader(COBReadFile& file);
    virtual ~CId3Loader();

    // The first recorded entry of that ID (4 characters: ID3v2 frame, 3:
    // Lyrics3 field); null when there is none. The caller closes the frame.
    CId3Frame* OpenFrame(const char* pszTag);
    int GetTrackLength(ULONG* a_ulTrackLength);
    int GetId3V1TagInfo(SOBId3V1TagInfo* a_sId3V1TagInfo);
    bool Valid() const { return m_bIsFileValid; }
    bool ValidId3V1() const { return m_bIsFileValidId3V1; }
    bool ValidId3V2() const { return m_bIsFileValidId3V2; }
    bool ValidLyrics3V2() const { return m_bIsFileValidLyrics3V2; }
    // Why the file could not be read: the error of opening it, EISDIR for a
    // folder; 0 when it was opened.
    int OpenError() const { return m_nOpenError; }

    // The first frame header the audio search found (all zero without one).
    const SOBMp3HeaderInfo& Header() const { return m_header; }
    const std::vector<_tagSId3TagInfo>& Entries() const { return m_vxID3Tag; }

    CId3Loader(const CId3Loader&) = delete;
    CId3Loader& operator=(const CId3Loader&) = delete;

private:
    bool ParseHeader(const unsigned char* buf, SOBMp3HeaderInfo& header);
    int FindSyncWord(ULONG lbn, ULONG* offset, SOBMp3HeaderInfo* pHeader, ULONG ulLevel);
    bool CheckMp3File(ULONG a_dwStartPosition);
    bool CheckXing(ULONG a_dwStartPosition);
    static void EndianChange4byte(unsigned char* headPos);

    void Load(COBReadFile& file);
    bool ReadId3V2();
    void ReadTrackLengthFrame();
    void ReadId3V1();
    void ReadLyrics3V2();
    void HoldBody(_tagSId3TagInfo& entry, ULONG bodyOffset);
    bool ReadAt(ULONG offset, void* buf, size_t size);
    bool ReadNext(void* buf, size_t size);

    std::vector<_tagSId3TagInfo> m_vxID3Tag;
    std::string m_strFileName;
    int m_nOpenError = 0;
    ULONG m_ulTrackLength = 0;
    ULONG m_ulFileSize = 0;   // bytes of audio data: the file less every tag found
    ULONG m_ulId3V2Size = 0;  // where the audio begins: 10 plus the ID3v2 tag size
    SOBMp3HeaderInfo m_header = {};
    bool m_bIsFileValid = false;
    bool m_bIsFileValidId3V1 = false;
    bool m_bIsFileValidId3V2 = false;
    bool m_bIsFileValidLyrics3V2 = false;
    SOBId3V1TagInfo m_sId3V1TagInfo = {};
    ULONG m_ulRealFileSize = 0;  // the whole file
    ULONG m_ulPosition = 0;      // the end of the last read
    ULONG m_ulHeldBytes = 0;     // body bytes kept in the entries
    bool m_bOtherFormat = false;  // the file begins as a WAV or ASF file
    COBByteReader* m_reader = nullptr;  // the file's bytes while they can be read
};

// Reads an ID3v2 text frame of the loader: its encoding byte and its text,
// at most OBId3MaxTextSize bytes. False when the frame is absent or shorter
// than 2 bytes.
bool OBReadId3Text(CId3Loader& loader, const char* id, int* encoding, std::string* text);

// Text of an ID3v2 text frame as UTF-8: encodings 1 (UTF-16 with byte-order
// mark) and 2 (UTF-16 big-endian) converted, 0 and 3 taken as they stand, in
// every case up to the first zero. False for any other encoding.
bool OBId3TextToUtf8(int encoding, const std::string& text, std::string* out);
