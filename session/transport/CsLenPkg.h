// A message transport over a byte stream: every message goes out behind a
// 4-byte big-endian length, and the receiver hands each whole message up in
// one piece however the stream was cut. No handshake, keep-alive or
// reconnection; sending is all-or-nothing as in the package sender.
#pragma once

#include "session/transport/CsPkgSender.h"

class CLenPkgConn;
typedef CConnConnectorT<CLenPkgConn> CLenPkgConnConnector;

class CLenPkgConn : public CPkgSender
{
public:
    // Longest message taken from a peer; a longer announced one ends the
    // connection as an undecodable stream.
    static constexpr DWORD kMaxMessageLen = 16 * 1024 * 1024;

    CLenPkgConn();
    ~CLenPkgConn() override;

    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult Disconnect(CmResult aReason) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;

    void SetConnConnector(CLenPkgConnConnector* pConnector) { m_pConnConnector = pConnector; }
    void Reset() override;

protected:
    void Reset4Recv()
    {
        m_dwPDULen = 4;
        m_dwDataLen = 0;
    }
    // Gives the pending rest of the last message to the base transport and
    // frees it once it went out whole.
    CmResult SendData_i();

    // What the base transport has not yet taken of the last message.
    CCmMessageBlock* m_pmbSendLocData;
    CCmMessageBlock* m_pmbRecvLocData;
    CCmMessageBlock* m_pmbLastGet;
    DWORD m_dwPDULen;
    DWORD m_dwDataLen;
    CLenPkgConnConnector* m_pConnConnector;
};
