#include "sw_decoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "OBMediaFactories.h"
#include "byte_reader.h"
#include "ffmpeg_audio.h"

namespace {

const ULONG kStagingPeriods = 100;
const ULONG kOutputFrameBytes = 4;  // 16-bit stereo
const int64_t kScanStepMs = 500;
// After a start the decode thread yields once a step until this much sound
// went to the device: more than its buffer and the render's staging hold, so
// that the caller that started the run reads the clock before the thread has
// filled them.
const int64_t kFillMs = 1000;

void SleepMs(int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

HRESULT CreateSoftwareAudioDecoder(DWORD decoderType, REFIID iid, void** out) {
    CSWDecoder* decoder = new (std::nothrow) CSWDecoder(decoderType);
    if (!decoder) return E_FAIL;
    decoder->AddRef();
    HRESULT hr = decoder->QueryInterface(iid, out);
    decoder->Release();
    return hr;
}

CSWDecoder::CSWDecoder(DWORD decoderType) : m_nType(decoderType) {
    if (decoderType == EOBDecoderType_CdAudio) m_nSamplingFreq = 44100;
    m_nOutputRate = m_nSamplingFreq;
    if (decoderType == EOBDecoderType_Mp3 || decoderType == EOBDecoderType_Wma ||
        decoderType == EOBDecoderType_CdAudio || decoderType == EOBDecoderType_Pcm) {
        CFFMPEGAudio* codec = new (std::nothrow) CFFMPEGAudio();
        if (codec) {
            codec->AddRef();
            if (SUCCEEDED(codec->QueryInterface(IID_IOBAudioDecoder, reinterpret_cast<void**>(&m_pCodec))))
                m_pAdapter = codec;
            codec->Release();
        }
    }
}

CSWDecoder::~CSWDecoder() {
    Close();
    if (m_pCodec) {
        m_pCodec->Close();
        m_pCodec->Release();
    }
}

HRESULT STDMETHODCALLTYPE CSWDecoder::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOBDispatch || iid == IID_IOBDecoder)
        return OBAnswerInterface<IOBDecoder>(this, out);
    if (iid == IID_IOBOutputControl) return OBAnswerInterface<IOBOutputControl>(this, out);
    if (iid == IID_IOBDecPlaybackControl) return OBAnswerInterface<IOBDecPlaybackControl>(this, out);
    return E_NOINTERFACE;
}

HRESULT CSWDecoder::Set(REFGUID, ULONG, void*, ULONG, void*, ULONG) { return E_PROP_SET_UNSUPPORTED; }
HRESULT CSWDecoder::Get(REFGUID, ULONG, void*, ULONG, void*, ULONG, ULONG*) { return E_PROP_SET_UNSUPPORTED; }
HRESULT CSWDecoder::QuerySupported(REFGUID, ULONG, ULONG*) { return E_PROP_SET_UNSUPPORTED; }
HRESULT CSWDecoder::InvokeMethod(REFGUID, ULONG, void*, ULONG, void*, ULONG, void*, ULONG, ULONG*) {
    return E_PROP_SET_UNSUPPORTED;
}

HRESULT CSWDecoder::Open(IOBMediaEnvironment* env, ULONG) {
    if (!env) return E_INVALIDARG;
    Close();
    env->AddRef();
    m_pEnv = env;
    if (FAILED(env->CreateComponent(OBRoleID_Render, EOBRenderType_Audio, nullptr, IID_IOBAudioRender,
                                    reinterpret_cast<void**>(&m_pRender))))
        m_pRender = nullptr;
    m_bRunning = true;
    try {
        m_thread = std::thread(&CSWDecoder::ThreadMain, this);
    } catch (...) {
        Close();
        return E_FAIL;
    }
    // Only one decoder is registered at a time; a refusal is not an error.
    m_bRegistered = env->Register(Domain_MainPathDecoder, static_cast<IOBDecoder*>(this)) == S_OK;
    return S_OK;
}

HRESULT CSWDecoder::Close() {
    if (m_thread.joinable()) {
        {
            std::unique_lock<std::mutex> lk = CallerLock();
            m_bRunning = false;
            ++m_nSignals;
            m_cond.notify_all();
        }
        m_thread.join();
    }
    m_bRunning = false;
    if (m_pRender) {
        if (m_bRenderOpen) m_pRender->Close();
        m_bRenderOpen = false;
        m_pRender->Release();
        m_pRender = nullptr;
    }
    if (m_pStream) {
        m_pStream->Release();
        m_pStream = nullptr;
    }
    if (m_pEnv) {
        // Unregister only our own entry, never another decoder's.
        if (m_bRegistered) m_pEnv->Unregister(Domain_MainPathDecoder);
        m_bRegistered = false;
        IOBMediaEnvironment* env = m_pEnv;
        m_pEnv = nullptr;
        env->Release();
    }
    return S_OK;
}

