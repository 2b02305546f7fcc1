/*
 * Opens a media file through a byte source and a decoder made by the environment, then plays it as
 * a series of numbered decoder runs. Transport commands that touch the engine take m_command; a
 * scan or search stops the current run and starts another from a new base time. The decoder pulls
 * its data back through m_xStream or ReadSectors. Its end of stream is queued for the worker
 * thread, which ends the playback and otherwise reports the time. Close joins the worker first,
 * then releases the decoder and after it the source.
 */
#include "navigator_base.h"

#include <chrono>
#include <cstring>

#include "OBGlobalService.h"

namespace {

const ULONG kByteSourceMode = 1;
// The longest the worker sleeps between two rounds; a queued event wakes it sooner.
const std::chrono::milliseconds kTimeEventInterval(100);
const std::chrono::milliseconds kScanSettle(500);

}  // namespace

// A rate outside the table answers 0, which is also the code of 48000 Hz, so the result alone does
// not show that a rate was unknown. With `full` false the three low rates do the same: 11025 gives
// 0x118 with it and 0 without.
DWORD OBSamplingFrequencyCode(ULONG hz, bool full) {
    switch (hz) {
    case 48000: return 0;
    case 96000: return 0x10;
    case 32000: return 0x20;
    case 44100: return 0x30;
    case 192000: return 0x08;
    case 24000: return 0x110;
    case 16000: return 0x18;
    case 22050: return 0x130;
    case 88200: return 0x28;
    case 176400: return 0x38;
    case 11025: return full ? 0x118 : 0;
    case 8000: return full ? 0x108 : 0;
    case 12000: return full ? 0x128 : 0;
    default: return 0;
    }
}

// Both members keep a plain pointer back to this object and hold no reference on it, so they add
// nothing to its count.
CNavigatorBase::CNavigatorBase() : m_xStream(this), m_reader(this) {}

CNavigatorBase::~CNavigatorBase() { Close(); }

HRESULT STDMETHODCALLTYPE CNavigatorBase::QueryInterface(REFIID iid, void** out) {
    // IUnknown is answered through one fixed base, because several bases derive from it and a
    // caller must get the same identity pointer each time.
    if (iid == IID_IUnknown || iid == IID_IOBDispatch || iid == IID_IOBNavigator || iid == IID_IOBAdvNavigator)
        return OBAnswerInterface<IOBAdvNavigator>(this, out);
    if (iid == IID_IOBOutputControl) return OBAnswerInterface<IOBOutputControl>(this, out);
    if (iid == IID_IOBMediaControl) return OBAnswerInterface<IOBMediaControl>(this, out);
    if (iid == IID_IOBStreamControl) return OBAnswerInterface<IOBStreamControl>(this, out);
    if (iid == IID_IOBPresentationEngineCallback) return OBAnswerInterface<IOBPresentationEngineCallback>(this, out);
    if (iid == IID_IOBStreamProperties) return OBAnswerInterface<IOBStreamProperties>(this, out);
    // This face lives in a member object, but its AddRef, Release and QueryInterface go to the
    // navigator, so both share one reference count.
    if (iid == IID_IOBStreamOutput) return OBAnswerInterface<IOBStreamOutput>(&m_xStream, out);
    return QueryAttribute(iid, out);
}

DWORD CNavigatorBase::IoType(const char*) const { return EOBIoType_File; }

// A missing source counts as a failed read, and any failure sets the length to 0 so that no stale
// byte count is taken for data. During CheckFormat the engine state is still Closed, so a failed
// read there sends no event and shows up as the result of Open.
HRESULT CNavigatorBase::CSourceReader::ReadAt(uint64_t offset, BYTE* buffer, ULONG* length) {
    HRESULT hr = m_pOwner->m_pIo ? m_pOwner->m_pIo->ReadSectors(offset, buffer, length, nullptr) : E_FAIL;
    if (FAILED(hr)) {
        *length = 0;
        // A read that Close cut short is no error of the source.
        if (m_pOwner->m_nEngine != EEngine_Closed) m_pOwner->SendEvent(PlayerEvent_ReadError, OBReadErrorValue, 0);
    }
    return hr;
}

