// Readers of the timeline's records on damaged and unusual input: bodies
// cut anywhere, counts beyond the body, ids of the wrong type, behaviour
// kinds without a typed behaviour; and the record rules both layouts keep.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The records of a current table, each as its bytes.
std::vector<std::vector<uint8_t>> Records(const std::vector<uint8_t>& table)
{
    std::vector<std::vector<uint8_t>> out;
    size_t at = PD_OBJECT_TABLE_HEADER;
    while (at + 4 < table.size()) {
        const uint8_t nWidth = (table[at + 1] & 3) + 1;
        uint32_t nSize = 0;
        for (uint8_t i = 0; i < nWidth; ++i)
            nSize |= uint32_t(table[at + 3 + i]) << (8 * i);
        out.emplace_back(table.begin() + at, table.begin() + at + nSize);
        at += nSize;
    }
    return out;
}

// The record cut to n bytes, its size field saying so.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& record, size_t n)
{
    std::vector<uint8_t> out(record.begin(), record.begin() + n);
    const uint8_t nWidth = (out[1] & 3) + 1;
    for (uint8_t i = 0; i < nWidth; ++i)
        out[3 + i] = static_cast<uint8_t>(n >> (8 * i));
    return out;
}

template <typename T>
T* Find(CPDWbPage* pPage, int nSkip = 0)
{
    for (int i = 0; i < pPage->GetObjectTableCount(); ++i) {
        CPDObjectTable* pTable = pPage->GetObjectTableAt(i);
        for (int j = 0; j < pTable->GetItemCount(); ++j) {
            if (auto* p = dynamic_cast<T*>(pTable->GetItemAt(j)->pObject)) {
                if (nSkip-- == 0)
                    return p;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Every record of the scenario cut anywhere inside its body is refused
// with the framing's trace line, except a property behaviour that ends
// right after its point count, which keeps no points.
TEST(PDAnimReaders, BodiesCutAnywhereAreRefused)
{
    PDAnimPage page;
    const std::vector<std::vector<uint8_t>> records = Records(PDAnimGolden().at("table_current"));
    ASSERT_EQ(records.size(), 28u);
    int nRefused = 0;
    for (const std::vector<uint8_t>& record : records) {
        const uint8_t nHeader = record[0];
        const uint8_t nType = record[2];
        SCOPED_TRACE(int(nType));
        // Cuts at the start, inside and at the end of each body (the fuzz
        // targets go through every byte); each refusal writes a trace line.
        const size_t nBody = record.size() - nHeader;
        std::set<size_t> cuts = {nHeader, nHeader + 1u, nHeader + nBody / 3, nHeader + 2 * nBody / 3,
                                 record.size() - 2, record.size() - 1, size_t(nHeader) + 15};
        // Each cut also with only its size field cut, the rest of the body
        // following as the next object's bytes would: none of them is read.
        std::vector<std::pair<size_t, bool>> tries;
        for (size_t n : cuts)
            for (bool bBytesStay : {false, true})
                tries.emplace_back(n, bBytesStay);
        for (const auto& [n, bBytesStay] : tries) {
            if (n < nHeader || n >= record.size())
                continue;
            std::vector<uint8_t> bytes = Cut(record, n);
            if (bBytesStay)
                bytes.insert(bytes.end(), record.begin() + n, record.end());
            std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), bytes, PD_POLICY_CURRENT));
            const bool bPropertyWithoutPoints = nType == PD_OBJ_PROPERTY && record.size() > n + 12 &&
                                                n == size_t(nHeader) + 2 + 5 + 5 + 1 + 2;
            EXPECT_EQ(p != nullptr, bPropertyWithoutPoints) << "cut at " << n << (bBytesStay ? ", bytes after" : "");
            nRefused += p == nullptr;
            if (p && bPropertyWithoutPoints) {
                auto* pProperty = dynamic_cast<CPDPropertyEffect*>(p.get());
                ASSERT_NE(pProperty, nullptr);
                EXPECT_EQ(pProperty->GetPDPropertyEffectStru().PointsNum, 3);
                EXPECT_EQ(pProperty->GetAnimationPointCount(), 0);
                // Written back as read: the count stays, no points follow.
                EXPECT_EQ(PDTestWriteObject(*pProperty, PD_POLICY_CURRENT), Cut(record, n));
            }
        }
        std::unique_ptr<CPDIDObject> pWhole(PDTestReadObject(page.Doc(), record, PD_POLICY_CURRENT));
        ASSERT_NE(pWhole, nullptr);
        EXPECT_EQ(PDTestWriteObject(*pWhole, PD_POLICY_CURRENT), record);
        // Bytes behind the body travel with the record.
        std::vector<uint8_t> longer = record;
        longer.insert(longer.end(), {0xA5, 0x5A});
        longer = Cut(longer, longer.size());
        std::unique_ptr<CPDIDObject> pLonger(PDTestReadObject(page.Doc(), longer, PD_POLICY_CURRENT));
        ASSERT_NE(pLonger, nullptr);
        EXPECT_EQ(PDTestWriteObject(*pLonger, PD_POLICY_CURRENT), longer);
    }
    EXPECT_GT(nRefused, 300);
    // The refusals go to the module's debug log, not to its trace.
    const char kReadError[] = "Object Do Read error";
    EXPECT_EQ(PDTestModuleTrace().find(OXTestHex(kReadError, strlen(kReadError))), std::string::npos);
}

TEST(PDAnimReaders, EarlyBodiesCutOrOverCountedAreRefused)
{
    PDAnimPage page;
    const std::vector<uint8_t>& golden = PDAnimGolden().at("timeline_early");
    for (size_t n = 0; n < golden.size(); ++n) {
        std::vector<uint8_t> cut(golden.begin(), golden.begin() + n);
        CPDTimeLine timeline(page.Page());
        timeline.SetPDDocument(&page.Doc());
        CPDMemArchive ar(cut.data(), static_cast<DWORD>(cut.size()), 0);
        EXPECT_FALSE(timeline.Do_Read_Early(ar)) << n;
    }
    // Counts far beyond the body: sequences, effects, behaviours, points.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const kCases[] = {
        {"interactive sequences", {0, 0, 0, 0xFF}},
        {"effects", {0, 1, 0, 0, 0xFF, 0xFF}},
        {"behaviours of an effect", [] {
             std::vector<uint8_t> b = {0, 1, 0, 0, 1, 0};
             b.resize(b.size() + 83, 0);
             b.push_back(0xFF);
             b.push_back(0xFF);
             return b;
         }()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.bytes;
        CPDTimeLine timeline(page.Page());
        timeline.SetPDDocument(&page.Doc());
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        EXPECT_FALSE(timeline.Do_Read_Early(ar));
    }
    // A main effect count of 0 makes no main sequence, whatever follows.
    std::vector<uint8_t> noMain = {0, 0, 0, 1, 0, 0};
    CPDTimeLine timeline(page.Page());
    timeline.SetPDDocument(&page.Doc());
    CPDMemArchive ar(noMain.data(), static_cast<DWORD>(noMain.size()), 0);
    ASSERT_TRUE(timeline.Do_Read_Early(ar));
    EXPECT_EQ(timeline.GetMainSequence(), nullptr);
    ASSERT_EQ(timeline.GetInteractiveSequenceCount(), 1);
    EXPECT_EQ(timeline.GetSequenceByGlobalID(0), timeline.GetInteractiveSequenceAt(0));
    EXPECT_EQ(timeline.GetGlobalIDBySequence(timeline.GetInteractiveSequenceAt(0)), 0);
    EXPECT_EQ(timeline.GetSequenceByGlobalID(1), nullptr);
}

// Behaviour kinds: 0 or above 8 have no typed behaviour. The current layout
// reads such a behaviour without one; the early layout refuses it, and an
// early writer leaves it out.
TEST(PDAnimReaders, BehaviourKindsWithoutATypedBehaviour)
{
    PDAnimPage page;
    for (uint8_t nKind : {0, 9, 200}) {
        SCOPED_TRACE(int(nKind));
        CPDAnimationBehavior behaviour;
        behaviour.SetPDDocument(&page.Doc());
        behaviour.SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), nKind, 0x21});
        const std::vector<uint8_t> record = PDTestWriteObject(behaviour, PD_POLICY_CURRENT);
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), record, PD_POLICY_CURRENT));
        ASSERT_NE(p, nullptr);
        auto* pRead = static_cast<CPDAnimationBehavior*>(p.get());
        pRead->InitializeObject(page.Doc());
        EXPECT_EQ(pRead->GetBehaviorEffect(), nullptr);
        EXPECT_EQ(pRead->GetPDAnimationBehaviorStru().BehaviorEffectID, 0x21u);

        CPDMemArchive early;
        EXPECT_FALSE(behaviour.Do_Write_Early(early));
        std::vector<uint8_t> bytes = PDAnimBytes(early);
        bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6});
        CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        CPDAnimationBehavior earlyRead;
        EXPECT_FALSE(earlyRead.Do_Read_Early(in));

        // One given a typed behaviour all the same frees it with itself.
        CPDAnimationBehavior holder;
        holder.SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), nKind, PD_ANIM_NO_ID});
        holder.SetBehaviorEffect(PDNewBehaviorEffect(3, &holder));
        EXPECT_NE(holder.GetBehaviorEffect(), nullptr);
    }

    // An effect whose second behaviour has none writes one behaviour early.
    CPDTimeLine* pTimeLine = PDAnimBuildScenario(page.Doc());
    std::unique_ptr<CPDTimeLine> pOwn(pTimeLine);
    CPDEffect* pEffect = pTimeLine->GetMainSequence()->GetEffectAt(0);
    auto* pBare = new CPDAnimationBehavior(pEffect);
    pBare->SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), 0, PD_ANIM_NO_ID});
    pEffect->AddBehavior(pBare);
    CPDMemArchive ar;
    ASSERT_TRUE(pTimeLine->Do_Write_Early(ar));
    EXPECT_EQ(PDAnimBytes(ar), PDAnimGolden().at("timeline_early"));
}

