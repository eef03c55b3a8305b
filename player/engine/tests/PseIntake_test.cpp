// The data parser on provider deliveries: the delivery and record framing,
// index records and tag payloads, and what its sink makes of the readers'
// callbacks. The readers are doubles in the parser's slots; the engine log
// is read back for the framing errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "player/engine/tests/PseIntakeSupport.h"
#include "testing/CmAllocationCounter.h"

namespace {

std::vector<uint8_t> Payload(size_t n, uint8_t first = 1)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

TEST(PseDelivery, FramingTranscript)
{
    PseLogCapture log;
    PseIntakeEngine e;
    // Kind 7 is ignored; an empty delivery is refused.
    EXPECT_EQ(e.Parse({7, 1, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(e.parser->ParseData(nullptr, 0), 1);
    const uint8_t one = 3;
    EXPECT_EQ(e.parser->ParseData(&one, 0), 1);
    EXPECT_TRUE(e.arm.seen.empty());

    // One item of two chat records: only the second carries the end flag.
    const std::vector<uint8_t> two = Le().raw(PseRecord(Payload(5), 1000, 7)).raw(PseRecord(Payload(3), 2000, 8)).b;
    EXPECT_EQ(e.Parse(PseDelivery(3, 9, {{1, 0, 1, two}})), 0);
    ASSERT_EQ(e.arm.seen.size(), 2u);
    EXPECT_EQ(e.arm.seen[0].len, 5u);
    EXPECT_EQ(e.arm.seen[0].stamp, 1000u);
    EXPECT_EQ(e.arm.seen[0].word, 7u);
    EXPECT_EQ(e.arm.seen[0].end, 0);
    EXPECT_EQ(e.arm.seen[1].stamp, 2000u);
    EXPECT_EQ(e.arm.seen[1].end, 1);
    // The context is cleared after each session record.
    EXPECT_EQ(e.parser->GetArmSink().GetKind(), RVN_ARM_KIND_NONE);
    EXPECT_EQ(e.parser->GetMaxTimeStamp(), 2000u);

    // A count of 300 carries 300 items (not 300 modulo 256).
    std::vector<PseItem> items;
    for (uint32_t i = 0; i < 300; ++i)
        items.push_back({100, 0, 0, PseRecord(Payload(4), 3000 + i)});
    e.arm.seen.clear();
    EXPECT_EQ(e.Parse(PseDelivery(4, 10, items)), 0);
    EXPECT_EQ(e.arm.seen.size(), 300u);
    EXPECT_EQ(e.arm.seen.back().kind, 'c');

    // A count past the items that are there: those are read, then the
    // delivery ends with a line.
    e.arm.seen.clear();
    EXPECT_EQ(e.Parse(PseDelivery(3, 11, {items[0], items[1]}, 258)), 1);
    EXPECT_EQ(e.arm.seen.size(), 2u);
    EXPECT_TRUE(log.Has("Error! ParseRawData : item 2 of 258 has no head"));

    // Record framing: length 0, and a length past the rest (head included).
    e.arm.seen.clear();
    const std::vector<uint8_t> zero = Le().u32(0).u32(5).u16(0).raw(Payload(4)).b;
    EXPECT_EQ(e.Parse(PseDelivery(3, 12, {{1, 0, 0, zero}})), 0);
    std::vector<uint8_t> cut = PseRecord(Payload(6), 5);
    cut.pop_back();
    EXPECT_EQ(e.Parse(PseDelivery(3, 13, {{1, 0, 0, cut}})), 0);
    EXPECT_EQ(e.Parse(PseDelivery(3, 14, {{99, 0, 0, cut}, {100, 0, 0, zero}, {99, 0, 0, zero}})), 0);
    // A record cut by the end of the data is read to there (a length that
    // lies ends a range of one record so) and told of.
    ASSERT_EQ(e.arm.seen.size(), 2u);
    EXPECT_EQ(e.arm.seen[0].len, 5u);
    EXPECT_EQ(e.arm.seen[1].len, 5u);
    EXPECT_TRUE(log.Has("Error! damaged records of session 1: the record of time stamp 5 read to the end of the "
                        "data"));
    // A length of 0 heads no record: its bytes are passed over as damage.
    EXPECT_TRUE(log.Has("Error! damaged records of session 1: 14 bytes passed over about time stamp 0"));
    EXPECT_TRUE(log.Has("Error! HandleSessionData : the Actual length = 0, sessionid = 1"));
    EXPECT_TRUE(log.Has("Error! HandleConfeData : the Actual length = 0 ."));
    EXPECT_TRUE(log.Has("Error! HandleCacheData : the Actual length = 0 ."));
    EXPECT_TRUE(log.Has("Error! HandleSessionData : the Actual length is bigger than total, Actual len = 6,total "
                        "len = 15, sessionid = 1"));
    EXPECT_TRUE(log.Has("Error! HandleCacheData : the Actual length is bigger than total, Actual len = 6,total len = 15"));
    EXPECT_TRUE(log.Has("Error! damaged records of session 100: 14 bytes passed over about time stamp 0"));

    // An item that claims more bytes than the delivery has ends it.
    std::vector<uint8_t> d = PseDelivery(3, 15, {{1, 0, 0, PseRecord(Payload(4), 5)}});
    d.pop_back();
    EXPECT_EQ(e.Parse(d), 1);
    EXPECT_TRUE(log.Has("Error! ParseRawData : item 0 of 1 is bigger than total, item len = 14,total len = 13")) << log.Text();
}

// A delivery on another thread is taken and parsed on the host's thread: at
// the next tick, or before a delivery that comes there, in the order the
// deliveries came.
TEST(PseDelivery, OffTheHostThreadIsParsedOnTheHostsThread)
{
    PseIntakeEngine e;
    auto delivery = [](uint16_t id, uint32_t stamp) {
        return PseDelivery(3, id, {{100, 0, 0, PseRecord(Payload(4), stamp)}});
    };
    auto stamps = [&] {
        std::vector<uint32_t> v;
        for (const auto& seen : e.arm.seen)
            v.push_back(seen.stamp);
        return v;
    };
    int result = -1;
    std::thread([&] { result = e.Parse(delivery(1, 5)); }).join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(e.arm.seen.empty());
    e.Tick();
    EXPECT_EQ(stamps(), (std::vector<uint32_t>{5}));
    std::thread([&] { e.Parse(delivery(2, 6)); }).join();
    EXPECT_EQ(e.Parse(delivery(3, 7)), 0);
    EXPECT_EQ(stamps(), (std::vector<uint32_t>{5, 6, 7}));
}

// Deliveries from a thread of the provider's while the host ticks and takes
// its own: none is lost and each thread's come in their order.
TEST(PseDelivery, DeliveriesFromTwoThreadsAreAllParsed)
{
    PseIntakeEngine e;
    constexpr uint32_t kEach = 200;
    std::thread provider([&] {
        for (uint32_t i = 0; i < kEach; ++i)
            e.Parse(PseDelivery(3, uint16_t(i), {{100, 0, 0, PseRecord(Payload(4), 100000 + i)}}));
    });
    for (uint32_t i = 0; i < kEach; ++i) {
        e.Parse(PseDelivery(3, uint16_t(1000 + i), {{100, 0, 0, PseRecord(Payload(4), 200000 + i)}}));
        if (i % 20 == 0)
            e.Tick();
    }
    provider.join();
    e.Tick();
    std::vector<uint32_t> fromProvider, fromHost;
    for (const auto& seen : e.arm.seen)
        (seen.stamp < 200000 ? fromProvider : fromHost).push_back(seen.stamp);
    ASSERT_EQ(fromProvider.size(), kEach);
    ASSERT_EQ(fromHost.size(), kEach);
    for (uint32_t i = 0; i < kEach; ++i) {
        EXPECT_EQ(fromProvider[i], 100000 + i);
        EXPECT_EQ(fromHost[i], 200000 + i);
    }
}

TEST(PseDelivery, RequestIdsPastSixteenBits)
{
    PseIntakeEngine e;
    CRVNPSEReqMgr* req = e.app->GetPSEReqMgr();
    const uint32_t first = req->GetNewRequestId();
    ASSERT_EQ(req->AddNewRequestInfo(first, 6, 0, 100), first);
    uint32_t id = first;
    while (id <= 0xFFFF)
        id = req->GetNewRequestId();
    // 65536 has no wire bits and 65537 shares the outstanding request's.
    EXPECT_EQ(id, 65538u);
    ASSERT_EQ(req->AddNewRequestInfo(id, 1, 0, 100), id);
    // The provider's end notice names it by its 16 bits.
    const uint8_t one = 1;
    EXPECT_EQ(e.Parse(PseDelivery(3, 2, {{1, 0, 1, PseRecord({one}, 5)}})), 0);
    EXPECT_EQ(req->HasRequest(id), 0);
    EXPECT_EQ(req->HasRequest(first), 1);
}

namespace {

// The bytes a growing stream writes for a record.
std::vector<uint8_t> Grown(CRVNPduObject& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    EXPECT_TRUE(pdu.SerializeTo(ds));
    const TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    EXPECT_EQ(b->GetBufferSize(), pdu.GetArchiveSize());
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

// The bytes a growing stream writes for a raw record of the payload.
std::vector<uint8_t> GrownRawRecord(uint32_t dwSession, uint32_t dwStamp, const std::vector<uint8_t>& payload)
{
    CPSESendRawPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRawInfo(dwSession, dwStamp, 3);
    pdu.SetDataInfo(payload.data(), uint32_t(payload.size()));
    return Grown(pdu);
}

}  // namespace

// A record is written in one piece of its size, from the caller's payload
// without a copy of it: the voice record handed on holds what a growing
// stream writes, and a camera record is written into its block, going into
// the buffer with three allocations (the block, its bytes and its place in
// the buffer), and comes out with the same bytes.
TEST(PseRecords, ARecordIsWrittenInOnePiece)
{
    PseIntakeEngine e;
    e.Register({20, 21});
    const std::vector<uint8_t> payload = Payload(1200, 7);
    e.parser->PackRawDataPDU(payload.data(), 21, uint32_t(payload.size()), 5000, 3, 0);
    const uint64_t nBefore = CmAllocationCount() + CmArrayAllocationCount();
    e.parser->PackRawDataPDU(payload.data(), 21, uint32_t(payload.size()), 5040, 3, 0);
    EXPECT_EQ(CmAllocationCount() + CmArrayAllocationCount() - nBefore, 3u);
    e.app->GetPSEBufferMgr()->CheckBufferData(6000);
    ASSERT_EQ(e.modules[21]->pdus.size(), 2u);
    EXPECT_EQ(e.modules[21]->pdus[0].bytes, GrownRawRecord(21, 5000, payload));
    EXPECT_EQ(e.modules[21]->pdus[1].bytes, GrownRawRecord(21, 5040, payload));

    e.parser->PackRawDataPDU(payload.data(), 20, uint32_t(payload.size()), 5080, 3, 0);
    ASSERT_EQ(e.modules[20]->pdus.size(), 1u);
    EXPECT_EQ(e.modules[20]->pdus[0].bytes, GrownRawRecord(20, 5080, payload));
}

// The other buffered records, written into their blocks from the caller's
// payload, come out with the bytes a growing stream writes for them.
TEST(PseRecords, BufferedRecordsOfEachKindHoldWhatAGrowingStreamWrites)
{
    PseIntakeEngine e;
    e.Register({21});
    const std::vector<uint8_t> payload = Payload(300, 3);
    const std::vector<uint8_t> opt = Payload(17, 90);
    const uint32_t n = uint32_t(payload.size());
    EXPECT_EQ(e.parser->PackIndexDataPDU(payload.data(), 21, n, 9, 0), 0);
    EXPECT_EQ(e.parser->PackASPDataPDU(payload.data(), n, opt.data(), uint32_t(opt.size()), 21, 5000, 3, 0), 0);
    EXPECT_EQ(e.parser->PackCommonCacheDataPDU(payload.data(), 21, n, 5040, 3, 11, 12, 13, 1), 0);
    e.app->GetPSEBufferMgr()->CheckBufferData(6000);

    CPSESendInitPDU index(RVN_PSE_PDU_VERSION_01);
    index.SetInitInfo(21, 9, 0);
    index.SetDataInfo(payload.data(), n);
    CPSESendASPPDU asp(RVN_PSE_PDU_VERSION_01);
    asp.SetRawInfo(21, 5000, 3);
    asp.SetDataInfo(payload.data(), n);
    asp.SetOptData(opt.data(), uint32_t(opt.size()));
    CPSESendCommonCachePDU cache(RVN_PSE_PDU_VERSION_02);
    cache.SetCacheInfo(21, 5040, 3, 11, 12, 13, 1);
    cache.SetDataInfo(payload.data(), n);
    const std::vector<std::vector<uint8_t>> want = {Grown(index), Grown(asp), Grown(cache)};
    std::vector<std::vector<uint8_t>> got;
    for (const auto& pdu : e.modules[21]->pdus)
        got.push_back(pdu.bytes);
    EXPECT_EQ(got, want);
}

// A record without data is still handed on, as its head and fields: the
// voice record at once, the camera record (which ends its session) through
// the session buffer.
TEST(PseRecords, RecordsWithoutDataGoAsTheirHeadAndFields)
{
    PseIntakeEngine e;
    e.Register({20, 21});
    EXPECT_EQ(e.parser->PackRawDataPDU(nullptr, 20, 0, 3000, 3, 0), 1);
    EXPECT_EQ(e.parser->PackRawDataPDU(nullptr, 21, 0, 5000, 3, 1), 0);
    e.app->GetPSEBufferMgr()->CheckBufferData(6000);
    // Version 1, length 18, session, time stamp, data flag 3, no data.
    const std::vector<uint8_t> kVoice = {1, 0, 18, 0, 0, 0, 20, 0, 0, 0, 0xb8, 0x0b, 0, 0, 3, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> kCamera = {1, 0, 18, 0, 0, 0, 21, 0, 0, 0, 0x88, 0x13, 0, 0, 3, 0, 0, 0, 0, 0};
    ASSERT_EQ(e.modules[20]->pdus.size(), 1u);
    EXPECT_EQ(e.modules[20]->pdus[0].bytes, kVoice);
    ASSERT_EQ(e.modules[21]->pdus.size(), 1u);
    EXPECT_EQ(e.modules[21]->pdus[0].bytes, kCamera);
}

TEST(PseIndex, RecordsAndTagPayloads)
{
    PseLogCapture log;
    PseIntakeEngine e;
    e.Register({4, 6});
    // Application sharing: a titled start, a 9-byte tag (no text), and a
    // record of length 13 that ends the parse.
    const std::vector<uint8_t> idx = Le()
                                         .raw(PseIndexRecord(4000, PseTag(0, "Sharing: slides")))
                                         .raw(PseIndexRecord(5000, PseTag(1, "")))
                                         .raw(PseIndexRecord(6000, PseTag(1, "late"), 13))
                                         .b;
    EXPECT_EQ(e.Parse(PseDelivery(2, 3, {{4, 77, 1, idx}})), 0);
    EXPECT_TRUE(log.Has("Error! ParseIndexRecord : playload length is bigger than total length!sessionid = 4, "
                        "dwRecordLen = 13"));
    const auto& org = e.app->GetEventRender()->OrgEvents();
    ASSERT_EQ(org.size(), 2u);
    auto it = org.begin();
    EXPECT_EQ(it->first, 4000u);
    EXPECT_EQ(it->second->head.dwSessionType, 4u);
    EXPECT_STREQ(it->second->text.c_str(), "Sharing: slides");
    ++it;
    EXPECT_EQ(it->second->head.dwEventType, 1u);
    EXPECT_STREQ(it->second->text.c_str(), "");
    EXPECT_EQ(e.parser->GetMaxTimeStamp(), 4999u);
    // The index itself is buffered for the module; 99 is kept for 6.
    EXPECT_EQ(e.parser->IsEmptySession(4), 0);
    EXPECT_EQ(e.parser->IsEmptySession(6), 1);
    EXPECT_EQ(e.Parse(PseDelivery(2, 4, {{99, 5, 0, PseIndexRecord(100, PseTag(17, "x"))}})), 0);
    EXPECT_EQ(e.parser->IsEmptySession(6), 0);
    EXPECT_EQ(org.size(), 2u);
    // A text longer than its payload is dropped with a line; the event stays.
    EXPECT_EQ(e.parser->ParseTagPayload(4, 7000, PseTag(0, "abc", 9).data(), 12), 0);
    EXPECT_EQ(org.size(), 3u);
    EXPECT_TRUE(log.Has("Error! ParseTagPayload : text length is bigger than total, sessionid = 4, text len = 9"));
    // A payload shorter than a tag's head makes no event.
    const std::vector<uint8_t> tag = PseTag(2, "abc");
    for (uint32_t len : {1u, 5u, 8u}) {
        SCOPED_TRACE(len);
        EXPECT_EQ(e.parser->ParseTagPayload(4, 7100, tag.data(), len), 1);
        EXPECT_EQ(org.size(), 3u);
    }
    EXPECT_TRUE(log.Has("Error! ParseTagPayload : tag payload shorter than its head, sessionid = 4, len = 5"));
    // A size of 0 ends an index delivery.
    EXPECT_EQ(e.Parse(PseDelivery(2, 5, {{4, 1, 0, {}}})), 1);
    // A tail of 1 to 3 bytes after the records reads as a length of 0.
    auto count = [&](const std::string& line) {
        const std::string text = log.Text();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    const std::string zero = "Error! ParseIndexRecord : the Actual length = 0, sessionid = 4";
    for (size_t tail = 1; tail <= 3; ++tail) {
        SCOPED_TRACE(tail);
        const size_t before = count(zero);
        std::vector<uint8_t> cut = PseIndexRecord(8000, PseTag(1, "t"));
        cut.insert(cut.end(), tail, 0x20);
        EXPECT_EQ(e.Parse(PseDelivery(2, 6, {{4, 2, 0, cut}})), 0);
        EXPECT_EQ(count(zero), before + 1) << log.Text();
    }
    EXPECT_EQ(count("dwRecordLen = 0"), 0u);
}

TEST(PseSink, ReadersAndKinds)
{
    PseIntakeEngine e;
    e.Register({20, 1});
    // Audio goes to the session reader; the parser sees -1 whatever it says.
    std::vector<uint8_t> p = Payload(6);
    EXPECT_EQ(e.parser->GetArmSink().HandleSessionData(20, p.data(), 6, 100, 0, 1), -1);
    ASSERT_EQ(e.mms.sessions, std::vector<uint32_t>{20});
    ASSERT_EQ(e.modules[20]->pdus.size(), 1u);
    EXPECT_EQ(e.modules[20]->pdus[0].type, 1004u);
    // Session data raised while a conference record is handled packs nothing.
    GCC_Session_Key key;
    key.application_protocol_type = 1;
    e.arm.during = [&](IRVNARMSink* s) { s->on_session_data_indication(&key, 0, 0, 0, 0, p.data(), 6); };
    EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, PseRecord(Payload(4), 5)}})), 0);
    EXPECT_EQ(e.parser->IsEmptySession(1), 1);
    // The same inside a chat record is buffered with the record's time.
    EXPECT_EQ(e.Parse(PseDelivery(3, 2, {{1, 0, 0, PseRecord(Payload(4), 5)}})), 0);
    EXPECT_EQ(e.parser->IsEmptySession(1), 0);
    // A record the reader could not decode is left out: the framework hears
    // of it once, as a problem text, and the recording stays open.
    e.arm.during = nullptr;
    e.arm.result = RVNARM_DECODE_ERROR;
    std::vector<uint8_t> two = PseRecord(Payload(4), 5);
    const std::vector<uint8_t> second = PseRecord(Payload(4), 6);
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(e.Parse(PseDelivery(3, 3, {{100, 0, 0, two}})), 0);
    e.Tick();
    EXPECT_TRUE(e.pfw.With("error").empty());
    ASSERT_EQ(e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM].size(), 1u);
    const std::vector<uint8_t>& text = e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM][0];
    EXPECT_NE(std::string(text.begin(), text.end()).find("cannot be read and is left out"), std::string::npos);
}

