// Oscillation dampers: the state machine, both floor partitions as
// (next floor, floor number, factor) after each step, and the factories.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/OscillationDamper.h"

namespace {

// One operation and the state expected right after it. The damper keeps its state between steps,
// so a row is only correct in its place in the table.
struct Step
{
    const char* name;
    char op;  // 'i' Increase, 'd' Decrease, 'r' Reset
    // Not used by 'r'.
    DWORD dwValue;
    // 0 until the first swing has closed, since there is no band to divide before that.
    DWORD dwNextFloor;
    DWORD dwFloorNum;
    DWORD dwFactor;
};

// May be called several times on one damper to continue a sequence, even with a single step.
void RunSteps(COscillationDamper& damper, const Step* steps, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.name);
        if (s.op == 'i')
            damper.Increase(s.dwValue);
        else if (s.op == 'd')
            damper.Decrease(s.dwValue);
        else
            damper.Reset();
        EXPECT_EQ(damper.GetNextFloor(), s.dwNextFloor);
        EXPECT_EQ(damper.GetCurrentFloorNum(), s.dwFloorNum);
        EXPECT_EQ(damper.GetDampingFactor(), s.dwFactor);
    }
}

// 0 gives equal floors, other values the halving ones. The unique_ptr deletes through the base
// class, which therefore needs its virtual destructor. EXPECT is used because a fatal ASSERT
// cannot stand in a function that returns a value; on failure the pointer is null.
std::unique_ptr<COscillationDamper> Make(int bUDP)
{
    COscillationDamper* p = nullptr;
    EXPECT_EQ(CreateOscDamper(bUDP, &p), CM_OK);
    return std::unique_ptr<COscillationDamper>(p);
}

// How many traced lines contain aText.
int CountLines(const TrvTraceDoubleClient& aTrace, const std::string& aText)
{
    int n = 0;
    // Adds 0 or 1 per record, so a line that holds the text twice still counts once.
    for (const TrvTraceRecord& r : aTrace.Records())
        n += std::string(r.text).find(aText) != std::string::npos;
    return n;
}

// A swing is a rise, a fall and the start of the next rise; closing it fixes the band between
// trough and peak. All values here can be followed by hand.
TEST(OscillationDamperTest, EquipartitionFromReset)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    auto damper = Make(0);
    // The band of 100 in 2 floors gives a height of 50. 160 passes 150 and doubles the factor; 210
    // passes 200 at the roof and keeps it; 260 passes 250 and halves it to 1. 1000 climbs (1000 -
    // 300) / 50 = 14 floors, from number 4 to 18, and stops there because a floor equal to the
    // value is not passed.
    const Step kSteps[] = {
        {"decrease while reset does nothing", 'd', 50, 0, 1, 1},
        {"rise", 'i', 200, 0, 1, 1},
        {"fall", 'd', 100, 0, 1, 1},
        {"first swing closes: [100, 200] in 2 floors", 'i', 120, 150, 1, 1},
        {"second floor", 'i', 160, 200, 2, 2},
        {"the roof", 'i', 210, 250, 3, 2},
        {"above the roof", 'i', 260, 300, 4, 1},
        {"far above: all steps at once", 'i', 1000, 1000, 18, 1},
    };
    RunSteps(*damper, kSteps, sizeof(kSteps) / sizeof(kSteps[0]));
    EXPECT_EQ(damper->GetFloorCount(), 2u);
    EXPECT_EQ(damper->GetRoof(), 200u);
    EXPECT_EQ(damper->GetGround(), 100u);
    EXPECT_TRUE(trace.Contains("COscillationDamper::Down_Inc: m_dwFloorCount = 2, m_dwDampingFactor = 1, "
                               "m_dwRoof = 200, m_dwGround = 100, m_dwCurrentFloorHeight = 50, m_dwNextFloor = 150"));
    EXPECT_TRUE(trace.Contains("CEquipartitionDamper::UpdateDampingFactor: current value = 160, m_dwNextFloor = 200"));
    // The jump from 300 to 1000 takes its 14 floors in one traced step.
    EXPECT_EQ(CountLines(trace, "UpdateDampingFactor: current value = 1000,"), 1);
}