// Ids handed to a timeline built in memory take the place of the children
// it made and owned (they are let go: an id array's children are the
// page's); a timeline takes no more interactive ids than its count byte
// holds.
TEST(PDAnimReaders, IdsGivenToABuiltTimelineReplaceItsChildren)
{
    PDAnimPage page;
    std::unique_ptr<CPDTimeLine> pTimeLine(PDAnimBuildScenario(page.Doc()));
    ASSERT_GT(pTimeLine->GetInteractiveSequenceCount(), 0);
    CPDSequence* pMain = pTimeLine->GetMainSequence();
    ASSERT_NE(pMain, nullptr);
    CPDEffect* pEffect = pMain->GetEffectAt(0);
    ASSERT_NE(pEffect, nullptr);
    ASSERT_GT(pEffect->GetBehaviorCount(), 0);
    const std::vector<uint32_t> ids(256, 0x3FFFF);
    EXPECT_FALSE(pTimeLine->SetInterSequenceIDs(ids.data(), 256)) << "256 ids do not fit the count byte";
    EXPECT_GT(pTimeLine->GetInteractiveSequenceCount(), 0) << "a refusal changes nothing";
    EXPECT_TRUE(pTimeLine->SetInterSequenceIDs(ids.data(), 255));
    EXPECT_EQ(pTimeLine->GetInteractiveSequenceCount(), 0);
    EXPECT_EQ(pTimeLine->GetPDTimeLineStru().InteractiveSequencesNum, 255);
    EXPECT_TRUE(pEffect->SetBehaviorIDs(ids.data(), 2));
    EXPECT_EQ(pEffect->GetBehaviorCount(), 0);
    EXPECT_TRUE(pMain->SetEffectIDs(ids.data(), 3));
    EXPECT_EQ(pMain->GetEffectCount(), 0);
}

