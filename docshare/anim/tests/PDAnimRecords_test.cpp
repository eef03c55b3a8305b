// Record bodies, typed values and contexts against the bytes anim_golden.py
// packs from the record tables; the context's rules for its statuses; the
// geometry helpers.
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::vector<uint8_t>& Golden(const char* name)
{
    return PDAnimGolden().at(name);
}

template <typename F>
std::vector<uint8_t> Written(F&& write)
{
    CPDMemArchive ar;
    write(ar);
    return PDAnimBytes(ar);
}

// Reads with a body bounded by the bytes; false when the reader failed.
template <typename F>
bool ReadAll(const std::vector<uint8_t>& bytes, F&& read)
{
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    PDBodyIn in(ar, int64_t(copy.size()));
    read(in);
    return in.Ok() && ar.Tell() == int32_t(copy.size());
}

}  // namespace

TEST(PDAnimRecords, FixedBodiesAreThoseOfThePythonWriter)
{
    PDAnimPage page;
    CPDTimeLine empty;
    empty.SetPDDocument(&page.Doc());
    EXPECT_EQ(PDTestWriteObject(empty, PD_POLICY_CURRENT), Golden("timeline_empty"));
    const std::vector<uint8_t>& record = Golden("timeline_empty");
    EXPECT_EQ(std::vector<uint8_t>(record.end() - 6, record.end()),
              std::vector<uint8_t>({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));

    const tagPDTiming t = {0x01020304, 5, 0x06070809, 0x0A0B0C0D, -3, 0x11121314, 0x15161718, 0x191A, -2, 1, 2, 3, 4, 5};
    ASSERT_EQ(Golden("timing_body").size(), 34u);
    EXPECT_EQ(Written([&](CPDArchive& ar) { pdanim::WriteTiming(ar, t); }), Golden("timing_body"));
    tagPDTiming tRead = {};
    EXPECT_TRUE(ReadAll(Golden("timing_body"), [&](PDBodyIn& in) { pdanim::ReadTiming(in, tRead); }));
    EXPECT_TRUE(pdanim::TimingEqual(t, tRead));

    const tagPDEffectParameters p = {1, -2, 0x0304, {5, 6, 7}, {8, 9, 10}, 11, 0x0C0D0E0F};
    ASSERT_EQ(Golden("parameters_body").size(), 16u);
    EXPECT_EQ(Written([&](CPDArchive& ar) { pdanim::WriteParameters(ar, p); }), Golden("parameters_body"));
    tagPDEffectParameters pRead = {};
    EXPECT_TRUE(ReadAll(Golden("parameters_body"), [&](PDBodyIn& in) { pdanim::ReadParameters(in, pRead); }));
    EXPECT_TRUE(pdanim::ParametersEqual(p, pRead));

    const tagPDEffectInformation i = {1, 2, 3, 4, {5, 6, 7}, 8, {9, 0x0A0B0C0D}, 14, 0x0F101112};
    ASSERT_EQ(Golden("information_body").size(), 18u);
    EXPECT_EQ(Written([&](CPDArchive& ar) { pdanim::WriteInformation(ar, i); }), Golden("information_body"));
    tagPDEffectInformation iRead = {};
    EXPECT_TRUE(ReadAll(Golden("information_body"), [&](PDBodyIn& in) { pdanim::ReadInformation(in, iRead); }));
    EXPECT_TRUE(pdanim::InformationEqual(i, iRead));

    // A colour behaviour: 14 bytes, and back to the same colours.
    CPDColorEffect colour;
    colour.SetPDColorEffectStru({0x01020304, 5, {6, 7, 8}, {9, 10, 11}, {12, 13, 14}});
    ASSERT_EQ(Golden("colour_body").size(), 14u);
    EXPECT_EQ(Written([&](CPDArchive& ar) { colour.WriteBody(ar, false); }), Golden("colour_body"));
    CPDColorEffect colourRead;
    EXPECT_TRUE(ReadAll(Golden("colour_body"), [&](PDBodyIn& in) { colourRead.ReadBody(in, false); }));
    EXPECT_TRUE(colourRead.Compare(&colour));
    CPDScaleEffect scale;
    EXPECT_FALSE(colour.Compare(&scale));
    colourRead.SetPDColorEffectStru({0x01020304, 5, {6, 7, 8}, {9, 10, 11}, {12, 13, 15}});
    EXPECT_FALSE(colourRead.Compare(&colour));
}

// Each kind's stored width and numeric readings, read from its
// little-endian bytes; the whole value word decides equality.
TEST(PDAnimRecords, VariantsByKind)
{
    struct Case {
        const char* name;
        tagPDVariant v;
        uint32_t nSize;
        float fValue;
        int32_t nLong;
        uint8_t nByte;
        uint16_t nWord;
    } const kCases[] = {
        {"empty", MakePDVariant(0, 0x01020304), 1, 0.0f, 0, 0, 0},
        {"bool", MakePDVariant(PD_VT_BOOL, 1), 2, 1.0f, 1, 1, 1},
        {"long", MakePDVariant(PD_VT_LONG, uint32_t(-300)), 5, -300.0f, -300, 0xD4, 0xFED4},
        {"float", MakePDVariantFloat(-2.75f), 5, -2.75f, -2, 0xFE, 0xFFFE},
        {"formula", MakePDVariant(PD_VT_FORMULA, 0x40002), 5, 0.0f, 0, 0, 0},
        {"string", MakePDVariant(PD_VT_STRING, 0x40001), 5, 0.0f, 0, 0, 0},
        {"colour", MakePDVariantColor({1, 2, 3}), 4, 0.0f, 0, 0, 0},
        {"byte", MakePDVariant(PD_VT_BYTE, 200), 2, 200.0f, 200, 200, 200},
        {"word", MakePDVariant(PD_VT_WORD, 0xABCD), 3, 43981.0f, 43981, 0xCD, 0xABCD},
        {"kind 9", MakePDVariant(9, 7), 1, 0.0f, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sizeofPDVariant(c.v), c.nSize);
        EXPECT_EQ(GetFloatFromPDVariant(c.v), c.fValue);
        EXPECT_EQ(GetLongFromPDVariant(c.v), c.nLong);
        EXPECT_EQ(GetByteFromPDVariant(c.v), c.nByte);
        EXPECT_EQ(GetBoolFromPDVariant(c.v), c.nByte);
        EXPECT_EQ(GetWordFromPDVariant(c.v), c.nWord);
        const std::vector<uint8_t> bytes = Written([&](CPDArchive& ar) { SerializePDVariantToArchive(c.v, ar); });
        EXPECT_EQ(bytes.size(), c.nSize);
        tagPDVariant back = {};
        EXPECT_TRUE(ReadAll(bytes, [&](PDBodyIn& in) { SerializePDVariantFromArchive(back, in); }));
        EXPECT_EQ(Written([&](CPDArchive& ar) { SerializePDVariantToArchive(back, ar); }), bytes);
    }
    EXPECT_EQ(Written([&](CPDArchive& ar) { SerializePDVariantToArchive(MakePDVariant(0, 0), ar); }),
              Golden("variant_0"));
    EXPECT_EQ(Written([&](CPDArchive& ar) { SerializePDVariantToArchive(MakePDVariantColor({1, 2, 3}), ar); }),
              Golden("variant_6"));
    EXPECT_EQ(Written([&](CPDArchive& ar) { SerializePDVariantToArchive(MakePDVariantFloat(0.25f), ar); }),
              Golden("variant_3"));
    // A float too large for 32 bits truncates to the processor's answer.
    EXPECT_EQ(GetLongFromPDVariant(MakePDVariantFloat(1e20f)), INT32_MIN);
    EXPECT_EQ(GetLongFromPDVariant(MakePDVariantFloat(std::nanf(""))), INT32_MIN);
    // Bytes not stored for the kind still take part in the comparison.
    EXPECT_FALSE(PDVariantEqual(MakePDVariant(PD_VT_BOOL, 0x101), MakePDVariant(PD_VT_BOOL, 1)));
    // A value cut short is refused and leaves the variant as it was.
    tagPDVariant kept = MakePDVariant(PD_VT_BYTE, 9);
    EXPECT_FALSE(ReadAll({PD_VT_LONG, 1, 2}, [&](PDBodyIn& in) { SerializePDVariantFromArchive(kept, in); }));
    EXPECT_TRUE(PDVariantEqual(kept, MakePDVariant(PD_VT_BYTE, 9)));
    // So is one whose body ends inside the value: the bytes behind it
    // belong to what follows.
    std::vector<uint8_t> behind = {PD_VT_LONG, 1, 2, 0xAA, 0xBB};
    CPDMemArchive ar(behind.data(), static_cast<DWORD>(behind.size()), 0);
    PDBodyIn in(ar, 3);
    EXPECT_FALSE(SerializePDVariantFromArchive(kept, in));
    EXPECT_TRUE(PDVariantEqual(kept, MakePDVariant(PD_VT_BYTE, 9)));
}

TEST(PDAnimContext, StoredFormAndStatusRules)
{
    CPDAnimContext empty;
    empty.SetPageNo(5);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(Written([&](CPDArchive& ar) { empty.SerializeToArchive(ar); }), Golden("context_empty"));

    CPDAnimContext c;
    c.SetPageNo(2);
    c.AddOneSequenceStatus(new CPDSequenceStatus({0, 7, 9}));
    // A second status of sequence 0 replaces the first.
    c.AddOneSequenceStatus(new CPDSequenceStatus({0, 3, 0}));
    c.AddOneSequenceStatus(new CPDSequenceStatus({1, -1, 40}));
    c.AddOneEffectStatus(new CPDEffectStatus({0, 1, 1, 0}));
    c.ResetOneEffectStatus(new CPDEffectStatus({1, 0, 0, 1500}));
    c.AddOneEffectStatus(new CPDEffectStatus({1, 4, 0, 1}));
    c.RemoveOneEffectStatus(new CPDEffectStatus({1, 4, 1, 0}));
    // Removing what is not held changes nothing (and the argument is gone).
    c.RemoveOneEffectStatus(new CPDEffectStatus({3, 3, 0, 0}));
    EXPECT_EQ(c.GetSequenceStatusCount(), 2u);
    EXPECT_EQ(c.GetEffectStatusCount(), 2u);
    EXPECT_EQ(c.GetSequenceStatusAt(0)->GetPDSequenceStatusStru().nTriggerEffectIndex, 3);
    EXPECT_EQ(c.GetSequenceStatusAt(2), nullptr);
    EXPECT_EQ(Written([&](CPDArchive& ar) { c.SerializeToArchive(ar); }), Golden("context"));

    std::vector<uint8_t> golden = Golden("context");
    CPDAnimContext read;
    CPDMemArchive ar(golden.data(), static_cast<DWORD>(golden.size()), 0);
    ASSERT_TRUE(read.SerializeFromArchive(ar));
    EXPECT_EQ(ar.Tell(), int32_t(golden.size()));
    EXPECT_TRUE(read == c);
    EXPECT_EQ(Written([&](CPDArchive& a) { read.SerializeToArchive(a); }), golden);
    std::unique_ptr<CPDAnimContext> pCopy(read.Clone());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(Written([&](CPDArchive& a) { pCopy->SerializeToArchive(a); }), golden);

    // Effect statuses do not take part in the comparison.
    pCopy->AddOneEffectStatus(new CPDEffectStatus({5, 5, 1, 0}));
    EXPECT_TRUE(*pCopy == c);
    pCopy->AddOneSequenceStatus(new CPDSequenceStatus({1, 2, 0}));
    EXPECT_FALSE(*pCopy == c);
}

// Counts from a message are held against the bytes that follow before
// anything is allocated; a refused message leaves the context as it was.
TEST(PDAnimContext, MessagesThatDoNotHoldTheirCountsAreRefused)
{
    const std::vector<uint8_t>& golden = Golden("context");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bRead;
        uint32_t nSequences;
        uint32_t nEffects;
    } const kCases[] = {
        {"sequence count all ones", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0, 0},
        {"effect count all ones", {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0, 0},
        {"cut in the last status", std::vector<uint8_t>(golden.begin(), golden.end() - 1), false, 0, 0},
        {"no effect count", std::vector<uint8_t>(golden.begin(), golden.begin() + 28), false, 0, 0},
        {"page number only", {1, 0, 0, 0}, false, 0, 0},
        {"the same sequence twice",
         {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDAnimContext context;
        context.SetPageNo(9);
        context.AddOneEffectStatus(new CPDEffectStatus({0, 1, 0, 0}));
        std::vector<uint8_t> bytes = c.bytes;
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        EXPECT_EQ(context.SerializeFromArchive(ar), c.bRead);
        if (!c.bRead) {
            EXPECT_EQ(context.GetPageNo(), 9);
            EXPECT_EQ(context.GetEffectStatusCount(), 1u);
            continue;
        }
        EXPECT_EQ(ar.Tell(), int32_t(bytes.size()));
        EXPECT_EQ(context.GetSequenceStatusCount(), c.nSequences);
        EXPECT_EQ(context.GetEffectStatusCount(), c.nEffects);
        EXPECT_EQ(context.GetSequenceStatusAt(0)->GetPDSequenceStatusStru().nTriggerEffectIndex, 6);
    }
}

TEST(PDAnimGeometry, Examples)
{
    const tagPDRect a = {0, 0, 10, 10}, b = {10, 10, 20, 20}, far = {30, 30, 40, 40};
    EXPECT_TRUE(RectIntersect(a, b));
    EXPECT_TRUE(RectEqual(RectAnd(a, b), {10, 10, 10, 10}));
    EXPECT_TRUE(RectEqual(RectAnd(a, far), {0, 0, 0, 0}));
    EXPECT_FALSE(IsNotNullRect(RectAnd(a, far)));
    EXPECT_TRUE(RectEqual(RectOr(a, far), {0, 0, 40, 40}));
    EXPECT_TRUE(RectIncluded({2, 2, 8, 8}, a));
    EXPECT_TRUE(RectUnequal(a, b));

    const tagPDRect square = {0, 0, 100, 100};
    EXPECT_TRUE(RectEqual(RectSkewX(&square, 45), {0, 0, 200, 100}));
    EXPECT_TRUE(RectEqual(RectSkewX(&square, -45), {0, 0, 200, 100}));
    EXPECT_TRUE(RectEqual(RectSkewY(&square, 45), {0, 0, 100, 200}));
    const tagPDRect wide = {0, 0, 100, 50};
    const tagPDPoint centre = {50, 25};
    EXPECT_TRUE(RectEqual(RectRotate(&wide, &centre, 0), wide));
    const tagPDRect turned = RectRotate(&wide, &centre, 90);
    EXPECT_TRUE(RectEqual(turned, {25, -25, 75, 75}))
        << turned.left << "," << turned.top << "," << turned.right << "," << turned.bottom;

    const tagPDPoint p0 = {0, 0};
    const tagPDSize s3 = {3, 3};
    const tagPDPoint c = Centroid(&p0, &s3);
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 2);

    const tagPDPoint16 line[] = {{0, 0}, {10, 20}};
    tagPDPoint16 at = LocatePointAtPath(0.5f, 2, line, nullptr, 0);
    EXPECT_EQ(at.x, 5);
    EXPECT_EQ(at.y, 10);
    const tagPDPoint16 bend[] = {{0, 0}, {10, 0}, {10, 10}};
    const float lengths[] = {10, 10};
    struct Case {
        float f;
        int16_t x, y;
    } const kPath[] = {{0, 0, 0}, {1, 10, 10}, {0.25f, 5, 0}, {0.75f, 10, 5}, {0.5f, 10, 0}};
    for (const Case& k : kPath) {
        SCOPED_TRACE(k.f);
        at = LocatePointAtPath(k.f, 3, bend, lengths, 20);
        EXPECT_EQ(at.x, k.x);
        EXPECT_EQ(at.y, k.y);
    }
    at = LocatePointAtPath(0.5f, 3, bend, nullptr, 20);
    EXPECT_EQ(at.x, 0);
    // A repeated point: the segment between has no length, its point is
    // the answer.
    const tagPDPoint16 still[] = {{3, 4}, {3, 4}, {10, 4}};
    const float stillLengths[] = {0, 7};
    at = LocatePointAtPath(-0.5f, 3, still, stillLengths, 7);
    EXPECT_EQ(at.x, 3);
    EXPECT_EQ(at.y, 4);
    at = LocatePointAtPath(0.5f, 0, nullptr, nullptr, 0);
    EXPECT_EQ(at.x, 0);

    tagPDColor red = {255, 0, 0};
    GrayScaleColor(red);
    EXPECT_TRUE(pdanim::ColorEqual(red, {76, 76, 76}));
}
