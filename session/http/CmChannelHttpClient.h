// The HTTP/1.1 client channel: made for one URL, it connects to the server
// (or to its proxy), writes the request head before the first data, parses
// the response, hands its body to the user's sink and then passes bytes raw
// in both directions.
#pragma once

#include <atomic>

#include "session/http/CmChannelHttpBase.h"
#include "session/http/CmHttpAuth.h"
#include "session/http/CmChannelInterface.h"
#include "session/http/CmHttpParser.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/http/CmHttpUrl.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmInetAddr;

// aInputPath resolved against the directory aBasePath into OutPutPath
// ("\\" read as "/", "." and ".." segments applied); the address of
// OutPutPath, or null for a null aInputPath or a path that climbs above its
// start. Only whole segments count: "a./b" and "..a" are names.
CCmString* ParsePath(const char* pBasePath, const char* pInputPath, CCmString& OutPutPath);


class CCmChannelHttpClient : public ICmChannelHttpClient,
                             public CCmChannelHttpBase,
                             public CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>,
                             public ICmAcceptorConnectorSink
{
public:
    // Connection flags.
    enum : DWORD
    {
        CFLAG_SEND_NO_PARTIAL_DATA = 0x1,
        CFLAG_WITH_BROWER_PROXY = 0x2,
        CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY = 0x4
    };

    // One authentication: the proxy's (407) or the server's (401). It keeps
    // the credentials record, the authenticator the challenge chose and the
    // budget of credential requests.
    class CAuth : public ICmObserver
    {
    public:
        CAuth(CCmChannelHttpClient* aChannel, CCmHttpAtom aRequestHeaderAtom, CCmHttpAtom aResponseHeaderAtom,
              CCmHttpProxyInfo* aPi);
        ~CAuth() override {}

        // Puts credentials for aChallenge into the channel's request head.
        CmResult AddAuthInfo(const CCmString& aChallenge);
        // Handles a challenge just received: 0 with credentials in the
        // request, CM_ERROR_WOULD_BLOCK while an answer is pending, else an
        // error.
        CmResult ProcessAuthorization();
        void OnObserve(const char* aTopic, void* aData) override;
        // Forgets the authenticator and takes the credentials out of the
        // request.
        void Drop();

        CCmChannelHttpClient* m_pChannelHttpClient;
        CCmComAutoPtr<ACmHttpAuthenticator> m_pHttpAuthenticator;
        int m_nAuthTimes;
        BOOL m_bIsAuthing;
        CCmString m_strSchemeFirstBuffer;
        BOOL m_bNeedFirstNTLMAuth;
        CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
        CCmHttpAtom m_RequestHeaderAtom;
        CCmHttpAtom m_ResponseHeaderAtom;
    };

    // Ends the channel with CM_ERROR_NETWORK_CONNECT_TIMEOUT when the
    // answer does not come in time: the whole of it (status line, headers
    // and a body the channel collects) within the answer bound of the
    // request's sending, however slowly its bytes come, and each further
    // piece of such a body within the idle bound of the piece before.
    class CAnswerWait : public CCmTimerWrapperIDSink
    {
    public:
        explicit CAnswerWait(CCmChannelHttpClient* aChannel) : m_pChannel(aChannel) {}
        // The request went out: the answer bound starts.
        void RequestSent();
        // Bytes of the answer arrived and the answer goes on.
        void AnswerGoesOn();
        void Stop();
        void OnTimer(CCmTimerWrapperID* aId) override;

        CCmTimeValue m_tvAnswer;
        CCmTimeValue m_tvBodyIdle;

    private:
        CCmChannelHttpClient* m_pChannel;
        CCmTimerWrapperID m_Answer;
        CCmTimerWrapperID m_BodyIdle;
    };

    CCmChannelHttpClient(CCmHttpUrl* aURL, DWORD aFlag);
    CCmChannelHttpClient(CCmHttpUrl* aURL, CCmHttpProxyInfo* aPi);
    ~CCmChannelHttpClient() override;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override;
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;

    CmResult AsyncOpen(ICmChannelSink* aSink) override;
    CmResult GetUrl(CCmHttpUrl*& aUrl) override;

    CmResult SetOrAddRequestHeader(const CCmString& aHeader, const CCmString& aValue) override;
    CmResult SetRequestMethod(const CCmString& aMethod) override;
    CmResult SetPath(const CCmString& aPath) override;
    CmResult GetRequestMethod(CCmString& aMethod) override;
    CmResult GetResponseStatus(int32_t& aStatus) override;
    CmResult GetResponseHeader(const CCmString& aHeader, CCmString& aValue) override;

    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;
    CmResult ParserHttpProtocol_t(CCmMessageBlock& aData) override;
    CmResult Close_t(CmResult aReason) override;

    CmResult SetRequestMethod_i(const CCmHttpAtom& aMethod);
    // The connected transport with one reference for the caller (null when
    // none); the channel lets go of it. Bytes of the read that completed the
    // response and follow it go back into a stream transport, which hands
    // them first to the sink its new owner gives it with OpenWithSink before
    // this call returns to the network thread's queue.
    void TransferTransport(ICmTransport*& pTransport);
    BOOL IsTransportAlive();
    CmResult Connect_i(const CCmInetAddr& aAddrPeer);
    // The connection type for the current URL, method and flags.
    DWORD GetConnectionType() const;

    // The reaction to 401 or 407: CM_ERROR_PARTIAL_DATA while a new attempt
    // runs or credentials are awaited, else an error.
    virtual CmResult Authenticate();
    CmResult DoAuthorizationOpen_i();
    // Follows the Location of a 300 to 303 or 307 answer: 0 while the
    // channel opens towards the new URL, else an error.
    CmResult ProcessRedirection_i(int32_t aStatus);
    // Ends the channel after a failed credential request.
    void EndAuthorization_i(CmResult aReason);
    // Cancels the connector and drops the transport without telling anyone.
    void DropConnection_i();

    static int GetInstanceCount() { return m_nInstanceCount.load(); }

    // How long a connection attempt may take (60 s).
    CCmTimeValue m_tvConnectTimeout;
    // The bounds on the answer, from the "Http" section of the settings.
    CAnswerWait m_AnswerWait;
    CCmHttpProxyInfo* GetProxyInfo() { return m_AuthProxy.m_pProxyInfo.Get(); }
    CCmHttpProxyInfo* GetWwwAuthInfo() { return m_AuthWww.m_pProxyInfo.Get(); }

protected:
    void Init_i();
    // The answer did not come in time: the channel closes and tells its user.
    void OnAnswerTimeout_i();
    void UpdateProgress_i(CCmHttpProxyManager::PROCESS_STATUS aStatus);

    CCmComAutoPtr<CCmHttpUrl> m_pUrl;
    CCmComAutoPtr<ICmConnector> m_pConnector;
    CCmHttpParserT<CCmHttpResponseHead> m_ParserResponse;
    ICmChannelSink* m_pChannelSink;
    DWORD m_FlagConnector;
    CCmString m_strFirstSend;
    DWORD m_dwRedirectionCount;
    BOOL m_bProxyNeedAuth;
    CAuth m_AuthProxy;
    CAuth m_AuthWww;
    BOOL m_bLockAddress;
    BOOL m_bDisconnect;
    // The received block while the user hears of a finished response.
    CCmMessageBlock* m_pReceiving;

    static std::atomic<int> m_nInstanceCount;
};
