// Feeds arbitrary bytes to the three format checks of the navigators and to
// the ASF packet parser: none may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "asf_format.h"
#include "mp3_format.h"
#include "wav_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemoryByteReader reader(data, size);

    uint64_t skipped = 0;
    SOBMp3HeaderInfo header;
    if (SUCCEEDED(OBMp3FindFrame(reader, 0, true, nullptr, &skipped, &header))) {
        OBMp3XingFrameCount(reader, skipped);
        OBMp3FindFrame(reader, skipped + 1, false, &header, &skipped, &header);
    }

    SOBWavInfo wav;
    if (OBCheckWavFile(reader, &wav) == EOBWavCheck_Ok && wav.dataEnd > size) __builtin_trap();

    SOBAsfInfo asf;
    if (OBCheckAsfFile(reader, &asf) == EOBAsfCheck_Ok) {
        OBAsfDurationMs(asf);
        SOBAsfPacket packet;
        uint64_t offset = asf.FirstPacketOffset();
        for (int i = 0; i < 4 && offset < size; ++i, offset += asf.minPacketSize ? asf.minPacketSize : 1) {
            if (!OBAsfParsePacket(reader, offset, asf.minPacketSize, &packet)) continue;
            for (int p = 0; p < packet.payloadCount; ++p)
                if (packet.payloads[p].dataOffset + packet.payloads[p].dataLength > offset + asf.minPacketSize)
                    __builtin_trap();
        }
    }
    return 0;
}
