/*
 * Walks the objects of the file with one cursor, curPos, which each step gets by pointer and moves
 * past what it consumed. CheckAsfFile drives the walk: ParseGUID classifies the next object,
 * ParseObject checks its size and passes it to the matching parser, and the parsers note where
 * values lie through Record. A false from a step ends the walk and leaves the file invalid, but
 * entries recorded before it stay. OpenFrame later finds an entry by name and builds a frame on
 * it, using m_reader if that is still set and the file name otherwise.
 */
#include "asf_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "byte_reader.h"
#include "util.h"

namespace {

// The reserved field at the start of a header extension's data, as stored.
const unsigned char kReserved1[16] = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                                      0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

const QWORD kObjectHead = 24;            // GUID and 64-bit size
const QWORD kEmptyHeaderExtension = 46;  // head, reserved GUID, 16-bit field, 32-bit size
const int kMaxExtensionDepth = 2;

const char* const kContentNames[5] = {"Title", "Author", "Copyright", "Description", "Rating"};

}  // namespace

CAsfParser::CAsfParser(const char* pszFileName) {
    if (!pszFileName) return;
    m_strFileName = pszFileName;
    // This object lives only until the constructor returns, so the reader taken from it must not
    // be kept.
    COBReadFile file(pszFileName);
    Parse(file);
    // Frames opened later open the file anew.
    m_reader = nullptr;
}

CAsfParser::CAsfParser(COBReadFile& file) { Parse(file); }

CAsfParser::~CAsfParser() = default;

void CAsfParser::Parse(COBReadFile& file) {
    COBByteReader* reader = file.Reader();
    // Value offsets are 32-bit: larger files are left alone.
    if (!reader || reader->Size() > INT_MAX) return;
    // The reader and the size must both be set before the walk: ReadSectors fails without a
    // reader, and ParseObject checks object sizes against m_ulFileSize.
    m_reader = reader;
    m_ulFileSize = reader->Size();
    m_bIsFileValid = CheckAsfFile();
}

// Here lbn is a byte offset. A partial read still counts as success, with the real count in
// pnRead; only a read that yields nothing fails.
long CAsfParser::ReadSectors(QWORD lbn, unsigned char* buf, ULONG* pnRead, void*) {
    if (!m_reader || lbn > (QWORD)LONG_MAX) return E_FAIL;
    m_reader->ReadAt(lbn, buf, pnRead);
    return *pnRead == 0 ? E_FAIL : 0;
}

// Succeeds only when all `size` bytes arrive. The cursor moves by `size` even on failure, so
// callers must stop on false rather than go on from it.
bool CAsfParser::Read(QWORD* curPos, void* buf, ULONG size) {
    ULONG got = size;
    bool ok = ReadSectors(*curPos, static_cast<unsigned char*>(buf), &got, nullptr) == 0 && got == size;
    *curPos += size;
    return ok;
}

void CAsfParser::Record(const char* name, QWORD curPos, unsigned size) {
    if (size == 0)
        m_vxAsfTag.push_back({name, -1, 0});
    else
        m_vxAsfTag.push_back({name, (int)curPos, size});
}

bool CAsfParser::CheckAsfFile() {
    QWORD curPos = 0;
    EAsfObject kind;
    // On success the cursor stands on the first object inside the header, 30 bytes in (16 GUID, 8
    // size, 6 header fields), and m_unNumberOfObjects holds the count for the loop. Objects nested
    // in a header extension are walked by ParseHeaderExtension and do not lower that count.
    if (!IsAsfFile(&curPos, &kind)) return false;
    while (m_unNumberOfObjects > 0) {
        if (!ParseGUID(&curPos, &kind) || !ParseObject(&curPos, &kind)) return false;
        --m_unNumberOfObjects;
    }
    return true;
}

bool CAsfParser::IsAsfFile(QWORD* curPos, EAsfObject* asfobj) {
    return ParseGUID(curPos, asfobj) && *asfobj == ASF_Header && ParseObject(curPos, asfobj);
}

