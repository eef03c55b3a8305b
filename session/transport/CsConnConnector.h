// The connector of the package connections: it looks like an ordinary
// ICmConnector, but each AsycConnect makes a fresh package client, lets the
// base connector connect on the client's behalf, and leaves the client to
// run its handshake and to report the finished connection, with itself as
// the transport, to the requester. Network thread only.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTrace.h"

class CRlbConnTCPClient;
class CPkgConnClient;
class CPkgSender;
class CLenPkgConn;

template <class ClientType>
class CConnConnectorT : public ICmConnector, public CCmReferenceControlT<CCmMutexThread>
{
public:
    CConnConnectorT(ICmConnector* pConnector, int bNeedKeepAlive)
        : m_pConnectorSink(nullptr), m_pConnector(pConnector), m_bNeedKeepAlive(bNeedKeepAlive)
    {
        CM_ASSERTE(pConnector);
        CM_INFO_TRACE_THIS("CConnConnectorT::CConnConnectorT() connector = " << static_cast<void*>(pConnector));
    }
    ~CConnConnectorT() override
    {
        CM_INFO_TRACE_THIS("CConnConnectorT::~CConnConnectorT()");
        // A client that keeps no reference must not reach this connector later.
        if (m_pCli)
            m_pCli->SetConnConnector(nullptr);
    }

    DWORD AddReference() override { return CCmReferenceControlT<CCmMutexThread>::AddReference(); }
    // Deleted through its own type, which the compiler can see whole.
    DWORD ReleaseReference() override
    {
        const DWORD dwRef = static_cast<DWORD>(--m_Atomic);
        if (dwRef == 0)
            delete this;
        return dwRef;
    }
    BOOL IsConnector() override { return TRUE; }

    void AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeout = nullptr,
                     CCmInetAddr* aAddrLocal = nullptr) override
    {
        m_pConnectorSink = aSink;
        m_aAddrPeer = aAddrPeer;
        m_pCli = NewClient();
        if (!m_pCli) {
            CM_ERROR_TRACE_THIS("CConnConnectorT::AsycConnect, out of memory");
            return;
        }
        m_pCli->NeedKeepAlive(m_bNeedKeepAlive);
        m_pCli->SetConnConnector(this);
        if (m_pConnector)
            m_pConnector->AsycConnect(m_pCli.Get(), m_aAddrPeer, aTimeout, aAddrLocal);
    }

    void CancelConnect(CmResult aReason = CM_OK) override
    {
        if (m_pCli) {
            // The client may hold the last reference to this adapter.
            CCmComAutoPtr<CConnConnectorT> self(this);
            CCmComAutoPtr<ClientType> pCli = m_pCli;
            m_pCli = nullptr;
            pCli->CancelHandShake();
        }
        if (m_pConnector)
            m_pConnector->CancelConnect(aReason);
    }

    ICmAcceptorConnectorSink* GetConnectorSink() const { return m_pConnectorSink; }
    ICmConnector* GetTPConnector() const { return m_pConnector.Get(); }
    CCmInetAddr GetPeerAddr() const { return m_aAddrPeer; }

    CConnConnectorT(const CConnConnectorT&) = delete;
    CConnConnectorT& operator=(const CConnConnectorT&) = delete;

private:
    // The reliable client gets the large send buffer; the others their defaults.
    static ClientType* NewClient();

    ICmAcceptorConnectorSink* m_pConnectorSink;
    CCmComAutoPtr<ClientType> m_pCli;
    CCmComAutoPtr<ICmConnector> m_pConnector;
    CCmInetAddr m_aAddrPeer;
    BOOL m_bNeedKeepAlive;
};

typedef CConnConnectorT<CRlbConnTCPClient> CRlbConnTCPConnector;
typedef CConnConnectorT<CPkgConnClient> CPkgConnConnector;
typedef CConnConnectorT<CPkgSender> CPkgSenderConnector;
typedef CConnConnectorT<CLenPkgConn> CLenPkgConnConnector;

// Defined beside each client class.
template <>
CRlbConnTCPClient* CConnConnectorT<CRlbConnTCPClient>::NewClient();
template <>
CPkgConnClient* CConnConnectorT<CPkgConnClient>::NewClient();
template <>
CPkgSender* CConnConnectorT<CPkgSender>::NewClient();
template <>
CLenPkgConn* CConnConnectorT<CLenPkgConn>::NewClient();
