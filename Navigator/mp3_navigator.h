// MPEG audio (in practice MP3) files with an optional ID3v2 tag, from a local
// file or an HTTP address; one whole frame per read, positioned by bit rate.
#pragma once

#include <mutex>

#include "mp3_format.h"
#include "navigator_base.h"

class CMp3Navigator : public CNavigatorBase, public IOBMp3Attribute {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return CNavigatorBase::QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return CNavigatorBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CNavigatorBase::Release(); }
    virtual ~CMp3Navigator() { Close(); }

    using CNavigatorBase::Get;
    HRESULT Get(EStreamDwordProperty id, ULONG* value) override;
    HRESULT Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) override;

    HRESULT GetCopyright(int* copyright) override;
    HRESULT GetOriginalCopy(int* original) override;
    HRESULT GetEmphasis(int* emphasis) override;

    HRESULT GetAudioOutputStatus(SOBAudioOutputStatus* status) override;

protected:
    const SFormat& Format() const override;
    DWORD IoType(const char* path) const override;
    HRESULT CheckFormat() override;
    HRESULT PositionAt(LONG startMs, LONG speed) override;
    HRESULT ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) override;
    ULONG SamplingFrequency() const override { return Header().nSamplingFreq; }
    DWORD AttributeWord() const override;
    HRESULT QueryAttribute(REFIID iid, void** out) override;
    void ResetFormat() override;
    ULONG TotalDuration() override;

private:
    SOBMp3HeaderInfo Header() const {
        std::lock_guard<std::mutex> lk(m_headerLock);
        return m_header;
    }

    // The duration as the frame count or the stream's size gives it.
    ULONG DurationMs(const SOBMp3HeaderInfo& first);

    uint64_t m_nTagEnd = 0;       // the first byte after the ID3v2 tag
    uint64_t m_nFirstFrame = 0;   // the first frame, information frame included
    uint64_t m_nAudioStart = 0;   // the first frame of sound
    SOBMp3Xing m_xing = {};
    bool m_bFromAudioStart = false;  // the last positioning plays from the first frame of sound
    SOBMp3HeaderInfo m_first = {};
    bool m_bLengthUnknown = false;  // a download whose length is not known yet

    mutable std::mutex m_headerLock;
    SOBMp3HeaderInfo m_header = {};  // first frame after Open, last frame read during play
    IOBMp3Attribute* DecoderAttribute() const { return static_cast<IOBMp3Attribute*>(m_pAttribute); }
};
