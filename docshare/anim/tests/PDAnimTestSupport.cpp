// The animation tests' shared pieces (see PDAnimTestSupport.h).
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

// After gtest: the application double brings Xlib, whose None stands
// where gtest names a type.
#include "docshare/model/tests/PDAppDouble.h"

#include <cstdio>
#include <sstream>

namespace {

// Command prefix only. PDAnimGolden runs it without arguments to get the records, and
// PDAnimPythonDump adds "dump", a file path and a layout.
std::string Script()
{
    return "python3 " + std::string(DOCSHARE_ANIM_TEST_DIR) + "/anim_golden.py";
}

}  // namespace

const std::map<std::string, std::vector<uint8_t>>& PDAnimGolden()
{
    // The script runs once per process, on the first call. Later calls share this map, so the
    // returned reference stays valid until exit. A failing run is reported by EXPECT_EQ, which
    // does not stop, and the map is then built from whatever was printed.
    static const std::map<std::string, std::vector<uint8_t>> s_golden = [] {
        std::map<std::string, std::vector<uint8_t>> m;
        std::string out;
        EXPECT_EQ(OXTestRun(Script(), &out), 0) << out;
        std::istringstream in(out);
        std::string name, hex;
        // Records are read as pairs of blank-separated words, so a name may not contain blanks and
        // each name needs a non-empty hex word after it, or the pairs shift.
        while (in >> name >> hex) {
            std::vector<uint8_t> bytes;
            // Two digits make a byte: "0aff" gives 0x0a, 0xff. The test on i + 1 keeps substr to
            // whole pairs, so an odd last digit is dropped.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            // If a name comes twice, the later record wins.
            m[name] = bytes;
        }
        return m;
    }();
    return s_golden;
}

std::string PDAnimGoldenText(const std::string& name)
{
    // An unknown name throws std::out_of_range here, which also happens for every name when the
    // script printed nothing.
    const std::vector<uint8_t>& b = PDAnimGolden().at(name);
    return std::string(b.begin(), b.end()) + "\n";
}

// Failures come back as text in place of the dump, so a test comparing the result with the
// expected structure fails and shows the reason.
std::string PDAnimPythonDump(const std::vector<uint8_t>& bytes, const char* lpszLayout)
{
    // The name is fixed, so each call overwrites the file of the one before; calls sharing a test
    // home must not overlap.
    const std::string path = OXTestHome() + "/anim_dump.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return "cannot write " + path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the buffered bytes, which has to happen before the script opens the file.
    std::fclose(f);
    std::string out;
    const int rc = OXTestRun(Script() + " dump " + path + " " + lpszLayout, &out);
    return rc == 0 ? out : "anim_golden.py failed: " + out;
}

std::vector<uint8_t> PDAnimBytes(CPDMemArchive& ar)
{
    return PDTestBytes(ar);
}

tagPDTiming PDAnimTiming()
{
    // Zeroing first means that fields not named below, such as the delay, acceleration and
    // AutoReverse, are 0. Scenario code starts from this value and changes only what differs.
    tagPDTiming t = {};
    t.Duration = 1000;
    t.TriggerType = 1;
    t.TriggerShape = PD_ANIM_NO_ID;
    t.RepeatCount = 1;
    t.Speed = 1000;
    return t;
}

namespace {
// One application serves every document made here, so its state carries over between tests. The
// makers are declared before the application and are therefore destroyed after it, which keeps its
// pointer to them valid.
PDAppDouble& AnimApp()
{
    static CPDAnimObjectMakers s_makers;
    static PDAppDouble s_app;
    s_app.m_pObjectMakers = &s_makers;
    return s_app;
}
}  // namespace

CPDDocument* PDAnimNewDocument(uint8_t nVersion)
{
    CPDDocument* pDoc = PDTestNewDocument(nVersion);
    pDoc->SetApp(&AnimApp());
    return pDoc;
}

