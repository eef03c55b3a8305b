// Client session: channel joins and leaves and role changes asked of the
// media server on the command transport, and the channel answers it sends
// back. The session keeps no channel state: it only translates.
#include "session/client/MmClientSession.h"
#include "session/client/MmCommandTransport.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// Encodes the request into a block of its length and sends it on aCmdTpt.
template <class Pdu>
CmResult SendRequest(CMmCommandTransport* aCmdTpt, const Pdu& aPdu)
{
    CM_ASSERTE_RETURN(aCmdTpt, CM_ERROR_NULL_POINTER);
    CCmMessageBlock mb(aPdu.GetLength());
    const CmResult cmResult = aPdu.Encode(mb);
    CM_ASSERTE_RETURN(CM_SUCCEEDED(cmResult), cmResult);
    return aCmdTpt->Send(&mb);
}

} // namespace

CmResult CMmClientSession::JoinChannel(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc)
{
    CM_INFO_TRACE_THIS("CMmClientSession::JoinChannel(), SessionType = "
                       << m_cSessionType << ", Conf id = " << m_dwConfID << ", UserID = " << UserID.GetBuffer()
                       << ", ChannelID = " << ChannelID.GetBuffer());
    return JoinChannelImpl(UserID, ChannelID, bIsSrc);
}

CmResult CMmClientSession::LeaveChannel(CMmSID UserID, CMmSID ChannelID, DWORD dwReason)
{
    CM_INFO_TRACE_THIS("CMmClientSession::LeaveChannel(), SessionType = "
                       << m_cSessionType << ", Conf id = " << m_dwConfID << ", UserID = " << UserID.GetBuffer()
                       << ", ChannelID = " << ChannelID.GetBuffer());
    return LeaveChannelImpl(UserID, ChannelID, dwReason);
}

CmResult CMmClientSession::JoinChannelImpl(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc)
{
    // A client joins and leaves channels only for itself.
    CM_ASSERTE_RETURN(UserID == m_UserID, CM_ERROR_FAILURE);
    return SendRequest(m_pCmdTransport,
                       CMmChannelJoinPDURequest(m_SessionID, ChannelID, UserID, m_dwSessionConfID, bIsSrc));
}

CmResult CMmClientSession::LeaveChannelImpl(CMmSID UserID, CMmSID ChannelID, DWORD dwReason)
{
    CM_ASSERTE_RETURN(UserID == m_UserID, CM_ERROR_FAILURE);
    return SendRequest(m_pCmdTransport,
                       CMmChannelLeavePDURequest(m_SessionID, ChannelID, UserID, m_dwSessionConfID, dwReason));
}

CmResult CMmClientSession::ChangeRole(CMmSID UserID, DWORD dwRole)
{
    CM_INFO_TRACE_THIS("CMmClientSession::ChangeRole(), SessionType = " << m_cSessionType
                                                                       << ", UserID = " << UserID.GetBuffer());
    return SendRequest(m_pCmdTransport, CMmChangeRoleRequest(m_SessionID, UserID, m_dwSessionConfID, dwRole));
}

void CMmClientSession::OnChannJoinCfm(CmResult res, CMmSID channel)
{
    if (m_pSink)
        m_pSink->OnChannelJoinConfirm(res, channel);
}

void CMmClientSession::OnChannLeaveNfy(CmResult res, CMmSID channel)
{
    if (m_pSink)
        m_pSink->OnChannelLeaveNotify(res, channel);
}

void CMmClientSession::OnMCSChannelLeave(const CMmChannelLeavePDUResponse* clResponse,
                                         CMmSessionTransport* /*pTransport*/)
{
    CM_ASSERTE_RETURN_VOID(clResponse);
    const CmResult code = clResponse->CMmSessionPDUResponse::GetReturnCode();
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSChannelLeave(), Return code = "
                       << code << ", sess_type: " << m_cSessionType << ", conf id: " << m_dwConfID
                       << ", channel id: " << clResponse->GetChannelID().GetBuffer());
    OnChannLeaveNfy(code, clResponse->GetChannelID());
}

} // namespace _NEWCS_
