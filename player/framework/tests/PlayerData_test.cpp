// The player data: table of contents, session activity, options,
// conference information and source information, their texts, tables and
// serialised forms, and blobs that are not whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/framework/pfw_source_info.h"
#include "player/framework/rvn_conf_info.h"
#include "player/framework/rvn_option.h"
#include "player/framework/rvn_sess_act.h"
#include "player/framework/rvn_toc_info.h"
#include "player/framework/tests/PfwTestSupport.h"
#include "testing/CmAllocationCounter.h"

namespace {

// The first and fifth words of the head stay 0 and ext travels as a separate text. AddTOCItem's
// verdict is passed on unchanged, so the tests can check refusals as well as additions.
bool Add(CRVNTocInfo& toc, uint32_t time, uint32_t type, uint32_t event, const char* ext = "", uint32_t reserved = 0)
{
    tagRVNTOCItem head = {0, time, type, event, 0, reserved};
    TRVString e(ext);
    return toc.AddTOCItem(head, e);
}

// Texts come in table order, so one comparison with a wanted list checks order, wording and count
// together.
std::vector<std::string> Texts(const CRVNTocInfo& toc)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < toc.GetTocInfoItemCount(); ++i)
        texts.push_back(TocItemText(toc.GetTocInfoItem(i)));
    return texts;
}

// The stream spans exactly the vector's bytes, so a shortened vector acts as a truncated blob and
// an empty one as no data.
template <typename T>
bool ReadBack(T& obj, const std::vector<uint8_t>& bytes)
{
    TRVMemoryInputStream in(bytes.data(), bytes.size());
    TRVDataStream ds(in);
    return obj.SerializeFrom(ds);
}

}  // namespace

TEST(TocInfo, KeepsTimeOrderWithBeginFirstAndEndLast)
{
    CRVNTocInfo toc;
    ASSERT_TRUE(Add(toc, 1000, 100, RVN2_EVENT_MEETING_BEGIN));
    ASSERT_TRUE(Add(toc, 9000, 100, RVN2_EVENT_MEETING_END));
    ASSERT_TRUE(Add(toc, 5000, 1, 0));
    ASSERT_TRUE(Add(toc, 2000, 3, 0));
    // Later than the end: stays before it.
    ASSERT_TRUE(Add(toc, 9500, 1, 1));
    // Earlier than everything but after the begin: right after the begin.
    ASSERT_TRUE(Add(toc, 500, 21, 0));
    // An unknown type and a resume event are both refused and leave nothing behind: eight calls in
    // this test give six items.
    EXPECT_FALSE(Add(toc, 600, 77, 0));
    EXPECT_FALSE(Add(toc, 600, 100, RVN2_EVENT_MEETING_RESUME));
    // In this order the event times run 1000, 500, 2000, 5000, 9500, 9000: begin and end hold the
    // outer places whatever their times, and only the items between them are sorted.
    std::vector<std::string> want = {"Recording Start", "Video Start", "Q&A Start",
                                     "Chat Start",      "Chat End",    "Recording End"};
    EXPECT_EQ(Texts(toc), want);
    EXPECT_EQ(toc.GetTocInfoItemCount(), 6u);
    // Both times come from the begin and end items, not from the smallest and largest time in the
    // table, which are 500 and 9500.
    EXPECT_EQ(toc.GetBeginTime(), 1000u);
    EXPECT_EQ(toc.GetEndTime(), 9000u);
    // The size in the header counts the header itself and, for each item, its head, its text and
    // the terminating null; "Chat End" adds its head and 9 bytes.
    uint32_t size = RVN_TOC_HEADER_SIZE;
    for (const std::string& t : want)
        size += RVN_TOC_ITEM_HEAD_SIZE + uint32_t(t.size()) + 1;
    EXPECT_EQ(toc.GetHeader().dwTOCFileSize, size);
}

// The reserved word carries the pause in milliseconds. 3723000 is 3600 + 120 + 3 seconds, so 1
// hour, 2 minutes, 3 seconds. Leading units that are zero are left out, as with 5000, but once the
// hour is shown the minutes and seconds follow even when they are 0.
TEST(TocInfo, PauseTexts)
{
    struct Case {
        uint32_t ms;
        const char* text;
    } const kCases[] = {
        {3723000, "Recording Paused(1 hour. 2 min. 3 sec. )"},
        {5000, "Recording Paused(5 sec. )"},
        {3600000, "Recording Paused(1 hour. 0 min. 0 sec. )"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ms);
        CRVNTocInfo toc;
        ASSERT_TRUE(Add(toc, 100, 100, RVN2_EVENT_MEETING_PAUSE, "", c.ms));
        EXPECT_STREQ(TocItemText(toc.GetTocInfoItem(0)), c.text);
    }
}

