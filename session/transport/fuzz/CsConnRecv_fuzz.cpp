// Fuzzes the receive loop of a reliable connection that is past its
// handshake: the first byte picks the role, the header mask, whether data
// headers carry an ACK and whether a send buffer is used, the second the
// chunk size, the rest arrives in chunks of that size. Bad input may only end
// the connection as undecodable (20018) or not allowed (10009), a disconnect
// packet ends it with its own reason, and the receive buffer never holds more
// than one largest packet plus one chunk.
#include <cstdint>
#include <cstdlib>

#include "session/transport/CsConn.h"
#include "session/transport/fuzz/CsFuzzTransport.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"

namespace {

class CsConnFuzzSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        m_qwBytes += aData.GetChainedLength();
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult, ICmTransport*) override {}
    uint64_t m_qwBytes = 0;
};

class CsConnFuzz : public CCsConn
{
public:
    CsConnFuzz(uint8_t aMode) : CCsConn((aMode & 0x40) ? 65536 : 0)
    {
        m_byInstanceType = (aMode & 0x20) ? SERVER_INSTANCE : CLIENT_INSTANCE;
        m_cType = CTYPE_PDU_RELIABLE;
        m_bPDUNeedACK = (aMode & 0x10) ? TRUE : FALSE;
        m_pITransport = &m_Transport;
        m_cBaseType = 1;
        m_dwCRCFlags = aMode & 0x0F;
        CCmString key(16, 'k');
        SetOption(CM_OPT_TRANSPORT_CRC_KEY, &key);
        SetCurrStatus(STATUS_DATA_CAN_SEND);
        OpenWithSink(&m_Sink);
    }
    ~CsConnFuzz() override { Reset(); }

    void OnDisconnect(CmResult aReason, ICmTransport*) override
    {
        if (!m_bNormalDisconn && aReason != CM_ERROR_NETWORK_INVALID_PDU && aReason != CM_ERROR_NOT_AVAILABLE)
            abort();
        m_bEnded = true;
    }
    void OnConnectIndication(CmResult, ICmTransport*, ICmAcceptorConnectorId*) override {}

    DWORD Buffered() const { return m_pmbLocData ? m_pmbLocData->GetChainedLength() : 0; }

    CsFuzzTransport m_Transport;
    CsConnFuzzSink m_Sink;
    bool m_bEnded = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 3 || aSize > (1 << 21))
        return 0;
    CsConnFuzz conn(aData[0]);
    const size_t chunk = aData[1] ? aData[1] : 4096;
    for (size_t pos = 2; pos < aSize && !conn.m_bEnded; pos += chunk) {
        const DWORD len = static_cast<DWORD>(aSize - pos < chunk ? aSize - pos : chunk);
        CCmMessageBlock mb(len, reinterpret_cast<const char*>(aData + pos), 0, len);
        conn.OnReceive(mb, &conn.m_Transport);
        if (!conn.m_bEnded && conn.Buffered() > CCsConn::kMaxPDULen + len)
            abort();
    }
    return 0;
}
