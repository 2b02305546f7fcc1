// Codec adapter over FFmpeg: elementary stream bytes in, interleaved signed
// 16-bit stereo out at 48000 Hz (rates that are multiples of 4000) or 44100 Hz.
#pragma once

#include <cstddef>

#include "Navigator/OBMediaInterfaces.h"

struct AVBufferPool;
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Reads the stream values both the decoder and the adapter take from the
// stream; values the stream does not answer keep what they held.
inline void OBReadStreamValues(IOBStreamProperties* props, ULONG* channels, ULONG* rate, ULONG* avgBytesPerSecond,
                               ULONG* bytesPerSample) {
    props->Get(ESDP_Channels, channels);
    props->Get(ESDP_SamplingFrequency, rate);
    props->Get(ESDP_AvgBytesPerSecond, avgBytesPerSecond);
    props->Get(ESDP_BytesPerSample, bytesPerSample);
}

class CFFMPEGAudio : public IOBAudioDecoder {
public:
    CFFMPEGAudio();
    virtual ~CFFMPEGAudio();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open(ULONG decoderType, IOBStreamProperties* properties) override;
    HRESULT Close() override;
    HRESULT Decode(BYTE* input, ULONG inputLength, BYTE* output, ULONG* outputLength) override;
    HRESULT Flush() override;
    // At the end of the stream: the samples the codec and the converter
    // still hold, as Decode gives them. The codec takes no more input
    // until the next Open.
    HRESULT Drain(BYTE* output, ULONG* outputLength);

    // The output rate for a source rate.
    static ULONG OutputRate(ULONG sourceRate) { return sourceRate % 4000 == 0 ? 48000 : 44100; }

private:
    bool ConvertFrame(BYTE* output, ULONG room, ULONG* produced);
    HRESULT ReceiveFrames(BYTE* output, ULONG capacity, ULONG* total);

    LONG m_nRef = 0;
    const AVCodec* m_pCodec = nullptr;
    AVCodecContext* m_pContext = nullptr;
    SwrContext* m_pResample = nullptr;
    int m_nInFormat = -1;  // what the converter was set up for
    int m_nInRate = 0;
    int m_nInChannels = 0;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    ULONG m_nChannels = 2;
    ULONG m_nBytesPerSample = 2;
    ULONG m_nSamplingFreq = 48000;
    ULONG m_nOutputRate = 48000;
    AVBufferPool* m_pInputPool = nullptr;  // buffers for the packs handed to the decoder
    size_t m_nInputPoolSize = 0;
};
