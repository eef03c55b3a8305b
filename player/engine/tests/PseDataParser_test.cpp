// The engine's own parser: the provider requests it writes (checked byte
// for byte as the fake provider receives them) and the PDUs and blobs the
// engine core has it send.
#include <gtest/gtest.h>

#include "player/engine/rvn_pse_data_parser.h"
#include "player/engine/tests/PseAppTestSupport.h"

namespace {

// An engine with its own parser over the fake provider, which logs what it
// is asked.
struct ParserHost {
    CRVNPSECtrl ctrl;
    PseFrameworkSink pfw;
    PseModuleSink doc, chat;
    CRVNPSEApp* app = nullptr;
    ParserHost()
    {
        PseFakeFeeder::Get().Reset(0, 777);
        ctrl.Initialize(0);
        app = ctrl.GetApp();
        ctrl.SetPlayPSESink(&pfw);
    }
    void Open(int bLocal)
    {
        tagRVNPSESessionInfo info{};
        char addr[] = "rec";
        info.pszAddr = addr;
        app->JoinRVNProvider(info, bLocal);
        tagCCPSESinks sinks[] = {{6, &doc}, {1, &chat}};
        ctrl.SetCCPSESink(2, sinks);
    }
    // A module's request for three ranges of file 0x102.
    static std::vector<uint8_t> ThreeRanges()
    {
        const ReqFileInfo ranges[3] = {{0x102, 0, 100}, {0x102, 100, 0}, {0x203, 7, 9}};
        CRequestPSERawPDU pdu;
        pdu.SetRequestInfo(6, 3, ranges);
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        EXPECT_TRUE(pdu.SerializeTo(ds));
        TRVStreamBuffer* b = out.GetOutputStreamBuffer();
        return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
    }
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> v;
        const std::string log = PseFakeFeeder::Get().Log();
        size_t at = 0;
        while (at < log.size()) {
            size_t nl = log.find('\n', at);
            std::string line = log.substr(at, nl - at);
            if (line.rfind("play ", 0) == 0 || line.rfind("download ", 0) == 0)
                v.push_back(line);
            at = nl + 1;
        }
        return v;
    }
};

struct ParserFixture : ::testing::Test, ParserHost {};

// Ranges as written: session byte 99 (document sharing), file, offset, length.
const char kRange1[] = "630201000000000000640000006302010000640000000000000063030200000700000009000000";

TEST_F(ParserFixture, PlayRequestNamesEveryRangeInOneRequest)
{
    Open(1);
    CRVNPSEReqMgr* req = app->GetPSEReqMgr();
    ASSERT_EQ(req->AddNewRequestInfo(5, 6, 0, 1000), 5u);
    const std::vector<uint8_t> bytes = ThreeRanges();
    EXPECT_EQ(req->RequestRawData(5, 6, 0, 1000, 1100, uint32_t(bytes.size()), bytes.data()), 1u);
    // 7 bytes of head and 13 per range: 46 bytes.
    EXPECT_EQ(Requests(), (std::vector<std::string>{std::string("play 04050003000000") + kRange1}));
}