// 0 stands both for an empty source and for a size that could not be had.
uint64_t CNavigatorBase::CSourceReader::Size() {
    uint64_t size = 0;
    if (!m_pOwner->m_pIo || FAILED(m_pOwner->m_pIo->GetSize(&size))) return 0;
    return size;
}

HRESULT CNavigatorBase::Open(IOBMediaEnvironment* env, const char* path, void*, tagRECT*, ULONG, ULONG, ULONG,
                             void*) {
    if (!env || !path) return E_INVALIDARG;
    // Runs before the lock is taken: Close has to give up m_command while it joins an old worker,
    // which it could not do if this thread already held the recursive mutex.
    Close();
    std::lock_guard<std::recursive_mutex> command(m_command);
    HRESULTX hr;
    try {
        // The reference is taken and stored before any step that can fail, since Close does its
        // cleanup when m_pEnv is set and releases it at the end.
        env->AddRef();
        m_pEnv = env;
        ResetFormat();
        m_nIoType = IoType(path);
        // The steps from here on have no tests of their own: they leave failures to the HRESULTX
        // assignment and the handlers below. Each pointer is a member, so Close finds whatever had
        // been created before the failing step.
        hr = env->CreateComponent(OBRoleID_IO, m_nIoType, nullptr, IID_IOBIo, reinterpret_cast<void**>(&m_pIo));
        hr = m_pIo->Open(env, path, kByteSourceMode);
        // Needs the open source, as it reads through it, and comes before the decoder is created,
        // so that a refused file costs no decoder.
        hr = CheckFormat();
        hr = env->CreateComponent(OBRoleID_Decoder, Format().decoderType, nullptr, IID_IOBDecoder,
                                  reinterpret_cast<void**>(&m_pDecoder));
        hr = m_pDecoder->Open(env, 0);
        m_nEngine = EEngine_Stopped;
        // This navigator's own decoder, even when another one holds the
        // decoder domain of the registry.
        if (FAILED(m_pDecoder->QueryInterface(IID_IOBOutputControl, reinterpret_cast<void**>(&m_pOutputControl))))
            m_pOutputControl = nullptr;
        if (Format().attribute &&
            FAILED(m_pDecoder->QueryInterface(*Format().attribute, reinterpret_cast<void**>(&m_pAttribute))))
            m_pAttribute = nullptr;
        if (FAILED(env->Lookup(Domain_Player, IID_IOBPlayerResponse, reinterpret_cast<void**>(&m_pClient))))
            m_pClient = nullptr;
        m_nMode = EOBmode_Stop;
        m_nSpeed = OBNormalSpeed;
        m_nBaseTime = 0;
        // Started last within the try block. The handlers call Close with m_command still held,
        // and a worker running by then could be waiting for that lock while Close waits for the
        // worker.
        m_worker = std::thread(&CNavigatorBase::WorkerMain, this);
    } catch (LONG code) {
        Close();
        return Format().openKeepsStepCode ? code : E_FAIL;
    } catch (...) {
        Close();
        return E_FAIL;
    }
    // Exactly S_OK means the entry is ours; with any other answer the file stays open, but Close
    // will leave the domain alone.
    m_bRegistered = env->Register(Domain_Navigator, static_cast<IOBAdvNavigator*>(this)) == S_OK;

    IOBAppSettings* settings = nullptr;
    if (SUCCEEDED(env->Lookup(Domain_GlobalService, IID_IOBAppSettings, reinterpret_cast<void**>(&settings))) &&
        settings) {
        // The setting counts in thousandths: 250 becomes 0.25, and the default 1000 becomes 1.0.
        SetVolume((float)(settings->GetDWORD("Volume", 1000) / 1000.0));
        Mute((int)settings->GetDWORD("Mute", 0));
        settings->Release();
    }
    return S_OK;
}

