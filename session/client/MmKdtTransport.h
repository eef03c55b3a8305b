// The client session's transport toward the meeting controller (KDT): turns
// the meeting ticket and the session's connection facts into one request
// URL, opens an HTTP client channel on it (two racing channels on the newer
// server generation), sends the request and hands the answer back.
#pragma once

#include <map>

#include "session/http/CmChannelInterface.h"
#include "session/pdu/MmSessionPduTypes.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

class CCmChannelManager;
class CCmHttpUrl;

namespace _NEWCS_ {

class CMmClientSession;

// Appends aBytes to aOut, percent-encoding each byte that would change the
// meaning of a URL query value: controls, space, '&', '#', '%' and bytes
// from 0x80 on. Base64 characters and everything else stay as they are.
void MmAppendQueryValue(CCmString& aOut, const BYTE* aBytes, size_t aLen);

class CMmKdtTransport : public ICmChannelSink, public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    CMmKdtTransport(CCmChannelManager* pChannelManager, CMmClientSession* pClientSession);

    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    ~CMmKdtTransport() override;
    void OnConnect(CmResult aResult, ICmChannel* aChannelId) override;
    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    CmResult Connect(const char* pszKdtAddr, WORD wPort, MM_SESSION_TYPE cSessionType, const BYTE* lpTicket,
                     DWORD dwTicketLen, const void* lpLocationID, DWORD dwLocationLen, const CCmString* strMCSAddr);
    CmResult Connect(BOOL bHost, WORD wSequence, const char* pszKdtAddr, WORD wPort, MM_SESSION_TYPE cSessionType,
                     const BYTE* lpTicket, DWORD dwTicketLen, const void* lpLocationID, DWORD dwLocationLen,
                     const CCmString* strMCSAddr);
    CmResult FormatTicket(CCmString& strTicket, MM_SESSION_TYPE cSessionType, const BYTE* lpTicket,
                          DWORD dwTicketLen, const CCmString* strMCSAddr, const void* lpLocationID,
                          DWORD dwLocationLen);
    CmResult FormatBOTicket(CCmString& strTicket, MM_SESSION_TYPE cSessionType, const BYTE* lpTicket,
                            DWORD dwTicketLen, const CCmString* strMCSAddr, BOOL bHost, WORD wSequence,
                            const void* lpLocationID, DWORD dwLocationLen);
    CmResult Send(CCmMessageBlock* pmbBlock);
    CmResult Disconnect(CmResult aReason);
    void IsReconnect(BOOL bReconnect);
    BOOL IsReconnect() const { return m_bReconnect; }
    void NeetToConnectAnotherKDT(BOOL bNeed);
    void ForceServerToDataCenter(BOOL bForce) { m_bForceServerOnDC = bForce; }

private:
    // The URL text up to and including the host.
    CCmString UrlStart(const char* pszKdtAddr);
    CmResult RedirectionValue(const char* pszKdtAddr, WORD wPort, CCmString& aValue);
    CmResult OpenUrl(const CCmString& aText, WORD wPort, BOOL bRace, const char* pszKdtAddr, const char* aWhat);
    BOOL IsSessionKaven() const;

    CMmClientSession* m_pClientSession;
    BOOL m_bReconnect = FALSE;
    BOOL m_bGetAnotherKDTAddr = FALSE;
    CCmChannelManager* m_pChannelManager;
    CCmComAutoPtr<ICmChannelHttpClient> m_pHttpChannel;
    CCmComAutoPtr<ICmChannelHttpClient> m_pHttpChannel1;
    CCmComAutoPtr<ICmChannelHttpClient> m_pHttpChannel2;
    std::map<ICmChannel*, int32_t> m_pHttpChannelConnectResultMap;
    BOOL m_bForceServerOnDC = FALSE;
};

} // namespace _NEWCS_
