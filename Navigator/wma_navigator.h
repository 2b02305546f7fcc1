// Windows Media Audio version 2 in ASF files on local storage; one media
// object of the audio stream per read, positioned by whole packets.
#pragma once

#include <vector>

#include "asf_format.h"
#include "navigator_base.h"

class CWmaNavigator : public CNavigatorBase, public IOBWmaAttribute {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return CNavigatorBase::QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return CNavigatorBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CNavigatorBase::Release(); }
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
    // The last time a start may ask for.
    ULONG PlayableMs() const { return m_nPlayableMs; }
    // Send time of packet `index` in ms, or -1 when it cannot be read.
    int64_t PacketSendTime(uint64_t index);
    // The packet from which a start at `ms` plays: the last one sent at or
    // before that time, counted from the first packet.
    uint64_t PacketAt(uint64_t ms, int64_t* sendTime);

    // The media object of the audio stream that plays `ms` in the packets
    // from `packet` on; false when they give no presentation times.
    bool ObjectAt(uint64_t packet, uint64_t ms, uint32_t* presentationTime);

    ULONG m_nPlayableMs = 0;
    int64_t m_nFirstSendTime = 0;
    bool m_bHaveFirstTime = false;
    uint32_t m_nFirstPresentation = 0;  // of the first media object
    // A start inside a packet: the media objects before this presentation
    // time are passed over (0: none).
    std::atomic<uint32_t> m_nStartPresentation{0};

    SOBAsfInfo m_info = {};  // written by Open only
    IOBWmaAttribute* DecoderAttribute() const { return static_cast<IOBWmaAttribute*>(m_pAttribute); }

    // Reading state of the decoder thread: the packet being taken apart and
    // the media object being put together from its fragments; a new read
    // range starts them afresh.
    uint64_t m_nReadRange = ~0ull;
    uint32_t m_nSkipBefore = 0;
    SOBAsfPacket m_packet = {};
    int m_nPayload = 0;
    std::vector<BYTE> m_vxObject;
    uint32_t m_nObjectSize = 0;
    uint32_t m_nObjectNumber = 0;
    bool m_bAssembling = false;
};