// A timeline built in memory (its stored counts left at 0 by the Add
// operations) is written with the ids of the children it registers, the
// count naming them, and with its main sequence registered.
TEST(PDAnimReaders, ABuiltTimelineWritesTheIdsItRegisters)
{
    PDAnimPage page;
    CPDTimeLine timeline(page.Page());
    timeline.SetPDDocument(&page.Doc());
    for (int i = 0; i < 2; ++i) {
        auto* s = new CPDSequence(&timeline);
        s->SetPDDocument(&page.Doc());
        timeline.AddInteractiveSequence(s);
    }
    // A main sequence with an effect and its stored count left at 0.
    auto* pMain = new CPDSequence(&timeline);
    pMain->SetPDDocument(&page.Doc());
    timeline.SetMainSequence(pMain);
    auto* pEffect = new CPDEffect(pMain);
    pEffect->SetPDDocument(&page.Doc());
    pMain->AddEffect(pEffect);
    ASSERT_EQ(timeline.GetPDTimeLineStru().InteractiveSequencesNum, 0);
    ASSERT_EQ(pMain->GetPDSequenceStru().EffectsNum, 0);
    CPDMemArchive ar;
    ASSERT_TRUE(timeline.Do_Write(ar, page.Doc()));
    const std::vector<uint8_t> bytes = PDAnimBytes(ar);
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ(bytes[bytes.size() - 9], 2) << "the count byte before two ids";
    EXPECT_EQ(timeline.GetInterSequenceIDs().GetCount(), 2u);
    EXPECT_NE(timeline.GetPDTimeLineStru().MainSequenceID, PD_ANIM_NO_ID) << "the main sequence is registered";
}

// Ids that name nothing or an object of another type leave the parent
// without that child; the lists are shorter and every access checks.
TEST(PDAnimReaders, IdsOfTheWrongTypeAreSkipped)
{
    PDAnimPage page;
    ASSERT_TRUE(page.AddTable(PDAnimGolden().at("table_current")));
    CPDTimeLine* pTimeLine = page.LinkTimeLine();
    ASSERT_NE(pTimeLine, nullptr);
    CPDEffect* pFirst = pTimeLine->GetMainSequence()->GetEffectAt(0);
    const uint32_t nEffectID = pFirst->GetObjectID();
    const uint32_t nSequenceID = pTimeLine->GetMainSequence()->GetObjectID();
    const uint32_t nColourID = pFirst->GetBehaviorAt(1)->GetPDAnimationBehaviorStru().BehaviorEffectID;

    const uint32_t aEffects[] = {nSequenceID, 0x3FFFF, nEffectID};
    ASSERT_TRUE(pTimeLine->GetMainSequence()->SetEffectIDs(aEffects, 3));
    const uint32_t aBehaviours[] = {nEffectID, pFirst->GetBehaviorIDs().GetAt(2)};
    ASSERT_TRUE(pFirst->SetBehaviorIDs(aBehaviours, 2));
    tagPDAnimationBehavior motion = pFirst->GetBehaviorAt(0)->GetPDAnimationBehaviorStru();
    CPDAnimationBehavior* pMotion = pFirst->GetBehaviorAt(0);
    motion.BehaviorEffectID = nColourID;
    pMotion->SetPDAnimationBehaviorStru(motion);
    pMotion->InitializeObject(page.Doc());
    EXPECT_EQ(pMotion->GetBehaviorEffect(), nullptr) << "a colour behaviour is no motion behaviour";

    tagPDTimeLine r = pTimeLine->GetPDTimeLineStru();
    r.MainSequenceID = nEffectID;
    pTimeLine->SetPDTimeLineStru(r);
    pTimeLine->InitializeObject(page.Doc());
    EXPECT_EQ(pTimeLine->GetMainSequence(), nullptr);
    EXPECT_FALSE(pTimeLine->HasAnimationExist(1));
    EXPECT_EQ(pTimeLine->GetInteractiveSequenceCount(), 2);

    r.MainSequenceID = nSequenceID;
    pTimeLine->SetPDTimeLineStru(r);
    pTimeLine->InitializeObject(page.Doc());
    CPDSequence* pMain = pTimeLine->GetMainSequence();
    ASSERT_NE(pMain, nullptr);
    ASSERT_EQ(pMain->GetEffectCount(), 1);
    EXPECT_EQ(pMain->GetEffectAt(1), nullptr);
    ASSERT_EQ(pFirst->GetBehaviorCount(), 1);
    EXPECT_EQ(pFirst->GetBehaviorAt(1), nullptr);
}

