// Fuzzes what a package client receives: the first byte picks the state
// (waiting for the connect response or connected), whether the send buffer
// mode is on and the header mask; the second the chunk size; the rest
// arrives in chunks of that size. Nothing may crash or grow without bound:
// the receive buffer never holds more than one largest packet and a chunk.
#include <cstdint>
#include <cstdlib>

#include "session/transport/CsPkgConn.h"
#include "session/transport/fuzz/CsFuzzTransport.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"

namespace {

class CsPkgFuzzSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        if (aData.GetChainedLength() > CCsConn::kMaxPDULen)
            abort();
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult, ICmTransport*) override { m_bEnded = true; }
    bool m_bEnded = false;
};

class CsPkgConnFuzz : public CPkgConnClient
{
public:
    explicit CsPkgConnFuzz(uint8_t aMode)
    {
        m_Timer.Cancel();
        m_pITransport = &m_Transport;
        m_cBaseType = 1;
        m_bPkgNeedBuf = (aMode & 0x40) ? TRUE : FALSE;
        m_dwCRCFlags = aMode & 0x0F;
        CCmString key(16, 'k');
        SetOption(CM_OPT_TRANSPORT_CRC_KEY, &key);
        SetCurrStatus((aMode & 0x80) ? STATUS_DATA_CAN_SEND : STATUS_CONNECTED);
        OpenWithSink(&m_Sink);
    }
    ~CsPkgConnFuzz() override
    {
        m_Timer.Cancel();
        m_HandleTimer.Cancel();
        Reset();
    }

    DWORD Buffered() const { return m_pmbLocData ? m_pmbLocData->GetChainedLength() : 0; }
    bool Ended() const { return m_Sink.m_bEnded || m_wStatus == STATUS_UNCONNECTED; }

    CsFuzzTransport m_Transport;
    CsPkgFuzzSink m_Sink;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 3 || aSize > (1 << 21))
        return 0;
    CsPkgConnFuzz conn(aData[0]);
    const size_t chunk = aData[1] ? aData[1] : 4096;
    for (size_t pos = 2; pos < aSize && !conn.Ended(); pos += chunk) {
        const DWORD len = static_cast<DWORD>(aSize - pos < chunk ? aSize - pos : chunk);
        CCmMessageBlock mb(len, reinterpret_cast<const char*>(aData + pos), 0, len);
        conn.OnReceive(mb, &conn.m_Transport);
        if (!conn.Ended() && conn.Buffered() > CCsConn::kMaxPDULen + len)
            abort();
    }
    return 0;
}
