// The recorded VoIP forms unpacked into RTP packets: lengths, sequence and
// timestamp rewriting, fixed senders, comfort noise and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/convert/VoipUnpack.h"

namespace {

// An RTP header with payload type byte pt, sequence seq, timestamp ts, SSRC ssrc.
std::vector<BYTE> Header(BYTE pt, WORD seq, DWORD ts, DWORD ssrc)
{
    // 0x80 is RTP version 2 with no padding, extension or contributing sources, so the header is
    // exactly 12 bytes. Its fields are in network order, unlike the little-endian lengths of the
    // counted form.
    return {0x80, pt, BYTE(seq >> 8), BYTE(seq), BYTE(ts >> 24), BYTE(ts >> 16), BYTE(ts >> 8), BYTE(ts),
            BYTE(ssrc >> 24), BYTE(ssrc >> 16), BYTE(ssrc >> 8), BYTE(ssrc)};
}

WORD SeqOf(const BYTE* p)
{
    return WORD((p[2] << 8) | p[3]);
}

DWORD TsOf(const BYTE* p)
{
    return DWORD(p[4]) << 24 | DWORD(p[5]) << 16 | DWORD(p[6]) << 8 | p[7];
}

struct Unpacked
{
    // The first buffer is sized for the plain RTP form, which puts a whole record into it.
    BYTE first[VOIP_PLAIN_RTP_MAX] = {};
    BYTE second[VOIP_PACKET_BUFFER] = {};
    int firstLen = 0, secondLen = 0;
    DWORD user = 0, ts = 0;
    WORD seq = 0;
    BYTE pt = 0;
};

// A counted-form record: status, little-endian lengths, first packet, second payload.
std::vector<BYTE> Counted(BYTE status, BYTE pt, int l1, int l2)
{
    // The second length is present only when there is a second packet, so the packets start at
    // byte 3 or at byte 5.
    std::vector<BYTE> r = {status, BYTE(l1), BYTE(l1 >> 8)};
    if (l2 > 0) {
        r.push_back(BYTE(l2));
        r.push_back(BYTE(l2 >> 8));
    }
    std::vector<BYTE> h = Header(pt, 1000, 50000, 777);
    r.insert(r.end(), h.begin(), h.end());
    // For an l1 of 11 the cast wraps around and the sum comes out one lower, so the header just
    // added loses its last byte and the record has 14 bytes instead of 15. That is how the table
    // gets a packet shorter than an RTP header.
    r.resize(r.size() + size_t(l1 - 12), 0x11);
    // The second packet is stored without its 12 header bytes. A record of 40 and 40 is thus 5 +
    // 40 + 28 = 73 bytes long.
    if (l2 > 0)
        r.resize(r.size() + size_t(l2 - 12), 0x22);
    return r;
}

} // namespace

TEST(VoipUnpack, PairFormSplitsIntoTwoAdjacentPackets)
{
    // Status 3 stands for two packets of 36 bytes. The second is stored without a header, so its
    // 24 payload bytes start at 37 and the record needs 1 + 36 + 24 = 61 bytes. The 72 given here
    // leave some to spare.
    std::vector<BYTE> rec = {0x03};
    std::vector<BYTE> h = Header(0, 1000, 48000, 0x01020304);
    rec.insert(rec.end(), h.begin(), h.end());
    rec.resize(1 + 36, 0xAA);
    rec.resize(72, 0xBB);
    Unpacked u;
    ASSERT_EQ(CVoipUnpack::UnPack2VoipData(rec.data(), DWORD(rec.size()), u.first, u.firstLen, u.second, u.secondLen,
                                           u.user, u.seq),
              1);
    EXPECT_EQ(u.firstLen, 36);
    EXPECT_EQ(u.secondLen, 36);
    // The recorded timestamp belongs to the second packet, and the first is set 240 earlier. The
    // recorded sequence 1000 is doubled to 2000 and 2001, which leaves two numbers for each
    // record. The sequence handed back is that of the second packet.
    EXPECT_EQ(TsOf(u.first), 48000u - 240);
    EXPECT_EQ(SeqOf(u.first), 2000);
    EXPECT_EQ(TsOf(u.second), 48000u);
    EXPECT_EQ(SeqOf(u.second), 2001);
    EXPECT_EQ(u.seq, 2001);
    EXPECT_EQ(u.user, 0x01020304u);
    EXPECT_EQ(u.first[12], 0xAA);
    EXPECT_EQ(u.second[12], 0xBB);
    EXPECT_EQ(u.second[35], 0xBB);

    // Status 0: 16 + 16 - 11 = 21 bytes are enough, 20 are refused.
    std::vector<BYTE> small(21, 0);
    EXPECT_EQ(CVoipUnpack::UnPack2VoipData(small.data(), 21, u.first, u.firstLen, u.second, u.secondLen, u.user, u.seq),
              1);
    EXPECT_EQ(CVoipUnpack::UnPack2VoipData(small.data(), 20, u.first, u.firstLen, u.second, u.secondLen, u.user, u.seq),
              VOIP_PAIR_TOO_SHORT);
    small[0] = 0x02; // needs 36 + 16 - 11 = 41
    // The two error codes tell apart a record too short for even the smallest pair (below 21
    // bytes) and one that passes that check but is shorter than the packets its status byte asks
    // for.
    EXPECT_EQ(CVoipUnpack::UnPack2VoipData(small.data(), 21, u.first, u.firstLen, u.second, u.secondLen, u.user, u.seq),
              VOIP_PAIR_SHORTER_THAN_PACKETS);
}

