/*
 * Plays interleaved PCM through an ALSA device and sets up the S/PDIF output of the same card.
 * Open negotiates format, rate and buffer sizes with the device, and the granted period then fixes
 * the size of the staging ring. Write copies input into that ring and passes on one period at a
 * time, through WriteStaged, WriteFrames and the volume scaling. At the end of a track
 * DevWaitFlushData plays what is still staged, while Close and DevReset discard it. The handles
 * and the ring are shared under m_device; volume and mute are atomics outside that lock.
 */
#include "alsa_render.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Navigator/OBMediaFactory.h"
#include "OBMediaFactories.h"

namespace {

// The first two names are matched against mixer elements in EnableSpdifOutput, the third against
// control names in WriteChannelStatus. The comparison is exact, so spelling and case matter.
const char kIec958Element[] = "IEC958";
const char kAc97SpsaElement[] = "IEC958 Playback AC97-SPSA";
const char kChannelStatusControl[] = "IEC958 Playback Default";

// Channel-status writes of every output in the process: one lock for the
// search of the control, one for the write, never held together.
std::mutex g_statusSearchLock;
std::mutex g_statusWriteLock;

const int kResumeAttempts = 10;     // a suspended device that keeps saying EAGAIN
const int kDelayAttempts = 100;     // DevWaitForFreeBlock on a failing delay query
const int kDelayRetryUs = 10000;

// snd_card_next takes -1 to ask for the first card and sets the number back to -1 after the last
// one, which ends the loop.
int CountCards() {
    int count = 0;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) ++count;
    return count;
}

}  // namespace

// Closes the handles of a renderer that is still open. Staged bytes are dropped, so a caller that
// wants the end of the track must call DevWaitFlushData first.
CAlsaRender::~CAlsaRender() { Close(); }

HRESULT STDMETHODCALLTYPE CAlsaRender::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_IOBAudioRender) return OBAnswerInterface<IOBAudioRender>(this, out);
    return E_NOINTERFACE;
}

