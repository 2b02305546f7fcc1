// Uncompressed PCM from RIFF WAVE files; raw sample bytes straight from the
// data chunk, positioned by whole seconds.
#pragma once

#include "navigator_base.h"
#include "wav_format.h"

class CWavNavigator : public CNavigatorBase {
public:
    virtual ~CWavNavigator() { Close(); }

    using CNavigatorBase::Get;
    HRESULT Get(EStreamDwordProperty id, ULONG* value) override;
    HRESULT Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) override;

protected:
    const SFormat& Format() const override;
    HRESULT CheckFormat() override;
    HRESULT PositionAt(LONG startMs, LONG speed) override;
    HRESULT ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) override;
    ULONG SamplingFrequency() const override { return m_info.format.nSamplesPerSec; }
    DWORD AttributeWord() const override;
    void ResetFormat() override { m_info = SOBWavInfo(); }

private:
    SOBWavInfo m_info = {};  // written by Open only
};