TEST(TocInfo, WhiteboardsDocumentsAndSharingNumbers)
{
    CRVNTocInfo toc;
    ASSERT_TRUE(Add(toc, 10, 6, EVENT_PD_OPEN_WB, "77"));
    // A whiteboard that is already open adds no second item and uses up no number.
    EXPECT_FALSE(Add(toc, 20, 6, EVENT_PD_OPEN_WB, "77"));
    // Registering adds no item, hence the false, yet it gives whiteboard 88 number 2. That is why
    // its later share reads #2 and why 99, first met when it closes, gets 3.
    EXPECT_FALSE(Add(toc, 25, 6, EVENT_PD_REGISTER_WB, "88"));
    ASSERT_TRUE(Add(toc, 30, 6, EVENT_PD_CLOSE_WB, "99"));
    ASSERT_TRUE(Add(toc, 35, 6, EVENT_PD_SHARE_WB, "88"));
    // With an empty name the text ends at "Open Document", without the colon that precedes
    // deck.pdf below.
    ASSERT_TRUE(Add(toc, 40, 6, EVENT_PD_OPEN_DOC, ""));
    ASSERT_TRUE(Add(toc, 50, 6, EVENT_PD_SHARE_DOC, "deck.pdf"));
    // Each start of a sharing takes the next number, here 1 and then 2, and the end at 90 shows
    // the latest one.
    ASSERT_TRUE(Add(toc, 60, 4, 0));
    ASSERT_TRUE(Add(toc, 70, 4, 0));
    ASSERT_TRUE(Add(toc, 80, 4, EVENT_AS_PAUSE));
    ASSERT_TRUE(Add(toc, 90, 4, 1));
    // A pause is stored with its placeholder still in the text; SetEventEnd below puts the
    // sharing's number in, so the texts are final only after that call.
    EXPECT_STREQ(TocItemText(toc.GetTocInfoItem(7)), "Pause App/Desktop  (%d)");
    const uint32_t sizeBefore = toc.GetHeader().dwTOCFileSize;
    toc.SetEventEnd();
    std::vector<std::string> want = {"Open Whiteboard(1)",
                                     "Close Whiteboard(3)",
                                     "Share Whiteboard(#2)",
                                     "Open Document",
                                     "Share Document: deck.pdf",
                                     "App/Desktop Share (1) Start",
                                     "App/Desktop Share (2) Start",
                                     "Pause App/Desktop  (2)",
                                     "App/Desktop Share (2) End"};
    EXPECT_EQ(Texts(toc), want);
    // Numbers start at 1, which leaves 0 free to mean a whiteboard the table has not met.
    EXPECT_EQ(toc.FindWhiteboard(99), 3u);
    EXPECT_EQ(toc.FindWhiteboard(5), 0u);

    // The pause's text lost a byte ("%d" became "2"), but the header keeps
    // the size it had; the written table still reads back whole, its size
    // counted anew.
    EXPECT_EQ(toc.GetHeader().dwTOCFileSize, sizeBefore);
    std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(toc.SerializeTo(ds)); });
    EXPECT_EQ(bytes.size(), sizeBefore - 1);
    CRVNTocInfo back;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(Texts(back), want);
    EXPECT_EQ(back.GetHeader().dwTOCFileSize, bytes.size());

    // With true, the shared document at 4 shows, while the opened whiteboard at 0 and the sharing
    // pause at 7 do not; with false the whiteboard shows as well.
    EXPECT_TRUE(toc.NeedShow(toc.GetTocInfoItem(4), true));
    EXPECT_FALSE(toc.NeedShow(toc.GetTocInfoItem(0), true));
    EXPECT_TRUE(toc.NeedShow(toc.GetTocInfoItem(0), false));
    EXPECT_FALSE(toc.NeedShow(toc.GetTocInfoItem(7), true));
    // The items of type 4 are the two starts, the pause and the end, so five of the nine items
    // remain.
    EXPECT_EQ(toc.RemoveSessTOC(4), 4u);
    EXPECT_EQ(toc.GetTocInfoItemCount(), 5u);
}

