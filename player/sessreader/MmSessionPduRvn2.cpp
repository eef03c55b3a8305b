/*
 * Reads the two older PDUs from a message block and splits the combined one into its packets. The
 * stream and the CMmSID decoders take their bytes from the same block in turn, so the order of the
 * statements is the order on the wire. For the combined PDU the calls go Decode, GetNumOfPacket,
 * GetPacket: GetNumOfPacket strips the flag bit from the stored count, which GetPacket then counts
 * down.
 */
#include "player/sessreader/MmSessionPduRvn2.h"

#include "common/BigEndian.h"
#include "session/pdu/MmPduStream.h"
#include "toolkit/CmTrace.h"

CmResult CMmApplicationDataPDUQ3::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cSendType >> m_dwRR;
    m_ID.Decode(aMb);
    is >> m_cFlowType >> m_cPriority >> m_wIndex >> m_wNeedRecord >> m_strData;
    m_dwLength = static_cast<DWORD>(m_strData.length());
    m_SessionID.Decode(aMb);
    return MmStreamResult(is);
}

DWORD CMmApplicationDataPDUQ3::GetDataLength() const
{
    CM_ASSERTE(m_dwLength == m_strData.length());
    return m_dwLength;
}

CmResult CMmVOIPDataCombinedPDURVN2::GetFlag(BYTE& cCount, BOOL bStrip, BOOL& bFlag)
{
    if (cCount != 0 && !(cCount & 0x80)) {
        bFlag = FALSE;
    } else {
        if ((cCount & 0x7F) != 0x7F)
            bFlag = TRUE;
        if (bStrip)
            cCount = static_cast<BYTE>(cCount & 0x7F);
    }
    return CM_OK;
}

CmResult CMmVOIPDataCombinedPDURVN2::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cNumOfPacket;
    m_ChannelID.Decode(aMb);
    is >> m_cMarkPos >> m_wNeedRecord;
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    const DWORD dwLen = aMb.GetChainedLength();
    CCmString strBuffer(dwLen, '\0');
    if (dwLen)
        is.Read(&strBuffer[0], dwLen);
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    m_strBuffer.swap(strBuffer);
    m_dwIndex = 4;
    return CM_OK;
}

BYTE CMmVOIPDataCombinedPDURVN2::GetNumOfPacket(BOOL& bFlag)
{
    // The stripped count is stored back, so the flag shows on the first call alone: 0x82 gives
    // TRUE and 2, a second call sees 2 and gives FALSE.
    GetFlag(m_cNumOfPacket, TRUE, bFlag);
    return m_cNumOfPacket;
}

CmResult CMmVOIPDataCombinedPDURVN2::GetPacket(CCmString& strPacket, BYTE* pcLeft)
{
    const uint64_t qwSize = m_strBuffer.length();
    // The sums are 64-bit, so a length near 0xFFFFFFFF cannot wrap past the checks.
    if (m_cNumOfPacket == 0 || uint64_t(m_dwIndex) + 4 > qwSize)
        return CM_ERROR_FAILURE;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(m_strBuffer.data()) + m_dwIndex;
    const uint32_t dwLen = BeRead32(p);
    if (uint64_t(m_dwIndex) + 4 + dwLen > qwSize)
        return CM_ERROR_FAILURE;
    strPacket.assign(m_strBuffer.data() + m_dwIndex + 4, dwLen);
    // Packets of 3 and 5 bytes make an area of 20 bytes: the index goes 4, 11, 20.
    m_dwIndex += 4 + dwLen;
    --m_cNumOfPacket;
    if (pcLeft)
        *pcLeft = m_cNumOfPacket;
    return CM_OK;
}