// Holds m_device throughout, so the helpers called from here must not lock it again: std::mutex is
// not recursive. Handles opened before a failing step stay in the members until Close or the next
// Open releases them.
HRESULT CAlsaRender::Open(ULONG card, ULONG channels, ULONG bytesPerSample, ULONG rate, int spdif,
                          int copyProtect) {
    // Only the 16-bit and packed 24-bit formats exist; any other sample
    // size would make the frame arithmetic disagree with the device.
    if (channels == 0 || (bytesPerSample != 2 && bytesPerSample != 3) || rate == 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_device);
    if (m_pcm || m_ctl) {  // reopened without Close: drop the old handles
        if (m_pcm) snd_pcm_close(m_pcm);
        if (m_ctl) snd_ctl_close(m_ctl);
        m_pcm = nullptr;
        m_ctl = nullptr;
    }

    // 32 bytes hold "hw:" and the longest 64-bit number with its sign.
    char hwName[32];
    std::snprintf(hwName, sizeof hwName, "%s%ld", "hw:", (long)card);
    // A PCM override bypasses the card count check, since the named device need not belong to a
    // card. The control override counts only together with it; without one, the control name falls
    // back to "hw:<card>".
    const char* pcmOverride = std::getenv(kPcmVariable);
    const char* ctlOverride = std::getenv(kCtlVariable);
    if (pcmOverride && *pcmOverride) {
        m_pcmName = pcmOverride;
        m_ctlName = ctlOverride && *ctlOverride ? ctlOverride : hwName;
    } else {
        if ((int)card > CountCards()) return E_FAIL;
        m_pcmName = hwName;
        m_ctlName = hwName;
    }

    if (snd_ctl_open(&m_ctl, m_ctlName.c_str(), 0) < 0) {
        m_ctl = nullptr;
        return E_FAIL;
    }
    if (snd_pcm_open(&m_pcm, m_pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        m_pcm = nullptr;
        return E_FAIL;
    }
    // The parameter helpers read these members, so they must be set before the calls below.
    m_channels = channels;
    m_bytesPerSample = bytesPerSample;
    m_requestedRate = rate;
    m_format = bytesPerSample == 2 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_S24_3LE;
    if (FAILED(SetHardwareParams()) || FAILED(SetSoftwareParams())) return E_FAIL;
    if (snd_pcm_prepare(m_pcm) < 0) return E_FAIL;

    // Sized from the period the device granted, not the one asked for. With 6000 frames of 16-bit
    // stereo a period is 6000 * 4 = 24000 bytes and the ring 48000.
    m_periodBytes = (size_t)m_periodFrames * FrameBytes();
    m_staging.assign(2 * m_periodBytes, 0);
    m_fill = 0;
    m_head = 0;
    m_card = (long)card;

    // Neither S/PDIF step can fail Open: their results are ignored, because PCM playback works
    // without them.
    EnableSpdifOutput();
    m_spdif = spdif != 0;
    if (m_ctl) WriteChannelStatus(copyProtect != 0);
    return S_OK;
}

// Narrows the configuration space step by step and then installs it. The "near" calls write back
// what was granted, so m_rate, m_periodTime and m_bufferTime may differ from the request
// afterwards.
HRESULT CAlsaRender::SetHardwareParams() {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned maxBuffer = 0;
    int dir = 0;
    m_rate = m_requestedRate;
    if (snd_pcm_hw_params_any(m_pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(m_pcm, hw, m_format) < 0 ||
        snd_pcm_hw_params_set_channels(m_pcm, hw, m_channels) < 0 ||
        snd_pcm_hw_params_set_rate_near(m_pcm, hw, &m_rate, nullptr) < 0 ||
        snd_pcm_hw_params_get_buffer_time_max(hw, &maxBuffer, &dir) < 0)
        return E_FAIL;
    // Aims at four periods to a buffer, within what the device allows. If it allows at most 200000
    // us, the buffer becomes 200000 and the period 50000 instead of 125000.
    m_bufferTime = std::min(kBufferTimeUs, maxBuffer);
    m_periodTime = std::min(kPeriodTimeUs, m_bufferTime / 4);
    if (snd_pcm_hw_params_set_period_time_near(m_pcm, hw, &m_periodTime, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_time_near(m_pcm, hw, &m_bufferTime, nullptr) < 0 ||
        snd_pcm_hw_params(m_pcm, hw) < 0 ||
        snd_pcm_hw_params_get_period_size(hw, &m_periodFrames, nullptr) < 0 ||
        snd_pcm_hw_params_get_buffer_size(hw, &m_bufferFrames) < 0)
        return E_FAIL;
    // A period of zero frames would give an empty staging ring, and the ring arithmetic divides by
    // its size.
    return m_periodFrames > 0 ? S_OK : E_FAIL;
}

// Needs m_periodFrames and m_bufferFrames from SetHardwareParams. Playback starts by itself once
// the buffer is full, and a waiting writer is woken when a whole period is free.
HRESULT CAlsaRender::SetSoftwareParams() {
    // Transfers are aligned to single frames on every current ALSA, so the
    // start and stop thresholds are simply the buffer size.
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(m_pcm, sw) < 0 ||
        snd_pcm_sw_params_set_avail_min(m_pcm, sw, m_periodFrames) < 0 ||
        snd_pcm_sw_params_set_start_threshold(m_pcm, sw, m_bufferFrames) < 0 ||
        snd_pcm_sw_params_set_stop_threshold(m_pcm, sw, m_bufferFrames) < 0 ||
        snd_pcm_sw_params(m_pcm, sw) < 0)
        return E_FAIL;
    return S_OK;
}

// Switches the card's S/PDIF output on; a card without one is fine.
void CAlsaRender::EnableSpdifOutput() {
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) return;
    bool attached = snd_mixer_attach(mixer, m_ctlName.c_str()) == 0;
    if (attached && snd_mixer_selem_register(mixer, nullptr, nullptr) == 0 && snd_mixer_load(mixer) == 0) {
        snd_mixer_elem_t* iec958 = nullptr;
        // Inactive elements are passed over. An AC97-SPSA element met on the way has its volume
        // set to 0.
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_is_active(e)) continue;
            const char* name = snd_mixer_selem_get_name(e);
            if (std::strcmp(name, kIec958Element) == 0) {
                iec958 = e;
                break;
            }
            if (std::strcmp(name, kAc97SpsaElement) == 0 && snd_mixer_selem_has_playback_volume(e))
                snd_mixer_selem_set_playback_volume_all(e, 0);
        }
        if (iec958 && snd_mixer_selem_has_playback_switch(iec958))
            snd_mixer_selem_set_playback_switch_all(iec958, 1);
        snd_mixer_free(mixer);
    }
    // Detach only what was attached; the mixer itself is closed on every path once it has been
    // opened.
    if (attached) snd_mixer_detach(mixer, m_ctlName.c_str());
    snd_mixer_close(mixer);
}