TEST(TocInfo, TimeTextsAndOptionRange)
{
    CRVNTocInfo toc;
    toc.SetTOCBaseTime(0);
    ASSERT_TRUE(Add(toc, 1000, 100, RVN2_EVENT_MEETING_BEGIN));
    // Sorted by time this item lands at index 2, behind the one at 500000 that is added after it.
    // Its text below counts from the begin at 1000, not from 0: 3723 seconds make 01:02:03, where
    // the raw time would give 01:02:04.
    ASSERT_TRUE(Add(toc, 1000 + 3723000, 1, 0));
    ASSERT_TRUE(Add(toc, 500000, 3, 0));
    ASSERT_TRUE(Add(toc, 9000000, 100, RVN2_EVENT_MEETING_END));
    TRVString text;
    ASSERT_TRUE(toc.GetEventGMString(2, text));
    EXPECT_STREQ(text.c_str(), "01:02:03");
    // Index 9 lies beyond the four items and is refused.
    EXPECT_FALSE(toc.GetEventGMString(9, text));
    ASSERT_TRUE(toc.GetEventGMString(0, text));
    // The begin item shows a time of day instead of an elapsed time. It depends on the machine's
    // time zone, so only the AM or PM after it is checked here.
    EXPECT_TRUE(text.Find("AM") > 0 || text.Find("PM") > 0) << text.c_str();
    // Midnight is hour 0 on the 12-hour clock, noon 12 (the base time and
    // the second in the local time).
    struct Clock {
        int hour;
        const char* text;
    } const kClocks[] = {{0, "0:05 AM"}, {1, "1:05 AM"}, {11, "11:05 AM"}, {12, "12:05 PM"}, {13, "1:05 PM"},
                         {23, "11:05 PM"}};
    for (const Clock& c : kClocks) {
        SCOPED_TRACE(c.text);
        struct tm local = {};
        local.tm_year = 123;
        local.tm_mday = 14;
        local.tm_hour = c.hour;
        local.tm_min = 5;
        // With -1 mktime works out itself whether daylight saving applies. The month stays 0, so
        // the day is 14 January 2023, tm_year counting from 1900.
        local.tm_isdst = -1;
        CRVNTocInfo at;
        at.SetTOCBaseTime(uint32_t(mktime(&local)));
        ASSERT_TRUE(Add(at, 0, 100, RVN2_EVENT_MEETING_BEGIN));
        ASSERT_TRUE(at.GetEventGMString(0, text));
        EXPECT_STREQ(text.c_str(), c.text);
    }

    // The range is in milliseconds. Of the four items the chat at 3724000 falls outside it and
    // goes, the one at 500000 stays, and the first and last items now stand at 2000 and 600000.
    toc.SetOption(2000, 600000);
    toc.ReallocOptionEvents();
    // This must stop the test on a mismatch, because the items fetched below are dereferenced.
    ASSERT_EQ(toc.GetTocInfoItemCount(), 3u);
    EXPECT_EQ(toc.GetTocInfoItem(0)->dwEventTime, 2000u);
    EXPECT_STREQ(TocItemText(toc.GetTocInfoItem(1)), "Q&A Start");
    EXPECT_EQ(toc.GetTocInfoItem(2)->dwEventTime, 600000u);
}

// One table serves recording after recording (the engine cleans it up when
// a recording closes): what the last one counted starts again, so the next
// recording's first sharing and whiteboard are number 1.
TEST(TocInfo, CleanupStartsTheNumberingAgain)
{
    CRVNTocInfo toc;
    // Base time, hybrid flag and option range are all set to something other than 0, so that the
    // zeros checked after Cleanup can only come from it.
    toc.SetTOCBaseTime(1700000000);
    toc.SetHybridFlag();
    toc.SetOption(2000, 600000);
    // Two whiteboards and two sharings bring both counters to 2; a counter that survived Cleanup
    // would show as a 3 in the texts at the end.
    ASSERT_TRUE(Add(toc, 10, 6, EVENT_PD_OPEN_WB, "77"));
    ASSERT_TRUE(Add(toc, 20, 6, EVENT_PD_OPEN_WB, "78"));
    ASSERT_TRUE(Add(toc, 30, 4, 0));
    ASSERT_TRUE(Add(toc, 40, 4, 1));
    ASSERT_TRUE(Add(toc, 50, 4, 0));
    ASSERT_TRUE(Add(toc, 60, 4, 1));
    toc.Cleanup();
    EXPECT_EQ(toc.GetTocInfoItemCount(), 0u);
    EXPECT_FALSE(toc.IsReady());
    // Both start at 1 so that the zeros below are known to be written by GetOption.
    uint32_t begin = 1, end = 1;
    toc.GetOption(begin, end);
    EXPECT_EQ(begin, 0u);
    EXPECT_EQ(end, 0u);
    // The third and fourth words are the base time and the hybrid flag, the fifth the item count;
    // with no items the size is that of the header, 24.
    EXPECT_EQ(PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(toc.SerializeTo(ds)); }),
              PfwWords({24, 16, 0, 0, 0, 24}));
    ASSERT_TRUE(Add(toc, 100, 6, EVENT_PD_OPEN_WB, "90"));
    ASSERT_TRUE(Add(toc, 110, 4, 0));
    ASSERT_TRUE(Add(toc, 120, 4, 1));
    const std::vector<std::string> want = {"Open Whiteboard(1)", "App/Desktop Share (1) Start",
                                           "App/Desktop Share (1) End"};
    EXPECT_EQ(Texts(toc), want);
}

