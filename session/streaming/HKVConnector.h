// The streaming session's connection to the meeting's streaming server:
// direct TCP first, then an RTSP-over-HTTP tunnel, then one over HTTPS. A
// tunnel is a POST channel that carries the requests and a GET channel whose
// answer body carries the server's answers and the media, tied by a random
// 36-character id; through a GLW gateway every tunnel request also names
// where the gateway is to forward it. While playing over a tunnel the GET
// channel can be rebuilt on a second channel and swapped in.
#pragma once

#include "session/http/CmChannelInterface.h"
#include "session/http/CmHttpUrl.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmTimerWrapperID.h"

class CSession;
class CRTSPClient;
class CCmChannelManager;
class CCmConnectionManager;
class CMediaConfEncrypt;
class CHKVConnector;

// 1 when the first block of a tunnel's GET answer accepts the tunnel: at
// least 4 bytes, byte 2 zero; else 0.
int HkvTunnelAcceptance(const BYTE* pData, DWORD dwLength);

// A second GET channel on the running tunnel's URL; reports to its
// connector once, through OnRebuild, as the last act of its handler.
class CDataChannelRebuild : public ICmChannelSink, public CCmTimerWrapperIDSink
{
public:
    explicit CDataChannelRebuild(CHKVConnector* pUpper);
    ~CDataChannelRebuild() override;

    CDataChannelRebuild(const CDataChannelRebuild&) = delete;
    CDataChannelRebuild& operator=(const CDataChannelRebuild&) = delete;

    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override;
    void OnTimer(CCmTimerWrapperID* aId) override;

    DWORD Connect();
    // bClose: close the new channel too; else it now belongs to the connector.
    DWORD Disconnect(BOOL bClose);

private:
    void Fail();

    CHKVConnector* m_pUpper;
    CCmComAutoPtr<ICmChannelHttpClient> m_pHttpGetChannel;
    CCmTimerWrapperID m_ResponTimer;
};

class CHKVConnector : public ICmAcceptorConnectorSink,
                      public ICmChannelSink,
                      public CCmReferenceControlT<CCmMutexNullSingleThread>,
                      public CCmTimerWrapperIDSink
{
public:
    // The tunnels' ports.
    static constexpr WORD kHttpPort = 80;
    static constexpr WORD kHttpsPort = 443;

    static constexpr const char* kTunnelPath = "/SmpDsBhgRl";
    static constexpr DWORD kGuidLength = 36;

    CHKVConnector(CSession* pSession, CCmChannelManager* pChannelManager, CCmConnectionManager* pConnManager);
    ~CHKVConnector() override;

    CHKVConnector(const CHKVConnector&) = delete;
    CHKVConnector& operator=(const CHKVConnector&) = delete;

    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override;
    void OnTimer(CCmTimerWrapperID* aId) override;

    DWORD Connect(const char* lpcAddr, const WORD& wPort);
    DWORD Disconnect();
    DWORD Reset();
    DWORD GetTransport(ICmTransport*& pTransport);
    DWORD GetConnectorType(DWORD& dwType);
    DWORD SetRTSPClient(CRTSPClient* pRtspClient);
    DWORD SwitchConnectionTypeSSL();
    DWORD RenewUUID();
    DWORD Rebuild();
    DWORD SendData(BYTE* lpData, const DWORD& dwLength);
    static char* RtspStrChr(char* pStart, DWORD dwLength, char cDst);

    BYTE GetServerType();
    CCmString GetRedirectAddrAndPort();
    CCmString GetGLWLocationId();
    BOOL IsConfKTN();
    CCmComAutoPtr<CCmHttpUrl>& GetGetChannUrl() { return m_pHttpGetUrl; }
    // Sets the GET request's method and headers on aChannel; false when a
    // gateway's KTN conference has no location id.
    bool SetupGetRequest(ICmChannelHttpClient* aChannel);
    bool IsGatewayConnection() { return GetServerType() == 1; }
    void OnRebuild(DWORD dwStatus, ICmChannelHttpClient* pGetHttpChannel);
    const char* GetGuid() const { return m_szGuid; }

private:
    DWORD TCPConnect(const char* lpcAddr, const WORD& wPort);
    DWORD HTTPConnect(const char* lpcAddr, const WORD& wPort);
    DWORD SwitchConnectType();
    // Fills pszGuid (37 bytes) with a fresh id: the first 36 characters of
    // the Base64 of 36 random bytes, zero-terminated; it may hold "+" and
    // "/" and goes into the GET path as it is.
    DWORD GetGuid(char*& pszGuid);
    // A fresh id into m_szGuid; m_bGuidGood tells whether it was drawn.
    DWORD DrawGuid();
    void SetGatewayHeaders(ICmChannelHttpClient* aChannel);
    bool SetupPostRequest(ICmChannelHttpClient* aChannel);

    CSession* m_pSession;
    CRTSPClient* m_pRtspClient;
    CCmChannelManager* m_pChannelManager;
    CCmConnectionManager* m_pConnManager;
    CCmComAutoPtr<ICmChannelHttpClient> m_pHttpPostChannel;
    CCmComAutoPtr<ICmChannelHttpClient> m_pHttpGetChannel;
    CCmComAutoPtr<CCmHttpUrl> m_pHttpPostUrl;
    CCmComAutoPtr<CCmHttpUrl> m_pHttpGetUrl;
    CCmComAutoPtr<ICmConnector> m_pTCPConnector;
    CCmComAutoPtr<ICmTransport> m_pTCPTransport;
    CCmInetAddr m_TCPAddr;
    char m_szGuid[kGuidLength + 1];
    bool m_bGuidGood;
    BOOL m_bTCP;
    BOOL m_bHTTP80;
    BOOL m_bSSL;
    BOOL m_bSendPostHead;
    BOOL m_bSendGetHead;
    DWORD m_ctConnectType;
    CCmTimerWrapperID m_Timer;
    CMediaConfEncrypt* m_pEncryption;
    BOOL m_bConnectDirect;
    CDataChannelRebuild* m_pRebuildEngine;
};
