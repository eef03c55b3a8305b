// Colour ramps of the band gradients: two colours, one colour towards black
// or white, and the 24 built-in presets, built in 8.8 fixed point.
#include "docshare/render/PDPptGradient.h"

#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptUnits.h"

#include <algorithm>
#include <cstddef>

namespace {

// Ties a segment table to its length, so that tables of different sizes can sit in one array. It
// holds a bare pointer and frees nothing, which works because the tables are constants with static
// storage.
struct Preset {
    const tagPDPresetFillData* pSegments;
    int32_t nSegments;
};

// Start colour (red, green, blue), change of each channel, share.
constexpr tagPDPresetFillData kPreset1[] = {{{0, 0, 130}, 102, 0, 9, 0.3f},
                                            {{102, 0, 139}, 153, 0, -139, 0.598333f},
                                            {{255, 0, 0}, 0, 128, 0, 0.118333f}};
// The change of a segment is relative to its own start colour. Here the segments join up: black
// plus 64 blue gives (0, 0, 64), where the second starts, and adding 143 red gives (143, 0, 64),
// where the third starts. The ramp code doesn't check this, so editing a start colour or a change
// means adjusting the neighbour as well, or the ramp shows a jump.
constexpr tagPDPresetFillData kPreset2[] = {{{0, 0, 0}, 0, 0, 64, 0.201667f},
                                            {{0, 0, 64}, 143, 0, 0, 0.545f},
                                            {{143, 0, 64}, 112, 191, -64, 0.27f}};
constexpr tagPDPresetFillData kPreset3[] = {{{0, 0, 0}, 8, 20, 139, 0.333333f},
                                            {{8, 20, 139}, 17, 8, 59, 0.333333f},
                                            {{25, 28, 198}, 114, 41, -48, 0.35f}};
// A share above 1 asks for more steps than the ramp has entries; RepairPresetData puts the surplus
// on the last entry.
constexpr tagPDPresetFillData kPreset4[] = {{{107, 166, 255}, 141, 71, -7, 1.05f}};
constexpr tagPDPresetFillData kPreset5[] = {{{216, 231, 246}, -101, -81, -65, 0.126667f},
                                            {{115, 150, 181}, 140, 105, 74, 0.395f},
                                            {{255, 255, 255}, -132, -203, -205, 0.058333f},
                                            {{123, 52, 50}, 116, 171, 165, 0.363333f},
                                            {{239, 223, 215}, -149, -171, -176, 0.075f}};
constexpr tagPDPresetFillData kPreset6[] = {{{255, 158, 206}, -7, 17, -131, 0.125f},
                                            {{248, 175, 75}, 0, 0, 0, 0.101667f},
                                            {{248, 175, 75}, 7, 56, 173, 0.405f},
                                            {{255, 231, 248}, -57, -211, -166, 0.058333f},
                                            {{198, 20, 82}, 50, 155, -7, 0.325f}};
constexpr tagPDPresetFillData kPreset7[] = {{{0, 215, 173}, 33, 0, 49, 0.5f},
                                            {{33, 215, 222}, -33, -122, -33, 0.516667f}};
constexpr tagPDPresetFillData kPreset8[] = {{{198, 199, 255}, -42, 8, 0, 0.181667f},
                                            {{156, 207, 255}, 0, -108, 0, 0.175f},
                                            {{156, 109, 255}, 42, 41, 0, 0.255f},
                                            {{198, 150, 255}, -42, 57, 0, 0.213333f},
                                            {{156, 207, 255}, 42, -8, 0, 0.191667f}};
constexpr tagPDPresetFillData kPreset9[] = {{{255, 239, 0}, 0, -236, 0, 0.7f},
                                            {{255, 3, 0}, -173, 9, 8, 0.316667f}};
// The middle segment changes no channel, so it holds one colour as a flat band for about a quarter
// of the ramp.
constexpr tagPDPresetFillData kPreset10[] = {{{132, 135, 198}, 83, 88, 52, 0.583333f},
                                             {{215, 223, 250}, 0, 0, 0, 0.258333f},
                                             {{215, 223, 250}, -59, -48, -94, 0.175f}};
constexpr tagPDPresetFillData kPreset11[] = {{{215, 231, 206}, -59, -49, -99, 0.5f},
                                             {{156, 182, 107}, -131, -73, -82, 0.516667f}};
constexpr tagPDPresetFillData kPreset12[] = {{{50, 158, 255}, -50, 49, -49, 0.158333f},
                                             {{0, 207, 206}, 156, -49, 49, 0.31f},
                                             {{156, 158, 255}, -107, -57, -99, 0.146667f},
                                             {{49, 101, 156}, 0, -49, 50, 0.093333f},
                                             {{49, 52, 206}, -33, 55, 49, 0.1f},
                                             {{16, 117, 255}, -16, -16, -99, 0.21f}};
constexpr tagPDPresetFillData kPreset13[] = {{{255, 231, 198}, 0, 0, 41, 0.18f},
                                             {{255, 231, 239}, 0, -32, -116, 0.196667f},
                                             {{255, 199, 123}, 0, -24, 0, 0.231667f},
                                             {{255, 175, 123}, 0, 40, 42, 0.226667f},
                                             {{255, 215, 165}, 0, 16, 74, 0.165f},
                                             {{16, 117, 255}, -16, -16, -99, 0.208333f}};
constexpr tagPDPresetFillData kPreset14[] = {{{255, 239, 206}, -16, 0, 0, 0.658333f},
                                             {{239, 239, 206}, -33, -49, -50, 0.358333f}};
constexpr tagPDPresetFillData kPreset15[] = {{{215, 175, 156}, 0, -9, -41, 1.97f},
                                             {{215, 166, 115}, -108, -114, -99, 0.713333f}};
constexpr tagPDPresetFillData kPreset16[] = {{{165, 3, 173}, -157, 33, 40, 0.221667f},
                                             {{8, 36, 231}, 247, 219, -231, 0.3f},
                                             {{255, 255, 0}, -16, -195, 25, 0.203333f},
                                             {{239, 60, 25}, -74, -57, 148, 0.308333f}};
constexpr tagPDPresetFillData kPreset17[] = {{{255, 52, 156}, 0, 203, -156, 0.5f},
                                             {{255, 255, 0}, -205, -154, 255, 0.516667f}};
constexpr tagPDPresetFillData kPreset18[] = {{{231, 223, 173}, -33, -48, -94, 0.305f},
                                             {{198, 175, 79}, 33, 40, 60, 0.15f},
                                             {{231, 215, 139}, -33, -40, -60, 0.32f},
                                             {{198, 175, 79}, 33, 48, 94, 0.241667f}};
constexpr tagPDPresetFillData kPreset19[] = {{{255, 223, 173}, -65, -73, -134, 0.125f},
                                             {{190, 150, 39}, 65, 81, 134, 0.503333f},
                                             {{255, 231, 173}, -123, -138, -148, 0.058333f},
                                             {{132, 93, 25}, 123, 130, 156, 0.33f}};
// Seven legs swing between the same two colours, and the odd number makes the ramp end on the
// brighter one. In a ramp of 100 entries the first six legs take 14 steps each and the last takes
// 16, which fills it exactly.
constexpr tagPDPresetFillData kPreset20[] = {{{132, 85, 0}, 123, 90, 0, 0.143333f},
                                             {{255, 175, 0}, -123, -90, 0, 0.143333f},
                                             {{132, 85, 0}, 123, 90, 0, 0.143333f},
                                             {{255, 175, 0}, -123, -90, 0, 0.143333f},
                                             {{132, 85, 0}, 123, 90, 0, 0.143333f},
                                             {{255, 175, 0}, -123, -90, 0, 0.143333f},
                                             {{132, 85, 0}, 123, 90, 0, 0.16f}};
// The shares of 0.02 and 0.03 are sharp jumps from dark to white. In a short ramp they vanish:
// with 40 entries, 0.02 gives 0.8, which truncates to no step. The next segment still begins from
// white, because each one carries its own start colour.
constexpr tagPDPresetFillData kPreset21[] = {{{249, 249, 249}, -216, -213, -216, 0.158333f},
                                             {{33, 36, 33}, 222, 219, 222, 0.02f},
                                             {{255, 255, 255}, -158, -154, -158, 0.241667f},
                                             {{99, 101, 99}, 107, 100, 107, 0.158333f},
                                             {{206, 207, 206}, 0, 0, 0, 0.131667f},
                                             {{206, 207, 206}, -173, -171, -173, 0.1f},
                                             {{33, 36, 33}, 222, 219, 222, 0.03f},
                                             {{255, 255, 255}, -123, -125, -123, 0.226667f}};
constexpr tagPDPresetFillData kPreset22[] = {{{198, 199, 198}, -99, -98, -99, 0.125f},
                                             {{99, 101, 99}, 158, 154, 158, 0.503333f},
                                             {{255, 255, 255}, -205, -203, -205, 0.058333f},
                                             {{50, 52, 50}, 181, 180, 181, 0.33f}};
constexpr tagPDPresetFillData kPreset23[] = {{{255, 255, 255}, -132, -120, -105, 0.316667f},
                                             {{123, 135, 150}, 108, 96, 81, 0.155f},
                                             {{231, 231, 231}, -108, -96, -81, 0.378333f},
                                             {{123, 135, 150}, 108, 96, 81, 0.171667f}};
constexpr tagPDPresetFillData kPreset24[] = {{{0, 5, 132}, 0, 73, 123, 0.143333f},
                                             {{0, 78, 255}, 0, -73, -123, 0.143333f},
                                             {{0, 5, 132}, 0, 73, 123, 0.143333f},
                                             {{0, 78, 255}, 0, -73, -123, 0.143333f},
                                             {{0, 5, 132}, 0, 73, 123, 0.143333f},
                                             {{0, 78, 255}, 0, -73, -123, 0.143333f},
                                             {{0, 5, 132}, 0, 73, 123, 0.16f}};

// Takes the length from the array type, so adding or removing a segment in a table needs no count
// to be updated by hand.
template <size_t N>
constexpr Preset Of(const tagPDPresetFillData (&segments)[N])
{
    return {segments, int32_t(N)};
}

// The order is the preset numbering: type 1 is the first element, and RepairPresetFillData
// subtracts 1 to index it. Adding a preset means changing the size here and the upper bound in
// that check together.
constexpr Preset kPresets[24] = {Of(kPreset1),  Of(kPreset2),  Of(kPreset3),  Of(kPreset4),  Of(kPreset5),
                                 Of(kPreset6),  Of(kPreset7),  Of(kPreset8),  Of(kPreset9),  Of(kPreset10),
                                 Of(kPreset11), Of(kPreset12), Of(kPreset13), Of(kPreset14), Of(kPreset15),
                                 Of(kPreset16), Of(kPreset17), Of(kPreset18), Of(kPreset19), Of(kPreset20),
                                 Of(kPreset21), Of(kPreset22), Of(kPreset23), Of(kPreset24)};

// One segment from a colour to another over the whole ramp.
tagPDPresetFillData Between(tagPDColor from, tagPDColor to)
{
    return {from, int32_t(to.red) - from.red, int32_t(to.green) - from.green, int32_t(to.blue) - from.blue, 1.0f};
}

// A channel towards black (degree below 0.5) or white.
uint8_t Shade(uint8_t c, float degree)
{
    double v;
    if (degree >= 0.5f) {
        const float t = 2.0f * degree - 1.0f;
        v = c + (255 - c) * double(t);
    } else {
        v = (2.0 * c) * double(degree);
    }
    return uint8_t(int16_t(PDPptTrunc(v)));
}

}  // namespace

