#include "ffmpeg_audio.h"

#include <cstring>

#include "byte_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

const ULONG kOutputChannels = 2;
const ULONG kOutputFrameBytes = 4;
// Wave format record plus codec data the adapter takes from a WMA stream.
const ULONG kMaxWaveFormat = 50;
// Input buffers grow in these steps, so that packs of a varying size share one pool.
const size_t kInputPoolStep = 4096;

const char* DecoderName(ULONG type, ULONG bytesPerSample) {
    switch (type) {
    // The float decoder: the fastest of FFmpeg's MP3 decoders, converted to 16 bits below.
    case EOBDecoderType_Mp3: return "mp3float";
    case EOBDecoderType_Wma: return "wmav2";
    case EOBDecoderType_CdAudio: return "pcm_s16le";
    case EOBDecoderType_Pcm:
        if (bytesPerSample == 3) return "pcm_s24le";
        // WAVE files store 8-bit samples unsigned.
        if (bytesPerSample == 1) return "pcm_u8";
        return "pcm_s16le";
    default: return nullptr;
    }
}

}  // namespace

CFFMPEGAudio::CFFMPEGAudio() {
    // Corrupt input is answered through result codes; the library logs nothing.
    av_log_set_level(AV_LOG_QUIET);
}

CFFMPEGAudio::~CFFMPEGAudio() { Close(); }

HRESULT STDMETHODCALLTYPE CFFMPEGAudio::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOBAudioDecoder) return OBAnswerInterface<IOBAudioDecoder>(this, out);
    return E_NOINTERFACE;
}

HRESULT CFFMPEGAudio::Open(ULONG decoderType, IOBStreamProperties* properties) {
    Close();
    m_nChannels = 2;
    m_nBytesPerSample = 2;
    ULONG avgBytesPerSecond = 0;
    BYTE waveFormat[kMaxWaveFormat] = {};
    ULONG waveFormatLength = 0;
    if (properties) {
        properties->AddRef();
        OBReadStreamValues(properties, &m_nChannels, &m_nSamplingFreq, &avgBytesPerSecond, &m_nBytesPerSample);
        if (decoderType == EOBDecoderType_Wma) {
            ULONG needed = 0;
            if (SUCCEEDED(properties->Get(ESBP_WaveFormat, nullptr, &needed)) && needed >= OBWaveFormatSize &&
                needed <= kMaxWaveFormat) {
                waveFormatLength = needed;
                if (FAILED(properties->Get(ESBP_WaveFormat, waveFormat, &waveFormatLength))) waveFormatLength = 0;
            }
        }
        properties->Release();
    }
    if (m_nSamplingFreq == 0 || m_nChannels == 0 || m_nChannels > kOutputChannels) return E_FAIL;
    if (decoderType == EOBDecoderType_Wma && waveFormatLength < OBWaveFormatSize) return E_FAIL;

    const char* name = DecoderName(decoderType, m_nBytesPerSample);
    if (!name || !(m_pCodec = avcodec_find_decoder_by_name(name))) return E_FAIL;
    m_pContext = avcodec_alloc_context3(m_pCodec);
    m_pFrame = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (!m_pContext || !m_pFrame || !m_pPacket) {
        Close();
        return E_FAIL;
    }
    av_channel_layout_default(&m_pContext->ch_layout, (int)m_nChannels);
    m_pContext->sample_rate = (int)m_nSamplingFreq;
    m_pContext->bit_rate = avgBytesPerSecond;

    if (decoderType == EOBDecoderType_Wma) {
        ULONG extra = OBGetLE16(waveFormat + 16);
        if (OBWaveFormatSize + extra > waveFormatLength) extra = waveFormatLength - OBWaveFormatSize;
        m_pContext->block_align = OBGetLE16(waveFormat + 12);
        m_pContext->bit_rate = (int64_t)OBGetLE32(waveFormat + 8) * 8;
        if (extra) {
            m_pContext->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!m_pContext->extradata) {
                Close();
                return E_FAIL;
            }
            std::memcpy(m_pContext->extradata, waveFormat + OBWaveFormatSize, extra);
            m_pContext->extradata_size = (int)extra;
        }
    }
    if (avcodec_open2(m_pContext, m_pCodec, nullptr) < 0) {
        Close();
        return E_FAIL;
    }
    m_nOutputRate = OutputRate(m_nSamplingFreq);
    return S_OK;
}

HRESULT CFFMPEGAudio::Flush() {
    if (m_pContext) avcodec_flush_buffers(m_pContext);
    // Samples still held by the resampler belong to the old position.
    swr_free(&m_pResample);
    return S_OK;
}

HRESULT CFFMPEGAudio::Close() {
    if (!m_pContext && !m_pFrame && !m_pPacket) return S_OK;
    Flush();
    avcodec_free_context(&m_pContext);
    av_frame_free(&m_pFrame);
    av_packet_free(&m_pPacket);
    av_buffer_pool_uninit(&m_pInputPool);
    m_nInputPoolSize = 0;
    m_pCodec = nullptr;
    return S_OK;
}

