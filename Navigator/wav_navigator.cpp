#include "wav_navigator.h"

#include "Navigator/OBMediaFactory.h"
#include "OBMediaFactories.h"

HRESULT CreateWavNavigator(REFIID iid, void** out) { return OBCreateMediaObject<CWavNavigator>(iid, out); }

namespace {

const CNavigatorBase::SFormat kWavFormat = {
    /*openKeepsStepCode*/ false, EOBDecoderType_Pcm, /*mediaType*/ 22, /*codingCode*/ 20,
    /*engineStartedEvent*/ false, /*scanSettle*/ false, /*streamRateFirst*/ false, /*enginePause, engineResults*/ false, false, /*attribute*/ nullptr,
    &CNavigatorBase::NoTime,
};

const LONG kBackwardEndMs = 500;

}  // namespace

const CNavigatorBase::SFormat& CWavNavigator::Format() const { return kWavFormat; }

HRESULT CWavNavigator::CheckFormat() {
    BOOLX accepted;
    accepted = OBCheckWavFile(m_reader, &m_info) == EOBWavCheck_Ok;
    m_nTotalDuration = m_info.durationMs;
    return S_OK;
}

HRESULT CWavNavigator::PositionAt(LONG startMs, LONG) {
    const SOBWavFormat& f = m_info.format;
    uint64_t seconds = startMs > 0 ? (uint64_t)startMs / 1000 : 0;
    uint64_t start = m_info.dataStart + seconds * f.nSamplesPerSec * (f.wBitsPerSample / 8) * f.nChannels;
    if (start > m_info.dataEnd) start = m_info.dataEnd;
    // The time goes on from the whole second where the sound goes on.
    m_nBaseTime = (LONG)(seconds * 1000);
    SetReadRange(start, m_info.dataEnd, start);
    return S_OK;
}

HRESULT CWavNavigator::ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) {
    *endOfStream = 0;
    if (m_nSpeed < 1) {
        // The room comes back as the length: the decoder drops these packs unread.
        LONG now = 0;
        CurrentTime(&now);
        if (now < kBackwardEndMs) *endOfStream = 1;
        return S_OK;
    }
    SReadCursor cursor = BeginRead();
    uint64_t cur = cursor.cur, end = cursor.end;
    uint64_t left = end > cur ? end - cur : 0;
    ULONG want = *length < left ? *length : (ULONG)left;
    ULONG got = want;
    HRESULT hr = want ? m_reader.ReadAt(cur, buffer, &got) : S_OK;
    if (FAILED(hr)) got = 0;
    // A read for a range that was replaced meanwhile delivers nothing.
    if (!EndRead(cursor, cur + got)) {
        *length = 0;
        return S_OK;
    }
    *length = got;
    // A source that fails or ends early ends the stream instead of stalling it.
    if (cur + got >= end || FAILED(hr) || got < want) *endOfStream = 1;
    return S_OK;
}

HRESULT CWavNavigator::Get(EStreamDwordProperty id, ULONG* value) {
    if (!value) return E_INVALIDARG;
    const SOBWavFormat& f = m_info.format;
    switch (id) {
    case ESDP_SamplingFrequency: *value = f.nSamplesPerSec; return S_OK;
    case ESDP_BitRate: *value = f.nAvgBytesPerSec * 1000; return S_OK;
    case ESDP_Channels: *value = f.nChannels; return S_OK;
    case ESDP_BytesPerSample: *value = f.wBitsPerSample / 8; return S_OK;
    default: return E_NOT_SET;
    }
}

HRESULT CWavNavigator::Get(EStreamBufferProperty, BYTE*, ULONG*) { return E_NOT_SET; }

DWORD CWavNavigator::AttributeWord() const {
    return (m_info.format.nChannels == 2 ? 1 : 0) | OBSamplingFrequencyCode(m_info.format.nSamplesPerSec, false);
}