// Lays the segments one after another along the colour array, then fills the transparencies in a
// separate pass. Both arrays belong to the caller and need room for nColorNums entries, and for
// one entry even if that count is zero or negative. Returns 0 with nothing written if a pointer is
// null, otherwise 1.
int RepairPresetData(tagPDColor* pcrFillColor, float* pfTransparency, int32_t nColorNums, float fStartTransparency,
                     float fEndTransparency, const tagPDPresetFillData* pSegments, int32_t nSegments)
{
    if (!pcrFillColor || !pfTransparency || !pSegments)
        return 0;
    // At least one entry keeps the division by n below valid and n - 1 a usable index.
    const int32_t n = nColorNums < 1 ? 1 : nColorNums;
    int32_t index = 0;
    for (int32_t s = 0; s < nSegments; ++s) {
        const tagPDPresetFillData& seg = pSegments[s];
        // Each segment is cut to whole steps on its own. The first preset with 100 entries gets
        // 30, 59 and 11 steps, exactly 100, although its shares add up to slightly more than 1.
        const int32_t steps = PDPptTrunc(double(float(n) * seg.fCount));
        // A segment without a step writes nothing (its increment would be
        // a division by zero).
        if (steps < 1)
            continue;
        const float inv = 1.0f / float(steps);
        // The increment per step is in 1/256 of a colour level. A change of 255 over 100 steps is
        // 2.55 levels, stored as 652. Keeping the fraction matters: with whole levels the channel
        // would rise by only 200 over those steps.
        const int32_t dR = PDPptTrunc(double(float(seg.nDRed) * inv) * 256.0);
        const int32_t dG = PDPptTrunc(double(float(seg.nDGreen) * inv) * 256.0);
        const int32_t dB = PDPptTrunc(double(float(seg.nDBlue) * inv) * 256.0);
        // Computes the colour from the start of the segment rather than from the previous entry,
        // so rounding doesn't build up and a step can be skipped without affecting later ones. The
        // shift rounds down, also for negative products: over 256 steps, a channel rising from 0
        // to 255 is still 0 at step 1, while one falling from 255 is already 254.
        auto write = [&](int64_t k) {
            tagPDColor& c = pcrFillColor[index];
            c.red = uint8_t(seg.crColor.red + ((k * dR) >> 8));
            c.green = uint8_t(seg.crColor.green + ((k * dG) >> 8));
            c.blue = uint8_t(seg.crColor.blue + ((k * dB) >> 8));
        };
        // Steps past the last entry all land on it; the last of them
        // stays, so only it is written.
        const int64_t distinct = std::min<int64_t>(steps, n - index);
        // Counting starts at 1, so the first entry is already one step away from the start colour
        // and the last step carries the full change. With a single entry, a segment of share 1
        // therefore yields its end colour.
        for (int64_t k = 1; k <= distinct; ++k) {
            write(k);
            // The index stops at the last entry, so n - index stays at least 1 and any later
            // segment overwrites that entry instead of running past the array.
            if (index < n - 1)
                ++index;
        }
        // The fourth preset with 64 entries has 67 steps: the loop writes steps 1 to 64, then step
        // 67 replaces the colour in the last entry.
        if (steps > distinct)
            write(steps);
    }
    // Dividing by n makes the first entry exactly the start value and leaves the last one step
    // before the end value: 0 to 1 over four entries gives 0, 0.25, 0.5 and 0.75. The colours
    // behave the other way round, as they skip their start.
    const float dt = (fEndTransparency - fStartTransparency) / float(n);
    float t = fStartTransparency;
    for (int32_t i = 0; i < n; ++i) {
        pfTransparency[i] = t;
        t += dt;
    }
    return 1;
}

