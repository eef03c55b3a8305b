// The timing arithmetic: passes, speed, repeats, easing, where an elapsed
// time falls, and the effect's cached values.
#include "docshare/anim/PDTimingHelper.h"
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Speed is in thousandths, so the default 1000 plays the duration as given and 2000 halves it;
// fields not set here keep what PDAnimTiming() gives them.
tagPDTiming Timing(uint32_t nDuration, int32_t nRepeat = 1, int32_t nSpeed = 1000)
{
    tagPDTiming t = PDAnimTiming();
    t.Duration = nDuration;
    t.RepeatCount = nRepeat;
    t.Speed = nSpeed;
    return t;
}

// Celerate rewrites the time it is given in place, so working on the by-value parameter lets the
// checks compare results without touching their own variables.
int32_t Eased(const tagPDTiming& t, int32_t n, uint8_t bReversing = 0)
{
    CPDTimingHelper(t).Celerate(n, bReversing);
    return n;
}

}  // namespace

TEST(PDTimingHelper, Durations)
{
    struct Case {
        const char* name;
        tagPDTiming t;
        uint32_t nUnits;
        uint32_t nUnitDelay;
        int32_t nOne;
        int32_t nTotal;
        int32_t nTotalIgnoringEndless;
    };
    tagPDTiming capped = Timing(1000, 3);
    capped.RepeatDuration = 2500;
    tagPDTiming reversed = Timing(1000, 3);
    reversed.AutoReverse = 1;
    tagPDTiming byDuration = Timing(1000, 0);
    byDuration.RepeatDuration = 4200;
    tagPDTiming endlessReversed = Timing(1000, PD_REPEAT_UNTIL_END_OF_SLIDE);
    endlessReversed.AutoReverse = 1;
    // The units row adds a tenth of the pass for each unit after the first: 1000 + 4 x 100 = 1400.
    // The capped row holds 3 x 1000 to 2500, and reversing doubles each repeat, 3 x 2 x 1000 =
    // 6000. Endless repeats, the plain -1 included, answer 0x7FFFFFFF unless the argument asks to
    // ignore them; then they count as one repeat, which is 2000 when it reverses. The same value
    // is the ceiling for durations too large for int32_t.
    const Case kCases[] = {
        {"normal", Timing(1000), 1, 0, 1000, 1000, 1000},
        {"speed 2000", Timing(1000, 1, 2000), 1, 0, 500, 500, 500},
        {"speed 500", Timing(1000, 1, 500), 1, 0, 2000, 2000, 2000},
        {"speed 0", Timing(1000, 1, 0), 1, 0, 0, 0, 0},
        {"5 units, delay 10", Timing(1000), 5, 10, 1400, 1400, 1400},
        {"repeat 3 capped at 2500", capped, 1, 0, 1000, 2500, 2500},
        {"repeat 3 reversing", reversed, 1, 0, 1000, 6000, 6000},
        {"repeat by duration", byDuration, 1, 0, 1000, 4200, 4200},
        {"until end of slide", Timing(1000, PD_REPEAT_UNTIL_END_OF_SLIDE), 1, 0, 1000, 0x7FFFFFFF, 1000},
        {"until next click, reversing", endlessReversed, 1, 0, 1000, 0x7FFFFFFF, 2000},
        {"endless unscaled", Timing(1000, -1, 2000), 1, 0, 500, 0x7FFFFFFF, 500},
        {"huge", Timing(0xFFFFFFFF, 1000), 1, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CPDTimingHelper h(c.t, c.nUnits, c.nUnitDelay);
        EXPECT_EQ(h.GetOneDuration(), c.nOne);
        EXPECT_EQ(h.GetTotalDuration(0), c.nTotal);
        EXPECT_EQ(h.GetTotalDuration(1), c.nTotalIgnoringEndless);
    }
}

TEST(PDTimingHelper, EasingHeldToTheWholePass)
{
    tagPDTiming t = Timing(1000);
    EXPECT_EQ(Eased(t, 250), 250) << "no easing";
    t.Accelerate = 50;
    t.Decelerate = 50;
    // With half the pass speeding up and half slowing down, the peak speed is twice the average. A
    // quarter of the way in, 2 x 0.25 x 0.25 = 0.125 of the pass is covered, so 250 becomes 125;
    // 750 mirrors it as 1000 - 125 = 875, and the halves meet at 500.
    EXPECT_EQ(Eased(t, 250), 125);
    EXPECT_EQ(Eased(t, 500), 500);
    EXPECT_EQ(Eased(t, 750), 875);
    // The two ends differ: a time before the pass is held to 0, while one after it comes back
    // unchanged.
    EXPECT_EQ(Eased(t, -5), 0);
    EXPECT_EQ(Eased(t, 1200), 1200);
    // 100 % each would divide by zero; they play as 50 % each.
    tagPDTiming both = t;
    both.Accelerate = 100;
    both.Decelerate = 100;
    for (int32_t n : {100, 250, 500, 750, 900})
        EXPECT_EQ(Eased(both, n), Eased(t, n)) << n;
    // Out of range percentages are held to 0 to 100.
    tagPDTiming wild = Timing(1000);
    wild.Accelerate = -40;
    wild.Decelerate = 300;
    tagPDTiming decelerating = Timing(1000);
    decelerating.Decelerate = 100;
    EXPECT_EQ(Eased(wild, 500), Eased(decelerating, 500));
    // Slowing down over the whole pass leaves the square of the remaining part: 1 - 0.5 x 0.5 =
    // 0.75, so 750.
    EXPECT_EQ(Eased(decelerating, 500), 750);
    // Reversing exchanges the two.
    tagPDTiming accelerating = Timing(1000);
    accelerating.Accelerate = 100;
    EXPECT_EQ(Eased(decelerating, 500, 1), Eased(accelerating, 500));
    EXPECT_EQ(Eased(accelerating, 500), 250);
    // The last round compares 1050 with 1000, so the step out of the eased range is covered too.
    for (int32_t n = 0; n <= 1000; n += 50) {
        EXPECT_GE(Eased(t, n + 50), Eased(t, n)) << "the eased time never goes back";
    }
}

TEST(PDTimingHelper, ProgressAndPasses)
{
    tagPDTiming t = Timing(1000);
    const CPDTimingHelper h(t);
    EXPECT_EQ(h.GetAnimatePercent(250, 0), 0.25f);
    EXPECT_EQ(h.GetAnimatePercent(250, 1), 0.75f);
    EXPECT_EQ(h.GetAnimatePercent(-1, 0), 0.0f);
    EXPECT_EQ(h.GetAnimatePercent(1500, 0), 1.0f);
    // A pass of no length counts as finished, even at time 0.
    EXPECT_EQ(CPDTimingHelper(Timing(0)).GetAnimatePercent(0, 0), 1.0f);

    t.AutoReverse = 1;
    struct Case {
        // With AutoReverse a repeat is two passes, out and back. 1500 lies 500 into the way back
        // of repeat 0, 2100 lies 100 into repeat 1, and 4000 starts repeat 2 exactly. The
        // reversing flag is read as well as written: starting from 1, the second pass at 1500 runs
        // forward.
        uint32_t nTotal;
        uint8_t bStart;
        uint32_t nRepeat;
        uint8_t bReversing;
        uint32_t nInPass;
    } const kCases[] = {
        {1500, 0, 0, 1, 500}, {2100, 0, 1, 0, 100}, {999, 0, 0, 0, 999}, {1500, 1, 0, 0, 500}, {4000, 0, 2, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.nTotal);
        // The 7s are results no case expects, so an output left unwritten fails the check.
        uint32_t nInPass = 7, nRepeat = 7;
        uint8_t bReversing = c.bStart;
        CPDTimingHelper(t).LocateAnimatePoint(c.nTotal, nInPass, nRepeat, bReversing);
        EXPECT_EQ(nRepeat, c.nRepeat);
        EXPECT_EQ(bReversing, c.bReversing);
        EXPECT_EQ(nInPass, c.nInPass);
    }
    uint32_t nInPass = 7, nRepeat = 7;
    uint8_t bReversing = 1;
    // Speed 0 leaves no pass to divide by; all three outputs are cleared, including the reversing
    // flag that came in as 1.
    CPDTimingHelper(Timing(1000, 1, 0)).LocateAnimatePoint(500, nInPass, nRepeat, bReversing);
    EXPECT_EQ(nInPass + nRepeat + bReversing, 0u);

    tagPDTiming eased = Timing(1000);
    eased.Accelerate = 50;
    eased.Decelerate = 50;
    uint32_t nTick = 0xFFFFFF00u + 250;  // across the wrap of the tick count
    // The elapsed 250 is eased to 125 and put back on the start tick, so the caller's tick is
    // replaced by an eased one.
    CPDTimingHelper(eased).TickCorrection(0xFFFFFF00u, nTick, 0);
    EXPECT_EQ(nTick, 0xFFFFFF00u + 125);
}

// The effect's values: its text units stretch the pass, four effect types
// add a plain pass for the shape, and the cached total keeps the answer of
// its first request.
TEST(PDTimingHelper, EffectValuesAreCached)
{
    PDAnimPage page;
    tagPDEffect r = {};
    r.Shape = PD_ANIM_NO_ID;
    r.Timing = Timing(1000, PD_REPEAT_UNTIL_END_OF_SLIDE);
    CPDEffect effect;
    effect.SetPDEffectStru(r);
    EXPECT_EQ(effect.GetTotalDuration(1), 1000);
    EXPECT_EQ(effect.GetTotalDuration(0), 1000) << "cached with the first argument";
    EXPECT_EQ(effect.GetOneDuration(), 1000);
    EXPECT_EQ(effect.GetTotalRepeatCount(), 1);

    // The repeats take 3 x 300 = 900, under the 1000 cap, and the shape adds one pass of 300 to
    // both values: 600 for one pass and 1200 in total. The repeat count is their quotient, 1200 /
    // 600 = 2. Each timing from here on gets its own effect, so no cached value carries over.
    r.Timing = Timing(300, 3);
    r.Timing.RepeatDuration = 1000;
    r.EffectType = 19;
    r.EffectInformation.AnimateBackground = 1;
    CPDEffect shaped;
    shaped.SetPDEffectStru(r);
    EXPECT_EQ(shaped.GetOneDuration(), 600);
    EXPECT_EQ(shaped.GetTotalDuration(0), 1200);
    EXPECT_EQ(shaped.GetTotalRepeatCount(), 2);

    r.Timing = Timing(1000, PD_REPEAT_UNTIL_END_OF_SLIDE);
    CPDEffect endless;
    endless.SetPDEffectStru(r);
    EXPECT_EQ(endless.GetTotalDuration(0), 0x7FFFFFFF) << "the extra pass does not wrap the total";

    // Speed 0: no pass and no repeats.
    r.Timing = Timing(1000, 1, 0);
    // Type 0 adds no pass for the shape although AnimateBackground is still set, so the quotient
    // would be 0 / 0; the count answers 0.
    r.EffectType = 0;
    CPDEffect still;
    still.SetPDEffectStru(r);
    EXPECT_EQ(still.GetOneDuration(), 0);
    EXPECT_EQ(still.GetTotalRepeatCount(), 0);

    // A negative speed gives a negative pass, the shape's pass as well; only
    // the timing's total is held to 0.
    r.Timing = Timing(1000, 1, -1000);
    // The shape's pass of -1000 is added after the timing's total was held to 0, hence -1000 in
    // total against -1000 - 1000 = -2000 for one pass, a quotient of 0.5.
    r.EffectType = 19;
    CPDEffect backwards;
    backwards.SetPDEffectStru(r);
    EXPECT_EQ(backwards.GetOneDuration(), -2000);
    EXPECT_EQ(backwards.GetTotalDuration(0), -1000);
    EXPECT_EQ(backwards.GetTotalRepeatCount(), 1) << "the ceiling of 0.5";
    r.EffectType = 0;
    CPDEffect backwardsAlone;
    backwardsAlone.SetPDEffectStru(r);
    EXPECT_EQ(backwardsAlone.GetOneDuration(), -1000);
    EXPECT_EQ(backwardsAlone.GetTotalDuration(0), 0);
    EXPECT_EQ(backwardsAlone.GetTotalRepeatCount(), 0) << "the ceiling of 0";
}