// Converts the decoded frame into at most `room` bytes of output. The
// converter is set up from the first frame, so that whatever the decoder
// produces (planar or packed, 8 to 32 bits, float) becomes 16-bit stereo;
// a mono source goes to both channels unchanged.
bool CFFMPEGAudio::ConvertFrame(BYTE* output, ULONG room, ULONG* produced) {
    *produced = 0;
    // A stream that changes its layout or rate mid-way (MP3 may) gets a new converter.
    if (m_pResample && (m_pFrame->format != m_nInFormat || m_pFrame->sample_rate != m_nInRate ||
                        m_pFrame->ch_layout.nb_channels != m_nInChannels))
        swr_free(&m_pResample);
    if (!m_pResample) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in = m_pFrame->ch_layout;
        if (in.nb_channels < 1 || in.nb_channels > (int)kOutputChannels || m_pFrame->sample_rate <= 0) return false;
        if (swr_alloc_set_opts2(&m_pResample, &stereo, AV_SAMPLE_FMT_S16, (int)m_nOutputRate, &in,
                                (AVSampleFormat)m_pFrame->format, m_pFrame->sample_rate, 0, nullptr) < 0)
            return false;
        if (in.nb_channels == 1) {
            const double both[2] = {1.0, 1.0};
            swr_set_matrix(m_pResample, both, 1);
        }
        if (swr_init(m_pResample) < 0) {
            swr_free(&m_pResample);
            return false;
        }
        m_nInFormat = m_pFrame->format;
        m_nInRate = m_pFrame->sample_rate;
        m_nInChannels = in.nb_channels;
    }
    uint8_t* out[1] = {output};
    int frames = swr_convert(m_pResample, out, (int)(room / kOutputFrameBytes),
                             const_cast<const uint8_t**>(m_pFrame->extended_data), m_pFrame->nb_samples);
    if (frames < 0) return false;
    *produced = (ULONG)frames * kOutputFrameBytes;
    return true;
}

HRESULT CFFMPEGAudio::Decode(BYTE* input, ULONG inputLength, BYTE* output, ULONG* outputLength) {
    ULONG capacity = *outputLength;
    *outputLength = 0;
    if (!m_pContext) return E_FAIL;
    if (inputLength == 0) return S_OK;

    // The input goes into a buffer of the pool with the zeroed tail the
    // decoders may read past the end; a packet that owns no buffer the
    // library would copy into one it allocates for every packet.
    const size_t needed = (size_t)inputLength + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!m_pInputPool || needed > m_nInputPoolSize) {
        av_buffer_pool_uninit(&m_pInputPool);
        m_nInputPoolSize = (needed + kInputPoolStep - 1) / kInputPoolStep * kInputPoolStep;
        m_pInputPool = av_buffer_pool_init(m_nInputPoolSize, nullptr);
    }
    AVBufferRef* buffer = m_pInputPool ? av_buffer_pool_get(m_pInputPool) : nullptr;
    if (!buffer) return E_FAIL;
    std::memcpy(buffer->data, input, inputLength);
    std::memset(buffer->data + inputLength, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_pPacket->buf = buffer;
    m_pPacket->data = buffer->data;
    m_pPacket->size = (int)inputLength;
    int sent = avcodec_send_packet(m_pContext, m_pPacket);
    av_packet_unref(m_pPacket);
    if (sent < 0) return E_FAIL;

    return ReceiveFrames(output, capacity, outputLength);
}

HRESULT CFFMPEGAudio::ReceiveFrames(BYTE* output, ULONG capacity, ULONG* outputLength) {
    ULONG total = 0;
    for (;;) {
        int got = avcodec_receive_frame(m_pContext, m_pFrame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        if (got < 0) return E_FAIL;
        ULONG produced = 0;
        bool converted = ConvertFrame(output + total, capacity - total, &produced);
        av_frame_unref(m_pFrame);
        if (!converted) return E_FAIL;
        total += produced;
    }
    *outputLength = total;
    return S_OK;
}

HRESULT CFFMPEGAudio::Drain(BYTE* output, ULONG* outputLength) {
    ULONG capacity = *outputLength;
    *outputLength = 0;
    if (!m_pContext) return E_FAIL;
    if (avcodec_send_packet(m_pContext, nullptr) < 0) return E_FAIL;
    ULONG total = 0;
    if (FAILED(ReceiveFrames(output, capacity, &total))) return E_FAIL;
    if (m_pResample) {
        uint8_t* out[1] = {output + total};
        int frames = swr_convert(m_pResample, out, (int)((capacity - total) / kOutputFrameBytes), nullptr, 0);
        if (frames > 0) total += (ULONG)frames * kOutputFrameBytes;
    }
    *outputLength = total;
    return S_OK;
}
