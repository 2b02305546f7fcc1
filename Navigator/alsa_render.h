// Audio output on an ALSA PCM device: hardware and software parameters,
// staging into whole periods, blocking interleaved writes with underrun
// and suspend recovery, and the card's S/PDIF output and channel status.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Navigator/OBMediaInterfaces.h"

class CAlsaRender : public IOBAudioRender {
public:
    // Environment variables naming another PCM and control device than
    // "hw:<card>" (used when there is no sound card, e.g. in tests).
    static constexpr const char* kPcmVariable = "TAMBORO_ALSA_PCM";
    static constexpr const char* kCtlVariable = "TAMBORO_ALSA_CTL";

    static constexpr unsigned kPeriodTimeUs = 125000;
    static constexpr unsigned kBufferTimeUs = 500000;
    static constexpr ULONG kFullVolume = 100;

    CAlsaRender() = default;
    virtual ~CAlsaRender();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open(ULONG card, ULONG channels, ULONG bytesPerSample, ULONG rate, int spdif,
                 int copyProtect) override;
    HRESULT Close() override;
    HRESULT GetDevBufferSize(ULONG* periodBytes) override;
    HRESULT Write(BYTE* data, ULONG* length, ULONG* delay) override;
    HRESULT DevWaitForFreeBlock() override;
    HRESULT DevWaitFlushData() override;
    HRESULT DevReset() override;
    HRESULT SetVolume(ULONG volume) override;  // 0 to kFullVolume, linear
    HRESULT Mute(int mute) override;
    HRESULT SetCopyProtection(int copyProtect) override;

    // What the device granted (valid after Open).
    unsigned Rate() const { return m_rate; }
    snd_pcm_uframes_t PeriodFrames() const { return m_periodFrames; }
    snd_pcm_uframes_t BufferFrames() const { return m_bufferFrames; }
    snd_pcm_format_t Format() const { return m_format; }

    // Writes the IEC 60958 consumer channel status to the card's
    // "IEC958 Playback Default" control: S_OK, S_FALSE when there is no
    // such control, 1 when the read-back differs, E_FAIL on errors.
    HRESULT WriteChannelStatus(bool copyProtect);

private:
    HRESULT SetHardwareParams();
    HRESULT SetSoftwareParams();
    void EnableSpdifOutput();
    int Recover(int error);
    HRESULT WriteStaged(size_t bytes);  // the first `bytes` of what is staged
    // Whole frames to the device; *written: the bytes it took.
    HRESULT WriteFrames(const BYTE* frames, size_t bytes, size_t* written);
    const BYTE* ApplyVolume(const BYTE* data, size_t bytes);
    size_t FrameBytes() const { return (size_t)m_channels * m_bytesPerSample; }

    LONG m_nRef = 0;
    std::mutex m_device;  // every PCM call and the staging state

    std::string m_pcmName;
    std::string m_ctlName;
    long m_card = 0;

    unsigned m_rate = 0;
    unsigned m_periodTime = kPeriodTimeUs;
    unsigned m_bufferTime = kBufferTimeUs;
    snd_pcm_format_t m_format = SND_PCM_FORMAT_S16_LE;
    snd_pcm_uframes_t m_periodFrames = 0;
    snd_pcm_uframes_t m_bufferFrames = 0;

    bool m_spdif = false;
    std::vector<BYTE> m_staging;  // two periods, used as a ring
    size_t m_head = 0;            // where the staged bytes start
    size_t m_fill = 0;
    size_t m_periodBytes = 0;
    std::vector<BYTE> m_scaled;  // a period after volume and mute

    ULONG m_channels = 0;
    ULONG m_bytesPerSample = 0;
    ULONG m_requestedRate = 0;

    std::atomic<ULONG> m_volume{kFullVolume};
    std::atomic<bool> m_muted{false};

    snd_ctl_t* m_ctl = nullptr;
    snd_pcm_t* m_pcm = nullptr;
};