TEST(PDAnimReaders, RecordRules)
{
    PDAnimPage page;
    // RepeatCount 0 is read as -2 and written so, in both layouts.
    tagPDEffect r = {};
    r.Shape = 0x11;
    r.Timing = PDAnimTiming();
    r.Timing.RepeatCount = 0;
    CPDEffect effect;
    effect.SetPDDocument(&page.Doc());
    effect.SetPDEffectStru(r);
    std::unique_ptr<CPDIDObject> p(PDTestReadObject(page.Doc(), PDTestWriteObject(effect, PD_POLICY_CURRENT),
                                                    PD_POLICY_CURRENT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<CPDEffect*>(p.get())->GetPDEffectStru().Timing.RepeatCount, -2);
    CPDMemArchive early;
    ASSERT_TRUE(effect.Do_Write_Early(early));
    std::vector<uint8_t> bytes = PDAnimBytes(early);
    CPDEffect earlyRead;
    CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    ASSERT_TRUE(earlyRead.Do_Read_Early(in));
    EXPECT_EQ(earlyRead.GetPDEffectStru().Timing.RepeatCount, -2);

    // A motion path without points has no point or kind bytes.
    CPDMotionEffect motion;
    motion.SetPDDocument(&page.Doc());
    motion.SetPDMotionEffectStru({1, 2, 3, 4, 5, 6, {0}});
    CPDMemArchive m;
    motion.WriteBody(m, true);
    EXPECT_EQ(PDAnimBytes(m).size(), 24u + 2u);
    EXPECT_EQ(PDTestWriteObject(motion, PD_POLICY_CURRENT).size(), 11u + 24u + 8u + 2u);
    // The count written is that of the points held, each with a kind (0
    // for kinds not held, also past a shorter kind list), whatever the
    // record's count says.
    const struct {
        uint16_t nPointNum;
        uint8_t nKinds;
    } kHeld[] = {{5, 2}, {1, 2}, {2, 1}, {2, 0}};
    for (const auto& c : kHeld) {
        SCOPED_TRACE(::testing::Message() << c.nPointNum << " " << int(c.nKinds));
        CPDMotionEffect held;
        held.SetPDMotionEffectStru({1, 2, 3, 4, 5, 6, {c.nPointNum}});
        auto* pPoints = static_cast<tagPDPoint16*>(PDAllocMem(8));
        auto* pKinds = c.nKinds ? static_cast<uint8_t*>(PDAllocMem(c.nKinds)) : nullptr;
        ASSERT_NE(pPoints, nullptr);
        pPoints[0] = {7, 8};
        pPoints[1] = {9, 10};
        for (uint8_t i = 0; pKinds && i < c.nKinds; ++i)
            pKinds[i] = 2;
        held.SetPathData(pPoints, 8, pKinds, c.nKinds);
        CPDMemArchive out;
        held.WriteBody(out, true);
        const std::vector<uint8_t> bytes = PDAnimBytes(out);
        ASSERT_EQ(bytes.size(), 24u + 2u + 8u + 2u);
        EXPECT_EQ(bytes[24], 2);
        EXPECT_EQ(bytes[34], c.nKinds > 0 ? 2 : 0);
        EXPECT_EQ(bytes[35], c.nKinds > 1 ? 2 : 0);
    }
    // A count whose points and kinds the body cannot hold reads none, and
    // nothing of what follows the body.
    std::vector<uint8_t> over(24, 0);
    over.insert(over.end(), {3, 0, 1, 0, 1, 0, 2, 0, 2, 0, 0, 0});
    const size_t nBody = over.size();
    over.insert(over.end(), 20, 0x55);
    CPDMemArchive overAr(over.data(), DWORD(over.size()), 0);
    PDBodyIn overIn(overAr, int64_t(nBody));
    CPDMotionEffect overRead;
    overRead.ReadBody(overIn, true);
    EXPECT_EQ(overRead.GetPDMotionEffectStru().Path.PointNum, 0);
    EXPECT_EQ(overRead.GetPathPointData(), nullptr);
    EXPECT_EQ(overRead.GetPathSegmentTypeData(), nullptr);

    // Estimates of the serialised sizes.
    EXPECT_EQ(motion.GetSerializeSize(), 38u);
    CPDTimeLine* pTimeLine = PDAnimBuildScenario(page.Doc());
    std::unique_ptr<CPDTimeLine> pOwn(pTimeLine);
    CPDSequence* pMain = pTimeLine->GetMainSequence();
    CPDEffect* pFirst = pMain->GetEffectAt(0);
    EXPECT_EQ(pFirst->GetSerializeSize(), 75u + 4 * 3);
    EXPECT_EQ(pFirst->GetBehaviorAt(0)->GetSerializeSize(), 19u + 46 + 38 + 5 * 3);
    EXPECT_EQ(pFirst->GetBehaviorAt(1)->GetSerializeSize(), 19u + 46 + 26);
    EXPECT_EQ(pMain->GetSerializeSize(), 14u + 87 + 87);
    const DWORD nProperty = 17 + 5 + 5 + (18 + 5) + (18 + 5) + (18 + 3);
    EXPECT_EQ(pMain->GetEffectAt(1)->GetBehaviorAt(1)->GetBehaviorEffect()->GetSerializeSize(), nProperty);

    // Key points beyond index 255 are reached.
    CPDPropertyEffect property;
    for (int i = 0; i < 300; ++i) {
        auto* pPoint = new CPDAnimationPoint(&property);
        pPoint->SetPDAnimationPointStru({uint16_t(i % 101), MakePDVariant(PD_VT_WORD, uint32_t(i)), 0});
        ASSERT_TRUE(property.AddAnimationPoint(pPoint));
    }
    ASSERT_NE(property.GetAnimationPointAt(299), nullptr);
    EXPECT_EQ(GetWordFromPDVariant(property.GetAnimationPointAt(299)->GetPDAnimationPointStru().Value), 299);
    EXPECT_EQ(property.GetAnimationPointAt(300), nullptr);
    // The count written is that of the points that follow, whatever the
    // record's says.
    CPDMemArchive propertyOut;
    property.WriteBody(propertyOut, true);
    std::vector<uint8_t> propertyBytes = PDAnimBytes(propertyOut);
    CPDMemArchive propertyAr(propertyBytes.data(), DWORD(propertyBytes.size()), 0);
    PDBodyIn propertyIn(propertyAr, int64_t(propertyBytes.size()));
    CPDPropertyEffect propertyBack;
    ASSERT_TRUE(propertyBack.ReadBody(propertyIn, true));
    EXPECT_EQ(propertyBack.GetAnimationPointCount(), 300);
}

// Strings named by key points and values come from the page's string
// objects; a formula id of all ones is no formula.
TEST(PDAnimReaders, FormulasAndStringsFromThePage)
{
    PDAnimPage page;
    ASSERT_TRUE(page.AddTable(PDAnimGolden().at("table_current")));
    ASSERT_TRUE(page.AddTable(PDAnimGolden().at("table_strings")));
    CPDTimeLine* pTimeLine = page.LinkTimeLine();
    ASSERT_NE(pTimeLine, nullptr);
    auto* pProperty = dynamic_cast<CPDPropertyEffect*>(
        pTimeLine->GetMainSequence()->GetEffectAt(1)->GetBehaviorAt(1)->GetBehaviorEffect());
    ASSERT_NE(pProperty, nullptr);
    EXPECT_EQ(pProperty->GetFromString(), nullptr) << "a real value";
    ASSERT_NE(pProperty->GetToString(), nullptr);
    EXPECT_STREQ(pProperty->GetToString(), "Arial");
    EXPECT_EQ(pProperty->GetAnimationPointAt(0)->GetFormula(), nullptr);
    ASSERT_NE(pProperty->GetAnimationPointAt(1)->GetFormula(), nullptr);
    EXPECT_STREQ(pProperty->GetAnimationPointAt(1)->GetFormula(), "sin(#ppt_t)");
    EXPECT_STREQ(pProperty->GetAnimationPointAt(1)->GetValueString(), "#ppt_x+0.5");
    EXPECT_EQ(pProperty->GetAnimationPointAt(2)->GetValueString(), nullptr);
    // A copy's points belong to the copy: they still find their strings
    // once the behaviour copied from is gone.
    {
        std::unique_ptr<CPDBehaviorEffect> pOriginal(pProperty->Clone());
        ASSERT_NE(pOriginal, nullptr);
        std::unique_ptr<CPDBehaviorEffect> pCopy(pOriginal->Clone());
        ASSERT_NE(pCopy, nullptr);
        pOriginal.reset();
        auto* pCopied = static_cast<CPDPropertyEffect*>(pCopy.get());
        EXPECT_EQ(pCopied->GetAnimationPointAt(1)->GetPDPropertyEffect(), pCopied);
        EXPECT_STREQ(pCopied->GetAnimationPointAt(1)->GetFormula(), "sin(#ppt_t)");
    }
    // Without an owner there is no page to name the strings.
    CPDPropertyEffect loose;
    loose.SetPDDocument(pProperty->GetPDDocument());
    loose.SetPDPropertyEffectStru(pProperty->GetPDPropertyEffectStru());
    EXPECT_EQ(loose.GetToString(), nullptr);
    CPDAnimationPoint loosePoint;
    loosePoint.SetPDDocument(pProperty->GetPDDocument());
    loosePoint.SetPDAnimationPointStru(pProperty->GetAnimationPointAt(1)->GetPDAnimationPointStru());
    EXPECT_EQ(loosePoint.GetFormula(), nullptr);
    // Read again naming another string, the one looked up before is let go.
    tagPDPropertyEffect again = pProperty->GetPDPropertyEffectStru();
    again.To = pProperty->GetAnimationPointAt(1)->GetPDAnimationPointStru().Value;
    CPDPropertyEffect other;
    other.SetPDPropertyEffectStru(again);
    CPDMemArchive otherOut;
    other.WriteBody(otherOut, true);
    std::vector<uint8_t> otherBytes = PDAnimBytes(otherOut);
    CPDMemArchive otherAr(otherBytes.data(), DWORD(otherBytes.size()), 0);
    PDBodyIn otherIn(otherAr, int64_t(otherBytes.size()));
    ASSERT_TRUE(pProperty->ReadBody(otherIn, true));
    EXPECT_STREQ(pProperty->GetToString(), "#ppt_x+0.5");

    CPDAnimationPoint point(pProperty);
    point.SetPDAnimationPointStru({10, MakePDVariant(PD_VT_FLOAT, 0), PD_ANIM_NO_ID});
    CPDMemArchive ar;
    point.WriteCore(ar);
    std::vector<uint8_t> bytes = PDAnimBytes(ar);
    CPDAnimationPoint back(pProperty);
    CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    ASSERT_TRUE(back.Do_Read_Early(in));
    EXPECT_EQ(back.GetPDAnimationPointStru().Formula, 0u);
    EXPECT_EQ(back.GetFormula(), nullptr);
}

// A copy for a text unit has a typed behaviour of its own, not on the page;
// destroying it leaves the original's alone.
TEST(PDAnimReaders, CloneOfARegisteredBehaviour)
{
    PDAnimPage page;
    ASSERT_TRUE(page.AddTable(PDAnimGolden().at("table_current")));
    CPDTimeLine* pTimeLine = page.LinkTimeLine();
    ASSERT_NE(pTimeLine, nullptr);
    CPDAnimationBehavior* pOriginal = pTimeLine->GetMainSequence()->GetEffectAt(1)->GetBehaviorAt(1);
    CPDBehaviorEffect* pTyped = pOriginal->GetBehaviorEffect();
    ASSERT_NE(pTyped, nullptr);
    ASSERT_NE(pOriginal->GetPDAnimationBehaviorStru().BehaviorEffectID, PD_ANIM_NO_ID);
    {
        std::unique_ptr<CPDAnimationBehavior> pCopy(pOriginal->Clone(3));
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetPDAnimationBehaviorStru().BehaviorEffectID, PD_ANIM_NO_ID);
        EXPECT_EQ(pCopy->GetAnimUnitIndex(), 3u);
        EXPECT_EQ(pCopy->GetPDEffect(), pOriginal->GetPDEffect());
        ASSERT_NE(pCopy->GetBehaviorEffect(), nullptr);
        EXPECT_NE(pCopy->GetBehaviorEffect(), pTyped);
        EXPECT_EQ(pCopy->GetBehaviorEffect()->GetPDAnimationBehavior(), pCopy.get());
        EXPECT_EQ(static_cast<CPDPropertyEffect*>(pCopy->GetBehaviorEffect())->GetAnimationPointCount(), 3);
    }
    EXPECT_EQ(pOriginal->GetBehaviorEffect(), pTyped);
    EXPECT_EQ(pTyped->GetPDAnimationBehavior(), pOriginal);
    EXPECT_EQ(page.WriteTable(PD_OBJSET_ANIMATION), PDAnimGolden().at("table_current"));
}

