#include "mp3_navigator.h"

#include <cstdio>
#include <cstring>

#include "OBMediaFactories.h"
#include "Navigator/OBMediaFactory.h"

HRESULT CreateMp3Navigator(REFIID iid, void** out) { return OBCreateMediaObject<CMp3Navigator>(iid, out); }

namespace {

const CNavigatorBase::SFormat kMp3Format = {
    /*openKeepsStepCode*/ true, EOBDecoderType_Mp3, /*mediaType*/ 14, /*codingCode*/ 4,
    /*engineStartedEvent*/ true, /*scanSettle*/ true, /*streamRateFirst*/ false, &IID_IOBMp3Attribute,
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
    m_header = SOBMp3HeaderInfo();
}

HRESULT CMp3Navigator::CheckFormat() {
    BYTE tag[10];
    ULONG got = sizeof tag;
    if (FAILED(m_reader.ReadAt(0, tag, &got))) return E_FORMAT_NOT_FOUND;
    uint64_t tagEnd = OBId3v2TagSize(tag, got);
    uint64_t skipped = 0;
    SOBMp3HeaderInfo first;
    if (tagEnd >= m_reader.Size() || FAILED(OBMp3FindFrame(m_reader, tagEnd, true, nullptr, &skipped, &first)))
        return E_FORMAT_NOT_FOUND;
    {
        std::lock_guard<std::mutex> lk(m_headerLock);
        m_header = first;
    }

    int64_t frames = OBMp3XingFrameCount(m_reader, tagEnd);
    if (frames >= 0) {
        uint64_t seconds = (uint64_t)frames * OBMp3SamplesPerFrame(first) / first.nSamplingFreq;
        m_nTotalDuration = (ULONG)(seconds * 1000);
    } else {
        ULONG bytesPerMs = first.nBitRate / 8;
        m_nTotalDuration = (ULONG)(m_reader.Size() / (bytesPerMs ? bytesPerMs : 1));
    }
    return S_OK;
}

HRESULT CMp3Navigator::PositionAt(LONG startMs, LONG speed) {
    uint64_t size = m_reader.Size();
    uint64_t start = (uint64_t)(Header().nBitRate / 8) * (uint64_t)(startMs > 0 ? startMs : 0);
    if (start > size) start = size;
    m_nStartOffset = speed >= 1 ? start : 0;
    m_nEndOffset = speed >= 1 ? size : start;
    m_nCurOffset = start;
    m_bFirstRead = true;
    return S_OK;
}

HRESULT CMp3Navigator::ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) {
    ULONG room = *length;
    *length = 0;
    *endOfStream = 0;
    if (m_nSpeed < 1) {
        LONG now = 0;
        CurrentTime(&now);
        if (now < kBackwardEndMs) *endOfStream = 1;
        return S_FALSE;
    }

    uint64_t end = m_nEndOffset;
    uint64_t skipped = 0;
    SOBMp3HeaderInfo stream = Header(), frame;
    bool checkNext = m_bFirstRead.exchange(false);
    HRESULT hr = OBMp3FindFrame(m_reader, m_nCurOffset, checkNext, &stream, &skipped, &frame);
    if (FAILED(hr)) {
        m_nCurOffset = end;
    } else {
        uint64_t at = m_nCurOffset + skipped;
        m_nCurOffset = at;
        if ((ULONG)frame.nFramelen <= room) {
            if (at + frame.nFramelen > end) {
                m_nCurOffset = end;
                *endOfStream = 1;
            } else {
                ULONG got = (ULONG)frame.nFramelen;
                hr = m_reader.ReadAt(at, buffer, &got);
                if (FAILED(hr)) return hr;
                *length = got;
                m_nCurOffset = at + got;
                std::lock_guard<std::mutex> lk(m_headerLock);
                m_header = frame;
            }
        }
    }
    if (m_nCurOffset >= end) *endOfStream = 1;
    return *length ? S_OK : S_FALSE;
}

HRESULT CMp3Navigator::Get(EStreamDwordProperty id, ULONG* value) {
    if (!value) return E_INVALIDARG;
    SOBMp3HeaderInfo h = Header();
    switch (id) {
    case ESDP_SamplingFrequency: *value = h.nSamplingFreq; return S_OK;
    case ESDP_BitRate: *value = h.nBitRate * 1000; return S_OK;
    case ESDP_Channels: *value = h.nChannelMode == EMp3ChannelMode_Mono ? 1 : 2; return S_OK;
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
