// Fuzzes the QoS manager's Feedback with the peer's QoS PDUs for a
// registered service whose monitor has sent a few retransmittable blocks.
#include <cstddef>
#include <cstdint>

#include "session/qos/QoSControlManager.h"
#include "session/qos/ReferenceFilter.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// A UDP transport that takes every block.
class CSinkTransport : public ICmTransport
{
public:
    // Fixed counts are enough, because the transport is a member of Service and its lifetime does
    // not depend on references.
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    CmResult OpenWithSink(ICmTransportSink*) override { return CM_OK; }
    ICmTransportSink* GetSink() override { return nullptr; }
    CmResult SendData(CCmMessageBlock&, CCmTransportParameter*) override { return CM_OK; }
    CmResult SetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    // The command decides what aArg must point to: a DWORD for the transport type, a CCmInetAddr
    // for the peer address. Other commands leave aArg untouched.
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand == CM_OPT_TRANSPORT_TRAN_TYPE) {
            *static_cast<DWORD*>(aArg) = 2;
            return CM_OK;
        }
        if (aCommand == CM_OPT_TRANSPORT_PEER_ADDR) {
            *static_cast<CCmInetAddr*>(aArg) = CCmInetAddr("192.0.2.1:5004");
            return CM_OK;
        }
        return CM_ERROR_NOT_IMPLEMENTED;
    }
    CmResult Disconnect(CmResult) override { return CM_OK; }
};

class CDiscardSink : public IQoSFeedbackSink
{
public:
    CmResult OnFeedback(CCmMessageBlock&, DWORD) override { return CM_OK; }
};

// The fuzz PDU: flag at 1, sequence at 2, time at 4.
int PeekFlag(CCmMessageBlock& aData, BYTE& byFlag)
{
    // The arguments after the buffer are length and offset. A block too short to hold the flag
    // gives -1.
    return aData.Peek(&byFlag, 1, 1) == CM_OK ? 0 : -1;
}

int UpdateFlag(CCmMessageBlock& aData, BYTE byFlag)
{
    return aData.Update(&byFlag, 1, 1) == CM_OK ? 0 : -1;
}

// Written high byte first: 0x1234 is stored as 12 34. UpdateTick does the same with four bytes.
int UpdateSeq(CCmMessageBlock& aData, WORD wSeq)
{
    const BYTE b[2] = {static_cast<BYTE>(wSeq >> 8), static_cast<BYTE>(wSeq)};
    return aData.Update(b, 2, 2) == CM_OK ? 0 : -1;
}

int UpdateTick(CCmMessageBlock& aData, DWORD dwTick)
{
    const BYTE b[4] = {static_cast<BYTE>(dwTick >> 24), static_cast<BYTE>(dwTick >> 16), static_cast<BYTE>(dwTick >> 8),
                       static_cast<BYTE>(dwTick)};
    return aData.Update(b, 4, 4) == CM_OK ? 0 : -1;
}

// One registered service with all it depends on. The manager gets the addresses of the members, so
// the object has to stay in place as long as the service is registered.
struct Service
{
    // The field functions are set before the first ForwardData, so the blocks sent here can
    // already be stamped and their flags read.
    Service()
    {
        CQoSControlMananger* pMgr = CQoSControlMananger::Instance();
        pMgr->RegisterService(m_h, 1, 0, &m_Filter, &m_Transport, FALSE, &m_Sink);
        pMgr->SetOption(m_h, QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(UpdateTick));
        pMgr->SetOption(m_h, QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(UpdateSeq));
        pMgr->SetOption(m_h, QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(PeekFlag));
        pMgr->SetOption(m_h, QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(UpdateFlag));
        for (int i = 0; i < 4; ++i) {
            // The second byte is the flag that PeekFlag reads. The rest is zero, and 64 bytes
            // leave room for the sequence and time at offsets 2 to 7.
            const BYTE data[64] = {0x50, 0x08};
            CCmMessageBlock block(sizeof(data));
            block.Write(data, sizeof(data));
            pMgr->ForwardData(m_h, block, QoSNowMs());
        }
    }

    CSinkTransport m_Transport;
    CDiscardSink m_Sink;
    CQoSReferenceFilter m_Filter{0, 1000000, 0};
    S_HANDLE m_h = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and never freed. Later inputs meet the state earlier ones left
    // behind, so a result can depend on the inputs before it.
    static Service* s_pService = new Service();
    // A view of the fuzzer's bytes without a copy, valid for this call only; the size may be zero.
    CCmMessageBlock msg(static_cast<DWORD>(size), reinterpret_cast<const char*>(data), CCmMessageBlock::DONT_DELETE,
                        static_cast<DWORD>(size));
    CQoSControlMananger::Instance()->Feedback(s_pService->m_h, msg, 0);
    return 0;
}
