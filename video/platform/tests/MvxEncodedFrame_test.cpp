// Received picture assembly: piece order across arrival orders and the
// sequence wrap, duplicates, late pieces, pop failures and sample accounting.
#include "video/platform/MvxEncodedFrame.h"
#include "video/platform/tests/MvxFrameOwnerDouble.h"
#include "video/platform/tests/MvxTraceRecorder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One piece as the RTP session hands it over: start code, NAL header, body.
// tag tells apart the units of one aggregation packet (same sequence number).
struct P
{
    uint32_t ts;
    uint16_t seq;
    uint8_t tag;
    uint32_t len; // 0: a length derived from seq and tag
};

std::vector<uint8_t> Bytes(const P& p)
{
    uint32_t len = p.len ? p.len : 5 + (p.seq * 7u + p.tag * 13u) % 40u;
    std::vector<uint8_t> b(len);
    for (uint32_t i = 0; i < len; ++i)
        b[i] = static_cast<uint8_t>(p.seq * 31u + p.tag * 101u + i * 17u + p.ts);
    if (len > 4) {
        b[0] = b[1] = b[2] = 0;
        b[3] = 1;
    }
    return b;
}

struct Frame
{
    uint32_t ts;
    std::vector<uint8_t> bytes;
};

bool operator==(const Frame& a, const Frame& b)
{
    return a.ts == b.ts && a.bytes == b.bytes;
}

// Pops and removes the oldest frame as a transcoding channel does.
void PopOldest(CEncodedFrameList& list, std::vector<Frame>& out)
{
    CEncodedFrame* pFrame = list.Oldest();
    std::vector<uint8_t> buf(1 << 16);
    uint32_t len = static_cast<uint32_t>(buf.size());
    int32_t rc = pFrame->PopFrame(buf.data(), len);
    if (rc == MVX_S_OK && len > 0) {
        buf.resize(len);
        out.push_back({pFrame->GetTimeStamp(), buf});
    }
    list.Remove(pFrame, true);
}

// A transcoding channel's road: every piece is cached; once a later frame has
// begun, the oldest is complete and handed on; the end flushes the rest.
std::vector<Frame> Assemble(CCountingFrameOwner& owner, const std::vector<P>& arrivals)
{
    std::vector<Frame> out;
    CEncodedFrameList list;
    for (const P& p : arrivals) {
        std::vector<uint8_t> b = Bytes(p);
        list.CachePiece(&owner, p.ts, b.data(), static_cast<uint32_t>(b.size()), p.seq);
        while (list.size() >= 2)
            PopOldest(list, out);
    }
    while (!list.empty())
        PopOldest(list, out);
    return out;
}

Frame Expect(uint32_t ts, const std::vector<P>& pieces)
{
    Frame f{ts, {}};
    for (const P& p : pieces) {
        std::vector<uint8_t> b = Bytes(p);
        f.bytes.insert(f.bytes.end(), b.begin(), b.end());
    }
    return f;
}