// Read again, in either layout, a behaviour whose typed behaviour is the
// page's leaves that one to the page, and its durations follow the timing
// read; linked again it detaches before it looks its typed behaviour up.
TEST(PDAnimReaders, ALinkedBehaviourReadAgain)
{
    // The first motion behaviour (500 ms), as a record of each layout.
    std::vector<uint8_t> current;
    for (const std::vector<uint8_t>& record : Records(PDAnimGolden().at("table_current"))) {
        if (record[2] == PD_OBJ_BEHAVIOR && current.empty())
            current = record;
    }
    ASSERT_FALSE(current.empty());
    for (bool bEarly : {false, true}) {
        SCOPED_TRACE(bEarly ? "early" : "current");
        PDAnimPage page;
        ASSERT_TRUE(page.AddTable(PDAnimGolden().at("table_current")));
        CPDTimeLine* pTimeLine = page.LinkTimeLine();
        ASSERT_NE(pTimeLine, nullptr);
        CPDMemArchive early;
        ASSERT_TRUE(pTimeLine->GetMainSequence()->GetEffectAt(0)->GetBehaviorAt(0)->Do_Write_Early(early));
        std::vector<uint8_t> bytes = bEarly ? PDAnimBytes(early) : current;
        CPDAnimationBehavior* pBehaviour = pTimeLine->GetMainSequence()->GetEffectAt(1)->GetBehaviorAt(1);
        pBehaviour->InitializeObject(page.Doc());
        CPDBehaviorEffect* pTyped = pBehaviour->GetBehaviorEffect();
        ASSERT_NE(pTyped, nullptr);
        const DWORD dwTyped = pBehaviour->GetPDAnimationBehaviorStru().BehaviorEffectID;
        EXPECT_EQ(pBehaviour->GetOneDuration(), 2000);
        CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        ASSERT_TRUE(bEarly ? pBehaviour->Do_Read_Early(in)
                           : pBehaviour->SerializeFromArchive(in, PD_POLICY_CURRENT, nullptr));
        EXPECT_EQ(pBehaviour->GetOneDuration(), 500);
        EXPECT_EQ(page.Page()->GetObjectByIDandType(dwTyped, PD_OBJ_BEHAVIOR + 5), pTyped);
    }
}

