// What a data link hands to QoS control and to a rebuild from the server:
// the header fields of a media PDU, the server's network parameters (211)
// and QoS messages (213) for a registered service, received media under the
// receive monitor, and a rebuild engine's received PDUs. The first byte
// picks the path; the rest is the PDU (after its type byte for 211 and 213).
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/client/MmMultipleDataTransport.h"
#include "session/client/MmRebuildEngine.h"
#include "session/client/fuzz/MmFuzzDataLink.h"
#include "session/qos/ReferenceFilter.h"

namespace {

class CFuzzProxy : public _NEWCS_::IDataTransportProxy
{
public:
    CmResult SetOption(DWORD, void*) override { return CM_OK; }
    CmResult GetOption(DWORD, void*) override { return CM_ERROR_FAILURE; }
    CmResult DispatchData(CCmMessageBlock*) override { return CM_OK; }
    CmResult DispatchCommand(CCmMessageBlock*) override { return CM_OK; }
    void OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo&) override {}
    void OnMcsDownLinkStatus(DWORD, DWORD, DWORD) override {}
};

_NEWCS_::CMmMultipleDataTransport* Multi()
{
    static CFuzzProxy s_proxy;
    static CQoSReferenceFilter s_filter(0, 64000, 0);
    static _NEWCS_::CMmMultipleDataTransport* s_pMulti = [] {
        auto* p = new _NEWCS_::CMmMultipleDataTransport(&s_proxy, 2);
        p->AddReference();
        _NEWCS_::CsQosParamSets set;
        set.m_QosParam.m_dwFlowType = 2;
        set.m_QosParam.m_dwProcessFlag = 1;
        set.m_QosParam.m_dwTargetBandwidth = 64000;
        set.m_QosParam.m_pFilterFunction = &s_filter;
        set.m_sevr_id = 1;
        set.m_confer_id = 2;
        p->SetQosControlPara(set, 8);
        p->OnDataTptBindSucceed(1, 2, _NEWCS_::CMmDataTransport::TPT_TCP);
        return p;
    }();
    return s_pMulti;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t path = data[0] % 5;
    // The field updates write into the bytes: a copy of the input.
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), 0, static_cast<DWORD>(bytes.size()));
    using _NEWCS_::CMmMultipleDataTransport;
    switch (path) {
    case 0: {
        WORD seq = 0;
        DWORD tick = 0;
        BYTE flag = 0;
        CMmMultipleDataTransport::s_funPeekSequ(mb, seq);
        CMmMultipleDataTransport::s_funPeekTick(mb, tick);
        CMmMultipleDataTransport::s_funPeekFlag(mb, flag);
        CMmMultipleDataTransport::s_funUpdateSequ(mb, seq);
        CMmMultipleDataTransport::s_funUpdateTick(mb, tick);
        CMmMultipleDataTransport::s_funUpdateFlag(mb, flag);
        break;
    }
    case 1:
        Multi()->OnRecvQosRept(&mb);
        break;
    case 2:
        Multi()->OnRecvQosControlPdu(&mb);
        break;
    case 3:
        Multi()->OnRecvAppDataNew(&mb);
        break;
    default: {
        mmfuzz::CFuzzRouter router;
        mmfuzz::CFuzzOwner owner;
        _NEWCS_::CMmDataTransport upper(nullptr, &router, 8, 2, 0);
        upper.SetDataTpProxy(&owner);
        _NEWCS_::CMmRebuildEngine engine(nullptr, &upper, 8);
        engine.OnReceive(mb, nullptr);
        break;
    }
    }
    return 0;
}