TEST(MvxEncodedFrameList, ArrivalOrdersGiveTheSameFrames)
{
    // Frames A (ts 100), B (ts 133), C (ts 166); pieces in sequence order.
    const std::vector<P> a = {{100, 10, 0, 0}, {100, 11, 0, 0}, {100, 12, 0, 0}};
    const std::vector<P> b = {{133, 13, 0, 0}, {133, 14, 0, 0}};
    const std::vector<P> c = {{166, 15, 0, 0}};
    // The same three frames with their pieces across the 16-bit wrap.
    const std::vector<P> wa = {{100, 65533, 0, 0}, {100, 65534, 0, 0}};
    const std::vector<P> wb = {{133, 65535, 0, 0}, {133, 0, 0, 0}, {133, 1, 0, 0}};
    const std::vector<P> wc = {{166, 2, 0, 0}};
    // Pieces of exactly 4 bytes (a bare start code) and less are refused.
    const P shortA{100, 20, 0, 4}, shortNew{150, 21, 0, 3};
    // Two units of one aggregation packet: same sequence number, other bytes.
    const std::vector<P> stap = {{100, 10, 0, 0}, {100, 10, 1, 0}, {100, 11, 0, 0}};

    struct Case
    {
        const char* name;
        std::vector<P> arrivals;
        std::vector<Frame> frames;
    } const kCases[] = {
        {"in order", {a[0], a[1], a[2], b[0], b[1], c[0]}, {Expect(100, a), Expect(133, b), Expect(166, c)}},
        {"shuffled within each frame",
         {a[2], a[0], a[1], b[1], b[0], c[0]},
         {Expect(100, a), Expect(133, b), Expect(166, c)}},
        {"across the wrap, in order",
         {wa[0], wa[1], wb[0], wb[1], wb[2], wc[0]},
         {Expect(100, wa), Expect(133, wb), Expect(166, wc)}},
        {"across the wrap, shuffled",
         {wa[1], wa[0], wb[1], wb[2], wb[0], wc[0]},
         {Expect(100, wa), Expect(133, wb), Expect(166, wc)}},
        {"one frame over the wrap arriving 0, 65535, 1, 65534",
         {{7, 0, 0, 0}, {7, 65535, 0, 0}, {7, 1, 0, 0}, {7, 65534, 0, 0}},
         {Expect(7, {{7, 65534, 0, 0}, {7, 65535, 0, 0}, {7, 0, 0, 0}, {7, 1, 0, 0}})}},
        {"too-short pieces refused, no empty frame left",
         {a[0], shortA, a[1], a[2], shortNew, b[0], b[1], c[0]},
         {Expect(100, a), Expect(133, b), Expect(166, c)}},
        {"duplicated pieces kept once",
         {a[0], a[1], a[0], a[2], a[1], b[0], b[1], b[1], c[0], c[0]},
         {Expect(100, a), Expect(133, b), Expect(166, c)}},
        {"units of one aggregation packet all kept, in arrival order",
         {stap[0], stap[1], stap[2], stap[1], b[0]},
         {Expect(100, stap), Expect(133, {b[0]})}},
        {"late piece of a frame handed on is dropped",
         {a[0], a[1], b[0], a[2], b[1], c[0]},
         {Expect(100, {a[0], a[1]}), Expect(133, b), Expect(166, c)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCountingFrameOwner owner;
        std::vector<Frame> got = Assemble(owner, c.arrivals);
        ASSERT_EQ(got.size(), c.frames.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].ts, c.frames[i].ts);
            EXPECT_TRUE(got[i] == c.frames[i]);
        }
        EXPECT_TRUE(owner.AllReturned());
    }
}

TEST(MvxEncodedFrameList, NewestFirstByFirstSequenceAcrossTheWrap)
{
    CCountingFrameOwner owner;
    CEncodedFrameList list;
    const uint8_t kPiece[] = {0, 0, 0, 1, 0x65, 0x88};
    ASSERT_EQ(list.CachePiece(&owner, 1000, kPiece, sizeof(kPiece), 65530), MVX_S_OK);
    ASSERT_EQ(list.CachePiece(&owner, 1033, kPiece, sizeof(kPiece), 3), MVX_S_OK);
    // An out-of-order older frame goes behind the others.
    ASSERT_EQ(list.CachePiece(&owner, 967, kPiece, sizeof(kPiece), 65520), MVX_S_OK);
    std::vector<uint32_t> order;
    for (auto& f : list)
        order.push_back(f->GetTimeStamp());
    EXPECT_EQ(order, (std::vector<uint32_t>{1033, 1000, 967}));
    EXPECT_EQ(list.Oldest()->GetTimeStamp(), 967u);
    EXPECT_EQ(list.Find(1000)->GetFirstSeq(), 65530);
    EXPECT_EQ(list.Find(999), nullptr);

    // A frame dropped as stale is not remembered as handed on.
    EXPECT_TRUE(list.Remove(list.Find(967), false));
    EXPECT_FALSE(list.WasHandedOn(967));
    EXPECT_TRUE(list.Remove(list.Find(1000), true));
    EXPECT_TRUE(list.WasHandedOn(1000));
    EXPECT_FALSE(list.Remove(nullptr, true));
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.WasHandedOn(1000));
    EXPECT_TRUE(owner.AllReturned());
}

