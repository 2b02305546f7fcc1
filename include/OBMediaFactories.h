// Factories of the media playback components, called by CreateComponent.
// Each creates its object, asks it for `iid` into `out` and returns that
// result; on success the caller holds the only reference.
#pragma once

#include "OBUnknown.h"

HRESULT CreateMp3Navigator(REFIID iid, void** out);          // OBRoleID_Navigator, type 7
HRESULT CreateWmaNavigator(REFIID iid, void** out);          // OBRoleID_Navigator, type 8
HRESULT CreateWavNavigator(REFIID iid, void** out);          // OBRoleID_Navigator, type 10
// decoderType: 0 MP3, 1 WMA, 11 WAV PCM.                       OBRoleID_Decoder
HRESULT CreateSoftwareAudioDecoder(DWORD decoderType, REFIID iid, void** out);
HRESULT CreateFileIo(REFIID iid, void** out);                // OBRoleID_IO, type 2
HRESULT CreateHttpIo(REFIID iid, void** out);                // OBRoleID_IO, type 4
HRESULT CreateAudioRender(REFIID iid, void** out);           // OBRoleID_Render, type 2
HRESULT CreateVideoRender(REFIID iid, void** out);           // OBRoleID_Render, type 4: E_FAIL
HRESULT CreateFileRender(const char* path, REFIID iid, void** out);  // OBRoleID_Render, types 1 and 3: E_FAIL
