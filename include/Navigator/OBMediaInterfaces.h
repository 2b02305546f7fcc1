// Interfaces between the media components and towards the player client.
// Slot order and arguments are fixed: components supplied by plug-ins
// implement the same tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Navigator/OBMediaEnvironment.h"
#include "Navigator/OBMediaFrame.h"
#include "OBGuids.h"
#include "OBUnknown.h"

OB_DEFINE_GUID(IID_IOBDispatch, 0x5E9A99B3, 0x865C, 0x42F7, 0x8B, 0x05, 0xAA, 0x5D, 0x36, 0xA0, 0xCA, 0xAC);
OB_DEFINE_GUID(IID_IOBIo, 0x4D8BA95A, 0x69F3, 0x11DD, 0x96, 0x42, 0x08, 0x00, 0x27, 0x62, 0x5B, 0x91);
OB_DEFINE_GUID(IID_IOBAudioRender, 0x641D4DC3, 0x5141, 0x488C, 0xBF, 0x28, 0xD0, 0x5F, 0x60, 0x3F, 0xB4, 0x5D);
OB_DEFINE_GUID(IID_IOBAudioDecoder, 0xBE6A5EC9, 0x8326, 0x4BF6, 0xA5, 0x10, 0xDC, 0xA5, 0x4F, 0x3D, 0x76, 0x82);
OB_DEFINE_GUID(IID_IOBDecoder, 0x4105DF79, 0x2F1B, 0x457E, 0xAE, 0x80, 0x67, 0xDC, 0xD5, 0x55, 0xC8, 0x4E);
OB_DEFINE_GUID(IID_IOBOutputControl, 0x5FDE28F8, 0xAF6F, 0x4CE5, 0xB9, 0xB1, 0x57, 0x3E, 0xE0, 0x77, 0x83, 0x90);
OB_DEFINE_GUID(IID_IOBDecPlaybackControl, 0x60B72ADD, 0x2E6C, 0x44CF, 0x9C, 0xAE, 0xBB, 0x21, 0x47, 0x82, 0x43, 0x5B);
OB_DEFINE_GUID(IID_IOBStreamProperties, 0x80B6B7B2, 0x7EF6, 0x11DD, 0x90, 0xF1, 0x00, 0x19, 0xDB, 0xB6, 0x3A, 0x93);
OB_DEFINE_GUID(IID_IOBStreamOutput, 0x15AD1064, 0xA53C, 0x4622, 0x87, 0xCC, 0x59, 0x51, 0xB2, 0x00, 0x4B, 0xAA);
OB_DEFINE_GUID(IID_IOBNavigator, 0x8A26E794, 0x88B3, 0x4AE3, 0x84, 0x6B, 0x59, 0x50, 0xF1, 0xE9, 0x8F, 0x9F);
OB_DEFINE_GUID(IID_IOBAdvNavigator, 0xDA69CAFC, 0xCB13, 0x4719, 0x92, 0x67, 0xC2, 0xF1, 0x72, 0x0A, 0xB6, 0xA8);
OB_DEFINE_GUID(IID_IOBMediaControl, 0x711F145C, 0xF3B4, 0x4278, 0xB4, 0x0F, 0xE5, 0x3D, 0x4F, 0x8B, 0x5D, 0xE3);
OB_DEFINE_GUID(IID_IOBStreamControl, 0x4DBED469, 0x6ED6, 0x4C8C, 0xA7, 0xD4, 0xC4, 0x96, 0x3A, 0x00, 0x04, 0x8C);
OB_DEFINE_GUID(IID_IOBPresentationEngineCallback, 0xACCEB1A7, 0xCF06, 0x4FCF, 0x8D, 0x4B, 0x7B, 0x3D, 0x0A, 0x06, 0xDB, 0xE5);
OB_DEFINE_GUID(IID_IOBMp3Attribute, 0x876E6961, 0xA2A3, 0x4C01, 0x8A, 0x62, 0xF0, 0x2C, 0x84, 0x4F, 0x7A, 0x2D);
OB_DEFINE_GUID(IID_IOBWmaAttribute, 0x45714846, 0x45B7, 0x40AA, 0x9A, 0x49, 0xD3, 0xC1, 0x04, 0x70, 0x8B, 0x3C);
// IID_IOBPlayerResponse, the roles OBRoleID_IO, _Render, _Decoder, _Navigator
// and the domains Domain_Player, _Navigator, _MainPathDecoder stand in OBGuids.h.