TEST_F(ParserFixture, DownloadRequestIsOnePerRangeWithItsOwnId)
{
    Open(0);
    CRVNPSEReqMgr* req = app->GetPSEReqMgr();
    ASSERT_EQ(req->AddNewRequestInfo(5, 6, 0, 1000), 5u);
    const std::vector<uint8_t> bytes = ThreeRanges();
    EXPECT_EQ(req->RequestRawData(5, 6, 0, 1000, 1100, uint32_t(bytes.size()), bytes.data()), 0u);
    const std::string r(kRange1);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"download 04010001000000" + r.substr(0, 26),
                                                     "download 04020001000000" + r.substr(26, 26),
                                                     "download 04030001000000" + r.substr(52, 26)}));
    // The third notice completes it.
    app->GetPSESCCMgr()->OnRVNDownloadNotify(1);
    app->GetPSESCCMgr()->OnRVNDownloadNotify(2);
    EXPECT_EQ(app->GetSessionDownloadedTime(6), 0u);
    app->GetPSESCCMgr()->OnRVNDownloadNotify(3);
    EXPECT_EQ(app->GetSessionDownloadedTime(6), 1000u);
    // A provider that reports each download done before DownloadRequest
    // returns completes the request, and so frees it, while its downloads
    // still go out: every one of them goes out all the same.
    PseFakeFeeder::Get().Reset();
    PseFakeFeeder::Get().AnswerDownloads(true);
    ASSERT_EQ(req->AddNewRequestInfo(7, 6, 1000, 2000), 7u);
    EXPECT_EQ(req->RequestRawData(7, 6, 1000, 2000, 1100, uint32_t(bytes.size()), bytes.data()), 0u);
    PseFakeFeeder::Get().AnswerDownloads(false);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"download 04040001000000" + r.substr(0, 26),
                                                     "download 04050001000000" + r.substr(26, 26),
                                                     "download 04060001000000" + r.substr(52, 26)}));
    EXPECT_EQ(app->GetSessionDownloadedTime(6), 2000u);
    EXPECT_EQ(req->GetRequestCount(), 0u);
}

// A module request that does not read, or names no file, sends the
// provider nothing, to play or to download: a request with no ranges would
// ask it for nothing it can answer.
TEST(ParserRequests, ModuleRequestsThatDoNotReadSendNothing)
{
    const std::vector<uint8_t> good = ParserHost::ThreeRanges();
    std::vector<uint8_t> cut(good.begin(), good.end() - 1), half(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> moreFiles = good, noFiles(good.begin(), good.begin() + 14);
    moreFiles[10] = 5;  // five files counted, three written
    noFiles[10] = 0;
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
    } const kCases[] = {{"cut by a byte", &cut}, {"cut in half", &half}, {"more files than written", &moreFiles},
                        {"no file", &noFiles}};
    for (int bLocal : {1, 0}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (bLocal ? ", playing" : ", downloading"));
            ParserHost f;
            f.Open(bLocal);
            CRVNPSEReqMgr* req = f.app->GetPSEReqMgr();
            ASSERT_EQ(req->AddNewRequestInfo(5, 6, 0, 1000), 5u);
            req->RequestRawData(5, 6, 0, 1000, 1100, uint32_t(c.bytes->size()), c.bytes->data());
            EXPECT_TRUE(f.Requests().empty()) << f.Requests().front();
        }
    }
}

// The cancel counts the entries it writes: one without its information is
// neither written nor counted, so the count and the four bytes an entry
// agree.
TEST_F(ParserFixture, CancelCountsOnlyTheEntriesItWrites)
{
    Open(0);
    PSERequestMap requests;
    requests[1] = new PSE_REQUEST_INFO;
    requests[1]->dwRequestId = 1;
    requests[1]->bySessionId = 1;
    requests[1]->dwPlayFlag = 1;
    requests[2] = nullptr;
    requests[3] = new PSE_REQUEST_INFO;
    requests[3]->dwRequestId = 3;
    requests[3]->bySessionId = 20;
    auto* parser = static_cast<CRVNDATAParser*>(app->GetDataParser());
    EXPECT_EQ(parser->PackCancelRequest(requests, 9), 0u);
    // Kind 6, id 9, two entries of four bytes: 7 + 8 bytes.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"play 06090002000000" "01000101" "03000114"}));
    // The play request went with the cancel; the download and the empty entry stay.
    EXPECT_EQ(requests.count(1), 0u);
    ASSERT_EQ(requests.size(), 2u);
    delete requests[3];
}

// The init-data request plays as the engine does: a parser without an
// engine sends none, the engine's own parser sends it.
TEST_F(ParserFixture, InitDataRequestWithoutAnEngineSendsNothing)
{
    Open(1);
    CRVNDATAParser orphan(nullptr);
    orphan.Initialize(nullptr, app->GetPSESCCMgr());
    const size_t before = Requests().size();
    EXPECT_EQ(orphan.PackInitDataRequest(5), 1u);
    EXPECT_EQ(Requests().size(), before);
    app->GetDataParser()->PackInitDataRequest(5);
    EXPECT_EQ(Requests().size(), before + 1);
}

