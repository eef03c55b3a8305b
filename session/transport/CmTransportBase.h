// The common base of the socket transports: it ties a transport to the
// reactor of its thread, keeps the sink, turns a close the reactor finds into
// OnDisconnect, sets the type-of-service byte and deletes itself through a
// zero-delay timer after the last release. Also the event with which a stream
// transport comes back to a socket that still holds data.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmSocketBase;

class CCmTransportBase : public ACmEventHandler,
                         public ICmTransport,
                         public CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>
{
public:
    explicit CCmTransportBase(ICmReactor* pReactor);

    // The reactor dropped the registration: closes, forgets the sink and
    // tells it OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR) once.
    int OnClose(CM_HANDLE aFd, MASK aMask) override;

    ~CCmTransportBase() override;

    DWORD AddReference() override;
    // The count is not locked: every holder uses the transport on its thread.
    DWORD ReleaseReference() override;
    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override;
    CmResult Disconnect(CmResult aReason) override;

    // Registers with the reactor and sets the socket's options.
    virtual CmResult Open_t() = 0;
    // Unregisters every mask and closes the socket; harmless twice.
    virtual CmResult Close_t(CmResult aReason) = 0;

    // Sets IP_TOS from the 4-byte value at aArg: 0, or CM_ERROR_NETWORK_SOCKET_ERROR.
    CmResult SetTos2Socket(CCmSocketBase& aSocket, void* aArg);

protected:
    ICmTransportSink* m_pSink;
    ICmReactor* m_pReactor;
};

// Holds one reference to its transport until it has run, so a transport
// released meanwhile stays alive for the read it comes back for.
class CCmReceiveEvent : public ICmEvent
{
public:
    explicit CCmReceiveEvent(CCmTransportBase* aTransport);
    ~CCmReceiveEvent() override;

    CmResult OnEventFire() override;

private:
    CCmComAutoPtr<CCmTransportBase> m_pTransport;
};
