// The datagram transport to one peer: every SendData is one datagram to it,
// every datagram from it one OnReceive. A send goes out whole or not at all;
// a refused one (CM_ERROR_PARTIAL_DATA) is a lost datagram, and no OnSend
// follows. A port-unreachable answer of the peer is transient: it neither
// loses the next datagram nor closes the transport.
#pragma once

#include "session/transport/CmTransportBase.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmSocket.h"

class CCmTransportUdp : public CCmTransportBase
{
public:
    CCmTransportUdp(ICmReactor* pReactor, const CCmInetAddr& aAddrSend);
    ~CCmTransportUdp() override;

    CM_HANDLE GetHandle() const override;
    // One datagram per callback; 0 keeps the registration, -1 closes.
    int OnInput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;

    CmResult Open_t() override;
    CmResult Close_t(CmResult aReason) override;
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;

    // The socket the connector opens, binds and connects.
    CCmSocketUdp& GetPeer() { return m_SocketUdp; }

    // Hands one received datagram to the sink without copying it.
    void OnReceiveCallback(char* aData, DWORD aLen);

    static constexpr DWORD kIovMax = 1024;
    static constexpr DWORD kRecvBufferSize = 16384;
    // Room for the largest datagram the system can send: a chain of more
    // pieces than one gather write takes is copied here.
    static constexpr DWORD kFlattenBufferSize = 65536;

protected:
    // Traces the first port-unreachable answer of an episode.
    void NoteRefused_i();

    CCmSocketUdp m_SocketUdp;
    CCmInetAddr m_AddrSend;
    // The peer refused datagrams and none came from it since.
    BOOL m_bRefused;
};
