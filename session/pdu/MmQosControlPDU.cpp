// Codecs of the QoS PDUs.
#include "session/pdu/MmQosControlPDU.h"

#include "session/pdu/MmPduStream.h"

CMmQosControlParamPdu::CMmQosControlParamPdu(DWORD dwJitter, WORD wLossRate, DWORD dwLastTick, DWORD dwHoldTick,
                                             DWORD dwRecvedRate)
    : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_QOS_CONTROL_PARAM), m_dwJitter(dwJitter), m_wLossRate(wLossRate),
      m_dwLastTick(dwLastTick), m_dwHoldTick(dwHoldTick), m_dwRecvedRate(dwRecvedRate)
{
}

CmResult CMmQosControlParamPdu::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType << m_btSubPduType << m_dwJitter << m_wLossRate << m_dwLastTick << m_dwHoldTick << m_dwRecvedRate;
    return MmStreamResult(os);
}

CmResult CMmQosControlParamPdu::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_btSubPduType >> m_dwJitter >> m_wLossRate >> m_dwLastTick >> m_dwHoldTick >> m_dwRecvedRate;
    return MmStreamResult(is);
}

CmResult CMmQosDownLinkReportPdu::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_btSubPduType >> m_net_status.m_jitter >> m_net_status.m_rtt >> m_net_status.m_loss_rate
        >> m_net_status.m_expected_bandwidth >> m_net_status.m_detected_bandwidth;
    if (is.IsGood() && m_btSubPduType == 1)
        is >> m_adjust_status >> m_reserve_val_1 >> m_reserve_val_2;
    return MmStreamResult(is);
}

CMmQosControlPdu::CMmQosControlPdu(const CCmMessageBlock& content_msg, MM_SESS_APPDATA_TYPE app_type)
    : CMmSessionPDUBase(MM_SESSION_PDU_QOSCONTROL), m_app_data_type(app_type), m_content(content_msg.FlattenChained())
{
}

CmResult CMmQosControlPdu::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType << m_sub_type << m_app_data_type << m_content;
    return MmStreamResult(os);
}

CmResult CMmQosControlPdu::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_sub_type >> m_app_data_type >> m_content;
    return MmStreamResult(is);
}