TEST(TocInfo, SerialisedFormRoundTripsAndRefusesPartBlobs)
{
    CRVNTocInfo empty;
    std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(empty.SerializeTo(ds)); });
    EXPECT_EQ(bytes, PfwWords({24, 16, 0, 0, 0, 24}));

    CRVNTocInfo toc;
    toc.SetTOCBaseTime(1700000000);
    toc.SetHybridFlag();
    Add(toc, 0, 100, RVN2_EVENT_MEETING_BEGIN);
    Add(toc, 10, 5, 0);
    Add(toc, 20, 6, EVENT_PD_SHARE_DOC, "a b");
    bytes = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(toc.SerializeTo(ds)); });
    // Header, then "Audio Start" (hybrid) as its 24-byte head and text.
    std::vector<uint8_t> head = PfwWords({24 + 40 + 36 + 44, 16, 1700000000, 1, 3, 24});
    // Only the header is compared. Its size word is 144: the three items take 40, 36 and 44 bytes,
    // the first being 24 for the head, 15 for "Recording Start" and 1 for the null.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

    CRVNTocInfo back;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(Texts(back), Texts(toc));
    EXPECT_EQ(back.GetTOCBaseTime(), 1700000000u);
    EXPECT_TRUE(back.IsHybridMeeting());

    // Truncated anywhere, an item size below its head, a count beyond the
    // bytes: refused, nothing kept.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        // The cuts at 0, 7, 14 and so on up to 140 fall in the header, in item heads and inside
        // texts, so each reading stage meets its missing bytes.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        CRVNTocInfo t;
        EXPECT_FALSE(ReadBack(t, part)) << cut;
        EXPECT_EQ(t.GetTocInfoItemCount(), 0u);
    }
    // The total of 48 matches the twelve words and the count matches the one item; only the item's
    // size, 23, is wrong, being one less than its head.
    std::vector<uint8_t> small = PfwWords({48, 16, 0, 0, 1, 24, 23, 0, 1, 0, 0, 0});
    CRVNTocInfo t1;
    EXPECT_FALSE(ReadBack(t1, small));
    // The count claims 268435456 items while the blob ends right after the header.
    std::vector<uint8_t> many = PfwWords({24, 16, 0, 0, 0x10000000, 24});
    EXPECT_FALSE(ReadBack(t1, many));
}

TEST(SessAct, ItemsAndSerialisedForm)
{
    CRVNSessAct sa;
    sa.SetMeetTime(1700000000, 5, 900);
    const uint8_t payload[] = {1, 0, 0, 0, 2, 0, 0, 0};
    tagRVNSessActItem head = {12, 4, 0};
    EXPECT_FALSE(sa.AddSessActItem(nullptr, 8, payload));
    EXPECT_FALSE(sa.AddSessActItem(&head, 0, payload));
    tagRVNSessActItem tiny = {11, 4, 0};
    // A head is 12 bytes, so a size of 11 cannot be valid even though the payload is.
    EXPECT_FALSE(sa.AddSessActItem(&tiny, 8, payload));
    ASSERT_TRUE(sa.AddSessActItem(&head, 8, payload));
    // Adding writes the full item size back into the caller's head: 12 for the head plus 8 of
    // payload.
    EXPECT_EQ(head.dwSessActItemSize, 20u);
    tagRVNSessActItem audio = {12, 5, 7};
    ASSERT_TRUE(sa.AddSessActItem(&audio, 4, payload));
    EXPECT_EQ(sa.GetHeader().dwSessActSize, 24u + 20 + 16);
    // The lookup goes by the item's type, not its index: 5 finds the second item, and a type that
    // is not there gives null.
    EXPECT_EQ(sa.GetSpecSAItem(5)->dwReserved, 7u);
    EXPECT_EQ(sa.GetSpecSAItem(6), nullptr);

    std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(sa.SerializeTo(ds)); });
    // Six header words come first, with the total size, the item count and the header size 24
    // among them. Each item follows as size, type, reserved word and payload: 20 bytes and 16
    // bytes, which with the header make 60.
    std::vector<uint8_t> want = PfwWords({60, 1700000000, 5, 900, 2, 24, 20, 4, 0, 1, 2, 16, 5, 7, 1});
    EXPECT_EQ(bytes, want);
    CRVNSessAct back;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(back.GetSessActItemCount(), 2u);
    EXPECT_EQ(std::memcmp(SessActPayload(back.GetSessActItem(0)), payload, 8), 0);

    // Replacing keeps the place; removing lowers size and count.
    std::vector<uint8_t> item = PfwWords({16, 4, 9, 42});
    // Here the size in the head, 16, already includes the payload word 42, unlike AddSessActItem,
    // which takes the bare head size and adds the payload itself. The new item is 4 bytes shorter
    // than the old, so the total drops from 60 to 56.
    ASSERT_TRUE(back.ReplaceSpecSAItem(4, reinterpret_cast<tagRVNSessActItem*>(item.data())));
    EXPECT_EQ(back.GetSessActItem(0)->dwReserved, 9u);
    EXPECT_EQ(back.GetHeader().dwSessActSize, 24u + 16 + 16);
    // A type with no item to replace is refused and nothing is added, as the count of 1 after the
    // removal below confirms.
    EXPECT_FALSE(back.ReplaceSpecSAItem(99, reinterpret_cast<tagRVNSessActItem*>(item.data())));
    EXPECT_TRUE(back.RemoveSpecSAItem(5));
    EXPECT_EQ(back.GetSessActItemCount(), 1u);
    // Replaced by no item, the old one is gone all the same.
    EXPECT_FALSE(back.ReplaceSpecSAItem(4, nullptr));
    EXPECT_EQ(back.GetSessActItemCount(), 0u);
    EXPECT_EQ(back.GetHeader().dwSessActSize, 24u);

    // The last cut, at 56, takes away just the final payload word, so an item short of its own
    // size is covered too.
    for (size_t cut = 1; cut < bytes.size(); cut += 5) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        CRVNSessAct t;
        EXPECT_FALSE(ReadBack(t, part)) << cut;
    }
}

