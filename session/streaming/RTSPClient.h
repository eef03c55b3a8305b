// The control side of the streaming session's RTSP dialogue: it knows which
// request comes next, sends it over the connection the session passes in
// (Base64 with a closing zero byte on tunnels and TLS), reassembles the
// server's responses from the received blocks in the session's receive
// buffer and advances on each success. Timers, retries and the connection
// itself belong to the session.
#pragma once

#include <memory>
#include <string>

#include "session/streaming/RtspClientMessage.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReferenceControl.h"

class CCmConnectionManager;
class CCmMessageBlock;
class CMediaConfEncrypt;
class CSession;

// What the client reads of the streaming session that owns it.
class IRtspClientSession
{
public:
    // 102 for an iLBC session.
    virtual DWORD GetMediaType() = 0;
    virtual DWORD GetRequiredVer() = 0;
    virtual DWORD GetClientVer() = 0;
    virtual DWORD GetSessFeatures() = 0;
    // The local port that a UDP SETUP offers: a socket bound there takes
    // the media. 0 when none could be bound.
    virtual WORD GetClientUdpPort() = 0;

    virtual ~IRtspClientSession() {}
};

class CRTSPClient
{
public:
    // Which request goes out next (and the request kinds of SendRequest).
    enum
    {
        CMRGC_PAUSE = 15,
        CMRGC_Option = 65,
        CMRGC_Describes = 66,
        CMRGC_Setup = 67,
        CMRGC_Play = 68,
        CMRGC_Playing = 69
    };
    // The media connection kind SETUP asks for, stepped down by the session
    // each time a stream fails to start.
    enum
    {
        CMRGT_NONE = 33,
        CMRGT_SSL = 34,
        CMRGT_HTTP = 35,
        CMRGT_TCP = 36,
        CMRGT_UDP = 37
    };
    // Receive status: fresh, nothing held, an incomplete response held.
    enum
    {
        RECV_INIT = 49,
        RECV_RESET = 50,
        RECV_UNROUNDED = 51
    };
    // The media type of an iLBC session, which DESCRIBE's offer names.
    enum
    {
        SDP_iLBC = 102
    };
    // Results beside the toolkit's: the Base64 step failed; the builder
    // could not make a keep-alive, PAUSE or PLAY request.
    enum
    {
        RTSP_ERROR_BASE64 = CM_ERROR_BASE + 4,
        RTSP_ERROR_BUILD = CM_ERROR_BASE + 9
    };
    // Held response bytes plus a new block never exceed this.
    enum
    {
        MAX_HELD_RESPONSE = 8192
    };

    // The connection manager and the connector sink are the session's; the
    // client keeps them and does not use them. It reads the session through
    // IRtspClientSession.
    CRTSPClient(CSession* pSession, CCmConnectionManager* pConnManager, ICmAcceptorConnectorSink* pSink);
    ~CRTSPClient();

    CRTSPClient(const CRTSPClient&) = delete;
    CRTSPClient& operator=(const CRTSPClient&) = delete;

    CmResult InitRTSPClientMsg(const char* pcszHKVAddr, const char* lpcTicket, const DWORD& dwLengthOfTicket);
    CmResult ResetRTSPStatus();

    // pData is the session's request buffer of RTSP_REQUEST_BUFFER_SIZE bytes.
    CmResult SendRTSPRequest(char*& pData, ICmTransport* pTransport, const char* pszLocalIP);
    // pBuf is the session's receive buffer; its first bytes are the held
    // start of an incomplete response.
    CmResult RecvRTSPResponse(CCmMessageBlock* pRecvBlk, BYTE*& pBuf, DWORD& dwDecodeLen, DWORD& dwSvrPort);
    CmResult ParseRTSPResponse(CCmMessageBlock* pRecvBlk, BYTE*& pBuf, DWORD& dwDecodeLen, std::string& headData);
    CmResult SendOptionRequest(char*& pData, ICmTransport* pTransport, const char* ping, const char* report);
    CmResult SendRequest(char*& pData, ICmTransport* pTransport, DWORD dwType);
    CmResult Reject(char*& pData, ICmTransport* pTransport);

    CmResult GetRTSPClientStatus(DWORD& rcStatus);
    CmResult GetListenType(DWORD& dwListenType);
    CmResult SwitchRTSPClientStatus();
    CmResult SwitchListenType();
    CmResult SwitchListenType(const DWORD& dwListenType);
    // The server's session id as its requests carry it back; empty before
    // SETUP succeeded.
    const std::string& GetSessionIdText() const { return m_strRTSPSessionID; }
    // Its value when it is a decimal number, which the 32-bit announce
    // fields carry; 0 for the text ids most servers give.
    DWORD GetSessionID() const;
    bool IsUnrounded() const { return m_rsStatus == RECV_UNROUNDED; }
    void ReSet();
    CmResult TestListen(const char* pszLocalIP, WORD& wPort);

private:
    // The argument checks every send starts with.
    CmResult CheckSend(const char* pData, ICmTransport* pTransport, const char* pszName);
    // The transport's type through its option 107.
    CmResult GetTransportType(ICmTransport* pTransport, DWORD& dwType);
    // The encoded request at the start of pData, Base64-framed when the
    // transport type asks for it, sent without copying.
    CmResult SendBlock(char* pData, DWORD dwLen, ICmTransport* pTransport, DWORD dwType, CmResult& rvSend);
    // The transport's type, then SendBlock; the texts begin the failure traces.
    CmResult TypeAndSend(char* pData, DWORD dwLen, ICmTransport* pTransport, const char* pszTypeFailure,
                         const char* pszSendFailure, CmResult& rvSend);
    CmResult Reassemble(CCmMessageBlock* pRecvBlk, BYTE* pBuf, DWORD& dwDecodeLen, DWORD* pSvrPort,
                        std::string* pHeadData);

    std::unique_ptr<CRtspClientMessage> m_pRtspMsg;
    DWORD m_dwActualBufLen;
    DWORD m_rsStatus;
    DWORD m_rcStatus;
    std::string m_strRTSPSessionID;
    DWORD m_dwRequestSeq;
    DWORD m_dwListenType;
    // Not consulted.
    BOOL m_bInTCP;
    CSession* m_pSession;
    // Kept from the constructor; not consulted.
    CCmConnectionManager* m_pConnMrg;
    // Empty; not consulted.
    CCmComAutoPtr<ICmAcceptor> m_pAcceptor;
    // The session's HKV connector; kept, not consulted.
    ICmAcceptorConnectorSink* m_pSink;
    // Empty; not consulted.
    CCmInetAddr m_Addr;
    std::unique_ptr<CMediaConfEncrypt> m_pEncryption;
};
