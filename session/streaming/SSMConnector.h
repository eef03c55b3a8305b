// The streaming session's request to the SSM server, which names the
// meeting's streaming server: one bodiless GET for the URL the session
// builds. The answer is gathered whole (by its length, or until the server
// closes) and handed to the session once, with its HTTP status.
#pragma once

#include "session/http/CmChannelInterface.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

class CSession;
class CCmChannelManager;
class CCmHttpUrl;

class CSSMConnector : public ICmChannelSink, public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    CSSMConnector(CSession* pSession, CCmChannelManager* pChannelManager);
    ~CSSMConnector() override;

    CSSMConnector(const CSSMConnector&) = delete;
    CSSMConnector& operator=(const CSSMConnector&) = delete;

    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override;

    DWORD Connect(CCmHttpUrl* pUrl);
    DWORD SendData(BYTE* lpData, const DWORD& dwLength);
    DWORD Disconnect();

private:
    // Hands the gathered answer over once.
    void Deliver();

    CSession* m_pSession;
    CCmChannelManager* m_pChannelManager;
    CCmComAutoPtr<ICmChannelHttpClient> m_pHttpChannel;
    CCmString m_strAnswer;
    int32_t m_nStatus;
    bool m_bAnswering;
};