bool CAsfParser::ParseGUID(QWORD* curPos, EAsfObject* asfobj) {
    unsigned char guid[16];
    if (!Read(curPos, guid, sizeof guid)) return false;
    // Kinds that ParseObject has no parser for become ASF_Unknow, which makes it skip them by
    // their size.
    EAsfObject kind = OBAsfClassify(guid);
    switch (kind) {
    case ASF_Header:
    case ASF_FileProperties:
    case ASF_HeaderExtension:
    case ASF_ContentDescription:
    case ASF_ExtendedContentDescription:
    case ASF_MetadataLibrary:
        *asfobj = kind;
        break;
    default:
        *asfobj = ASF_Unknow;
    }
    return true;
}

bool CAsfParser::ParseObject(QWORD* curPos, EAsfObject* asfobj) {
    // The cursor must stand just past the GUID, so the object began 16 bytes earlier.
    const QWORD start = *curPos - 16;
    unsigned char sizeBytes[8];
    if (!Read(curPos, sizeBytes, sizeof sizeBytes)) return false;
    // The check below compares size with the file size first, so that the subtraction cannot wrap:
    // in a 1000-byte file, a size of 300 allows a start of at most 700.
    const QWORD size = OBGetLE64(sizeBytes);
    // An object must hold its own head and end within the file.
    if (size < kObjectHead || size > m_ulFileSize || start > m_ulFileSize - size) return false;
    // The parsers move the cursor by the fields they go through. The stated size moves it only for
    // the cases that break out of the switch.
    switch (*asfobj) {
    case ASF_Header:
        return ParseHeader(curPos);
    case ASF_FileProperties:
        return ParseFileProperties(curPos);
    // Extensions are entered at depth 0 and 1 and skipped at 2, which bounds the recursion between
    // this method and ParseHeaderExtension.
    case ASF_HeaderExtension:
        // Extensions within extensions go two levels deep at most.
        if (size == kEmptyHeaderExtension || m_nExtensionDepth >= kMaxExtensionDepth) break;
        return ParseHeaderExtension(curPos);
    case ASF_ContentDescription:
        return ParseContentDescription(curPos);
    case ASF_ExtendedContentDescription:
        return ParseExtendedContentDescription(curPos);
    case ASF_MetadataLibrary:
        return ParseMetaDataLibrary(curPos);
    default:
        break;
    }
    *curPos += size - kObjectHead;
    return true;
}

// Consumes just the header's own six bytes, not the whole object, so that the objects it contains
// are what the walk meets next.
bool CAsfParser::ParseHeader(QWORD* curPos) {
    unsigned char fields[6];
    if (!Read(curPos, fields, sizeof fields)) return false;
    m_unNumberOfObjects = OBGetLE32(fields);
    return fields[5] == 0x02;
}

// Moves by fixed field widths without reading anything. Counted from the end of the object head,
// play duration lies at 40, preroll at 56, and the cursor ends at 80.
bool CAsfParser::ParseFileProperties(QWORD* curPos) {
    *curPos += 40;  // file ID, file size, creation date, data packets count
    Record("Play Duration", *curPos, 8);
    *curPos += 16;  // play and send duration
    Record("Preroll", *curPos, 8);
    *curPos += 24;  // preroll, flags, packet sizes, maximum bitrate
    return true;
}

bool CAsfParser::ParseContentDescription(QWORD* curPos) {
    unsigned char lengths[10];
    if (!Read(curPos, lengths, sizeof lengths)) return false;
    for (int i = 0; i < 5; ++i) {
        unsigned length = OBGetLE16(lengths + 2 * i);
        Record(kContentNames[i], *curPos, length);
        *curPos += length;
    }
    return true;
}

bool CAsfParser::ReadName(QWORD* curPos, unsigned length, std::string* name) {
    name->clear();
    // An empty name has to return here, because Read reports failure when no bytes arrive.
    if (length == 0) return true;
    std::vector<unsigned char> bytes(length);
    if (!Read(curPos, bytes.data(), length)) return false;
    if (length >= 2 && bytes[length - 2] == 0 && bytes[length - 1] == 0) {
        // A 2-byte UTF-16 unit takes at most 3 bytes in UTF-8, so twice the length is enough: 10
        // bytes are 5 units, at most 15 bytes, in a buffer of 21.
        std::vector<unsigned char> utf8(length * 2 + 1);
        size_t n = Utf16ToUtf8(bytes.data(), length, utf8.data(), utf8.size());
        name->assign(reinterpret_cast<const char*>(utf8.data()), n);
    } else {
        // Not a terminated UTF-16 text: its bytes up to the first zero.
        const unsigned char* end = static_cast<const unsigned char*>(std::memchr(bytes.data(), 0, length));
        name->assign(reinterpret_cast<const char*>(bytes.data()), end ? (size_t)(end - bytes.data()) : length);
    }
    return true;
}