// Where equal floors lead, taken one by one: a floor is climbed while the
// next one lies below the value and fits in 32 bits; below floor count F
// it doubles the factor, at F it keeps it, above F it halves it to at
// least 1.
struct Floors
{
    DWORD dwNext;
    DWORD dwNum;
    DWORD dwFactor;
};

// Deliberately plain and slow, one floor per round, as the reference for the damper's jump.
Floors ClimbOneByOne(Floors f, DWORD dwHeight, DWORD dwCount, DWORD dwValue)
{
    // The second condition catches wrap-around: 0xFFFFFFFE + 2 is 0 in 32 bits and not greater, so
    // the climb stops. A height of 0 ends the loop for the same reason.
    while (f.dwNext < dwValue && f.dwNext + dwHeight > f.dwNext) {
        if (f.dwNum < dwCount)
            f.dwFactor *= 2;
        else if (f.dwNum > dwCount)
            f.dwFactor = f.dwFactor / 2 == 0 ? 1 : f.dwFactor / 2;
        f.dwNext += dwHeight;
        ++f.dwNum;
    }
    return f;
}

// Compares each jump with the stepwise climb from the same starting point, for narrow and wide
// bands and near the top of 32 bits.
TEST(OscillationDamperTest, EquipartitionJumpsReachTheFloorsOfTheStepwiseClimb)
{
    struct Case
    {
        const char* name;
        DWORD dwPeak;
        DWORD dwTrough;
        int nSwings;  // each adds a floor, from 2 up to 6
        std::vector<DWORD> rises;
    } const kCases[] = {
        {"one floor at a time", 200, 100, 1, {160, 210, 260, 310}},
        {"to the roof in one jump", 200, 100, 1, {200}},
        {"just past the roof", 200, 100, 1, {201}},
        {"from below to far above", 200, 100, 1, {1000}},
        {"six floors, up in pieces", 700, 100, 5, {150, 420, 699, 701, 900, 5000}},
        {"six floors, all at once", 700, 100, 5, {100000}},
        {"floors of 2", 104, 100, 1, {102, 103, 110}},
        {"floors of 1", 101, 100, 1, {105, 1000}},
        {"four floors past the roof", 1000, 200, 3, {1300, 1301, 1700, 50000}},
        {"a rise that stays on its floor", 200, 100, 1, {140, 150, 151}},
        {"the top of the range", 0xFFFFFF00u, 0xFFFFF000u, 2, {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"the top with floors of 6", 0xFFFFFFF0u, 0xFFFFFFD0u, 4, {0xFFFFFFFFu}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto damper = Make(0);
        damper->Increase(c.dwPeak);
        for (int i = 0; i < c.nSwings; ++i) {
            // Falling to the trough and rising by 1 closes a swing. Going back to the same peak
            // keeps the next swing as wide as the last, so it counts as stable and adds a floor.
            // The last round skips that, which leaves the damper low in the band.
            damper->Decrease(c.dwTrough);
            damper->Increase(c.dwTrough + 1);
            if (i + 1 < c.nSwings)
                damper->Increase(c.dwPeak);
        }
        ASSERT_TRUE(damper->IsStatusValid());
        // The first swing gives 2 floors and each further one adds 1, so 5 swings give 6.
        ASSERT_EQ(damper->GetFloorCount(), static_cast<DWORD>(c.nSwings + 1));
        for (DWORD dwRise : c.rises) {
            SCOPED_TRACE(dwRise);
            // Read anew for each rise, because the rises of a case continue from one another.
            const Floors before = {damper->GetNextFloor(), damper->GetCurrentFloorNum(), damper->GetDampingFactor()};
            const Floors want =
                ClimbOneByOne(before, damper->GetCurrentFloorHeight(), damper->GetFloorCount(), dwRise);
            damper->Increase(dwRise);
            EXPECT_EQ(damper->GetNextFloor(), want.dwNext);
            EXPECT_EQ(damper->GetCurrentFloorNum(), want.dwNum);
            EXPECT_EQ(damper->GetDampingFactor(), want.dwFactor);
            EXPECT_EQ(damper->GetState(), STATE_UP);
        }
    }
}

// A climb floor by floor would take about two thousand million rounds here. The time limit and the
// single trace line both show that the steps are computed at once.
TEST(OscillationDamperTest, AValueFarAboveANarrowBandIsReachedInOneStep)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    auto damper = Make(0);
    // Band [100000, 100004] in 2 floors of 2.
    damper->Increase(100004);
    damper->Decrease(100000);
    damper->Increase(100001);
    ASSERT_EQ(damper->GetCurrentFloorHeight(), 2u);
    // Some two thousand million floors up to the last one below 2^32.
    const auto start = std::chrono::steady_clock::now();
    damper->Increase(0xFFFFFFFFu);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(damper->GetNextFloor(), 0xFFFFFFFEu);
    // The first floor ends at 100002 with number 1. From there it is (4294967294 - 100002) / 2 =
    // 2147433646 floors up, so the number is 2147433647.
    EXPECT_EQ(damper->GetCurrentFloorNum(), 1u + (0xFFFFFFFEu - 100002u) / 2);
    // Doubled to 2 on the first floor, kept on the second, then halved to 1 and held there.
    EXPECT_EQ(damper->GetDampingFactor(), 1u);
    EXPECT_EQ(damper->GetRoof(), 100004u);
    EXPECT_EQ(damper->GetGround(), 100000u);
    EXPECT_EQ(CountLines(trace, "CEquipartitionDamper::UpdateDampingFactor: current value = 4294967295, "
                                "m_dwNextFloor = 4294967294, m_dwRoof = 100004, m_dwCurrentFloorHeight = 2, "
                                "m_dwDampingFactor = 1"),
              1);
    EXPECT_EQ(CountLines(trace, "UpdateDampingFactor"), 1);
    // The jump is the peak of the next swing, which is unstable.
    damper->Decrease(100000);
    damper->Increase(100001);
    EXPECT_EQ(damper->GetFloorCount(), 2u);
    // The new peak is far above the old roof of 100004, so the band is taken over but the count
    // starts again at 2.
    EXPECT_EQ(damper->GetRoof(), 0xFFFFFFFFu);
    EXPECT_EQ(damper->GetNextFloor(), 100000u + (0xFFFFFFFFu - 100000u) / 2);
    EXPECT_EQ(damper->GetCurrentFloorNum(), 1u);
}

// With only 2 floors the halving partition looks like the equal one, 150 and 200. The second
// swing, with 3 floors, is what sets them apart.
TEST(OscillationDamperTest, ExpopartitionAfterASecondSwing)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    auto damper = Make(1);
    // After the second swing the floors are 50, 25 and 25 high, ending at 150, 175 and 200. Above
    // the roof come 225 and 250, then a step of 50 to 300. The factor doubles to 4 by the third
    // floor, holds there and is halved on each floor after it.
    const Step kSteps[] = {
        {"rise", 'i', 200, 0, 1, 1},
        {"fall", 'd', 100, 0, 1, 1},
        {"first swing: 2 floors", 'i', 120, 150, 1, 1},
        {"rise again, damped", 'i', 200, 200, 2, 2},
        {"fall again", 'd', 100, 200, 2, 2},
        {"second swing: 3 floors, height 50", 'i', 120, 150, 1, 1},
        {"half the distance left", 'i', 160, 175, 2, 2},
        {"the roof", 'i', 180, 200, 3, 4},
        {"one floor above", 'i', 205, 225, 4, 4},
        {"floors grow above the roof", 'i', 230, 250, 5, 2},
        {"and double", 'i', 260, 300, 6, 1},
    };
    RunSteps(*damper, kSteps, sizeof(kSteps) / sizeof(kSteps[0]));
    EXPECT_EQ(damper->GetFloorCount(), 3u);
    EXPECT_TRUE(trace.Contains("CExpopartitionDamper::Down_Inc: m_dwFloorCount = 3"));
    EXPECT_TRUE(trace.Contains("CExpopartitionDamper::UpdateDampingFactor: current value = 160, m_dwNextFloor = 175, "
                               "m_dwRoof = 200, m_dwCurrentFloorHeight = 25, m_dwDampingFactor = 2"));
}

