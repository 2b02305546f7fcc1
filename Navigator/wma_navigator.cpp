/*
 * Finds the packet and media object for a start time in an ASF file and joins packet payloads into
 * whole decoder blocks. CheckFormat fills m_info and takes the time origins from the packets.
 * PositionAt uses them to pick a packet and announces it through SetReadRange. ReadStream sees the
 * new range, discards what it had half built and reads on from there. The position code parses
 * into local packets, so m_packet and the assembly fields are left to ReadStream and ResetFormat.
 * Packet offsets are computed from an index, so everything that seeks needs packets of one fixed
 * size.
 */
#include "wma_navigator.h"

#include "Navigator/OBMediaFactory.h"
#include "OBMediaFactories.h"

HRESULT CreateWmaNavigator(REFIID iid, void** out) { return OBCreateMediaObject<CWmaNavigator>(iid, out); }

namespace {

// The initialisers are positional and must stay in the order of SFormat's fields.
const CNavigatorBase::SFormat kWmaFormat = {
    /*openKeepsStepCode*/ true, EOBDecoderType_Wma, /*mediaType*/ 16, /*codingCode*/ 10,
    /*engineStartedEvent*/ true, /*scanSettle*/ false, /*streamRateFirst*/ true, /*enginePause, engineResults*/ true, true, &IID_IOBWmaAttribute,
    &CNavigatorBase::BaseTime,
};

const LONG kBackwardEndMs = 500;
const ULONG kMaxChannels = 2;

}  // namespace

const CNavigatorBase::SFormat& CWmaNavigator::Format() const { return kWmaFormat; }

// The payload count is cleared together with m_nPayload so that ReadStream finds nothing left over
// and fetches a packet first. The all-ones range stands for no range read yet.
void CWmaNavigator::ResetFormat() {
    m_info = SOBAsfInfo();
    m_nPayload = m_packet.payloadCount = 0;
    m_bAssembling = false;
    m_nReadRange = ~0ull;
    m_nPlayableMs = 0;
    m_nFirstSendTime = 0;
    m_bHaveFirstTime = false;
    m_nFirstPresentation = 0;
    m_nStartPresentation = 0;
    m_nSkipBefore = 0;
}

HRESULT CWmaNavigator::CheckFormat() {
    BOOLX accepted;
    accepted = OBCheckAsfFile(m_reader, &m_info) == EOBAsfCheck_Ok;
    // WMA version 2 only, and only what the decoder can play.
    if (!m_info.audioStream || m_info.FormatTag() != OBWaveFormatTag_Wma2 || m_info.Channels() < 1 ||
        m_info.Channels() > kMaxChannels || m_info.SamplesPerSec() == 0 || m_info.BlockAlign() == 0)
        return E_FORMAT_NOT_FOUND;
    m_nTotalDuration = OBAsfDurationMs(m_info);
    // Positions come from the packets' send times; the duration field of a
    // packet need not match them.
    m_nPlayableMs = m_nTotalDuration;
    m_nFirstSendTime = 0;
    m_bHaveFirstTime = false;
    SOBAsfPacket packet;
    // The presentation origin is the first timed audio payload of packet 0. If that packet has
    // none, m_bHaveFirstTime stays false, ObjectAt refuses every request and starts are only as
    // fine as a packet.
    if (m_info.minPacketSize == m_info.maxPacketSize && m_info.dataPacketsCount > 0 &&
        OBAsfParsePacket(m_reader, m_info.FirstPacketOffset(), PacketSize(), &packet)) {
        for (int i = 0; i < packet.payloadCount && !m_bHaveFirstTime; ++i) {
            const SOBAsfPayload& payload = packet.payloads[i];
            if (payload.streamNumber != m_info.streamNumber || !payload.hasTime) continue;
            m_bHaveFirstTime = true;
            m_nFirstPresentation = payload.presentationTime;
        }
    }
    // The playable length is the longer of the stated duration and the span of send times. With a
    // duration of 10000 ms and packets sent from 200 to 10500, it becomes 10300. An unreadable
    // last packet gives -1, fails the comparison and leaves the duration in force.
    if (m_info.minPacketSize == m_info.maxPacketSize && m_info.dataPacketsCount > 0) {
        int64_t first = PacketSendTime(0), last = PacketSendTime(m_info.dataPacketsCount - 1);
        if (first >= 0) m_nFirstSendTime = first;
        if (last > m_nFirstSendTime && (uint64_t)(last - m_nFirstSendTime) > m_nPlayableMs)
            m_nPlayableMs = (ULONG)(last - m_nFirstSendTime);
    }
    return S_OK;
}

