// The two older recorded session PDUs that only the session data reader
// decodes: application data (type 37) and combined VoIP packets (type 52).
// Both are read big-endian after the type byte, which the PDU base consumes.
#pragma once

#include "session/pdu/MmSID.h"
#include "session/pdu/MmSessionPDU.h"

// Application data of the older release (type 37): send type, RR value, id,
// flow type, priority, index, record flag, the data (16-bit length first)
// and the session id.
class CMmApplicationDataPDUQ3 : public CMmSessionPDUBase
{
public:
    CMmApplicationDataPDUQ3() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_APPLICATION_DATA_Q3) {}

    CmResult Decode(CCmMessageBlock& aMb);
    const CCmString& GetData() const { return m_strData; }
    // The stored length; a difference from the data is traced.
    DWORD GetDataLength() const;
    WORD GetRecordFlag() const { return m_wNeedRecord; }
    const CMmSID& GetSessionID() const { return m_SessionID; }

private:
    BYTE m_cSendType = 0;
    DWORD m_dwRR = 0;
    CMmSID m_ID;
    BYTE m_cFlowType = 0;
    BYTE m_cPriority = 0;
    WORD m_wIndex = 0;
    WORD m_wNeedRecord = 0;
    CCmString m_strData;
    DWORD m_dwLength = 0;
    CMmSID m_SessionID;
};

// Combined VoIP packets of the older release (type 52): packet count (bit 7
// a flag), channel id, mark position, record flag, then the packed area:
// 4 bytes skipped and packets of a 32-bit length and that many bytes.
class CMmVOIPDataCombinedPDURVN2 : public CMmSessionPDUBase
{
public:
    CMmVOIPDataCombinedPDURVN2() : CMmSessionPDUBase(MM_SESSION_PDU_TYPE_VOIP_DATA_COMBINED_RVN2) {}

    CmResult Decode(CCmMessageBlock& aMb);
    // The packet count without its flag bit, through GetFlag.
    BYTE GetNumOfPacket(BOOL& bFlag);
    // The flag bit of a packet count, of either release's combined PDU: the
    // flag becomes 0 for a nonzero count without the bit, else 1 unless the
    // low seven bits are 127 (then it is left). bStrip clears the bit in
    // the byte. 0.
    static CmResult GetFlag(BYTE& cCount, BOOL bStrip, BOOL& bFlag);
    // The next packet, the count left to *pcLeft when given; 10001 when no
    // packet is left, fewer than 4 bytes remain or a length runs past the area.
    CmResult GetPacket(CCmString& strPacket, BYTE* pcLeft = nullptr);
    WORD GetRecordFlag() const { return m_wNeedRecord; }
    const CMmSID& GetChannelID() const { return m_ChannelID; }
    BYTE GetMarkPos() const { return m_cMarkPos; }

private:
    BYTE m_cNumOfPacket = 0;
    CMmSID m_ChannelID;
    BYTE m_cMarkPos = 0;
    WORD m_wNeedRecord = 0;
    CCmString m_strBuffer;
    DWORD m_dwIndex = 4;
};
