/*
 * Joins the provider to a client media session by one object that faces both ways. Calls from the
 * provider go down to the session unchanged, and the session's notices come back through the sink
 * interface and are passed up to the provider. RvnCreateClientSession builds the object and hands
 * it out only once its media session exists, so the forwarding calls need no null check. The
 * provider owns the object and ends the media session by deleting it.
 */
#include "player/provider/RvnClientSession.h"

#include <new>

#include "session/client/MmClientSessionExports.h"
#include "toolkit/CmTrace.h"

namespace {

constexpr MM_SESSION_TYPE kPlaybackSession = 16;

class CRvnClientSession : public IRvnServerSession, public IMmClientSessionSink
{
public:
    explicit CRvnClientSession(CRVNProvider* pProvider) : m_pProvider(pProvider) {}

    ~CRvnClientSession() override
    {
        // The pointer is null if Create failed or was not called, and then there is no media
        // session to destroy.
        if (!m_pSession)
            return;
        const CmResult rv = MMDestroyClientSession(kPlaybackSession, m_pSession);
        CM_ASSERTE(rv == CM_OK);
    }

    CRvnClientSession(const CRvnClientSession&) = delete;
    CRvnClientSession& operator=(const CRvnClientSession&) = delete;

    // Kept apart from the constructor so that the session layer's result can be returned. It has
    // to succeed before any of the forwarding calls is used, since they dereference m_pSession.
    CmResult Create()
    {
        const CmResult rv = MMCreateClientSession(kPlaybackSession, this, m_pSession, FALSE);
        // Success without a session is turned into a failure, so CM_OK from here means that
        // m_pSession is set. On an error the pointer is cleared, which keeps the destructor from
        // destroying it.
        if (rv != CM_OK || !m_pSession) {
            m_pSession = nullptr;
            return rv != CM_OK ? rv : CM_ERROR_FAILURE;
        }
        return CM_OK;
    }

    // IRvnServerSession
    CmResult JoinSession(char* pszAddr, WORD wPort, BYTE cEncryptType, BYTE* lpTicket, DWORD dwTicketLen,
                         BYTE* lpUserInfo, DWORD dwUserInfoLen, BYTE* lpRandomNum, DWORD dwRandomNumLen,
                         DWORD dwReserved, DWORD dwSiteID, DWORD dwRecordID) override
    {
        return m_pSession->JoinSession(pszAddr, wPort, cEncryptType, lpTicket, dwTicketLen, lpUserInfo,
                                       dwUserInfoLen, lpRandomNum, dwRandomNumLen, dwReserved, dwSiteID, dwRecordID);
    }
    CmResult LeaveSession(CMmSID aSessionID, DWORD dwReason) override
    {
        return m_pSession->LeaveSession(aSessionID, dwReason);
    }
    CmResult SendPlayCommand(CMmSID aSender, BYTE bSendType, DWORD dwLength, BYTE* pData, WORD wRecordFlag) override
    {
        return m_pSession->SendPlayCommand(aSender, bSendType, dwLength, pData, wRecordFlag);
    }
    CmResult SetOpt(DWORD dwOption, void* pValue) override { return m_pSession->SetOpt(dwOption, pValue); }
    CmResult GetOpt(DWORD dwOption, void*& pValue) override { return m_pSession->GetOpt(dwOption, pValue); }

    // IMmClientSessionSink
    CmResult GetUserInfo(BYTE*& pUserInfo, DWORD& dwLength) override
    {
        // The provider answers with a newly allocated copy of its user data; see
        // CRVNProvider::GetUserInfo for what pUserInfo may hold on entry.
        return m_pProvider->GetUserInfo(pUserInfo, dwLength);
    }
    void OnSessionJoin(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID) override
    {
        m_pProvider->OnSessionJoin(cmResult, static_cast<DWORD>(cmErrCode), SessionID, UserID);
    }
    void OnSessionLeave(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID) override
    {
        m_pProvider->OnSessionLeave(cmReason, static_cast<DWORD>(cmErrCode), SessionID);
    }
    // Roster, channel and RTCP notices end here in empty bodies; the provider does not learn of
    // them.
    void OnRosterChanged(MM_SESSION_CHANGE_TYPE, const CMmRosterInfo*, DWORD) override {}
    void OnChannelJoinConfirm(CmResult, CMmSID) override {}
    void OnChannelLeaveNotify(CmResult, CMmSID) override {}
    void OnChannelChanged(MM_SESSION_CHANGE_TYPE, CMmSID, CMmChannelInfo*, DWORD) override {}
    void OnChannelSubscribe(CMmSID, BOOL) override {}
    void OnReceiveCommand(CMmSID ID, DWORD dwLength, BYTE* lpData) override
    {
        m_pProvider->OnReceiveCommand(ID, dwLength, lpData);
    }
    void OnReceiveData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                       WORD wIndex, DWORD dwLength, BYTE* lpData) override
    {
        m_pProvider->OnReceiveData(SourceID, cFlowType, cPriority, wIndex, dwLength, lpData);
    }
    void OnReceiveRTCPData(CMmSID, MM_SESSION_TRAFFIC_TYPE, WORD, BYTE*) override {}
    void OnSessionStatus(CMmSID SessionID, DWORD dwSessionStatus) override
    {
        m_pProvider->OnSessionStatus(SessionID, dwSessionStatus);
    }
    void OnIndicateRR(DWORD) override {}

private:
    // Not owned. The provider must outlive this object, which holds because it deletes the session
    // in its own destructor.
    CRVNProvider* m_pProvider;
    IMmClientSession* m_pSession = nullptr;
};

}  // namespace

// On success the caller owns the session and must delete it. The result pointer is cleared first,
// so it is null on every failure path.
CmResult RvnCreateClientSession(CRVNProvider* pProvider, IRvnServerSession*& pSession)
{
    pSession = nullptr;
    CM_ASSERTE_RETURN(pProvider, CM_ERROR_NULL_POINTER);
    auto* pClient = new (std::nothrow) CRvnClientSession(pProvider);
    if (!pClient)
        return CM_ERROR_OUT_OF_MEMORY;
    const CmResult rv = pClient->Create();
    if (rv != CM_OK) {
        CM_ERROR_TRACE("RvnCreateClientSession, MMCreateClientSession failed, rv = " << rv);
        // m_pSession is null after a failed Create, so this frees the object without a call to the
        // session layer.
        delete pClient;
        return rv;
    }
    pSession = pClient;
    return CM_OK;
}
