// The streaming session: given a meeting ticket it finds the meeting's
// streaming server through the SSM server, negotiates the stream with RTSP
// and hands every received RTP audio packet to its sink, the thread proxy
// the host holds. It runs on one toolkit thread and takes no lock.
#pragma once

#include <array>
#include <memory>

#include "session/http/CmHttpUrl.h"
#include "session/streaming/AudioJitterProber.h"
#include "session/streaming/RTSPClient.h"
#include "session/streaming/StreamingSessionInterface.h"
#include "session/transport/GlwDataHeader.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

class CABSessionThreadProxy;
class CAudioStreamAcceptor;
class CCmChannelManager;
class CCmConnectionManager;
class CCmMessageBlock;
class CHKVConnector;
class CMediaConfEncrypt;
class CRTCPConnector;
class CSSMConnector;
class ICmTransport;

// Media types of the SDP offer (32-bit).
typedef enum tagAV_SDP_MEDIA_ENUM
{
    SDP_TORVA_V1_AB = -1,
    SDP_PCMU = 0,
    SDP_GSM = 3,
    SDP_G723 = 4,
    SDP_PCMA = 8,
    SDP_G729a = 18,
    SDP_H261 = 31,
    SDP_H263 = 34,
    SDP_speex = 97,
    SDP_iLBC = 102,
    SDP_ISAC = 103,
    SDP_red = 117
} AV_SDP_MEDIA_ENUM;

// What the SSM answer named: 0 the streaming server itself, 1 a GLW gateway.
typedef BYTE AS_SESSION_SERVER_TYPE;

// The send time stamp and sequence of a ping answer's head: decimal digits,
// one separator, decimal digits; what is missing reads 0.
void ReadPingHead(const char* pText, size_t nLength, DWORD& dwTimestamp, DWORD& dwSeq);
// Which RTCP command the bytes hold from their first "S": 0 "Streaming
// down", 1 "Session Canceld", 2 "Session Close"; -1 no "S", -2 none.
int MatchRtcpCommand(const BYTE* pData, DWORD dwLength);