TEST(VoipUnpack, PlainRtpIsTakenWholeUpToADatagram)
{
    Unpacked u;
    std::vector<BYTE> rec = Header(0x88, 77, 9, 4444);
    ASSERT_TRUE(CVoipUnpack::UnPackVoipData_RTP(rec.data(), 12, u.first, u.firstLen, u.second, u.secondLen, u.user,
                                                u.ts, u.seq, u.pt));
    EXPECT_EQ(u.firstLen, 12);
    EXPECT_EQ(u.secondLen, 0);
    // The type comes back as the whole second header byte, marker bit included: 0x88 is the marker
    // plus payload type 8. A caller that wants only the type has to mask it.
    EXPECT_EQ(u.pt, 0x88);
    EXPECT_EQ(u.seq, 77);
    EXPECT_EQ(u.user, 4444u);
    EXPECT_FALSE(CVoipUnpack::UnPackVoipData_RTP(rec.data(), 11, u.first, u.firstLen, u.second, u.secondLen, u.user,
                                                 u.ts, u.seq, u.pt));
    // A 20 ms G.711 packet is taken whole; a record beyond one datagram is not.
    rec.resize(172, 0x55);
    ASSERT_TRUE(CVoipUnpack::UnPackVoipData_RTP(rec.data(), 172, u.first, u.firstLen, u.second, u.secondLen, u.user,
                                                u.ts, u.seq, u.pt));
    EXPECT_EQ(u.firstLen, 172);
    EXPECT_EQ(u.first[171], 0x55);
    // One byte more than the first buffer holds: accepting this record would write past its end.
    rec.resize(VOIP_PLAIN_RTP_MAX + 1);
    EXPECT_FALSE(CVoipUnpack::UnPackVoipData_RTP(rec.data(), WORD(rec.size()), u.first, u.firstLen, u.second,
                                                 u.secondLen, u.user, u.ts, u.seq, u.pt));
}

