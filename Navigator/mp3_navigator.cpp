/*
 * Plays MPEG audio frame by frame on top of CNavigatorBase, which holds the read range and calls
 * the overrides here. CheckFormat locates the tag, the first frame and the start of the sound;
 * PositionAt turns a time into a byte range from those offsets; ReadStream then delivers one whole
 * frame per call and records its header. That header, guarded by m_headerLock, answers property
 * queries and restricts the next frame search to the same layer and sampling frequency.
 */
#include "mp3_navigator.h"

#include <cstdio>
#include <cstring>

#include "OBMediaFactories.h"
#include "http_io.h"
#include "Navigator/OBMediaFactory.h"

HRESULT CreateMp3Navigator(REFIID iid, void** out) { return OBCreateMediaObject<CMp3Navigator>(iid, out); }

namespace {

const CNavigatorBase::SFormat kMp3Format = {
    /*openKeepsStepCode*/ true, EOBDecoderType_Mp3, /*mediaType*/ 14, /*codingCode*/ 4,
    /*engineStartedEvent*/ true, /*scanSettle*/ true, /*streamRateFirst*/ false, /*enginePause, engineResults*/ true, false, &IID_IOBMp3Attribute,
    &CNavigatorBase::NoTime,
};

const LONG kBackwardEndMs = 500;

}  // namespace

const CNavigatorBase::SFormat& CMp3Navigator::Format() const { return kMp3Format; }

DWORD CMp3Navigator::IoType(const char* path) const {
    return std::strncmp(path, "http", 4) == 0 ? EOBIoType_Http : EOBIoType_File;
}

void CMp3Navigator::ResetFormat() {
    std::lock_guard<std::mutex> lk(m_headerLock);
    // A zero nVersion marks that no header is held, which lifts the layer and frequency
    // restriction in OBMp3FindFrame.
    m_header = SOBMp3HeaderInfo();
    m_first = SOBMp3HeaderInfo();
    m_xing = SOBMp3Xing();
    m_nTagEnd = m_nFirstFrame = m_nAudioStart = 0;
    m_bLengthUnknown = false;
}

HRESULT CMp3Navigator::CheckFormat() {
    BYTE tag[10];
    ULONG got = sizeof tag;
    if (FAILED(m_reader.ReadAt(0, tag, &got))) return E_FORMAT_NOT_FOUND;
    uint64_t tagEnd = OBId3v2TagSize(tag, got);
    uint64_t skipped = 0;
    SOBMp3HeaderInfo first;
    // The search starts at tagEnd, so skipped counts from there; without a tag, tagEnd is 0 and
    // the search's own tag check adds nothing. Requiring a following header keeps stray sync bytes
    // in other data from passing as MP3.
    if (tagEnd >= m_reader.Size() || FAILED(OBMp3FindFrame(m_reader, tagEnd, true, nullptr, &skipped, &first)))
        return E_FORMAT_NOT_FOUND;
    {
        std::lock_guard<std::mutex> lk(m_headerLock);
        m_header = first;
    }
    m_first = first;
    m_nTagEnd = tagEnd;
    m_nFirstFrame = tagEnd + skipped;
    // The information frame holds no sound: playing starts after it.
    m_nAudioStart = m_nFirstFrame;
    // Even when it returns false, this call resets the counts in m_xing to -1, which DurationMs
    // below relies on; m_bLengthUnknown must be set before it too.
    if (OBMp3ReadXing(m_reader, m_nFirstFrame, &m_xing)) m_nAudioStart += first.nFramelen;
    m_bLengthUnknown = m_nIoType == EOBIoType_Http && m_reader.Size() == CHttpIo::kUnknownSize;
    m_nTotalDuration = DurationMs(first);
    return S_OK;
}