// An item or a blob that memory runs out for at any of its allocations
// throws nothing, is refused and leaves the table as it was.
TEST(SessAct, ItemsThatCannotAllocateLeaveTheTableAsItWas)
{
    // The payload and the blob are static because the cases hold plain function pointers: a lambda
    // that captured anything would not convert to one.
    static const uint8_t payload[] = {1, 0, 0, 0, 2, 0, 0, 0};
    static const std::vector<uint8_t> blob = PfwWords({56, 7, 5, 900, 2, 24, 16, 4, 0, 1, 16, 5, 0, 2});
    struct Case {
        const char* name;
        bool (*change)(CRVNSessAct&);
    } const kCases[] = {
        {"item",
         [](CRVNSessAct& sa) {
             tagRVNSessActItem head = {12, 5, 0};
             return sa.AddSessActItem(&head, 8, payload);
         }},
        {"blob", [](CRVNSessAct& sa) { return ReadBack(sa, blob); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int64_t k = 0;
        // Each pass lets the failure come one allocation later, until a run ends without meeting
        // it; that last run is the one that must succeed.
        for (;; ++k) {
            // The bound keeps the loop from running forever if a failure were reported every time.
            ASSERT_LT(k, 100);
            // A fresh table for each pass keeps a change made in one from hiding the outcome of
            // the next.
            CRVNSessAct sa;
            sa.SetMeetTime(7, 5, 900);
            tagRVNSessActItem head = {12, 4, 0};
            ASSERT_TRUE(sa.AddSessActItem(&head, 8, payload));
            const std::vector<uint8_t> before = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(sa.SerializeTo(ds)); });
            bool bDone = false;
            const CmFailingRun run = CmCallWithAllocationsFailingAfter(k, [&] { bDone = c.change(sa); });
            ASSERT_FALSE(run.bThrown) << "allocation " << k;
            const std::vector<uint8_t> after = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(sa.SerializeTo(ds)); });
            if (!run.bFailed) {
                EXPECT_TRUE(bDone);
                // The successful change must show in the serialised form; otherwise the comparison
                // for the failing runs would prove nothing.
                EXPECT_NE(after, before);
                break;
            }
            EXPECT_FALSE(bDone) << "allocation " << k;
            EXPECT_EQ(after, before) << "allocation " << k;
        }
        // If k were still 0 the change would have allocated nothing, and no failure would have
        // been tested.
        EXPECT_GT(k, 0);
    }
}

TEST(OptionInfo, Packets)
{
    CRVNOptionInfo opt;
    // Header and a panel group hiding video only.
    std::vector<uint8_t> hideVideo = PfwWords({11, 20, 21, 12, 1003, 4, 0});
    // The packet is nested: tag 11 with the 20 bytes that follow, group 21 with 12 bytes, then
    // unit 1003 with 4 bytes holding 0. Panels not mentioned keep their default of shown, so the
    // other seven sum to 7.
    ASSERT_TRUE(opt.SetOptionData(uint32_t(hideVideo.size()), hideVideo.data()));
    tagRVNPanelPanel panels = opt.GetPanelOption();
    EXPECT_EQ(panels.bVideo, 0);
    EXPECT_EQ(panels.bChat + panels.bQA + panels.bPolling + panels.bNotes + panels.bFS + panels.bPlist + panels.bTOC,
              7);
    EXPECT_EQ(opt.GetDurationOption().bFullPlay, 1);
    EXPECT_EQ(opt.GetInterfaceOption().bIncludeinf, 1);

    std::vector<uint8_t> range = PfwWords({11, 44, 22, 36, 1021, 4, 0, 1022, 4, 30, 1023, 4, 90});
    // Group 22 holds three units of 12 bytes, 36 in all. The packet gives the range in seconds and
    // the object keeps milliseconds, so 30 and 90 become 30000 and 90000.
    ASSERT_TRUE(opt.SetOptionData(uint32_t(range.size()), range.data()));
    EXPECT_EQ(opt.GetDurationOption().bFullPlay, 0);
    EXPECT_EQ(opt.GetDurationOption().dwStarttime, 30000u);
    EXPECT_EQ(opt.GetDurationOption().dwEndtime, 90000u);

    CRVNOptionInfo fresh;
    std::vector<uint8_t> wrongTag = PfwWords({12, 20, 21, 12, 1003, 4, 0});
    EXPECT_FALSE(fresh.SetOptionData(uint32_t(wrongTag.size()), wrongTag.data()));
    // A packet refused for its first tag leaves all eight panels shown, although its panel group
    // is well formed.
    EXPECT_EQ(fresh.GetPanelNum(), 8u);
    EXPECT_FALSE(fresh.SetOptionData(0, wrongTag.data()));

    // A length promising more than the bytes hold stops at their end.
    std::vector<uint8_t> cut = PfwWords({11, 0xFFFF, 21, 240, 1001, 4, 0});
    // The group claims 240 bytes, room for twenty units, but one is there. That one is still
    // applied, and the call reports success.
    ASSERT_TRUE(fresh.SetOptionData(uint32_t(cut.size()), cut.data()));
    EXPECT_EQ(fresh.GetPanelOption().bChat, 0);
    EXPECT_EQ(fresh.GetPanelNum(), 7u);
    // An unknown group stops the parse, keeping what came before.
    std::vector<uint8_t> stop = PfwWords({11, 48, 21, 12, 1002, 4, 0, 99, 0, 23, 12, 1031, 4, 0});
    // Group 99 stands between the panel group and one that would turn bIncludeinf off; the flag
    // staying 1 shows that nothing behind the unknown group was read.
    ASSERT_TRUE(fresh.SetOptionData(uint32_t(stop.size()), stop.data()));
    EXPECT_EQ(fresh.GetPanelOption().bQA, 0);
    EXPECT_EQ(fresh.GetInterfaceOption().bIncludeinf, 1);
}

