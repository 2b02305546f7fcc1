// What every media component shares: result codes, media time, the holders
// used by the navigators' Open, component types, playback modes and the
// events sent to the player client.
#pragma once

#include <cstdint>

#include "OBResult.h"
#include "OBTypes.h"

// Media result codes beside those of OBResult.h.
#define E_PROP_SET_UNSUPPORTED OB_RESULT(0x80070492u)  // generic property calls of the decoder
#define E_FORMAT_NOT_FOUND OB_RESULT(-49)              // no frame or supported stream in a file

// Component types of the media roles, as passed to CreateComponent.
enum EOBIoType : DWORD {
    EOBIoType_File = 2,  // OBRoleID_IO: local file
    EOBIoType_Http = 4,  // OBRoleID_IO: HTTP/1.0 download
};
enum EOBRenderType : DWORD {
    EOBRenderType_File = 1,   // OBRoleID_Render: none (E_FAIL)
    EOBRenderType_Audio = 2,  // OBRoleID_Render: ALSA output
    EOBRenderType_File2 = 3,  // OBRoleID_Render: none (E_FAIL)
    EOBRenderType_Video = 4,  // OBRoleID_Render: none (E_FAIL)
};
enum EOBDecoderType : DWORD {
    EOBDecoderType_Mp3 = 0,
    EOBDecoderType_Wma = 1,
    EOBDecoderType_CdAudio = 2,  // never created through the environment
    EOBDecoderType_Pcm = 11,
};
enum EOBNavigatorType : DWORD {
    EOBNavigatorType_Mp3 = 7,
    EOBNavigatorType_Wma = 8,
    EOBNavigatorType_Wav = 10,
};

// A media time: `value` units of which `scale` make a second.
class COBTime {
public:
    void Set(int64_t value, int64_t scale) {
        m_value = value;
        m_scale = scale;
        m_valid = true;
    }
    void SetValid(bool valid) { m_valid = valid; }
    bool IsValid() const { return m_valid; }

    // The time in units of `targetScale` (1000: milliseconds). With a zero
    // value, scale or target the raw value is returned.
    int64_t Get(int64_t targetScale) const {
        if (m_value == 0 || m_scale == 0 || targetScale == 0) return m_value;
        // Sign and magnitude apart so that a negative time stays negative;
        // quotient and remainder apart so that large times do not overflow.
        bool negative = ((m_value < 0) != (m_scale < 0)) != (targetScale < 0);
        uint64_t v = Magnitude(m_value), s = Magnitude(m_scale), t = Magnitude(targetScale);
        uint64_t r = (v / s) * t + (v % s) * t / s;
        return negative ? -(int64_t)r : (int64_t)r;
    }

    int64_t m_value = 0;
    int64_t m_scale = 0;
    bool m_valid = false;

private:
    static uint64_t Magnitude(int64_t x) { return x < 0 ? 0 - (uint64_t)x : (uint64_t)x; }
};

// A flag that throws E_FAIL (as a LONG) when it is set to 0; the
// counterpart of HRESULTX for checks that answer yes or no.
class BOOLX {
public:
    BOOLX() : m_flag(1) {}
    int32_t operator=(int32_t flag) {
        m_flag = flag;
        Test();
        return m_flag;
    }
    operator int32_t() const { return m_flag; }
    void Test() const {
        if (m_flag == 0) throw (LONG)E_FAIL;
    }

private:
    int32_t m_flag;
};

// Playback modes reported to the client. Every mode but Stop has bit 2 set.
enum EOBmode : int32_t {
    EOBmode_Stop = 1,
    EOBmode_Play = 2,
    EOBmode_FastForward = 6,
    EOBmode_Backward = 10,
    EOBmode_SlowForward = 22,
    EOBmode_Pause = 34,
};
inline bool OBIsPlayingMode(int32_t mode) { return (mode & 2) != 0; }

// Speeds are thousandths of normal speed; negative runs backward.
constexpr int32_t OBNormalSpeed = 1000;

// Event codes of IOBPlayerResponse::OnPlayerEvent (first value, second value).
enum EOBPlayerEvent : ULONG {
    PlayerEvent_ReadError = 0x8003,      // -25, 0
    PlayerEvent_EngineStarted = 0x8005,  // 4096, 1
    PlayerEvent_PlayStarted = 0x800A,    // 1, 0
    PlayerEvent_Time = 0x8011,           // time in ms, 0; every 100 ms
    PlayerEvent_ModeChanged = 0x8019,    // EOBmode, speed
    PlayerEvent_PlaybackEnded = 0x8027,  // 0, 0
    PlayerEvent_StreamRate = 0x8048,     // sampling frequency in Hz, 0
};
constexpr LONG OBReadErrorValue = -25;
constexpr LONG OBEngineStartedValue = 4096;

// Notices of the decoder to the navigator's IOBPresentationEngineCallback.
enum EPENotify : int32_t {
    EPENotify_EndOfStream = 0,
};

// Stream properties answered by IOBStreamProperties.
enum EStreamDwordProperty : int32_t {
    ESDP_SamplingFrequency = 0,
    ESDP_BitRate = 5,
    ESDP_AvgBytesPerSecond = 6,
    ESDP_Channels = 9,
    ESDP_BytesPerSample = 10,
    // Decoded samples (per channel, at the stream's rate) that hold no sound
    // of the recording: before it, where playing starts at the beginning,
    // and after it at the end. An encoder's gapless information gives them.
    ESDP_LeadingSamples = 100,
    ESDP_TrailingSamples = 101,
};
enum EStreamBufferProperty : int32_t {
    ESBP_FileHeader = 0,  // an ASF file up to its first data packet
    ESBP_WaveFormat = 2,  // the wave format record and its codec data
};

// Size of the little-endian wave format record before its codec data:
// tag u16, channels u16, rate u32, bytes/s u32, align u16, bits u16, extra u16.
constexpr ULONG OBWaveFormatSize = 18;