// Works in two locked parts with the join between them unlocked, because the worker may need
// m_command to finish an event it has begun. It must not be called on the worker thread itself,
// which would then be joining itself. A second call finds m_pEnv null and does nothing.
HRESULT CNavigatorBase::Close() {
    {
        std::lock_guard<std::recursive_mutex> command(m_command);
        if (!m_pEnv) return S_OK;
        // Only our own entry, never that of another navigator.
        if (m_bRegistered) m_pEnv->Unregister(Domain_Navigator);
        m_bRegistered = false;
        m_nMode = EOBmode_Stop;
        // Set before the source is closed, so that ReadAt can tell a read broken off here from a
        // real read error.
        m_nEngine = EEngine_Closed;
        // A download that waits for the network is woken first, so that the
        // decoder thread, which may be waiting for it, ends at once.
        if (m_pIo && m_nIoType == EOBIoType_Http) m_pIo->Close();
    }
    if (m_worker.joinable()) {
        // Quit goes to the back of the queue, so events queued earlier are still handled before
        // the thread ends.
        QueueEvent(EEvent_Quit, 0, 0);
        m_worker.join();
    }
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (m_pDecoder) {
        // Ends the decoder thread, the only other reader of the byte source.
        m_pDecoder->Close();
        m_pDecoder->Release();
        m_pDecoder = nullptr;
    }
    if (m_pClient) {
        m_pClient->Release();
        m_pClient = nullptr;
    }
    if (m_pIo) {
        m_pIo->Close();
        m_pIo->Release();
        m_pIo = nullptr;
    }
    if (m_pAttribute) {
        m_pAttribute->Release();
        m_pAttribute = nullptr;
    }
    if (m_pOutputControl) {
        m_pOutputControl->Release();
        m_pOutputControl = nullptr;
    }
    {
        std::lock_guard<std::mutex> lk(m_eventLock);
        // Cleared after the decoder is closed, since it may have queued an end of stream once the
        // worker was gone; a later Open would hand that to its new worker.
        m_events.clear();
    }
    IOBMediaEnvironment* env = m_pEnv;
    // From here IsOpen answers false. The member is cleared first and the reference dropped
    // through the local copy.
    m_pEnv = nullptr;
    env->Release();
    return S_OK;
}

// ---- Events and the worker thread ----------------------------------------

void CNavigatorBase::SendEvent(ULONG code, LONG value1, LONG value2) {
    if (m_pClient) m_pClient->OnPlayerEvent(code, 0, value1, value2);
}

void CNavigatorBase::QueueEvent(ULONG code, LONG value1, LONG value2) {
    std::lock_guard<std::mutex> lk(m_eventLock);
    m_events.push_back(ThreadEvent{code, value1, value2});
    m_eventSignal.notify_all();
}

HRESULT CNavigatorBase::Notify(IOBPresentationEngine*, EPENotify kind, ULONG, ULONG) {
    // Called by the decoder under its own lock: only queue.
    if (kind == EPENotify_EndOfStream) QueueEvent(EEvent_EndOfStream, m_nRun, 0);
    return S_OK;
}

void CNavigatorBase::QueueStartFailed() { QueueEvent(EEvent_StartFailed, m_nRun, 0); }

// Drops reports that no longer apply. An event of run 3 is ignored once a new start has made
// m_nRun 4. Stop does not change the number, so a late end of stream after Stop is caught by the
// engine state instead. A paused engine still counts as active.
void CNavigatorBase::HandleEndOfStream(LONG run, bool startFailed) {
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (run != m_nRun) return;
    // After a failed start the engine is stopped but the mode still says
    // what was asked for: the playback ends once.
    if (startFailed ? m_nMode == EOBmode_Stop : !EngineActive()) return;
    EngineStop();
    ChangeMode(EOBmode_Stop);
    SendEvent(PlayerEvent_PlaybackEnded, 0, 0);
}

