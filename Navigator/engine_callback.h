// The fixed answers of the presentation-engine callback slots that the media
// components here never use; implementers add Notify, ReadSectors and GetCurSpeed.
#pragma once

#include "Navigator/OBMediaInterfaces.h"

struct COBEngineCallbackDefaults : public IOBPresentationEngineCallback {
    LONG GetPackOffset() override { return 0; }
    LONG GetSecSize() override { return 1; }
    LONG GetVarLenMode() override { return 0; }
    LONG GetMediumType() override { return 0; }
    LONG_PTR GetVideoHwnd() override { return 0; }
    LONG GetAlignUnit() override { return 0; }
    LONG GetVOBUInfo(ULONG, void*, int*, int*) override { return 0; }
    LONG CheckPrivatePack(IOBPresentationEngine*, BYTE*, ULONG*, CGPIdmxSyncInfo*) override { return 1; }
    LONG CheckPack(IOBPresentationEngine*, BYTE*, ULONG*) override { return 1; }
    HRESULT PreprocessSector(IOBPresentationEngine*, BYTE*, CPEStream*, LONG) override { return E_NOTIMPL; }
    HRESULT ProcessSector(IOBPresentationEngine*, BYTE*, ULONG, int) override { return E_NOTIMPL; }
    LONG Reserved(IOBPresentationEngine*, BYTE*, ULONG*) override { return 1; }
};