TEST(OptionInfo, WrittenPacketAndTwelveWordBlob)
{
    CRVNOptionInfo opt;
    // The third and fifth arguments are the hidden panels, yet the packet below lacks units 1004
    // and 1005: the argument order is not the unit order.
    opt.SetOptionData(1, 1, 0, 1, 0, 1, 1, 1, 0, 30000, 90000, 0);
    uint32_t size = opt.GetOptionPacketSize();
    // The 152 bytes are 8 for the packet head, 8 + 72 for the six shown panels, 8 + 36 for the
    // range and 8 + 12 for the interface group.
    EXPECT_EQ(size, 20u + 12 * 6 + 60);
    std::vector<uint8_t> packet(size);
    // A buffer one byte short is refused, so callers have to ask for the size first.
    EXPECT_FALSE(opt.GetOptionPacket(size - 1, packet.data()));
    ASSERT_TRUE(opt.GetOptionPacket(size, packet.data()));
    // Shown panels only, in unit order; the range in seconds.
    EXPECT_EQ(packet, PfwWords({11, size - 8, 21, 72, 1001, 4, 1, 1002, 4, 1, 1003, 4, 1, 1006, 4, 1, 1007, 4, 1,
                                1008, 4, 1, 22, 36, 1021, 4, 0, 1022, 4, 30, 1023, 4, 90, 23, 12, 1031, 4, 0}));

    // With every panel shown the packet reads back to the same options.
    CRVNOptionInfo all;
    // Hidden panels are left out of a packet rather than written as 0, and a new object shows
    // every panel, so options with a hidden panel would not come back the same.
    all.SetOptionData(1, 1, 1, 1, 1, 1, 1, 1, 0, 30000, 90000, 0);
    std::vector<uint8_t> full(all.GetOptionPacketSize());
    ASSERT_TRUE(all.GetOptionPacket(uint32_t(full.size()), full.data()));
    CRVNOptionInfo back;
    ASSERT_TRUE(back.SetOptionData(uint32_t(full.size()), full.data()));
    std::vector<uint8_t> a = PfwWrite([&](TRVDataStream& ds) { all.SerializeTo(ds); });
    std::vector<uint8_t> b = PfwWrite([&](TRVDataStream& ds) { back.SerializeTo(ds); });
    EXPECT_EQ(a, b);

    // Unlike the packet, this form holds each panel, hidden ones as 0, and keeps the range in
    // milliseconds.
    std::vector<uint8_t> words = PfwWrite([&](TRVDataStream& ds) { opt.SerializeTo(ds); });
    EXPECT_EQ(words, PfwWords({1, 1, 0, 1, 0, 1, 1, 1, 0, 30000, 90000, 0}));
    CRVNOptionInfo blob;
    ASSERT_TRUE(ReadBack(blob, words));
    EXPECT_EQ(blob.GetDurationOption().dwEndtime, 90000u);
    EXPECT_EQ(blob.GetPanelOption().bPolling, 0);
    std::vector<uint8_t> shortBlob(words.begin(), words.end() - 1);
    EXPECT_FALSE(ReadBack(blob, shortBlob));
    // Twelve words into room for eleven are not reported as written.
    uint8_t room[44] = {};
    TRVMemoryOutputStream small(room, sizeof room);
    TRVDataStream ds(small);
    EXPECT_FALSE(opt.SerializeTo(ds));
}

