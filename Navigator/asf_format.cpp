/*
 * Recognises ASF files and collects what is needed to play their audio. OBCheckAsfFile walks the
 * objects in file order, identifies each by GUID through OBAsfClassify and fills an SOBAsfInfo.
 * The header is not parsed recursively: the walk steps over its fixed part, so that the objects
 * inside come up in the same loop. File properties must precede the data object, because the file
 * ID and packet size found there are used to check it and to parse its first packet.
 * OBAsfParsePacket also works by itself on a packet at a given offset, and OBAsfDurationMs turns
 * the collected fields into a playing time.
 */
#include "asf_format.h"

namespace {

// One row of the table that maps an object's GUID to its kind.
struct SAsfKind {
    _GUID guid;
    _tagEAsfObject kind;
};

// Searched from the top by OBAsfClassify; the order of the rows does not matter as long as no GUID
// appears twice.
const SAsfKind kObjects[] = {
    {{0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}}, ASF_Header},
    {{0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}}, ASF_Data},
    {{0x33000890, 0xE5B1, 0x11CF, {0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}}, ASF_SimpleIndex},
    {{0xD6E229D3, 0x35DA, 0x11D1, {0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}}, ASF_Index},
    {{0xFEB103F8, 0x12AD, 0x4C64, {0x84, 0x0F, 0x2A, 0x1D, 0x2F, 0x7A, 0xD4, 0x8C}}, ASF_MediaObjectIndex},
    {{0x3CB73FD0, 0x0C4A, 0x4803, {0x95, 0x3D, 0xED, 0xF7, 0xB6, 0x22, 0x8F, 0x0C}}, ASF_TimecodeIndex},
    {{0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}}, ASF_FileProperties},
    {{0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}}, ASF_StreamProperties},
    {{0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}}, ASF_HeaderExtension},
    {{0x86D15240, 0x311D, 0x11D0, {0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}}, ASF_CodecList},
    {{0x1EFB1A30, 0x0B62, 0x11D0, {0xA3, 0x9B, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}}, ASF_ScriptCommand},
    {{0xF487CD01, 0xA951, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}}, ASF_Marker},
    {{0xD6E229DC, 0x35DA, 0x11D1, {0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}}, ASF_BitrateMutualExclusion},
    {{0x75B22635, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}}, ASF_ErrorCorrection},
    {{0x75B22633, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}}, ASF_ContentDescription},
    {{0xD2D0A440, 0xE307, 0x11D2, {0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50}}, ASF_ExtendedContentDescription},
    {{0x2211B3FA, 0xBD23, 0x11D2, {0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E}}, ASF_ContentBranding},
    {{0x7BF875CE, 0x468D, 0x11D1, {0x8D, 0x82, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2}}, ASF_StreamBitrateProperties},
    {{0x2211B3FB, 0xBD23, 0x11D2, {0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E}}, ASF_ContentEncryption},
    {{0x298AE614, 0x2622, 0x4C17, {0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C}}, ASF_ExtendedContentEncryption},
    {{0x2211B3FC, 0xBD23, 0x11D2, {0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E}}, ASF_DigitalSignature},
    {{0x1806D474, 0xCADF, 0x4509, {0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8}}, ASF_Padding},
    {{0x14E6A5CB, 0xC672, 0x4332, {0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A}}, ASF_ExtendedStreamProperties},
    {{0xA08649CF, 0x4775, 0x4670, {0x8A, 0x16, 0x6E, 0x35, 0x35, 0x75, 0x66, 0xCD}}, ASF_AdvancedMutualExclusion},
    {{0xD1465A40, 0x5A79, 0x4338, {0xB7, 0x1B, 0xE3, 0x6B, 0x8F, 0xD6, 0xC2, 0x49}}, ASF_GroupMutualExclusion},
    {{0xD4FED15B, 0x88D3, 0x454F, {0x81, 0xF0, 0xED, 0x5C, 0x45, 0x99, 0x9E, 0x24}}, ASF_StreamPrioritization},
    {{0xA69609E6, 0x517B, 0x11D2, {0xB6, 0xAF, 0x00, 0xC0, 0x4F, 0xD9, 0x08, 0xE9}}, ASF_BandwidthSharing},
    {{0x7C4346A9, 0xEFE0, 0x4BFC, {0xB2, 0x29, 0x39, 0x3E, 0xDE, 0x41, 0x5C, 0x85}}, ASF_LanguageList},
    {{0xC5F8CBEA, 0x5BAF, 0x4877, {0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA}}, ASF_Metadata},
    {{0x44231C94, 0x9498, 0x49D1, {0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54}}, ASF_MetadataLibrary},
    {{0xD6E229DF, 0x35DA, 0x11D1, {0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}}, ASF_IndexParameters},
    {{0x6B203BAD, 0x3F11, 0x48E4, {0xAC, 0xA8, 0xD7, 0x61, 0x3D, 0xE2, 0xCF, 0xA7}}, ASF_MediaObjectIndexParameters},
    {{0xF55E496D, 0x9797, 0x4B5D, {0x8C, 0x8B, 0x60, 0x4D, 0xFE, 0x9B, 0xFB, 0x24}}, ASF_TimecodeIndexParameters},
    {{0x26F18B5D, 0x4584, 0x47EC, {0x9F, 0x5F, 0x0E, 0x65, 0x1F, 0x04, 0x52, 0xC9}}, ASF_Compatibility},
    {{0x43058533, 0x6981, 0x49E6, {0x9B, 0x74, 0xAD, 0x12, 0xCB, 0x86, 0xD5, 0x8C}}, ASF_AdvancedContentEncryption},
};