// Every way the reader leaves a record out (or reads it only in part) is a
// loss told once per session type, naming the session's data; records it
// took, or keeps for their next segment, are not told of.
TEST(PseSink, EveryRecordTheReaderCannotReadIsTold)
{
    const struct Case {
        const char* name;
        int32_t result;
        const char* says;  // null: nothing told
        bool bCaught;      // the reader caught a decoding failure
    } kCases[] = {
        {"taken", RVNARM_OK, nullptr, false},
        {"kept for its next segment", RVNARM_SEGMENT_KEPT, nullptr, false},
        {"not decoded", RVNARM_DECODE_ERROR, "cannot be read and is left out", true},
        {"parts that do not fit", RVNARM_BAD_INPUT, "cannot be read and is left out", false},
        {"not deciphered", RVNARM_DECRYPT_FAILED, "cannot be read and is left out", false},
        {"bytes behind its PDU", RVNARM_TRAILING_BYTES, "is read only in part", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseLogCapture log;
        PseIntakeEngine e;
        e.arm.result = c.result;
        std::vector<uint8_t> two = PseRecord(Payload(4), 5);
        const std::vector<uint8_t> second = PseRecord(Payload(4), 6);
        two.insert(two.end(), second.begin(), second.end());
        EXPECT_EQ(e.Parse(PseDelivery(3, 3, {{100, 0, 0, two}})), 0);
        e.Tick();
        EXPECT_EQ(log.Has("Arm parse result error, exception catched!"), c.bCaught) << log.Text();
        const auto& told = e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM];
        if (!c.says) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        const std::string text(told[0].begin(), told[0].end());
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find("The conference data of the recording is damaged"), std::string::npos) << text;
    }
}

