// Fakes under the package connections: a base connector whose outcome the
// test gives, and a base transport that records what it is sent and lets
// the test feed bytes, take a limited amount per send, or lose the link.
// Used on the network thread, where the connections' timers run.
#pragma once

#include <string>
#include <vector>

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTimeValue.h"

class CPkgFakeTransport : public ICmTransport
{
public:
    explicit CPkgFakeTransport(DWORD aType = 1) : m_dwType(aType) {}

    // Owned by the test: counted, never deleted.
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; }
    CmResult OpenWithSink(ICmTransportSink* aSink) override
    {
        m_pSink = aSink;
        return CM_OK;
    }
    ICmTransportSink* GetSink() override { return m_pSink; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* = nullptr) override
    {
        ++m_nSendCalls;
        if (m_bClosed)
            return CM_ERROR_NOT_INITIALIZED;
        const DWORD len = aData.GetChainedLength();
        const DWORD take = (m_nTake < 0 || static_cast<DWORD>(m_nTake) >= len) ? len : static_cast<DWORD>(m_nTake);
        m_strSent += aData.FlattenChained().substr(0, take);
        aData.AdvanceChainedReadPtr(take);
        if (m_nTake >= 0)
            m_nTake -= static_cast<long>(take);
        return take == len ? CM_OK : CM_ERROR_PARTIAL_DATA;
    }
    CmResult SetOption(DWORD aCommand, void*) override
    {
        m_vecSetOptions.push_back(aCommand);
        return CM_OK;
    }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand == CM_OPT_TRANSPORT_TRAN_TYPE) {
            *static_cast<DWORD*>(aArg) = m_dwType;
            return CM_OK;
        }
        if (aCommand == CM_OPT_TRANSPORT_SOCK_ALIVE) {
            *static_cast<BOOL*>(aArg) = m_bAlive;
            return CM_OK;
        }
        return CM_ERROR_NOT_IMPLEMENTED;
    }
    CmResult Disconnect(CmResult aReason) override
    {
        m_vecDisconnects.push_back(aReason);
        const bool bWasClosed = m_bClosed;
        m_bClosed = true;
        m_pSink = nullptr;
        return bWasClosed ? CM_ERROR_NETWORK_SOCKET_CLOSE : m_nCloseResult;
    }

    void Feed(const std::string& aBytes)
    {
        CCmMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), 0, static_cast<DWORD>(aBytes.size()));
        if (m_pSink)
            m_pSink->OnReceive(mb, this);
    }
    void Writable()
    {
        m_nTake = -1;
        if (m_pSink)
            m_pSink->OnSend(this);
    }
    void Lose(CmResult aReason = CM_ERROR_NETWORK_SOCKET_ERROR)
    {
        ICmTransportSink* pSink = m_pSink;
        m_pSink = nullptr;
        m_bClosed = true;
        if (pSink)
            pSink->OnDisconnect(aReason, this);
    }

    DWORD m_dwType;
    BOOL m_bAlive = TRUE;
    long m_nTake = -1;
    bool m_bClosed = false;
    // What the first Disconnect answers.
    CmResult m_nCloseResult = CM_OK;
    int m_nRefs = 0;
    // Every SendData, also those refused on a closed link.
    int m_nSendCalls = 0;
    ICmTransportSink* m_pSink = nullptr;
    std::string m_strSent;
    std::vector<CmResult> m_vecDisconnects;
    std::vector<DWORD> m_vecSetOptions;
};

class CPkgFakeConnector : public ICmConnector
{
public:
    DWORD AddReference() override { return ++m_nRefs; }
    DWORD ReleaseReference() override { return --m_nRefs; }
    BOOL IsConnector() override { return TRUE; }
    void AsycConnect(ICmAcceptorConnectorSink* aSink, const CCmInetAddr& aAddrPeer, CCmTimeValue* aTimeout = nullptr,
                     CCmInetAddr* = nullptr) override
    {
        m_pSink = aSink;
        m_Addr = aAddrPeer;
        m_nTimeoutMs = aTimeout ? aTimeout->GetTotalInMsec() : -1;
        ++m_nConnects;
    }
    void CancelConnect(CmResult) override { ++m_nCancels; }

    // The outcome of the last AsycConnect.
    void Indicate(CmResult aReason, ICmTransport* aTrpt)
    {
        ICmAcceptorConnectorSink* pSink = m_pSink;
        m_pSink = nullptr;
        if (pSink)
            pSink->OnConnectIndication(aReason, aTrpt, this);
    }

    int m_nRefs = 0;
    int m_nConnects = 0;
    int m_nCancels = 0;
    int m_nTimeoutMs = -1;
    CCmInetAddr m_Addr;
    ICmAcceptorConnectorSink* m_pSink = nullptr;
};

inline std::string PkgBe16(WORD v)
{
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string PkgBe32(DWORD v)
{
    return PkgBe16(static_cast<WORD>(v >> 16)) + PkgBe16(static_cast<WORD>(v));
}

// Connect request or response: type, ACK, channel, connection type.
inline std::string PkgConnPdu(char aType, DWORD aAck, WORD aChannel, char aConnType)
{
    return std::string(1, aType) + PkgBe32(aAck) + PkgBe16(aChannel) + std::string(1, aConnType);
}

inline std::string PkgDisconnPdu(WORD aReason)
{
    return std::string(1, '\x03') + PkgBe16(aReason);
}

// A data packet in the long form, with or without the ACK field.
inline std::string PkgDataPdu(const std::string& aPayload, bool aWithAck, DWORD aAck = 0)
{
    return std::string(1, '\x06') + (aWithAck ? PkgBe32(aAck) : std::string()) +
           PkgBe32(static_cast<DWORD>(aPayload.size())) + aPayload;
}