// Does not check the index; callers keep it below dataPacketsCount.
int64_t CWmaNavigator::PacketSendTime(uint64_t index) {
    SOBAsfPacket packet;
    if (!OBAsfParsePacket(m_reader, m_info.FirstPacketOffset() + index * PacketSize(), PacketSize(), &packet))
        return -1;
    return packet.sendTime;
}

// Binary search that relies on send times not decreasing. For packets sent at 0, 100, 200 and 300
// and ms 250, the middle is 2 (200, so low becomes 2), then 3 (300, so high becomes 3), and packet
// 2 is returned with send time 200.
uint64_t CWmaNavigator::PacketAt(uint64_t ms, int64_t* sendTime) {
    uint64_t low = 0, high = m_info.dataPacketsCount;  // the packet lies in [low, high)
    *sendTime = m_nFirstSendTime;
    while (high - low > 1) {
        uint64_t middle = low + (high - low) / 2;
        int64_t time = PacketSendTime(middle);
        // Times before the first packet's count as 0 instead of wrapping in the unsigned
        // comparison. An unreadable packet moves the search forward, but *sendTime keeps the value
        // of the last readable one.
        if (time >= 0 && (uint64_t)(time > m_nFirstSendTime ? time - m_nFirstSendTime : 0) > ms) {
            high = middle;
        } else {
            low = middle;
            if (time >= 0) *sendTime = time;
        }
    }
    return low;
}

// Picks the last object starting at or before ms, counted from m_nFirstPresentation. With the
// origin at 1000, objects at 1000, 1100 and 1200 and ms 150, it stores 1000, then 1100, and stops
// at 1200 because 200 exceeds 150. The first object found is accepted even if it starts later than
// ms.
bool CWmaNavigator::ObjectAt(uint64_t packet, uint64_t ms, uint32_t* presentationTime) {
    if (!m_bHaveFirstTime) return false;
    bool found = false;
    // The object may start in the packet after the one sent before the time.
    for (uint64_t n = packet; n < packet + 2 && n < m_info.dataPacketsCount; ++n) {
        SOBAsfPacket p;
        if (!OBAsfParsePacket(m_reader, m_info.FirstPacketOffset() + n * PacketSize(), PacketSize(), &p)) break;
        for (int i = 0; i < p.payloadCount; ++i) {
            const SOBAsfPayload& payload = p.payloads[i];
            // Only a fragment at offset 0 begins an object. Times before the origin are skipped
            // because the unsigned subtraction below would wrap to a huge value.
            if (payload.streamNumber != m_info.streamNumber || payload.objectOffset != 0 || !payload.hasTime ||
                payload.presentationTime < m_nFirstPresentation)
                continue;
            if (found && payload.presentationTime - m_nFirstPresentation > ms) return true;
            *presentationTime = payload.presentationTime;
            found = true;
        }
    }
    return found;
}

HRESULT CWmaNavigator::PositionAt(LONG startMs, LONG) {
    ULONG start = startMs > 0 ? (ULONG)startMs : 0;
    m_nBaseTime = (LONG)start;
    if (m_info.minPacketSize != m_info.maxPacketSize || m_info.dataPacketsCount == 0 || start > PlayableMs()) {
        // Such a start never plays: the playback ends at once.
        Notify(nullptr, EPENotify_EndOfStream, 0, 0);
        return E_FAIL;
    }
    int64_t sendTime = m_nFirstSendTime;
    uint64_t packet = start ? PacketAt(start, &sendTime) : 0;
    // The base time follows the data actually played, not the request. For a start at 250 in a
    // packet sent at 200 it is 200, and if ObjectAt finds an object at 240 it becomes 240.
    m_nBaseTime = (LONG)(sendTime - m_nFirstSendTime);
    // Within the packet, playing starts at the media object that holds the time.
    uint32_t presentation = 0;
    // Cleared first so that the threshold of an earlier start does not survive when this one finds
    // no object.
    m_nStartPresentation = 0;
    if (start && ObjectAt(packet, start, &presentation)) {
        m_nStartPresentation = presentation;
        m_nBaseTime = (LONG)(presentation - m_nFirstPresentation);
    }
    uint64_t first = m_info.FirstPacketOffset();
    // This comes last because ReadStream copies m_nStartPresentation as soon as it sees the new
    // range, so the threshold must already be in place.
    SetReadRange(first, first + m_info.dataPacketsCount * m_info.minPacketSize, first + packet * PacketSize());
    return S_OK;
}