// An effect read again works out its duration and what it animates from
// the record read, not from the one before.
TEST(PDAnimReaders, AnEffectReadAgainForgetsWhatItWorkedOut)
{
    std::vector<std::vector<uint8_t>> effects;
    for (const std::vector<uint8_t>& record : Records(PDAnimGolden().at("table_current"))) {
        if (record[2] == PD_OBJ_EFFECT)
            effects.push_back(record);
    }
    ASSERT_GE(effects.size(), 2u);
    PDAnimPage page;
    std::unique_ptr<CPDIDObject> pFirst(PDTestReadObject(page.Doc(), effects[0], PD_POLICY_CURRENT));
    std::unique_ptr<CPDIDObject> pSecond(PDTestReadObject(page.Doc(), effects[1], PD_POLICY_CURRENT));
    auto* pEffect = dynamic_cast<CPDEffect*>(pFirst.get());
    auto* pOther = dynamic_cast<CPDEffect*>(pSecond.get());
    ASSERT_TRUE(pEffect && pOther);
    ASSERT_NE(pEffect->GetOneDuration(), pOther->GetOneDuration());
    ASSERT_NE(pEffect->GetAnimObject(), nullptr);
    // The second record with no target.
    tagPDEffect r = pOther->GetPDEffectStru();
    r.Shape = PD_ANIM_NO_ID;
    pOther->SetPDEffectStru(r);
    const std::vector<uint8_t> bytes = PDTestWriteObject(*pOther, PD_POLICY_CURRENT);
    const int32_t nTotal = pOther->GetTotalDuration(1);
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive in(copy.data(), static_cast<DWORD>(copy.size()), 0);
    ASSERT_TRUE(pEffect->SerializeFromArchive(in, PD_POLICY_CURRENT, nullptr));
    EXPECT_EQ(pEffect->GetOneDuration(), pOther->GetOneDuration());
    EXPECT_EQ(pEffect->GetTotalDuration(1), nTotal);
    EXPECT_EQ(pEffect->GetAnimObject(), nullptr);
}