// The band is 0x1FF wide. In 2 floors the height is 0xFF, so the climb reaches 0xFFFFFFFE; adding
// 0xFF again would wrap, so it stays there although the value is higher.
TEST(OscillationDamperTest, BandsAtTheTopOfTheRangeDoNotWrap)
{
    // Band [0xFFFFFE00, 0xFFFFFFFF]: the second floor's top lies past 32
    // bits, so the climb stops below it; the second swing is as wide as the
    // first and counts as stable.
    const Step kFirstSwing[] = {
        {"rise", 'i', 0xFFFFFFFFu, 0, 1, 1},
        {"fall", 'd', 0xFFFFFE00u, 0, 1, 1},
        {"first swing: first floor of 0xFF", 'i', 0xFFFFFE01u, 0xFFFFFEFFu, 1, 1},
        {"jump to the top", 'i', 0xFFFFFFFFu, 0xFFFFFFFEu, 2, 2},
        {"fall again", 'd', 0xFFFFFE00u, 0xFFFFFFFEu, 2, 2},
    };
    struct Case
    {
        const char* name;
        int bUDP;
        // Equal floors: 0x1FF / 3 is 0xAA, giving 0xFFFFFEAA, 0xFFFFFF54 and 0xFFFFFFFE. Halving
        // floors: 0xFF first, then half of the remaining 0x100, so two steps of 0x80 end exactly
        // at 0xFFFFFFFF.
        Step secondSwing;
        Step jump;
    } const kCases[] = {
        {"equipartition", 0, {"second swing: 3 floors of 0xAA", 'i', 0xFFFFFE01u, 0xFFFFFEAAu, 1, 1},
         {"jump to the top again", 'i', 0xFFFFFFFFu, 0xFFFFFFFEu, 3, 4}},
        {"expopartition", 1, {"second swing: first floor of 0xFF", 'i', 0xFFFFFE01u, 0xFFFFFEFFu, 1, 1},
         {"jump to the top again: floors of 0x80", 'i', 0xFFFFFFFFu, 0xFFFFFFFFu, 3, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto damper = Make(c.bUDP);
        // The common first swing must run on the same damper before the partition's own steps;
        // without it the second swing would have no earlier band to be compared with.
        RunSteps(*damper, kFirstSwing, sizeof(kFirstSwing) / sizeof(kFirstSwing[0]));
        RunSteps(*damper, &c.secondSwing, 1);
        RunSteps(*damper, &c.jump, 1);
        EXPECT_EQ(damper->GetFloorCount(), 3u);
        EXPECT_EQ(damper->GetRoof(), 0xFFFFFFFFu);
        EXPECT_EQ(damper->GetGround(), 0xFFFFFE00u);
    }
}

// Each round repeats the same swing between 100 and 200. The count rises by 1 a round and stays at
// 6, as the repeated last value shows.
TEST(OscillationDamperTest, FloorCountGrowsWithStableSwingsAndFallsBack)
{
    auto damper = Make(0);
    damper->Increase(200);
    DWORD dwExpected[] = {2, 3, 4, 5, 6, 6};
    for (DWORD dwCount : dwExpected) {
        damper->Decrease(100);
        damper->Increase(200);
        EXPECT_EQ(damper->GetFloorCount(), dwCount);
    }
    // A peak far above the last roof is unstable.
    damper->Increase(400);
    // The rise to 400 only becomes the peak when the fall comes, and the swing closes with the
    // rise to 150; only then is the roof 400 and the count back at 2.
    damper->Decrease(100);
    damper->Increase(150);
    EXPECT_EQ(damper->GetFloorCount(), 2u);
    EXPECT_EQ(damper->GetRoof(), 400u);
}

// A band needs a trough above 0 and a peak above the trough. The damper still accepts the steps
// but marks its status as not valid.
TEST(OscillationDamperTest, InvalidBandsLeaveTheFactorAlone)
{
    struct Case
    {
        const char* name;
        DWORD dwPeak;
        DWORD dwTrough;
    } const kCases[] = {{"trough 0", 200, 0}, {"trough above peak", 100, 300}, {"flat", 100, 100}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto damper = Make(0);
        damper->Increase(c.dwPeak);
        damper->Decrease(c.dwTrough);
        damper->Increase(c.dwTrough + 1);
        // In the first and last cases this lies well above the peak, so a band wrongly accepted
        // would have a chance to change the factor.
        damper->Increase(c.dwPeak * 3);
        EXPECT_FALSE(damper->IsStatusValid());
        EXPECT_EQ(damper->GetDampingFactor(), 1u);
    }
}

TEST(OscillationDamperTest, ResetForgetsTheBand)
{
    auto damper = Make(0);
    damper->Increase(200);
    damper->Decrease(100);
    // Closes the swing and climbs in one call: the first floor ends at 150, 160 passes it, and the
    // factor becomes 2. Without this the check after Reset would prove nothing.
    damper->Increase(160);
    ASSERT_EQ(damper->GetDampingFactor(), 2u);
    damper->Reset();
    EXPECT_EQ(damper->GetState(), STATE_RESET);
    EXPECT_EQ(damper->GetDampingFactor(), 1u);
    EXPECT_EQ(damper->GetRoof(), 0u);
    // A second Reset on a damper already reset changes nothing.
    damper->Reset();
    EXPECT_EQ(damper->GetState(), STATE_RESET);
}

// Covers creating, switching and destroying through a pointer that the caller owns and the
// functions replace.
TEST(OscillationDamperTest, Factories)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    EXPECT_EQ(CreateOscDamper(1, nullptr), CM_ERROR_INVALID_ARG);
    EXPECT_TRUE(trace.Contains("Assert failed: pDamper"));

    COscillationDamper* p = nullptr;
    ASSERT_EQ(CreateOscDamper(1, &p), CM_OK);
    EXPECT_NE(dynamic_cast<CExpopartitionDamper*>(p), nullptr);
    // Moves the damper out of its reset state, so that a kept damper can be told from a fresh one
    // by its state.
    p->Increase(500);
    COscillationDamper* pKept = p;
    // Equal old and new modes return 0 and leave both the object and its state alone.
    EXPECT_EQ(SwitchOscDamper(&p, 1, 1), 0);
    EXPECT_EQ(p, pKept);
    EXPECT_EQ(p->GetState(), STATE_UP);

    // 1 and 2 both mean UDP, but they differ: a fresh damper.
    EXPECT_EQ(SwitchOscDamper(&p, 1, 2), 1);
    EXPECT_NE(dynamic_cast<CExpopartitionDamper*>(p), nullptr);
    // The state is the evidence for a new object; comparing addresses would not do, as a new
    // allocation may land where the old one was.
    EXPECT_EQ(p->GetState(), STATE_RESET);
    EXPECT_EQ(SwitchOscDamper(&p, 2, 0), 1);
    EXPECT_NE(dynamic_cast<CEquipartitionDamper*>(p), nullptr);

    // Destroying also sets the caller's pointer to null, which makes the repeated call below
    // harmless. A null argument is accepted as well.
    DestroyOscDamper(&p);
    EXPECT_EQ(p, nullptr);
    DestroyOscDamper(&p);
    DestroyOscDamper(nullptr);
}

}  // namespace
