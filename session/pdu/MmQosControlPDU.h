// QoS PDUs between the client's data connections and the server: a
// receiver's network parameters (211), the server's down-link report (212)
// and the container that carries the QoS layer's own messages (213).
#pragma once

#include "session/pdu/MmSessionPDU.h"

// Network parameters measured by a receiver (type 211); the loss rate is in
// thousandths.
class CMmQosControlParamPdu : public CMmSessionPDUBase
{
public:
    CMmQosControlParamPdu() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_QOS_CONTROL_PARAM) {}
    CMmQosControlParamPdu(DWORD dwJitter, WORD wLossRate, DWORD dwLastTick, DWORD dwHoldTick, DWORD dwRecvedRate);

    DWORD GetLength() const { return 20; }
    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

    BYTE GetSubType() const { return m_btSubPduType; }
    DWORD GetJitter() const { return m_dwJitter; }
    WORD GetLossRate() const { return m_wLossRate; }
    DWORD GetLastTick() const { return m_dwLastTick; }
    DWORD GetHoldTick() const { return m_dwHoldTick; }
    DWORD GetRecvedRate() const { return m_dwRecvedRate; }

private:
    BYTE m_btSubPduType = 0;
    DWORD m_dwJitter = 0;
    WORD m_wLossRate = 0;
    DWORD m_dwLastTick = 0;
    DWORD m_dwHoldTick = 0;
    DWORD m_dwRecvedRate = 0;
};

struct MmDownLinkNetStatusForSvc
{
    DWORD m_jitter = 0;
    DWORD m_rtt = 0;
    DWORD m_loss_rate = 0;
    DWORD m_expected_bandwidth = 0;
    DWORD m_detected_bandwidth = 0;
};

// The server's report on one data connection's down-link (type 212), decoded
// only; sub type 1 adds the adjust status and two reserved values.
class CMmQosDownLinkReportPdu : public CMmSessionPDUBase
{
public:
    CMmQosDownLinkReportPdu() : CMmSessionPDUBase(MM_SESSION_PDU_DOWNLINK_REPT_NETSTATUE) {}

    CmResult Decode(CCmMessageBlock& aMb);

    BYTE GetSubType() const { return m_btSubPduType; }
    const MmDownLinkNetStatusForSvc& GetNetStatus() const { return m_net_status; }
    BYTE GetAdjustStatus() const { return m_adjust_status; }
    DWORD GetReserve1() const { return m_reserve_val_1; }
    DWORD GetReserve2() const { return m_reserve_val_2; }

private:
    BYTE m_btSubPduType = 0;
    MmDownLinkNetStatusForSvc m_net_status;
    BYTE m_adjust_status = 0;
    DWORD m_reserve_val_1 = 0;
    DWORD m_reserve_val_2 = 0;
};

// A QoS-layer message for the data connection of one application data type
// (type 213); the content travels as a string, unchanged.
class CMmQosControlPdu : public CMmSessionPDUBase
{
public:
    CMmQosControlPdu() : CMmSessionPDUBase(MM_SESSION_PDU_QOSCONTROL) {}
    // Copies every unread byte of the chain without consuming it.
    CMmQosControlPdu(const CCmMessageBlock& content_msg, MM_SESS_APPDATA_TYPE app_type);

    DWORD GetLength() const { return 8 + static_cast<DWORD>(m_content.length()); }
    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

    BYTE GetSubType() const { return m_sub_type; }
    const CCmString& get_content() const { return m_content; }
    MM_SESS_APPDATA_TYPE get_app_data_type() const { return m_app_data_type; }

private:
    BYTE m_sub_type = 0;
    MM_SESS_APPDATA_TYPE m_app_data_type = 0;
    CCmString m_content;
};