TEST(MvxEncodedFrameList, RemembersOnlyTheLatestHandedOnFrames)
{
    CCountingFrameOwner owner;
    CEncodedFrameList list;
    const uint8_t kPiece[] = {0, 0, 0, 1, 0x41, 0x9a};
    const uint32_t n = CEncodedFrameList::kHandedOnMemory + 1;
    for (uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(list.CachePiece(&owner, i * 33, kPiece, sizeof(kPiece), static_cast<uint16_t>(i)), MVX_S_OK);
        ASSERT_TRUE(list.Remove(list.Oldest(), true));
    }
    EXPECT_FALSE(list.WasHandedOn(0));
    for (uint32_t i = 1; i < n; ++i)
        EXPECT_TRUE(list.WasHandedOn(i * 33));
    RecordingTraceSink trace;
    EXPECT_EQ(list.CachePiece(&owner, 33, kPiece, sizeof(kPiece), 1), MVX_S_FALSE);
    EXPECT_TRUE(list.empty());
    std::vector<RecordingTraceSink::Line> late = trace.Matching("late piece of a frame already handed on");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].level, static_cast<uint32_t>(MVX_TRACE_LEVEL_WARNING));

    // A duplicate is dropped quietly at the default level: no line is built.
    ASSERT_EQ(CMvxTrace::instance()->GetTraceLevel(), MVX_TRACE_LEVEL_INFO);
    ASSERT_EQ(list.CachePiece(&owner, 5000, kPiece, sizeof(kPiece), 40), MVX_S_OK);
    EXPECT_EQ(list.CachePiece(&owner, 5000, kPiece, sizeof(kPiece), 40), MVX_S_FALSE);
    EXPECT_FALSE(trace.Contains("duplicate"));
    list.Clear();
    EXPECT_TRUE(owner.AllReturned());
}

// A frame none of whose pieces came before a later frame was handed on
// cannot be decoded in order: its pieces are dropped. Further back than the
// window it is taken for a restarted sender, and a new source forgets.
TEST(MvxEncodedFrameList, FrameOvertakenByOneHandedOnIsDropped)
{
    CCountingFrameOwner owner;
    CEncodedFrameList list;
    const uint8_t kPiece[] = {0, 0, 0, 1, 0x41, 0x9a};
    ASSERT_EQ(list.CachePiece(&owner, 100, kPiece, sizeof(kPiece), 65534), MVX_S_OK);
    ASSERT_EQ(list.CachePiece(&owner, 100, kPiece, sizeof(kPiece) - 1, 2), MVX_S_OK);  // across the wrap
    ASSERT_EQ(list.CachePiece(&owner, 166, kPiece, sizeof(kPiece), 4), MVX_S_OK);
    ASSERT_TRUE(list.Remove(list.Oldest(), true));
    RecordingTraceSink trace;
    EXPECT_EQ(list.CachePiece(&owner, 133, kPiece, sizeof(kPiece), 1), MVX_S_FALSE);
    EXPECT_EQ(list.CachePiece(&owner, 133, kPiece, sizeof(kPiece), 65535), MVX_S_FALSE);
    EXPECT_EQ(2u, trace.Matching("frame overtaken by a later frame already handed on").size());
    EXPECT_EQ(1u, list.size());
    EXPECT_EQ(list.CachePiece(&owner, 133, kPiece, sizeof(kPiece), 3), MVX_S_OK) << "ahead of the handed-on frame";
    EXPECT_EQ(list.CachePiece(&owner, 900, kPiece, sizeof(kPiece),
                              static_cast<uint16_t>(2 - CEncodedFrameList::kOvertakenWindow)),
              MVX_S_OK);
    list.Clear();
    EXPECT_EQ(list.CachePiece(&owner, 133, kPiece, sizeof(kPiece), 1), MVX_S_OK);
    list.Clear();
    EXPECT_TRUE(owner.AllReturned());
}

