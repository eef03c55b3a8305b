// The transport that a data transport proxy registers with QoS control: the
// media a session sends go through a QoS service per session type and come
// back out through SendData to the proxy; the QoS side's own PDUs leave as
// QoS control PDUs (213); a receive-side monitor watches every incoming
// media PDU and answers with the network parameters (211); the server's 211
// and 213 go to the first registered service. The header-field functions
// read and write the sequence, tick and process flag of an encoded media
// PDU in place.
#pragma once

#include <list>
#include <memory>

#include "session/client/MmDataTransport.h"
#include "session/client/MmQosParamSets.h"
#include "session/qos/QoSInterface.h"
#include "session/transport/CmConnectionInterface.h"


// The peer's view of this client's uplink.
struct UpLinkNetFeedBackInfo
{
    UpLinkNetFeedBackInfo() = default;
    UpLinkNetFeedBackInfo(DWORD dwEstimatedBandWidth, DWORD dwJitter, DWORD dwRtt, DWORD dwRecvedRate,
                          float fLossRate)
        : m_dwEstimatedBandWidth(dwEstimatedBandWidth),
          m_dwJitter(dwJitter),
          m_dwRtt(dwRtt),
          m_dwRecvedRate(dwRecvedRate),
          m_fLossRate(fLossRate)
    {
    }
    DWORD m_dwEstimatedBandWidth = 0;
    DWORD m_dwJitter = 0;
    DWORD m_dwRtt = 0;
    DWORD m_dwRecvedRate = 0;
    float m_fLossRate = 0.0f;
};

namespace _NEWCS_ {

// What the multiple data transport calls on its owner.
class IDataTransportProxy
{
public:
    virtual ~IDataTransportProxy() = default;
    virtual CmResult SetOption(DWORD aCommand, void* aArg) = 0;
    virtual CmResult GetOption(DWORD aCommand, void* aArg) = 0;
    virtual CmResult DispatchData(CCmMessageBlock* pData) = 0;
    virtual CmResult DispatchCommand(CCmMessageBlock* pData) = 0;
    virtual void OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_info) = 0;
    virtual void OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype) = 0;
};

class CMmMultipleDataTransport : public ICmTransport, public IQoSFeedbackSink, public IMmMultipleDataTpt
{
public:
    CMmMultipleDataTransport(IDataTransportProxy* pDataTransportProxy, DWORD dwAppDataType);
    ~CMmMultipleDataTransport() override;
    CMmMultipleDataTransport(const CMmMultipleDataTransport&) = delete;
    CMmMultipleDataTransport& operator=(const CMmMultipleDataTransport&) = delete;

    // The count is shared with the QoS side, whose timers may run elsewhere.
    DWORD AddReference() override { return static_cast<DWORD>(++m_Refs); }
    DWORD ReleaseReference() override;
    DWORD GetReference() const { return static_cast<DWORD>(m_Refs.GetValue()); }

    // ICmTransport, for the QoS service.
    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override { return nullptr; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;

    // IQoSFeedbackSink: dwReserve 0 sends on the data path, 1 as a command.
    CmResult OnFeedback(CCmMessageBlock& msg, DWORD dwReserve) override;

    // Registrations by session type.
    void SetQosControlPara(const CsQosParamSets& qos_param, DWORD sess_type);
    void SetQosOption(MM_SESSION_TYPE sess_type, DWORD opt_type, void* val_opt);
    void QosControlReSet(DWORD sess_type);
    void UnRegisterQosControl(DWORD sess_type);
    CmResult SendMultiMediaData(CCmMessageBlock* msg_block, DWORD sess_type);
    void OnRecvQosControlPduAnother(const CCmString& str_content);

    // From the proxy.
    void OnDataTptBindSucceed(DWORD _sev_id, DWORD _conf_id, DWORD dwTptType);
    void ReleaseSink() { m_pDataTransportProxy = nullptr; }

    // From the data transports (IMmMultipleDataTpt).
    DWORD OnRecvAppDataNew(CCmMessageBlock* msg_block) override;
    void OnRecvQosRept(CCmMessageBlock* msg_block) override;
    void OnRecvQosControlPdu(CCmMessageBlock* msg_block) override;

    // Header fields of an encoded media PDU (read position on its type
    // byte): 0, -1 without a type byte, -2 for another PDU type, 10001 when
    // the PDU does not carry the field or is too short.
    static int s_funPeekSequ(CCmMessageBlock& aData, WORD& wSeq);
    static int s_funPeekTick(CCmMessageBlock& aData, DWORD& nTick);
    static int s_funPeekFlag(CCmMessageBlock& aData, BYTE& byFlag);
    static int s_funUpdateSequ(CCmMessageBlock& aData, WORD wSeq);
    static int s_funUpdateTick(CCmMessageBlock& aData, DWORD nTick);
    static int s_funUpdateFlag(CCmMessageBlock& aData, BYTE byFlag);

    // Views for tests.
    size_t GetRegistrationCount() const { return m_qos_gather.size(); }
    S_HANDLE FindQosHandle(MM_SESSION_TYPE sess_type) const;
    INetworkFeedbackGenerator* GetGenerator() const { return m_pNetFeedBackGen; }
    DWORD GetTptType() const { return m_dwTptType; }

private:
    struct QosParaPairType
    {
        S_HANDLE m_QosHandle = nullptr;
        DWORD m_SessType = 0;
    };

    S_HANDLE InitQosControl(const CsQosParamSets& qos_param);
    void UninitQosControl();
    void CreateQosGenate(DWORD _sev_id, DWORD _conf_id);
    CmResult SendData(CCmMessageBlock* aData);
    CmResult SendCommand(CCmMessageBlock* aData);

    INetworkFeedbackGenerator* m_pNetFeedBackGen = nullptr;
    std::list<QosParaPairType> m_qos_gather;
    IDataTransportProxy* m_pDataTransportProxy;
    DWORD m_dwAppDataType;
    DWORD m_dwTptType = 0;
    CCmAtomicOperationT<CCmMutexThread> m_Refs;
};

} // namespace _NEWCS_
