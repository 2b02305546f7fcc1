// The built-in media components by role and type, for the environment's
// CreateComponent once its plug-in factories have declined.
#pragma once

#include "Navigator/OBMediaFrame.h"
#include "OBGuids.h"
#include "OBMediaFactories.h"
#include "OBUnknown.h"

// Creates the media component of `role` and `type` and queries `iid` into
// `out`. Answers E_FAIL, leaving `out` untouched, when the role or type has
// no component; *known tells whether the role is a media role at all.
inline HRESULT OBCreateMediaComponent(REFGUID role, DWORD type, REFIID iid, void** out,
                                      bool* known = nullptr) {
    typedef HRESULT (*Factory)(REFIID, void**);
    Factory factory = nullptr;
    bool decoder = false, fileRender = false;
    bool media = true;
    if (role == OBRoleID_IO) {
        if (type == EOBIoType_File) factory = CreateFileIo;
        else if (type == EOBIoType_Http) factory = CreateHttpIo;
    } else if (role == OBRoleID_Render) {
        if (type == EOBRenderType_Audio) factory = CreateAudioRender;
        else if (type == EOBRenderType_File || type == EOBRenderType_File2) fileRender = true;
        else if (type == EOBRenderType_Video) factory = CreateVideoRender;
    } else if (role == OBRoleID_Decoder) {
        decoder = type == EOBDecoderType_Mp3 || type == EOBDecoderType_Wma || type == EOBDecoderType_Pcm;
    } else if (role == OBRoleID_Navigator) {
        if (type == EOBNavigatorType_Mp3) factory = CreateMp3Navigator;
        else if (type == EOBNavigatorType_Wma) factory = CreateWmaNavigator;
        else if (type == EOBNavigatorType_Wav) factory = CreateWavNavigator;
    } else {
        media = false;
    }
    if (known) *known = media;
    if (!out) return E_INVALIDARG;

    IUnknown* object = nullptr;
    HRESULT hr = E_FAIL;
    if (decoder) hr = CreateSoftwareAudioDecoder(type, IID_IUnknown, reinterpret_cast<void**>(&object));
    else if (fileRender) hr = CreateFileRender(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
    else if (factory) hr = factory(IID_IUnknown, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) return E_FAIL;
    hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}