bool CAsfParser::ParseExtendedContentDescription(QWORD* curPos) {
    unsigned char word[2];
    if (!Read(curPos, word, 2)) return false;
    unsigned count = OBGetLE16(word);
    // Each descriptor is name length, name, data type, value length, value. The type is skipped,
    // so texts and numbers are recorded alike and whoever reads the value must know its form.
    for (unsigned i = 0; i < count; ++i) {
        if (!Read(curPos, word, 2)) return false;
        std::string name;
        if (!ReadName(curPos, OBGetLE16(word), &name)) return false;
        *curPos += 2;  // value data type
        if (!Read(curPos, word, 2)) return false;
        unsigned length = OBGetLE16(word);
        Record(name.c_str(), *curPos, length);
        *curPos += length;
    }
    return true;
}

bool CAsfParser::ParseMetaDataLibrary(QWORD* curPos) {
    unsigned char word[4];
    if (!Read(curPos, word, 2)) return false;
    unsigned count = OBGetLE16(word);
    for (unsigned i = 0; i < count; ++i) {
        *curPos += 4;  // language list index, stream number
        if (!Read(curPos, word, 2)) return false;
        // Kept apart because word is reused for the data length. In these records both lengths
        // come before the name, and the data length has 32 bits instead of 16.
        unsigned nameLength = OBGetLE16(word);
        *curPos += 2;  // data type
        if (!Read(curPos, word, 4)) return false;
        uint32_t dataLength = OBGetLE32(word);
        std::string name;
        if (!ReadName(curPos, nameLength, &name)) return false;
        Record(name.c_str(), *curPos, dataLength);
        *curPos += dataLength;
    }
    return true;
}

bool CAsfParser::ParseHeaderExtension(QWORD* curPos) {
    unsigned char fields[22];
    if (!Read(curPos, fields, sizeof fields)) return false;
    if (std::memcmp(fields, kReserved1, 16) != 0 || OBGetLE16(fields + 16) != 6) return false;
    // The nested objects must fill the data exactly. With 100 bytes of data from offset 500, end
    // is 600; an object that leaves the cursor at 610 stops the loop and fails the final
    // comparison.
    const QWORD end = *curPos + OBGetLE32(fields + 18);
    ++m_nExtensionDepth;
    bool ok = true;
    while (ok && *curPos < end) {
        EAsfObject kind;
        ok = ParseGUID(curPos, &kind) && ParseObject(curPos, &kind);
    }
    // Lowered on failure too, so that the depth stays balanced and a following extension at the
    // same level starts from the same count.
    --m_nExtensionDepth;
    return ok && *curPos == end;
}

// These reverse the bytes in place, so a second call restores the first order.
void CAsfParser::EndianChange8byte(unsigned char* p) { std::reverse(p, p + 8); }
void CAsfParser::EndianChange4byte(unsigned char* p) { std::reverse(p, p + 4); }
void CAsfParser::EndianChange2byte(unsigned char* p) { std::reverse(p, p + 2); }

CAsfFrame* CAsfParser::OpenFrame(const char* pszObjectDataName) {
    if (!pszObjectDataName) return nullptr;
    // An empty value still gives a frame, one whose Read delivers nothing; null means that the
    // name was not recorded.
    for (const _tagSAsfTagInfo& entry : m_vxAsfTag)
        if (entry.strTagName == pszObjectDataName)
            return m_reader ? new CAsfFrame(*m_reader, entry.nTagStart, entry.nTagSize)
                            : new CAsfFrame(m_strFileName.c_str(), entry.nTagStart, entry.nTagSize);
    return nullptr;
}