HRESULT CWmaNavigator::ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) {
    ULONG room = *length;
    *length = 0;
    *endOfStream = 0;
    // At any other speed no data is delivered. The call only compares the current position with
    // the limits and flags the end below 500 ms or beyond the playable length.
    if (m_nSpeed != OBNormalSpeed) {
        LONG now = 0;
        HRESULT hr = CurrentTime(&now);
        if (now < kBackwardEndMs || (ULONG)now > PlayableMs()) *endOfStream = 1;
        return hr;
    }

    // Payloads of the audio stream are joined into whole media objects (one
    // decoder block each); fragments whose start was not seen are dropped.
    SReadCursor cursor = BeginRead();
    // A leftover packet or partial object belongs to the old position and must not be joined with
    // data from the new one.
    if (cursor.range != m_nReadRange) {
        m_nReadRange = cursor.range;
        m_nPayload = m_packet.payloadCount = 0;
        m_bAssembling = false;
        m_nSkipBefore = m_nStartPresentation;
    }
    uint64_t end = cursor.end, cur = cursor.cur;
    for (;;) {
        if (m_nPayload >= m_packet.payloadCount) {
            if (cur >= end) {
                EndRead(cursor, cur);
                *endOfStream = 1;
                return S_FALSE;
            }
            // An unreadable packet is treated as one without payloads, so reading steps over it
            // instead of stopping.
            if (!OBAsfParsePacket(m_reader, cur, PacketSize(), &m_packet)) m_packet.payloadCount = 0;
            m_nPayload = 0;
            cur += PacketSize();
            if (!EndRead(cursor, cur)) return S_FALSE;
            continue;
        }
        const SOBAsfPayload& payload = m_packet.payloads[m_nPayload++];
        if (payload.streamNumber != m_info.streamNumber) continue;
        // Objects before the start time are passed over. The first object start that is not
        // earlier, or that carries no time, clears the threshold, and from then on everything is
        // taken.
        if (payload.objectOffset == 0 && m_nSkipBefore) {
            if (payload.hasTime && payload.presentationTime < m_nSkipBefore) {
                m_bAssembling = false;
                continue;
            }
            m_nSkipBefore = 0;
        }
        if (payload.objectOffset == 0) {
            m_vxObject.clear();
            m_nObjectSize = payload.objectSize;
            m_nObjectNumber = payload.objectNumber;
            // An object larger than the caller's buffer is skipped whole, since its later
            // fragments are refused while m_bAssembling is false.
            m_bAssembling = m_nObjectSize <= room;
        } else if (!m_bAssembling || payload.objectNumber != m_nObjectNumber ||
                   payload.objectOffset != m_vxObject.size()) {
            // Fragments must follow without a gap: after 400 bytes the next one has to start at
            // offset 400. One at 800 means a piece was lost, and the object is given up.
            m_bAssembling = false;
            continue;
        }
        if (!m_bAssembling) continue;
        ULONG take = payload.dataLength;
        // Keeps the object within its announced size. With 900 of 1000 bytes gathered, a 300-byte
        // fragment adds only 100.
        if (take > m_nObjectSize - m_vxObject.size()) take = m_nObjectSize - (ULONG)m_vxObject.size();
        // Both offsets count from the same origin, so their difference is the index into the
        // packet's own bytes.
        const BYTE* data = m_packet.bytes.data() + (payload.dataOffset - m_packet.offset);
        m_vxObject.insert(m_vxObject.end(), data, data + take);
        if (m_vxObject.size() < m_nObjectSize) continue;
        // Checked right before the copy, so that an object gathered before a new start is not
        // delivered after it.
        if (ReadRangeChanged(cursor)) return S_FALSE;
        std::memcpy(buffer, m_vxObject.data(), m_vxObject.size());
        *length = (ULONG)m_vxObject.size();
        m_bAssembling = false;
        // The end is reported along with the last object when nothing follows it. If other
        // payloads remain, a later call runs through them and reports the end without data.
        if (cur >= end && m_nPayload >= m_packet.payloadCount) *endOfStream = 1;
        return S_OK;
    }
}

