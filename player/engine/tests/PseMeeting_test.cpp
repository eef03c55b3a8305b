// A whole meeting from the provider double through the engine: the
// deliveries of the meeting writer arrive in the heartbeat of the engine's
// tick, the shipped conference reader and session data reader (loaded by
// the engine by name, found because the test loaded them first) decode the
// conference and VoIP records, and the engine reaches its init state with
// the init blobs and module records of the meeting.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "player/engine/tests/PseMeetingWriter.h"

namespace {

using namespace pse_meeting;

std::string HexOf(const Bytes& b)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += kDigits[c >> 4];
        s += kDigits[c & 15];
    }
    return s;
}

bool Contains(const Bytes& hay, const std::string& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST(PseMeeting, FromDeliveriesToInitData)
{
    // The readers the engine loads by name.
    void* arm = dlopen(RVNARM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* sess = dlopen(RVNSESS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(arm && sess) << dlerror();
    PseFakeFeeder::Get().Reset(0, 1000);
    PseEngineHarness::Clock() = 1000000;
    CRVNPSECtrl ctrl;
    ASSERT_EQ(ctrl.Initialize(0), 1);
    CRVNPSEApp* app = ctrl.GetApp();
    app->SetClock(&PseEngineHarness::ReadClock);
    PseBlobSink pfw;
    ctrl.SetPlayPSESink(&pfw);
    CRVNDATAParser* parser = static_cast<CRVNDATAParser*>(app->GetDataParser());
    ASSERT_NE(*parser->GetARMReaderPointer(), nullptr);
    ASSERT_NE(*parser->GetMMSReader(), nullptr);

    tagRVNPSESessionInfo info{};
    char addr[] = "recording";
    info.pszAddr = addr;
    app->JoinRVNProvider(info, 1);
    PseFakeFeeder::Get().Queue("join 0");
    const Meeting meeting;
    for (const Bytes& d : meeting.InitDeliveries())
        PseFakeFeeder::Get().Queue(("data " + HexOf(d)).c_str());
    PseByteModule audio, chat, doc;
    tagCCPSESinks sinks[] = {{20, &audio}, {1, &chat}, {6, &doc}};
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) {
            PseEngineHarness::Clock() += RVN_PSE_TICK_MS;
            app->OnIdle();
        }
    };
    tick(12);
    ASSERT_EQ(parser->IsGetAllInitData(), 1);
    ctrl.SetCCPSESink(3, sinks);
    PseFakeFeeder::Get().Queue(("data " + HexOf(meeting.AudioDelivery(9))).c_str());
    tick(12);
    EXPECT_EQ(app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
    EXPECT_TRUE(pfw.With("error").empty());
    EXPECT_EQ(app->GetRecordStartTime(), 1000u);
    EXPECT_EQ(app->GetRecordEndTime(), 60000u);
    EXPECT_EQ(app->GetRecordPauseCount(), 1u);

    // Three VoIP packets decoded by the session reader, each a raw record.
    const auto raw = std::count_if(audio.pdus.begin(), audio.pdus.end(), [](const PseByteModule::Pdu& p) {
        return p.type == RVN_PSE_SEND_CC_RAW_DATA && p.bytes.size() == 20 + 160;
    });
    EXPECT_EQ(raw, 3);
    // Init records to every module, the record version to the chat panel.
    EXPECT_EQ(std::count_if(chat.pdus.begin(), chat.pdus.end(), [](const PseByteModule::Pdu& p) {
                  return p.type == RVN_PSE_SEND_CC_RECORD_VERSION_DATA;
              }),
              1);
    EXPECT_EQ(std::count_if(doc.pdus.begin(), doc.pdus.end(), [](const PseByteModule::Pdu& p) {
                  return p.type == RVN_PSE_SEND_CC_USER_DATA && p.cmd == RVN_PSE_CTRL_CMD_INIT_DATA;
              }),
              1);

    // The meeting with its host, the audio's activity from its first data,
    // the contents with the documents' titles on the play time line.
    ASSERT_EQ(pfw.blobs[5003].size(), 1u);
    EXPECT_TRUE(Contains(pfw.blobs[5003][0], "Bob"));
    ASSERT_EQ(pfw.blobs[5002].size(), 1u);
    EXPECT_EQ(pfw.blobs[5002][0], Le()
                                      .u32(44).u32(1000).u32(1000).u32(60000).u32(1).u32(24)
                                      .u32(20).u32(20).u32(0).u32(3000).u32(55000)
                                      .b);
    ASSERT_EQ(pfw.blobs[5001].size(), 1u);
    TRVMemoryInputStream in(pfw.blobs[5001][0].data(), pfw.blobs[5001][0].size());
    TRVDataStream ds(in);
    CRVNTocInfo toc;
    ASSERT_TRUE(toc.SerializeFrom(ds));
    std::vector<uint32_t> docTimes;
    for (uint32_t i = 0; i < toc.GetTocInfoItemCount(); ++i)
        if (toc.GetTocInfoItem(i)->dwSessionType == 6)
            docTimes.push_back(toc.GetTocInfoItem(i)->dwEventTime);
    EXPECT_EQ(docTimes, (std::vector<uint32_t>{4000, 24000}));
    EXPECT_TRUE(Contains(pfw.blobs[5001][0], "Budget.ppt"));
    EXPECT_EQ(pfw.blobs[5007].size(), 1u);
    ASSERT_EQ(pfw.blobs[5008].size(), 1u);
    EXPECT_TRUE(Contains(pfw.blobs[5008][0], "1.91"));
    EXPECT_EQ(pfw.blobs[5005][0], Le().u32(1).u32(101).u32(1500).b);
}

}  // namespace