// Finds the control by name, writes the status and reads it back. Does not take m_device itself,
// because Open and SetCopyProtection call it with that lock held.
HRESULT CAlsaRender::WriteChannelStatus(bool copyProtect) {
    if (!m_ctl) return E_FAIL;
    snd_ctl_elem_id_t* id;
    snd_ctl_elem_id_alloca(&id);
    bool found = false;
    {
        std::lock_guard<std::mutex> hold(g_statusSearchLock);
        snd_ctl_elem_list_t* list;
        snd_ctl_elem_list_alloca(&list);
        // The list is queried twice: without space it only yields the count, then with space for
        // that many entries it yields the identifiers.
        if (snd_ctl_elem_list(m_ctl, list) < 0) return E_FAIL;
        unsigned count = snd_ctl_elem_list_get_count(list);
        if (count && snd_ctl_elem_list_alloc_space(list, count) == 0) {
            if (snd_ctl_elem_list(m_ctl, list) == 0) {
                unsigned used = snd_ctl_elem_list_get_used(list);
                for (unsigned i = 0; i < used && !found; ++i) {
                    if (std::strcmp(snd_ctl_elem_list_get_name(list, i), kChannelStatusControl) == 0) {
                        // The identifier is copied out, so it outlives the list freed below.
                        snd_ctl_elem_list_get_id(list, i, id);
                        found = true;
                    }
                }
            }
            snd_ctl_elem_list_free_space(list);
        }
    }
    if (!found) return S_FALSE;

    std::lock_guard<std::mutex> hold(g_statusWriteLock);
    snd_ctl_elem_value_t* value;
    snd_ctl_elem_value_alloca(&value);
    snd_ctl_elem_value_set_id(value, id);
    if (snd_ctl_elem_read(m_ctl, value) < 0) return E_FAIL;
    snd_aes_iec958_t status;
    std::memset(&status, 0, sizeof status);
    // Consumer format, PCM audio, no emphasis; copying permitted unless protected.
    status.status[0] = copyProtect ? 0x00 : IEC958_AES0_CON_NOT_COPYRIGHT;
    status.status[1] = IEC958_AES1_CON_PCM_CODER | IEC958_AES1_CON_ORIGINAL;
    status.status[2] = 0;
    status.status[3] = IEC958_AES3_CON_FS_48000;
    snd_ctl_elem_value_set_iec958(value, &status);
    if (snd_ctl_elem_write(m_ctl, value) < 0) return E_FAIL;
    // A driver may accept the write and still keep other bits, so the status bytes are compared
    // with what the control now reports.
    if (snd_ctl_elem_read(m_ctl, value) < 0) return E_FAIL;
    snd_aes_iec958_t readBack;
    snd_ctl_elem_value_get_iec958(value, &readBack);
    return std::memcmp(readBack.status, status.status, sizeof status.status) == 0 ? S_OK : (HRESULT)1;
}

// Can be called repeatedly, since the handles are nulled. Swapping with an empty vector gives the
// memory back, which clear() would not do.
HRESULT CAlsaRender::Close() {
    std::lock_guard<std::mutex> hold(m_device);
    if (m_pcm) snd_pcm_close(m_pcm);
    if (m_ctl) snd_ctl_close(m_ctl);
    m_pcm = nullptr;
    m_ctl = nullptr;
    std::vector<BYTE>().swap(m_staging);
    std::vector<BYTE>().swap(m_scaled);
    m_fill = 0;
    m_head = 0;
    m_periodBytes = 0;
    return S_OK;
}

// One period in bytes from the granted format, for example 6000 frames * 2 channels * 2 bytes =
// 24000. It is 0 before the first Open.
HRESULT CAlsaRender::GetDevBufferSize(ULONG* periodBytes) {
    if (!periodBytes) return E_INVALIDARG;
    *periodBytes = (ULONG)(m_periodFrames * m_channels * (m_format == SND_PCM_FORMAT_S16_LE ? 2 : 3));
    return S_OK;
}

