// Windows Media Audio version 2 in ASF files on local storage; one media
// object of the audio stream per read, positioned by whole packets.
#pragma once

#include <vector>

#include "asf_format.h"
#include "navigator_base.h"

class CWmaNavigator : public CNavigatorBase, public IOBWmaAttribute {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override { return CNavigatorBase::QueryInterface(iid, out); }
    ULONG AddRef() override { return CNavigatorBase::AddRef(); }
    ULONG Release() override { return CNavigatorBase::Release(); }
    virtual ~CWmaNavigator() { Close(); }

    using CNavigatorBase::Get;
    HRESULT Get(EStreamDwordProperty id, ULONG* value) override;
    HRESULT Get(EStreamBufferProperty id, BYTE* buffer, ULONG* length) override;

    HRESULT GetContentFlag(int* flag) override;
    HRESULT GetCopyright(BYTE* copyright, ULONG* length) override;

    HRESULT GetAudioOutputStatus(SOBAudioOutputStatus* status) override;
    HRESULT ReadSectors(IOBPresentationEngine* engine, uint64_t offset, ULONG* length, BYTE* buffer, SEC_INFO* info,
                        void* reserved, bool wait) override;

protected:
    const SFormat& Format() const override;
    HRESULT CheckFormat() override;
    HRESULT PositionAt(LONG startMs, LONG speed) override;
    HRESULT ReadStream(BYTE* buffer, ULONG* length, int* endOfStream) override;
    ULONG SamplingFrequency() const override { return m_info.SamplesPerSec(); }
    DWORD AttributeWord() const override;
    HRESULT QueryAttribute(REFIID iid, void** out) override;
    void ResetFormat() override;

    bool EngineActive() const override { return m_nMode != EOBmode_Stop; }
    LONG ScanMode(LONG speed) const override;
    LONG BackwardMode(LONG speed) const override;
    HRESULT SearchTo(ULONG ms) override;
    void StartFailed() override;

private:
    uint32_t PacketSize() const { return m_info.minPacketSize; }
    ULONG PlayableMs() const { return (ULONG)((uint64_t)m_info.packetDurationMs * m_info.dataPacketsCount); }

    SOBAsfInfo m_info = {};  // written by Open only
    IOBWmaAttribute* DecoderAttribute() const { return static_cast<IOBWmaAttribute*>(m_pAttribute); }

    // Reading state of the decoder thread: the packet being taken apart and
    // the media object being put together from its fragments.
    SOBAsfPacket m_packet = {};
    int m_nPayload = 0;
    std::vector<BYTE> m_vxObject;
    uint32_t m_nObjectSize = 0;
    uint32_t m_nObjectNumber = 0;
    bool m_bAssembling = false;
};
