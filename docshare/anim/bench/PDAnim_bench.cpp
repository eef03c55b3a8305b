// Reading a page's animation table of 200 effects with 1000 behaviours and
// linking its timeline by id, and a round trip of an animation context of
// 200 effect statuses, each against copying the same bytes in the same run.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Each effect holds 5 behaviours, so the table carries 200 x 5 = 1000 of them. The count also
// sizes the context's effect statuses, and effect numbers are cast to 16 bits, so it must stay
// below 65536.
constexpr int kEffects = 200;
constexpr int kBehavioursPerEffect = 5;

std::unique_ptr<CPDDocument> Document()
{
    PDTestUseHome();
    // The engine's classes come from its makers, which the document's
    // application lends.
    static CPDAnimObjectMakers s_makers;
    // Static, like the makers, because the document goes back to the caller with this application
    // set on it; both must outlive the call.
    static PDAppDouble s_app;
    s_app.m_pObjectMakers = &s_makers;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetApp(&s_app);
    pDoc->SetPageCount(1);
    return pDoc;
}

// The animation tables of a page holding the timeline, one after another.
std::vector<uint8_t> AnimationTables(CPDDocument& oDoc)
{
    auto* pPage = new CPDWbPage(&oDoc);
    pPage->SetPageNo(0);
    oDoc.SetCurrentPage(pPage, 0);
    auto* pTimeLine = new CPDTimeLine(pPage);
    pTimeLine->SetPDDocument(&oDoc);
    auto* pMain = new CPDSequence(pTimeLine);
    pMain->SetPDDocument(&oDoc);
    pTimeLine->SetMainSequence(pMain);
    for (int e = 0; e < kEffects; ++e) {
        tagPDEffect r = {};
        r.Shape = 0x11;
        r.Index = static_cast<uint16_t>(e);
        r.Timing = {1000, 1, 0, PD_ANIM_NO_ID, 1, 0, 1000, 0, 0, 0, 0, 0, 0, 0};
        r.BehaviorsNum = kBehavioursPerEffect;
        auto* pEffect = new CPDEffect(pMain);
        pEffect->SetPDDocument(&oDoc);
        pEffect->SetPDEffectStru(r);
        pMain->AddEffect(pEffect);
        for (int b = 0; b < kBehavioursPerEffect; ++b) {
            // The types cycle through three consecutive codes: b = 0 to 4 gives PD_BEHAVIOR_COLOR
            // plus 0, 1, 2, 0, 1. The same code goes into the behaviour's record and picks its
            // typed behaviour, so the two agree.
            const uint8_t nType = static_cast<uint8_t>(PD_BEHAVIOR_COLOR + b % 3);
            auto* pBehaviour = new CPDAnimationBehavior(pEffect);
            pBehaviour->SetPDDocument(&oDoc);
            pBehaviour->SetPDAnimationBehaviorStru({0, 0, r.Timing, nType, PD_ANIM_NO_ID});
            CPDBehaviorEffect* pTyped = PDNewBehaviorEffect(nType, pBehaviour);
            pTyped->SetPDDocument(&oDoc);
            pBehaviour->SetBehaviorEffect(pTyped);
            pEffect->AddBehavior(pBehaviour);
        }
    }
    // The count in the record is set by hand and must match the number of AddEffect calls above.
    pMain->SetPDSequenceStru({static_cast<uint16_t>(kEffects)});
    pTimeLine->InitializeObject(oDoc);
    pPage->AddObject(pTimeLine, PD_OBJSET_ANIMATION, 0);
    CPDMemArchive ar;
    // Tables of other object sets are passed over, so the archive holds nothing but what
    // ParseAndLink reads back.
    for (int i = 0; i < pPage->GetObjectTableCount(); ++i) {
        CPDObjectTable* pTable = pPage->GetObjectTableAt(i);
        if (pTable->GetObjectSet() == PD_OBJSET_ANIMATION)
            pTable->SerializeToArchive(ar, PD_POLICY_CURRENT);
    }
    return PDTestBytes(ar);
}