ULONG CMp3Navigator::DurationMs(const SOBMp3HeaderInfo& first) {
    if (m_xing.frames >= 0) {
        // Whole seconds only: 1000 frames of 1152 samples at 44100 Hz last 26.1 s and give 26000
        // ms.
        uint64_t seconds = (uint64_t)m_xing.frames * OBMp3SamplesPerFrame(first) / first.nSamplingFreq;
        return (ULONG)(seconds * 1000);
    }
    // A download of unknown length has no duration until it has ended.
    if (m_bLengthUnknown) return 0;
    // At 128 kbit/s this is 16 bytes per ms, so 4,800,000 bytes last 300,000 ms. Tag bytes count
    // as well, since the full size is divided.
    ULONG bytesPerMs = first.nBitRate / 8;
    return (ULONG)(m_reader.Size() / (bytesPerMs ? bytesPerMs : 1));
}

ULONG CMp3Navigator::TotalDuration() {
    // Once the reader reports a real size, the duration is worked out a single time, from the
    // first frame's header rather than the latest one, whose bit rate may differ.
    if (m_bLengthUnknown && IsOpen() && m_reader.Size() != CHttpIo::kUnknownSize) {
        m_bLengthUnknown = false;
        m_nTotalDuration = DurationMs(m_first);
    }
    return m_nTotalDuration;
}

HRESULT CMp3Navigator::PositionAt(LONG startMs, LONG speed) {
    uint64_t size = m_reader.Size();
    uint64_t ms = startMs > 0 ? (uint64_t)startMs : 0;
    uint64_t start = m_nAudioStart;
    if (ms > 0) {
        ULONG total = TotalDuration();
        uint64_t streamBytes = m_xing.bytes > 0 ? (uint64_t)m_xing.bytes
                                                : (size > m_nFirstFrame ? size - m_nFirstFrame : 0);
        // Table offsets count from the information frame, bit-rate offsets from the first frame of
        // sound. At 128 kbit/s, 10,000 ms is 160,000 bytes in. Neither need hit a frame boundary;
        // ReadStream searches for the next header from there.
        if (m_xing.haveToc && total > 0)
            start = m_nFirstFrame + OBMp3TocOffset(m_xing, streamBytes, ms, total);
        else
            start = m_nAudioStart + (uint64_t)(Header().nBitRate / 8) * ms;
        // A table offset near zero can fall inside the information frame, so it is moved up to the
        // sound.
        if (start < m_nAudioStart) start = m_nAudioStart;
    }
    if (start > size) start = size;
    m_bFromAudioStart = speed >= 1 && start == m_nAudioStart;
    if (speed >= 1) SetReadRange(start, size, start);
    else SetReadRange(m_nAudioStart, start, start);
    return S_OK;
}

HRESULT CMp3Navigator::ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) {
    ULONG room = *length;
    *length = 0;
    *endOfStream = 0;
    // Backward play delivers no data; it just reports the end once the current time drops below
    // kBackwardEndMs.
    if (m_nSpeed < 1) {
        LONG now = 0;
        CurrentTime(&now);
        if (now < kBackwardEndMs) *endOfStream = 1;
        return S_FALSE;
    }

    SReadCursor cursor = BeginRead();
    uint64_t end = cursor.end, cur = cursor.cur;
    SOBMp3HeaderInfo stream = Header(), frame;
    bool checkNext = cursor.first;
    bool eos = false;
    ULONG delivered = 0;
    for (;;) {
        uint64_t skipped = 0;
        HRESULT hr = OBMp3FindFrame(m_reader, cur, checkNext, &stream, &skipped, &frame);
        if (FAILED(hr)) {
            // A failed search is not returned as an error: moving to the end makes this read
            // report end of stream.
            cur = end;
            break;
        }
        uint64_t at = cur + skipped;
        cur = at;
        // The cursor stays on this frame, so a later call with a larger buffer can still deliver
        // it.
        if ((ULONG)frame.nFramelen > room) break;
        if (at + frame.nFramelen > end) {
            cur = end;
            eos = true;
            break;
        }
        if (at == m_nFirstFrame && m_nAudioStart != m_nFirstFrame) {
            // The information frame is skipped, not played.
            cur = at + frame.nFramelen;
            checkNext = false;
            continue;
        }
        ULONG got = (ULONG)frame.nFramelen;
        hr = m_reader.ReadAt(at, buffer, &got);
        if (FAILED(hr)) {
            EndRead(cursor, cur);
            return hr;
        }
        delivered = got;
        cur = at + got;
        break;
    }
    // A read for a range that was replaced meanwhile delivers nothing.
    if (!EndRead(cursor, cur)) return S_FALSE;
    // Done after EndRead has accepted the read, so a frame from a replaced range cannot overwrite
    // the current header.
    if (delivered) {
        std::lock_guard<std::mutex> lk(m_headerLock);
        m_header = frame;
    }
    *length = delivered;
    if (eos || cur >= end) *endOfStream = 1;
    return delivered ? S_OK : S_FALSE;
}