class CSession : public IStreamingSessionInterface,
                 public CCmTimerWrapperIDSink,
                 public IAudioJitterProberSink,
                 public IRtspClientSession
{
public:
    // Listen and connection types, shared with the RTSP client and connectors.
    enum
    {
        CMRGT_NONE = CRTSPClient::CMRGT_NONE,
        CMRGT_SSL = CRTSPClient::CMRGT_SSL,
        CMRGT_HTTP = CRTSPClient::CMRGT_HTTP,
        CMRGT_TCP = CRTSPClient::CMRGT_TCP,
        CMRGT_UDP = CRTSPClient::CMRGT_UDP
    };
    // Status notices to the sink.
    enum
    {
        STATUS_REJOINING = 19,
        STATUS_JOIN_FAILED = 22,
        STATUS_CLOSED = 36,
        STATUS_CANCELLED = 37
    };
    // The reason of the leave notice.
    enum
    {
        LEAVE_REASON_LEFT = 36
    };
    // Indexes of the interval values.
    enum
    {
        INTERVAL_REJOIN = 0,
        INTERVAL_STREAM_DOWN = 1,
        INTERVAL_LISTEN = 2,
        INTERVAL_CANCELLED = 3,
        INTERVAL_UNUSED = 4,
        INTERVAL_COUNT = 5
    };
    // Interleaved frames: "$", channel, 16-bit big-endian body length.
    static constexpr DWORD MM_HEADER_LEN = 4;
    // Room for the longest interleaved frame (a stock server sends RTP of
    // its path's MTU, far above what this client's own server used).
    static constexpr DWORD kReceiveBufferSize = MM_HEADER_LEN + 0xFFFF;
    static constexpr DWORD kRequestBufferSize = 8192;
    static constexpr DWORD kHeaderPartial = 0xFFFFFFFF;
    // The keep-alive period, the rejoin wait (that many seconds and up to
    // as many more, at random), and the SSM requests in a row that may
    // bring no stream before the session gives up.
    static constexpr long kKeepAliveSeconds = 10;
    static constexpr DWORD kRejoinSeconds = 10;
    static constexpr DWORD kJoinAttempts = 4;
    // Referrals (answer 600) one SSM request may follow.
    static constexpr DWORD kSsmReferrals = 4;
    // Keep-alive periods without an answer that moves the handshake on
    // before the data path counts as failed.
    static constexpr DWORD kHandshakeStallTicks = 2;
    static constexpr DWORD kDefaultRequiredVer = 0x03040200;
    static constexpr DWORD kDefaultClientVer = 0x001B0000;
    // What the prober is initialised with.
    static constexpr DWORD kProberSessionType = 2;
    static constexpr DWORD kPingSeconds = 10;
    static constexpr DWORD kReportEvery = 6;

    // Takes one reference on pSink when given.
    explicit CSession(CABSessionThreadProxy* pSink);
    ~CSession() override;

    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    void SetSink(CABSessionThreadProxy* pSink);

    int Initialize(LPBYTE lpFileName, DWORD dwFileNamelen, LPBYTE lpRandomNum, DWORD dwRandomNumLen,
                   DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID, LPBYTE lpLocationID, DWORD dwLocationLen,
                   BYTE bEncryption) override;
    int JoinSession(char* pszAppSvrIP, int iPort) override;
    int LeaveSession() override;
    CmResult SetOpt(DWORD dwOptType, void* lpValue) override;
    CmResult GetOpt(DWORD dwOptType, void*& lpValue) override;
    // pParam receives the streaming server's host text with its NUL; the
    // caller's buffer must hold it.
    int StreamingEvent(int iEventType, void* pParam) override;
    // Deletes the session outright, whatever references remain.
    int Destroy() override;
    int RequireServerData(BOOL aNeed) override;
    int RebuildDataTpt() override;
    CmResult GetTicketVersion(LPBYTE strTicket, DWORD dwInLength, BYTE& version) override;

    void OnTimer(CCmTimerWrapperID* aId) override;
    DWORD Ping(CPingMcsInfo* pPingInfo) override;
    // Forwards every report to the sink as streaming event 1 (full) or 2
    // (interim) and keeps the text of a full one for the next keep-alive.
    DWORD Report(CJitterStatusInfo* pReportInfo, BOOL bFullReport) override;

    DWORD GetMediaType() override { return static_cast<DWORD>(m_MediaType); }
    DWORD GetRequiredVer() override { return m_dwRequiredVer; }
    DWORD GetClientVer() override { return m_dwClientVer; }
    DWORD GetSessFeatures() override { return m_dwSessFeatures; }
    WORD GetClientUdpPort() override;

    // The common reset of every recovery: connections down, timers off,
    // phase flags and the frame reassembly cleared. Ticket, addresses,
    // options and the rejoin counter stay.
    DWORD Disconnect();
    void ReSetReadData();
    // The parts of the join (SSM, streaming server, RTSP, data path, RTCP).
    DWORD ConnToSSM(const CCmString& server_addr, WORD wPort, BOOL bKeeped);
    void OnConnect(void* lpPtr, DWORD dwResult);
    void OnReceiveFromSSM(const DWORD& dwStatus, CCmMessageBlock* pMsgBlk);
    DWORD GetHkvAddr(CCmMessageBlock* pSSMResponse, std::unique_ptr<char[]>& pszIP, WORD& wPort);
    void OnReceiveHKVResponse(CCmMessageBlock* pMsgBlk);
    void OnStartListen(void* lpPtr);
    DWORD GetLocalAddr(ICmTransport* pTransport, CCmInetAddr& LocalAddr);

    // The received data.
    void OnRecvDataEx(CCmMessageBlock& _block);
    void OnReceiveAudioData(CCmMessageBlock* pMsgBlk);
    BOOL OnDeliveryData(BYTE* pData, DWORD dwDataLen);
    void OnReceiveRTCPCmd(CCmMessageBlock* pMsgBlk);
    void OnReceiveAudioDataUDP(CCmMessageBlock* pMsgBlk);
    static char* FindChrInStr(char* pszSource, int nDest, DWORD dwLen);

    // Recovery.
    void OnDisconnect(void* lpPtr, DWORD dwReson);
    void OnResend(void* lpPtr);
    void OnListenTimeOut(void* lpPtr);
    void OnRejectByServer();
    void OnReceiveHKVResponseStatus(long status);
    DWORD GetRandomInterval(DWORD dwStart, DWORD dwSpan);

    AS_SESSION_SERVER_TYPE GetServerType() const { return m_byServerType; }
    CCmString& GetRedirectAddrAndPort() { return m_glwHeader.strRedirectAddr; }
    // True when the conference id is below 10000.
    BOOL IsConfKTN() const { return m_dwConfID < 10000; }
    DWORD GetSessionID() const { return m_pRTSPClient ? m_pRTSPClient->GetSessionID() : 0; }
    CCmString& GetGLWLocationId() { return m_strGLWLocationId; }

    // Read by tests and the parts of the join.
    BOOL IsInitialized() const { return m_bInit; }
    BOOL IsSSL() const { return m_bSSL; }
    DWORD GetConfID() const { return m_dwConfID; }
    DWORD GetUserID() const { return m_userID; }
    const CCmString& GetProxyGatewayAddr() const { return m_strProxyGatewayAddr; }
    const CCmString& GetTicket() const { return m_strFileName; }
    const CCmString& GetLocationID() const { return m_strLocationID; }
    const char* GetReportText() const { return m_bHaveReport ? m_strReport : nullptr; }
    const CCmTimeValue& GetInterval(int aIndex) const { return m_TimeValue[aIndex]; }
    CCmHttpUrl* GetSsmUrl() const { return m_pSsmUrl.Get(); }
    const char* GetHKVAddr() const { return m_pszHKVAddr.get(); }
    WORD GetHKVPort() const { return m_wHKVPort; }
    BOOL IsForceToDc() const { return m_bForceToDcTag; }
    DWORD GetConnectCount() const { return m_dwConnectCount; }
    CRTSPClient* GetRTSPClient() const { return m_pRTSPClient.get(); }
    CHKVConnector* GetHkvConnector() const { return m_pHkvConnector.get(); }
    CAudioStreamAcceptor* GetAudioStreamAcceptor() const { return m_pAudioStreamAcceptor.get(); }
    CRTCPConnector* GetRTCPConnector() const { return m_pRTCPConnector.get(); }
    // The SSM URL text for the current state, as ConnToSSM builds it.
    bool BuildSsmUrl(const CCmString& server_addr, CCmString& strUrl) const;

private:
    // Disconnects and tells the sink the join failed; no retry follows.
    void JoinFailed();
    // Ends the join as JoinFailed does when the failed attempt just seen
    // was the last one the budget allows; true then.
    bool EndIfNoAttemptLeft();
    // Received media: the server serves the stream, the budgets start afresh.
    void StreamDelivered();
    // The fixed intervals, set by Initialize.
    void InitIntervals();
    // Schedules the rejoin timer with a random 10 to 19 seconds.
    void ScheduleRejoin();
    void ScheduleKeepAlive();
    void InitProber();
    // Rejoin or stream-down expiry: a new SSM request on the kept URL.
    void Rejoin(bool bRejoinTimer);
    void OnKeepAlive();
    // Streaming server again with the current listen type (after a step-down
    // or a failed local address).
    void ReconnectHkv(bool bSwitchToSSL);
    // Sends the RTSP client's current request on the streaming server.
    DWORD SendNextRequest();
    // PLAY answered: the data acceptor, keep-alive and listen timers.
    void StartDataPath();
    // Advances a client still waiting for PLAY's answer when data comes.
    void DataBeforePlayAnswer();
    void IndicateConnectType(DWORD dwType);

    // The media cipher, created with the session and never keyed.
    std::unique_ptr<CMediaConfEncrypt> m_pDecryption;
    std::unique_ptr<CRTSPClient> m_pRTSPClient;
    std::unique_ptr<CSSMConnector> m_pSsmConnector;
    std::unique_ptr<CHKVConnector> m_pHkvConnector;
    std::unique_ptr<CRTCPConnector> m_pRTCPConnector;
    std::unique_ptr<CAudioStreamAcceptor> m_pAudioStreamAcceptor;
    CCmComAutoPtr<CABSessionThreadProxy> m_pSink;
    std::unique_ptr<CCmTimerWrapperID> m_pSsmTimer;
    std::unique_ptr<CCmTimerWrapperID> m_pStreamdownTimer;
    std::unique_ptr<CCmTimerWrapperID> m_pKeepAliveTimer;
    std::unique_ptr<CCmTimerWrapperID> m_pListenTimer;
    CCmConnectionManager* m_pConnManager;
    CCmChannelManager* m_pChannelManager = nullptr;

    // Frame reassembly of the received stream.
    std::unique_ptr<BYTE[]> m_lpBuffer;
    BYTE* m_lpWritePtr;
    DWORD m_dwWriteLen;
    DWORD m_dwLeftLen;
    WORD m_wPacketLen;

    std::array<CCmTimeValue, INTERVAL_COUNT> m_TimeValue;

    BOOL m_bInit;
    BOOL m_bIndicateConnectType;
    BOOL m_bSSL;
    BOOL m_bConnectToSSM;
    BOOL m_bConnectToHKV;
    BOOL m_bRecvFromSSM;
    // The ticket, NULs and all.
    CCmString m_strFileName;
    // Taken by Initialize and not used.
    LPBYTE m_lpRandomNum = nullptr;
    DWORD m_dwRandomNumLen = 0;
    DWORD m_dwMeetingKey = 0;
    DWORD m_dwSiteID = 0;
    DWORD m_dwConfID;
    BOOL m_bEncryption;
    CCmInetAddr m_LocalAddr;
    CCmComAutoPtr<CCmHttpUrl> m_pSsmUrl;
    std::unique_ptr<char[]> m_pszHKVAddr;
    WORD m_wHKVPort = 0;
    WORD m_wAudioDataPort = 0;
    DWORD m_dwConnectCount;
    // Cleared by every Disconnect, not otherwise used.
    DWORD m_dwSeq = 0;
    DWORD m_dwTimeStamp = 0;
    AS_SESSION_SERVER_TYPE m_byServerType = 0;
    GLW_DATA_HEADER m_glwHeader;  // only the redirect address is filled
    CCmString m_strGatewayAddr;
    WORD m_wGatewayPort = 443;
    CCmString m_strGLWLocationId;
    CCmString m_strProxyGatewayAddr;
    std::unique_ptr<CAudioJitterProber> m_pJitterProber;
    // A second cipher object: created and deleted, never used.
    std::unique_ptr<CMediaConfEncrypt> m_pEncrypt;
    char m_strReport[256];
    BOOL m_bHaveReport;
    CCmString m_strLocationID;
    BOOL m_bSwitchConnType;
    AV_SDP_MEDIA_ENUM m_MediaType;
    std::unique_ptr<char[]> m_pRequBuff;
    DWORD m_dwRequiredVer;
    DWORD m_dwClientVer;
    DWORD m_userID;
    DWORD m_dwSessFeatures;
    BOOL m_bForceToDcTag = FALSE;

    CCmString m_strLocalIp;
    // Keep-alive expiries since the handshake last moved on.
    DWORD m_dwHandshakeStalls = 0;
    // Full rejoins, since the stream last delivered media, after every
    // data path failed; the second such failure ends the session.
    DWORD m_dwLadderRejoins = 0;
    // Rejoins since JoinSession or since the stream last delivered media.
    DWORD m_dwRejoins = 0;
    // 600 answers followed since the last SSM request of the kept URL.
    DWORD m_dwSsmReferrals = 0;
};