// Records whose heads are broken (a length that lies, zeros, bytes between
// records, garbage to the end): the records before and after the damage
// reach the reader, what lies between is passed over (a record whose length
// lies is read to where the next records begin), and the framework hears of
// it once per session type. A record the reader takes whole lost nothing,
// and the line says so; one it does not take whole is a loss.
TEST(PseDelivery, DamagedRecordsArePassedOverAndTold)
{
    PseLogCapture log;
    auto rec = [](uint32_t stamp, size_t n) { return PseRecord(Payload(n), stamp); };
    auto join = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Records whose lengths run 30 bytes into the next record.
    std::vector<uint8_t> lying = rec(2000, 20), lying5000 = rec(5000, 20), lyingFar = rec(900000000, 20);
    lying[0] = lying5000[0] = lyingFar[0] = 20 + 30;
    const std::vector<uint8_t> zeros(24, 0), junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> garbage(40);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(0x9D * i + 0x31);
    struct Case {
        const char* name;
        uint8_t session;
        std::vector<uint8_t> data;
        std::vector<std::pair<uint32_t, uint32_t>> records;  // stamp and length the reader gets
        const char* line;                                    // the engine's line, "" for none
        const char* told;                                    // what the problem text says, "" for none
        std::map<uint32_t, int32_t> results;                 // the reader's results by stamp (else OK)
    } const kCases[] = {
        {"whole records", 4, join({rec(1000, 8), rec(2000, 20), rec(3000, 8)}), {{1000, 8}, {2000, 20}, {3000, 8}},
         "", "", {}},
        // Whole records framed one after another are all taken, in their
        // order, even where a stamp goes back.
        {"whole records, a stamp going back", 4, join({rec(3000, 8), rec(2000, 20), rec(2500, 8)}),
         {{3000, 8}, {2000, 20}, {2500, 8}}, "", "", {}},
        // A sharing record's bytes behind its PDU are not looked at: read to
        // where the next records begin, it may hold what is lost.
        {"a length that lies", 4, join({rec(1000, 8), lying, rec(3000, 40), rec(4000, 8)}),
         {{1000, 8}, {2000, 20}, {3000, 40}, {4000, 8}},
         "the record of time stamp 2000 read to where the next records begin",
         "damaged about 0:01 into it: a record there gives a wrong length and is read up to where the next records "
         "begin; of what it drew, what it does not hold whole is missing", {}},
        // Each span is found on its own: the records between them stay.
        {"two lengths that lie", 4,
         join({rec(1000, 8), lying, rec(3000, 40), rec(4000, 8), rec(4500, 8), lying5000, rec(6000, 40),
               rec(7000, 8)}),
         {{1000, 8}, {2000, 20}, {3000, 40}, {4000, 8}, {4500, 8}, {5000, 20}, {6000, 40}, {7000, 8}},
         "the record of time stamp 2000 read", "gives a wrong length", {}},
        // The last record of a range whose length lies runs past the data:
        // read to where the data end.
        {"the last record's length lies", 4, join({rec(1000, 8), lying}), {{1000, 8}, {2000, 20}},
         "the record of time stamp 2000 read to the end of the data", "runs past the end of its data", {}},
        // Its time stamp damaged too, far past the recording: no time is
        // given (it said "14999:59 into it").
        {"the last record's length and stamp lie", 4, join({rec(1000, 8), lyingFar}),
         {{1000, 8}, {900000000, 20}}, "the record of time stamp 900000000 read",
         "is damaged: a record there runs past the end of its data", {}},
        // A cache or conference record the reader takes whole, read to where
        // the next records begin, lost nothing: the line says so. The
        // documents' cache comes a record to a range, as the module asks for
        // a page: the record is read to the end of its range.
        {"a cache record's length lies", 99, lying, {{2000, 20}}, "the record of time stamp 2000 read",
         "The shared documents of the recording are damaged about 0:01 into it: a record there runs past the end "
         "of its data and is read up to that end; it reads whole, so nothing of it is lost.", {}},
        {"a conference record's length lies", 100, join({rec(1000, 8), lying, rec(3000, 40)}),
         {{1000, 8}, {2000, 20}, {3000, 40}}, "the record of time stamp 2000 read to where the next records begin",
         "The conference data of the recording is damaged about 0:01 into it: a record there gives a wrong length "
         "and is read up to where the next records begin; it reads whole, so nothing of it is lost.", {}},
        // One the reader does not take whole is a loss: bytes behind the
        // conference PDU, a cache record that does not decode.
        {"a conference record's length lies, bytes behind its PDU", 100, join({rec(1000, 8), lying, rec(3000, 40)}),
         {{1000, 8}, {2000, 20}, {3000, 40}}, "the record of time stamp 2000 read to where the next records begin",
         "it reads only in part, so an event or a participant may be missing or wrong",
         {{2000, RVNARM_TRAILING_BYTES}}},
        {"a cache record's length lies, not decoded", 99, lying, {{2000, 20}}, "the record of time stamp 2000 read",
         "it cannot be read, so a page or what the pages share is missing", {{2000, RVNARM_DECODE_ERROR}}},
        // Records stamped more than ten minutes past the recording's end
        // (10 s here) in time order are the recording's: a session may run
        // on past the end its conference data gives.
        {"records long past the end, in time order", 4,
         join({rec(1000, 8), rec(700000, 8), rec(800000, 20), rec(800000, 8)}),
         {{1000, 8}, {700000, 8}, {800000, 20}, {800000, 8}}, "", "", {}},
        {"the last record long past the end", 4, join({rec(1000, 8), rec(2000, 8), rec(900000, 20)}),
         {{1000, 8}, {2000, 8}, {900000, 20}}, "", "", {}},
        // A record whose time stamp is past those that follow is not the
        // recording's.
        {"a stamp out of order", 4, join({rec(1000, 8), rec(90000000, 8), rec(3000, 8), rec(4000, 8)}),
         {{1000, 8}, {3000, 8}, {4000, 8}}, "18 bytes passed over about time stamp 1000", "18 bytes", {}},
        // Nor, past damage, is a run of them in time order where the records
        // go on: the walk finds the recording's records after it.
        {"damage, then records long past the end", 4,
         join({rec(1000, 8), junk, rec(90000000, 8), rec(90000001, 8), rec(90000002, 8), rec(3000, 8), rec(4000, 8)}),
         {{1000, 8}, {3000, 8}, {4000, 8}}, "63 bytes passed over about time stamp 1000", "63 bytes", {}},
        {"zeros between records", 4, join({rec(1000, 8), zeros, rec(3000, 8)}), {{1000, 8}, {3000, 8}},
         "24 bytes passed over about time stamp 1000", "24 bytes", {}},
        {"bytes between records", 4, join({rec(1000, 8), junk, rec(3000, 8)}), {{1000, 8}, {3000, 8}},
         "9 bytes passed over about time stamp 1000", "9 bytes", {}},
        // Damage before any record is told by the time of the records after
        // it.
        {"bytes before the records", 4, join({junk, rec(3000, 8), rec(4000, 8)}), {{3000, 8}, {4000, 8}},
         "9 bytes passed over about time stamp 3000", "damaged about 0:02 into it: 9 bytes", {}},
        {"garbage to the end", 4, join({rec(1000, 8), rec(2000, 8), garbage}), {{1000, 8}, {2000, 8}},
         "40 bytes passed over about time stamp 2000", "40 bytes", {}},
        {"damaged conference records", 100, join({rec(1000, 8), junk, rec(3000, 8)}), {{1000, 8}, {3000, 8}},
         "9 bytes passed over about time stamp 1000", "The conference data of the recording is damaged", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        e.app->SetRecordStartTime(500);
        e.app->SetRecordEndTime(10000);
        e.arm.resultAt = c.results;
        EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{c.session, 0, 0, c.data}})), 0);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const auto& seen : e.arm.seen)
            got.push_back({seen.stamp, seen.len});
        EXPECT_EQ(got, c.records);
        if (*c.line) {
            EXPECT_TRUE(log.Has("Error! damaged records of session " + std::to_string(c.session) + ": " + c.line))
                << log.Text();
        }
        // The same damage again is not told again.
        e.Parse(PseDelivery(3, 2, {{c.session, 0, 0, c.data}}));
        e.Tick();
        const auto& texts = e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM];
        ASSERT_EQ(texts.size(), *c.told ? 1u : 0u);
        if (*c.told) {
            const std::string said(texts[0].begin(), texts[0].end());
            EXPECT_NE(said.find(c.told), std::string::npos) << said;
            EXPECT_NE(said.find("The rest plays."), std::string::npos) << said;
        }
    }
}