HRESULT CSWDecoder::Play(IOBStreamOutput* stream) {
    std::unique_lock<std::mutex> lk = CallerLock();
    ++m_nRun;
    m_bPending = false;
    if (m_pStream) m_pStream->Release();
    m_pStream = stream;
    if (m_pStream) m_pStream->AddRef();

    ULONG leading = 0, trailing = 0;
    IOBStreamProperties* props = nullptr;
    if (m_pStream && SUCCEEDED(m_pStream->QueryInterface(IID_IOBStreamProperties, reinterpret_cast<void**>(&props))) &&
        props) {
        OBReadStreamValues(props, &m_nChannels, &m_nSamplingFreq, &m_nAvgBytesPerSec, &m_nBytesPerSample);
        leading = trailing = 0;
        props->Get(ESDP_LeadingSamples, &leading);
        props->Get(ESDP_TrailingSamples, &trailing);
        if (m_nType == EOBDecoderType_Wma) {
            ULONG needed = 0;
            props->Get(ESBP_WaveFormat, nullptr, &needed);
            std::vector<BYTE> record(needed);
            ULONG length = needed;
            if (needed < OBWaveFormatSize || FAILED(props->Get(ESBP_WaveFormat, record.data(), &length)) ||
                length < OBWaveFormatSize) {
                props->Release();
                return E_FAIL;
            }
            // The record with at most 18 bytes of codec data; the size field tells what is kept.
            ULONG extra = OBGetLE16(&record[16]);
            if (extra > length - OBWaveFormatSize) extra = length - OBWaveFormatSize;
            if (extra > sizeof m_wfx - OBWaveFormatSize) extra = sizeof m_wfx - OBWaveFormatSize;
            std::memset(m_wfx, 0, sizeof m_wfx);
            std::memcpy(m_wfx, record.data(), OBWaveFormatSize + extra);
            m_wfx[16] = (BYTE)extra;
            m_wfx[17] = 0;
        }
        props->Release();
    }

    switch (m_nType) {
    case EOBDecoderType_Mp3: m_nPackSize = 2000, m_nOutBufferSize = 192000, m_nSamplesPerPack = 1152; break;
    case EOBDecoderType_Wma: m_nPackSize = 10000, m_nOutBufferSize = 500000, m_nSamplesPerPack = 0; break;
    case EOBDecoderType_CdAudio: m_nPackSize = 2352, m_nOutBufferSize = 192000, m_nSamplesPerPack = 588; break;
    default: m_nPackSize = m_nChannels * m_nBytesPerSample * 1024, m_nOutBufferSize = 192000; break;
    }
    if (m_nPackSize == 0 || m_nSamplingFreq == 0) return E_FAIL;

    if (m_pRender) {
        m_nOutputRate = CFFMPEGAudio::OutputRate(m_nSamplingFreq);
        if (m_bRenderOpen) m_pRender->Close();
        m_bRenderOpen = false;
        if (FAILED(m_pRender->Open(0, 2, m_nOutBytesPerSample, m_nOutputRate, 0, 0))) return E_FAIL;
        m_bRenderOpen = true;
        m_nPeriodBytes = 0;
        m_pRender->GetDevBufferSize(&m_nPeriodBytes);
        m_nSkipBytes = OutputBytes(leading);
        m_nHoldBackBytes = std::min<ULONG>(OutputBytes(trailing), m_nOutBufferSize);
    }
    // The codec writes each step's output behind the staged bytes: room for
    // it on top of a part period and what is held back.
    const size_t staging = std::max((size_t)m_nPeriodBytes * kStagingPeriods,
                                    (size_t)m_nPeriodBytes + m_nHoldBackBytes + m_nOutBufferSize);
    if (staging != m_nStagingSize) {
        m_pStaging.reset(new BYTE[staging]);
        m_nStagingSize = staging;
    }
    m_nStaged = 0;
    // A PCM pack holds 1024 frames; fast play moves the clock by what it drops.
    if (m_nType == EOBDecoderType_Pcm) m_nSamplesPerPack = 1024;

    m_nClockBaseMs = 0;
    m_nFramesOut = 0;
    SetClock(0);
    m_nFillUntilMs = kFillMs;
    m_bClockValid = true;
    m_nFastSamples = 0;
    m_scanDue = {};

    if (!m_pCodec || FAILED(m_pCodec->Open(m_nType, static_cast<IOBStreamProperties*>(this)))) {
        if (m_bRenderOpen) m_pRender->Close();
        m_bRenderOpen = false;
        m_bClockValid = false;
        return E_FAIL;
    }
    m_nState = EState_Playing;
    ++m_nSignals;
    m_cond.notify_all();
    return S_OK;
}

