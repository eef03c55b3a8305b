// Oscillation dampers: the state machine, both floor partitions as
// (next floor, floor number, factor) after each step, and the factories.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/OscillationDamper.h"

namespace {

struct Step
{
    const char* name;
    char op;  // 'i' Increase, 'd' Decrease, 'r' Reset
    DWORD dwValue;
    DWORD dwNextFloor;
    DWORD dwFloorNum;
    DWORD dwFactor;
};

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

std::unique_ptr<COscillationDamper> Make(int bUDP)
{
    COscillationDamper* p = nullptr;
    EXPECT_EQ(CreateOscDamper(bUDP, &p), CM_OK);
    return std::unique_ptr<COscillationDamper>(p);
}

TEST(OscillationDamperTest, EquipartitionFromReset)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    auto damper = Make(0);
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
    // One line per floor of the jump from 300 to 1000.
    int nSteps = 0;
    for (const TrvTraceRecord& r : trace.Records())
        nSteps += std::string(r.text).find("UpdateDampingFactor: current value = 1000,") != std::string::npos;
    EXPECT_EQ(nSteps, 14);
}

TEST(OscillationDamperTest, ExpopartitionAfterASecondSwing)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    auto damper = Make(1);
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
        RunSteps(*damper, kFirstSwing, sizeof(kFirstSwing) / sizeof(kFirstSwing[0]));
        RunSteps(*damper, &c.secondSwing, 1);
        RunSteps(*damper, &c.jump, 1);
        EXPECT_EQ(damper->GetFloorCount(), 3u);
        EXPECT_EQ(damper->GetRoof(), 0xFFFFFFFFu);
        EXPECT_EQ(damper->GetGround(), 0xFFFFFE00u);
    }
}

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
    damper->Decrease(100);
    damper->Increase(150);
    EXPECT_EQ(damper->GetFloorCount(), 2u);
    EXPECT_EQ(damper->GetRoof(), 400u);
}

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
    damper->Increase(160);
    ASSERT_EQ(damper->GetDampingFactor(), 2u);
    damper->Reset();
    EXPECT_EQ(damper->GetState(), STATE_RESET);
    EXPECT_EQ(damper->GetDampingFactor(), 1u);
    EXPECT_EQ(damper->GetRoof(), 0u);
    damper->Reset();
    EXPECT_EQ(damper->GetState(), STATE_RESET);
}

TEST(OscillationDamperTest, Factories)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    EXPECT_EQ(CreateOscDamper(1, nullptr), CM_ERROR_INVALID_ARG);
    EXPECT_TRUE(trace.Contains("Assert failed: pDamper"));

    COscillationDamper* p = nullptr;
    ASSERT_EQ(CreateOscDamper(1, &p), CM_OK);
    EXPECT_NE(dynamic_cast<CExpopartitionDamper*>(p), nullptr);
    p->Increase(500);
    COscillationDamper* pKept = p;
    EXPECT_EQ(SwitchOscDamper(&p, 1, 1), 0);
    EXPECT_EQ(p, pKept);
    EXPECT_EQ(p->GetState(), STATE_UP);

    // 1 and 2 both mean UDP, but they differ: a fresh damper.
    EXPECT_EQ(SwitchOscDamper(&p, 1, 2), 1);
    EXPECT_NE(dynamic_cast<CExpopartitionDamper*>(p), nullptr);
    EXPECT_EQ(p->GetState(), STATE_RESET);
    EXPECT_EQ(SwitchOscDamper(&p, 2, 0), 1);
    EXPECT_NE(dynamic_cast<CEquipartitionDamper*>(p), nullptr);

    DestroyOscDamper(&p);
    EXPECT_EQ(p, nullptr);
    DestroyOscDamper(&p);
    DestroyOscDamper(nullptr);
}

}  // namespace