// A record whose length lies is read to where the next records begin (or
// to the end of the data); the line says what its reader made of it: whole,
// nothing lost; in part; or not read, what it drew missing. A wrong length
// that lost nothing does not keep a later loss of the session from being
// told.
TEST(PseDelivery, AWrongLengthSaysWhatItLost)
{
    auto rec = [](uint32_t stamp, size_t n) { return PseRecord(Payload(n), stamp); };
    std::vector<uint8_t> lying = rec(2000, 20);
    lying[0] = 20 + 30;
    std::vector<uint8_t> lyingData = rec(1000, 8);
    for (const auto& part : {lying, rec(3000, 40), rec(4000, 8)})
        lyingData.insert(lyingData.end(), part.begin(), part.end());
    std::vector<uint8_t> atEnd = rec(1000, 8);
    atEnd.insert(atEnd.end(), lying.begin(), lying.end());
    struct Case {
        const char* name;
        uint8_t session;
        const std::vector<uint8_t>& data;
        int32_t result;  // the reader's for the record that lies
        const char* says;
    } const kCases[] = {
        {"conference, read whole", 100, lyingData, RVNARM_OK,
         "the next records begin; it reads whole, so nothing of it is lost. The rest plays."},
        // The sharing reader does not look at the bytes behind a record's
        // package: a record it took says nothing of them.
        {"sharing, taken", 4, lyingData, RVNARM_OK,
         "the next records begin; of what it drew, what it does not hold whole is missing"},
        {"read in part", 4, lyingData, RVNARM_TRAILING_BYTES,
         "the next records begin; it reads only in part, so what it drew may be missing or wrong from about 0:01"},
        {"not read", 4, lyingData, RVNARM_DECODE_ERROR,
         "the next records begin; it cannot be read, so what it drew is missing from about 0:01"},
        {"at the end, not read", 4, atEnd, RVNARM_BAD_INPUT,
         "runs past the end of its data and is read up to that end; it cannot be read, so what it drew is missing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        e.app->SetRecordStartTime(500);
        e.app->SetRecordEndTime(10000);
        e.arm.during = [&](IRVNARMSink*) { e.arm.result = e.arm.context->GetTimeStamp() == 2000 ? c.result : 0; };
        EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{c.session, 0, 0, c.data}})), 0);
        e.Tick();
        const auto& texts = e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM];
        ASSERT_EQ(texts.size(), 1u);
        const std::string said(texts[0].begin(), texts[0].end());
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // One line for the record: the reader's failure is in it.
        if (c.result != RVNARM_OK || c.session == 4) {
            EXPECT_EQ(said.find("nothing of it is lost"), std::string::npos) << said;
        }
    }
    // Nothing lost first, then bytes passed over: both told.
    PseIntakeEngine e;
    e.app->SetRecordStartTime(500);
    EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, lyingData}})), 0);
    std::vector<uint8_t> junk = rec(5000, 8);
    junk.insert(junk.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const std::vector<uint8_t> after = rec(6000, 8);
    junk.insert(junk.end(), after.begin(), after.end());
    EXPECT_EQ(e.Parse(PseDelivery(3, 2, {{100, 0, 0, junk}})), 0);
    e.Tick();
    EXPECT_EQ(e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM].size(), 2u);
}

// What a loss of the application sharing took from the screen is named as
// a span: from the loss until that part is drawn again, at the latest the
// first key frame (or the sharing's beginning or end) the sharing's index
// names after it; other index events do not end it.
TEST(PseDelivery, ASharingLossNamesItsSpan)
{
    auto rec = [](uint32_t stamp, size_t n) { return PseRecord(Payload(n), stamp); };
    std::vector<uint8_t> data;
    for (const auto& part : {rec(1000, 8), rec(2500, 8), std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9},
                             rec(3000, 8)})
        data.insert(data.end(), part.begin(), part.end());
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint8_t>> events;  // the sharing index: time and event
        const char* span;
    } const kCases[] = {
        {"a key frame after it", {{1500, 16}, {6600, 16}, {8000, 16}},
         "missing from about 0:02 until that part of the shared screen is drawn again, at the latest 0:06 "
         "(the next key frame or the sharing's end)."},
        {"a player's key frame after it", {{7600, 19}}, "at the latest 0:07 "},
        {"the sharing's end after it", {{2000, 21}, {9000, 22}}, "at the latest 0:08 "},
        {"a key frame only before it", {{1500, 16}}, "again (no key frame follows)."},
        {"a data index after it", {{4000, 20}, {4100, 23}}, "again (no key frame follows)."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        e.Register({4});
        e.app->SetRecordStartTime(500);
        e.app->SetRecordEndTime(10000);
        Le index;
        for (const auto& event : c.events)
            index.raw(PseIndexRecord(event.first, PseTag(event.second, "")));
        EXPECT_EQ(e.Parse(PseDelivery(2, 1, {{4, 77, 1, index.b}})), 0);
        EXPECT_EQ(e.Parse(PseDelivery(3, 2, {{4, 0, 0, data}})), 0);
        e.Tick();
        const auto& texts = e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM];
        ASSERT_EQ(texts.size(), 1u);
        const std::string said(texts[0].begin(), texts[0].end());
        EXPECT_NE(said.find("damaged about 0:02 into it: 9 bytes"), std::string::npos) << said;
        EXPECT_NE(said.find(c.span), std::string::npos) << said;
    }
}

