// The engine's header-extension elements, the older FEC extension record and
// the SVC NAL header fields, byte by byte; and Wireshark reading our elements
// as RFC 8285 one-byte extensions.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "testing/TestCapture.h"
#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/MvxRtpPacket.h"
#include "video/rtp/RtpExtend.h"
#include "video/rtp/RtpFecExtend.h"
#include "video/rtp/SvcNAL.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

namespace {

using mvxrtptest::Bytes;

// Runs the static setters and getters of the extension classes over small byte buffers and
// compares the resulting bytes with written-out expectations. The same fields are read back
// through getters and through layout records, so both views of an element have to agree. Refused
// calls are checked by the trace lines a RecordingTraceSink collects. Finally the elements go into
// CMvxRtpPacket buffers and a capture file that tshark parses, which gives a reading independent
// of the engine. For the one-byte elements Init comes first, since it writes the header byte, and
// the setters then fill the data.
typedef std::vector<unsigned char> Element;

// An element of `size` zeroed bytes, initialised and then given `fill`.
Element Build(int size, void (*init)(unsigned char*), const std::function<void(unsigned char*)>& fill)
{
    // Bytes that neither init nor fill writes stay 0, so the zeros in the expected arrays also
    // show that a setter did not spill into a neighbouring field.
    Element e(size, 0);
    init(e.data());
    fill(e.data());
    return e;
}

TEST(RtpExtendTest, ElementBytesAfterTheSetters)
{
    // The first byte holds the id in its high nibble and the number of data bytes less one in its
    // low nibble: 0x11 is id 1 with 2 data bytes, 0x27 is id 2 with 8. The elements are all built
    // while the array is initialised, before the loop compares them.
    struct Case
    {
        const char* name;
        Element built;
        Element expected;
    } const kCases[] = {
        {"priority header", Build(3, CRtpOneByteHeaderExtend_Priority::Init, [](unsigned char*) {}),
         {0x11, 0x00, 0x00}},
        {"gcc header", Build(9, CRtpOneByteHeaderExtend_GCC::Init, [](unsigned char*) {}),
         {0x27, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"fec header", Build(2, CRtpOneByteHeaderExtend_FEC::Init, [](unsigned char*) {}), {0x30, 0x00}},
        {"fec-for-fec header", Build(2, CRtpOneByteHeaderExtend_FECForFEC::Init, [](unsigned char*) {}),
         {0x40, 0x00}},
        {"priority-ext header", Build(2, CRtpOneByteHeaderExtend_Priority_Ext::Init, [](unsigned char*) {}),
         {0x50, 0x00}},
        {"slot 0 keeps the low nibble of 0x1F",
         Build(3, CRtpOneByteHeaderExtend_Priority::Init,
               [](unsigned char* p) { CRtpOneByteHeaderExtend_Priority::SetPriority(p, 0, 0x1F); }),
         {0x11, 0xF0, 0x00}},
        {"four slots one by one",
         Build(3, CRtpOneByteHeaderExtend_Priority::Init,
               [](unsigned char* p) {
                   // Two slots share a byte, the lower slot number in the high nibble: slots 0 and
                   // 1 holding 1 and 2 give 0x12.
                   for (int i = 0; i < 4; ++i)
                       CRtpOneByteHeaderExtend_Priority::SetPriority(p, i, static_cast<unsigned char>(i + 1));
               }),
         {0x11, 0x12, 0x34}},
        {"all slots at once",
         Build(3, CRtpOneByteHeaderExtend_Priority::Init,
               [](unsigned char* p) { CRtpOneByteHeaderExtend_Priority::SetPriority(p, 0x5A3C); }),
         {0x11, 0x5A, 0x3C}},
        {"gcc 1/2/3",
         Build(9, CRtpOneByteHeaderExtend_GCC::Init,
               [](unsigned char* p) {
                   // The data is big-endian: 2 bytes of sequence, 4 of timestamp and 2 of RTT.
                   CRtpOneByteHeaderExtend_GCC::SetSequence(p, 1);
                   CRtpOneByteHeaderExtend_GCC::SetTimestamp(p, 2);
                   CRtpOneByteHeaderExtend_GCC::SetRTT(p, 3);
               }),
         {0x27, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03}},
        {"gcc sequence 258",
         Build(9, CRtpOneByteHeaderExtend_GCC::Init,
               [](unsigned char* p) { CRtpOneByteHeaderExtend_GCC::SetSequence(p, 258); }),
         {0x27, 0x01, 0x02, 0, 0, 0, 0, 0, 0}},
        {"gcc wide values",
         Build(9, CRtpOneByteHeaderExtend_GCC::Init,
               [](unsigned char* p) {
                   // Values with differing bytes and the top bit set would expose a swapped byte
                   // order or a lost high bit.
                   CRtpOneByteHeaderExtend_GCC::SetSequence(p, 0xFFFE);
                   CRtpOneByteHeaderExtend_GCC::SetTimestamp(p, 0xDEADBEEF);
                   CRtpOneByteHeaderExtend_GCC::SetRTT(p, 65534);
               }),
         {0x27, 0xFF, 0xFE, 0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFE}},
        {"fec level 9 keeps 3 bits",
         Build(2, CRtpOneByteHeaderExtend_FEC::Init,
               [](unsigned char* p) { CRtpOneByteHeaderExtend_FEC::SetFecProtectLevel(p, 9); }),
         {0x30, 0x02}},
        {"fec need, level 5, start, end",
         Build(2, CRtpOneByteHeaderExtend_FEC::Init,
               [](unsigned char* p) {
                   // Bit 0 is the need flag, bits 1 to 3 the level, bit 4 start and bit 5 end:
                   // 0x01 + (5 << 1) + 0x10 + 0x20 = 0x3B. Level 9 in the case above loses its
                   // fourth bit and becomes 1, stored as 0x02.
                   CRtpOneByteHeaderExtend_FEC::SetNeedFec(p, true);
                   CRtpOneByteHeaderExtend_FEC::SetFecProtectLevel(p, 5);
                   CRtpOneByteHeaderExtend_FEC::SetFecStarted(p, true);
                   CRtpOneByteHeaderExtend_FEC::SetFecEnded(p, true);
               }),
         {0x30, 0x3B}},
        {"fec flags cleared one by one",
         Build(2, CRtpOneByteHeaderExtend_FEC::Init,
               [](unsigned char* p) {
                   // Starting from all ones shows what each call clears: without bit 4 it is 0xEF,
                   // without bit 0 it is 0xEE, and level 2 turns the level bits from 0x0E into
                   // 0x04, giving 0xE4. The top three bits must survive.
                   p[1] = 0xFF;
                   CRtpOneByteHeaderExtend_FEC::SetFecStarted(p, false);
                   CRtpOneByteHeaderExtend_FEC::SetNeedFec(p, false);
                   CRtpOneByteHeaderExtend_FEC::SetFecProtectLevel(p, 2);
               }),
         {0x30, 0xE4}},
        {"fec-for-fec level",
         Build(2, CRtpOneByteHeaderExtend_FECForFEC::Init,
               [](unsigned char* p) { CRtpOneByteHeaderExtend_FECForFEC::SetFecLevel(p, 7); }),
         {0x40, 0x07}},
        {"mode 6 keeps 2 bits",
         Build(2, CRtpOneByteHeaderExtend_Priority_Ext::Init,
               [](unsigned char* p) { CRtpOneByteHeaderExtend_Priority_Ext::SetCurMode(p, 6); }),
         {0x50, 0x20}},
        {"discardable one-layer mode 1",
         Build(2, CRtpOneByteHeaderExtend_Priority_Ext::Init,
               [](unsigned char* p) {
                   // The mode takes bits 4 and 5, the discardable flag bit 6 and the one-layer
                   // flag bit 7: 0x10 + 0x40 + 0x80 = 0xD0. Mode 6 in the case above is binary 110
                   // and keeps 10, stored as 0x20.
                   CRtpOneByteHeaderExtend_Priority_Ext::SetCurMode(p, 1);
                   CRtpOneByteHeaderExtend_Priority_Ext::SetDiscardableFlag(p, true);
                   CRtpOneByteHeaderExtend_Priority_Ext::SetOneLayerFlag(p, true);
               }),
         {0x50, 0xD0}},
        {"priority-ext flags cleared keep the rest",
         Build(2, CRtpOneByteHeaderExtend_Priority_Ext::Init,
               [](unsigned char* p) {
                   // Clearing bit 6 gives 0xBF, and mode 0 clears bits 4 and 5, giving 0x8F. The
                   // one-layer flag and the low four bits stay set.
                   p[1] = 0xFF;
                   CRtpOneByteHeaderExtend_Priority_Ext::SetDiscardableFlag(p, false);
                   CRtpOneByteHeaderExtend_Priority_Ext::SetCurMode(p, 0);
               }),
         {0x50, 0x8F}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(RtpExtendTest, GettersReadWhatTheSettersWrote)
{
    unsigned char prio[3] = {};
    CRtpOneByteHeaderExtend_Priority::Init(prio);
    CRtpOneByteHeaderExtend_Priority::SetPriority(prio, 0x5A3C);
    // The nibbles of 0x5A3C from the top down: slot 0 is the most significant.
    const int kSlots[] = {5, 10, 3, 12};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CRtpOneByteHeaderExtend_Priority::GetPriority(prio, i), kSlots[i]) << i;

    // Odd offsets on purpose: fields are read at any alignment.
    unsigned char raw[10] = {};
    unsigned char* gcc = raw + 1;
    CRtpOneByteHeaderExtend_GCC::Init(gcc);
    // The sequence and the timestamp have their top bit set, so a getter that went through a
    // signed type and widened it would fail.
    CRtpOneByteHeaderExtend_GCC::SetSequence(gcc, 0xBEEF);
    CRtpOneByteHeaderExtend_GCC::SetTimestamp(gcc, 0x80000001u);
    CRtpOneByteHeaderExtend_GCC::SetRTT(gcc, 300);
    EXPECT_EQ(CRtpOneByteHeaderExtend_GCC::GetSequence(gcc), 0xBEEF);
    EXPECT_EQ(CRtpOneByteHeaderExtend_GCC::GetTimestamp(gcc), 0x80000001u);
    EXPECT_EQ(CRtpOneByteHeaderExtend_GCC::GetRTT(gcc), 300);

    // A literal instead of setter output, so the getters are checked even if setters and getters
    // shared the same mistake.
    unsigned char fec[2] = {0x30, 0x3B};
    EXPECT_TRUE(CRtpOneByteHeaderExtend_FEC::NeedFec(fec));
    EXPECT_EQ(CRtpOneByteHeaderExtend_FEC::GetFecProtectLevel(fec), 5);
    EXPECT_TRUE(CRtpOneByteHeaderExtend_FEC::FecStarted(fec));
    EXPECT_TRUE(CRtpOneByteHeaderExtend_FEC::FecEnded(fec));
    fec[1] = 0x00;
    EXPECT_FALSE(CRtpOneByteHeaderExtend_FEC::NeedFec(fec));
    EXPECT_FALSE(CRtpOneByteHeaderExtend_FEC::FecStarted(fec));

    unsigned char ext[2] = {0x50, 0xD0};
    EXPECT_EQ(CRtpOneByteHeaderExtend_Priority_Ext::GetCurMode(ext), 1);
    EXPECT_TRUE(CRtpOneByteHeaderExtend_Priority_Ext::GetDiscardableFlag(ext));
    EXPECT_TRUE(CRtpOneByteHeaderExtend_Priority_Ext::GetOneLayerFlag(ext));

    // The level fills the whole data byte, so 0xFE comes back without any masking.
    unsigned char ffec[2] = {0x40, 0xFE};
    EXPECT_EQ(CRtpOneByteHeaderExtend_FECForFEC::GetFeclevel(ffec), 0xFE);
}

// A layout record over an element's bytes.
template <class Record>
Record ReadRecord(const unsigned char* pBytes)
{
    // Copying avoids reading through a pointer of the wrong type or alignment. Record has to be
    // trivially copyable, and pBytes must offer sizeof(Record) bytes; the callers pass buffers of
    // the element's SIZE, so a record must not be larger than its element.
    Record r;
    memcpy(&r, pBytes, sizeof(r));
    return r;
}

// The layout records read the fields the byte-offset setters wrote (each
// tuple: header id and length nibble, then the data fields in table order).
TEST(RtpExtendTest, LayoutRecordsReadTheSettersFields)
{
    using std::make_tuple;
    unsigned char pri[CRtpOneByteHeaderExtend_Priority::SIZE] = {};
    CRtpOneByteHeaderExtend_Priority::Init(pri);
    CRtpOneByteHeaderExtend_Priority::SetPriority(pri, 0x1234);
    // C++ leaves the order of bit-fields to the implementation, so this comparison ties the
    // record's declaration to the byte positions the setters use. The unary plus turns narrow
    // members into int, which matches the literals and prints as a number.
    const auto p = ReadRecord<TRtpOneByteHeaderExtend_Priority>(pri);
    EXPECT_EQ(make_tuple(+p.m_id, +p.m_length, +p.m_Priority0, +p.m_Priority1, +p.m_Priority2, +p.m_Priority3),
              make_tuple(1, 1, 1, 2, 3, 4));

    unsigned char gcc[CRtpOneByteHeaderExtend_GCC::SIZE] = {};
    CRtpOneByteHeaderExtend_GCC::Init(gcc);
    CRtpOneByteHeaderExtend_GCC::SetSequence(gcc, 0x0102);
    CRtpOneByteHeaderExtend_GCC::SetTimestamp(gcc, 0x03040506);
    CRtpOneByteHeaderExtend_GCC::SetRTT(gcc, 0x0708);
    // The copied members are still in network order, so they need ntohs or ntohl before they are
    // compared.
    const auto g = ReadRecord<TRtpOneByteHeaderExtend_GCC>(gcc);
    EXPECT_EQ(make_tuple(+g.m_id, +g.m_length, +ntohs(g.m_usSequence), ntohl(g.m_ulTimestamp), +ntohs(g.m_usRTT)),
              make_tuple(2, 7, 0x0102, 0x03040506u, 0x0708));

    unsigned char fec[CRtpOneByteHeaderExtend_FEC::SIZE] = {};
    CRtpOneByteHeaderExtend_FEC::Init(fec);
    // Start stays unset while end is set, so a record with the two flags exchanged would fail.
    CRtpOneByteHeaderExtend_FEC::SetNeedFec(fec, true);
    CRtpOneByteHeaderExtend_FEC::SetFecProtectLevel(fec, 5);
    CRtpOneByteHeaderExtend_FEC::SetFecEnded(fec, true);
    const auto f = ReadRecord<TRtpOneByteHeaderExtend_FEC>(fec);
    EXPECT_EQ(make_tuple(+f.m_id, +f.m_length, +f.m_bNeedFec, +f.m_FecProtectLevel, +f.m_Start_Fec, +f.m_End_Fec,
                         +f.m_Reserve),
              make_tuple(3, 0, 1, 5, 0, 1, 0));

    unsigned char ffec[CRtpOneByteHeaderExtend_FECForFEC::SIZE] = {};
    CRtpOneByteHeaderExtend_FECForFEC::Init(ffec);
    CRtpOneByteHeaderExtend_FECForFEC::SetFecLevel(ffec, 0xA5);
    const auto ff = ReadRecord<TRtpOneByteHeaderExtend_FECForFEC>(ffec);
    EXPECT_EQ(make_tuple(+ff.m_id, +ff.m_length, +ff.m_btFecLevel), make_tuple(4, 0, 0xA5));

    unsigned char ext[CRtpOneByteHeaderExtend_Priority_Ext::SIZE] = {};
    CRtpOneByteHeaderExtend_Priority_Ext::Init(ext);
    // Mode 2 and the one-layer flag give 0x20 + 0x80 = 0xA0. With discardable left clear,
    // exchanged flags would be noticed.
    CRtpOneByteHeaderExtend_Priority_Ext::SetCurMode(ext, 2);
    CRtpOneByteHeaderExtend_Priority_Ext::SetOneLayerFlag(ext, true);
    const auto e = ReadRecord<TRtpOneByteHeaderExtend_Priority_Ext>(ext);
    EXPECT_EQ(make_tuple(+e.m_id, +e.m_length, +e.m_reserver, +e.m_Cur_mode, +e.m_discardable_flag,
                         +e.m_bOneLayerFlag),
              make_tuple(5, 0, 0, 2, 0, 1));

    // This record begins directly with the priority slots; there is no id and length byte in
    // front, and hence no Init call.
    unsigned char rec[CRtpFecExtend::SIZE] = {};
    CRtpFecExtend::SetPriority(rec, 0x5678);
    CRtpFecExtend::SetTimestamp(rec, 0x01020304);
    CRtpFecExtend::SetSequence(rec, 0x0506);
    CRtpFecExtend::SetFecLevel(rec, 0x99);
    const auto r = ReadRecord<TRtpFecExtend>(rec);
    EXPECT_EQ(make_tuple(+r.m_Priority0, +r.m_Priority1, +r.m_Priority2, +r.m_Priority3, ntohl(r.m_uiTimestamp),
                         +ntohs(r.m_uiSequence), +r.m_btFecLevel),
              make_tuple(5, 6, 7, 8, 0x01020304u, 0x0506, 0x99));
}

TEST(RtpExtendTest, BadSlotsAndNullBufferChangeNothingAndTrace)
{
    // A failed assert is traced and the call then returns, so the test can go on and count the
    // lines.
    RecordingTraceSink sink;
    unsigned char prio[3] = {0x11, 0x12, 0x34};
    // Valid slots are 0 to 3. A bad slot reads as 15, which a real slot can hold too, so the
    // return value alone does not reveal the error.
    EXPECT_EQ(CRtpOneByteHeaderExtend_Priority::GetPriority(prio, 4), 15);
    ASSERT_EQ(sink.Matching("Assert failed: 0").size(), 1u);
    EXPECT_EQ(sink.Lines()[0].level, 0u);
    EXPECT_NE(sink.Lines()[0].text.find("RtpExtend:"), std::string::npos);

    CRtpOneByteHeaderExtend_Priority::SetPriority(prio, -1, 9);
    CRtpOneByteHeaderExtend_Priority::SetPriority(prio, 4, 9);
    EXPECT_EQ(Element(prio, prio + 3), (Element{0x11, 0x12, 0x34}));
    // One line from the read above and one from each of the two refused writes.
    EXPECT_EQ(sink.Matching("Assert failed: 0").size(), 3u);

    // The null buffer leaves a line with its own condition text, so it is not confused with a bad
    // slot.
    CRtpOneByteHeaderExtend_Priority::SetPriority(nullptr, 0, 1);
    EXPECT_TRUE(sink.Contains("Assert failed: (pBuffer)"));
}

TEST(RtpFecExtendTest, RecordFieldsAndBadSlots)
{
    RecordingTraceSink sink;
    unsigned char rec[CRtpFecExtend::SIZE] = {};
    // Only the low nibble of 0x21 is kept, so slot 0 makes the first byte 0x10. Slot 3 is the low
    // nibble of the second byte, 0x07.
    CRtpFecExtend::SetPriority(rec, 0, 0x21);
    CRtpFecExtend::SetPriority(rec, 3, 7);
    CRtpFecExtend::SetTimestamp(rec, 0x01020304);
    CRtpFecExtend::SetSequence(rec, 0x0506);
    CRtpFecExtend::SetFecLevel(rec, 0x99);
    // Two bytes of slots, four of timestamp, two of sequence and one of level, big-endian and
    // without padding.
    const unsigned char kExpected[CRtpFecExtend::SIZE] = {0x10, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x99};
    EXPECT_EQ(0, memcmp(rec, kExpected, sizeof(rec)));
    EXPECT_EQ(CRtpFecExtend::GetPriority(rec, 0), 1);
    EXPECT_EQ(CRtpFecExtend::GetPriority(rec, 3), 7);
    EXPECT_EQ(CRtpFecExtend::GetTimestamp(rec), 0x01020304u);
    EXPECT_EQ(CRtpFecExtend::GetSequence(rec), 0x0506);
    EXPECT_EQ(CRtpFecExtend::GetFeclevel(rec), 0x99);

    // This form replaces all four slots at once, so nothing of the earlier 0x10 and 0x07 remains.
    CRtpFecExtend::SetPriority(rec, 0xABCD);
    EXPECT_EQ(rec[0], 0xAB);
    EXPECT_EQ(rec[1], 0xCD);

    EXPECT_EQ(CRtpFecExtend::GetPriority(rec, 5), 15);
    CRtpFecExtend::SetPriority(rec, -2, 3);
    EXPECT_EQ(rec[0], 0xAB);
    EXPECT_EQ(rec[1], 0xCD);
    ASSERT_EQ(sink.Matching("Assert failed: 0").size(), 2u);
    // "RtpFecExtend:" does not contain "RtpExtend:", so this text tells the asserts of the two
    // element families apart.
    EXPECT_NE(sink.Matching("Assert failed: 0")[0].text.find("RtpFecExtend:"), std::string::npos);
}

TEST(RtpFecExtendTest, SelfCheckPrintsEveryRoundAndNoMismatch)
{
    TestCaptureStdout();
    CRtpFecExtend::Test();
    std::vector<std::string> lines = mvxrtptest::Lines(TestGetCapturedStdout());
    // One line per round. Any further output line would break the exact count, so it also shows
    // that no mismatch was printed.
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines[0], "     0|       0|  0  1  2  3|  0");
    // Round 16: slots wrapped back to 0-3, level 16 mod 9, time 16 x 33.
    EXPECT_EQ(lines[16], "    16|     528|  0  1  2  3|  7");
    // 9999 x 33 = 329967; 9999 mod 16 = 15, so the slots run 15, 0, 1, 2; 9999 mod 9 = 0.
    EXPECT_EQ(lines[9999], "  9999|  329967| 15  0  1  2|  0");
}

TEST(SvcNALTest, FieldsOfTheHeaderAndItsExtension)
{
    // Prefix NAL unit (type 14) with IDR flag, priority 5, no inter-layer
    // prediction, dependency id 2, quality id 3, temporal id 4.
    const BYTE kPrefix[4] = {0x6E, 0x85, 0xA3, 0x80};
    // The type is the low five bits, 0x6E & 0x1F = 14. In byte 1 the low six bits of 0x85 are
    // priority 5. Byte 2, 0xA3, splits into 1, 010 and 0011: the flag, dependency id 2 and quality
    // id 3. Byte 3 holds temporal id 4 in its top three bits, 4 << 5 = 0x80.
    EXPECT_EQ(CSvcNAL::GetNALType(kPrefix), 14);
    EXPECT_EQ(CSvcNAL::GetIdrFlag(kPrefix), 1);
    EXPECT_EQ(CSvcNAL::GetPriorityId(kPrefix), 5);
    EXPECT_EQ(CSvcNAL::GetNoInterLayerPredFlag(kPrefix), 1);
    EXPECT_EQ(CSvcNAL::GetSpatialId(kPrefix), 2);
    EXPECT_EQ(CSvcNAL::GetQualityId(kPrefix), 3);
    EXPECT_EQ(CSvcNAL::GetTemporalId(kPrefix), 4);

    // SetNALType has to keep the upper bits: 0x60 with type 14 gives 0x6E. The other bytes start
    // at 0 because a setter that ORs cannot clear old bits.
    BYTE built[4] = {0x60, 0, 0, 0};
    CSvcNAL::SetNALType(built, 14);
    CSvcNAL::SetIdrFlag(built);
    CSvcNAL::SetPriorityId(built, 5);
    CSvcNAL::SetNoInterLayerPredFlag(built);
    CSvcNAL::SetSpatialId(built, 2);
    CSvcNAL::SetQualityId(built, 3);
    CSvcNAL::SetTemporalId(built, 4);
    EXPECT_EQ(0, memcmp(built, kPrefix, 4));

    // The IDR flag is the top bit of byte 1, not bit 6.
    const BYTE kBit6[4] = {0x6E, 0x40, 0, 0};
    EXPECT_EQ(CSvcNAL::GetIdrFlag(kBit6), 0);

    // The setters OR; only the priority id is replaced.
    BYTE ored[4] = {0, 0xFF, 0, 0};
    // 1 | 2 = 3, so giving a used header a new id requires clearing the field first.
    CSvcNAL::SetSpatialId(ored, 1);
    CSvcNAL::SetSpatialId(ored, 2);
    EXPECT_EQ(CSvcNAL::GetSpatialId(ored), 3);
    // 9 is cut to three bits, which leaves 1, and 1 << 5 = 0x20.
    CSvcNAL::SetTemporalId(ored, 9);
    EXPECT_EQ(ored[3], 0x20);
    // 0x41 is cut to six bits, which leaves 1. The top two bits of 0xFF are kept, so the byte
    // becomes 0xC0 + 1.
    CSvcNAL::SetPriorityId(ored, 0x41);
    EXPECT_EQ(ored[1], 0xC1);
}

// Wireshark reads a media packet and a parity packet carrying our elements
// in the engine's order as one-byte extensions with the expected ids, data
// lengths and data.
TEST(RtpExtendInteropTest, WiresharkSeesOurElementsAsOneByteExtensions)
{
    // Without the tool the test fails; it is not skipped.
    ASSERT_TRUE(mvxrtptest::HaveTool("tshark")) << "tshark is needed (scripts/packages.txt)";
    unsigned char prio[3] = {};
    CRtpOneByteHeaderExtend_Priority::Init(prio);
    CRtpOneByteHeaderExtend_Priority::SetPriority(prio, 0x0123);
    unsigned char fec[2] = {};
    CRtpOneByteHeaderExtend_FEC::Init(fec);
    CRtpOneByteHeaderExtend_FEC::SetNeedFec(fec, true);
    unsigned char ffec[2] = {};
    CRtpOneByteHeaderExtend_FECForFEC::Init(ffec);
    CRtpOneByteHeaderExtend_FECForFEC::SetFecLevel(ffec, 3);
    unsigned char gcc[9] = {};
    CRtpOneByteHeaderExtend_GCC::Init(gcc);
    // 77 is 0x004D, 123456 is 0x0001E240 and 40 is 0x0028, which together form the eight data
    // bytes expected from tshark below.
    CRtpOneByteHeaderExtend_GCC::SetSequence(gcc, 77);
    CRtpOneByteHeaderExtend_GCC::SetTimestamp(gcc, 123456);
    CRtpOneByteHeaderExtend_GCC::SetRTT(gcc, 40);
    unsigned char ext[2] = {};
    CRtpOneByteHeaderExtend_Priority_Ext::Init(ext);
    CRtpOneByteHeaderExtend_Priority_Ext::SetDiscardableFlag(ext, true);

    // Builds one packet around the given elements. `second` is the one that changes, the FEC
    // element or the FEC-for-FEC element; the lambda captures nothing, so the buffers come in as
    // arguments.
    auto packetWith = [](unsigned char* second, uint16_t seq, unsigned char pt, unsigned char* prio,
                         unsigned char* gcc, unsigned char* ext) {
        CMvxRtpPacket packet(200);
        packet.set_version(2);
        packet.set_payload_type(pt);
        packet.set_sequence_number(seq);
        packet.set_timestamp(90000);
        packet.set_sync_source(0x11223344);
        // The second id comes from the element's own header byte: 0x30 >> 4 = 3 and 0x40 >> 4 = 4.
        // The fixed ids 1, 2 and 5 have to match what Init wrote into the others.
        unsigned char ids[4] = {1, static_cast<unsigned char>(second[0] >> 4), 2, 5};
        unsigned char* elements[4] = {prio, second, gcc, ext};
        // Sizes count the header byte, so each is one more than the data lengths 2, 1, 8 and 1
        // that tshark reports.
        int sizes[4] = {3, 2, 9, 2};
        EXPECT_TRUE(packet.add_onebyte_extension_elements(ids, elements, sizes, 4));
        const unsigned char kPayload[] = {0x65, 0x88, 0x84, 0x00};
        // An RTP payload follows the header extension, so its place is asked for only after the
        // elements are in.
        memcpy(packet.get_payload_ptr(), kPayload, sizeof(kPayload));
        EXPECT_TRUE(packet.set_payload_size(sizeof(kPayload)));
        // The bytes are copied out because `packet` ends with the lambda.
        const unsigned char* b = packet.get_buffer();
        return Bytes(b, b + packet.get_packet_size());
    };
    std::vector<Bytes> packets = {packetWith(fec, 1, 98, prio, gcc, ext), packetWith(ffec, 2, 111, prio, gcc, ext)};

    mvxrtptest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string pcap = dir.File("extensions.pcap");
    // RTP has no fixed port, so the -d option below makes tshark decode UDP port 5004, one of the
    // two ports given here, as RTP.
    ASSERT_TRUE(mvxrtptest::WritePcap(pcap, packets, 40000, 5004));
    std::string out;
    ASSERT_EQ(mvxrtptest::RunCommand("tshark -r '" + pcap +
                                         "' -d udp.port==5004,rtp -T fields -e rtp.ext.profile "
                                         "-e rtp.ext.rfc5285.id -e rtp.ext.rfc5285.len -e rtp.ext.rfc5285.data "
                                         "2>/dev/null",
                                     &out),
              0);
    std::vector<std::string> lines = mvxrtptest::Lines(out);
    ASSERT_EQ(lines.size(), 2u);
    // 0xbede marks the one-byte form. Tabs separate the fields and commas the elements, which stay
    // in packet order 1, 3, 2, 5.
    EXPECT_EQ(lines[0], "0xbede\t1,3,2,5\t2,1,8,1\t0123,01,004d0001e2400028,40");
    EXPECT_EQ(lines[1], "0xbede\t1,4,2,5\t2,1,8,1\t0123,03,004d0001e2400028,40");
}

}  // namespace