TEST(VoipUnpack, CountedFormsTable)
{
    struct Case
    {
        BYTE status, pt;
        int l1, l2;
        bool ok;
        DWORD secondTs; // second packet's timestamp (two packets)
        BYTE firstPt, secondPt;
    };
    // The second timestamp is the first plus a step: 480 for type 103, 240 for the other 0xA2 rows
    // and 160 for the 0xB2 row. In the type 102 rows the packet of 25 bytes is relabelled 13, the
    // RTP comfort noise type, whether it comes first or second, while the one of 30 bytes keeps
    // 102. A length of 121 is refused in either place, as is a first packet of 11 bytes, less than
    // a header.
    const Case cases[] = {
        {0xA1, 0, 20, 0, true, 0, 0, 0},
        {0xA1, 0, 121, 0, false, 0, 0, 0},
        {0xA1, 0, 11, 0, false, 0, 0, 0},
        {0xA2, 103, 40, 40, true, 50000 + 480, 103, 103},
        {0xA2, 0, 40, 40, true, 50000 + 240, 0, 0},
        {0xA2, 102, 30, 25, true, 50000 + 240, 102, 13},
        {0xA2, 102, 25, 30, true, 50000 + 240, 13, 102},
        {0xB2, 0, 40, 40, true, 50000 + 160, 0, 0},
        {0xA2, 0, 121, 40, false, 0, 0, 0},
        {0xA2, 0, 40, 121, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> rec = Counted(c.status, c.pt, c.l1, c.l2);
        Unpacked u;
        BOOL ok = CVoipUnpack::UnPack2VoipData_Ex(rec.data(), WORD(rec.size()), u.first, u.firstLen, u.second,
                                                  u.secondLen, u.user, u.ts, u.seq, u.pt);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.status) << std::dec << " pt " << int(c.pt) << " " << c.l1
                                        << "/" << c.l2);
        ASSERT_EQ(ok != 0, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(u.user, 777u);
        EXPECT_EQ(u.ts, 50000u);
        EXPECT_EQ(u.firstLen, c.l1);
        if (c.l2 == 0) {
            EXPECT_EQ(u.secondLen, 0);
            // With a single packet the sequence handed back is one more than the one in the
            // packet, which itself stays as recorded.
            EXPECT_EQ(u.seq, 1001);
            EXPECT_EQ(SeqOf(u.first), 1000); // the packet is not changed
            continue;
        }
        EXPECT_EQ(u.secondLen, c.l2);
        // With two packets the recorded 1000 is handed back although the packets carry 2000 and
        // 2001. This differs from the pair form, which returns the second packet's number, so
        // callers cannot treat the value alike for both.
        EXPECT_EQ(u.seq, 1000);
        EXPECT_EQ(SeqOf(u.first), 2000);
        EXPECT_EQ(SeqOf(u.second), 2001);
        EXPECT_EQ(TsOf(u.first), 50000u);
        EXPECT_EQ(TsOf(u.second), c.secondTs);
        EXPECT_EQ(u.first[1], c.firstPt);
        EXPECT_EQ(u.second[1], c.secondPt);
        EXPECT_EQ(u.second[12], 0x22);
    }
    // Too short, wrong form, a cut record.
    Unpacked u;
    std::vector<BYTE> rec = Counted(0xA2, 0, 40, 40);
    // 14 bytes end inside the first packet's header, which spans bytes 5 to 16. The next call
    // gives 72 of the 73 bytes needed, so a record short by a single byte is refused as well.
    EXPECT_FALSE(CVoipUnpack::UnPack2VoipData_Ex(rec.data(), 14, u.first, u.firstLen, u.second, u.secondLen, u.user,
                                                 u.ts, u.seq, u.pt));
    EXPECT_FALSE(CVoipUnpack::UnPack2VoipData_Ex(rec.data(), WORD(rec.size() - 1), u.first, u.firstLen, u.second,
                                                 u.secondLen, u.user, u.ts, u.seq, u.pt));
    rec[0] = 0x92;
    EXPECT_FALSE(CVoipUnpack::UnPack2VoipData_Ex(rec.data(), WORD(rec.size()), u.first, u.firstLen, u.second,
                                                 u.secondLen, u.user, u.ts, u.seq, u.pt));
}