// Picks the table by its number, counted from 1. Zero and numbers above 24 return 0 with both
// arrays untouched. A negative number cast to unsigned by a caller becomes very large, so the
// upper bound rejects it too.
int RepairPresetFillData(tagPDColor* pcrFillColor, float* pfTransparency, uint32_t nFillNums,
                         float fStartTransparency, float fEndTransparency, uint32_t nPresetGradientType)
{
    if (!pcrFillColor || nPresetGradientType < 1 || nPresetGradientType > 24)
        return 0;
    const Preset& p = kPresets[nPresetGradientType - 1];
    // The null check for the transparency array is left to the called function. A count above
    // 2147483647 turns negative in the cast and is then treated as one entry.
    return RepairPresetData(pcrFillColor, pfTransparency, int32_t(nFillNums), fStartTransparency, fEndTransparency,
                            p.pSegments, p.nSegments);
}

// Turns the gradient into segments according to its colour type. This form passes 0 for both
// transparencies, so a successful call still overwrites the transparency array, with zeros.
int RepairOldVersonGradientData(tagPDColor* pcrFillColor, float* pfFillTransparency, uint32_t nFillNums,
                                const tagPDPptGradientFill* pGradient)
{
    if (!pGradient)
        return 0;
    const auto& g = pGradient->PDPptGradient;
    switch (pGradient->nGradientColorType) {
    case 2: {
        // The segment lives on the stack; that suffices, since RepairPresetData only reads it
        // during the call and keeps no pointer to it.
        const tagPDPresetFillData seg = Between(PDColorOfWindowsColor(g.GradientTwoColor.crForeColor),
                                                PDColorOfWindowsColor(g.GradientTwoColor.crBackColor));
        return RepairPresetData(pcrFillColor, pfFillTransparency, int32_t(nFillNums), 0.0f, 0.0f, &seg, 1);
    }
    case 1: {
        const tagPDColor c = PDColorOfWindowsColor(g.GradientOneColor.crForeColor);
        const float d = g.GradientOneColor.fGradientDegree;
        // The second colour is derived from the first, channel by channel: (200, 100, 40) with a
        // degree of 0.25 runs to (100, 50, 20).
        const tagPDPresetFillData seg = Between(c, {Shade(c.red, d), Shade(c.green, d), Shade(c.blue, d)});
        return RepairPresetData(pcrFillColor, pfFillTransparency, int32_t(nFillNums), 0.0f, 0.0f, &seg, 1);
    }
    case 3:
        return RepairPresetFillData(pcrFillColor, pfFillTransparency, nFillNums, 0.0f, 0.0f,
                                    uint32_t(g.GradientPreset.nPresetGradientType));
    // An unknown colour type leaves both arrays as they were, so a caller has to look at the
    // result before using them.
    default:
        return 0;
    }
}