// ---- Records and value types -------------------------------------------

struct tagRECT {
    LONG left, top, right, bottom;
};

enum EOBDisplayFormat : int32_t { EOBDisplayFormat_Default = 0 };
enum EOBAspectMode : int32_t { EOBAspectMode_Default = 0 };
enum EOBCopyInfo : int32_t { EOBCopyInfo_None = 0 };
enum EOBRepeatMode : int32_t { EOBRepeatMode_Off = 0 };
enum EStreamReadOption : int32_t { EStreamReadOption_Default = 0 };

// Playback status filled by IOBNavigator::GetPlaybackStatus; fields the
// navigators do not fill keep what the caller put there.
struct SOBPlaybackStatus {
    WORD reserved0;
    WORD valid[4];          // each set to 1
    BYTE reserved10[14];
    DWORD totalTime;        // ms
    DWORD currentTime;      // ms
    BYTE reserved32[88];
    LONG speed;             // thousandths of normal speed
    LONG normalSpeed;       // 1000
    DWORD mediaType;        // 14 MP3, 22 WAV, 16 WMA
    DWORD reserved132;
    LONG mode;              // EOBmode
};
static_assert(offsetof(SOBPlaybackStatus, valid) == 2, "status layout");
static_assert(offsetof(SOBPlaybackStatus, totalTime) == 24, "status layout");
static_assert(offsetof(SOBPlaybackStatus, currentTime) == 28, "status layout");
static_assert(offsetof(SOBPlaybackStatus, speed) == 120, "status layout");
static_assert(offsetof(SOBPlaybackStatus, normalSpeed) == 124, "status layout");
static_assert(offsetof(SOBPlaybackStatus, mediaType) == 128, "status layout");
static_assert(offsetof(SOBPlaybackStatus, mode) == 136, "status layout");

// Audio stream status filled by IOBStreamControl::GetAudioStatus (zeroed first).
struct CGPIaudiostatus {
    WORD valid[2];          // each set to 1
    BYTE reserved4[128];
    DWORD coding;           // 4 MP3, 20 WAV, 10 WMA
    DWORD attribute;        // channel code | sampling-frequency code
    BYTE reserved140[12];
};
static_assert(sizeof(CGPIaudiostatus) == 152, "audio status layout");
static_assert(offsetof(CGPIaudiostatus, coding) == 132, "audio status layout");
static_assert(offsetof(CGPIaudiostatus, attribute) == 136, "audio status layout");

// Audio output status of IOBOutputControl::GetAudioOutputStatus.
struct SOBAudioOutputStatus {
    BYTE reserved0[32];
    DWORD attr;             // the navigators' attribute word
};
static_assert(offsetof(SOBAudioOutputStatus, attr) == 32, "output status layout");

// Records of interfaces whose methods no component here implements.
struct CGPItitlestatus;
struct CGPIspstatus;
struct CGPIanglestatus;
struct SOBVideoStatus;
struct SEC_INFO;
struct CPEStream;
struct CGPIdmxSyncInfo;
struct IOBPresentationEngine;  // never implemented; passed as null

struct IOBStreamProperties;
struct IOBStreamOutput;

// ---- Interfaces ---------------------------------------------------------

// Generic property sets. No component here implements one.
struct IOBDispatch : public IUnknown {
    virtual HRESULT Set(REFGUID set, ULONG id, void* instance, ULONG instanceLength, void* data,
                        ULONG dataLength) = 0;
    virtual HRESULT Get(REFGUID set, ULONG id, void* instance, ULONG instanceLength, void* data,
                        ULONG dataLength, ULONG* returned) = 0;
    virtual HRESULT QuerySupported(REFGUID set, ULONG id, ULONG* support) = 0;
    virtual HRESULT InvokeMethod(REFGUID set, ULONG id, void* in1, ULONG in1Length, void* in2,
                                 ULONG in2Length, void* out, ULONG outLength, ULONG* returned) = 0;
};

// Random-access byte source.
struct IOBIo : public IUnknown {
    virtual HRESULT Open(IOBMediaEnvironment* env, const char* path, ULONG mode) = 0;
    virtual HRESULT Close() = 0;
    // *length: wanted on entry, delivered on return.
    virtual HRESULT ReadSectors(uint64_t offset, BYTE* buffer, ULONG* length, void* reserved) = 0;
    virtual HRESULT GetSize(uint64_t* size) = 0;
};