HRESULT CSWDecoder::Pause() {
    m_nState = EState_Paused;
    // Returns once the step under way has finished.
    std::unique_lock<std::mutex> lk = CallerLock();
    return S_OK;
}

HRESULT CSWDecoder::Continue() {
    std::unique_lock<std::mutex> lk = CallerLock();
    if (m_nState == EState_Paused) {
        m_scanDue = {};
        m_nFillUntilMs = ClockMs() + kFillMs;
        m_nState = EState_Playing;
        ++m_nSignals;
        m_cond.notify_all();
    }
    return S_OK;
}

HRESULT CSWDecoder::Stop() {
    m_nState = EState_Stopped;
    std::unique_lock<std::mutex> lk = CallerLock();
    ++m_nRun;
    m_bPending = false;
    if (m_pCodec) m_pCodec->Close();
    m_bClockValid = false;
    if (m_pRender && m_bRenderOpen) {
        m_pRender->DevWaitFlushData();
        m_pRender->Close();
    }
    m_bRenderOpen = false;
    m_pStaging.reset();
    m_nStagingSize = 0;
    m_nStaged = 0;
    if (m_pStream) {
        m_pStream->Release();
        m_pStream = nullptr;
    }
    return S_OK;
}

HRESULT CSWDecoder::Flush() { return S_OK; }

HRESULT CSWDecoder::GetMediaTime(COBTime* time, ULONG) {
    if (!time || !m_bClockValid) return E_FAIL;
    time->Set(ClockMs(), 1000);
    return S_OK;
}

// Volume and mute are the audio output's; without one they are not supported.
HRESULT CSWDecoder::SetVolume(float volume) {
    if (!m_pRender) return E_NOTIMPL;
    if (!(volume >= 0.0f)) return E_INVALIDARG;
    return m_pRender->SetVolume((ULONG)(volume * 100));
}

HRESULT CSWDecoder::Mute(int mute) {
    if (!m_pRender) return E_NOTIMPL;
    return m_pRender->Mute(mute);
}

HRESULT CSWDecoder::SetSpeed(int speed) {
    m_nSpeed = speed;
    return S_OK;
}

HRESULT CSWDecoder::Get(EStreamDwordProperty id, ULONG* value) {
    if (!value) return E_INVALIDARG;
    switch (id) {
    case ESDP_SamplingFrequency: *value = m_nSamplingFreq; return S_OK;
    case ESDP_AvgBytesPerSecond: *value = m_nAvgBytesPerSec; return S_OK;
    case ESDP_Channels: *value = m_nChannels; return S_OK;
    case ESDP_BytesPerSample: *value = m_nBytesPerSample; return S_OK;
    default: return E_NOT_SET;
    }
}

HRESULT CSWDecoder::Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) {
    if (id != ESBP_WaveFormat) return E_NOT_SET;
    if (!length) return E_INVALIDARG;
    ULONG needed = OBWaveFormatSize + OBGetLE16(m_wfx + 16);
    if (buffer) {
        if (*length < needed) return E_INVALIDARG;
        std::memcpy(buffer, m_wfx, needed);
    }
    *length = needed;
    return S_OK;
}

void CSWDecoder::SetClock(int64_t ms) { m_nClockMs = ms; }

// Each scan step is due one step's time after the one before, whatever the
// step's own reading took: on a busy machine the scan keeps its speed instead
// of adding every step's wait for the processor to its length.
void CSWDecoder::PaceScanStep(int64_t ms, int speed) {
    auto now = std::chrono::steady_clock::now();
    if (m_scanDue == std::chrono::steady_clock::time_point{} || speed != m_nPacedSpeed) m_scanDue = now;
    m_nPacedSpeed = speed;
    m_scanDue += std::chrono::milliseconds(std::max<int64_t>(ms, 0));
    std::this_thread::sleep_until(m_scanDue);
}

