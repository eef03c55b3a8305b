// The contract every network component meets through: connectors and their
// sinks, transports and their sinks, the inner connector the connector front
// end drives, the per-send parameter, the option codes and the network result
// codes. The virtual slot order of each interface is part of the contract.
#pragma once

#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmReferenceControl.h"

class CCmInetAddr;
class CCmMessageBlock;
class CCmTimeValue;
class ICmTransport;

// Network result codes, beside the toolkit's 10000 range.
#define CM_ERROR_NETWORK_BASE 20000
// A system call failed, or the connection was closed or lost.
#define CM_ERROR_NETWORK_SOCKET_ERROR (CM_ERROR_NETWORK_BASE + 1)
// A second Disconnect.
#define CM_ERROR_NETWORK_SOCKET_CLOSE (CM_ERROR_NETWORK_BASE + 3)
#define CM_ERROR_NETWORK_CONNECT_ERROR (CM_ERROR_NETWORK_BASE + 5)
#define CM_ERROR_NETWORK_CONNECT_TIMEOUT (CM_ERROR_NETWORK_BASE + 6)
// The peer's host name could not be resolved.
#define CM_ERROR_NETWORK_DNS_FAILURE (CM_ERROR_NETWORK_BASE + 7)
// The proxy or server answered 501, 502, 503 or 505.
#define CM_ERROR_NETWORK_PROXY_SERVER_ERROR (CM_ERROR_NETWORK_BASE + 8)
// The old link was closed for a reconnection.
#define CM_ERROR_NETWORK_RECONNECT_CLOSE (CM_ERROR_NETWORK_BASE + 11)
// A resumed connection cannot continue.
#define CM_ERROR_NETWORK_RESUME_FAILED (CM_ERROR_NETWORK_BASE + 12)
// No user data to send first, or a wrong connection type in a connect response.
#define CM_ERROR_NETWORK_NO_USER_DATA (CM_ERROR_NETWORK_BASE + 13)
// The link was reset too often.
#define CM_ERROR_NETWORK_RESET_TOO_OFTEN (CM_ERROR_NETWORK_BASE + 17)
// An undecodable package stream.
#define CM_ERROR_NETWORK_INVALID_PDU (CM_ERROR_NETWORK_BASE + 18)
// Proxy credentials refused with no request left.
#define CM_ERROR_NETWORK_PROXY_AUTH_FAILED (CM_ERROR_NETWORK_BASE + 19)
// The host cancelled a proxy credential prompt.
#define CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED (CM_ERROR_NETWORK_BASE + 20)
// No usable proxy for the destination; the caller may connect directly.
#define CM_ERROR_NETWORK_NO_PROXY (CM_ERROR_NETWORK_BASE + 21)
// The server asks for a reconnection.
#define CM_ERROR_NETWORK_SERVER_RECONNECT (CM_ERROR_NETWORK_BASE + 22)
// An HTTP answer's body is larger than its channel collects.
#define CM_ERROR_NETWORK_ANSWER_TOO_LARGE (CM_ERROR_NETWORK_BASE + 23)

// Option codes of ICmTransport::SetOption and GetOption; the argument always
// points at the value. Codes 108 to 110 and 112 have two names each.
#define CM_OPT_TRANSPORT_FIO_NREAD 101
#define CM_OPT_TRANSPORT_FD 103
#define CM_OPT_TRANSPORT_LOCAL_ADDR 104
#define CM_OPT_TRANSPORT_PEER_ADDR 105
#define CM_OPT_TRANSPORT_SOCK_ALIVE 106
#define CM_OPT_TRANSPORT_TRAN_TYPE 107
#define CM_OPT_TRANSPORT_KEEPALIVE 108
#define CM_OPT_TRANSPORT_TCP_KEEPALIVE CM_OPT_TRANSPORT_KEEPALIVE
#define CM_OPT_TRANSPORT_RCV_BUF_LEN 109
#define CM_OPT_TRANSPORT_SOCK_RCVBUF CM_OPT_TRANSPORT_RCV_BUF_LEN
#define CM_OPT_TRANSPORT_SND_BUF_LEN 110
#define CM_OPT_TRANSPORT_SOCK_SNDBUF CM_OPT_TRANSPORT_SND_BUF_LEN
#define CM_OPT_TRANSPORT_ACTUAL 112
#define CM_OPT_TRANSPORT_ACTUAL_TRANSPORT CM_OPT_TRANSPORT_ACTUAL
#define CM_OPT_TRANSPORT_TOS 113
#define CM_OPT_TRANSPORT_PKG_NEED_KEEPALIVE 131
#define CM_OPT_TRANSPORT_SEND_BUF_LEN 132
#define CM_OPT_TRANSPORT_PKG_NEED_BUF 133
#define CM_OPT_TRANSPORT_KEEPALIVE_INTERVAL 134
#define CM_OPT_TRANSPORT_DISABLE_KEEPALIVE 135
#define CM_OPT_TRANSPORT_SERVER_UNAVAIL_TIMEOUT 140
#define CM_OPT_TRANSPORT_TCP_NEGATIVE_LEN 141
#define CM_OPT_TRANSPORT_MAX_DELAY 142
#define CM_OPT_TRANSPORT_ENABLE_CRC 143
#define CM_OPT_TRANSPORT_CRC_KEY 144
#define CM_OPT_TRANSPORT_CRC_IV 145
#define CM_OPT_HTTP_HEAD_NO_CONTENT_LENGTH 311
#define CM_OPT_HTTP_SKIP_CONTENT_LENGTH 312
#define CM_OPT_HTTP_APPEND_FOR_EACH 313
#define CM_OPT_HTTP_LOCK_ADDRESS 315
// DWORD: the largest response body an HTTP client channel collects (1 MiB
// unless set); a longer one fails the response with
// CM_ERROR_NETWORK_ANSWER_TOO_LARGE.
#define CM_OPT_HTTP_MAX_BODY_LEN 316