// Brings the PCM back to a state that accepts frames; the lost write is not repeated here. An
// underrun needs only a prepare. A suspended device is asked to resume up to ten times, a second
// apart, with m_device held, and is prepared anew if that fails. Other errors are returned
// unchanged.
int CAlsaRender::Recover(int error) {
    if (error == -EPIPE) return snd_pcm_prepare(m_pcm);
    if (error == -ESTRPIPE) {
        int result = -EAGAIN;
        for (int attempt = 0; attempt < kResumeAttempts; ++attempt) {
            result = snd_pcm_resume(m_pcm);
            if (result != -EAGAIN) break;
            sleep(1);
        }
        if (result < 0) result = snd_pcm_prepare(m_pcm);
        return result;
    }
    return error;
}

// Scales 16-bit or packed 24-bit samples by the volume; silence when muted.
const BYTE* CAlsaRender::ApplyVolume(const BYTE* data, size_t bytes) {
    ULONG volume = m_muted ? 0 : m_volume.load();
    // Full volume returns the caller's own buffer uncopied; otherwise the result lies in m_scaled
    // and is valid until the next call.
    if (volume >= kFullVolume) return data;
    m_scaled.resize(bytes);
    if (volume == 0) {
        std::memset(m_scaled.data(), 0, bytes);
        return m_scaled.data();
    }
    if (m_bytesPerSample == 2) {
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            // The division rounds towards zero: 32767 at volume 25 gives 819175 / 100 = 8191.
            int16_t s = (int16_t)(data[i] | (data[i + 1] << 8));
            int16_t v = (int16_t)((int32_t)s * (int32_t)volume / (int32_t)kFullVolume);
            m_scaled[i] = (BYTE)(v & 0xFF);
            m_scaled[i + 1] = (BYTE)((v >> 8) & 0xFF);
        }
    } else {
        for (size_t i = 0; i + 2 < bytes; i += 3) {
            // The three bytes go into the top of the word, so that the shift back by 8 extends the
            // sign: FF FF FF becomes -1, not 16777215.
            int32_t s = (int32_t)((uint32_t)data[i] << 8 | (uint32_t)data[i + 1] << 16 | (uint32_t)data[i + 2] << 24) >> 8;
            int32_t v = (int32_t)((int64_t)s * volume / kFullVolume);
            m_scaled[i] = (BYTE)(v & 0xFF);
            m_scaled[i + 1] = (BYTE)((v >> 8) & 0xFF);
            m_scaled[i + 2] = (BYTE)((v >> 16) & 0xFF);
        }
    }
    return m_scaled.data();
}

// `bytes` must be a whole number of frames: with a remainder the loop would end up asking for zero
// frames without finishing. After an error the device is recovered but the call still fails, and
// *written tells how much got through before.
HRESULT CAlsaRender::WriteFrames(const BYTE* frames, size_t bytes, size_t* written) {
    const size_t frameBytes = FrameBytes();
    const BYTE* data = ApplyVolume(frames, bytes);
    *written = 0;
    while (*written < bytes) {
        snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, data + *written, (bytes - *written) / frameBytes);
        if (n == -EAGAIN) {
            snd_pcm_wait(m_pcm, 1000);
            continue;
        }
        if (n < 0) {
            Recover((int)n);
            return E_FAIL;
        }
        *written += (size_t)n * frameBytes;
    }
    return S_OK;
}

// The staged bytes start at m_head and may wrap round the end of the
// buffer, so that what stays staged is never moved.
HRESULT CAlsaRender::WriteStaged(size_t bytes) {
    // A partial frame at the end stays staged. Since only whole frames leave a ring that is two
    // whole periods long, m_head stays on a frame boundary.
    bytes -= bytes % FrameBytes();
    HRESULT hr = S_OK;
    while (bytes > 0 && SUCCEEDED(hr)) {
        const size_t piece = std::min(bytes, m_staging.size() - m_head);
        size_t written = 0;
        hr = WriteFrames(m_staging.data() + m_head, piece, &written);
        // What reached the device leaves the staging buffer; the rest stays.
        m_head = (m_head + written) % m_staging.size();
        m_fill -= written;
        bytes -= written;
    }
    return hr;
}