// Each round handles one queued event, or sends a time report when there is none and then waits.
// Pending events therefore go ahead of time reports.
void CNavigatorBase::WorkerMain() {
    for (;;) {
        ThreadEvent event;
        bool have = false;
        {
            std::lock_guard<std::mutex> lk(m_eventLock);
            if (!m_events.empty()) {
                // Copied out so that the queue lock is free during the handling, which takes
                // m_command and calls the client; other threads can go on queuing meanwhile. The
                // entry is removed afterwards, which works because this thread is the sole one
                // that pops.
                event = m_events.front();
                have = true;
            }
        }
        if (have) {
            if (event.code == EEvent_EndOfStream || event.code == EEvent_StartFailed)
                HandleEndOfStream(event.value1, event.code == EEvent_StartFailed);
            {
                std::lock_guard<std::mutex> lk(m_eventLock);
                m_events.pop_front();
            }
            if (event.code == EEvent_Quit) break;
            continue;
        }
        {
            // A report never falls between the steps of a transport command.
            std::unique_lock<std::recursive_mutex> command(m_command, std::try_to_lock);
            LONG now = 0;
            if (command.owns_lock() && EngineActive() && SUCCEEDED(CurrentTime(&now)))
                SendEvent(PlayerEvent_Time, now, 0);
        }
        std::unique_lock<std::mutex> lk(m_eventLock);
        // The predicate is tested under the queue lock before sleeping, so an event queued since
        // the check above is not missed.
        m_eventSignal.wait_for(lk, kTimeEventInterval, [this] { return !m_events.empty(); });
    }
}

// ---- Read range ---------------------------------------------------------------

void CNavigatorBase::SetReadRange(uint64_t start, uint64_t end, uint64_t cur) {
    std::lock_guard<std::mutex> lk(m_rangeLock);
    ++m_nRange;
    m_nStartOffset = start;
    m_nEndOffset = end;
    m_nCurOffset = cur;
    m_bFirstRead = true;
}

// Takes the snapshot a read works from and uses up the first-read flag, so one read after each
// positioning sees it set.
CNavigatorBase::SReadCursor CNavigatorBase::BeginRead() {
    std::lock_guard<std::mutex> lk(m_rangeLock);
    SReadCursor cursor = {m_nRange, m_nCurOffset, m_nEndOffset, m_bFirstRead};
    m_bFirstRead = false;
    return cursor;
}

// A read begun in range 5 may finish after a search has set range 6 at offset 900000. The numbers
// differ, so its offset is dropped, 900000 stands, and the false result tells the read that its
// data is out of date.
bool CNavigatorBase::EndRead(const SReadCursor& cursor, uint64_t cur) {
    std::lock_guard<std::mutex> lk(m_rangeLock);
    if (cursor.range != m_nRange) return false;
    m_nCurOffset = cur;
    return true;
}

bool CNavigatorBase::ReadRangeChanged(const SReadCursor& cursor) {
    std::lock_guard<std::mutex> lk(m_rangeLock);
    return cursor.range != m_nRange;
}

// ---- Engine ---------------------------------------------------------------

HRESULT CNavigatorBase::EngineStart(LONG startMs, LONG speed) {
    ++m_nRun;
    if (Format().streamRateFirst) SendEvent(PlayerEvent_StreamRate, (LONG)SamplingFrequency(), 0);
    HRESULT hr = PositionAt(startMs, speed);
    if (FAILED(hr)) return hr;
    SendEvent(PlayerEvent_StreamRate, (LONG)SamplingFrequency(), 0);
    // Must be tested before the state changes to Running below.
    if (Format().engineStartedEvent && m_nEngine == EEngine_Stopped)
        SendEvent(PlayerEvent_EngineStarted, OBEngineStartedValue, 1);
    m_nEngine = EEngine_Running;
    // The speed is set before Play so that the run begins with it. m_nEngineSpeed is kept apart
    // from m_nSpeed because SetPlaybackSpeed can change the latter in mid-run, which must not bend
    // the time computed for this run.
    EngineSetSpeed(speed);
    m_nEngineSpeed = speed;
    hr = m_pDecoder->Play(&m_xStream);
    if (FAILED(hr)) {
        // A run that did not start leaves the engine stopped.
        m_pDecoder->Stop();
        m_nEngine = EEngine_Stopped;
    }
    return hr;
}

HRESULT CNavigatorBase::EngineStop() {
    m_nEngine = EEngine_Stopped;
    return m_pDecoder->Stop();
}

// S_FALSE means already paused; a stopped or closed engine answers E_FAIL without reaching the
// decoder. EngineContinue mirrors this.
HRESULT CNavigatorBase::EnginePause() {
    if (m_nEngine == EEngine_Paused) return S_FALSE;
    if (m_nEngine != EEngine_Running) return E_FAIL;
    m_nEngine = EEngine_Paused;
    return m_pDecoder->Pause();
}