LONG CWmaNavigator::ScanMode(LONG speed) const {
    return speed == OBNormalSpeed ? EOBmode_Play : EOBmode_FastForward;
}

LONG CWmaNavigator::BackwardMode(LONG speed) const {
    return speed == OBNormalSpeed ? EOBmode_Play : EOBmode_Backward;
}

// Restarts at the current speed. The mode is set to play before a failure is queued, the same
// order as in StartFailed.
HRESULT CWmaNavigator::SearchTo(ULONG ms) {
    EngineStop();
    HRESULT hr = EngineStart((LONG)ms, m_nSpeed);
    ChangeMode(EOBmode_Play);
    if (FAILED(hr)) QueueStartFailed();
    return hr;
}

// The end queued for the failed start ends the playback.
void CWmaNavigator::StartFailed() {
    ChangeMode(EOBmode_Play);
    QueueStartFailed();
}

HRESULT CWmaNavigator::Get(EStreamDwordProperty id, ULONG* value) {
    if (!value) return E_INVALIDARG;
    switch (id) {
    case ESDP_SamplingFrequency: *value = m_info.SamplesPerSec(); return S_OK;
    case ESDP_AvgBytesPerSecond: *value = m_info.AvgBytesPerSec(); return S_OK;
    case ESDP_Channels: *value = m_info.Channels(); return S_OK;
    default: return E_NOT_SET;
    }
}

// A null buffer asks for the size only. A buffer that is too short fails with *length unchanged;
// otherwise *length receives the size needed.
HRESULT CWmaNavigator::Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) {
    if (!length) return E_INVALIDARG;
    if (id == ESBP_FileHeader) {
        // The header is everything in front of the first packet, so its size equals that packet's
        // offset.
        uint64_t needed = m_info.FirstPacketOffset();
        if (buffer) {
            if (*length < needed) return E_INVALIDARG;
            ULONG got = (ULONG)needed;
            m_reader.ReadAt(0, buffer, &got);  // a failure is reported to the client
        }
        *length = (ULONG)needed;
        return S_OK;
    }
    if (id == ESBP_WaveFormat) {
        // The codec's extra bytes lie directly behind the fixed structure in m_info.waveFormat, so
        // one copy covers both.
        ULONG needed = OBWaveFormatSize + m_info.CodecDataSize();
        if (buffer) {
            if (*length < needed) return E_INVALIDARG;
            std::memcpy(buffer, m_info.waveFormat, needed);
        }
        *length = needed;
        return S_OK;
    }
    return E_NOT_SET;
}

HRESULT CWmaNavigator::ReadSectors(IOBPresentationEngine* engine, uint64_t offset, ULONG* length, BYTE* buffer,
                                   SEC_INFO* info, void* reserved, bool wait) {
    CNavigatorBase::ReadSectors(engine, offset, length, buffer, info, reserved, wait);
    return S_OK;
}

// The channel code is the count less one, so stereo gives 1. Counts outside 1 to 8 give 0.
DWORD CWmaNavigator::AttributeWord() const {
    ULONG channels = m_info.Channels();
    DWORD code = channels >= 1 && channels <= 8 ? channels - 1 : 0;
    return code | OBSamplingFrequencyCode(m_info.SamplesPerSec(), true);
}

// Every failure of the output control reaches the caller as E_NOTIMPL. On success the attribute
// word is replaced by the one derived from the file.
HRESULT CWmaNavigator::GetAudioOutputStatus(SOBAudioOutputStatus* status) {
    if (!m_pOutputControl) return E_NOTIMPL;
    HRESULT hr = m_pOutputControl->GetAudioOutputStatus(status);
    if (FAILED(hr)) return E_NOTIMPL;
    if (status) status->attr = AttributeWord();
    return hr;
}

HRESULT CWmaNavigator::QueryAttribute(REFIID iid, void** out) {
    if (iid == IID_IOBWmaAttribute) return OBAnswerInterface<IOBWmaAttribute>(this, out);
    return E_NOINTERFACE;
}

// Returns S_OK even without a decoder attribute; *flag then keeps the value the caller gave it.
HRESULT CWmaNavigator::GetContentFlag(int* flag) {
    if (DecoderAttribute()) DecoderAttribute()->GetContentFlag(flag);
    return S_OK;
}

HRESULT CWmaNavigator::GetCopyright(BYTE* copyright, ULONG* length) {
    if (DecoderAttribute()) DecoderAttribute()->GetCopyright(copyright, length);
    return S_OK;
}