// On return *length is the number of bytes not taken, which the caller must offer again. With a
// 24000-byte period, 30000 bytes into an empty ring are all staged, 24000 go to the device and
// 6000 stay. If the device write fails, the bytes already counted as taken remain staged for a
// later call.
HRESULT CAlsaRender::Write(BYTE* data, ULONG* length, ULONG* delay) {
    if (!length || (!data && *length)) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_device);
    if (!m_pcm) return E_FAIL;
    const size_t size = m_staging.size();
    const size_t take = std::min((size_t)*length, size - m_fill);
    if (take) {
        // Free space may wrap, hence two copies. With a ring of 48000, head 24000 and fill 18000,
        // the tail is 42000: of 12000 bytes, 6000 go there and 6000 to the front.
        const size_t tail = (m_head + m_fill) % size;
        const size_t first = std::min(take, size - tail);
        std::memcpy(m_staging.data() + tail, data, first);
        std::memcpy(m_staging.data(), data + first, take - first);
        m_fill += take;
    }
    *length -= (ULONG)take;

    // Exactly one period is held back until more arrives. After a successful call at most one
    // period is staged, so the next call has room for at least another.
    if (m_fill > m_periodBytes && FAILED(WriteStaged(m_periodBytes))) return E_FAIL;

    // Counts only frames already handed to the device, not the staged bytes. A failed or negative
    // query is reported as 0.
    if (delay) {
        snd_pcm_sframes_t frames = 0;
        if (snd_pcm_delay(m_pcm, &frames) < 0 || frames < 0) frames = 0;
        *delay = (ULONG)((size_t)frames * FrameBytes());
    }
    return S_OK;
}

// Returns as soon as the device answers a delay query; waiting for room happens in the blocking
// write. An underrun is repaired and retried at once, other errors after 10 ms, for about a second
// at most.
HRESULT CAlsaRender::DevWaitForFreeBlock() {
    std::lock_guard<std::mutex> hold(m_device);
    if (!m_pcm) return E_FAIL;
    for (int attempt = 0; attempt < kDelayAttempts; ++attempt) {
        snd_pcm_sframes_t frames;
        int rc = snd_pcm_delay(m_pcm, &frames);
        if (rc == 0) return S_OK;
        if (rc == -EPIPE) Recover(rc);
        else usleep(kDelayRetryUs);
    }
    return E_FAIL;
}

HRESULT CAlsaRender::DevWaitFlushData() {
    std::lock_guard<std::mutex> hold(m_device);
    if (!m_pcm) return E_FAIL;
    // The staged tail is the end of the track: it is played, not dropped.
    HRESULT hr = m_fill ? WriteStaged(m_fill) : S_OK;
    // The ring is emptied even if the write failed, so the next track never starts with old data.
    m_fill = 0;
    m_head = 0;
    std::fill(m_staging.begin(), m_staging.end(), 0);
    m_periodBytes = (size_t)m_periodFrames * FrameBytes();
    // Draining blocks until the queued frames have played and leaves the PCM stopped, so it must
    // be prepared before the next write.
    if (snd_pcm_drain(m_pcm) < 0) hr = E_FAIL;
    if (snd_pcm_prepare(m_pcm) < 0) hr = E_FAIL;
    return hr;
}

// Unlike DevWaitFlushData, this discards the staged bytes without passing them to the device.
HRESULT CAlsaRender::DevReset() {
    std::lock_guard<std::mutex> hold(m_device);
    if (!m_pcm) return E_FAIL;
    snd_pcm_drain(m_pcm);
    snd_pcm_prepare(m_pcm);
    m_fill = 0;
    m_head = 0;
    return S_OK;
}

// Takes no lock, so it does not wait behind a blocking Write; the new value applies from the next
// WriteFrames call. It does not lift a mute, and muting keeps the volume.
HRESULT CAlsaRender::SetVolume(ULONG volume) {
    if (volume > kFullVolume) return E_INVALIDARG;
    m_volume = volume;
    return S_OK;
}

HRESULT CAlsaRender::Mute(int mute) {
    m_muted = mute != 0;
    return S_OK;
}

// Succeeds even when the device is closed or the card has no such control. May wait for a Write in
// progress, which holds the same lock.
HRESULT CAlsaRender::SetCopyProtection(int copyProtect) {
    std::lock_guard<std::mutex> hold(m_device);
    if (m_ctl) WriteChannelStatus(copyProtect != 0);
    return S_OK;
}

// Only audio output is offered here; the video and file factories below just report failure.
HRESULT CreateAudioRender(REFIID iid, void** out) { return OBCreateMediaObject<CAlsaRender>(iid, out); }
HRESULT CreateVideoRender(REFIID, void**) { return E_FAIL; }
HRESULT CreateFileRender(const char*, REFIID, void**) { return E_FAIL; }
