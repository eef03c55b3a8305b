// Transitions of any code, speed and slide rectangle (empty, inside out,
// past 16 bits) played into a sink that checks each frame's flags, on a
// clock that jumps by the input's steps: every play must end, with at most
// one finishing frame and that one last. The same code and rectangle, cut
// to 16 bits, as a group's legacy entry effect: it must end as well, with
// at most one ending frame, the last.
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/render/PDPptEntryEffect.h"
#include "docshare/render/PDPptTransition.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t g_now = 0;
uint32_t g_jump = 1;
uint32_t g_random = 0;
uint32_t Tick() { return g_now; }
void Wait(uint32_t ms) { g_now += ms * g_jump; }
int Random()
{
    g_random = g_random * 1103515245u + 12345u;
    return int(g_random >> 1);
}

struct Sink {
    int finishes = 0;
    bool afterFinish = false;
};

int Check(void* pSink, PDRect*, uint32_t flags)
{
    auto* s = static_cast<Sink*>(pSink);
    if (s->finishes)
        s->afterFinish = true;
    if (flags == PD_TRANSIT_FINISH || flags == PD_TRANSIT_FINISH_HIDDEN)
        ++s->finishes;
    return 1;
}

class EffectSink : public IPDEffectSink {
public:
    void DrawGroup() override {}
    void DrawHigherGroups(PDRect) override {}
    void Show(int32_t, int32_t, int32_t, int32_t, uint32_t flags) override
    {
        if (ends)
            afterEnd = true;
        if (flags == PD_EFFECT_END || flags == PD_EFFECT_END_HIDDEN)
            ++ends;
    }
    void EndFrame() override {}
    void HideGroup() override {}
    int ends = 0;
    bool afterEnd = false;
};

int32_t Read32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13)
        return 0;
    PDSetTickCountSource(Tick);
    PDSetTransitionWait(Wait);
    PDSetRandomSource(Random);
    g_jump = 1u + data[3] % 8;
    g_random = data[4];
    // Sides kept within the 16-bit page sizes the page converts, either sign.
    const int32_t w = Read32(data + 5) % 65536, h = Read32(data + 9) % 65536;
    PDGraphicContext hdc = 0;
    Sink sink;
    tagPDTransitPlay play = {&hdc, &hdc, 0, PDResolveTransitionEffect(uint16_t(data[0] | data[1] << 8)), data[2],
                             {0, 0, w, h}, Check, &sink};
    PDPlayTransition(play);
    if (sink.finishes > 1 || sink.afterFinish)
        std::abort();
    EffectSink effect;
    const tagPDEffectPlay effectPlay = {nullptr, uint16_t(data[0] | data[1] << 8), uint32_t(data[2] % 4),
                                        {int16_t(w), int16_t(h)}, {int16_t(w), int16_t(h)},
                                        {0, 0, int16_t(w), int16_t(h)}};
    PDPlayEntryEffect(effectPlay, effect);
    if (effect.ends > 1 || effect.afterEnd)
        std::abort();
    PDSetTickCountSource(nullptr);
    PDSetTransitionWait(nullptr);
    PDSetRandomSource(nullptr);
    return 0;
}