TEST(ConfInfo, KeyGroupingNameSuffixAndCopies)
{
    struct Case {
        const char* key;
        const char* shown;
    } const kKeys[] = {
        {"123456789", "123 456 789 "},
        {"1234567", "123 4567 "},
        {"12345678", "012 345 678"},
        {"12", "012"},
        {"1", "1 "},
    };
    for (const Case& c : kKeys) {
        SCOPED_TRACE(c.key);
        // The key is grouped for display. Eight digits get a leading 0 to fill three groups of
        // three, as do two digits to fill one; seven are split 3 and 4, and one digit stays as it
        // is.
        CConfInfo info(5, "Weekly", c.key, "", 0, 1, 2, "Host");
        char out[32] = {};
        ASSERT_TRUE(info.GetConfKey(sizeof out, out));
        EXPECT_STREQ(out, c.shown);
    }

    CConfInfo named(4321, "Review.4321", "1", "pw", 1, 7, 8, "Ann");
    // Filled with x to show where the copy stops: six characters fit into room for six, no null is
    // added, and the seventh byte is untouched. Callers must terminate the text themselves; room
    // for five is refused, not cut short.
    char name[16];
    std::memset(name, 'x', sizeof name);
    ASSERT_TRUE(named.GetConfName(6, name));
    EXPECT_EQ(std::memcmp(name, "Reviewx", 7), 0);
    EXPECT_FALSE(named.GetConfName(5, name));
    // The suffix goes when its number is the conference id.
    struct Name {
        const char* name;
        uint32_t id;
        const char* kept;
    } const kNames[] = {
        {"Review.4322", 4321, "Review.4322"},
        {"Review.0123", 123, "Review"},
        {"Review.00000000000000000123", 123, "Review"},
        {"Review.4294967296", 0, "Review.4294967296"},  // 2^32: no id
        {"Review.4294967295", 4294967295u, "Review"},
        {"Review.", 0, "Review."},
        {"Review.12a", 12, "Review.12a"},
        {"v1.5", 5, "v1"},
    };
    // The digits after the dot are compared as a number, so leading zeros do not matter. A value
    // past 32 bits must not wrap round: 4294967296 would become 0 and match that id. No digits at
    // all, or a letter among them, is no number, and the name stays whole.
    for (const Name& c : kNames) {
        SCOPED_TRACE(c.name);
        CConfInfo other(c.id, c.name, "1", "", 0, 0, 0, nullptr);
        char out[32] = {};
        ASSERT_TRUE(other.GetConfName(sizeof out, out));
        EXPECT_STREQ(out, c.kept);
    }

    // A name of 4097 characters is over the limit and is dropped entirely, not shortened.
    std::string longName(4097, 'n');
    CConfInfo tooLong(1, longName.c_str(), "1", "", 0, 0, 0, "h");
    EXPECT_EQ(tooLong.GetConfNameLen(), 0u);

    std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(named.SerializeTo(ds)); });
    // Python packs the expected bytes independently of the class, little-endian and without
    // padding. Each text follows its length, and the key "1" is stored in its grouped form, two
    // characters with the space.
    std::string want = PfwRun(
        "python3 -c 'import struct,sys;sys.stdout.write(struct.pack(\"<II6sI2sI2sBIII3s\",4321,6,b\"Review\",2,"
        "b\"1 \",2,b\"pw\",1,7,8,3,b\"Ann\").hex())'");
    EXPECT_EQ(PfwHex(bytes.data(), bytes.size()), want);
    CConfInfo back;
    ASSERT_TRUE(ReadBack(back, bytes));
    char host[8] = {};
    ASSERT_TRUE(back.GetHostName(sizeof host, host));
    EXPECT_STREQ(host, "Ann");
    EXPECT_EQ(back.GetConfID(), 4321u);
    // Every length short of the whole is tried, so the record is complete only with its last byte.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        CConfInfo t;
        EXPECT_FALSE(ReadBack(t, part)) << cut;
    }
}

// Cleanup frees the texts and keeps their lengths; the serialised form then
// holds every text as empty, and it reads back.
TEST(ConfInfo, CleanedUpTextsAreWrittenEmpty)
{
    CConfInfo info(4321, "Review", "123", "pw", 1, 7, 8, "Ann");
    info.Cleanup();
    // The length alone still says 6 although the text is gone, so writing must not rely on it; the
    // expected bytes carry 0 for each text length.
    EXPECT_EQ(info.GetConfNameLen(), 6u);
    std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(info.SerializeTo(ds)); });
    std::string want = PfwRun(
        "python3 -c 'import struct,sys;sys.stdout.write(struct.pack(\"<IIIIBIII\",4321,0,0,0,1,7,8,0).hex())'");
    EXPECT_EQ(PfwHex(bytes.data(), bytes.size()), want);
    // The target starts with texts of its own, so the zero lengths below show that reading
    // replaced them.
    CConfInfo back(1, "Old", "1", "x", 0, 0, 0, "Bob");
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_EQ(back.GetConfID(), 4321u);
    EXPECT_EQ(back.GetConfNameLen() + back.GetConfKeyLen() + back.GetHostNameLen(), 0u);
}

