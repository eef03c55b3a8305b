// Raw data served across the boundaries of the pieces the request manager
// reads in: for every stream kind, records that begin 1 to 10 bytes (a
// record head) before a boundary and a record longer than a piece come in
// responses that each hold whole records, since the engine reads every
// response on its own, and together hold the file; served by one entry for
// all the data (a sparse index) or one entry a record (a dense one), in
// download and in paced serving. Telephony's bytes, which are no records,
// come whole and in order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/RvnSessionType.h"
#include "player/provider/RequestManager.h"
#include "player/provider/tests/ProviderTestUtil.h"
#include "player/provider/tests/RecordBoundaryData.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

using namespace provider_test;

namespace {

constexpr size_t kHead = RecordBoundaryData::kHead;
constexpr size_t kFileHead = 72;

// The payload length a record's head gives.
uint32_t PayloadAt(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

struct Kind {
    const char* name;
    BYTE session;
    WORD tag;  // of its raw-data file in a container
} const kKinds[] = {
    {"application sharing", APPSVR_PROTOCOLTYPE_APPSHARE, 0x10c},
    {"voice", APPSVR_PROTOCOLTYPE_AUDIO, 0x10e},
    {"camera", APPSVR_PROTOCOLTYPE_VIDEO, 0x110},
    {"second camera", APPSVR_PROTOCOLTYPE_SECOND_VIDEO, 0x11e},
    {"documents", APPSVR_PROTOCOLTYPE_DOCSHARE, 0x114},
    {"documents' cache", APPSVR_PROTOCOLTYPE_RVN2_CACHE, 0x10a},
    {"telephony", APPSVR_PROTOCOLTYPE_TELEPHONY, 0x105},
};

// The responses' data, each response walked on its own: a response that
// does not end with a whole record fails.
std::string WholeRecords(const std::vector<Response>& responses, unsigned session, bool bRecords, size_t piece)
{
    std::string all;
    EXPECT_FALSE(responses.empty());
    if (!responses.empty()) {
        EXPECT_EQ(responses.back().end, 1u);
    }
    for (size_t n = 0; n < responses.size(); ++n) {
        const Response& r = responses[n];
        EXPECT_EQ(r.session, session) << "response " << n;
        if (bRecords) {
            size_t at = 0;
            while (r.data.size() - at >= kHead && PayloadAt(r.data, at) + kHead <= r.data.size() - at)
                at += PayloadAt(r.data, at) + kHead;
            EXPECT_EQ(at, r.data.size()) << "response " << n << " of " << r.data.size() << " bytes at "
                                         << all.size() << " ends inside a record";
        } else {
            EXPECT_LE(r.data.size(), piece) << "response " << n;
        }
        all += r.data;
    }
    return all;
}

std::vector<RawEntry> Entries(const Kind& kind, const RecordBoundaryData& b, bool bDense)
{
    if (!bDense)
        return {{kind.session, kind.session, DWORD(kFileHead), 0}};
    std::vector<RawEntry> entries;
    for (size_t i = 0; i < b.starts.size(); ++i) {
        const size_t end = i + 1 < b.starts.size() ? b.starts[i + 1] : b.data.size();
        entries.push_back({kind.session, kind.session, DWORD(kFileHead + b.starts[i]), DWORD(end - b.starts[i])});
    }
    return entries;
}

}  // namespace

TEST(RecordBoundaryTest, DownloadPiecesHoldWholeRecords)
{
    StartThreads();
    const RecordBoundaryData b(CRequestManager::kStreamPiece, true);
    const std::string dir = FreshDir("boundary");
    rvn_test::SvkWriter w;
    for (const Kind& kind : kKinds)
        w.File(kind.tag, 0, rvn_test::RecordingFileHeader(0x10000, 0) + b.data);
    w.Save(dir + "boundary.svk");
    for (const Kind& kind : kKinds) {
        for (bool bDense : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (bDense ? ", dense index" : ", sparse index"));
            RecordingReqSink sink;
            std::unique_ptr<CRequestManager> m = OpenLocal(dir + "boundary.svk", sink);
            ASSERT_TRUE(m);
            ASSERT_EQ(Append(*m, InitStatus(1)), 0);
            ASSERT_EQ(Append(*m, RawRequest(2, Entries(kind, b, bDense))), 0);
            ASSERT_TRUE(TickUntilIdle(*m));
            const bool bRecords = kind.session != APPSVR_PROTOCOLTYPE_TELEPHONY;
            EXPECT_TRUE(WholeRecords(sink.responses, kind.session, bRecords, CRequestManager::kStreamPiece) == b.data);
            // The request's last response alone ends it.
            for (size_t n = 0; n + 1 < sink.responses.size(); ++n)
                ASSERT_EQ(sink.responses[n].end, 0u) << "response " << n;
            std::string problem;
            EXPECT_FALSE(m->TakeProblem(problem)) << problem;
        }
    }
}

namespace {

// Every range is there at once.
class AllThere : public IDataRequestSink
{
public:
    int CheckData(DWORD, BYTE, DWORD, DWORD, DWORD) override { return 0; }
    int RequestData(DWORD, BYTE, DWORD, DWORD) override { return 0; }
};

}  // namespace

TEST(RecordBoundaryTest, PacedBatchesHoldWholeRecords)
{
    StartThreads();
    OnlineHomeGuard home;
    const RecordBoundaryData b(CRequestManager::kPacedPiece, false);
    const std::string head = rvn_test::RecordingFileHeader(0x10000, 0);
    DWORD record = 40;
    // A manager serves six session types at most: one for each kind.
    for (const Kind& kind : kKinds) {
        RecordingReqSink sink;
        AllThere avail;
        CRequestManager m(CRequestManager::Mode_Online, ++record, &sink, 0, &avail);
        tagFileDescriber d = Describer(kind.session, kind.session, 4);
        d.m_dwDataSize = DWORD(kFileHead + b.data.size());
        ASSERT_EQ(m.WriteFileHead("raw", d, reinterpret_cast<const BYTE*>(head.data()), DWORD(kFileHead)), 0);
        ASSERT_EQ(m.WriteFileData(kind.session, kind.session, 4, reinterpret_cast<const BYTE*>(b.data.data()),
                                  DWORD(b.data.size()), DWORD(kFileHead)),
                  0);
        const std::string path = CCacheFileManager::Instance()->GetRecordDir(record) + "raw";
        ASSERT_TRUE(PumpUntil([&]() { return ReadFile(path).size() == kFileHead + b.data.size(); }));
        WORD num = 1;
        for (bool bDense : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (bDense ? ", dense index" : ", sparse index"));
            sink.responses.clear();
            ASSERT_EQ(Append(m, RawRequest(num++, Entries(kind, b, bDense))), 0);
            ASSERT_TRUE(TickUntilIdle(m));
            const bool bRecords = kind.session != APPSVR_PROTOCOLTYPE_TELEPHONY;
            EXPECT_TRUE(WholeRecords(sink.responses, kind.session, bRecords, CRequestManager::kBatchLimit) == b.data);
        }
    }
}