// A typed behaviour the page cannot take for want of memory stays the
// behaviour's own: its id stays none, and it goes with the behaviour.
TEST(PDAnimReaders, RegistrationWithoutMemory)
{
    PDAnimPage page;
    CPDAnimationBehavior behaviour;
    behaviour.SetPDDocument(&page.Doc());
    behaviour.SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), 3, PD_ANIM_NO_ID});
    behaviour.SetBehaviorEffect(PDNewBehaviorEffect(3, &behaviour));
    CPDMemArchive ar;
    ar << uint32_t(0) << uint32_t(0) << uint32_t(0) << uint32_t(0);
    ar.Seek(PDSEEK_BEGIN, 0);
    CmFailAllocationsAfter(0);
    behaviour.Do_Write(ar, page.Doc());
    CmFailAllocationsAfter(-1);
    EXPECT_EQ(behaviour.GetPDAnimationBehaviorStru().BehaviorEffectID, PD_ANIM_NO_ID);
    EXPECT_NE(behaviour.GetBehaviorEffect(), nullptr);
}

// A timeline held in memory (the early form: children, no ids) linked
// while one registration on the page fails, wherever it fails: the child
// the page did not take is dropped and freed, none stays listed beside the
// ids with no id of its own (nobody would free it).
TEST(PDAnimReaders, LinkingKeepsOnlyWhatThePageTook)
{
    // Listed children, and the ids held, of each parent that has ids.
    auto check = [](const char* what, int nListed, const CPDAnimIDList& ids) {
        if (!ids.IsPresent())
            return;
        int nTaken = 0;
        for (uint32_t i = 0; i < ids.GetCount(); ++i)
            nTaken += ids.GetAt(i) != PD_ANIM_NO_ID;
        EXPECT_EQ(nListed, nTaken) << what;
    };
    bool bFailed = true;
    int nFailures = 0;
    for (int64_t n = 0; bFailed && n < 2000; ++n) {
        SCOPED_TRACE(n);
        PDAnimPage page;
        std::unique_ptr<CPDTimeLine> pTimeLine(PDAnimBuildScenario(page.Doc()));
        pTimeLine->SetPDWbPage(page.Page());
        CmFailOneAllocationAfter(n);
        pTimeLine->InitializeObject(page.Doc());
        bFailed = CmAllocationFailed();
        CmFailAllocationsAfter(-1);
        nFailures += bFailed;
        check("timeline", pTimeLine->GetInteractiveSequenceCount(), pTimeLine->GetInterSequenceIDs());
        std::vector<CPDSequence*> aSequences;
        if (pTimeLine->GetMainSequence())
            aSequences.push_back(pTimeLine->GetMainSequence());
        for (int i = 0; i < pTimeLine->GetInteractiveSequenceCount(); ++i)
            aSequences.push_back(pTimeLine->GetInteractiveSequenceAt(uint8_t(i)));
        for (CPDSequence* s : aSequences) {
            check("sequence", s->GetEffectCount(), s->GetEffectIDs());
            for (int i = 0; i < s->GetEffectCount(); ++i)
                check("effect", s->GetEffectAt(uint16_t(i))->GetBehaviorCount(),
                      s->GetEffectAt(uint16_t(i))->GetBehaviorIDs());
        }
    }
    EXPECT_GT(nFailures, 0);
    EXPECT_FALSE(bFailed) << "every allocation of the linking was made to fail once";
}