// A frame that would outgrow the limit lets go of its pieces, takes no more
// and says so; one exactly at the limit is kept.
TEST(MvxEncodedFrame, FrameOverTheLimitHoldsNothing)
{
    CCountingFrameOwner owner;
    std::vector<uint8_t> half(CEncodedFrame::kMaxLength / 2, 0x41);
    half[3] = 1;
    CEncodedFrame frame(&owner, 500, 100);
    EXPECT_EQ(frame.Cache(half.data(), static_cast<uint32_t>(half.size()), 100), MVX_S_OK);
    EXPECT_EQ(frame.Cache(half.data(), static_cast<uint32_t>(half.size()), 101), MVX_S_OK);
    EXPECT_EQ(CEncodedFrame::kMaxLength, frame.GetLength());
    EXPECT_FALSE(frame.IsOversize());
    const uint8_t kSmall[] = {0, 0, 0, 1, 0x41};
    EXPECT_EQ(frame.Cache(kSmall, sizeof(kSmall), 102), MVX_E_NOTENOUGHMEMORY);
    EXPECT_TRUE(frame.IsOversize());
    EXPECT_EQ(0u, frame.GetLength());
    EXPECT_EQ(0u, frame.GetLayerCount());
    EXPECT_EQ(frame.Cache(kSmall, sizeof(kSmall), 103), MVX_E_NOTENOUGHMEMORY);
    EXPECT_EQ(0u, frame.GetLayerCount());
    EXPECT_TRUE(owner.AllReturned());

    // A first piece over the limit keeps its frame, to be refused whole.
    CEncodedFrameList list;
    std::vector<uint8_t> huge(CEncodedFrame::kMaxLength + 1, 0x41);
    huge[3] = 1;
    EXPECT_EQ(list.CachePiece(&owner, 700, huge.data(), static_cast<uint32_t>(huge.size()), 5),
              MVX_E_NOTENOUGHMEMORY);
    ASSERT_EQ(1u, list.size());
    EXPECT_TRUE(list.Oldest()->IsOversize());
}

TEST(MvxEncodedFrame, CacheOrderAndRefusals)
{
    CCountingFrameOwner owner;
    CEncodedFrame frame(&owner, 500, 100);
    const uint8_t k4[] = {0, 0, 0, 1};
    const uint8_t k5[] = {0, 0, 0, 1, 0x67};
    const uint8_t kLater[] = {0, 0, 0, 1, 0x68, 0xce};
    EXPECT_EQ(frame.Cache(k4, sizeof(k4), 100), MVX_E_INVALIDARG);
    EXPECT_EQ(frame.Cache(nullptr, 5, 100), MVX_E_INVALIDARG);
    EXPECT_EQ(frame.Cache(k5, sizeof(k5), 100), MVX_S_OK);
    // Exactly 32768 after a cached piece counts as later.
    EXPECT_EQ(frame.Cache(kLater, sizeof(kLater), static_cast<uint16_t>(100 + 32768)), MVX_S_OK);
    EXPECT_EQ(frame.GetLayerCount(), 2u);
    EXPECT_EQ(frame.GetLength(), 11u);

    uint8_t out[11];
    uint32_t len = sizeof(out);
    ASSERT_EQ(frame.PopFrame(out, len), MVX_S_OK);
    EXPECT_EQ(len, 11u);
    EXPECT_EQ(0, memcmp(out, k5, sizeof(k5)));
    EXPECT_EQ(0, memcmp(out + 5, kLater, sizeof(kLater)));
    EXPECT_EQ(frame.GetLayerCount(), 0u);
    // The length stays the sum of what was cached.
    EXPECT_EQ(frame.GetLength(), 11u);

    // Nothing left: a failure that reports no bytes.
    len = sizeof(out);
    EXPECT_EQ(frame.PopFrame(out, len), MVX_E_FAIL);
    EXPECT_EQ(len, 0u);

    CEncodedFrame orphan(nullptr, 1, 1);
    EXPECT_EQ(orphan.Cache(k5, sizeof(k5), 1), MVX_E_INVALIDARG);
    len = sizeof(out);
    EXPECT_EQ(orphan.PopFrame(out, len), MVX_E_POINTER);
    EXPECT_EQ(orphan.GetSample(8), nullptr);
}

