// Client end of a reliable package connection that survives losses of its
// base transport: after a broken link it connects again to the same server,
// presents its channel number and receive position, and the server resumes
// the same logical connection; unacknowledged data goes out again from the
// send buffer. The upper layer keeps one transport the whole time and hears
// of a break only when reconnecting fails or runs out of time.
#pragma once

#include "session/transport/CsConn.h"

class CRlbConnTCPClient;
template <class ClientType>
class CConnConnectorT;
typedef CConnConnectorT<CRlbConnTCPClient> CRlbConnTCPConnector;

class CRlbConnTCPClient : public CCsConn
{
public:
    // What the connector hands every new client.
    static constexpr DWORD kSendBufSize = 0x40000;
    // Times in milliseconds.
    static constexpr DWORD kHandshakeMs = 60000;
    static constexpr int64_t kMaxSilenceMs = 130000;
    static constexpr int64_t kReconnectSilenceMs = 30000;
    static constexpr DWORD kQuickReconnectMs = 1000;
    static constexpr DWORD kSlowReconnectMs = 5000;
    static constexpr DWORD kReconnectTimeoutMs = 10000;
    static constexpr DWORD kRetryWindowMs = 60000;
    // How long Disconnect waits for its disconnect packet to leave.
    static constexpr DWORD kLingerMs = 200;
    // Counted link resets in one window that end the connection.
    static constexpr DWORD kMaxRetryTimes = 5;

    explicit CRlbConnTCPClient(DWORD dwSendBuffSize);
    ~CRlbConnTCPClient() override;

    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;
    void OnTimer(CCmTimerWrapperID* aId) override;
    void OnRecvConnResp() override;
    void OnRecvDisconn() override;
    virtual void Reconnect();

    void SetConnConnector(CRlbConnTCPConnector* pConnector);
    void CancelHandShake();
    void Reset() override;
    void Reset4Reconnect();

protected:
    // Reports the end of the first connect to the connector's sink, once.
    void IndicateConnect(CmResult aReason, ICmTransport* aTrpt);
    // The end is told with aReason when the timer cannot be armed.
    void ArmReconnect(DWORD dwMs, CmResult aReason);
    void CloseTransport(CmResult aReason);
    int64_t SinceLastRecvMs() { return m_LatestRcvTicker.elapsed_mills(); }
    bool IsUdp() const { return (m_cBaseType & CCmConnectionManager::CTYPE_UDP) != 0; }

    CCmComAutoPtr<CRlbConnTCPConnector> m_pConnConnector;
    BOOL m_bConnectOnceMade;
    BOOL m_bHandShakeCancelled;
    CCmTimerWrapperID m_ReconnectTimer;
    CCmTimerWrapperID m_RetryCountTimer;
    DWORD m_dwRetryTimes;
    BOOL m_bRetryTimerStarted;
    BOOL m_bStopFlag;
    BOOL m_bGetResponse;
    // The connector's sink has had its one indication.
    BOOL m_bConnIndicated;
};