// The mode stays set until the next call and reaches all documents of PDAnimNewDocument, since
// they share one application. A test that turns it on must turn it off again.
void PDAnimSetPlaybackMode(bool bPlaying)
{
    // The flag is read from the module's viewer application.
    AnimApp().m_bRvnPlayingMode = bPlaying ? 1 : 0;
    // Turning playback off leaves the module with no application; one set earlier by other code is
    // not put back.
    PDGlobal::SetApp(bPlaying ? &AnimApp() : nullptr);
}

PDAnimPage::PDAnimPage(uint8_t nVersion) : m_pDoc(PDAnimNewDocument(nVersion))
{
    m_pDoc->SetPageCount(4);
    // The page is built on the document, so the document must exist first. m_pPage is a plain
    // pointer that this class never deletes, and it must not be used once m_pDoc is gone.
    m_pPage = new CPDWbPage(m_pDoc.get());
    m_pPage->SetPageNo(0);
    m_pDoc->SetCurrentPage(m_pPage, 0);
}

bool PDAnimPage::AddTable(const std::vector<uint8_t>& bytes)
{
    // The archive takes a pointer to writable bytes, so it works on a copy and the caller's vector
    // stays untouched.
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDObjectTable* pTable = m_pPage->NewObjectTable(0);
    // The order matters: a table that failed to read is never offered to the page. In both failing
    // cases the page has not taken the table, so it is deleted here.
    if (!pTable->SerializeFromArchive(ar, m_pPage, PD_POLICY_CURRENT) || !m_pPage->AddObjectTable(pTable)) {
        delete pTable;
        return false;
    }
    // True also requires that the read ended exactly at the last byte. If 96 of 100 bytes were
    // used the result is false, yet the table is already in the page.
    return ar.Tell() == int32_t(bytes.size());
}

std::vector<uint8_t> PDAnimPage::WriteTable(uint32_t nSet)
{
    for (int i = 0; i < m_pPage->GetObjectTableCount(); ++i) {
        CPDObjectTable* pTable = m_pPage->GetObjectTableAt(i);
        if (pTable->GetObjectSet() != nSet)
            continue;
        CPDMemArchive ar;
        pTable->SerializeToArchive(ar, PD_POLICY_CURRENT);
        return PDTestBytes(ar);
    }
    // An empty result means that no table of the page has this set.
    return {};
}