// A cache block lost (its record passed over, not decoded, or not
// deciphered, even after a block of the same record that was, and also where
// the record's length lies) reaches the document module as an upload of no
// data under the unknown handle, which it names the page by. An upload of no
// data from the reader is no block: it neither goes on to the module nor
// stands for the lost one.
TEST(PseDelivery, ACacheRecordLostWithItsHandleIsToldToTheDocumentModule)
{
    auto rec = [](uint32_t stamp) { return PseRecord(Payload(8), stamp); };
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> passedOver;
    for (const auto& part : {rec(1000), junk, rec(3000)})
        passedOver.insert(passedOver.end(), part.begin(), part.end());
    // A record whose length runs 30 bytes on: past the end of the data, or
    // into a record behind it (which the reader gets too, read whole).
    std::vector<uint8_t> lying = PseRecord(Payload(20), 1000);
    lying[0] = 20 + 30;
    std::vector<uint8_t> lyingFirst = lying;
    const std::vector<uint8_t> behind = PseRecord(Payload(40), 3000);
    lyingFirst.insert(lyingFirst.end(), behind.begin(), behind.end());
    enum class Raised { kNothing, kNoData, kBlock };  // what the reader raises before its result
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t result;
        Raised raised;
        size_t unknowns;  // uploads under the unknown handle
        size_t uploads;   // all uploads
    } const kCases[] = {
        {"bytes passed over", passedOver, RVNARM_OK, Raised::kNothing, 1, 1},
        {"a record not decoded", rec(1000), RVNARM_DECODE_ERROR, Raised::kNothing, 1, 1},
        {"a record not deciphered", rec(1000), RVNARM_DECRYPT_FAILED, Raised::kNothing, 1, 1},
        {"a record read in part", rec(1000), RVNARM_TRAILING_BYTES, Raised::kNothing, 0, 0},
        {"a block named without its data", rec(1000), RVNARM_DECRYPT_FAILED, Raised::kNoData, 1, 1},
        {"a block, then one not deciphered", rec(1000), RVNARM_DECRYPT_FAILED, Raised::kBlock, 1, 2},
        {"a block, then one not decoded", rec(1000), RVNARM_DECODE_ERROR, Raised::kBlock, 1, 2},
        {"whole records", rec(1000), RVNARM_OK, Raised::kNothing, 0, 0},
        {"a whole block", rec(1000), RVNARM_OK, Raised::kBlock, 0, 1},
        {"a length that lies, not decoded", lying, RVNARM_DECODE_ERROR, Raised::kNothing, 1, 1},
        {"a length that lies, a block, then one not deciphered", lying, RVNARM_DECRYPT_FAILED, Raised::kBlock, 1, 2},
        {"a length that lies, a block, then one not decoded", lying, RVNARM_DECODE_ERROR, Raised::kBlock, 1, 2},
        {"a length that lies, a whole block", lying, RVNARM_OK, Raised::kBlock, 0, 1},
        {"a length that lies into the next record, a block, then one not decoded", lyingFirst, RVNARM_DECODE_ERROR,
         Raised::kBlock, 1, 3},
        {"a length that lies into the next record, a whole block", lyingFirst, RVNARM_OK, Raised::kBlock, 0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        e.Register({6});
        e.app->SetRecordStartTime(500);
        e.app->SetRecordEndTime(10000);
        // The reader's result is that of the first record; those behind it
        // read whole.
        e.arm.resultAt[1000] = c.result;
        uint8_t block[3] = {7, 8, 9};
        if (c.raised == Raised::kNoData)
            e.arm.during = [](IRVNARMSink* s) { s->on_cache_upload(0x66, 9, nullptr, 0); };
        if (c.raised == Raised::kBlock)
            e.arm.during = [&block](IRVNARMSink* s) { s->on_cache_upload(0x66, 9, block, sizeof block); };
        EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{99, 0, 0, c.data}})), 0);
        const std::vector<uint8_t> unknown = {0xFF, 0xFF, 0xFF, 0xFF};
        size_t unknowns = 0, uploads = 0;
        for (const auto& pdu : e.modules[6]->pdus) {
            if (pdu.type != RVN_PSE_SEND_CC_CACHE_DATA)
                continue;
            ++uploads;
            if (std::search(pdu.bytes.begin(), pdu.bytes.end(), unknown.begin(), unknown.end()) != pdu.bytes.end())
                ++unknowns;
        }
        EXPECT_EQ(unknowns, c.unknowns);
        EXPECT_EQ(uploads, c.uploads);
    }
}

// The engine's log lines give their numbers signed, as 32-bit values.
TEST(PseControllerLog, NumbersAreLoggedSigned)
{
    PseLogCapture log;
    PseIntakeEngine e;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* line;
    } const kCases[] = {
        {"browser type", [&] { e.ctrl.SetBrowserType(0x80000000u); }, "SetBrowserTypetype = -2147483648\n"},
        {"proxy notice", [&] { e.ctrl.OnHttpProxyNotifaction(0xFFFFFFFFu, "asks"); }, "OnHttpProxyNotifaction=-1\n"},
        {"download notice", [&] { e.app->GetPSEReqMgr()->OnDwonloadNotify(0x80000000u); },
         "CRVNPSEReqMgr::OnDwonloadNotify,download id = -2147483648\n"},
        {"session data", [&] { e.parser->HandleSessionData(0x80000000u, Payload(4).data(), 4, 0); },
         "CRVNDATAParser::HandleSessionData, sessionid = -2147483648,dataLen = 4\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
}

// An upload without data is logged as lost data, in those words alone.
TEST(PseDelivery, ALostCacheUploadIsLogged)
{
    PseLogCapture log;
    PseIntakeEngine e;
    e.Register({6});
    e.arm.during = [](IRVNARMSink* s) { s->on_cache_upload(0x66, 9, nullptr, 0); };
    EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{99, 0, 0, PseRecord(Payload(4), 1000)}})), 0);
    EXPECT_TRUE(log.Has("[rvn_pse]   ! error : lost data (on_cache_upload)\n")) << log.Text();
}

// A resource with a parameter of the given bytes.
struct PseResource {
    GCC_Resource r;
    std::vector<uint8_t> bytes;
    PseResource(const char* id, std::vector<uint8_t> b, uint16_t type = 3) : bytes(std::move(b))
    {
        strncpy(r.rsc_key.rsc_id, id, sizeof r.rsc_key.rsc_id - 1);
        r.rsc_key.rsc_type = type;
        r.u.parameter.length = uint32_t(bytes.size());
        r.u.parameter.data = bytes.empty() ? nullptr : bytes.data();
    }
    PseResource(const char* id, uint32_t value)
    {
        strncpy(r.rsc_key.rsc_id, id, sizeof r.rsc_key.rsc_id - 1);
        r.rsc_key.rsc_type = 1;
        r.u.dw_value = value;
    }
    ~PseResource() { r.u.parameter.data = nullptr; }
};

