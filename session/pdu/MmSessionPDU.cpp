// Codecs of the PDU bases and of the records inside control PDUs.
#include "session/pdu/MmSessionPDU.h"

#include "session/pdu/MmPduStream.h"

CmResult StMmRevedInfo::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_dwReved1 << m_dwReved2 << m_strReved1 << m_strReved2;
    return MmStreamResult(os);
}

CmResult StMmRevedInfo::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_dwReved1 >> m_dwReved2 >> m_strReved1 >> m_strReved2;
    return MmStreamResult(is);
}

// The identifiers' own results are not looked at: a short identifier leaves
// nothing for the fields after it, which then fail in this stream.
CmResult CMmChannelInfo::Encode(CCmMessageBlock& aMb) const
{
    m_SessionId.Encode(aMb);
    m_ChannalId.Encode(aMb);
    m_UserOwnerId.Encode(aMb);
    CCmByteStreamNetwork os(aMb);
    os << m_strDescription << m_TrafficType;
    return MmStreamResult(os);
}

CmResult CMmChannelInfo::Decode(CCmMessageBlock& aMb)
{
    m_SessionId.Decode(aMb);
    m_ChannalId.Decode(aMb);
    m_UserOwnerId.Decode(aMb);
    CCmByteStreamNetwork is(aMb);
    is >> m_strDescription >> m_TrafficType;
    return MmStreamResult(is);
}

void CMmRosterInfo::Update(const CMmRosterInfo& aOther)
{
    m_dwRole = aOther.m_dwRole;
    m_strUserName = aOther.m_strUserName;
}

CmResult CMmRosterInfo::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_dwNodeId << m_dwTicketUserId << m_dwTicketSiteId;
    const CmResult rvId = m_UserId.Encode(aMb);
    os << m_strUserName << m_dwRole;
    return rvId == CM_OK ? MmStreamResult(os) : CM_ERROR_FAILURE;
}

CmResult CMmRosterInfo::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_dwNodeId >> m_dwTicketUserId >> m_dwTicketSiteId;
    const CmResult rvId = m_UserId.Decode(aMb);
    is >> m_strUserName >> m_dwRole;
    return rvId == CM_OK ? MmStreamResult(is) : CM_ERROR_FAILURE;
}

CmResult CMmSessionPDUBase::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_cType;
    return MmStreamResult(os);
}

CmResult CMmSessionPDUBase::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cType;
    return MmStreamResult(is);
}

CmResult CMmSessionPDUBase::PeekType(const CCmMessageBlock& aMb, BYTE& cType)
{
    // An empty chain answers as a short read does.
    if (aMb.GetChainedLength() == 0)
        return CM_ERROR_PARTIAL_DATA;
    return aMb.Peek(&cType, 1);
}

CmResult CMmSessionPDUResponse::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_cmReturnCode;
    return MmStreamResult(is);
}