// The decode thread takes the lock again right after each step; a caller
// that waits for it is counted, and the thread lets it go first.
std::unique_lock<std::mutex> CSWDecoder::CallerLock() {
    ++m_nLockWaiters;
    std::unique_lock<std::mutex> lk(m_lock);
    --m_nLockWaiters;
    return lk;
}

void CSWDecoder::ThreadMain() {
    while (m_bRunning) {
        if (ClockMs() < m_nFillUntilMs) std::this_thread::yield();
        while (m_nLockWaiters > 0) std::this_thread::yield();
        std::unique_lock<std::mutex> lk(m_lock);
        m_cond.wait(lk, [this] { return m_nSignals != 0; });
        --m_nSignals;
        if (!m_bRunning) break;
        int state = m_nState;
        if (!m_bEndOfStream && state != EState_Stopped && state != EState_Paused) {
            bool readSomething = false;
            if (RunStep(lk, &readSomething)) {
                m_bEndOfStream = true;
                DrainCodec();
                PlayOutTail();
                NotifyEndOfStream();
            }
            ++m_nSignals;
            lk.unlock();
            // A source that delivers nothing (a stalled download) is polled, not spun on.
            if (!readSomething && !m_bEndOfStream) SleepMs(5);
        } else {
            lk.unlock();
            m_bEndOfStream = false;
            SleepMs(1);
        }
    }
}

HRESULT CSWDecoder::ReadPack(IOBStreamOutput* stream, BYTE* buffer, ULONG* length, bool* endOfStream) {
    if (!stream || m_nState == EState_Stopped) {
        *length = 0;
        return E_FAIL;
    }
    int eos = 0;
    HRESULT hr = stream->Read(buffer, length, &eos, EStreamReadOption_Default);
    if (FAILED(hr)) *length = 0;
    else if (eos) *endOfStream = true;
    return *length > 0 ? S_OK : E_FAIL;
}

// One step of the decode thread, entered and left with the lock held. The
// stream is read with the lock released; the sleeps of the scans keep it.
// True when the step met the end of the stream.
bool CSWDecoder::RunStep(std::unique_lock<std::mutex>& lk, bool* readSomething) {
    int speed = m_nSpeed;
    bool normal = speed >= 0 && speed <= OBNormalSpeed;
    if (normal && m_bPending) {
        // A pack read before a pause.
        *readSomething = true;
    } else {
        uint64_t run = m_nRun;
        IOBStreamOutput* stream = m_pStream;
        if (stream) stream->AddRef();
        ULONG packSize = m_nPackSize;
        lk.unlock();

        bool eos = false;
        m_vxPack.resize(packSize);
        ULONG length = packSize;
        bool scanBack = !normal && (speed < 0 || m_nType == EOBDecoderType_Wma);
        if (normal || scanBack) {
            ReadPack(stream, m_vxPack.data(), &length, &eos);
        } else {
            int packs = speed / OBNormalSpeed;
            for (int i = 0; i < packs; ++i) {
                length = packSize;
                ReadPack(stream, m_vxPack.data(), &length, &eos);
                if (length == 0 || eos) break;
            }
        }
        if (stream) stream->Release();
        lk.lock();
        // Stopped or restarted meanwhile: what was read belongs to the old run.
        if (run != m_nRun) return false;
        *readSomething = true;
        if (!normal) {
            int64_t now = ClockMs(), next = now + kScanStepMs;
            if (!scanBack) {
                m_nFastSamples += m_nSamplesPerPack;
                next = m_nSamplingFreq ? (int64_t)(m_nFastSamples * 1000 / m_nSamplingFreq) : now;
            }
            PaceScanStep(next - now, speed);
            m_nClockBaseMs = next;
            m_nFramesOut = 0;
            SetClock(next);
            return eos;
        }
        if (length == 0) {
            *readSomething = false;
            return eos;
        }
        m_bPending = true;
        m_nPendingLength = length;
        m_bPendingEnd = eos;
    }

    // The pack waits while the decoder is paused.
    if (m_nState != EState_Playing) return false;
    m_bPending = false;
    ULONG produced = 0;
    BYTE* out = StageTail(&produced);
    if (!m_pCodec || FAILED(m_pCodec->Decode(m_vxPack.data(), m_nPendingLength, out, &produced))) produced = 0;
    if (produced) Stage(produced);
    return m_bPendingEnd;
}