std::vector<uint8_t> Text(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(PseSink, ARecordCutShortGivesTheSessionReaderItsFront)
{
    PseIntakeEngine e;
    e.Register({20, 21, 1});
    struct Case {
        const char* name;
        uint32_t session;
        size_t keep;        // bytes of the record's 40-byte payload there (0: 6 of its head)
        size_t handedOver;  // reader calls
    } const kCases[] = {
        {"voice cut inside its payload", 20, 25, 2},
        {"camera cut inside its payload", 21, 1, 2},
        {"voice cut inside the head", 20, 0, 1},
        // T.120 records are decoded whole or not at all.
        {"chat cut inside its payload", 1, 25, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        e.mms.sessions.clear();
        std::vector<uint8_t> records = PseRecord(Payload(8), 5);
        const std::vector<uint8_t> cut = PseRecord(Payload(40), 6);
        const size_t present = c.keep ? 10 + c.keep : 6;
        records.insert(records.end(), cut.begin(), cut.begin() + present);
        EXPECT_EQ(e.Parse(PseDelivery(3, 4, {{uint8_t(c.session), 0, 1, records}})), 0);
        EXPECT_EQ(e.mms.sessions.size(), c.handedOver);
    }
}

// A record cut where the container cuts its file is the cut's, which the
// provider tells of: it is not told a second time as damaged.
TEST(PseSink, ARecordCutWithItsFileIsToldOnceByTheProvider)
{
    const std::string cutText = "The chat (file 1 in x.svk) is cut short.";
    for (bool atCut : {true, false}) {
        SCOPED_TRACE(atCut);
        PseIntakeEngine e;
        e.Register({1});
        PseFakeFeeder::Get().Queue(atCut ? "cut 1" : "cut 0");
        PseFakeFeeder::Get().Queue(("problem " + cutText).c_str());
        e.Tick();
        std::vector<uint8_t> records = PseRecord(Payload(8), 5);
        const std::vector<uint8_t> cut = PseRecord(Payload(40), 6);
        records.insert(records.end(), cut.begin(), cut.begin() + 25);
        EXPECT_EQ(e.Parse(PseDelivery(3, 4, {{1, 0, 1, records}})), 0);
        e.Tick();
        std::vector<std::string> told;
        for (const auto& text : e.pfw.blobs[RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM])
            told.emplace_back(text.begin(), text.end());
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told[0], cutText);
        // Data that do not end at a cut: the record is the recording's damage.
        EXPECT_EQ(told.size(), atCut ? 1u : 2u);
    }
}

TEST(PseSink, ConferenceParameters)
{
    PseLogCapture log;
    PseIntakeEngine e;
    IRVNARMSink& sink = e.parser->GetArmSink();
    auto change = [&](PseResource& res) {
        GCC_Resource_Update_Record rec;
        rec.rsc = &res.r;
        GCC_Resource_Update_Record* list[] = {&rec};
        sink.on_conference_parameter_changed(1, list);
        rec.rsc = nullptr;
    };
    PseResource same("RVN2_RECORD_VERSION", Text("1.91"));
    change(same);
    e.Tick();
    EXPECT_STREQ(e.parser->GetRecordVersion().c_str(), "1.91");
    EXPECT_TRUE(e.pfw.With("error").empty());
    // A newer recording than the player: status 1003, error 158 and closing.
    PseResource newer("RVN2_RECORD_VERSION", Text(std::string("2.0\0junk", 8)));
    change(newer);
    EXPECT_STREQ(e.parser->GetRecordVersion().c_str(), "2.0");
    e.Tick();
    EXPECT_EQ(e.pfw.With("error"), std::vector<std::string>{"error 158"});
    EXPECT_EQ(e.app->GetPrevWorkStatus(), RVN_PSE_STATUS_CLOSING);
    // Pause texts; an unknown one counts as a pause.
    PseResource odd("RSC_PLAYER_STATUS", Text("RVN_HALT"));
    change(odd);
    EXPECT_TRUE(log.Has("Wrong pause info received! RVN_HALT"));
    ASSERT_NE(e.app->GetPauseMgr(), nullptr);
}

TEST(PseSink, RosterHostsAndSessions)
{
    PseIntakeEngine e(1000);
    e.parser->CreateSessActMgr();
    ASSERT_NE(e.parser->GetSessActMgr(), nullptr);
    ASSERT_EQ(e.app->GetRVNTokenTime(), 1000u);
    IRVNARMSink& sink = e.parser->GetArmSink();
    GCC_Node_Record nodes[3];
    const char* names[] = {"Ann", "Bob", "Cy"};
    for (int i = 0; i < 3; ++i) {
        nodes[i].node_id = uint32_t(i + 1);
        strcpy(nodes[i].node_name, names[i]);
    }
    nodes[1].node_info = new uint8_t[2]{9, 8};
    nodes[1].node_info_length = 2;
    GCC_Node_Record* list[] = {&nodes[0], &nodes[1], &nodes[2]};
    GCC_Session_Key tele, video, chat;
    tele.application_protocol_type = 5;
    video.application_protocol_type = 21;
    video.session_id = 0x77;
    chat.application_protocol_type = 1;
    PseResource low("timestamp_low", 1010), high("timestamp_hight", 500);
    PseResource hybrid("session_type", {0, 0, 0, 4}), kind2("session_type", {0, 0, 0, 2});
    GCC_Resource* teleRes[] = {&low.r, &high.r, &hybrid.r};
    GCC_Resource* videoRes[] = {&kind2.r};
    e.arm.during = [&](IRVNARMSink* s) {
        // Counted only with node instances, and only from conference data.
        s->on_conference_roster_changed(3, 0, 3, 0, list);
        s->on_conference_roster_changed(3, 3, 3, 0, list);
        s->on_conference_host_changed(2);
        s->on_conference_presentor_changed(3);
        s->on_conference_host_changed(3);
        s->on_session_created(&tele, 3, teleRes, 0);
        s->on_session_created(&video, 1, videoRes, 0);
        s->on_session_created(&chat, 0, nullptr, 0);
    };
    ASSERT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, PseRecord(Payload(4), 20000)}})), 0);
    e.arm.during = [&](IRVNARMSink* s) { s->on_session_closed(&video, 0); };
    ASSERT_EQ(e.Parse(PseDelivery(3, 2, {{100, 0, 0, PseRecord(Payload(4), 30000)}})), 0);
    // Outside conference data: ignored.
    ASSERT_EQ(e.Parse(PseDelivery(3, 3, {{1, 0, 0, PseRecord(Payload(4), 31000)}})), 0);
    sink.on_conference_host_changed(9);
    delete[] nodes[1].node_info;
    nodes[1].node_info = nullptr;

    EXPECT_EQ(e.parser->GetRosterCount(), 1u);
    EXPECT_STREQ(e.parser->GetHostNameByID(2).c_str(), "Bob");
    EXPECT_STREQ(e.parser->GetHostNameByID(4).c_str(), "");
    ASSERT_EQ(e.parser->GetHostChanges().size(), 3u);
    EXPECT_EQ(e.parser->GetHostChanges()[1].dwKind, 2u);
    EXPECT_EQ(e.parser->GetArmSink().GetFirstHostId(), 2u);
    // Telephony starts at (1010 - 1000) s + 500 ms - 200 ms; the meeting is hybrid.
    const CPSESessActMgr& sa = *e.parser->GetSessActMgr();
    EXPECT_TRUE(sa.IsHybrid());
    ASSERT_EQ(sa.Provisional().count(5), 1u);
    EXPECT_EQ(*sa.Provisional().at(5), (std::vector<int32_t>{10300}));
    // The video of kind 2 counts as 51, opened and closed; chat at the record's time.
    EXPECT_EQ(sa.Provisional().count(21), 0u);
    EXPECT_EQ(*sa.Provisional().at(51), (std::vector<int32_t>{20000, 30000}));
    EXPECT_EQ(*sa.Provisional().at(1), (std::vector<int32_t>{20000}));
    EXPECT_EQ(e.app->GetRecordStartTime(), 10300u);

    // Blob 5003 names the first host; the conference information goes with it.
    sink.on_conference_created(1234, "Weekly.1234", "123456789", "", 0, 7, 55, "someone");
    ASSERT_EQ(e.parser->PackConfInfoToPFW(), 1);
    ASSERT_EQ(e.pfw.blobs[5003].size(), 1u);
    TRVMemoryInputStream in(e.pfw.blobs[5003][0].data(), e.pfw.blobs[5003][0].size());
    TRVDataStream ds(in);
    CConfInfo conf;
    ASSERT_TRUE(conf.SerializeFrom(ds));
    char host[64] = {};
    ASSERT_TRUE(conf.GetHostName(sizeof host, host));
    EXPECT_STREQ(host, "Bob");
    EXPECT_EQ(conf.GetUserID(), 0u);
    EXPECT_EQ(e.parser->PackConfInfoToPFW(), 0);

    // Forgetting the recording.
    e.parser->ClearConfDataInfo();
    EXPECT_EQ(e.parser->GetMaxTimeStamp(), 0u);
    EXPECT_STREQ(e.parser->GetRecordVersion().c_str(), "");
    EXPECT_EQ(e.parser->IsGetAllInitData(), 0);
    EXPECT_EQ(e.parser->GetRosterCount(), 0u);
    EXPECT_EQ(e.parser->GetSessActMgr(), nullptr);
}

// A roster change counts more nodes than the reader's array holds: only the
// records in the array are copied (the array is exactly as long as it says,
// so a read past it is caught), the rest stay empty; a null entry ends the
// copy; a name that fills its field comes out cut to 255 characters.
TEST(PseSink, ARosterCopiesOnlyTheRecordsItsArrayHolds)
{
    struct Case {
        const char* name;
        uint16_t carried, inArray;
        bool secondNull;
        std::vector<uint32_t> named;  // node ids with a name in the roster
        uint32_t infoLength;          // the first node's, with no info block
    } const kCases[] = {
        {"five counted, two in the array", 5, 2, false, {1, 2}, 0},
        {"two counted, two in the array", 2, 2, false, {1, 2}, 0},
        {"one counted, two in the array", 1, 2, false, {1}, 0},
        {"a null entry ends the copy", 5, 2, true, {1}, 0},
        {"a length without its info block copies no info", 2, 2, false, {1, 2}, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        std::unique_ptr<GCC_Node_Record[]> nodes(new GCC_Node_Record[2]);
        nodes[0].node_id = 1;
        strcpy(nodes[0].node_name, "Ann");
        nodes[0].node_info_length = c.infoLength;
        nodes[1].node_id = 2;
        memset(nodes[1].node_name, 'b', sizeof nodes[1].node_name);  // no terminator
        std::unique_ptr<GCC_Node_Record*[]> list(new GCC_Node_Record*[c.inArray]);
        list[0] = &nodes[0];
        list[1] = c.secondNull ? nullptr : &nodes[1];
        e.arm.during = [&](IRVNARMSink* s) { s->on_conference_roster_changed(c.carried, c.inArray, 0, 0, list.get()); };
        ASSERT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, PseRecord(Payload(4), 20000)}})), 0);
        ASSERT_EQ(e.parser->GetRosterCount(), 1u);
        for (uint32_t id : {1u, 2u}) {
            const bool named = std::find(c.named.begin(), c.named.end(), id) != c.named.end();
            const std::string got = e.parser->GetHostNameByID(id).c_str();
            EXPECT_EQ(got, !named ? "" : id == 1 ? "Ann" : std::string(255, 'b')) << "node " << id;
        }
    }
}

// A save without a name logs an empty one and hands the provider the null
// it was given; without a provider nothing is saved.
TEST(PseSave, ASaveWithoutANameLogsAnEmptyOne)
{
    PseLogCapture log;
    PseIntakeEngine e;
    EXPECT_EQ(e.app->GetPSESCCMgr()->SaveFile(nullptr), 7u);  // the fake provider's answer
    EXPECT_TRUE(log.Has("PSE ==> Provider, call SaveFile(), filename = \n")) << log.Text();
    EXPECT_NE(PseFakeFeeder::Get().Log().find("save \n"), std::string::npos);
    CRVNPSESCCMgr alone(nullptr);
    EXPECT_EQ(alone.SaveFile(nullptr), 1u);
}

// Session data without its key names no session: nothing is packed, for
// plain or for ASP data, while the same data with a key is.
TEST(PseSink, SessionDataWithoutAKeyPacksNothing)
{
    std::vector<uint8_t> p = Payload(6), opt = Payload(3);
    GCC_Session_Key key;
    key.application_protocol_type = 1;
    struct Case {
        const char* name;
        GCC_Session_Key* key;
        bool asp;
        int empty;
    } const kCases[] = {
        {"plain without a key", nullptr, false, 1},
        {"ASP without a key", nullptr, true, 1},
        {"plain with a key", &key, false, 0},
        {"ASP with a key", &key, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseIntakeEngine e;
        e.arm.during = [&](IRVNARMSink* s) {
            if (c.asp)
                s->on_session_data_ex_indication(c.key, 0, 0, 0, 0, p.data(), 6, opt.data(), 3);
            else
                s->on_session_data_indication(c.key, 0, 0, 0, 0, p.data(), 6);
        };
        EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{1, 0, 0, PseRecord(Payload(4), 5)}})), 0);
        EXPECT_EQ(e.parser->IsEmptySession(1), c.empty);
        EXPECT_EQ(e.parser->IsEmptySession(0), 1);
    }
}

