// Fuzzes the framing of the length packages: the first byte is the chunk
// size, the rest arrives in chunks of that size. Every message handed up is
// whole (1 byte to 16 MiB), a bad length may only end the connection as
// undecodable (20018), and what is kept between chunks never exceeds one
// largest message, its length and one chunk.
#include <cstdint>
#include <cstdlib>

#include "session/transport/CsLenPkg.h"
#include "session/transport/fuzz/CsFuzzTransport.h"
#include "toolkit/CmMessageBlock.h"

namespace {

class CsLenPkgFuzzSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        const DWORD len = aData.GetChainedLength();
        if (len == 0 || len > CLenPkgConn::kMaxMessageLen)
            abort();
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult aReason, ICmTransport*) override
    {
        if (aReason != CM_ERROR_NETWORK_INVALID_PDU)
            abort();
        m_bEnded = true;
    }
    bool m_bEnded = false;
};

class CsLenPkgFuzz : public CLenPkgConn
{
public:
    CsLenPkgFuzz()
    {
        m_pITransport = &m_Transport;
        SetCurrStatus(STATUS_DATA_CAN_SEND);
        OpenWithSink(&m_Sink);
    }
    ~CsLenPkgFuzz() override { Reset(); }

    DWORD Kept() const { return m_pmbLastGet ? m_pmbLastGet->GetChainedLength() : 0; }

    CsFuzzTransport m_Transport;
    CsLenPkgFuzzSink m_Sink;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 2 || aSize > (1 << 21))
        return 0;
    CsLenPkgFuzz conn;
    const size_t chunk = aData[0] ? aData[0] : 4096;
    for (size_t pos = 1; pos < aSize && !conn.m_Sink.m_bEnded; pos += chunk) {
        const DWORD len = static_cast<DWORD>(aSize - pos < chunk ? aSize - pos : chunk);
        CCmMessageBlock mb(len, reinterpret_cast<const char*>(aData + pos), 0, len);
        conn.OnReceive(mb, &conn.m_Transport);
        if (conn.Kept() > CLenPkgConn::kMaxMessageLen + 4 + len)
            abort();
    }
    return 0;
}