// Stream type that marks a stream as audio in the stream properties object.
const _GUID kAudioMedia = {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};

const ULONG kObjectHeader = 24;        // GUID and 64-bit size
// These sizes count from the start of the object, including its 24-byte header. They are also
// offsets: the wave format starts at 78 in the stream properties, and nested objects start at 46
// in the header extension.
const ULONG kFilePropertiesSize = 104;
const ULONG kStreamPropertiesSize = 78;
const ULONG kHeaderExtensionData = 46;  // object header, reserved GUID, u16, u32 size
const ULONG kExtStreamFixedSize = 88;

// The first three fields are little-endian in the file and the last eight bytes are in plain
// order. A Data1 of 0x75B22630 is therefore stored as 30 26 B2 75. Needs 16 readable bytes.
_GUID GuidAt(const BYTE* p) {
    _GUID g;
    g.Data1 = OBGetLE32(p);
    g.Data2 = OBGetLE16(p + 4);
    g.Data3 = OBGetLE16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}

// Reads a field of length type 0 (absent), 1 (byte), 2 (word) or 3 (dword).
bool ReadTyped(const BYTE* p, uint32_t limit, uint32_t* pos, int type, uint32_t* value) {
    static const uint32_t kSizes[4] = {0, 1, 2, 4};
    // The mask lets callers pass a flag byte merely shifted, with higher bits still set.
    uint32_t size = kSizes[type & 3];
    // Checked before anything is read, and *pos stays put on failure. The sum cannot overflow, as
    // both values stay within the maximum packet size.
    if (*pos + size > limit) return false;
    const BYTE* q = p + *pos;
    *value = size == 0 ? 0 : size == 1 ? q[0] : size == 2 ? OBGetLE16(q) : OBGetLE32(q);
    *pos += size;
    return true;
}

// Largest packet the parser reads whole.
const uint32_t kMaxPacketSize = 65536;

}  // namespace

// Needs the 16 GUID bytes at p. An unlisted GUID is no error: it yields ASF_Unknow and the file
// walk skips the object by its size.
_tagEAsfObject OBAsfClassify(const BYTE* p) {
    _GUID g = GuidAt(p);
    for (const SAsfKind& k : kObjects)
        if (k.guid == g) return k.kind;
    return ASF_Unknow;
}