CPDTimeLine* PDAnimPage::LinkTimeLine()
{
    for (int i = 0; i < m_pPage->GetObjectTableCount(); ++i) {
        CPDObjectTable* pTable = m_pPage->GetObjectTableAt(i);
        for (int j = 0; j < pTable->GetItemCount(); ++j) {
            // The cast picks the timeline out of whatever the tables hold and gives null for an
            // empty item. The search ends at the first timeline found; later ones stay unlinked.
            if (auto* p = dynamic_cast<CPDTimeLine*>(pTable->GetItemAt(j)->pObject)) {
                // The page is set before InitializeObject, so it is already in place when the
                // timeline initialises.
                p->SetPDWbPage(m_pPage);
                p->InitializeObject(*m_pDoc);
                return p;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- scenario

namespace {

tagPDColor C(uint8_t r, uint8_t g, uint8_t b)
{
    return {r, g, b};
}

CPDAnimationBehavior* Behaviour(CPDEffect* pEffect, uint8_t nAdditive, uint8_t nAccumulate, const tagPDTiming& t,
                                CPDBehaviorEffect* pTyped)
{
    auto* p = new CPDAnimationBehavior(pEffect);
    p->SetPDDocument(pEffect->GetPDDocument());
    // Type is derived from the typed object so that the two cannot disagree: an object type of
    // PD_OBJ_BEHAVIOR + 3 is stored as 3.
    p->SetPDAnimationBehaviorStru(
        {nAdditive, nAccumulate, t, static_cast<uint8_t>(pTyped->GetObjectType() - PD_OBJ_BEHAVIOR), PD_ANIM_NO_ID});
    pTyped->SetPDDocument(pEffect->GetPDDocument());
    p->SetBehaviorEffect(pTyped);
    pEffect->AddBehavior(p);
    return p;
}

// The record is stored as given, so its BehaviorsNum is not right until Finish has run.
CPDEffect* Effect(CPDSequence* pSequence, tagPDEffect r)
{
    auto* p = new CPDEffect(pSequence);
    p->SetPDDocument(pSequence->GetPDDocument());
    p->SetPDEffectStru(r);
    pSequence->AddEffect(p);
    return p;
}

// The record keeps its own count beside the list of behaviours. Call this after the last Behaviour
// for the effect; the first main effect, with three, gets BehaviorsNum 3.
void Finish(CPDEffect* p)
{
    tagPDEffect r = p->GetPDEffectStru();
    r.BehaviorsNum = static_cast<uint16_t>(p->GetBehaviorCount());
    p->SetPDEffectStru(r);
}

CPDSequence* Sequence(CPDTimeLine* pTimeLine)
{
    auto* p = new CPDSequence(pTimeLine);
    p->SetPDDocument(pTimeLine->GetPDDocument());
    return p;
}

// Must follow the last Effect of the sequence, for the same reason as Finish: the main sequence
// stores 2 here.
void FinishSequence(CPDSequence* p)
{
    p->SetPDSequenceStru({static_cast<uint16_t>(p->GetEffectCount())});
}

CPDPropertyEffect* Property(uint16_t nProperty, tagPDVariant from, tagPDVariant to, uint8_t nSmooth,
                            const std::vector<tagPDAnimationPoint>& aPoints)
{
    auto* p = new CPDPropertyEffect;
    // The count comes from aPoints, so record and list agree; an empty list gives 0 and no points.
    p->SetPDPropertyEffectStru({nProperty, from, to, nSmooth, static_cast<uint16_t>(aPoints.size())});
    for (const tagPDAnimationPoint& r : aPoints) {
        auto* pPoint = new CPDAnimationPoint(p);
        pPoint->SetPDAnimationPointStru(r);
        p->AddAnimationPoint(pPoint);
    }
    return p;
}

}  // namespace

// Builds a main sequence of two effects with three behaviours each, then two interactive sequences
// of one effect with two behaviours each. Values here mirror the script's scenario, so a change on
// one side needs the same change on the other.
CPDTimeLine* PDAnimBuildScenario(CPDDocument& oDoc)
{
    auto* pTimeLine = new CPDTimeLine;
    pTimeLine->SetPDDocument(&oDoc);

    CPDSequence* pMain = Sequence(pTimeLine);
    pTimeLine->SetMainSequence(pMain);
    tagPDEffect e = {};
    e.Shape = 0x11;
    e.Index = 0;
    e.Timing = PDAnimTiming();
    e.Timing.Accelerate = 10;
    e.Timing.Decelerate = 20;
    e.Timing.SmoothStart = 1;
    e.Timing.Restart = 2;
    e.EffectType = 10;
    e.EffectParameters = {4, -5, 300, C(1, 2, 3), C(4, 5, 6), 1, 0x22};
    e.EffectInformation = {2, 1, 0, 1, C(7, 8, 9), 3, {1, 0x33}, 2, 50};
    e.TextRangeStart = 0;
    e.TextRangeLength = 12;
    e.Paragraph = 1;
    CPDEffect* pEffect = Effect(pMain, e);
    tagPDTiming t = PDAnimTiming();
    t.Duration = 500;
    auto* pMotion = new CPDMotionEffect;
    // The closing 3 has to match the three points and three segment kinds attached below.
    pMotion->SetPDMotionEffectStru({100, -200, 0, 0, 100, -200, {3}});
    auto* pPoints = static_cast<tagPDPoint16*>(PDAllocMem(12));
    pPoints[0] = {0, 0};
    pPoints[1] = {100, -50};
    pPoints[2] = {200, 25};
    auto* pKinds = static_cast<uint8_t*>(PDAllocMem(3));
    pKinds[0] = 0;
    pKinds[1] = 1;
    pKinds[2] = 3;
    // Sizes are in bytes: three points of two 16-bit coordinates make 12, and one byte per kind
    // makes 3. The buffers are handed over and not freed here.
    pMotion->SetPathData(pPoints, 12, pKinds, 3);
    Behaviour(pEffect, 0, 1, t, pMotion);
    t = PDAnimTiming();
    t.Duration = 800;
    t.TriggerDelayTime = 100;
    t.AutoReverse = 1;
    auto* pColor = new CPDColorEffect;
    pColor->SetPDColorEffectStru({0x40, 2, C(1, 1, 1), C(250, 255, 250), C(0, 128, 255)});
    Behaviour(pEffect, 1, 0, t, pColor);
    t = PDAnimTiming();
    t.RepeatCount = 3;
    t.RepeatDuration = 2500;
    auto* pScale = new CPDScaleEffect;
    pScale->SetPDScaleEffectStru({0, 0, 10000, 10000, 15000, 5000});
    Behaviour(pEffect, 0, 0, t, pScale);
    Finish(pEffect);

    // Clearing the record keeps values of the previous effect, such as its parameters and colours,
    // from leaking into this one.
    e = {};
    e.Shape = 0x12;
    e.Index = 1;
    e.Timing = PDAnimTiming();
    e.Timing.TriggerType = 2;
    e.Timing.RepeatCount = -2;
    e.Timing.Speed = 2000;
    e.EffectType = 62;
    e.TextRangeStart = 3;
    e.TextRangeLength = 4;
    e.Exit = 1;
    pEffect = Effect(pMain, e);
    t = PDAnimTiming();
    t.TriggerDelayTime = 250;
    auto* pRotation = new CPDRotationEffect;
    pRotation->SetPDRotationEffectStru({900, -1800, 3600});
    Behaviour(pEffect, 0, 0, t, pRotation);
    t = PDAnimTiming();
    t.Duration = 2000;
    // The three key points carry different variant types. The value -7 travels as its unsigned
    // 32-bit pattern, 4294967289.
    Behaviour(pEffect, 0, 0, t,
              Property(1006, MakePDVariantFloat(0.25f), MakePDVariant(PD_VT_FORMULA, 0x40001), 1,
                       {{0, MakePDVariant(PD_VT_LONG, uint32_t(-7)), 0},
                        {50, MakePDVariant(PD_VT_FORMULA, 0x40002), 0x40003},
                        {100, MakePDVariant(PD_VT_WORD, 513), 0}}));
    t = PDAnimTiming();
    t.Duration = 1;
    t.RewindAtEnd = 1;
    auto* pCommand = new CPDCommandEffect;
    pCommand->SetPDCommandEffectStru({1, 0x10203040});
    Behaviour(pEffect, 0, 1, t, pCommand);
    Finish(pEffect);
    FinishSequence(pMain);

    CPDSequence* pFirst = Sequence(pTimeLine);
    pTimeLine->AddInteractiveSequence(pFirst);
    e = {};
    e.Shape = 0x13;
    e.Timing = PDAnimTiming();
    e.Timing.TriggerType = 4;
    e.Timing.TriggerShape = 0x14;
    e.EffectType = 30001;
    e.EffectParameters.Color1 = C(9, 9, 9);
    e.EffectInformation.TextUnitEffect = 1;
    e.Paragraph = 2;
    pEffect = Effect(pFirst, e);
    t = PDAnimTiming();
    t.Accelerate = 100;
    t.Decelerate = 100;
    auto* pFilter = new CPDFilterEffect;
    pFilter->SetPDFilterEffectStru({18, 3, 1});
    Behaviour(pEffect, 0, 0, t, pFilter);
    auto* pSet = new CPDSetEffect;
    pSet->SetPDSetEffectStru({8, MakePDVariant(PD_VT_BOOL, 1)});
    Behaviour(pEffect, 0, 0, PDAnimTiming(), pSet);
    Finish(pEffect);
    FinishSequence(pFirst);

    CPDSequence* pSecond = Sequence(pTimeLine);
    pTimeLine->AddInteractiveSequence(pSecond);
    e = {};
    e.Shape = 0x15;
    e.Timing = PDAnimTiming();
    e.Timing.TriggerType = 4;
    e.Timing.TriggerShape = 0x16;
    e.Timing.AutoReverse = 1;
    e.EffectInformation.AfterEffect = 1;
    pEffect = Effect(pSecond, e);
    Behaviour(pEffect, 0, 0, PDAnimTiming(), Property(5, MakePDVariant(0, 0), MakePDVariant(PD_VT_BYTE, 200), 0, {}));
    pSet = new CPDSetEffect;
    pSet->SetPDSetEffectStru({1005, MakePDVariantColor(C(10, 20, 30))});
    Behaviour(pEffect, 0, 0, PDAnimTiming(), pSet);
    Finish(pEffect);
    FinishSequence(pSecond);
    tagPDTimeLine r = pTimeLine->GetPDTimeLineStru();
    // This count is written by hand and must equal the number of AddInteractiveSequence calls
    // above. Reading the record first keeps its other fields, such as Version.
    r.InteractiveSequencesNum = 2;
    pTimeLine->SetPDTimeLineStru(r);
    return pTimeLine;
}

// ---------------------------------------------------------------- comparison

namespace {

void ExpectSameTyped(CPDBehaviorEffect* a, CPDBehaviorEffect* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Equal object types are what make the static_casts of b below valid. A failed ASSERT leaves
    // only this helper; the caller goes on with its next behaviour.
    ASSERT_EQ(a->GetObjectType(), b->GetObjectType());
    if (auto* m = dynamic_cast<CPDMotionEffect*>(a)) {
        auto* n = static_cast<CPDMotionEffect*>(b);
        const tagPDMotionEffect& x = m->GetPDMotionEffectStru();
        const tagPDMotionEffect& y = n->GetPDMotionEffectStru();
        EXPECT_EQ(std::vector<int32_t>({x.ByX, x.ByY, x.FromX, x.FromY, x.ToX, x.ToY, x.Path.PointNum}),
                  std::vector<int32_t>({y.ByX, y.ByY, y.FromX, y.FromY, y.ToX, y.ToY, y.Path.PointNum}));
        ASSERT_EQ(m->GetPathPointDataSize(), n->GetPathPointDataSize());
        ASSERT_EQ(m->GetPathSegmentTypeDataSize(), n->GetPathSegmentTypeDataSize());
        // A point takes 4 bytes, so 12 bytes give three rounds. Each round also reads one segment
        // type, so there must be at least as many types as points.
        for (DWORD i = 0; i < m->GetPathPointDataSize() / 4; ++i) {
            EXPECT_EQ(m->GetPathPointData()[i].x, n->GetPathPointData()[i].x);
            EXPECT_EQ(m->GetPathPointData()[i].y, n->GetPathPointData()[i].y);
            EXPECT_EQ(m->GetPathSegmentTypeData()[i], n->GetPathSegmentTypeData()[i]);
        }
        return;
    }
    if (auto* p = dynamic_cast<CPDPropertyEffect*>(a)) {
        auto* q = static_cast<CPDPropertyEffect*>(b);
        const tagPDPropertyEffect& x = p->GetPDPropertyEffectStru();
        const tagPDPropertyEffect& y = q->GetPDPropertyEffectStru();
        EXPECT_EQ(x.Property, y.Property);
        EXPECT_TRUE(PDVariantEqual(x.From, y.From));
        EXPECT_TRUE(PDVariantEqual(x.To, y.To));
        EXPECT_EQ(x.Smooth, y.Smooth);
        EXPECT_EQ(x.PointsNum, y.PointsNum);
        // The lists must be equally long before the loop indexes both; the stored PointsNum above
        // is a separate value.
        ASSERT_EQ(p->GetAnimationPointCount(), q->GetAnimationPointCount());
        for (int i = 0; i < p->GetAnimationPointCount(); ++i) {
            const tagPDAnimationPoint& s = p->GetAnimationPointAt(uint16_t(i))->GetPDAnimationPointStru();
            const tagPDAnimationPoint& u = q->GetAnimationPointAt(uint16_t(i))->GetPDAnimationPointStru();
            EXPECT_EQ(s.Time, u.Time);
            EXPECT_TRUE(PDVariantEqual(s.Value, u.Value));
            EXPECT_EQ(s.Formula, u.Formula);
        }
        return;
    }
    EXPECT_TRUE(a->Compare(b)) << "typed behaviour " << a->GetObjectType();
}

void ExpectSameEffect(CPDEffect* a, CPDEffect* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const tagPDEffect& x = a->GetPDEffectStru();
    const tagPDEffect& y = b->GetPDEffectStru();
    EXPECT_EQ(x.Shape, y.Shape);
    EXPECT_EQ(x.Index, y.Index);
    EXPECT_TRUE(pdanim::TimingEqual(x.Timing, y.Timing));
    EXPECT_EQ(x.EffectType, y.EffectType);
    EXPECT_TRUE(pdanim::ParametersEqual(x.EffectParameters, y.EffectParameters));
    EXPECT_TRUE(pdanim::InformationEqual(x.EffectInformation, y.EffectInformation));
    EXPECT_EQ(x.TextRangeStart, y.TextRangeStart);
    EXPECT_EQ(x.TextRangeLength, y.TextRangeLength);
    EXPECT_EQ(x.Paragraph, y.Paragraph);
    EXPECT_EQ(x.Exit, y.Exit);
    EXPECT_EQ(x.BehaviorsNum, y.BehaviorsNum);
    ASSERT_EQ(a->GetBehaviorCount(), b->GetBehaviorCount());
    for (uint16_t i = 0; i < a->GetBehaviorCount(); ++i) {
        SCOPED_TRACE(i);
        const tagPDAnimationBehavior& s = a->GetBehaviorAt(i)->GetPDAnimationBehaviorStru();
        const tagPDAnimationBehavior& u = b->GetBehaviorAt(i)->GetPDAnimationBehaviorStru();
        EXPECT_EQ(s.Additive, u.Additive);
        EXPECT_EQ(s.Accumulate, u.Accumulate);
        EXPECT_TRUE(pdanim::TimingEqual(s.Timing, u.Timing));
        EXPECT_EQ(s.Type, u.Type);
        // Each behaviour must point back to the effect of its own tree, which a plain comparison
        // of values would not show.
        EXPECT_EQ(a->GetBehaviorAt(i)->GetPDEffect(), a);
        EXPECT_EQ(b->GetBehaviorAt(i)->GetPDEffect(), b);
        ExpectSameTyped(a->GetBehaviorAt(i)->GetBehaviorEffect(), b->GetBehaviorAt(i)->GetBehaviorEffect());
    }
}

void ExpectSameSequence(CPDSequence* a, CPDSequence* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->GetEffectCount(), b->GetEffectCount());
    for (uint16_t i = 0; i < a->GetEffectCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a->GetEffectAt(i)->GetPDSequence(), a);
        ExpectSameEffect(a->GetEffectAt(i), b->GetEffectAt(i));
    }
}

}  // namespace

void PDAnimExpectSameTimeline(CPDTimeLine& a, CPDTimeLine& b)
{
    EXPECT_EQ(a.GetPDTimeLineStru().Version, b.GetPDTimeLineStru().Version);
    // Both timelines may lack a main sequence, which counts as equal; if just one does, the
    // comparison stops here.
    ASSERT_EQ(a.GetMainSequence() == nullptr, b.GetMainSequence() == nullptr);
    if (a.GetMainSequence()) {
        SCOPED_TRACE("main");
        EXPECT_TRUE(a.GetMainSequence()->IsMainSequence());
        ExpectSameSequence(a.GetMainSequence(), b.GetMainSequence());
    }
    ASSERT_EQ(a.GetInteractiveSequenceCount(), b.GetInteractiveSequenceCount());
    for (uint8_t i = 0; i < a.GetInteractiveSequenceCount(); ++i) {
        SCOPED_TRACE("interactive " + std::to_string(i));
        ExpectSameSequence(a.GetInteractiveSequenceAt(i), b.GetInteractiveSequenceAt(i));
    }
}

// ---------------------------------------------------------------- doubles

PDAnimRecorder::PDAnimRecorder()
{
    // Animators are registered per kind for the whole class, so the recorder replaces any set
    // before. The loop relies on the kinds being consecutive numbers.
    for (uint8_t n = PD_BEHAVIOR_MOTION; n <= PD_BEHAVIOR_SET; ++n)
        CPDAnimationBehavior::SetAnimator(n, this);
}

// Clears the kinds instead of restoring earlier animators, so two recorders must not live at once:
// the first destroyed would unregister the other.
PDAnimRecorder::~PDAnimRecorder()
{
    for (uint8_t n = PD_BEHAVIOR_MOTION; n <= PD_BEHAVIOR_SET; ++n)
        CPDAnimationBehavior::SetAnimator(n, nullptr);
}

std::string Hex(const std::vector<uint8_t>& bits)
{
    std::string s;
    // Two digits and the terminating zero. Bytes 0x0a, 0xff become "0aff".
    char sz[3];
    for (uint8_t b : bits) {
        std::snprintf(sz, sizeof sz, "%02x", b);
        s += sz;
    }
    return s;
}

// L is the row length in bytes: with L = 4, row 2 is bytes 8 to 11. Padding bits count too if set,
// and y must lie within the mask, as nothing checks it.
int RowBits(const std::vector<uint8_t>& bits, uint32_t L, int y)
{
    int n = 0;
    for (uint32_t i = 0; i < L; ++i)
        n += __builtin_popcount(bits[size_t(y) * L + i]);
    return n;
}

// Right and bottom edges are excluded, so an empty or inverted rectangle adds nothing. {0, 0, 2,
// 2} and {1, 0, 3, 2} give 6 cells but 8 covers, because two cells are shared.
std::set<std::pair<int, int>> PDCoveredCells(const std::vector<tagPDRect>& aRects, size_t* pCovers)
{
    std::set<std::pair<int, int>> cells;
    size_t nCovers = 0;
    for (const tagPDRect& r : aRects)
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y) {
                cells.insert({x, y});
                ++nCovers;
            }
    if (pCovers)
        *pCovers = nCovers;
    return cells;
}

bool PDAddKeyPoints(CPDPropertyEffect& e, const std::vector<std::pair<uint16_t, tagPDVariant>>& aPoints,
                    uint8_t bSmooth)
{
    tagPDPropertyEffect r = e.GetPDPropertyEffectStru();
    // The count covers only the new points, so the effect should hold none beforehand.
    r.PointsNum = uint16_t(aPoints.size());
    r.Smooth = bSmooth;
    e.SetPDPropertyEffectStru(r);
    for (const auto& p : aPoints) {
        auto* pPoint = new CPDAnimationPoint(&e);
        pPoint->SetPDAnimationPointStru({p.first, p.second, 0});
        // A refused point still belongs to this function and is deleted. Points added before it
        // stay in the effect, while PointsNum already states the full number, so the effect is not
        // consistent after false.
        if (!e.AddAnimationPoint(pPoint)) {
            delete pPoint;
            return false;
        }
    }
    return true;
}