// The provider's clean-up destroys the conference reader and empties the
// parser's slot for it: conference data that comes later finds no reader
// instead of a destroyed one.
TEST_F(ParserFixture, CleanUpLeavesNoConferenceReaderBehind)
{
    Open(1);
    auto* parser = static_cast<CRVNDATAParser*>(app->GetDataParser());
    IRVNARM** slot = parser->GetARMReaderPointer();
    ASSERT_NE(*slot, nullptr);
    app->GetPSESCCMgr()->CleanUp();
    EXPECT_EQ(*slot, nullptr);
    // One record: length 4, stamp 1000, word 0, four bytes.
    const uint8_t record[] = {4, 0, 0, 0, 0xE8, 3, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(parser->HandleConfeData(record, sizeof record), -1);
}

TEST_F(ParserFixture, CancelListsPlayAndDownloadAndKeepsTheDownload)
{
    Open(0);
    CRVNPSEReqMgr* req = app->GetPSEReqMgr();
    app->SetSessionDownloadedTime(6, 500);
    req->AddNewRequestInfo(req->GetNewRequestId(), 6, 0, 400);   // 1: play
    req->AddNewRequestInfo(req->GetNewRequestId(), 20, 0, 900);  // 2: download
    req->CancelRequest();
    // Kind 6, its own id 3, two entries; document sharing named as 6 here.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"play 0603000200000001000106020001" "14"}));
    EXPECT_EQ(req->HasRequest(1), 0);
    EXPECT_EQ(req->HasRequest(2), 1);
    // An unreadable module request sends nothing.
    const uint8_t junk[3] = {1, 0, 9};
    EXPECT_EQ(req->RequestRawData(2, 20, 0, 900, 1100, sizeof junk, junk), 0u);
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(ParserFixture, EnginePdusAndBlobs)
{
    Open(1);
    IPSEDataParser* parser = app->GetDataParser();
    // Sync: 14 bytes, length field 12, to the one session.
    EXPECT_EQ(parser->PackSyncDataToCC(123456, 6), 0);
    ASSERT_EQ(doc.pdus.size(), 1u);
    EXPECT_EQ(doc.pdus[0].type, 1005u);
    EXPECT_EQ(doc.pdus[0].len, 14u);
    EXPECT_EQ(doc.pdus[0].cmd, 0u);
    // The record version goes to the panel modules and the framework.
    EXPECT_EQ(parser->PackRecordVersionData(), 1);
    ASSERT_EQ(chat.pdus.size(), 1u);
    EXPECT_EQ(chat.pdus[0].type, 1010u);
    EXPECT_EQ(pfw.With("init 100 5008").size(), 1u);
    // The user list needs the token time and the record's times.
    EXPECT_EQ(parser->PackUserDataPDU(), 1);
    app->GetPSESCCMgr()->ReadTokenTime();
    EXPECT_EQ(app->GetRVNTokenTime(), 777u);
    app->SetRecordStartTime(1000);
    app->SetRecordEndTime(9000);
    EXPECT_EQ(parser->PackUserDataPDU(), 0);
    EXPECT_EQ(pfw.With("init 100 5004"), (std::vector<std::string>{"init 100 5004 30"}));
    EXPECT_EQ(chat.pdus.back().type, 1003u);
    EXPECT_EQ(chat.pdus.back().cmd, 2005u);
    EXPECT_EQ(doc.pdus.back().type, 1003u);
    // No host changes: an empty blob.
    EXPECT_EQ(parser->PackHostInfoToPFW(), 1);
    EXPECT_EQ(pfw.With("init 100 5005"), (std::vector<std::string>{"init 100 5005 0"}));
    // Deliveries: empty ones refused; a recorded-data delivery of no items.
    EXPECT_EQ(parser->ParseData(nullptr, 0), 1);
    const uint8_t raw[] = {3, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(parser->ParseData(raw, sizeof raw), 0);
    const uint8_t other[] = {9};
    EXPECT_EQ(parser->ParseData(other, 1), 0);
}

}  // namespace