// Reads the packet into packet->bytes and records where each payload lies. When it returns false
// the packet may be partly overwritten and must not be used.
bool OBAsfParsePacket(COBByteReader& reader, uint64_t offset, uint32_t packetSize, SOBAsfPacket* packet) {
    if (packetSize == 0 || packetSize > kMaxPacketSize) return false;
    std::vector<BYTE>& data = packet->bytes;
    data.resize(packetSize);
    // ReadAt updates the count, and a short read is accepted. All later checks use what actually
    // arrived, not packetSize.
    ULONG got = packetSize;
    if (FAILED(reader.ReadAt(offset, data.data(), &got)) || got == 0) return false;
    packet->offset = offset;
    const BYTE* p = data.data();
    uint32_t limit = got;
    uint32_t pos = 0;

    // Error correction data, then the length-type and property flags.
    if (pos >= limit) return false;
    BYTE flags = p[pos++];
    // Error correction data is announced by the high bit, with its length in the low four bits.
    // For 82 00 00 the two bytes after 82 are skipped and the next byte holds the real flags.
    if ((flags & 0x80) && (flags & 0x60) == 0) {
        pos += flags & 0x0F;
        if (pos >= limit) return false;
        flags = p[pos++];
    }
    if (pos >= limit) return false;
    BYTE property = p[pos++];
    uint32_t packetLength, sequence, padding;
    // The fields follow each other in the file, so the order of these calls matters. Flags 0x11
    // mean no packet length, no sequence, a 16-bit padding length and multiple payloads.
    if (!ReadTyped(p, limit, &pos, flags >> 5, &packetLength) || !ReadTyped(p, limit, &pos, flags >> 1, &sequence) ||
        !ReadTyped(p, limit, &pos, flags >> 3, &padding))
        return false;
    if (pos + 6 > limit) return false;
    packet->sendTime = OBGetLE32(p + pos);
    packet->duration = OBGetLE16(p + pos + 4);
    pos += 6;
    packet->paddingLength = padding;
    // The packet length is usually absent and then reads as 0; the fixed packet size stands in for
    // it.
    if (packetLength == 0 || packetLength > packetSize) packetLength = packetSize;
    if (padding > packetLength) return false;
    // Payloads end where the padding begins: a 3200-byte packet with 150 bytes of padding ends at
    // 3050.
    uint32_t end = packetLength - padding;
    if (end > limit) end = limit;

    // Two bits for each length type. A property byte of 0x5D gives a one-byte replicated length, a
    // four-byte offset and a one-byte object number.
    int replicatedType = property & 3, offsetType = (property >> 2) & 3, objectType = (property >> 4) & 3;
    bool multiple = (flags & 1) != 0;
    uint32_t count = 1;
    int payloadLengthType = 0;
    if (multiple) {
        if (pos >= end) return false;
        // The low six bits hold the number of payloads and the top two the type of their length
        // fields: 0x82 means two payloads with 16-bit lengths.
        count = p[pos] & 0x3F;
        payloadLengthType = p[pos] >> 6;
        ++pos;
    }
    packet->payloadCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (pos >= end) return false;
        // The top bit is the key frame flag and not part of the stream number.
        int stream = p[pos++] & 0x7F;
        uint32_t objectNumber, objectOffset, replicated;
        if (!ReadTyped(p, end, &pos, objectType, &objectNumber) || !ReadTyped(p, end, &pos, offsetType, &objectOffset) ||
            !ReadTyped(p, end, &pos, replicatedType, &replicated))
            return false;
        if (replicated == 1) return false;  // compressed payloads are not used for audio
        // Added in 64 bits, because a four-byte length near the 32-bit limit would wrap and pass
        // the check.
        if ((uint64_t)pos + replicated > end) return false;
        // Replicated data of at least 8 bytes starts with the size of the media object and its
        // presentation time. Shorter data leaves both at 0, and hasTime tells that no time was
        // given.
        uint32_t objectSize = replicated >= 8 ? OBGetLE32(p + pos) : 0;
        uint32_t presentationTime = replicated >= 8 ? OBGetLE32(p + pos + 4) : 0;
        pos += replicated;
        // A single payload has no length field and takes all the space up to the padding.
        uint32_t length = end - pos;
        if (multiple && !ReadTyped(p, end, &pos, payloadLengthType, &length)) return false;
        if ((uint64_t)pos + length > end) return false;
        // Without a stated size the object is assumed to end with this payload: offset 1000 and
        // length 500 give 1500.
        if (objectSize == 0) objectSize = objectOffset + length;
        // Payloads beyond the array's capacity are still checked and stepped over, but not
        // recorded.
        if (packet->payloadCount < OBAsfMaxPayloads) {
            SOBAsfPayload& out = packet->payloads[packet->payloadCount++];
            out.streamNumber = stream;
            out.objectNumber = objectNumber;
            out.objectOffset = objectOffset;
            out.objectSize = objectSize;
            // Position in the file, not in the packet, so the data can be read without the packet
            // buffer.
            out.dataOffset = offset + pos;
            out.dataLength = length;
            out.hasTime = replicated >= 8;
            out.presentationTime = presentationTime;
        }
        pos += length;
    }
    return true;
}