TEST(PseSink, NoteTakeParameterPacksOnce)
{
    PseLogCapture log;
    PseIntakeEngine e;
    GCC_Session_Key notes;
    notes.application_protocol_type = 16;
    PseResource skip("anything", {1, 2}, 8), note("NoteTake", {5, 6, 7}), empty("NoteTake", {});
    GCC_Resource_Update_Record recs[3];
    recs[0].rsc = &skip.r;
    recs[1].rsc = &empty.r;
    recs[2].rsc = &note.r;
    GCC_Resource_Update_Record* list[] = {&recs[0], &recs[1], &recs[2]};
    e.arm.during = [&](IRVNARMSink* s) { s->on_session_parameter_changed(&notes, 3, list); };
    EXPECT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, PseRecord(Payload(4), 5)}})), 0);
    for (auto& r : recs)
        r.rsc = nullptr;
    EXPECT_EQ(e.parser->IsEmptySession(16), 0);
    EXPECT_TRUE(log.Has("! error : lost data (on_session_parameter_changed), session id = 16"));
}

}  // namespace

// A packer that runs out of memory at any of its allocations hands nothing
// on and throws nothing to the provider or framework that called it; with
// memory to spare it delivers as before.
TEST(PseIntakeMemory, PackersThatCannotAllocateHandNothingOn)
{
    static const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        void (*pack)(PseIntakeEngine&);
    } const kCases[] = {
        {"audio record", [](PseIntakeEngine& e) { e.parser->PackRawDataPDU(data, 20, 6, 3000, 0, 0); }},
        {"data request", [](PseIntakeEngine& e) { e.parser->PackInitDataRequest(5); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // No module takes the records: the sweep stays inside the engine.
        PseIntakeEngine e;
        CmFailingSweep sweep;
        for (int64_t k = 0; !sweep.bComplete && k < 200; ++k) {
            sweep.Run(true, k, [&] { c.pack(e); });
            ASSERT_FALSE(sweep.bThrown) << "allocation " << k;
        }
        EXPECT_TRUE(sweep.bComplete);
        EXPECT_GT(sweep.nFailures, 0);
    }
    PseIntakeEngine e;
    e.Register({20});
    e.parser->PackRawDataPDU(data, 20, 6, 3000, 0, 0);
    EXPECT_EQ(e.modules[20]->pdus.size(), 1u);
}

// A block for every module reaches each whole or not at all when the copy
// of it made for one cannot be had: never as an empty record that a module
// would take for the whole. Each allocation fails alone in turn.
TEST(PseIntakeMemory, ABlockForEveryModuleReachesEachWholeOrNotAtAll)
{
    static const uint8_t data[6] = {9, 8, 7, 6, 5, 4};
    // Counts what it is given without allocating.
    struct Module : IRVNCCPSESink {
        int nWhole = 0, nOther = 0;
        uint32_t NotifyRequestData(uint32_t, uint32_t, uint32_t, uint32_t, RVNBOOL) override { return 0; }
        uint32_t OnDataIndication(uint32_t, uint32_t, uint32_t type, uint32_t len, const uint8_t* p) override
        {
            const bool bWhole = type == 77 && len == sizeof data && p && std::memcmp(p, data, len) == 0;
            ++(bWhole ? nWhole : nOther);
            return 0;
        }
        void SetCurPlayTime(uint32_t) override {}
    } modules[3];
    PseIntakeEngine e;
    tagCCPSESinks sinks[3] = {{1, &modules[0]}, {4, &modules[1]}, {20, &modules[2]}};
    e.ctrl.SetCCPSESink(3, sinks);
    const CPSEDataBlock block(0, 0, 77, 0, sizeof data, data);
    int nHeldBack = 0;
    for (int64_t k = 0;; ++k) {
        ASSERT_LT(k, 50);
        for (Module& m : modules)
            m.nWhole = m.nOther = 0;
        const CmFailingRun run = CmCallWithOneAllocationFailingAfter(k, [&] { e.app->SendPDUToAllCC(&block); });
        ASSERT_FALSE(run.bThrown) << "allocation " << k;
        int nWhole = 0;
        for (const Module& m : modules) {
            EXPECT_EQ(m.nOther, 0) << "allocation " << k;
            nWhole += m.nWhole;
        }
        if (!run.bFailed) {
            EXPECT_EQ(nWhole, 3);
            break;
        }
        nHeldBack += nWhole < 3;
    }
    EXPECT_GT(nHeldBack, 0);
}

// The options, the pause list and the table of contents go to the
// framework whole or not at all when memory runs out while they are made:
// each allocation of the call that sends them fails alone in turn (an
// event left out of the contents would be a table cut short).
TEST(PseIntakeMemory, BlobsThatCannotBeWrittenWholeAreNotSent)
{
    auto check = [](PseIntakeEngine& e) { e.app->CheckOptionAndPauseInfo(); };
    struct Case {
        const char* name;
        void (*setup)(PseIntakeEngine&);
        void (*send)(PseIntakeEngine&);
    } const kCases[] = {
        {"options",
         [](PseIntakeEngine& e) {
             Le options;
             for (uint32_t v : {11u, 68u, 21u, 36u, 1001u, 4u, 0u, 1002u, 4u, 1u, 1005u, 4u, 0u, 22u, 12u, 1021u, 4u, 1u})
                 options.u32(v);
             const std::vector<uint8_t> record = PseRecord(options.b, 0);
             ASSERT_EQ(e.parser->HanldeOptionData(record.data(), uint32_t(record.size())), 0);
         },
         check},
        {"pause list",
         [](PseIntakeEngine& e) {
             for (uint32_t t = 2000; t < 8000; t += 1000)
                 e.app->AddRecordPauseInfo(t, t % 2000 == 0);
             // The play list is made once, at the first check.
             e.app->CheckOptionAndPauseInfo();
         },
         check},
        {"table of contents",
         [](PseIntakeEngine& e) {
             static const uint8_t data[4] = {1, 2, 3, 4};
             e.app->AddRecordPauseInfo(4000, 1);
             e.app->AddRecordPauseInfo(5000, 0);
             e.app->CheckOptionAndPauseInfo();
             e.Register({4});
             e.parser->CreateSessActMgr();
             CPSESessActMgr* sa = e.parser->GetSessActMgr();
             sa->AddTmpSADataInfo(4, 2000, 1);
             e.parser->PackRawDataPDU(data, 4, 4, 2500, 0, 0);
             ASSERT_TRUE(sa->PrepareSAInfo());
             // A sharing event and two document events, one where the pause begins.
             const tagRVNTOCItem tags[] = {{24, 3000, 4, 17, 0, 0}, {24, 4000, 6, 16, 0, 0}, {24, 6000, 6, 16, 0, 0}};
             for (const tagRVNTOCItem& t : tags)
                 ASSERT_TRUE(e.app->GetEventRender()->AddTagItem(&t, TRVString("slide")));
         },
         [](PseIntakeEngine& e) { e.parser->GetSessActMgr()->PackTOCdataToPFW(); }},
    };
    auto make = [](const Case& c, PseIntakeEngine& e) {
        e.app->SetRecordStartTime(1000);
        e.app->SetRecordEndTime(9000);
        e.app->SetPlayStartEndTime(1000, 9000);
        c.setup(e);
        e.pfw.blobs.clear();
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::map<uint32_t, std::vector<uint8_t>> whole;
        {
            PseIntakeEngine e;
            make(c, e);
            c.send(e);
            ASSERT_EQ(e.pfw.blobs.size(), 1u);
            ASSERT_EQ(e.pfw.blobs.begin()->second.size(), 1u);
            whole[e.pfw.blobs.begin()->first] = e.pfw.blobs.begin()->second[0];
        }
        int nHeldBack = 0;
        for (int64_t k = 0;; ++k) {
            ASSERT_LT(k, 500);
            PseIntakeEngine e;
            make(c, e);
            e.pfw.pWhole = &whole;
            const CmFailingRun run = CmCallWithOneAllocationFailingAfter(k, [&] { c.send(e); });
            ASSERT_FALSE(run.bThrown) << "allocation " << k;
            EXPECT_EQ(e.pfw.nNotWhole, 0) << "allocation " << k;
            if (!run.bFailed) {
                EXPECT_EQ(e.pfw.nWhole, 1);
                break;
            }
            nHeldBack += e.pfw.nWhole == 0;
        }
        EXPECT_GT(nHeldBack, 0);
    }
}

// The user list and the host changes reach the framework whole or not at
// all when memory runs out while they are made, and the packer's answer
// says which: the user list answers 1 and the host changes 0 for one held
// back. A user list said sent has reached the modules too, all but the one
// whose own copy could not be had; one held back reached none. Each
// allocation of the packer fails alone in turn.
TEST(PseIntakeMemory, UserListAndHostChangesThatCannotBeMadeAreNotSent)
{
    PseIntakeEngine e(1000);
    GCC_Node_Record nodes[2];
    nodes[0].node_id = 1;
    strcpy(nodes[0].node_name, "Ann");
    nodes[1].node_id = 2;
    strcpy(nodes[1].node_name, "Bob");
    GCC_Node_Record* list[] = {&nodes[0], &nodes[1]};
    e.arm.during = [&](IRVNARMSink* s) {
        s->on_conference_roster_changed(2, 2, 0, 0, list);
        s->on_conference_host_changed(1);
        s->on_conference_host_changed(2);
    };
    ASSERT_EQ(e.Parse(PseDelivery(3, 1, {{100, 0, 0, PseRecord(Payload(4), 20000)}})), 0);
    ASSERT_EQ(e.parser->GetRosterCount(), 1u);
    ASSERT_EQ(e.parser->GetHostChanges().size(), 2u);
    e.app->SetRecordStartTime(1000);
    e.app->SetRecordEndTime(9000);
    e.Register({3, 4});
    struct Case {
        const char* name;
        uint32_t code;
        int (*pack)(CRVNDATAParser&);
        int sent, heldBack;  // the answers
        bool bToModules;
    } const kCases[] = {
        {"user list", RVN_PFW_PSE_INIT_DATA_TYPE_USERLIST, [](CRVNDATAParser& p) { return p.PackUserDataPDU(); }, 0,
         1, true},
        {"host changes", RVN_PFW_PSE_INIT_DATA_TYPE_ROSTERCHG,
         [](CRVNDATAParser& p) { return p.PackHostInfoToPFW(); }, 1, 0, false},
    };
    const auto moduleCounts = [&](int PseByteModule::*count) {
        int n = 0;
        for (auto& m : e.modules)
            n += (*m.second).*count;
        return n;
    };
    const int nModules = int(e.modules.size());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        e.pfw.pWhole = nullptr;
        e.pfw.blobs.clear();
        for (auto& m : e.modules) {
            m.second->pWhole = nullptr;
            m.second->pdus.clear();
        }
        ASSERT_EQ(c.pack(*e.parser), c.sent);
        ASSERT_EQ(e.pfw.blobs[c.code].size(), 1u);
        const std::map<uint32_t, std::vector<uint8_t>> whole = {{c.code, e.pfw.blobs[c.code][0]}};
        e.pfw.pWhole = &whole;
        std::vector<uint8_t> record;
        for (auto& m : e.modules) {
            ASSERT_EQ(m.second->pdus.size(), c.bToModules ? 1u : 0u);
            if (c.bToModules) {
                EXPECT_EQ(m.second->pdus[0].type, uint32_t(RVN_PSE_SEND_CC_USER_DATA));
                record = m.second->pdus[0].bytes;
            }
            m.second->pWhole = &record;
        }
        int nHeldBack = 0;
        for (int64_t k = 0;; ++k) {
            ASSERT_LT(k, 500);
            e.pfw.nWhole = e.pfw.nNotWhole = 0;
            for (auto& m : e.modules)
                m.second->nWhole = m.second->nNotWhole = 0;
            int answer = -1;
            const CmFailingRun run = CmCallWithOneAllocationFailingAfter(k, [&] { answer = c.pack(*e.parser); });
            ASSERT_FALSE(run.bThrown) << "allocation " << k;
            EXPECT_EQ(e.pfw.nNotWhole, 0) << "allocation " << k;
            EXPECT_EQ(moduleCounts(&PseByteModule::nNotWhole), 0) << "allocation " << k;
            if (!run.bFailed) {
                EXPECT_EQ(answer, c.sent);
                EXPECT_EQ(e.pfw.nWhole, 1);
                EXPECT_EQ(moduleCounts(&PseByteModule::nWhole), c.bToModules ? nModules : 0);
                break;
            }
            if (answer == c.heldBack) {
                EXPECT_EQ(e.pfw.nWhole, 0) << "allocation " << k;
                EXPECT_EQ(moduleCounts(&PseByteModule::nWhole), 0) << "allocation " << k;
                ++nHeldBack;
            } else if (c.bToModules) {
                EXPECT_GE(moduleCounts(&PseByteModule::nWhole), nModules - 1) << "allocation " << k;
            }
        }
        EXPECT_GT(nHeldBack, 0);
    }
    e.pfw.pWhole = nullptr;
    for (auto& m : e.modules)
        m.second->pWhole = nullptr;
}