TEST(MvxEncodedFrame, PopFailuresKeepWhatIsNotConsumed)
{
    CCountingFrameOwner owner;
    {
        CEncodedFrame frame(&owner, 500, 1);
        const uint8_t kA[] = {0, 0, 0, 1, 0x65, 1, 2, 3};
        const uint8_t kB[] = {0, 0, 0, 1, 0x65, 4, 5, 6, 7};
        ASSERT_EQ(frame.Cache(kA, sizeof(kA), 1), MVX_S_OK);
        ASSERT_EQ(frame.Cache(kB, sizeof(kB), 2), MVX_S_OK);

        uint8_t out[32];
        uint32_t len = 0;
        EXPECT_EQ(frame.PopFrame(out, len), MVX_E_INVALID_CHANNEL);
        len = 8;
        EXPECT_EQ(frame.PopFrame(nullptr, len), MVX_E_POINTER);
        // One byte short of both pieces: the first is written, the second kept.
        len = sizeof(kA) + sizeof(kB) - 1;
        EXPECT_EQ(frame.PopFrame(out, len), MVX_E_OUTOFMEMORY);
        EXPECT_EQ(len, sizeof(kA) + sizeof(kB) - 1);
        EXPECT_EQ(frame.GetLayerCount(), 1u);
        EXPECT_EQ(0, memcmp(out, kA, sizeof(kA)));
    }
    // The frame's destruction gave the remaining sample back once.
    EXPECT_TRUE(owner.AllReturned());
    EXPECT_EQ(owner.m_handedOut.size(), 2u);
}

TEST(MvxEncodedFrame, PieceWithoutBufferFailsThePop)
{
    CCountingFrameOwner owner;
    CEncodedFrame frame(&owner, 500, 1);
    const uint8_t kA[] = {0, 0, 0, 1, 0x65, 1, 2, 3};
    owner.m_bFailAlloc = true;
    // The piece is kept without data and still counts in the length.
    EXPECT_EQ(frame.Cache(kA, sizeof(kA), 1), MVX_S_OK);
    EXPECT_EQ(frame.GetLength(), sizeof(kA));
    owner.m_bFailAlloc = false;
    uint8_t out[32];
    uint32_t len = sizeof(out);
    EXPECT_EQ(frame.PopFrame(out, len), MVX_E_POINTER);
    EXPECT_EQ(len, sizeof(out));
}

TEST(MvxEncodedFrame, PlayTimeAndAge)
{
    CCountingFrameOwner owner;
    uint32_t before = CEncodedFrame::now();
    CEncodedFrame frame(&owner, 1234, 65535);
    EXPECT_FALSE(frame.IsPlayTimeSet());
    frame.SetPlayTime(99);
    EXPECT_TRUE(frame.IsPlayTimeSet());
    EXPECT_EQ(frame.GetPlayTime(), 99u);
    EXPECT_EQ(frame.GetTimeStamp(), 1234u);
    EXPECT_LE(static_cast<uint32_t>(frame.GetArriveTime() - before), 1000u);
    // 65535 precedes 0 across the wrap; equal is not older.
    EXPECT_TRUE(frame.IsOlderThan(0));
    EXPECT_FALSE(frame.IsOlderThan(65535));
    EXPECT_FALSE(frame.IsOlderThan(65534));
}

} // namespace