// Clears *info first and fills it along the way, so after a failure it may hold part of the data.
// Succeeds only if the file starts with a header object and has a data object whose first packet
// parses.
EOBAsfCheck OBCheckAsfFile(COBByteReader& reader, SOBAsfInfo* info) {
    *info = SOBAsfInfo();
    uint64_t fileSize = reader.Size();
    uint64_t offset = 0;
    bool first = true;
    while (offset < fileSize) {
        BYTE object[kObjectHeader];
        // The GUID is read apart from the size, so a file too short for even one is simply not
        // ASF. After the first object, a leftover of under 16 bytes just ends the walk.
        if (!reader.ReadExact(offset, object, 16)) {
            if (first) return EOBAsfCheck_NotAsf;
            break;
        }
        _tagEAsfObject kind = OBAsfClassify(object);
        if (first && kind != ASF_Header) return EOBAsfCheck_NotAsf;
        first = false;
        if (!reader.ReadExact(offset + 16, object + 16, 8)) return EOBAsfCheck_ReadError;
        uint64_t size = OBGetLE64(object + 16);
        // An object holds at least its GUID and size; a smaller size would never move on.
        if (size < kObjectHeader) return EOBAsfCheck_NotAsf;
        // An object that claims to run past the file ends the walk.
        uint64_t next = size > fileSize - offset ? fileSize : offset + size;

        switch (kind) {
        case ASF_Header:
            if (size < OBAsfHeaderObjectSize || size > fileSize) return EOBAsfCheck_NotAsf;
            info->headerSize = size;
            // Steps over the fixed part only, so that the next object seen is the first one inside
            // the header.
            next = offset + OBAsfHeaderObjectSize;
            break;
        case ASF_FileProperties: {
            BYTE props[kFilePropertiesSize];
            // Offsets count from the object's start: the file ID at 24, packet count at 56, play
            // duration at 64, preroll at 80, and the smallest and largest packet size at 92 and
            // 96.
            if (size < kFilePropertiesSize || !reader.ReadExact(offset, props, sizeof props))
                return EOBAsfCheck_ReadError;
            std::memcpy(info->fileId, props + 24, 16);
            info->dataPacketsCount = OBGetLE64(props + 56);
            info->playDuration = OBGetLE64(props + 64);
            info->preroll = OBGetLE64(props + 80);
            info->minPacketSize = OBGetLE32(props + 92);
            info->maxPacketSize = OBGetLE32(props + 96);
            info->haveFileProperties = true;
            break;
        }
        case ASF_StreamProperties: {
            // Only the first stream is examined. If it is not audio, audioStream stays false and
            // later streams are ignored.
            if (info->haveStream) break;
            BYTE props[kStreamPropertiesSize];
            if (size < kStreamPropertiesSize || !reader.ReadExact(offset, props, sizeof props))
                return EOBAsfCheck_ReadError;
            info->haveStream = true;
            info->streamNumber = OBGetLE16(props + 72) & 0x7F;
            if (GuidAt(props + 24) != kAudioMedia) break;
            BYTE* wf = info->waveFormat;
            if (size < kStreamPropertiesSize + OBWaveFormatSize ||
                !reader.ReadExact(offset + kStreamPropertiesSize, wf, OBWaveFormatSize))
                return EOBAsfCheck_ReadError;
            // Only the first bytes of a longer codec data block are kept.
            uint16_t extra = OBGetLE16(wf + 16);
            if (extra > OBAsfMaxCodecData) extra = OBAsfMaxCodecData;
            // The stored length is rewritten to match the bytes kept, so a reader of the wave
            // format does not run past them. This relies on OBAsfMaxCodecData fitting in one byte.
            wf[16] = (BYTE)extra;
            wf[17] = 0;
            if (extra && !reader.ReadExact(offset + kStreamPropertiesSize + OBWaveFormatSize, wf + OBWaveFormatSize, extra))
                return EOBAsfCheck_ReadError;
            info->audioStream = true;
            break;
        }
        case ASF_HeaderExtension:
            if (size < kHeaderExtensionData) return EOBAsfCheck_NotAsf;
            // Goes inside the extension, as for the header, because extended stream properties are
            // nested there.
            next = offset + kHeaderExtensionData;
            break;
        case ASF_ExtendedStreamProperties: {
            BYTE counts[4];
            // The last four fixed bytes count the stream names and payload extensions. Only when
            // both are zero does a nested stream properties object start directly at 88; otherwise
            // the whole object is skipped.
            if (size >= kExtStreamFixedSize && reader.ReadExact(offset + kExtStreamFixedSize - 4, counts, 4) &&
                OBGetLE16(counts) == 0 && OBGetLE16(counts + 2) == 0)
                next = offset + kExtStreamFixedSize;
            break;
        }
        case ASF_Data: {
            BYTE data[OBAsfDataObjectHeaderSize];
            if (!reader.ReadExact(offset, data, sizeof data)) return EOBAsfCheck_NotAsf;
            // The data object repeats the file ID; its first 8 bytes are compared. Without file
            // properties there is neither an ID to compare nor a packet size for the parse below.
            if (!info->haveFileProperties || std::memcmp(data + 24, info->fileId, 8) != 0) return EOBAsfCheck_NotAsf;
            info->totalDataPackets = OBGetLE64(data + 40);
            SOBAsfPacket packet;
            // Only the first packet is parsed, as a test of the file and for its duration and
            // padding. The walk then jumps past the whole data object.
            if (!OBAsfParsePacket(reader, offset + OBAsfDataObjectHeaderSize, info->minPacketSize, &packet))
                return EOBAsfCheck_NotAsf;
            info->packetDurationMs = packet.duration;
            info->paddingLength = packet.paddingLength;
            uint32_t avg = info->haveStream && info->audioStream ? info->AvgBytesPerSec() : 0;
            // A packet without a duration gets one estimated from the byte rate: 3200 bytes less
            // 200 of padding at 16000 bytes per second give 3000 * 1000 / 16000 = 187 ms. The size
            // comparison keeps the subtraction from wrapping.
            if (info->packetDurationMs == 0 && avg != 0 && info->maxPacketSize > packet.paddingLength)
                info->packetDurationMs =
                    (uint16_t)((uint64_t)(info->maxPacketSize - packet.paddingLength) * 1000 / avg);
            info->haveData = true;
            break;
        }
        default:
            break;
        }
        offset = next;
    }
    // An empty file never enters the loop and is rejected here, as is a header without a data
    // object.
    if (info->headerSize == 0 || !info->haveData) return EOBAsfCheck_NotAsf;
    return EOBAsfCheck_Ok;
}

// Play duration counts units of 100 ns and includes the preroll, which is in milliseconds. A value
// of 1830000000 is 183000 ms, and a preroll of 3000 leaves 180000. A preroll as long as the
// duration or longer gives 0.
uint32_t OBAsfDurationMs(const SOBAsfInfo& info) {
    if (info.playDuration != 0) {
        uint64_t ms = info.playDuration / 10000;
        return ms > info.preroll ? (uint32_t)(ms - info.preroll) : 0;
    }
    // With no stated duration, the first packet's duration is taken for all of them: 1000 packets
    // of 186 ms give 186000.
    return (uint32_t)((uint64_t)info.packetDurationMs * info.dataPacketsCount);
}