TEST(VoipUnpack, MultiFrameStopsAtABadSizeAndAtTheRecordEnd)
{
    // Frames of sizes 20, 5, 30: frame 0 plays (25 bytes), the others read
    // the same bad size byte.
    std::vector<BYTE> rec = {0xC3, 0, 0, 0x03, 0x09, 0, 0, 0x27, 0x10};
    rec.push_back(20);
    rec.push_back(8);                                  // payload type
    rec.insert(rec.end(), {0, 0, 0x01, 0xF4});         // timestamp 500
    rec.insert(rec.end(), {0, 0x64});                  // sequence 100
    // A frame's size byte does not count itself but does count the 7 bytes of type, timestamp and
    // sequence, so 20 leaves 13 bytes of payload. The next size, 5, is less than those 7 and
    // cannot describe a frame.
    rec.resize(rec.size() + 13, 0x5A);                 // payload 20 - 7
    rec.push_back(5);
    rec.resize(rec.size() + 40, 0);
    tagVoIPPacket_V1 v = {};
    ASSERT_TRUE(CVoipUnpack::UnPackVoipData_V1(rec.data(), int(rec.size()), v));
    // The frame number comes from the status byte and stays 3 although only one frame can be
    // played. Users have to check each FrameSize and skip the zeros.
    EXPECT_EQ(v.ValidFrameNumber, 3);
    EXPECT_EQ(v.SSRC, 0x309u);
    EXPECT_EQ(v.Timestamp, 10000u);
    // An unpacked frame is a full RTP packet: a 12-byte header and 13 bytes of payload. The header
    // is built from the frame's own type, sequence and timestamp (500, not the record's 10000) and
    // from the SSRC that the frames share.
    EXPECT_EQ(v.FrameSize[0], 25);
    EXPECT_EQ(v.FrameSize[1], 0);
    EXPECT_EQ(v.FrameSize[2], 0);
    const BYTE* p = reinterpret_cast<const BYTE*>(v.FrameData[0]);
    EXPECT_EQ(std::vector<BYTE>(p, p + 13),
              (std::vector<BYTE>{0x80, 8, 0, 0x64, 0, 0, 0x01, 0xF4, 0, 0, 0x03, 0x09, 0x5A}));
    EXPECT_EQ(p[24], 0x5A);

    // Cut inside frame 0: nothing is read beyond the record.
    std::vector<BYTE> cut(rec.begin(), rec.begin() + 20);
    tagVoIPPacket_V1 w = {};
    ASSERT_TRUE(CVoipUnpack::UnPackVoipData_V1(cut.data(), int(cut.size()), w));
    EXPECT_EQ(w.FrameSize[0], 0);

    rec[0] = 0x93;
    EXPECT_FALSE(CVoipUnpack::UnPackVoipData_V1(rec.data(), int(rec.size()), w));
}

// A packet with no payload bytes refuses its whole record, in the counted
// form's second packet and in any frame of the multi-frame form; a first
// packet of a bare header or a frame of one payload byte does not.
TEST(VoipUnpack, PacketsWithoutPayloadRefuseTheRecord)
{
    // A multi-frame record from the frame sizes given.
    auto multi = [](std::initializer_list<int> sizes) {
        // The count shares its byte with the form's mark, so this helper can build at most 15
        // frames. Sizes must be 7 or more, since a smaller one would shorten the record instead of
        // adding payload.
        std::vector<BYTE> r = {BYTE(0xC0 | sizes.size()), 0, 0, 0x03, 0x09, 0, 0, 0x27, 0x10};
        for (int n : sizes) {
            r.push_back(BYTE(n));
            r.push_back(8);
            r.insert(r.end(), {0, 0, 0x01, 0xF4, 0, 0x64});
            r.resize(r.size() + size_t(n - 7), 0x5A);
        }
        return r;
    };
    struct Case
    {
        const char* name;
        std::vector<BYTE> record;
        bool ok;
    };
    const Case cases[] = {
        {"counted, second packet a bare header", Counted(0xA2, 0, 40, 12), false},
        {"counted, fixed sender, second packet a bare header", Counted(0xB2, 0, 40, 12), false},
        {"counted, first packet a bare header", Counted(0xA2, 0, 12, 40), true},
        {"counted, one packet of a bare header", Counted(0xA1, 0, 12, 0), true},
        {"multi-frame, a frame of size 7", multi({7}), false},
        {"multi-frame, size 7 after a good frame", multi({20, 7}), false},
        {"multi-frame, a frame of size 8", multi({8}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unpacked u;
        tagVoIPPacket_V1 v = {};
        // The upper half of the status byte picks the parser: 0xC is the multi-frame form, and the
        // remaining records here are in the counted form.
        const bool ok = (c.record[0] >> 4) == 0xC
                            ? CVoipUnpack::UnPackVoipData_V1(c.record.data(), int(c.record.size()), v) != 0
                            : CVoipUnpack::UnPack2VoipData_Ex(c.record.data(), WORD(c.record.size()), u.first,
                                                              u.firstLen, u.second, u.secondLen, u.user, u.ts, u.seq,
                                                              u.pt) != 0;
        EXPECT_EQ(ok, c.ok);
        // The check goes one way only: a record that the parser refuses must not be reported as
        // playable, while nothing is asked about the accepted ones.
        EXPECT_FALSE(CVoipUnpack::RecordPlays(c.record.data(), DWORD(c.record.size())) && !c.ok);
    }
}

