// Raw data that the provider's request manager serves in its pieces reach
// the readers record by record, as they do served a record at a time: for
// every stream kind, records that begin 1 to 10 bytes (a record head)
// before a piece boundary and one longer than a piece, and nothing is told
// damaged.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "player/engine/tests/PseIntakeSupport.h"
#include "player/provider/tests/RecordBoundaryData.h"
#include "player/provider/tests/RequestTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace {

struct Kind {
    const char* name;
    uint8_t session;
    uint16_t tag;  // of its raw-data file in a container
} const kKinds[] = {
    {"application sharing", 4, 0x10c}, {"voice", 20, 0x10e},     {"camera", 21, 0x110},
    {"second camera", 51, 0x11e},      {"documents", 6, 0x114}, {"documents' cache", 99, 0x10a},
};

}  // namespace

TEST(PseRecordBoundary, ServedPiecesReachTheReadersRecordByRecord)
{
    const provider_test::RecordBoundaryData b(CRequestManager::kStreamPiece, true);
    std::vector<uint32_t> payloads;
    for (size_t i = 0; i < b.starts.size(); ++i) {
        const size_t end = i + 1 < b.starts.size() ? b.starts[i + 1] : b.data.size();
        payloads.push_back(uint32_t(end - b.starts[i] - provider_test::RecordBoundaryData::kHead));
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pse_boundary." + std::to_string(getpid()) + ".svk")).string();
    rvn_test::SvkWriter w;
    for (const Kind& kind : kKinds)
        w.File(kind.tag, 0, rvn_test::RecordingFileHeader(0x10000, 0) + b.data);
    w.Save(path);
    provider_test::StartThreads();
    for (const Kind& kind : kKinds) {
        for (bool bDense : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (bDense ? ", a record a request entry" : ", one entry"));
            std::vector<provider_test::RawEntry> entries;
            if (bDense) {
                for (size_t i = 0; i < b.starts.size(); ++i)
                    entries.push_back({kind.session, kind.session, DWORD(72 + b.starts[i]),
                                       DWORD(payloads[i] + provider_test::RecordBoundaryData::kHead)});
            } else {
                entries.push_back({kind.session, kind.session, 72, 0});
            }
            provider_test::RecordingReqSink sink;
            {
                std::unique_ptr<CRequestManager> m = provider_test::OpenLocal(path, sink);
                ASSERT_TRUE(m);
                ASSERT_EQ(provider_test::Append(*m, provider_test::InitStatus(1)), 0);
                ASSERT_EQ(provider_test::Append(*m, provider_test::RawRequest(2, entries)), 0);
                ASSERT_TRUE(provider_test::TickUntilIdle(*m));
            }
            PseIntakeEngine e;
            e.Register({kind.session});
            for (const provider_test::Response& r : sink.responses)
                EXPECT_EQ(e.Parse(r.Wire()), 0);
            e.Tick();
            std::vector<uint32_t> seen = e.mms.lengths;
            for (const PseFakeArm::Seen& s : e.arm.seen)
                seen.push_back(s.len);
            EXPECT_TRUE(seen == payloads) << seen.size() << " records of " << payloads.size();
            EXPECT_TRUE(e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM].empty());
        }
    }
    std::remove(path.c_str());
}
