// The stream's separate data connection: for UDP a socket to the streaming
// server's media port, announced with the RTSP session's 9-byte packet,
// whose datagrams go to the session; the interleaved listen types open
// nothing, the audio then comes on the control connection.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmTimerWrapperID.h"

class CSession;
class CCmChannelManager;
class CCmConnectionManager;
class CAudioStreamAcceptor;

class CTcpUdpTransportSink : public ICmAcceptorConnectorSink,
                             public ICmTransportSink,
                             public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    CTcpUdpTransportSink(CAudioStreamAcceptor* pAcceptor, const char* lpcAddr, const WORD& wPort, const DWORD& dwConfID);
    ~CTcpUdpTransportSink() override;

    CTcpUdpTransportSink(const CTcpUdpTransportSink&) = delete;
    CTcpUdpTransportSink& operator=(const CTcpUdpTransportSink&) = delete;

    void SetSessionID(DWORD dwSessionID) { m_dwRTSPSessionID = dwSessionID; }

    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;

private:
    // Disconnects the transport, has the acceptor forget this sink and
    // deletes it; the caller's last act.
    void Abandon();

    CCmComAutoPtr<ICmTransport> m_pTransport;
    CAudioStreamAcceptor* m_pAcceptor;
    char* m_pszAddrRemote;
    WORD m_wPortRemote;
    CCmInetAddr m_AddrRemote;
    DWORD m_dwConfID;
    DWORD m_dwRTSPSessionID;
};

class CAudioStreamAcceptor : public ICmAcceptorConnectorSink,
                             public CCmTimerWrapperIDSink,
                             public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    CAudioStreamAcceptor(CSession* pSession, CCmConnectionManager* pConnManager, CCmChannelManager* pChannelManager,
                         CCmTimeValue* pTimeValue);
    ~CAudioStreamAcceptor() override;

    CAudioStreamAcceptor(const CAudioStreamAcceptor&) = delete;
    CAudioStreamAcceptor& operator=(const CAudioStreamAcceptor&) = delete;

    DWORD SetAddr(const char* lpcAddr);
    DWORD SetPort(const WORD& wPort);
    DWORD SetConfID(const DWORD& dwConfID);
    DWORD SetTimeOut(CCmTimeValue* pTimeValue);
    DWORD GetAcceptorType(DWORD& dwType);
    DWORD StartListen(const DWORD& dwType, const char* lpcAddr, const WORD& wPort);
    DWORD StopListen();
    DWORD Reset();
    // Binds a UDP socket on the local address lpcLocalIp for the media that
    // a UDP SETUP asks the server to send there; the next UDP start
    // connects from it. The bound port, 0 when none could be bound.
    WORD ReserveUdpPort(const char* lpcLocalIp);

    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    void OnTimer(CCmTimerWrapperID* aId) override;

    void OnTimeOut();
    void OnRemoteConnect(CmResult aResult);
    void OnRemoteDataReceive(CCmMessageBlock* pMsgBlk, const WORD& wPort);
    void OnRemoteDisconnect(CmResult aReason);
    // The sink's own forgetting, before it deletes itself.
    void ForgetSink(CTcpUdpTransportSink* pSink);

private:
    DWORD StartUDPListen(const char* lpcAddr, const WORD& wPort);
    // Closes a port reserved for a SETUP and not taken over.
    void ReleaseReservation();
    void CancelTimer();

    CSession* m_pSession;
    CCmConnectionManager* m_pConnManager;
    CCmChannelManager* m_pChannelManager;
    CCmComAutoPtr<ICmConnector> m_pUDPConnector;
    CCmInetAddr m_Addr;
    // Holds the port a SETUP offered until the UDP start hands it over.
    CCmSocketUdp m_ReservedSocket;
    // Where the handed-over socket is bound, until a reset.
    CCmInetAddr m_ReservedLocal;
    // The time-out timer, owned; null when it could not be made.
    CCmTimerWrapperID* m_pTimer;
    CCmTimeValue* m_pTimeValue;
    DWORD m_ctConnectType;
    CTcpUdpTransportSink* m_pTcpUdpSink;
    const char* m_pszAddrRemote;
    WORD m_wPortRemote;
    DWORD m_dwConfID;
};
