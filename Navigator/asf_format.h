// ASF files as the WMA navigator reads them: the object walk over the header
// (file properties, the first stream's properties and audio format, the data
// object) and the data packets with their payloads.
#pragma once

#include <vector>

#include "Navigator/OBMediaFrame.h"
#include "OBGuid.h"
#include "byte_reader.h"

enum _tagEAsfObject {
    ASF_Unknow = 0,
    ASF_Header, ASF_Data, ASF_SimpleIndex, ASF_Index, ASF_MediaObjectIndex, ASF_TimecodeIndex,
    ASF_FileProperties, ASF_StreamProperties, ASF_HeaderExtension, ASF_CodecList, ASF_ScriptCommand,
    ASF_Marker, ASF_BitrateMutualExclusion, ASF_ErrorCorrection, ASF_ContentDescription,
    ASF_ExtendedContentDescription, ASF_ContentBranding, ASF_StreamBitrateProperties, ASF_ContentEncryption,
    ASF_ExtendedContentEncryption, ASF_DigitalSignature, ASF_Padding, ASF_ExtendedStreamProperties,
    ASF_AdvancedMutualExclusion, ASF_GroupMutualExclusion, ASF_StreamPrioritization, ASF_BandwidthSharing,
    ASF_LanguageList, ASF_Metadata, ASF_MetadataLibrary, ASF_IndexParameters, ASF_MediaObjectIndexParameters,
    ASF_TimecodeIndexParameters, ASF_Compatibility, ASF_AdvancedContentEncryption,
};

// Kind of the object whose GUID is stored (little-endian) at p.
_tagEAsfObject OBAsfClassify(const BYTE* p);

constexpr uint16_t OBWaveFormatTag_Wma2 = 0x161;
constexpr ULONG OBAsfMaxCodecData = 10;
constexpr ULONG OBAsfHeaderObjectSize = 30;
constexpr ULONG OBAsfDataObjectHeaderSize = 50;

struct SOBAsfInfo {
    uint64_t headerSize;         // size of the header object: offset of the data object
    bool haveFileProperties;
    BYTE fileId[16];
    uint64_t dataPacketsCount;
    uint64_t playDuration;       // 100 ns units
    uint64_t preroll;            // ms
    uint32_t minPacketSize;
    uint32_t maxPacketSize;
    bool haveStream;             // the first stream properties object was read
    bool audioStream;            // ... and it is an audio stream
    int streamNumber;
    BYTE waveFormat[OBWaveFormatSize + OBAsfMaxCodecData];  // record and codec data as stored
    bool haveData;
    uint64_t totalDataPackets;
    uint16_t packetDurationMs;   // from the first data packet
    uint32_t paddingLength;      // of the last packet parsed

    uint16_t FormatTag() const { return OBGetLE16(waveFormat); }
    uint16_t Channels() const { return OBGetLE16(waveFormat + 2); }
    uint32_t SamplesPerSec() const { return OBGetLE32(waveFormat + 4); }
    uint32_t AvgBytesPerSec() const { return OBGetLE32(waveFormat + 8); }
    uint16_t BlockAlign() const { return OBGetLE16(waveFormat + 12); }
    // Codec data kept with the record (at most OBAsfMaxCodecData bytes).
    uint16_t CodecDataSize() const { return OBGetLE16(waveFormat + 16); }
    uint64_t FirstPacketOffset() const { return headerSize + OBAsfDataObjectHeaderSize; }
};

// One payload of a data packet: a whole media object or a fragment of one.
struct SOBAsfPayload {
    int streamNumber;
    uint32_t objectNumber;
    uint32_t objectOffset;   // where this fragment starts in its media object
    uint32_t objectSize;     // size of the whole media object
    uint64_t dataOffset;     // file offset of the payload bytes
    uint32_t dataLength;
    bool hasTime;            // the replicated data gave the presentation time
    uint32_t presentationTime;  // ms, preroll included
};

constexpr int OBAsfMaxPayloads = 64;

struct SOBAsfPacket {
    // The packet's bytes as read: the payloads' data are taken from here, and
    // the next parse into this packet reuses the buffer.
    std::vector<BYTE> bytes;
    uint64_t offset;          // file offset of bytes[0]
    uint32_t paddingLength;
    uint32_t sendTime;        // ms
    uint16_t duration;        // ms
    int payloadCount;
    SOBAsfPayload payloads[OBAsfMaxPayloads];
};

// Parses the data packet at `offset` of `packetSize` bytes (the file's fixed
// packet size). False when it is malformed or does not fit the packet; every
// payload lies within the bytes read.
bool OBAsfParsePacket(COBByteReader& reader, uint64_t offset, uint32_t packetSize, SOBAsfPacket* packet);

enum EOBAsfCheck {
    EOBAsfCheck_Ok = 0,
    EOBAsfCheck_NotAsf,     // not an ASF file, or a malformed object
    EOBAsfCheck_ReadError,  // the byte source failed inside an object
};

// Walks the objects of the file and fills `info`. A file whose walk succeeds
// has a header, file properties and a data object with a parsable first packet.
EOBAsfCheck OBCheckAsfFile(COBByteReader& reader, SOBAsfInfo* info);

// Total duration in ms from the file properties (or the packets).
uint32_t OBAsfDurationMs(const SOBAsfInfo& info);