HRESULT CNavigatorBase::EngineContinue() {
    if (m_nEngine == EEngine_Running) return S_FALSE;
    if (m_nEngine != EEngine_Paused) return E_FAIL;
    m_nEngine = EEngine_Running;
    return m_pDecoder->Continue();
}

HRESULT CNavigatorBase::EngineSetSpeed(LONG speed) {
    // A decoder without this face is no error: the call answers S_OK and the decoder is left as it
    // is.
    IOBDecPlaybackControl* control = nullptr;
    if (FAILED(m_pDecoder->QueryInterface(IID_IOBDecPlaybackControl, reinterpret_cast<void**>(&control))) || !control)
        return S_OK;
    m_nSpeed = speed;
    control->SetSpeed(speed);
    control->Release();
    return S_OK;
}

// On failure *ms still gets the format's substitute time, so scans and the status record can
// ignore the result, while the worker checks it and sends no report.
HRESULT CNavigatorBase::CurrentTime(LONG* ms) {
    COBTime time;
    HRESULT hr = m_pDecoder ? m_pDecoder->GetMediaTime(&time, 0) : E_FAIL;
    if (FAILED(hr) || !time.IsValid()) {
        *ms = (this->*Format().timeWithoutClock)();
        return FAILED(hr) ? hr : E_FAIL;
    }
    // The decoder's clock is scaled by the speed of the run and added to its start. With base
    // 60000 and a clock of 5000, twice normal speed gives 70000, and the same speed backward gives
    // 50000. A backward run that passes the beginning is held at 0.
    int64_t t = time.Get(1000) * m_nEngineSpeed / OBNormalSpeed + m_nBaseTime;
    *ms = t > 0 ? (LONG)t : 0;
    return S_OK;
}

// The event carries m_nSpeed, so callers set the speed first. It goes out even when the mode stays
// the same.
void CNavigatorBase::ChangeMode(LONG mode) {
    m_nMode = mode;
    SendEvent(PlayerEvent_ModeChanged, mode, m_nSpeed);
}

// ---- Transport --------------------------------------------------------------

HRESULT CNavigatorBase::Play() {
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (!IsOpen()) return S_OK;
    LONG mode = m_nMode;
    if (mode == EOBmode_Pause) return Pause(0);
    if (mode == EOBmode_Play) return S_FALSE;
    if (OBIsPlayingMode(mode)) {
        HRESULT hr = ResumeNormalSpeed();
        if (SUCCEEDED(hr)) SendEvent(PlayerEvent_PlayStarted, 1, 0);
        return hr;
    }
    m_nBaseTime = 0;
    m_nSpeed = OBNormalSpeed;
    HRESULT hr = EngineStart(0, OBNormalSpeed);
    if (FAILED(hr)) {
        StartFailed();
        return hr;
    }
    ChangeMode(EOBmode_Play);
    SendEvent(PlayerEvent_PlayStarted, 1, 0);
    return S_OK;
}

// Sends no ModeChanged when the navigator was already stopped, as it normally is when Play starts
// the engine.
void CNavigatorBase::StartFailed() {
    if (m_nMode != EOBmode_Stop) ChangeMode(EOBmode_Stop);
}

HRESULT CNavigatorBase::ResumeNormalSpeed() { return ForwardScan(OBNormalSpeed); }

HRESULT CNavigatorBase::Stop(bool) {
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (!IsOpen()) return S_OK;
    HRESULT hr = EngineStop();
    ChangeMode(EOBmode_Stop);
    return hr;
}

