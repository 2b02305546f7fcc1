// The machinery the MP3, WAV and WMA navigators share: the byte source, the
// decoder and its stream output, transport commands, the worker thread that
// reports the time and handles the end of the stream, and the status records.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Navigator/OBMediaInterfaces.h"
#include "byte_reader.h"
#include "engine_callback.h"

class CNavigatorBase : public IOBAdvNavigator,
                       public IOBOutputControl,
                       public IOBMediaControl,
                       public IOBStreamControl,
                       public COBEngineCallbackDefaults,
                       public IOBStreamProperties {
public:
    CNavigatorBase();
    virtual ~CNavigatorBase();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    // IOBDispatch: no property sets.
    HRESULT Set(REFGUID, ULONG, void*, ULONG, void*, ULONG) override { return E_NOTIMPL; }
    HRESULT Get(REFGUID, ULONG, void*, ULONG, void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT QuerySupported(REFGUID, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT InvokeMethod(REFGUID, ULONG, void*, ULONG, void*, ULONG, void*, ULONG, ULONG*) override {
        return E_NOTIMPL;
    }

    // IOBNavigator / IOBAdvNavigator
    HRESULT Open(IOBMediaEnvironment* env, const char* path, void*, tagRECT*, ULONG, ULONG, ULONG, void*) override;
    HRESULT Close() override;
    HRESULT Play() override;
    HRESULT Stop(bool reserved) override;
    HRESULT GetPlaybackStatus(SOBPlaybackStatus* status) override;
    HRESULT Pause(int pause) override;
    HRESULT Step(LONG, ULONG) override { return E_NOTIMPL; }
    HRESULT SetPlaybackSpeed(LONG speed) override;
    HRESULT PrevChapterSearch() override { return E_NOTIMPL; }
    HRESULT TopChapterSearch() override { return E_NOTIMPL; }
    HRESULT NextChapterSearch() override { return E_NOTIMPL; }
    HRESULT ForwardScan(LONG speed) override;
    HRESULT BackwardScan(LONG speed) override;
    HRESULT StillOff() override { return E_NOTIMPL; }
    HRESULT SetRepeatMode(EOBRepeatMode) override { return E_NOTIMPL; }
    HRESULT GetRepeatMode(EOBRepeatMode*) override { return E_NOTIMPL; }
    HRESULT GetABRepeatStatus(ULONG*, ULONG*) override { return E_NOTIMPL; }

    // IOBOutputControl: forwarded to the decoder's.
    HRESULT SetVolume(float volume) override;
    HRESULT Mute(int mute) override;
    HRESULT SetVBIData(int a, WORD b, int c, WORD d) override;
    HRESULT EnableCcOutput(int enable) override;
    HRESULT SetVideoSize(ULONG width, ULONG height) override;
    HRESULT SetDisplayFormat(EOBDisplayFormat format) override;
    HRESULT SetAspectMode(EOBAspectMode mode) override;
    HRESULT GetCopyInformation(EOBCopyInfo*) override { return E_NOTIMPL; }
    HRESULT GetAudioOutputStatus(SOBAudioOutputStatus* status) override;
    HRESULT SetNoiseReduction(int enable, WORD level) override;
    HRESULT SetMosquitoFilter(int enable, WORD level) override;
    HRESULT SetBlockFilter(int enable, WORD level) override;

    // IOBMediaControl: only the time search.
    HRESULT GetTitleStatus(WORD, CGPItitlestatus*) override { return E_NOTIMPL; }
    HRESULT Title_Play(WORD) override { return E_NOTIMPL; }
    HRESULT PTT_Play(WORD, WORD) override { return E_NOTIMPL; }
    HRESULT Time_Play(WORD, ULONG) override { return E_NOTIMPL; }
    HRESULT Time_Search(ULONG milliseconds, ULONG reserved) override;
    HRESULT Frame_Search(ULONG, WORD, ULONG) override { return E_NOTIMPL; }
    HRESULT PTT_Search(WORD) override { return E_NOTIMPL; }
    HRESULT GetChapterTime(int, ULONG*, ULONG*) override { return E_NOTIMPL; }

    // IOBStreamControl: only the audio status.
    HRESULT GetAudioStatus(CGPIaudiostatus* status) override;
    HRESULT GetSPStatus(CGPIspstatus*) override { return E_NOTIMPL; }
    HRESULT GetAngleStatus(CGPIanglestatus*) override { return E_NOTIMPL; }
    HRESULT Audio_Stream_Change(WORD) override { return E_NOTIMPL; }
    HRESULT SP_Stream_Change(WORD, WORD) override { return E_NOTIMPL; }
    HRESULT SP_Enable_Disable(int) override { return E_NOTIMPL; }
    HRESULT Angle_Change(WORD) override { return E_NOTIMPL; }
    HRESULT GetVideoStatus(SOBVideoStatus*) override { return E_NOTIMPL; }

    // IOBPresentationEngineCallback
    HRESULT Notify(IOBPresentationEngine* engine, EPENotify kind, ULONG a, ULONG b) override;
    HRESULT ReadSectors(IOBPresentationEngine* engine, uint64_t offset, ULONG* length, BYTE* buffer, SEC_INFO* info,
                        void* reserved, bool wait) override;
    LONG GetCurSpeed() override { return m_nSpeed; }

    // IOBStreamProperties: each format answers its own.
    HRESULT Get(EStreamDwordProperty id, ULONG* value) override = 0;
    HRESULT Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) override = 0;

    enum EEngineState { EEngine_Closed = 0, EEngine_Stopped = 1, EEngine_Running = 2, EEngine_Paused = 3 };

    // The time a navigator reports while its decoder has no clock.
    LONG NoTime() const { return 0; }
    LONG BaseTime() const { return m_nBaseTime; }

    // What differs between the formats.
    struct SFormat {
        bool openKeepsStepCode;  // a failed Open answers the step's code (else E_FAIL)
        DWORD decoderType;
        DWORD mediaType;       // of the playback status record
        DWORD codingCode;      // of the audio status record
        bool engineStartedEvent;  // EngineStarted when a stopped engine starts (MP3, WMA)
        bool scanSettle;          // a 500 ms pause between stopping and restarting (MP3)
        bool streamRateFirst;     // StreamRate also goes out before the positioning (WMA)
        bool enginePause;         // Pause goes through the engine's pause and continue (MP3, WMA)
        bool engineResults;       // Pause and ForwardScan answer the engine's result (WMA)
        const IID* attribute;     // the decoder face the attribute calls go to (MP3, WMA)
        LONG (CNavigatorBase::*timeWithoutClock)() const;  // the time while the decoder has none
    };

protected:
    virtual const SFormat& Format() const = 0;
    virtual DWORD IoType(const char* path) const;
    // Reads the format fields from the byte source; a failure refuses the file.
    virtual HRESULT CheckFormat() = 0;
    // Sets the read range for a start at `startMs` with `speed`.
    virtual HRESULT PositionAt(LONG startMs, LONG speed) = 0;
    virtual HRESULT ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) = 0;
    virtual ULONG SamplingFrequency() const = 0;
    virtual DWORD AttributeWord() const = 0;
    virtual HRESULT QueryAttribute(REFIID, void**) { return E_NOINTERFACE; }
    virtual void ResetFormat() {}
    // The total duration in ms; 0 while it is not known.
    virtual ULONG TotalDuration() { return m_nTotalDuration; }

    // Engine operations.
    virtual HRESULT EngineStart(LONG startMs, LONG speed);
    HRESULT EngineStop();
    HRESULT EnginePause();
    HRESULT EngineContinue();
    HRESULT EngineSetSpeed(LONG speed);
    HRESULT CurrentTime(LONG* ms);
    virtual bool EngineActive() const { return m_nEngine != EEngine_Stopped && m_nEngine != EEngine_Closed; }
    void ChangeMode(LONG mode);
    HRESULT EngineResult(HRESULT hr) const { return Format().engineResults ? hr : S_OK; }

    // Transport steps shared by the commands.
    virtual HRESULT ResumeNormalSpeed();
    virtual LONG ScanMode(LONG speed) const;
    virtual LONG BackwardMode(LONG speed) const;
    virtual HRESULT SearchTo(ULONG ms);
    // The mode after Play could not start the engine.
    virtual void StartFailed();

    // A start that failed ends the playback through the worker.
    void QueueStartFailed();
    void SendEvent(ULONG code, LONG value1, LONG value2);
    void QueueEvent(ULONG code, LONG value1, LONG value2);
    bool IsOpen() const { return m_pEnv != nullptr; }

    // The byte source as the format parsers read it; failed reads are reported
    // to the client.
    class CSourceReader : public COBByteReader {
    public:
        explicit CSourceReader(CNavigatorBase* owner) : m_pOwner(owner) {}
        HRESULT ReadAt(uint64_t offset, BYTE* buffer, ULONG* length) override;
        uint64_t Size() override;

    private:
        CNavigatorBase* m_pOwner;
    };

    // The elementary stream handed to the decoder.
    class XOBStreamOutput : public IOBStreamOutput {
    public:
        explicit XOBStreamOutput(CNavigatorBase* owner) : m_pOwner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            return m_pOwner->QueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return m_pOwner->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return m_pOwner->Release(); }
        HRESULT Set(REFGUID, ULONG, void*, ULONG, void*, ULONG) override { return E_NOTIMPL; }
        HRESULT Get(REFGUID, ULONG, void*, ULONG, void*, ULONG, ULONG*) override { return E_NOTIMPL; }
        HRESULT QuerySupported(REFGUID, ULONG, ULONG*) override { return E_NOTIMPL; }
        HRESULT InvokeMethod(REFGUID, ULONG, void*, ULONG, void*, ULONG, void*, ULONG, ULONG*) override {
            return E_NOTIMPL;
        }
        HRESULT Read(BYTE* buffer, ULONG* length, int* endOfStream, EStreamReadOption) override {
            return m_pOwner->ReadStream(buffer, length, endOfStream);
        }
        HRESULT Peek(BYTE**, ULONG) override { return E_NOTIMPL; }

    private:
        CNavigatorBase* m_pOwner;
    };

    LONG m_nRef = 0;
    XOBStreamOutput m_xStream;
    CSourceReader m_reader;

    IOBDecoder* m_pDecoder = nullptr;
    std::atomic<int> m_nEngine{EEngine_Closed};

    // Read range in the file. The decoder reads the stream without holding
    // its lock, so a read may still run when the engine has been stopped and
    // started elsewhere: each positioning starts a new range, and a read
    // moves the current offset only when its range is still the current one.
    struct SReadCursor {
        uint64_t range;  // which positioning the read belongs to
        uint64_t cur;
        uint64_t end;
        bool first;      // the first read after the positioning
    };
    void SetReadRange(uint64_t start, uint64_t end, uint64_t cur);
    SReadCursor BeginRead();
    // Moves the current offset; false when a new positioning came meanwhile.
    bool EndRead(const SReadCursor& cursor, uint64_t cur);
    bool ReadRangeChanged(const SReadCursor& cursor);

    std::mutex m_rangeLock;
    uint64_t m_nRange = 0;
    std::atomic<uint64_t> m_nStartOffset{0};
    std::atomic<uint64_t> m_nEndOffset{0};
    std::atomic<uint64_t> m_nCurOffset{0};
    std::atomic<bool> m_bFirstRead{false};

    IOBMediaEnvironment* m_pEnv = nullptr;
    IOBIo* m_pIo = nullptr;
    DWORD m_nIoType = 0;
    IOBPlayerResponse* m_pClient = nullptr;
    IOBOutputControl* m_pOutputControl = nullptr;
    IUnknown* m_pAttribute = nullptr;  // the decoder's attribute face, as Format().attribute
    bool m_bRegistered = false;

    std::atomic<LONG> m_nMode{EOBmode_Stop};
    std::atomic<LONG> m_nSpeed{OBNormalSpeed};
    std::atomic<LONG> m_nEngineSpeed{OBNormalSpeed};  // the speed of the current decoder run
    std::atomic<LONG> m_nBaseTime{0};
    std::atomic<LONG> m_nSavedMode{EOBmode_Play};
    std::atomic<ULONG> m_nTotalDuration{0};

private:
    struct ThreadEvent {
        ULONG code;
        LONG value1;
        LONG value2;
    };
    enum { EEvent_EndOfStream = 2000, EEvent_Quit = 3000, EEvent_StartFailed = 2001 };

    void WorkerMain();
    void HandleEndOfStream(LONG run, bool startFailed);

    std::thread m_worker;
    std::mutex m_eventLock;
    std::condition_variable m_eventSignal;
    std::deque<ThreadEvent> m_events;
    // Transport commands and the end-of-stream handling run one at a time.
    std::recursive_mutex m_command;
    // Counts decoder runs, so that an end of stream of a run that was
    // stopped meanwhile is not taken for the end of the next one.
    std::atomic<LONG> m_nRun{0};
};

// Sampling-frequency part of the attribute word; `full` includes the codes
// for 11025, 8000 and 12000 Hz.
DWORD OBSamplingFrequencyCode(ULONG hz, bool full);
