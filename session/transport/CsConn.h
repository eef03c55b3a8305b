// Core of the reliable package connections. A connection sits between an
// upper layer and a base transport: upward it is an ICmTransport, downward
// it is the transport's sink. It frames the upper layer's data into data
// packets, reassembles packets from the received stream, counts received
// data bytes and sends that count back as ACK, keeps unacknowledged data in
// a send buffer for a resuming client, and applies the keyed CRC. The
// handshake and the reaction to a lost link belong to the subclasses.
// Everything runs on the base transport's thread; there is no locking.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CsSendBuf.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

// Frees a heap chain and forgets it; nothing when null.
void CsFreeChain(CCmMessageBlock*& pmb);

class CConnBase : public ICmTransport,
                  public ICmTransportSink,
                  public ICmAcceptorConnectorSink,
                  public CCmTimerWrapperIDSink,
                  public CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>
{
public:
    enum : WORD
    {
        STATUS_UNCONNECTED = 1,
        STATUS_CONNECTED = 2,
        STATUS_DATA_CAN_SEND = 3,
        STATUS_RECONNECTING = 4,
    };
    enum : DWORD
    {
        CTYPE_PDU_RELIABLE = 0x74000000,
        CTYPE_PDU_PACKAGE = 0x10000000,
        CTYPE_SEND_NO_PARTIAL_DATA = 0x00100000,
        CTYPE_PDU_LENGTH = 0x08000000,
    };

    CConnBase();
    ~CConnBase() override;
    CConnBase(const CConnBase&) = delete;
    CConnBase& operator=(const CConnBase&) = delete;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override { return m_pITransportSink; }

    void SetCurrStatus(WORD wStatus);
    WORD GetCurrStatus() const { return m_wStatus; }
    void SetChannel(WORD wChannel) { m_wChannel = wChannel; }
    WORD GetChannel() const { return m_wChannel; }
    void SetTPTransport(ICmTransport* pTransport) { m_pITransport = pTransport; }
    ICmTransport* GetTPTransport() const { return m_pITransport.Get(); }
    DWORD GetConnType() const { return m_cType; }
    void Reset();

protected:
    // The base transport's type into m_cBaseType; dwDefault when it cannot tell.
    void ReadBaseType(DWORD dwDefault);
    // Tells the upper layer the connection is over, once: the sink is forgotten first.
    void IndicateDisconnect(CmResult aReason);

    low_ticker m_Ticker;
    low_ticker m_LatestRcvTicker;
    low_ticker m_LatestSndTicker;
    BOOL m_bHandshake;
    ICmTransportSink* m_pITransportSink;
    CCmComAutoPtr<ICmTransport> m_pITransport;
    CCmTimerWrapperID m_Timer;
    CCmTimerWrapperID m_HandleTimer;
    DWORD m_nInterval;
    WORD m_wLastStatus;
    WORD m_wStatus;
    WORD m_wChannel;
    BYTE m_byConnType;
    DWORD m_cType;
    DWORD m_cBaseType;
    BOOL m_bPDUNeedACK;
    // The base's own keep-alive settings; the reliable connection below has
    // its own pair, which is the one read.
    BOOL m_bNeedKeepAlive;
    DWORD m_dwKeepAliveInterval;
};

class CCsConn : public CConnBase
{
public:
    enum : BYTE
    {
        SERVER_INSTANCE = 1,
        CLIENT_INSTANCE = 2,
    };
    // Largest data packet, header included, either way.
    static constexpr DWORD kMaxPDULen = 1024 * 1024;
    // Received bytes without an ACK going out that call for a keep-alive.
    static constexpr DWORD kKeepAliveAckBytes = 4096;

    explicit CCsConn(DWORD dwMaxSendBufLen);
    ~CCsConn() override;

    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnTimer(CCmTimerWrapperID* aId) override;

    virtual CmResult SendKeepAlive();
    virtual CmResult SendConnReq();
    virtual CmResult SendConnResp();
    virtual CmResult SendDisconn(CmResult aReason);
    virtual CmResult SendDataFromSendBuf();
    virtual void DoACK(DWORD dwACK);
    virtual void OnRecvConnResp() {}
    virtual void OnRecvConnReq() {}
    virtual void OnRecvDisconn();
    virtual void OnRecvKeepAlive();
    virtual void ACK2PeerIfPossiable(CCmMessageBlock& aData);

    void NeedKeepAlive(BOOL bNeedKeepAlive) { m_bNeedKeepAlive = bNeedKeepAlive; }
    BYTE GetInstanceType() const { return m_byInstanceType; }
    int GetPDUType();
    virtual void Reset();
    void Reset4Recv();

protected:
    // Hands the pending block of the direct path to the transport and frees
    // it when it went out whole; the transport's result.
    CmResult SendPending();
    // CM_ERROR_INVALID_ARG for a payload no data packet of this connection holds.
    CmResult CheckSendLen(DWORD dwLen);
    // One data packet (header and payload, the CRC over both) in a new chain.
    CmResult EncodeDataPDU(const CCmMessageBlock& aData, CCmMessageBlock*& pEncoded, BOOL bNeedACK = TRUE);
    CmResult SendDirect(CCmMessageBlock& aData, CCmTransportParameter* aPara);
    CmResult SendCoalesced(CCmMessageBlock& aData, CCmTransportParameter* aPara);
    CmResult SendControlPDU(CCsPduSendItem& aPDU);
    void Drop(DWORD dwRecvLen);
    void Reject();
    void SkipUnread(DWORD dwBefore);
    // A data packet in the receive buffer; false when the loop must stop.
    bool OnRecvData(CCmTransportParameter* aPara, bool& bWait);
    DWORD RecvMask() const { return m_bKeyInited ? m_dwCRCFlags : 0; }

    BYTE m_byInstanceType;
    CCsSendBuf m_SendBuf;
    CCmMessageBlock* m_pmbLocData;
    CCmMessageBlock* m_pmbRecData;
    CCmMessageBlock* m_pConnReqPDU;
    DWORD m_dwSeq4ACK;
    DWORD m_dwCnt4JudgeACK;
    DWORD m_dwPDULen;
    BYTE m_byType;
    DWORD m_dwDataLen;
    BOOL m_bNormalDisconn;
    BOOL m_bNoRoom;
    BOOL m_bNeedKeepAlive;
    CCmTimeValue m_disconn_timestamp;
    DWORD m_dwKeepAliveInterval;
    BOOL m_bDisableKeepaliveFlagOrNot;
    DWORD m_dwMaxBuffLen;
    DWORD m_dwRcvBytesLatestKeepalive;
    BOOL m_bTCPNegative;
    DWORD m_dwNegativeLen;
    DWORD m_dwMaxDelay;
    CCmTimerWrapperID m_NegativeTimer;
    DWORD m_dwCRCFlags;
    AES_KEY m_AES_en_ks;
    AES_KEY m_AES_de_ks;
    low_ticker m_amb_tick;
    // How long a zero CRC field is taken unchecked under AMB_MASK.
    DWORD m_dwAmbWindowMs;
    // Length of the chunk being parsed, for traces.
    DWORD m_dwRecvLen;
    BOOL m_bKeyInited;
    unsigned char m_IV[CS_PDU_IV_LEN];
};
