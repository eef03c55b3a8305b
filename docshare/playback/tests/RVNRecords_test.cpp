// Recorded document-share records: the byte layout of what is written, the
// interpreter each PDU type and action makes, damaged blocks (every good
// record still read, the bad ones dropped without a leak) and replay into a
// document view.
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/playback/tests/FakeDocView.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

void U8(Bytes& b, uint8_t v) { b.push_back(v); }
void U16(Bytes& b, uint16_t v)
{
    for (int i = 0; i < 2; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void U32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// One index record written by hand. nSizeDelta changes the payload's size
// field, nTail adds bytes the fields do not use, the counts can be forced.
struct RecordSpec {
    uint32_t nTime = 1000;
    uint8_t nEvent = 0;
    std::string strToc;
    uint8_t nType = 99;
    Bytes data = {0xAA};
    int32_t nSizeDelta = 0;
    uint32_t nTail = 0;
    bool bTocCount = false;
    int32_t nTocCount = 0;
    bool bDataCount = false;
    int32_t nDataCount = 0;
};

Bytes Record(const RecordSpec& s)
{
    Bytes p;
    U8(p, s.nEvent);
    U32(p, s.bTocCount ? uint32_t(s.nTocCount) : uint32_t(s.strToc.size()));
    p.insert(p.end(), s.strToc.begin(), s.strToc.end());
    U8(p, s.nType);
    U8(p, 5);                  // flag
    U32(p, 7);                 // document
    U32(p, 3);                 // page
    U32(p, 11);                // param 0
    U32(p, 12);                // param 1
    U32(p, 13);                // param 2
    U32(p, s.bDataCount ? uint32_t(s.nDataCount) : uint32_t(s.data.size()));
    p.insert(p.end(), s.data.begin(), s.data.end());
    p.insert(p.end(), s.nTail, 0xEE);
    const uint32_t nPayload = uint32_t(p.size()) + 4;
    Bytes r;
    U32(r, 14 + nPayload);
    U32(r, 0xFFFFFFFF);
    U16(r, 8);
    U32(r, s.nTime);
    U32(r, uint32_t(int64_t(nPayload) + s.nSizeDelta));
    r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Collects what the parser hands over, taking the interpreters.
struct Collector : CPDRvnApp {
    std::vector<std::unique_ptr<CPDPduIntp>> intps;
    std::vector<CRVNCacheIndexRecord> caches;
    int32_t nLastParam = 0;
    uint32_t OnIntp(CPDPduIntp* p, int32_t n)
    {
        intps.emplace_back(p);
        nLastParam = n;
        return 0;
    }
    uint32_t OnCache(CRVNCacheIndexRecord& r, int32_t n)
    {
        caches.push_back(r);
        nLastParam = n;
        return 0;
    }
};

std::vector<uint32_t> ParseTimes(Bytes bytes, Collector& c)
{
    CPDMemArchive ar(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), 0);
    auto op = PDMakeRvnOp<CPDPduIntp*, Collector, &Collector::OnIntp>(c, 42);
    CPDRvnParser<CPDPduIntp*>().Parse(ar, op);
    std::vector<uint32_t> times;
    for (auto& p : c.intps)
        times.push_back(p->GetTime());
    return times;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& b : parts)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

RecordSpec At(uint32_t t)
{
    RecordSpec s;
    s.nTime = t;
    return s;
}

TEST(RVNRecords, WrittenRecordHasTheLayoutAndSizes)
{
    CRVNIndexRecord rec;
    rec.m_nTimeStamp = 0x01020304;
    rec.m_oPayLoad.m_nEventType = 21;
    rec.m_oPayLoad.m_strToc = CTocString("abc");
    rec.m_oPayLoad.m_nType = 3;
    rec.m_oPayLoad.m_nFlag = 1;
    rec.m_oPayLoad.m_nDocID = 0x10;
    rec.m_oPayLoad.m_nPageID = 0x20;
    uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    rec.m_oPayLoad.m_oData.Attach(data, 10, 0);
    CPDMemArchive ar;
    ASSERT_TRUE(rec.SerializeTo(ar));
    EXPECT_EQ(rec.m_oPayLoad.m_nSize, 48u);
    EXPECT_EQ(rec.m_nLength, 62u);
    // length, offset (unset), flag (unset), time; then the payload.
    constexpr uint8_t kExpected[62] = {
        62, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 4, 3, 2, 1,
        48, 0, 0, 0, 21, 3, 0, 0, 0, 'a', 'b', 'c', 3, 1,
        0x10, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        10, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(ar.GetArchiveSize(), 62u);
    EXPECT_EQ(std::memcmp(ar.GetBuffer(), kExpected, 62), 0);
    EXPECT_EQ(rec.m_oPayLoad.GetHdrSize(), 34u);

    // Read back: every field, the data unowned by the payload.
    CPDMemArchive in(ar.GetBuffer(), ar.GetArchiveSize(), 0);
    CRVNIndexRecord back;
    ASSERT_TRUE(back.SerializeFrom(in));
    EXPECT_EQ(in.Tell(), 62);
    EXPECT_EQ(back.m_nTimeStamp, 0x01020304u);
    EXPECT_EQ(back.m_oPayLoad.m_strToc, "abc");
    EXPECT_EQ(back.m_oPayLoad.m_nPageID, 0x20u);
    ASSERT_EQ(back.m_oPayLoad.m_oData.GetSize(), 10u);
    EXPECT_EQ(std::memcmp(back.m_oPayLoad.m_oData.GetMem(), data, 10), 0);
    EXPECT_EQ(back.m_oPayLoad.m_oData.m_bOwn, 0);
    PDFreeMem(back.m_oPayLoad.m_oData.GetMem());
}

TEST(RVNRecords, DamagedBlocksKeepEveryGoodRecord)
{
    RecordSpec shortSize = At(2);
    shortSize.nSizeDelta = -1;
    RecordSpec tail = At(2);
    tail.nTail = 6;
    RecordSpec negToc = At(2);
    negToc.bTocCount = true;
    negToc.nTocCount = -1;
    RecordSpec negData = At(2);
    negData.bDataCount = true;
    negData.nDataCount = -5;
    RecordSpec hugeToc = At(2);
    hugeToc.bTocCount = true;
    hugeToc.nTocCount = 0x7FFFFFFF;
    RecordSpec hugeData = At(2);
    hugeData.bDataCount = true;
    hugeData.nDataCount = 0x7FFFFFF0;
    // A data count reaching into the next record must not swallow it.
    RecordSpec overrun = At(2);
    overrun.bDataCount = true;
    overrun.nDataCount = 30;
    RecordSpec noPdu = At(2);
    noPdu.nType = 5;
    RecordSpec empty = At(2);
    empty.data.clear();
    Bytes tinyLength = Record(At(2));
    tinyLength[0] = 3;  // shorter than its own header
    Bytes tinyPayload;
    U32(tinyPayload, 14 + 8);
    U32(tinyPayload, 0);
    U16(tinyPayload, 8);
    U32(tinyPayload, 2);
    U32(tinyPayload, 8);  // a payload of 8 bytes: less than its fields
    U32(tinyPayload, 0);

    struct Case {
        const char* name;
        Bytes block;
        std::vector<uint32_t> times;
    } const kCases[] = {
        {"nothing", {}, {}},
        {"clean", Join({Record(At(1)), Record(At(2)), Record(At(3))}), {1, 2, 3}},
        {"size field one short", Join({Record(At(1)), Record(shortSize), Record(At(3))}), {1, 3}},
        {"six unused bytes", Join({Record(At(1)), Record(tail), Record(At(3))}), {1, 2, 3}},
        {"negative text count", Join({Record(At(1)), Record(negToc), Record(At(3))}), {1, 3}},
        {"negative data count", Join({Record(At(1)), Record(negData), Record(At(3))}), {1, 3}},
        {"text count of 2 GiB", Join({Record(At(1)), Record(hugeToc), Record(At(3))}), {1, 3}},
        {"data count of 2 GiB", Join({Record(At(1)), Record(hugeData), Record(At(3))}), {1, 3}},
        {"data count past its record", Join({Record(At(1)), Record(overrun), Record(At(3))}), {1, 3}},
        {"type without interpreter", Join({Record(At(1)), Record(noPdu), Record(At(3))}), {1, 3}},
        {"no data", Join({Record(empty)}), {2}},
        // Read on behind its header: the payload's size field, taken as a
        // record length, ends where the damaged record did.
        {"length below the header", Join({tinyLength, Record(At(3))}), {3}},
        {"payload below its fields", Join({Record(At(1)), tinyPayload, Record(At(3))}), {1, 3}},
        {"cut header", Join({Record(At(1)), Bytes{1, 2, 3, 4, 5}}), {1}},
        {"cut payload",
         [] {
             Bytes b = Join({Record(At(1)), Record(At(2))});
             b.resize(b.size() - 3);
             return b;
         }(),
         {1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Collector col;
        EXPECT_EQ(ParseTimes(c.block, col), c.times);
        if (!c.times.empty()) {
            EXPECT_EQ(col.nLastParam, 42);
        }
    }
}

// While the function level of the module's trace is on (its settings turn it
// on; off, the records' reads and writes write nothing there).
class PDFunctionTrace {
public:
    PDFunctionTrace() : m_bWas(g_traceMapEntryZivArirad[PD_TRACE_FUNCTION].m_bEnable)
    {
        g_traceMapEntryZivArirad[PD_TRACE_FUNCTION].m_bEnable = 1;
    }
    ~PDFunctionTrace() { g_traceMapEntryZivArirad[PD_TRACE_FUNCTION].m_bEnable = m_bWas; }

private:
    int m_bWas;
};

std::string Hex(const std::string& s)
{
    return OXTestHex(s.data(), s.size());
}

std::string Address(const void* p)
{
    char ach[32];
    std::snprintf(ach, sizeof(ach), "%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return ach;
}

// The lines of the records' reads and writes, and of what goes wrong in
// them, in the module's trace as the records write them.
TEST(RVNRecords, ReadsAndWritesAreTraced)
{
    std::vector<std::string> want;
    std::vector<std::string> unwanted;
    {
        PDFunctionTrace on;
        // A clean record: its text and its data.
        RecordSpec clean = At(5);
        clean.strToc = "abc";
        clean.nEvent = 21;
        clean.nType = 3;
        clean.data = {1, 2, 3, 4};
        const Bytes b = Record(clean);
        CPDMemArchive in(const_cast<uint8_t*>(b.data()), uint32_t(b.size()), 0);
        CRVNIndexRecord rec;
        ASSERT_TRUE(rec.SerializeFrom(in));
        want.push_back("<Rvn2>CTocString::Read,nSize =3\n");
        want.push_back("<Rvn2>CRvnMemPtrT::SerializeFrom,m_nMemLen = 4,m_pMem=" + Address(rec.m_oPayLoad.m_oData.GetMem()) +
                       " \n");
        PDFreeMem(rec.m_oPayLoad.m_oData.GetMem());
        // A record whose text count is negative.
        RecordSpec negToc = At(6);
        negToc.nEvent = 18;
        negToc.bTocCount = true;
        negToc.nTocCount = -1;
        const Bytes bt = Record(negToc);
        CPDMemArchive inToc(const_cast<uint8_t*>(bt.data()), uint32_t(bt.size()), 0);
        EXPECT_FALSE(rec.SerializeFrom(inToc));
        want.push_back("<Rvn2>CTocString::Read,error,nSize =-1\n");
        want.push_back("<Rvn2> CRVNPayLoad::SerializeFrom,m_strToc read error,m_nSize=" +
                       std::to_string(bt.size() - 14) + ",m_nEventType=18");
        // A record whose data count is negative, at the block's offset 14.
        RecordSpec negData = At(7);
        negData.nEvent = 200;
        negData.nType = 3;
        negData.data.clear();
        negData.bDataCount = true;
        negData.nDataCount = -5;
        const Bytes bd = Join({Record(At(1)), Record(negData)});
        CPDMemArchive inData(const_cast<uint8_t*>(bd.data()), uint32_t(bd.size()), 0);
        ASSERT_TRUE(rec.SerializeFrom(inData));
        PDFreeMem(rec.m_oPayLoad.m_oData.GetMem());
        const int nBegin = int(inData.Tell()) + 14;
        EXPECT_FALSE(rec.SerializeFrom(inData));
        want.push_back("<Rvn2>CRvnMemPtrT::SerializeFrom,error,m_nMemLen = -5,m_pMem=0 \n");
        want.push_back("<Rvn2> CRVNPayLoad::SerializeFrom error,nBeginPos=" + std::to_string(nBegin) +
                       ",cur Pos=" + std::to_string(nBegin + 35) + ",m_nSize=35,m_nType=PD_PDU_TYPE_PAGE,"
                       "m_nEventType=200,m_nDocID=7,m_nPageID=3");
        // Six bytes past the fields: passed over, the record kept.
        RecordSpec tail = At(8);
        tail.nEvent = 21;
        tail.nType = 99;
        tail.nTail = 6;
        const Bytes bl = Record(tail);
        CPDMemArchive inTail(const_cast<uint8_t*>(bl.data()), uint32_t(bl.size()), 0);
        ASSERT_TRUE(rec.SerializeFrom(inTail));
        PDFreeMem(rec.m_oPayLoad.m_oData.GetMem());
        want.push_back("<Rvn2> CRVNPayLoad::SerializeFrom error,nBeginPos=14,cur Pos=" + std::to_string(bl.size()) +
                       ",m_nSize=" + std::to_string(bl.size() - 14) +
                       ",m_nType=99,m_nEventType=RVN_EVENTTYPE_PD_PAGE_NEW,m_nDocID=7,m_nPageID=3");

        // Writing: a text, an empty text, the data and the payload.
        CRVNIndexRecord out;
        out.m_oPayLoad.m_nEventType = 21;
        out.m_oPayLoad.m_strToc = CTocString("abc");
        out.m_oPayLoad.m_nType = 3;
        out.m_oPayLoad.m_nDocID = 0x80000001;
        out.m_oPayLoad.m_nPageID = 2;
        uint8_t data[10] = {};
        out.m_oPayLoad.m_oData.Attach(data, 10, 0);
        char achLow[16];
        std::snprintf(achLow, sizeof(achLow), "%x", unsigned(reinterpret_cast<uintptr_t>(data)));
        want.push_back(std::string("<Rvn2>CRvnMemPtrT::Attach,pData = ") + achLow + ",nSize = 10,bOwner =0 \n");
        CPDMemArchive ar;
        ASSERT_TRUE(out.SerializeTo(ar));
        want.push_back("<Rvn2>CTocString::Write,nSize = 3,pData=" + Address(out.m_oPayLoad.m_strToc.data()) + " \n");
        want.push_back("<Rvn2>CRvnMemPtrT::SerializeTo,m_nMemLen = 10,m_pMem=" + Address(data) + " \n");
        want.push_back("<Rvn2> CRVNPayLoad::SerializeTo,nBeginPos=14, cur Pos=62, m_nSize=48, m_nType=PD_PDU_TYPE_PAGE, "
                       "m_nEventType=RVN_EVENTTYPE_PD_PAGE_NEW, m_nDocID=-2147483647, m_nPageID=2");
        out.m_oPayLoad.m_strToc = CTocString("");
        CPDMemArchive ar2;
        ASSERT_TRUE(out.SerializeTo(ar2));
        want.push_back("<Rvn2>CTocString::Write,string is empty \n");
    }
    // With the function level off only what went wrong is written.
    CTocString toc("off");
    CPDMemArchive ar3;
    ASSERT_TRUE(toc.Write(ar3));
    unwanted.push_back("<Rvn2>CTocString::Write,nSize = 3,pData=" + Address(toc.data()) + " \n");

    const std::string trace = PDTestModuleTrace();
    for (const std::string& line : want)
        EXPECT_NE(trace.find(Hex(line)), std::string::npos) << line;
    for (const std::string& line : unwanted)
        EXPECT_EQ(trace.find(Hex(line)), std::string::npos) << line;
}

// A block attached again to the pointer already held stays: freeing it first
// would leave the holder with freed memory (read below, then freed once).
TEST(RVNRecords, AttachingTheHeldBlockAgainKeepsIt)
{
    auto* p = static_cast<uint8_t*>(PDAllocMem(4));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "\x01\x02\x03\x04", 4);
    {
        CRvnMemPtr m;
        EXPECT_TRUE(m.Attach(p, 4, 1));
        EXPECT_TRUE(m.Attach(p, 4, 1));
        ASSERT_EQ(m.GetMem(), p);
        EXPECT_EQ(m.GetMem()[3], 4);
        // Another block frees the held one, which it owns.
        auto* q = static_cast<uint8_t*>(PDAllocMem(2));
        m.Attach(q, 2, 1);
        EXPECT_EQ(m.GetMem(), q);
        // A holder assigned to itself keeps its block, owned and whole.
        m = m;
        ASSERT_EQ(m.GetMem(), q);
        EXPECT_EQ(m.m_bOwn, 1);
        q[1] = 7;
        EXPECT_EQ(m.GetMem()[1], 7);
    }
}

// The text holder's assignments and its archive operators, and the memory
// holder's: what one writes the other reads back.
TEST(RVNRecords, HoldersAssignAndGoThroughTheArchive)
{
    CTocString toc;
    toc = "Agenda";
    EXPECT_EQ(toc, "Agenda");
    toc += " 2";
    toc += nullptr;
    EXPECT_EQ(toc, "Agenda 2");
    toc = 'x';
    EXPECT_EQ(toc, "x");
    toc = static_cast<const char*>(nullptr);
    EXPECT_TRUE(toc.empty());

    CPDMemArchive ar;
    CTocString out("Title");
    out >> ar;
    auto* p = static_cast<uint8_t*>(PDAllocMem(3));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "\x07\x08\x09", 3);
    CRvnMemPtr mem;
    mem.Attach(p, 3, 1);
    IRvnMemPtr& holder = mem;
    holder >> ar;
    EXPECT_EQ(Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize()),
              (Bytes{5, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 3, 0, 0, 0, 7, 8, 9}));
    ar.Seek(PDSEEK_BEGIN, 0);
    CTocString in;
    in << ar;
    EXPECT_EQ(in, "Title");
    CRvnMemPtr back;
    static_cast<IRvnMemPtr&>(back) << ar;
    ASSERT_EQ(back.GetSize(), 3u);
    EXPECT_EQ(back.GetMem()[2], 9);
    // Read, the block is not the holder's: it is freed here.
    EXPECT_EQ(back.m_bOwn, 0);
    PDFreeMem(back.GetMem());
    back.Attach(nullptr, 0, 0);

    // A text the archive takes only part of is not reported as written.
    struct SixBytes : CPDMemArchive {
        DWORD Write(const unsigned char* pData, DWORD n) override
        {
            const DWORD nRoom = Tell() < 6 ? DWORD(6 - Tell()) : 0;
            return CPDMemArchive::Write(pData, std::min(n, nRoom));
        }
    } full;
    EXPECT_FALSE(CTocString("abc").Write(full));
    EXPECT_EQ(full.GetArchiveSize(), 6u);
}

TEST(RVNRecords, ARecordCutBelowItsHeaderLengthIsNotReadPastItsEnd)
{
    // The record claims 3 bytes: the next record is read right behind the
    // 14 header bytes the reader took, which here begin a record of its own.
    Bytes b = Record(At(3));
    Bytes lead;
    U32(lead, 3);
    U32(lead, 0);
    U16(lead, 8);
    U32(lead, 1);
    Collector col;
    EXPECT_EQ(ParseTimes(Join({lead, b}), col), std::vector<uint32_t>{3});
}

TEST(RVNRecords, EmptyRecordAndTextWithNul)
{
    RecordSpec s = At(9);
    s.data.clear();
    const Bytes b = Record(s);
    EXPECT_EQ(b.size(), 49u);
    CPDMemArchive ar(const_cast<uint8_t*>(b.data()), uint32_t(b.size()), 0);
    CRVNIndexRecord rec;
    ASSERT_TRUE(rec.SerializeFrom(ar));
    EXPECT_EQ(rec.m_oPayLoad.m_nSize, 35u);
    EXPECT_TRUE(rec.m_oPayLoad.m_strToc.empty());
    std::unique_ptr<CPDPduIntp> intp(CreatePduIntp(rec));
    ASSERT_TRUE(intp);
    EXPECT_EQ(intp->GetPduBytes(), nullptr);

    // "ab", NUL, "cd": the text stops at the NUL, all five bytes are taken.
    Bytes t;
    U32(t, 5);
    t.insert(t.end(), {'a', 'b', 0, 'c', 'd', 0x77});
    CPDMemArchive tar(t.data(), uint32_t(t.size()), 0);
    CTocString toc;
    ASSERT_TRUE(toc.Read(tar, 100));
    EXPECT_EQ(toc, "ab");
    EXPECT_EQ(tar.Tell(), 9);
}

// The bytes of a PDU of the type with the action, written by its class.
Bytes Pdu(uint8_t nType, int nAction)
{
    std::unique_ptr<CPDNetworkPDU> pdu(PDCreatePdu(nType));
    if (!pdu)
        return Bytes{1, 2, 3};
    if (nAction >= 0) {
        const uint8_t a = uint8_t(nAction);
        if (auto* d = dynamic_cast<CPDDocumentPDU*>(pdu.get()))
            d->SetAction(a);
        else if (auto* p = dynamic_cast<CPDPagePDU*>(pdu.get()))
            p->SetAction(a);
        else if (auto* n = dynamic_cast<CPDAnnotationPDU*>(pdu.get()))
            n->SetAction(a);
        else if (auto* q = dynamic_cast<CPDPointerPDU*>(pdu.get()))
            q->SetAction(a);
        else if (auto* l = dynamic_cast<CPDLaserPointerPDU*>(pdu.get()))
            l->SetAction(a);
    }
    CPDMemArchive ar;
    EXPECT_TRUE(pdu->SerializeToArchive(ar, nullptr, 3));
    return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

TEST(RVNRecords, InterpreterByTypeAndAction)
{
    struct Case {
        uint8_t nType;
        int nAction;
        const std::type_info* expected;  // null: no interpreter
    } const kCases[] = {
        {1, -1, &typeid(CPDApplicationPduIntp)},
        {2, 1, &typeid(CPDDocumentNewPduIntp)},
        {2, 2, &typeid(CPDDocumentDeletePduIntp)},
        {2, 3, &typeid(CPDDocumentSwitchToPduIntp)},
        {2, 4, &typeid(CPDDocumentNameToPduIntp)},
        {2, 9, &typeid(CPDUnknownPduIntp)},
        {3, 1, &typeid(CPDPageAppendPduIntp)},
        {3, 2, &typeid(CPDPageAppendBlankPduIntp)},
        {3, 8, &typeid(CPDPageSwitchToPduIntp)},
        {3, 10, &typeid(CPDPageUpdatePageNoPduIntp)},
        {3, 11, &typeid(CPDPageRotationPduIntp)},
        {3, 3, &typeid(CPDUnknownPduIntp)},
        {4, 1, &typeid(CPDAnnotationNewPduIntp)},
        {4, 2, &typeid(CPDAnnotationDeletePduIntp)},
        {4, 3, &typeid(CPDAnnotationDeleteAllPduIntp)},
        {4, 6, &typeid(CPDAnnotationNewPagePduIntp)},
        {4, 4, &typeid(CPDUnknownPduIntp)},
        {5, -1, nullptr},
        {6, -1, nullptr},
        {7, 1, &typeid(CPDPointerNewPduIntp)},
        {7, 3, &typeid(CPDPointerDeletePduIntp)},
        {7, 4, &typeid(CPDPointerDeleteAllPduIntp)},
        {7, 2, &typeid(CPDUnknownPduIntp)},
        {8, -1, &typeid(CDKNodeCommandPduIntp)},
        {9, -1, &typeid(CPDObjectTablePduIntp)},
        {11, -1, nullptr},
        {12, -1, nullptr},
        {15, -1, &typeid(CPDBeginImportFilePduIntp)},
        {16, -1, &typeid(CPDEndImportFilePduIntp)},
        {20, -1, &typeid(CPDReorderDocPduIntp)},
        {21, -1, &typeid(CPDAdvancePagePduIntp)},
        {22, 1, &typeid(CPDLaserPointerNewPduIntp)},
        {22, 3, &typeid(CPDLaserPointerDeletePduIntp)},
        {22, 2, &typeid(CPDUnknownPduIntp)},
        {24, -1, &typeid(CPDAnimEventPduIntp)},
        {25, -1, nullptr},
        {40, -1, &typeid(CPDDocumentSettingsPduIntp)},
        {81, -1, &typeid(CDKNodeCommandPduIntp)},
        {0, -1, &typeid(CDKNodeCommandPduIntp)},
        {99, -1, &typeid(CDKNodeCommandPduIntp)},
        {255, -1, &typeid(CDKNodeCommandPduIntp)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.nType) << " action " << c.nAction);
        RecordSpec s = At(5);
        s.nType = c.nType;
        s.data = Pdu(c.nType, c.nAction);
        Collector col;
        ParseTimes(Record(s), col);
        if (!c.expected) {
            EXPECT_TRUE(col.intps.empty());
            continue;
        }
        ASSERT_EQ(col.intps.size(), 1u);
        EXPECT_EQ(typeid(*col.intps[0]), *c.expected);
        EXPECT_EQ(col.intps[0]->GetPduSize(), s.data.size());
    }
    // A document PDU that does not read is an unknown action.
    RecordSpec s = At(5);
    s.nType = 2;
    s.data = {7, 7, 7};
    Collector col;
    ParseTimes(Record(s), col);
    ASSERT_EQ(col.intps.size(), 1u);
    EXPECT_EQ(typeid(*col.intps[0]), typeid(CPDUnknownPduIntp));
}

TEST(RVNRecords, InterpreterTakesTheRecordFields)
{
    RecordSpec s = At(777);
    s.nEvent = 128;
    s.data = {1, 2, 3, 4};
    const Bytes b = Record(s);
    CPDMemArchive ar(const_cast<uint8_t*>(b.data()), uint32_t(b.size()), 0);
    CRVNIndexRecord rec;
    ASSERT_TRUE(rec.SerializeFrom(ar));
    uint8_t* pBlock = rec.m_oPayLoad.m_oData.GetMem();
    std::unique_ptr<CPDPduIntp> p(CreatePduIntp(rec));
    ASSERT_TRUE(p);
    EXPECT_EQ(rec.m_oPayLoad.m_nEventType, 18);
    EXPECT_EQ(rec.m_oPayLoad.m_oData.GetMem(), nullptr);
    EXPECT_EQ(p->GetPduBytes(), pBlock);  // handed over, not copied
    EXPECT_EQ(p->GetEventType(), 18);
    EXPECT_EQ(p->GetTime(), 777u);
    EXPECT_EQ(p->GetType(), 99);
    EXPECT_EQ(p->GetFlag(), 5);
    EXPECT_EQ(p->GetDocID(), 7u);
    EXPECT_EQ(p->GetPageID(), 3u);
    EXPECT_EQ(p->GetObjectID(), 11u);
    EXPECT_EQ(p->GetExParam0(), 11u);
    EXPECT_EQ(p->GetExParam1(), 12u);
    EXPECT_EQ(p->GetExParam2(), 13u);
    EXPECT_EQ(p->GetDirty(), 1);
    EXPECT_EQ(p->GetIndex(), 0xFFFFFFFFu);
}

TEST(RVNRecords, EventTypesAndNames)
{
    struct Case {
        uint8_t in, out;
    } const kFolds[] = {{16, 18}, {17, 18}, {128, 18}, {159, 18}, {129, 20}, {33, 20}, {130, 21},
                        {131, 23}, {32, 19},  {18, 18},  {200, 200}, {0, 0}, {255, 255}};
    for (const Case& c : kFolds)
        EXPECT_EQ(PDNormaliseEventType(c.in), c.out) << int(c.in);
    EXPECT_EQ(GetEventDescPerID(200), L"200");
    EXPECT_EQ(GetEventDescPerID(131), L"RVN_EVENTTYPE_PD_PAGE_SWITCH_EX");
    EXPECT_EQ(GetEventDescPerID(45), L"RVN_EVENTTYPE_DK_NODE_SHAREINFO");
    EXPECT_EQ(GetEventDescPerID(24), L"24");
    EXPECT_EQ(GetPDUDescPerID(99), L"99");
    EXPECT_EQ(GetPDUDescPerID(12), L"PD_PDU_REQUEST_UPDATE_SESSION_DATA");
    EXPECT_EQ(GetPDUDescPerID(242), L"PD_PDU_TYPE_GROUP");
}

// Records a damaged head or a zeroed body leaves without a PDU the view
// knows are counted as damaged: one whose payload size disagrees (left
// out), one of a type without a name or whose PDU's own head names none
// (kept, as the type says); whole records of known PDUs are not.
TEST(RVNRecords, ParserCountsTheDamagedRecords)
{
    auto spec = [](uint8_t type, Bytes data, int32_t delta = 0) {
        RecordSpec r;
        r.nType = type;
        r.data = std::move(data);
        r.nSizeDelta = delta;
        return Record(r);
    };
    const Bytes page = Pdu(PD_PDU_TYPE_PAGE, 8);
    const struct Case {
        const char* name;
        Bytes bytes;
        uint32_t damaged, kept;
    } kCases[] = {
        {"whole", Join({spec(PD_PDU_TYPE_PAGE, page), spec(PD_PDU_TYPE_PAGE, page)}), 0, 2},
        {"a payload size that disagrees", Join({spec(PD_PDU_TYPE_PAGE, page, 5), spec(PD_PDU_TYPE_PAGE, page)}), 1,
         1},
        {"a type without a name", spec(0, page), 1, 1},
        {"a zeroed PDU", spec(PD_PDU_TYPE_PAGE, Bytes(page.size(), 0)), 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Collector got;
        Bytes b = c.bytes;
        CPDMemArchive ar(b.data(), uint32_t(b.size()), 0);
        auto op = PDMakeRvnOp<CPDPduIntp*, Collector, &Collector::OnIntp>(got, 0);
        uint32_t damaged = 0;
        CPDRvnParser<CPDPduIntp*>().Parse(ar, op, &damaged);
        EXPECT_EQ(damaged, c.damaged);
        EXPECT_EQ(got.intps.size(), c.kept);
    }
}

TEST(RVNRecords, ParserWithoutCalleeFreesItsInterpreters)
{
    // Run under the leak checker: nothing may stay behind.
    const Bytes b = Join({Record(At(1)), Record(At(2))});
    CPDMemArchive ar(const_cast<uint8_t*>(b.data()), uint32_t(b.size()), 0);
    CPDRvnOpT<CPDPduIntp*> none;
    EXPECT_TRUE(CPDRvnParser<CPDPduIntp*>().Parse(ar, none));
    EXPECT_EQ(ar.Tell(), int32_t(b.size()));
}

TEST(RVNRecords, DataAndCacheIndexRecords)
{
    CRVNDataRecord d;
    d.m_nTimeStamp = 5;
    auto* p = static_cast<uint8_t*>(PDAllocMem(3));
    std::memcpy(p, "xyz", 3);
    d.m_oData.Attach(p, 3, 1);
    CPDMemArchive ar;
    ASSERT_TRUE(d.SerializeTo(ar));
    constexpr uint8_t kData[] = {3, 0, 0, 0, 5, 0, 0, 0, 128, 0, 'x', 'y', 'z'};
    ASSERT_EQ(ar.GetArchiveSize(), sizeof kData);
    EXPECT_EQ(std::memcmp(ar.GetBuffer(), kData, sizeof kData), 0);

    CPDMemArchive in(const_cast<uint8_t*>(kData), sizeof kData, 0);
    CRVNDataRecord back;
    ASSERT_TRUE(back.SerializeFrom(in));
    EXPECT_EQ(back.m_oData.m_bOwn, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.m_oData.GetMem()), 3), "xyz");
    // A record of no data read into the same record holds none, not the
    // bytes of the record before.
    constexpr uint8_t kEmpty[] = {0, 0, 0, 0, 6, 0, 0, 0, 128, 0};
    CPDMemArchive ein(const_cast<uint8_t*>(kEmpty), sizeof kEmpty, 0);
    ASSERT_TRUE(back.SerializeFrom(ein));
    EXPECT_EQ(back.m_nTimeStamp, 6u);
    EXPECT_EQ(back.m_oData.GetSize(), 0u);
    EXPECT_EQ(back.m_oData.GetMem(), nullptr);
    in.Seek(PDSEEK_BEGIN, 0);
    ASSERT_TRUE(back.SerializeFrom(in));
    // A length past the archive reads nothing and allocates nothing.
    uint8_t kLong[] = {0, 0, 0, 0x40, 5, 0, 0, 0, 128, 0, 'x'};
    CPDMemArchive lin(kLong, sizeof kLong, 0);
    EXPECT_FALSE(back.SerializeFrom(lin));
    EXPECT_EQ(back.m_oData.GetMem(), nullptr);

    // Cache index: 16 bytes written with the length made 16; a longer
    // record passes over its extra bytes; a record cut short is not handed on.
    CRVNCacheIndexRecord c;
    c.m_nFileOffset = 100;
    c.m_nCacheHandle = 9;
    c.m_nGroupID = 7;
    CPDMemArchive car;
    ASSERT_TRUE(c.SerializeTo(car));
    constexpr uint8_t kCache[] = {16, 0, 0, 0, 100, 0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0};
    ASSERT_EQ(car.GetArchiveSize(), 16u);
    EXPECT_EQ(std::memcmp(car.GetBuffer(), kCache, 16), 0);
    Bytes block(kCache, kCache + 16);
    Bytes longer = {20, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 7, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    block.insert(block.end(), longer.begin(), longer.end());
    block.insert(block.end(), kCache, kCache + 5);
    CPDMemArchive bar(block.data(), uint32_t(block.size()), 0);
    Collector col;
    auto op = PDMakeRvnOp<CRVNCacheIndexRecord&, Collector, &Collector::OnCache>(col, -3);
    EXPECT_TRUE(CPDRvnParser<CRVNCacheIndexRecord&>().Parse(bar, op));
    ASSERT_EQ(col.caches.size(), 2u);
    EXPECT_EQ(col.caches[0].m_nCacheHandle, 9u);
    EXPECT_EQ(col.caches[1].m_nCacheHandle, 10u);
    EXPECT_EQ(col.caches[1].m_nFileOffset, 0u);
    EXPECT_EQ(col.nLastParam, -3);
}

uint8_t* Block(const Bytes& b)
{
    auto* p = static_cast<uint8_t*>(PDAllocMem(uint32_t(b.size())));
    std::memcpy(p, b.data(), b.size());
    return p;
}

TEST(PDPduIntp, ReplaysAsALiveDataIndication)
{
    const Bytes pdu = Pdu(3, 8);
    FakeDocView view;
    CPDPduTarget target(view);
    CPDPageSwitchToPduIntp a;
    CDKNodeCommandPduIntp b;
    ASSERT_TRUE(a.SetPduData(Block(pdu), uint32_t(pdu.size())));
    ASSERT_TRUE(b.SetPduData(Block(pdu), uint32_t(pdu.size())));

    // No target: nothing happens, the record still waits.
    EXPECT_FALSE(a.Interpret(nullptr));
    EXPECT_EQ(a.GetDirty(), 1);
    // A target without a view: counts as replayed, reports false.
    CPDPduTarget blind;
    EXPECT_FALSE(a.Interpret(&blind));
    EXPECT_EQ(a.GetDirty(), 0);
    // True whatever the view answers (-1 here); two classes, one call each.
    EXPECT_TRUE(a(&target));
    EXPECT_TRUE(b.Interpret(&target));
    ASSERT_EQ(view.data.size(), 2u);
    EXPECT_EQ(view.data[0], pdu);
    EXPECT_EQ(view.data[1], pdu);
    EXPECT_EQ(view.channels, (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(view.senders, (std::vector<uintptr_t>{0xFFFFFFFF, 0xFFFFFFFF}));

    // No data: nothing reaches the view, the record counts as replayed.
    CPDUnknownPduIntp none;
    EXPECT_FALSE(none.Interpret(&target));
    EXPECT_EQ(none.GetDirty(), 0);
    EXPECT_EQ(view.data.size(), 2u);
}

// The members of the family no record makes replay as every other one; the
// node commands keep the ids they are made for and a video state (stopped,
// at 0) that is copied in and out.
TEST(PDPduIntp, ClassesNoRecordMakesReplayAlike)
{
    const Bytes pdu = Pdu(3, 8);
    FakeDocView view;
    CPDPduTarget target(view);
    CPDPriviledgePduIntp priviledge;
    CDKNodeCreatePduIntp create;
    CPDAnimationEventPduIntp animation;
    CPDSlideStatusPduIntp slide;
    CPDViewingChangeZoomFactorPduIntp zoom;
    CPDViewingExitFullScreenPduIntp exitFull;
    CPDViewingFitInWindowPduIntp fitWindow;
    CPDViewingFitWidthPduIntp fitWidth;
    CPDViewingFullScreenPduIntp full;
    CPDViewingNeedSyncPduIntp needSync;
    CPDViewingSyncEndPduIntp syncEnd;
    CPDViewingViewportPduIntp viewport;
    CDKNodePubDataPduIntp pub;
    CDKNodePubDataRoomPduIntp pubRoom;
    CDKNodePrivatePduIntp priv;
    CDKNodePublicDataPduIntp publicData;
    CDKXNodeFileIdsIntp fileIds;
    CDKXNodeFileInfoIntp fileInfo;
    CDKXNodeShareInfoIntp shareInfo;
    CDKNodePrivateDataPduIntp privateData;
    CDKNodeDKXTokenPduIntp token;
    CDKNodeSyncTimePduIntp syncTime;
    CPDRequestUpdateSessionDataPduIntp requestUpdate;
    CDKNodePlayCommand play(1, 2, 3);
    CDKNodeStopCommand stop(1, 2, 3);
    CDKNodePauseCommand pause(1, 2, 3);
    CDKNodeResumeCommand resume(1, 2, 3);
    CDKNodeCloseCommand close(1, 2, 3);
    CDKNodeSkipCommand skip(1, 2, 3);
    CDKNodeNotValidCommand notValid(1, 2, 3);
    CDKNodePlayPauseCommand playPause(1, 2, 3);
    CPDPduIntp* const kAll[] = {&priviledge, &create,    &animation, &slide,    &zoom,        &exitFull,
                                &fitWindow,  &fitWidth,  &full,      &needSync, &syncEnd,     &viewport,
                                &pub,        &pubRoom,   &priv,      &publicData, &fileIds,   &fileInfo,
                                &shareInfo,  &privateData, &token,   &syncTime, &requestUpdate, &play,
                                &stop,       &pause,     &resume,    &close,    &skip,        &notValid,
                                &playPause};
    for (CPDPduIntp* p : kAll) {
        SCOPED_TRACE(typeid(*p).name());
        ASSERT_TRUE(p->SetPduData(Block(pdu), uint32_t(pdu.size())));
        const size_t nBefore = view.data.size();
        EXPECT_TRUE((*p)(&target));
        EXPECT_EQ(p->GetDirty(), 0);
        ASSERT_EQ(view.data.size(), nBefore + 1);
        EXPECT_EQ(view.data.back(), pdu);
        EXPECT_EQ(view.channels.back(), 0);
        EXPECT_EQ(view.senders.back(), 0xFFFFFFFFu);
    }

    CDKNodeCommandPduIntpEx* const kCommands[] = {&play, &stop, &pause, &resume, &close, &skip, &notValid,
                                                  &playPause};
    for (CDKNodeCommandPduIntpEx* p : kCommands) {
        SCOPED_TRACE(typeid(*p).name());
        EXPECT_EQ(std::make_tuple(p->GetDocID(), p->GetPageID(), p->GetObjectID()), std::make_tuple(1u, 2u, 3u));
        CVideoStatus s;
        s.lStatus = 9;
        s.Pos.m_lPos = 77;
        ASSERT_TRUE(p->GetStatus(s));
        EXPECT_EQ(s.lStatus, 2) << "made stopped";
        EXPECT_EQ(s.Pos.m_lPos, 0);
        s.lStatus = 6;
        s.Pos.m_lPos = 1500;
        s.FProp.nQuality = 3;
        ASSERT_TRUE(p->SetStatus(s));
        CVideoStatus back;
        ASSERT_TRUE(p->GetStatus(back));
        EXPECT_EQ(std::make_tuple(back.lStatus, back.Pos.m_lPos, back.FProp.nQuality), std::make_tuple(6, 1500, 3));
    }
}

// Only the family's classes replay.
static_assert(std::is_abstract<CPDPduIntp>::value, "a bare interpreter is not made");

TEST(PDPduIntp, HoldsItsBlock)
{
    CPDDocumentNewPduIntp p;
    uint8_t* first = Block({1, 2, 3});
    ASSERT_TRUE(p.SetPduData(first, 3));
    // Refused: the block stays the caller's, the held one stays.
    uint8_t stack[1] = {9};
    EXPECT_FALSE(p.SetPduData(stack, 0));
    EXPECT_FALSE(p.SetPduData(nullptr, 5));
    EXPECT_EQ(p.GetPduBytes(), first);
    CPDMemArchive ar;
    ASSERT_TRUE(p.GetPduData(ar));
    EXPECT_EQ(ar.GetBuffer(), first);
    EXPECT_EQ(ar.GetArchiveSize(), 3u);
    // A new block replaces (and frees) the old one.
    ASSERT_TRUE(p.SetPduData(Block({4, 5}), 2));
    EXPECT_EQ(p.GetPduSize(), 2u);
    // The held block given again (cut to one byte) stays held, not freed.
    uint8_t* held = const_cast<uint8_t*>(p.GetPduBytes());
    ASSERT_TRUE(p.SetPduData(held, 1));
    EXPECT_EQ(p.GetPduSize(), 1u);
    EXPECT_EQ(p.GetPduBytes()[0], 4);
    EXPECT_FALSE(p.SyncPage(1, 2));
}

}  // namespace
