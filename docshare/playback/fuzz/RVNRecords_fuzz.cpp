// Blocks of recorded records from arbitrary bytes: index records through the
// parser into interpreters (all freed again), the same bytes as cache index
// records, and every index record that reads is written and read back alike.
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/playback/RVNRecords.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sink : CPDRvnApp {
    uint32_t nCount = 0;
    uint32_t OnIntp(CPDPduIntp* p, int32_t)
    {
        if (p->GetPduSize() && !p->GetPduBytes())
            abort();
        ++nCount;
        delete p;
        return 0;
    }
    uint32_t OnCache(CRVNCacheIndexRecord&, int32_t)
    {
        ++nCount;
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    Sink sink;
    {
        CPDMemArchive ar(p, uint32_t(size), 0);
        auto op = PDMakeRvnOp<CPDPduIntp*, Sink, &Sink::OnIntp>(sink, 0);
        CPDRvnParser<CPDPduIntp*>().Parse(ar, op);
        // Every record takes at least its 14 header bytes.
        if (sink.nCount > size / 14)
            abort();
    }
    {
        sink.nCount = 0;
        CPDMemArchive ar(p, uint32_t(size), 0);
        auto op = PDMakeRvnOp<CRVNCacheIndexRecord&, Sink, &Sink::OnCache>(sink, 0);
        CPDRvnParser<CRVNCacheIndexRecord&>().Parse(ar, op);
        if (sink.nCount > size / 16)
            abort();
    }
    // Record by record: what reads writes back, and that reads the same.
    CPDMemArchive ar(p, uint32_t(size), 0);
    CRVNIndexRecord rec;
    while (uint32_t(ar.Tell()) < size) {
        const int32_t nAt = ar.Tell();
        if (rec.SerializeFrom(ar)) {
            CRVNPayLoad& pl = rec.m_oPayLoad;
            pl.m_oData.Attach(pl.m_oData.GetMem(), pl.m_oData.GetSize(), 1);
            CPDMemArchive out;
            if (!rec.SerializeTo(out))
                abort();
            CPDMemArchive in(out.GetBuffer(), out.GetArchiveSize(), 0);
            CRVNIndexRecord back;
            if (!back.SerializeFrom(in) || uint32_t(in.Tell()) != out.GetArchiveSize() ||
                back.m_nTimeStamp != rec.m_nTimeStamp || back.m_oPayLoad.m_strToc != pl.m_strToc ||
                back.m_oPayLoad.m_oData.GetSize() != pl.m_oData.GetSize() ||
                (pl.m_oData.GetSize() &&
                 std::memcmp(back.m_oPayLoad.m_oData.GetMem(), pl.m_oData.GetMem(), pl.m_oData.GetSize()) != 0))
                abort();
            back.m_oPayLoad.m_oData.Attach(back.m_oPayLoad.m_oData.GetMem(), back.m_oPayLoad.m_oData.GetSize(), 1);
        }
        if (ar.Tell() <= nAt)
            break;
    }
    return 0;
}
