// TLS connections for the connector front end: a TCP connection to the
// destination directly (type bit 4), through a proxy tunnel (bit 8), or both
// raced, the first that connects winning; then the client side of the TLS
// handshake, driven by the reactor, with the server's chain and name
// verified; the TLS transport goes to the front end once it is complete.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorProxyT.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReactorInterface.h"

class CCmConnectorWrapper;

class CCmConnectorOpenSsl : public ACmEventHandler, public ACmConnectorInternal
{
public:
    CCmConnectorOpenSsl(ICmReactor* aReactor, CCmConnectorWrapper& aUpper, DWORD aType);
    ~CCmConnectorOpenSsl() override;

    CM_HANDLE GetHandle() const override;
    int OnInput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;
    int OnOutput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;
    int OnClose(CM_HANDLE aFd, MASK aMask) override;

    // 0: a path is under way; -1: none could start; 20021: no proxy for a
    // type that goes only through one.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;
    int Close(CmResult aReason = CM_OK) override;

    // A path's result.
    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId);
    // 0 complete and handed over, 1 in progress, -1 failed.
    int DoHandshake();

private:
    void Fail_i(CmResult aReason);

    ICmReactor* m_pReactor;
    CCmConnectorWrapper& m_Upper;
    CCmConnectorTcpT<CCmConnectorOpenSsl, CCmTransportOpenSsl, CCmSocketTcp> m_ConnectorTcp;
    CCmConnectorProxyT<CCmConnectorOpenSsl, CCmTransportOpenSsl> m_ConnectorProxy;
    CCmComAutoPtr<CCmTransportOpenSsl> m_pTransport;
    DWORD m_Type;
    DWORD m_TypeOrigin;
    // The name (or address text) the server's certificate must carry.
    CCmString m_strPeerName;
};
