// Animation events as a recording or a presenter delivers them, into a page's
// timeline: each record is an event code, a parameter, a context in its
// message form (or none) and the time to the next tick. Codes outside
// 129..136, sequence ids that name nothing, contexts naming sequences and
// effects the page lacks, damaged contexts; timelines whose effects have a
// target or none. Between events the 30 ms tick plays. The click index of
// every sequence stays within -1 and its effect count.
#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/anim/tests/PDAnimTestSupport.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/object/PDView.h"
#include "docshare/model/tests/PDTypedView.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

uint32_t g_nTick = 0;
uint32_t Tick()
{
    return g_nTick;
}

class PDFuzzDisplay : public IPDAnimDisplay {
public:
    uint32_t CreateTimer(void*, uint32_t nIDEvent, uint32_t, void*) override { return nIDEvent; }
    uint32_t DeleteTimer(void*, uint32_t) override { return 1; }
};

// The application lends contexts for the page view; the frames' bitmap
// operations draw nothing.
class PDFuzzApp : public PDAppDouble {
public:
    HDC CreateGC(void*) override { return 900; }
    HDC CreateMemoryGC(void*) override { return ++m_nLast; }

private:
    HDC m_nLast = 100;
};
uint32_t NoSelect(PDGraphicContext*, uint32_t)
{
    return 0;
}
void NoDeleteGC(PDGraphicContext*) {}
void NoDeleteObject(uint32_t) {}
uint32_t NoClone(PDGraphicContext*, uint32_t)
{
    return 700;
}
int NoDisplay(PDGraphicContext*, PDGraphicContext*, uint32_t, PDRect*, int32_t, void*, uint32_t)
{
    return 1;
}
int NoCopy(PDGraphicContext*, uint32_t, PDGraphicContext*, uint32_t, PDRect*, int32_t)
{
    return 1;
}
constexpr PDAnimBitmapOps kNoOps = {NoSelect, NoDeleteGC, NoDeleteObject, NoClone, NoDisplay, NoCopy};

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
};

void CheckIndices(CPDTimeLine& t)
{
    auto check = [](CPDSequence* s) {
        if (s && (s->GetNextToClickEffectIndex() < -1 || s->GetNextToClickEffectIndex() > s->GetEffectCount()))
            abort();
    };
    check(t.GetMainSequence());
    for (int i = 0; i < t.GetInteractiveSequenceCount(); ++i)
        check(t.GetInteractiveSequenceAt(static_cast<uint8_t>(i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > 4096)
        return 0;
    static PDFuzzDisplay s_display;
    static CPDAnimObjectMakers s_makers(&s_display);
    static PDFuzzApp s_app;
    static PDTypedView s_view{PD_VIEW_WB};
    static const bool s_bReady = [] {
        s_app.m_pObjectMakers = &s_makers;
        CPDTimeLine::SetBitmapOps(&kNoOps);
        PDSetTickCountSource(Tick);
        return !PDTestUseHome().empty();
    }();
    (void)s_bReady;
    g_nTick = 1000;
    Reader in{data, size};
    const uint8_t nShape = in.Byte();
    s_app.m_bRvnPlayingMode = nShape & 1;
    // The viewer's application is the module's while an input plays: it
    // lends the contexts and tells whether a recording plays.
    struct ModuleApp {
        ModuleApp() { PDGlobal::SetApp(&s_app); }
        ~ModuleApp() { PDGlobal::SetApp(nullptr); }
    } moduleApp;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetApp(&s_app);
    // The document shows on the view until the timeline has gone.
    struct ViewShown {
        CPDDocument* pDoc;
        ~ViewShown() { pDoc->RemoveView(&s_view); }
    } shown{pDoc.get()};
    pDoc->AddView(&s_view);
    pDoc->SetPageCount(2);
    auto* pPage = new CPDWbPage(pDoc.get());
    pPage->SetPageNo(0);
    pDoc->SetCurrentPage(pPage, 0);
    auto* pGroup = new PDAnimTestGroup;
    const DWORD nGroupID = pPage->AddObject(pGroup, PD_OBJSET_SHAPEGROUP, 0);
    CPDTimeLine t(pPage);
    t.SetAnimDisplay(&s_display);
    t.SetPDDocument(pDoc.get());
    t.SetRealBackgroundBitmap(1);
    t.SetBackgroundBitmapForZP(2);
    // Up to 3 sequences of up to 6 effects: trigger, duration, repeat,
    // after-effect, target from the input.
    const int nSequences = 1 + (nShape >> 1) % 3;
    for (int s = 0; s < nSequences; ++s) {
        auto* pSeq = new CPDSequence(&t);
        pSeq->SetPDDocument(pDoc.get());
        if (s == 0 && (nShape & 8))
            t.SetMainSequence(pSeq);
        else
            t.AddInteractiveSequence(pSeq);
        const int nEffects = in.Byte() % 7;
        for (int i = 0; i < nEffects; ++i) {
            const uint8_t b = in.Byte();
            tagPDEffect r = {};
            r.Timing.TriggerShape = PD_ANIM_NO_ID;
            r.Timing.Speed = 1000;
            r.Timing.TriggerType = static_cast<uint8_t>(1 + b % 4);
            r.Timing.Duration = (b & 0x40) ? PD_INDEFINITE_DURATION : 30u * (b >> 2 & 15);
            r.Timing.RepeatCount = (b & 0x80) ? PD_REPEAT_UNTIL_END_OF_SLIDE : 1 + (b >> 4 & 1);
            r.Timing.AutoReverse = b >> 5 & 1;
            r.EffectInformation.AfterEffect = static_cast<uint8_t>(in.Byte() % 4);
            r.EffectType = (b & 0x20) ? 48 : 10;
            r.Index = static_cast<uint16_t>(i);
            r.Shape = (b & 0x10) ? PD_ANIM_NO_ID : nGroupID;
            auto* e = new CPDEffect(pSeq);
            e->SetPDDocument(pDoc.get());
            e->SetPDEffectStru(r);
            auto* pBehaviour = new CPDAnimationBehavior(e);
            pBehaviour->SetPDAnimationBehaviorStru({0, 0, r.Timing, PD_BEHAVIOR_COLOR, PD_ANIM_NO_ID});
            e->AddBehavior(pBehaviour);
            pSeq->AddEffect(e);
        }
        pSeq->SetPDSequenceStru({static_cast<uint16_t>(pSeq->GetEffectCount())});
    }
    tagPDRect rc = {0, 0, 9600, 7200};
    t.PrepareAnimation();
    t.InitializeTrigger();
    while (in.n) {
        const uint8_t nCode = static_cast<uint8_t>(125 + in.Byte() % 16);
        const uint32_t nParam = in.Byte() % 8;
        const uint8_t nContextBytes = in.Byte();
        std::unique_ptr<CPDAnimContext> pContext;
        if (nContextBytes) {
            std::vector<uint8_t> bytes;
            for (uint8_t i = 0; i < nContextBytes && in.n; ++i)
                bytes.push_back(in.Byte());
            pContext.reset(new CPDAnimContext);
            CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
            if (!pContext->SerializeFromArchive(ar))
                pContext.reset();
        }
        t.OnAnimEventReceive(nCode, pContext.get(), &rc, nParam);
        CheckIndices(t);
        for (uint8_t n = in.Byte() % 8; n > 0; --n) {
            g_nTick += 30 + 70u * (n & 1);
            t.OnTimer(&rc);
            CheckIndices(t);
        }
    }
    return 0;
}