// Works like RepairOldVersonGradientData, but the transparencies come from the gradient and run
// from the foreground value to the background value along with the colours.
int RepairGradientData(tagPDColor* pcrFillColor, float* pfFillTransparency, uint32_t nFillNums,
                       const tagPDPptGradientFillEx* pGradient)
{
    if (!pGradient)
        return 0;
    const tagPDPptGradientFillEx& g = *pGradient;
    switch (g.nGradientColorType) {
    // One and two colours share a path because this structure supplies both ends of the ramp
    // itself; no shade is computed from a degree here.
    case 1:
    case 2: {
        const tagPDPresetFillData seg =
            Between(PDColorOfWindowsColor(g.crStartColor), PDColorOfWindowsColor(g.crEndColor));
        return RepairPresetData(pcrFillColor, pfFillTransparency, int32_t(nFillNums), g.fForeColorTransparency,
                                g.fBackColorTransparency, &seg, 1);
    }
    // The preset tables hold colours only, so the transparencies are passed on separately and
    // spread evenly over the whole ramp, regardless of where the segments meet.
    case 3:
        return RepairPresetFillData(pcrFillColor, pfFillTransparency, nFillNums, g.fForeColorTransparency,
                                    g.fBackColorTransparency, uint32_t(g.nPresetGradientType));
    default:
        return 0;
    }
}