TEST(SourceInfo, CopiesLimitsAndEquality)
{
    CRVNSourceInfo local(1, "/rec/a.qmv");
    EXPECT_TRUE(local.IsReady());
    EXPECT_STREQ(local.GetSessionInfo().pszAddr, "/rec/a.qmv");
    EXPECT_EQ(local.GetSessionInfo().dwHeadersize, 44u);
    // The first argument is the local flag. A bare path without it is not kept: the object is not
    // ready and has a null address.
    CRVNSourceInfo remoteByPath(0, "/rec/a.qmv");
    EXPECT_FALSE(remoteByPath.IsReady());
    EXPECT_EQ(remoteByPath.GetSessionInfo().pszAddr, nullptr);
    // The serialised address field is 1025 bytes, which leaves 1024 for the path beside its null;
    // this path is one too long.
    std::string longPath(1025, 'p');
    EXPECT_FALSE(CRVNSourceInfo(1, longPath.c_str()).IsReady());

    const uint8_t ticket[] = {1, 2, 3};
    std::vector<uint8_t> big(2048, 7);
    // The 2048 bytes of random number are too many and are left out, with length 0 and a null
    // pointer, while the ticket of 3 bytes is still taken.
    CRVNSourceInfo a(0, "srv", 443, 2, 3, ticket, 2048, big.data(), 10, 20, 0, nullptr);
    EXPECT_EQ(a.GetSessionInfo().dwTicketLen, 3u);
    EXPECT_EQ(a.GetSessionInfo().dwRandomNumLen, 0u);
    EXPECT_EQ(a.GetSessionInfo().lpRandomNum, nullptr);
    // This one differs from a in port, ticket and random number and still compares equal; c below
    // has the same port and ticket but record id 21 instead of 20, and does not.
    CRVNSourceInfo b(0, "srv", 80, 1, 0, nullptr, 1, ticket, 10, 20, 0, nullptr);
    EXPECT_TRUE(a == b);
    CRVNSourceInfo c(0, "srv", 443, 2, 3, ticket, 0, nullptr, 10, 21, 0, nullptr);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == local);

    // A copy takes the session info but keeps its own (local) flag.
    CRVNSourceInfo copy(a);
    // The copy carries the default flag instead of the source's, and since the comparison includes
    // the flag, the copy is unequal to the object it was made from.
    EXPECT_FALSE(copy.IsReady());
    EXPECT_FALSE(copy == a);
    EXPECT_STREQ(copy.GetSessionInfo().pszAddr, "srv");
    EXPECT_EQ(copy.GetSessionInfo().wPort, 443);
    EXPECT_EQ(copy.GetSessionInfo().dwTicketLen, 3u);
    // A remote record is taken whole, its header word too, and so is a copy
    // of it; a local one keeps its path and port only.
    tagRVNPSESessionInfo record = {52, const_cast<char*>("srv"), 443, 0, 0, nullptr, 0, nullptr, 10, 20, 0, nullptr};
    const CRVNSourceInfo remote(0, record);
    const CRVNSourceInfo remoteCopy(remote);
    EXPECT_EQ(remote.GetSessionInfo().dwHeadersize, 52u);
    EXPECT_EQ(remoteCopy.GetSessionInfo().dwHeadersize, 52u);
    EXPECT_EQ(CRVNSourceInfo(1, record).GetSessionInfo().dwHeadersize, 44u);

    std::vector<uint8_t> bytes = PfwWrite([&](TRVDataStream& ds) { EXPECT_TRUE(a.SerializeTo(ds)); });
    // The address takes its full 1025 bytes even for "srv", while the ticket takes only its 3, so
    // the offsets used further down are fixed up to the ticket.
    EXPECT_EQ(bytes.size(), 4u + 1025 + 2 + 1 + 4 + 3 + 4 + 4 + 4 + 4);
    CRVNSourceInfo back;
    ASSERT_TRUE(ReadBack(back, bytes));
    EXPECT_STREQ(back.GetSessionInfo().pszAddr, "srv");
    EXPECT_EQ(back.GetSessionInfo().dwRecordID, 20u);
    EXPECT_EQ(back.GetSessionInfo().lpTicket[2], 3);
    // A ticket length of 2048 is not taken and the record is refused.
    std::vector<uint8_t> bad = bytes;
    // The ticket length starts after the header word, the address field, the 2-byte port and one
    // more byte. Low byte first, 00 08 makes it 0x0800, which is 2048.
    bad[4 + 1025 + 3] = 0x00;
    bad[4 + 1025 + 3 + 1] = 0x08;
    CRVNSourceInfo refused(1, "/keep");
    // A refused record must not disturb what the object already holds, so the old path is still
    // there afterwards.
    EXPECT_FALSE(ReadBack(refused, bad));
    EXPECT_STREQ(refused.GetSessionInfo().pszAddr, "/keep");
}