// The session activity's first allocations (a time list's words, the
// table's item) failing send no blob and say so: a session left out would
// reach the framework as never active, and nothing is thrown to the tick.
TEST(PseIntakeMemory, SessionActivityThatCannotBeBuiltIsNotSent)
{
    static const uint8_t data[4] = {1, 2, 3, 4};
    for (int64_t k : {0, 1}) {
        SCOPED_TRACE(k);
        PseIntakeEngine e;
        e.Register({4});
        e.app->SetRecordStartTime(1000);
        e.app->SetRecordEndTime(9000);
        e.app->SetPlayStartEndTime(1000, 9000);
        e.parser->CreateSessActMgr();
        CPSESessActMgr* sa = e.parser->GetSessActMgr();
        sa->AddTmpSADataInfo(4, 2000, 1);
        e.parser->PackRawDataPDU(data, 4, 4, 2500, 0, 0);
        ASSERT_TRUE(sa->PrepareSAInfo());
        e.pfw.blobs.clear();
        bool bSent = true, bThrown = false;
        CmFailOneAllocationAfter(k);
        try {
            bSent = sa->PackSAdataToPFW();
        } catch (...) {
            bThrown = true;
        }
        const bool bFailed = CmAllocationFailed();
        CmFailAllocationsAfter(-1);
        EXPECT_TRUE(bFailed);
        EXPECT_FALSE(bThrown);
        EXPECT_FALSE(bSent);
        EXPECT_TRUE(e.pfw.blobs.empty());
    }
}

// The sharing and telephony intervals go to their modules each on its own
// when memory runs out while they are made: a list that cannot be copied or
// packed reaches its module not at all (never as an empty record, which
// would say the session was never active), the other list still goes, and
// the answer is a failure whenever one did not go. Each allocation fails
// alone in turn.
TEST(PseIntakeMemory, SessionActivityRecordsThatCannotBeMadeAreNotToldAsSent)
{
    PseIntakeEngine e;
    e.Register({4, 5});
    e.app->SetRecordStartTime(1000);
    e.app->SetRecordEndTime(9000);
    e.app->SetPlayStartEndTime(1000, 9000);
    e.parser->CreateSessActMgr();
    CPSESessActMgr* sa = e.parser->GetSessActMgr();
    ASSERT_NE(sa, nullptr);
    for (uint32_t type : {4u, 5u}) {
        sa->AddTmpSADataInfo(type, 1000 * type, 1);
        sa->AddTmpSADataInfo(type, 1000 * type + 500, 0);
        sa->CheckSADataInfoMap(type);
    }
    ASSERT_EQ(e.parser->SendSAInfoDataPDU(), 0);
    std::map<uint32_t, std::vector<uint8_t>> records;
    for (uint32_t type : {4u, 5u}) {
        PseByteModule& m = *e.modules[type];
        ASSERT_EQ(m.pdus.size(), 1u);
        EXPECT_EQ(m.pdus[0].type, uint32_t(RVN_PSE_SEND_CC_SESSION_INFO_DATA));
        records[type] = m.pdus[0].bytes;
        m.pWhole = &records[type];
    }
    int nLeftOut = 0;
    for (int64_t k = 0;; ++k) {
        ASSERT_LT(k, 100);
        for (auto& m : e.modules)
            m.second->nWhole = m.second->nNotWhole = 0;
        int answer = 0;
        const CmFailingRun run =
            CmCallWithOneAllocationFailingAfter(k, [&] { answer = e.parser->SendSAInfoDataPDU(); });
        ASSERT_FALSE(run.bThrown) << "allocation " << k;
        const int nWhole = e.modules[4]->nWhole + e.modules[5]->nWhole;
        EXPECT_EQ(e.modules[4]->nNotWhole + e.modules[5]->nNotWhole, 0) << "allocation " << k;
        if (!run.bFailed) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(nWhole, 2);
            break;
        }
        EXPECT_EQ(answer, nWhole == 2 ? 0 : -1) << "allocation " << k;
        EXPECT_GE(nWhole, 1) << "allocation " << k;
        nLeftOut += nWhole < 2;
    }
    EXPECT_GT(nLeftOut, 0);
    for (auto& m : e.modules)
        m.second->pWhole = nullptr;
}

// A record whose copy cannot be had ends the walk of its item: nothing is
// thrown to the provider's callback, and with memory to spare both records
// of the item reach the reader.
TEST(PseIntakeMemory, RecordCopiesThatCannotAllocateEndTheItem)
{
    std::vector<uint8_t> data = PseRecord(Payload(4000), 5);
    const std::vector<uint8_t> second = PseRecord(Payload(6000), 6);
    data.insert(data.end(), second.begin(), second.end());
    PseIntakeEngine e;
    e.arm.seen.reserve(8);
    CmFailingSweep sweep;
    for (int64_t k = 0; !sweep.bComplete && k < 200; ++k) {
        e.arm.seen.clear();
        sweep.Run(true, k, [&] { e.parser->HandleSessionData(1, data.data(), uint32_t(data.size()), 0); });
        ASSERT_FALSE(sweep.bThrown) << "allocation " << k;
        EXPECT_LE(e.arm.seen.size(), 2u);
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(sweep.nFailures, 0);
    ASSERT_EQ(e.arm.seen.size(), 2u);
    EXPECT_EQ(e.arm.seen[0].len, 4000u);
    EXPECT_EQ(e.arm.seen[1].len, 6000u);
}
