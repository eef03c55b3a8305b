// The engine's request records built from request PDU bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "player/provider/RequestManager.h"

namespace {

using RecordBytes = std::vector<BYTE>;

// A heap copy of exactly the PDU's bytes, so that ASan sees an over-read.
std::unique_ptr<BYTE[]> HeapRecord(const RecordBytes& aBytes)
{
    std::unique_ptr<BYTE[]> p(new BYTE[aBytes.empty() ? 1 : aBytes.size()]);
    std::copy(aBytes.begin(), aBytes.end(), p.get());
    return p;
}

TEST(RequestRecords, RequestHeadAndStreamEntry)
{
    const RecordBytes init = {1, 0x02, 0x01};
    auto p = HeapRecord(init);
    CStaticReq req(3, p.get());
    EXPECT_EQ(req.m_bReqType, 1);
    EXPECT_EQ(req.m_wReqNum, 0x0102);

    const RecordBytes shortPdu = {1, 2};
    auto q = HeapRecord(shortPdu);
    CStaticReq bad(2, q.get());
    EXPECT_EQ(bad.m_bReqType, 0);
    EXPECT_EQ(bad.m_wReqNum, 0);

    const RecordBytes entry = {99, 4, 3, 2, 1, 0x48, 0, 0, 0, 0x10, 0x27, 0, 0};
    auto e = HeapRecord(entry);
    CStreamReq s(4, 7, e.get());
    EXPECT_EQ(s.m_bSession, 99);
    EXPECT_EQ(s.m_dwFileID, 0x01020304u);
    EXPECT_EQ(s.m_dwOffset, 72u);
    EXPECT_EQ(s.m_dwCurOffset, 72u);
    EXPECT_EQ(s.m_dwLength, 10000u);
    EXPECT_EQ(s.m_dwLeftLen, 10000u);
    EXPECT_EQ(s.m_pBuffer, nullptr);
    EXPECT_EQ(s.m_bReading, 0);
}

struct CancelCase
{
    const char* what;
    RecordBytes pdu;
    DWORD count;
    bool entries;                // an entry array is held
    std::vector<std::vector<BYTE>> sessions;  // per entry; empty = not parsed
    std::vector<WORD> numbers;   // per entry; 0 = not reached
    const char* line;            // the record's complaint; null = none
};

TEST(RequestRecords, CancelTable)
{
    const std::vector<CancelCase> cases = {
        {"one entry, 11 bytes", {6, 9, 0, 1, 0, 0, 0, 5, 0, 1, 20}, 1, true, {{20}}, {5}, nullptr},
        {"second entry cut, 14 bytes", {6, 9, 0, 2, 0, 0, 0, 5, 0, 1, 20, 6, 0, 1}, 2, true, {{20}, {}},
         {5, 0}, "CCancelReq: Bad ReqPdu"},
        {"count 0", {6, 9, 0, 0, 0, 0, 0, 1, 2, 3}, 0, false, {}, {}, nullptr},
        {"exactly 7 + 3 x count", {6, 9, 0, 2, 0, 0, 0, 5, 0, 0, 6, 0, 0}, 2, false, {}, {},
         "CCancelReq: param error"},
        // Counts the PDU cannot hold are refused before any entry array is
        // made for them.
        {"forged huge count", {6, 9, 0, 0xff, 0xff, 0xff, 0xff, 5, 0, 1, 20}, 0xffffffffu, false, {}, {},
         "CCancelReq: param error"},
        {"count 2^30 in a 7-byte PDU", {6, 9, 0, 0, 0, 0, 0x40}, 0x40000000u, false, {}, {},
         "CCancelReq: param error"},
        // The entry the parse stops in keeps its number, without session types.
        {"session count past the end", {6, 9, 0, 1, 0, 0, 0, 5, 0, 9, 20, 21}, 1, true, {{}}, {5},
         "CCancelReq: Bad ReqPdu"},
        // A PDU of 3 to 6 bytes holds no whole count: nothing is read past
        // its end (the heap copy lets the sanitizer see it).
        {"count field missing", {6, 9, 0}, 0, false, {}, {}, "CCancelReq: param error"},
        {"count field cut to 1 byte", {6, 9, 0, 1}, 0, false, {}, {}, "CCancelReq: param error"},
        {"count field cut to 3 bytes", {6, 9, 0, 1, 0, 0}, 0, false, {}, {}, "CCancelReq: param error"},
        {"zero session types then one", {6, 9, 0, 2, 0, 0, 0, 5, 0, 0, 6, 0, 1, 99}, 2, true, {{}, {99}}, {5, 6},
         nullptr},
    };
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = HeapRecord(c.pdu);
        trace.Clear();
        CCancelReq cancel(static_cast<DWORD>(c.pdu.size()), p.get());
        if (c.line) {
            EXPECT_TRUE(trace.Contains(c.line));
        } else {
            EXPECT_FALSE(trace.Contains("CCancelReq:"));
        }
        EXPECT_EQ(cancel.m_bReqType, 6);
        EXPECT_EQ(cancel.m_wReqNum, 9);
        EXPECT_EQ(cancel.m_dwReqCount, c.count);
        EXPECT_EQ(cancel.m_pReqParam != nullptr, c.entries);
        if (!cancel.m_pReqParam)
            continue;
        for (size_t i = 0; i < c.sessions.size(); ++i) {
            const tagCancelParam& e = cancel.m_pReqParam[i];
            EXPECT_EQ(std::vector<BYTE>(e.m_pSessions, e.m_pSessions + e.m_bSessionCount), c.sessions[i]) << i;
            EXPECT_EQ(e.m_wReqNum, c.numbers[i]) << i;
        }
    }
}

}  // namespace
