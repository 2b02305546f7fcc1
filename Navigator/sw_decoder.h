// Software audio decoder: pulls packs from a navigator's stream output on its
// own thread, decodes them with the codec adapter and hands whole device
// periods to the audio output, keeping the media clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Navigator/OBMediaInterfaces.h"

class CFFMPEGAudio;

class CSWDecoder : public IOBDecoder,
                   public IOBOutputControl,
                   public IOBDecPlaybackControl,
                   public IOBStreamProperties {
public:
    explicit CSWDecoder(DWORD decoderType);
    virtual ~CSWDecoder();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    // IOBDispatch
    HRESULT Set(REFGUID set, ULONG id, void* instance, ULONG instanceLength, void* data, ULONG dataLength) override;
    HRESULT Get(REFGUID set, ULONG id, void* instance, ULONG instanceLength, void* data, ULONG dataLength,
                ULONG* returned) override;
    HRESULT QuerySupported(REFGUID set, ULONG id, ULONG* support) override;
    HRESULT InvokeMethod(REFGUID set, ULONG id, void* in1, ULONG in1Length, void* in2, ULONG in2Length, void* out,
                         ULONG outLength, ULONG* returned) override;

    // IOBDecoder
    HRESULT Open(IOBMediaEnvironment* env, ULONG reserved) override;
    HRESULT Close() override;
    HRESULT Play(IOBStreamOutput* stream) override;
    HRESULT Pause() override;
    HRESULT Continue() override;
    HRESULT Stop() override;
    HRESULT Flush() override;
    HRESULT GetMediaTime(COBTime* time, ULONG reserved) override;

    // IOBOutputControl: volume and mute go to the audio output.
    HRESULT SetVolume(float volume) override;
    HRESULT Mute(int mute) override;
    HRESULT SetVBIData(int, WORD, int, WORD) override { return E_NOTIMPL; }
    HRESULT EnableCcOutput(int) override { return E_NOTIMPL; }
    HRESULT SetVideoSize(ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT SetDisplayFormat(EOBDisplayFormat) override { return E_NOTIMPL; }
    HRESULT SetAspectMode(EOBAspectMode) override { return E_NOTIMPL; }
    HRESULT GetCopyInformation(EOBCopyInfo*) override { return E_NOTIMPL; }
    HRESULT GetAudioOutputStatus(SOBAudioOutputStatus*) override { return E_NOTIMPL; }
    HRESULT SetNoiseReduction(int, WORD) override { return E_NOTIMPL; }
    HRESULT SetMosquitoFilter(int, WORD) override { return E_NOTIMPL; }
    HRESULT SetBlockFilter(int, WORD) override { return E_NOTIMPL; }

    // IOBDecPlaybackControl
    HRESULT SetSpeed(int speed) override;

    // IOBStreamProperties, for the codec adapter.
    HRESULT Get(EStreamDwordProperty id, ULONG* value) override;
    HRESULT Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) override;

    enum EState { EState_Stopped = 0, EState_Playing = 1, EState_Paused = 2, EState_Constructed = 11 };

private:
    std::unique_lock<std::mutex> CallerLock();
    void ThreadMain();
    bool RunStep(std::unique_lock<std::mutex>& lk, bool* readSomething);
    HRESULT ReadPack(IOBStreamOutput* stream, BYTE* buffer, ULONG* length, bool* endOfStream);
    void DrainCodec();
    ULONG OutputBytes(ULONG samples) const;
    BYTE* StageTail(ULONG* room);
    HRESULT Stage(ULONG length);
    HRESULT WritePeriods();
    void PlayOutTail();
    void NotifyEndOfStream();
    void SetClock(int64_t ms);
    void PaceScanStep(int64_t ms, int speed);
    int64_t ClockMs() const { return m_nClockMs.load(); }

    LONG m_nRef = 0;
    std::atomic<bool> m_bRunning{false};
    std::thread m_thread;
    std::condition_variable m_cond;
    std::mutex m_lock;  // the decoder lock: held for a whole step
    std::atomic<int> m_nLockWaiters{0};  // callers waiting for m_lock
    int m_nSignals = 0;
    std::atomic<int> m_nState{EState_Constructed};
    bool m_bEndOfStream = false;

    IOBMediaEnvironment* m_pEnv = nullptr;
    bool m_bRegistered = false;
    IOBStreamOutput* m_pStream = nullptr;
    IOBAudioRender* m_pRender = nullptr;
    bool m_bRenderOpen = false;
    IOBAudioDecoder* m_pCodec = nullptr;
    CFFMPEGAudio* m_pAdapter = nullptr;  // the same object as m_pCodec

    ULONG m_nChannels = 2;
    ULONG m_nOutBytesPerSample = 2;
    ULONG m_nSamplingFreq = 48000;
    ULONG m_nOutputRate = 48000;
    ULONG m_nAvgBytesPerSec = 0;
    ULONG m_nBytesPerSample = 2;

    ULONG m_nPackSize = 0;
    ULONG m_nOutBufferSize = 0;
    ULONG m_nSamplesPerPack = 0;

    // Reads from the stream run without the lock, so that Stop and Pause never
    // wait for a source that is slow to answer; each Play and Stop starts a
    // new run, and a pack read for an earlier run is dropped. A pack read
    // while a Pause came is kept for Continue.
    uint64_t m_nRun = 0;
    std::vector<BYTE> m_vxPack;    // written by the decode thread only
    bool m_bPending = false;       // m_vxPack holds a pack not decoded yet
    ULONG m_nPendingLength = 0;
    bool m_bPendingEnd = false;
    // Not zeroed: only what the codec wrote is read, so its pages are
    // touched only as far as the staged bytes reach.
    std::unique_ptr<BYTE[]> m_pStaging;
    size_t m_nStagingSize = 0;
    ULONG m_nPeriodBytes = 0;
    ULONG m_nStaged = 0;
    // Output bytes of no sound (see ESDP_LeadingSamples): still to drop at
    // the start, and kept back until the end shows whether they are the last.
    ULONG m_nSkipBytes = 0;
    ULONG m_nHoldBackBytes = 0;

    DWORD m_nType;

    // The media clock in ms; it counts what was handed to the device.
    std::atomic<bool> m_bClockValid{false};
    std::atomic<int64_t> m_nClockMs{0};
    std::atomic<int64_t> m_nFillUntilMs{0};  // the thread yields each step below it
    int64_t m_nClockBaseMs = 0;   // clock when the frame count below started
    uint64_t m_nFramesOut = 0;    // frames handed to the device since then

    std::atomic<int> m_nSpeed{OBNormalSpeed};
    uint64_t m_nFastSamples = 0;
    // When the next scan step is due, and at which speed the scan runs; a new
    // run, a Continue or another speed paces from the present again.
    std::chrono::steady_clock::time_point m_scanDue{};
    int m_nPacedSpeed = OBNormalSpeed;

    BYTE m_wfx[OBWaveFormatSize + OBWaveFormatSize] = {};  // record and up to 18 bytes of codec data
};
