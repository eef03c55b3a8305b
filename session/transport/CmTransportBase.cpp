// Socket transport base and the receive event.
#include "session/transport/CmTransportBase.h"

#include <netinet/in.h>

#include <cerrno>

#include "toolkit/CmSocket.h"
#include "toolkit/CmTrace.h"

CCmTransportBase::CCmTransportBase(ICmReactor* pReactor) : m_pSink(nullptr), m_pReactor(pReactor)
{
    CM_ASSERTE(m_pReactor);
}

CCmTransportBase::~CCmTransportBase() = default;

DWORD CCmTransportBase::AddReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::AddReference();
}

DWORD CCmTransportBase::ReleaseReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::ReleaseReference();
}

CmResult CCmTransportBase::OpenWithSink(ICmTransportSink* aSink)
{
    CM_ASSERTE_RETURN(aSink, CM_ERROR_INVALID_ARG);
    // Open already: a connector that used the transport hands it over.
    if (m_pSink) {
        m_pSink = aSink;
        return CM_OK;
    }
    m_pSink = aSink;
    const CmResult rv = Open_t();
    if (rv != CM_OK) {
        Close_t(CM_OK);
        m_pSink = nullptr;
    }
    return rv;
}

ICmTransportSink* CCmTransportBase::GetSink()
{
    return m_pSink;
}

CmResult CCmTransportBase::Disconnect(CmResult aReason)
{
    const CmResult rv = Close_t(aReason);
    m_pSink = nullptr;
    return rv;
}

int CCmTransportBase::OnClose(CM_HANDLE /*aFd*/, MASK /*aMask*/)
{
    Close_t(CM_OK);
    ICmTransportSink* pTmp = m_pSink;
    m_pSink = nullptr;
    CM_ASSERTE_RETURN(pTmp, 0);
    // Forgotten first, so the sink may release the transport in the call.
    pTmp->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, this);
    return 0;
}

CmResult CCmTransportBase::SetTos2Socket(CCmSocketBase& aSocket, void* aArg)
{
    int nTos = 1;
    int nLen = static_cast<int>(sizeof(nTos));
    if (aSocket.GetOption(IPPROTO_IP, IP_TOS, &nTos, &nLen) == -1)
        CM_ERROR_TRACE_THIS("CCmTransportBase::SetTos2Socket, GetOption(IP_TOS) failed! err=" << errno);
    if (aSocket.SetOption(IPPROTO_IP, IP_TOS, aArg, static_cast<int>(sizeof(int))) == -1) {
        CM_ERROR_TRACE_THIS("CCmTransportBase::SetTos2Socket, SetOption(IP_TOS) failed! err=" << errno);
        return CM_ERROR_NETWORK_SOCKET_ERROR;
    }
    return CM_OK;
}

CCmReceiveEvent::CCmReceiveEvent(CCmTransportBase* aTransport) : ICmEvent(0), m_pTransport(aTransport) {}

CCmReceiveEvent::~CCmReceiveEvent() = default;

CmResult CCmReceiveEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pTransport.Get(), CM_ERROR_FAILURE);
    // A close found by this read is reported by the reactor's next look at
    // the socket.
    m_pTransport->OnInput(CM_INVALID_HANDLE);
    return CM_OK;
}