// MP3 and WMA: the engine pauses or continues and the mode follows the
// flag whatever the engine answers. A stopped navigator stays stopped, so
// that a later Play starts the playback rather than continuing none.
// WAV: pausing is allowed in any kind of play, and resuming restores the
// kind of play that was paused (normal, scan).
HRESULT CNavigatorBase::Pause(int pause) {
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (!IsOpen()) return S_OK;
    LONG mode = m_nMode;
    if (Format().enginePause) {
        if (mode == EOBmode_Stop) return S_OK;
        HRESULT hr = pause ? EnginePause() : EngineContinue();
        ChangeMode(pause ? EOBmode_Pause : EOBmode_Play);
        return EngineResult(hr);
    }
    if (pause) {
        if (mode == EOBmode_Pause) return S_FALSE;
        if (!OBIsPlayingMode(mode)) return S_OK;
        HRESULT hr = EnginePause();
        if (FAILED(hr)) return hr;
        // Saved once the engine has really paused; a failed pause leaves both modes untouched.
        m_nSavedMode = mode;
        ChangeMode(EOBmode_Pause);
        return S_OK;
    }
    if (mode != EOBmode_Pause) return OBIsPlayingMode(mode) ? S_FALSE : S_OK;
    HRESULT hr = EngineContinue();
    if (FAILED(hr)) return hr;
    ChangeMode(m_nSavedMode);
    return S_OK;
}

// Just records the speed. The running decoder is not told; a later search starts its run with this
// value.
HRESULT CNavigatorBase::SetPlaybackSpeed(LONG speed) {
    m_nSpeed = speed;
    return S_OK;
}

LONG CNavigatorBase::ScanMode(LONG speed) const {
    if (speed == OBNormalSpeed) return EOBmode_Play;
    return speed > OBNormalSpeed ? EOBmode_FastForward : EOBmode_SlowForward;
}

LONG CNavigatorBase::BackwardMode(LONG) const { return EOBmode_Backward; }

// Restarts the decoder at the present time with another speed. The time is read first, since it
// depends on the old base and engine speed: base 10000 and a clock of 4000 at normal speed give
// 14000, which becomes the new base.
HRESULT CNavigatorBase::ForwardScan(LONG speed) {
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (!IsOpen() || m_nMode == EOBmode_Stop) return E_FAIL;
    LONG now = 0;
    CurrentTime(&now);
    EngineStop();
    // The sleep holds m_command, so other commands wait and time reports are skipped meanwhile.
    if (Format().scanSettle) std::this_thread::sleep_for(kScanSettle);
    m_nSpeed = speed;
    m_nBaseTime = now;
    HRESULT hr = EngineStart(now, speed);
    ChangeMode(ScanMode(speed));
    // The scan mode has been announced although no run started; the queued event lets the worker
    // set Stop and send PlaybackEnded. The caller sees the failure only in formats with
    // engineResults.
    if (FAILED(hr)) QueueStartFailed();
    return EngineResult(hr);
}

// Takes the speed as a positive amount and stores it negated, which makes CurrentTime count down
// from the base. A failed start still answers S_OK and is ended by the worker.
HRESULT CNavigatorBase::BackwardScan(LONG speed) {
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (!IsOpen() || m_nMode == EOBmode_Stop) return E_FAIL;
    LONG now = 0;
    CurrentTime(&now);
    m_nBaseTime = now;
    EngineStop();
    if (Format().scanSettle) std::this_thread::sleep_for(kScanSettle);
    m_nSpeed = -speed;
    HRESULT hr = EngineStart(now, -speed);
    ChangeMode(BackwardMode(-speed));
    if (FAILED(hr)) QueueStartFailed();
    return S_OK;
}

HRESULT CNavigatorBase::Time_Search(ULONG ms, ULONG) {
    std::lock_guard<std::recursive_mutex> command(m_command);
    if (!IsOpen() || m_nMode == EOBmode_Stop) return S_OK;
    return SearchTo(ms);
}

// Expects m_command to be held. The range is checked before the engine is touched, so a refused
// search leaves playback running; while the duration is unknown and reported as 0, any target but
// 0 is refused.
HRESULT CNavigatorBase::SearchTo(ULONG ms) {
    if (ms > TotalDuration()) return E_FAIL;
    m_nBaseTime = (LONG)ms;
    EngineStop();
    if (Format().scanSettle) std::this_thread::sleep_for(kScanSettle);
    LONG speed = m_nSpeed;
    HRESULT hr = EngineStart((LONG)ms, speed);
    if (FAILED(hr)) {
        // Unlike the scans, a failure is settled here and returned, with no PlaybackEnded event.
        ChangeMode(EOBmode_Stop);
        return hr;
    }
    // A speed of 1 or more but below OBNormalSpeed matches no branch, so a slow scan keeps its
    // mode and no event is sent.
    if (speed == OBNormalSpeed) ChangeMode(EOBmode_Play);
    else if (speed > OBNormalSpeed) ChangeMode(EOBmode_FastForward);
    else if (speed < 1) ChangeMode(EOBmode_Backward);
    return S_OK;
}