HRESULT CMp3Navigator::Get(EStreamDwordProperty id, ULONG* value) {
    if (!value) return E_INVALIDARG;
    SOBMp3HeaderInfo h = Header();
    switch (id) {
    case ESDP_SamplingFrequency: *value = h.nSamplingFreq; return S_OK;
    case ESDP_BitRate: *value = h.nBitRate * 1000; return S_OK;
    case ESDP_Channels: *value = h.nChannelMode == EMp3ChannelMode_Mono ? 1 : 2; return S_OK;
    // What the encoder and the decoder put around the sound, as the
    // information frame tells it.
    case ESDP_LeadingSamples:
        // With an encoder delay of 576, play from the first frame of sound reports 576 + 529 =
        // 1105 samples; after positioning elsewhere it is 0, as the encoder's lead-in is not
        // played.
        if (m_xing.encoderDelay < 0) return E_NOT_SET;
        *value = m_bFromAudioStart ? (ULONG)(m_xing.encoderDelay + kOBMp3DecoderDelay) : 0;
        return S_OK;
    case ESDP_TrailingSamples:
        // The decoder's delay shifts the sound into the padding: 1105 samples leave 576 to drop,
        // and 529 or fewer leave none.
        if (m_xing.encoderPadding < 0) return E_NOT_SET;
        *value = m_xing.encoderPadding > kOBMp3DecoderDelay ? (ULONG)(m_xing.encoderPadding - kOBMp3DecoderDelay) : 0;
        return S_OK;
    default: return E_NOT_SET;
    }
}

HRESULT CMp3Navigator::Get(EStreamBufferProperty, BYTE*, ULONG*) { return E_NOT_SET; }

DWORD CMp3Navigator::AttributeWord() const {
    SOBMp3HeaderInfo h = Header();
    DWORD channels = 0;
    if (h.nChannelMode == EMp3ChannelMode_Stereo || h.nChannelMode == EMp3ChannelMode_Joint) channels = 1;
    else if (h.nChannelMode == EMp3ChannelMode_Dual) channels = 0x200;
    return channels | OBSamplingFrequencyCode(h.nSamplingFreq, true);
}

HRESULT CMp3Navigator::GetAudioOutputStatus(SOBAudioOutputStatus* status) {
    if (!m_pOutputControl) return E_NOTIMPL;
    HRESULT hr = m_pOutputControl->GetAudioOutputStatus(status);
    if (SUCCEEDED(hr) && status) status->attr = AttributeWord();
    if (status) std::printf("pAudioOutputStatus->attr =0x%x\n", (unsigned)status->attr);
    return hr;
}

HRESULT CMp3Navigator::QueryAttribute(REFIID iid, void** out) {
    if (iid == IID_IOBMp3Attribute) return OBAnswerInterface<IOBMp3Attribute>(this, out);
    return E_NOINTERFACE;
}

HRESULT CMp3Navigator::GetCopyright(int* copyright) {
    if (DecoderAttribute()) DecoderAttribute()->GetCopyright(copyright);
    return S_OK;
}

HRESULT CMp3Navigator::GetOriginalCopy(int* original) {
    if (DecoderAttribute()) DecoderAttribute()->GetOriginalCopy(original);
    return S_OK;
}

HRESULT CMp3Navigator::GetEmphasis(int* emphasis) {
    if (DecoderAttribute()) DecoderAttribute()->GetEmphasis(emphasis);
    return S_OK;
}