// Passed with every send: bytes the send handed to the network, and a
// priority that only the package connections read.
class CM_OS_EXPORT CCmTransportParameter
{
public:
    explicit CCmTransportParameter(CCmConnectionManager::CPriority aPriority)
        : m_dwHaveSent(0), m_Priority(aPriority)
    {
    }

    DWORD m_dwHaveSent;
    CCmConnectionManager::CPriority m_Priority;
};

class CM_OS_EXPORT ICmAcceptorConnectorId : public ICmReferenceControl
{
public:
    // TRUE for connectors, so a sink can tell the kind of its requester.
    virtual BOOL IsConnector() = 0;
};

class CM_OS_EXPORT ICmAcceptorConnectorSink
{
public:
    // aReason 0 with a connected transport that is not open yet (the sink
    // that keeps it takes a reference and opens it), else a failure code
    // with a null transport. Comes at most once per connect, never inside it.
    virtual void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) = 0;

    virtual ~ICmAcceptorConnectorSink() {}
};

class CM_OS_EXPORT ICmConnector : public ICmAcceptorConnectorId
{
public:
    // aTimeout (null: no limit) bounds the attempt; aAddrLocal (null: any)
    // is the local address to bind.
    virtual void AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer,
                             CCmTimeValue* aTimeout = nullptr, CCmInetAddr* aAddrLocal = nullptr) = 0;
    // No indication follows.
    virtual void CancelConnect(CmResult aReason = CM_OK) = 0;
};

class CM_OS_EXPORT ICmDetectionConnector : public ICmConnector
{
public:
    // A candidate started aTimeDelay after the start (null or zero: at once).
    virtual CmResult AddConnection(DWORD aType, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeDelay = nullptr) = 0;
    // The first candidate that connects is reported; the others are cancelled.
    virtual void StartDetectionConnect(ICmAcceptorConnectorSink* aSink, CCmTimeValue* aTimeout = nullptr) = 0;
};

// The listening counterpart; the system only makes outgoing connections.
class CM_OS_EXPORT ICmAcceptor : public ICmAcceptorConnectorId
{
public:
    virtual CmResult StartListen(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrListen, int aReserved) = 0;
    virtual CmResult StopListen(CmResult aReason) = 0;
    virtual CmResult SetOption(DWORD aCommand, void* aArg) = 0;
    virtual CmResult GetOption(DWORD aCommand, void* aArg) = 0;
};

// A send result that asks the sender to wait for OnSend, not a failure.
inline bool CmIsSendPending(CmResult aResult)
{
    return aResult == CM_ERROR_PARTIAL_DATA || aResult == CM_ERROR_WOULD_BLOCK;
}

class CM_OS_EXPORT ICmTransportSink
{
public:
    // The block belongs to the transport and is valid only during the call;
    // a sink that keeps data duplicates it.
    virtual void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) = 0;
    // The transport takes data again after a CM_ERROR_PARTIAL_DATA (or the
    // CM_ERROR_WOULD_BLOCK of a connection whose own buffer is full).
    virtual void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) = 0;
    // The connection ended without Disconnect; the transport has forgotten
    // the sink already and calls it no more.
    virtual void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) = 0;

    virtual ~ICmTransportSink() {}
};

class CM_OS_EXPORT ICmTransport : public ICmReferenceControl
{
public:
    // CM_ERROR_INVALID_ARG for null; on an open transport only the sink is replaced.
    virtual CmResult OpenWithSink(ICmTransportSink* aSink) = 0;
    virtual ICmTransportSink* GetSink() = 0;
    // 0 when the whole chain was taken; CM_ERROR_PARTIAL_DATA when not all
    // of it was, be it part or none (the read position stands on the first
    // byte not taken; m_dwHaveSent tells how much went): OnSend follows;
    // CM_ERROR_NOT_INITIALIZED without a socket;
    // CM_ERROR_NETWORK_SOCKET_ERROR on a socket failure.
    virtual CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) = 0;
    virtual CmResult SetOption(DWORD aCommand, void* aArg) = 0;
    virtual CmResult GetOption(DWORD aCommand, void* aArg) = 0;
    // Closes and forgets the sink; no OnDisconnect follows.
    virtual CmResult Disconnect(CmResult aReason) = 0;
};

// The inner connector of the TCP, UDP, proxy and TLS connections; its owner
// creates and deletes it and hears the outcome through its own
// OnConnectIndication, with this connector as the id.
class CM_OS_EXPORT ACmConnectorInternal
{
public:
    // -1: failed at once, nothing is reported later; CM_ERROR_NETWORK_NO_PROXY:
    // no proxy for a proxy connector; any other value: under way.
    virtual int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) = 0;
    // Abandons the attempt; nothing is reported afterwards.
    virtual int Close(CmResult aReason = CM_OK) = 0;

    virtual ~ACmConnectorInternal() {}
};