// ---- Status -----------------------------------------------------------------

HRESULT CNavigatorBase::GetPlaybackStatus(SOBPlaybackStatus* status) {
    // S_OK is also the answer when nothing is open, and the record is then left unwritten.
    if (!status || !IsOpen()) return S_OK;
    for (WORD& v : status->valid) v = 1;
    LONG now = 0;
    CurrentTime(&now);
    status->totalTime = TotalDuration();
    status->currentTime = (DWORD)now;
    status->speed = m_nSpeed;
    status->normalSpeed = OBNormalSpeed;
    status->mediaType = Format().mediaType;
    status->mode = m_nMode;
    return S_OK;
}

HRESULT CNavigatorBase::GetAudioStatus(CGPIaudiostatus* status) {
    if (!status) return E_INVALIDARG;
    std::memset(status, 0, sizeof *status);
    status->valid[0] = status->valid[1] = 1;
    status->coding = Format().codingCode;
    status->attribute = AttributeWord();
    return S_OK;
}

// Goes through m_reader so that a failure here is reported to the client and clears the length as
// it does for the parsers.
HRESULT CNavigatorBase::ReadSectors(IOBPresentationEngine*, uint64_t offset, ULONG* length, BYTE* buffer, SEC_INFO*,
                                    void*, bool) {
    if (!length || !buffer) return E_INVALIDARG;
    return m_reader.ReadAt(offset, buffer, length);
}

// ---- Output control, forwarded to the decoder -------------------------------

HRESULT CNavigatorBase::SetVolume(float volume) {
    return m_pOutputControl ? m_pOutputControl->SetVolume(volume) : E_NOTIMPL;
}
HRESULT CNavigatorBase::Mute(int mute) { return m_pOutputControl ? m_pOutputControl->Mute(mute) : E_NOTIMPL; }
HRESULT CNavigatorBase::SetVBIData(int a, WORD b, int c, WORD d) {
    return m_pOutputControl ? m_pOutputControl->SetVBIData(a, b, c, d) : E_NOTIMPL;
}
HRESULT CNavigatorBase::EnableCcOutput(int enable) {
    return m_pOutputControl ? m_pOutputControl->EnableCcOutput(enable) : E_NOTIMPL;
}
HRESULT CNavigatorBase::SetVideoSize(ULONG width, ULONG height) {
    return m_pOutputControl ? m_pOutputControl->SetVideoSize(width, height) : E_NOTIMPL;
}
HRESULT CNavigatorBase::SetDisplayFormat(EOBDisplayFormat format) {
    return m_pOutputControl ? m_pOutputControl->SetDisplayFormat(format) : E_NOTIMPL;
}
HRESULT CNavigatorBase::SetAspectMode(EOBAspectMode mode) {
    return m_pOutputControl ? m_pOutputControl->SetAspectMode(mode) : E_NOTIMPL;
}
HRESULT CNavigatorBase::GetAudioOutputStatus(SOBAudioOutputStatus* status) {
    return m_pOutputControl ? m_pOutputControl->GetAudioOutputStatus(status) : E_NOTIMPL;
}
HRESULT CNavigatorBase::SetNoiseReduction(int enable, WORD level) {
    return m_pOutputControl ? m_pOutputControl->SetNoiseReduction(enable, level) : E_NOTIMPL;
}
HRESULT CNavigatorBase::SetMosquitoFilter(int enable, WORD level) {
    return m_pOutputControl ? m_pOutputControl->SetMosquitoFilter(enable, level) : E_NOTIMPL;
}
HRESULT CNavigatorBase::SetBlockFilter(int enable, WORD level) {
    return m_pOutputControl ? m_pOutputControl->SetBlockFilter(enable, level) : E_NOTIMPL;
}