// PCM output device.
struct IOBAudioRender : public IUnknown {
    virtual HRESULT Open(ULONG card, ULONG channels, ULONG bytesPerSample, ULONG rate, int spdif,
                         int copyProtect) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetDevBufferSize(ULONG* periodBytes) = 0;
    // *length: offered on entry, bytes not taken on return; *delay in bytes.
    virtual HRESULT Write(BYTE* data, ULONG* length, ULONG* delay) = 0;
    virtual HRESULT DevWaitForFreeBlock() = 0;
    virtual HRESULT DevWaitFlushData() = 0;
    virtual HRESULT DevReset() = 0;
    virtual HRESULT SetVolume(ULONG volume) = 0;
    virtual HRESULT Mute(int mute) = 0;
    virtual HRESULT SetCopyProtection(int copyProtect) = 0;
};

// Codec adapter: elementary stream bytes in, 16-bit stereo PCM out.
struct IOBAudioDecoder : public IUnknown {
    virtual HRESULT Open(ULONG decoderType, IOBStreamProperties* properties) = 0;
    virtual HRESULT Close() = 0;
    // *outputLength: capacity on entry, bytes produced on return.
    virtual HRESULT Decode(BYTE* input, ULONG inputLength, BYTE* output, ULONG* outputLength) = 0;
    virtual HRESULT Flush() = 0;
};

// Decoder pulling a stream output on its own thread.
struct IOBDecoder : public IOBDispatch {
    virtual HRESULT Open(IOBMediaEnvironment* env, ULONG reserved) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT Play(IOBStreamOutput* stream) = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Continue() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT GetMediaTime(COBTime* time, ULONG reserved) = 0;
};

struct IOBOutputControl : public IUnknown {
    virtual HRESULT SetVolume(float volume) = 0;  // 1.0 = full
    virtual HRESULT Mute(int mute) = 0;
    virtual HRESULT SetVBIData(int a, WORD b, int c, WORD d) = 0;
    virtual HRESULT EnableCcOutput(int enable) = 0;
    virtual HRESULT SetVideoSize(ULONG width, ULONG height) = 0;
    virtual HRESULT SetDisplayFormat(EOBDisplayFormat format) = 0;
    virtual HRESULT SetAspectMode(EOBAspectMode mode) = 0;
    virtual HRESULT GetCopyInformation(EOBCopyInfo* info) = 0;
    virtual HRESULT GetAudioOutputStatus(SOBAudioOutputStatus* status) = 0;
    virtual HRESULT SetNoiseReduction(int enable, WORD level) = 0;
    virtual HRESULT SetMosquitoFilter(int enable, WORD level) = 0;
    virtual HRESULT SetBlockFilter(int enable, WORD level) = 0;
};

struct IOBDecPlaybackControl : public IUnknown {
    virtual HRESULT SetSpeed(int speed) = 0;  // thousandths of normal
};

struct IOBStreamProperties : public IUnknown {
    virtual HRESULT Get(EStreamDwordProperty id, ULONG* value) = 0;
    // A null buffer only reports the needed length; a short one gives E_INVALIDARG.
    virtual HRESULT Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) = 0;
};

// Elementary stream a navigator hands to its decoder.
struct IOBStreamOutput : public IOBDispatch {
    // *length: room on entry, bytes delivered on return.
    virtual HRESULT Read(BYTE* buffer, ULONG* length, int* endOfStream, EStreamReadOption option) = 0;
    virtual HRESULT Peek(BYTE** data, ULONG length) = 0;
};

struct IOBNavigator : public IOBDispatch {
    virtual HRESULT Open(IOBMediaEnvironment* env, const char* path, void* reserved1, tagRECT* rect,
                         ULONG reserved2, ULONG reserved3, ULONG reserved4, void* reserved5) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT Stop(bool reserved) = 0;
    virtual HRESULT GetPlaybackStatus(SOBPlaybackStatus* status) = 0;
};

// Primary interface of every navigator.
struct IOBAdvNavigator : public IOBNavigator {
    virtual HRESULT Pause(int pause) = 0;  // non-zero pauses, zero resumes
    virtual HRESULT Step(LONG count, ULONG reserved) = 0;
    virtual HRESULT SetPlaybackSpeed(LONG speed) = 0;
    virtual HRESULT PrevChapterSearch() = 0;
    virtual HRESULT TopChapterSearch() = 0;
    virtual HRESULT NextChapterSearch() = 0;
    virtual HRESULT ForwardScan(LONG speed) = 0;
    virtual HRESULT BackwardScan(LONG speed) = 0;
    virtual HRESULT StillOff() = 0;
    virtual HRESULT SetRepeatMode(EOBRepeatMode mode) = 0;
    virtual HRESULT GetRepeatMode(EOBRepeatMode* mode) = 0;
    virtual HRESULT GetABRepeatStatus(ULONG* a, ULONG* b) = 0;
};

