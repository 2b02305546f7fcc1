// Walks the header object of an ASF (WMA) file and records, by name, where
// each metadata value lies: the five content-description strings, the
// extended content descriptors, the metadata-library records (also inside a
// header extension), and "Play Duration" and "Preroll" of the file
// properties. Values are not converted; CAsfFrame reads their bytes, through
// the file the parser was given, or, by a parser that opened the file itself,
// through a new open of it.
#pragma once

#include <string>
#include <vector>

#include "OBTypes.h"
#include "asf_format.h"  // EAsfObject
#include "asf_frame.h"
#include "byte_reader.h"

typedef _tagEAsfObject EAsfObject;

struct _tagSAsfTagInfo {
    std::string strTagName;  // UTF-8
    int nTagStart;           // -1 for an empty value
    unsigned int nTagSize;
};

class CAsfParser {
public:
    explicit CAsfParser(const char* pszFileName);
    // Reads `file`, which must outlive the parser: the frames opened later
    // read through it.
    explicit CAsfParser(COBReadFile& file);
    ~CAsfParser();

    bool Valid() const { return m_bIsFileValid; }
    // The first value of exactly that name; null when none was recorded.
    // The caller closes the frame.
    CAsfFrame* OpenFrame(const char* pszObjectDataName);
    const std::vector<_tagSAsfTagInfo>& Entries() const { return m_vxAsfTag; }

    long ReadSectors(QWORD lbn, unsigned char* buf, ULONG* pnRead, void* pUnifiedAddr);
    static void EndianChange8byte(unsigned char* p);
    static void EndianChange4byte(unsigned char* p);
    static void EndianChange2byte(unsigned char* p);

    CAsfParser(const CAsfParser&) = delete;
    CAsfParser& operator=(const CAsfParser&) = delete;

private:
    void Parse(COBReadFile& file);
    bool CheckAsfFile();
    bool IsAsfFile(QWORD* curPos, EAsfObject* asfobj);
    bool ParseGUID(QWORD* curPos, EAsfObject* asfobj);
    bool ParseObject(QWORD* curPos, EAsfObject* asfobj);
    bool ParseHeader(QWORD* curPos);
    bool ParseFileProperties(QWORD* curPos);
    bool ParseContentDescription(QWORD* curPos);
    bool ParseExtendedContentDescription(QWORD* curPos);
    bool ParseHeaderExtension(QWORD* curPos);
    bool ParseMetaDataLibrary(QWORD* curPos);

    bool Read(QWORD* curPos, void* buf, ULONG size);
    bool ReadName(QWORD* curPos, unsigned length, std::string* name);
    void Record(const char* name, QWORD curPos, unsigned size);

    unsigned int m_unNumberOfObjects = 0;
    std::string m_strFileName;
    std::vector<_tagSAsfTagInfo> m_vxAsfTag;
    bool m_bIsFileValid = false;
    QWORD m_ulFileSize = 0;
    int m_nExtensionDepth = 0;
    COBByteReader* m_reader = nullptr;  // the file's bytes while they can be read
};