// Linking what a timeline holds registers it and leaves the stored counts
// as they were set (0 here: the Add operations leave them); the ids held
// say what was taken.
TEST(PDAnimReaders, LinkingHeldChildrenLeavesTheStoredCounts)
{
    PDAnimPage page;
    CPDTimeLine timeline(page.Page());
    timeline.SetPDDocument(&page.Doc());
    auto* pSequence = new CPDSequence(&timeline);
    pSequence->SetPDDocument(&page.Doc());
    timeline.AddInteractiveSequence(pSequence);
    auto* pEffect = new CPDEffect(pSequence);
    pEffect->SetPDDocument(&page.Doc());
    pSequence->AddEffect(pEffect);
    auto* pBehaviour = new CPDAnimationBehavior(pEffect);
    pBehaviour->SetPDDocument(&page.Doc());
    pBehaviour->SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), 3, PD_ANIM_NO_ID});
    pEffect->AddBehavior(pBehaviour);
    ASSERT_TRUE(timeline.InitializeObject(page.Doc()));
    EXPECT_EQ(timeline.GetPDTimeLineStru().InteractiveSequencesNum, 0);
    EXPECT_EQ(pSequence->GetPDSequenceStru().EffectsNum, 0);
    EXPECT_EQ(pEffect->GetPDEffectStru().BehaviorsNum, 0);
    EXPECT_EQ(timeline.GetInterSequenceIDs().GetCount(), 1u);
    EXPECT_EQ(pSequence->GetEffectIDs().GetCount(), 1u);
    EXPECT_EQ(pEffect->GetBehaviorIDs().GetCount(), 1u);
}

// An effect with no page to register on leaves its held behaviours as they
// are: none registers its typed behaviour on a page it reaches by itself.
TEST(PDAnimReaders, AnEffectWithoutAPageInitialisesNoBehaviour)
{
    PDAnimPage page;
    CPDEffect effect;
    auto* pBehaviour = new CPDAnimationBehavior(&effect);
    pBehaviour->SetPDDocument(&page.Doc());
    pBehaviour->SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), 3, PD_ANIM_NO_ID});
    pBehaviour->SetBehaviorEffect(PDNewBehaviorEffect(3, pBehaviour));
    effect.AddBehavior(pBehaviour);
    ASSERT_EQ(effect.GetOwnPage(), nullptr);
    ASSERT_NE(pBehaviour->GetOwnPage(), nullptr);
    ASSERT_TRUE(effect.InitializeObject(page.Doc()));
    EXPECT_EQ(pBehaviour->GetPDAnimationBehaviorStru().BehaviorEffectID, PD_ANIM_NO_ID);
    EXPECT_FALSE(effect.GetBehaviorIDs().IsPresent());
    EXPECT_EQ(effect.GetBehaviorCount(), 1);
}

TEST(PDAnimReaders, EffectQueries)
{
    PDAnimPage page;
    CPDTimeLine* pTimeLine = PDAnimBuildScenario(page.Doc());
    std::unique_ptr<CPDTimeLine> pOwn(pTimeLine);
    CPDSequence* pMain = pTimeLine->GetMainSequence();
    CPDEffect* pFirst = pMain->GetEffectAt(0);
    CPDEffect* pSecond = pMain->GetEffectAt(1);
    CPDEffect* pTrigger = pTimeLine->GetInteractiveSequenceAt(0)->GetEffectAt(0);
    EXPECT_TRUE(pFirst->IsTriggeredOnClick());
    EXPECT_TRUE(pTrigger->IsTriggeredOnClick());
    EXPECT_TRUE(pSecond->IsTriggeredWithPrevious());
    EXPECT_TRUE(pFirst->IsBelongtoMainSequence());
    EXPECT_FALSE(pTrigger->IsBelongtoMainSequence());
    EXPECT_FALSE(pSecond->IsInInitialTrigger()) << "an on-click effect comes before it";
    EXPECT_EQ(pTimeLine->GetGlobalIDBySequence(pMain), 0);
    EXPECT_EQ(pTimeLine->GetGlobalIDBySequence(pTimeLine->GetInteractiveSequenceAt(1)), 2);
    CPDSequence stray;
    EXPECT_EQ(stray.GetAutoAnimationTriggerTick(), 0xFFFFFFF6u) << "a new sequence's automatic tick is -10";
    EXPECT_EQ(pTimeLine->GetGlobalIDBySequence(&stray), -1);
    EXPECT_EQ(pTimeLine->GetSequenceByGlobalID(3), nullptr);
    EXPECT_TRUE(pTimeLine->HasAnimationExist(1));
    EXPECT_FALSE(pTimeLine->HasAnimationExist(0));

    struct Case {
        uint16_t nType;
        uint8_t nExit;
        bool bVisible;
    } const kCases[] = {{90, 0, true}, {10, 0, false}, {10, 1, true}, {52, 0, true}, {53, 0, false},
                        {54, 0, true}, {30001, 0, true}, {0, 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.nType);
        tagPDEffect r = {};
        r.EffectType = c.nType;
        r.Exit = c.nExit;
        CPDEffect effect;
        effect.SetPDEffectStru(r);
        EXPECT_EQ(effect.IsInitialVisible(), c.bVisible);
        EXPECT_EQ(effect.IsMotionEffect(), c.nType == 90);
    }
    // A custom effect made of one motion behaviour is a motion effect.
    tagPDEffect r = pFirst->GetPDEffectStru();
    r.EffectType = 0;
    CPDEffect custom;
    custom.SetPDEffectStru(r);
    auto* pMotion = new CPDAnimationBehavior(&custom);
    pMotion->SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), PD_BEHAVIOR_MOTION, PD_ANIM_NO_ID});
    custom.AddBehavior(pMotion);
    EXPECT_TRUE(custom.IsMotionEffect());
    EXPECT_TRUE(custom.IsInitialVisible());

    // With previous at the start of the main sequence: starts by itself.
    tagPDEffect first = pFirst->GetPDEffectStru();
    first.Timing.TriggerType = 3;
    pFirst->SetPDEffectStru(first);
    EXPECT_TRUE(pSecond->IsInInitialTrigger());
    EXPECT_TRUE(pFirst->IsInInitialTrigger());
}