struct IOBMediaControl : public IUnknown {
    virtual HRESULT GetTitleStatus(WORD title, CGPItitlestatus* status) = 0;
    virtual HRESULT Title_Play(WORD title) = 0;
    virtual HRESULT PTT_Play(WORD title, WORD chapter) = 0;
    virtual HRESULT Time_Play(WORD title, ULONG time) = 0;
    virtual HRESULT Time_Search(ULONG milliseconds, ULONG reserved) = 0;
    virtual HRESULT Frame_Search(ULONG frame, WORD a, ULONG b) = 0;
    virtual HRESULT PTT_Search(WORD chapter) = 0;
    virtual HRESULT GetChapterTime(int chapter, ULONG* start, ULONG* end) = 0;
};

struct IOBStreamControl : public IUnknown {
    virtual HRESULT GetAudioStatus(CGPIaudiostatus* status) = 0;
    virtual HRESULT GetSPStatus(CGPIspstatus* status) = 0;
    virtual HRESULT GetAngleStatus(CGPIanglestatus* status) = 0;
    virtual HRESULT Audio_Stream_Change(WORD stream) = 0;
    virtual HRESULT SP_Stream_Change(WORD stream, WORD a) = 0;
    virtual HRESULT SP_Enable_Disable(int enable) = 0;
    virtual HRESULT Angle_Change(WORD angle) = 0;
    virtual HRESULT GetVideoStatus(SOBVideoStatus* status) = 0;
};

// Implemented by every navigator; the decoder calls Notify at end of stream.
// Slots after ReadSectors answer plain values, not result codes.
struct IOBPresentationEngineCallback : public IUnknown {
    virtual HRESULT Notify(IOBPresentationEngine* engine, EPENotify kind, ULONG a, ULONG b) = 0;
    virtual HRESULT ReadSectors(IOBPresentationEngine* engine, uint64_t offset, ULONG* length,
                                BYTE* buffer, SEC_INFO* info, void* reserved, bool wait) = 0;
    virtual LONG GetPackOffset() = 0;   // 0
    virtual LONG GetSecSize() = 0;      // 1
    virtual LONG GetVarLenMode() = 0;   // 0
    virtual LONG GetCurSpeed() = 0;     // the navigator's speed
    virtual LONG GetMediumType() = 0;   // 0
    virtual LONG_PTR GetVideoHwnd() = 0;  // 0
    virtual LONG GetAlignUnit() = 0;    // 0
    virtual LONG GetVOBUInfo(ULONG a, void* b, int* c, int* d) = 0;  // 0
    virtual LONG CheckPrivatePack(IOBPresentationEngine* engine, BYTE* pack, ULONG* length,
                                  CGPIdmxSyncInfo* sync) = 0;  // 1
    virtual LONG CheckPack(IOBPresentationEngine* engine, BYTE* pack, ULONG* length) = 0;  // 1
    virtual HRESULT PreprocessSector(IOBPresentationEngine* engine, BYTE* sector, CPEStream* stream,
                                     LONG a) = 0;  // E_NOTIMPL
    virtual HRESULT ProcessSector(IOBPresentationEngine* engine, BYTE* sector, ULONG a, int b) = 0;  // E_NOTIMPL
    virtual LONG Reserved(IOBPresentationEngine* engine, BYTE* sector, ULONG* length) = 0;  // 1
};

struct IOBMp3Attribute : public IUnknown {
    virtual HRESULT GetCopyright(int* copyright) = 0;
    virtual HRESULT GetOriginalCopy(int* original) = 0;
    virtual HRESULT GetEmphasis(int* emphasis) = 0;
};

struct IOBWmaAttribute : public IUnknown {
    virtual HRESULT GetContentFlag(int* flag) = 0;
    virtual HRESULT GetCopyright(BYTE* copyright, ULONG* length) = 0;
};

// The player client, registered under Domain_Player (outside this library).
struct IOBPlayerResponse : public IUnknown {
    // event: EOBPlayerEvent; reserved is always 0.
    virtual HRESULT OnPlayerEvent(ULONG event, ULONG reserved, LONG value1, LONG value2) = 0;
};