// At the end of the stream the codec gives up the samples it still holds.
void CSWDecoder::DrainCodec() {
    if (!m_pAdapter) return;
    ULONG produced = 0;
    BYTE* out = StageTail(&produced);
    if (SUCCEEDED(m_pAdapter->Drain(out, &produced)) && produced) Stage(produced);
}

// Output bytes of that many samples of the stream.
ULONG CSWDecoder::OutputBytes(ULONG samples) const {
    if (m_nSamplingFreq == 0) return 0;
    return (ULONG)((uint64_t)samples * m_nOutputRate / m_nSamplingFreq) * kOutputFrameBytes;
}

// Where the codec writes a step's output: behind the staged bytes.
BYTE* CSWDecoder::StageTail(ULONG* room) {
    *room = (ULONG)std::min<size_t>(m_nStagingSize - m_nStaged, m_nOutBufferSize);
    return m_pStaging.get() + m_nStaged;
}

// Takes the `length` bytes the codec wrote at StageTail into the staging.
HRESULT CSWDecoder::Stage(ULONG length) {
    if (!m_pRender || !m_bRenderOpen || m_nPeriodBytes == 0) return E_FAIL;
    ULONG skip = std::min(length, m_nSkipBytes);
    if (skip) {
        BYTE* data = m_pStaging.get() + m_nStaged;
        std::memmove(data, data + skip, length - skip);
        m_nSkipBytes -= skip;
        length -= skip;
    }
    m_nStaged += length;
    return WritePeriods();
}

// Hands every whole period of the staging buffer to the device.
HRESULT CSWDecoder::WritePeriods() {
    ULONG position = 0;
    HRESULT hr = S_OK;
    while (m_nStaged - position >= m_nPeriodBytes + m_nHoldBackBytes) {
        m_pRender->DevWaitForFreeBlock();
        // The clock counts what was handed over, so the device's delay is not asked for.
        ULONG notTaken = m_nPeriodBytes;
        hr = m_pRender->Write(m_pStaging.get() + position, &notTaken, nullptr);
        ULONG consumed = notTaken <= m_nPeriodBytes ? m_nPeriodBytes - notTaken : 0;
        position += consumed;
        m_nFramesOut += consumed / kOutputFrameBytes;
        SetClock(m_nClockBaseMs + (int64_t)(m_nFramesOut * 1000 / m_nOutputRate));
        // A device that takes nothing ends this round; the bytes stay staged.
        if (FAILED(hr) || consumed == 0) break;
    }
    m_nStaged -= position;
    // The rest, less than a period and what is held back, goes to the front,
    // where the next step's output follows it in memory the cache holds.
    if (position) std::memmove(m_pStaging.get(), m_pStaging.get() + position, m_nStaged);
    return FAILED(hr) ? hr : S_OK;
}

// At the end of the stream the part period still staged goes to the device
// as well; the device plays out what it holds when the decoder stops.
void CSWDecoder::PlayOutTail() {
    // What was kept back is the stream's trailing silence.
    m_nStaged -= std::min(m_nStaged, m_nHoldBackBytes);
    if (!m_pRender || !m_bRenderOpen || m_nStaged == 0) return;
    m_pRender->DevWaitForFreeBlock();
    ULONG notTaken = m_nStaged;
    if (SUCCEEDED(m_pRender->Write(m_pStaging.get(), &notTaken, nullptr)) && notTaken <= m_nStaged) {
        m_nFramesOut += (m_nStaged - notTaken) / kOutputFrameBytes;
        SetClock(m_nClockBaseMs + (int64_t)(m_nFramesOut * 1000 / m_nOutputRate));
    }
    m_nStaged = 0;
}

void CSWDecoder::NotifyEndOfStream() {
    // The navigator that feeds this decoder is told first; a stream output that
    // is no navigator leaves the one registered under the domain.
    IOBPresentationEngineCallback* callback = nullptr;
    if (!m_pStream || FAILED(m_pStream->QueryInterface(IID_IOBPresentationEngineCallback,
                                                       reinterpret_cast<void**>(&callback)))) {
        callback = nullptr;
        if (!m_pEnv || FAILED(m_pEnv->Lookup(Domain_Navigator, IID_IOBPresentationEngineCallback,
                                             reinterpret_cast<void**>(&callback))))
            callback = nullptr;
    }
    if (callback) {
        callback->Notify(nullptr, EPENotify_EndOfStream, 0, 0);
        callback->Release();
    }
}