// Effects the linked timeline reaches; -1 when it does not read or link.
int ParseAndLink(CPDDocument& oDoc, std::vector<uint8_t>& bytes)
{
    // A new page for each call keeps one pass's objects from meeting the next one's. It is freed
    // on return, so the benchmark's time includes tearing the objects down.
    std::unique_ptr<CPDWbPage> pPage(new CPDWbPage(&oDoc));
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDTimeLine* pTimeLine = nullptr;
    while (ar.Remaining() > 0) {
        CPDObjectTable* pTable = pPage->NewObjectTable(0);
        // Until AddObjectTable succeeds the table still belongs to this function, hence the delete
        // on either failure.
        if (!pTable->SerializeFromArchive(ar, pPage.get(), PD_POLICY_CURRENT) || !pPage->AddObjectTable(pTable)) {
            delete pTable;
            return -1;
        }
        // The first timeline found is kept: once pTimeLine is set, neither this table nor later
        // ones are searched.
        for (int j = 0; !pTimeLine && j < pTable->GetItemCount(); ++j)
            pTimeLine = dynamic_cast<CPDTimeLine*>(pTable->GetItemAt(j)->pObject);
    }
    if (!pTimeLine)
        return -1;
    // Linking waits until every table is on the page, so that an id can be looked up whichever
    // table holds its object.
    pTimeLine->SetPDWbPage(pPage.get());
    pTimeLine->InitializeObject(oDoc);
    CPDSequence* pMain = pTimeLine->GetMainSequence();
    // The last effect (index 199) and its last behaviour (index 4) stand as a sample of the whole
    // chain: a missing effect, a wrong behaviour count or an absent typed behaviour gives -1. The
    // caller compares the returned count with 200.
    CPDEffect* pLast = pMain ? pMain->GetEffectAt(kEffects - 1) : nullptr;
    if (!pLast || pLast->GetBehaviorCount() != kBehavioursPerEffect ||
        !pLast->GetBehaviorAt(kBehavioursPerEffect - 1)->GetBehaviorEffect())
        return -1;
    return pMain->GetEffectCount();
}

void BM_ParseAndLinkTimeline(benchmark::State& state)
{
    // The document and the bytes are built once, outside the timed loop.
    std::unique_ptr<CPDDocument> pDoc = Document();
    std::vector<uint8_t> bytes = AnimationTables(*pDoc);
    for (auto _ : state) {
        if (ParseAndLink(*pDoc, bytes) != kEffects)
            state.SkipWithError("the timeline did not read and link");
    }
    // Bytes per second rest on the serialized size, as in the copy below, so the two rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseAndLinkTimeline)->Unit(benchmark::kMicrosecond);

void BM_CopyTimelineBytes(benchmark::State& state)
{
    std::unique_ptr<CPDDocument> pDoc = Document();
    std::vector<uint8_t> bytes = AnimationTables(*pDoc);
    for (auto _ : state) {
        // A new archive for each pass puts the cost of its buffer into the baseline; DoNotOptimize
        // keeps the copy from being dropped as unused.
        CPDMemArchive out;
        out.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CopyTimelineBytes)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> ContextBytes()
{
    CPDAnimContext c;
    c.SetPageNo(3);
    for (uint16_t s = 0; s < 3; ++s)
        c.AddOneSequenceStatus(new CPDSequenceStatus({s, 4, 1200}));
    // The third field alternates 0 and 1 and the last grows by 100, so effect 199 carries 1 and
    // 19900.
    for (uint16_t e = 0; e < kEffects; ++e)
        c.AddOneEffectStatus(new CPDEffectStatus({0, e, uint8_t(e & 1), 100u * e}));
    CPDMemArchive ar;
    c.SerializeToArchive(ar);
    return PDTestBytes(ar);
}

void BM_ContextRoundTrip(benchmark::State& state)
{
    std::vector<uint8_t> bytes = ContextBytes();
    for (auto _ : state) {
        // Reading starts from an empty context each time, so the status count must come out at
        // exactly 200.
        CPDAnimContext c;
        CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        if (!c.SerializeFromArchive(in) || c.GetEffectStatusCount() != kEffects)
            state.SkipWithError("the context did not read");
        CPDMemArchive out;
        c.SerializeToArchive(out);
        // Only the length is compared, which keeps the check cheap inside the timed loop; equal
        // length does not prove equal content.
        if (out.GetArchiveSize() != bytes.size())
            state.SkipWithError("the context did not write back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ContextRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_CopyContextBytes(benchmark::State& state)
{
    std::vector<uint8_t> bytes = ContextBytes();
    for (auto _ : state) {
        CPDMemArchive out;
        out.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CopyContextBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
