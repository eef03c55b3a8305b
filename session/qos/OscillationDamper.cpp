// The damper state machine and its two floor partitions.
#include "session/qos/OscillationDamper.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "session/qos/QoSTrace.h"

// Turns a series of rising and falling values into a damping factor. Increase, Decrease and Reset
// each become an event that first runs the action for the current state and then moves the state,
// both looked up by state and event. Peaks and troughs gather in m_dwMaxValueUp and
// m_dwMinValueDown until a rise follows a fall, when Down_Inc has the subclass lay floors between
// them. Increase then climbs those floors and adjusts the factor, which stays at 1 until a first
// band exists.
const COscillationDamper::OscActionRoutine COscillationDamper::OscActionRoutineTable[STATE_MAX * EVENT_MAX] = {
    &COscillationDamper::Reset_Reset, &COscillationDamper::Reset_Inc, &COscillationDamper::Reset_Dec,
    &COscillationDamper::Up_Reset,    &COscillationDamper::Up_Inc,    &COscillationDamper::Up_Dec,
    &COscillationDamper::Down_Reset,  &COscillationDamper::Down_Inc,  &COscillationDamper::Down_Dec,
};

// A rise leads to STATE_UP from every state. A fall before any rise has no peak to pair with, so
// STATE_RESET keeps its state.
const OscStateType COscillationDamper::OscStateChangeTable[STATE_MAX * EVENT_MAX] = {
    STATE_RESET, STATE_UP, STATE_RESET,  // from STATE_RESET
    STATE_RESET, STATE_UP, STATE_DOWN,   // from STATE_UP
    STATE_RESET, STATE_UP, STATE_DOWN,   // from STATE_DOWN
};

COscillationDamper::COscillationDamper(DWORD dwMaxFloorCount, DWORD dwMinFloorCount)
    : m_currentState(STATE_RESET), FLOOR_COUNT_MAX(dwMaxFloorCount), FLOOR_COUNT_MIN(dwMinFloorCount)
{
    ResetValues();
}

COscillationDamper::~COscillationDamper() = default;

// Clears the band but not m_currentState, which ChangeState sets from the table and the
// constructor initialises itself.
void COscillationDamper::ResetValues()
{
    m_dwRoof = 0;
    m_dwGround = 0;
    m_dwFloorCount = 1;
    m_dwNextFloor = 0;
    m_dwCurrentFloorNum = 1;
    m_dwCurrentFloorHeight = 0;
    m_dwMaxValueUp = 0;
    // The largest DWORD, so the first fall becomes the trough whatever its value.
    m_dwMinValueDown = 0xFFFFFFFF;
    m_dwDampingFactor = 1;
}

// The factor is updated last, so when this rise ends a fall, the floors Down_Inc has just laid are
// climbed with the same value.
void COscillationDamper::Increase(DWORD dwNewValue)
{
    const OscEventParam param(EVENT_INC, dwNewValue);
    DoAction(param);
    ChangeState(param);
    UpdateDampingFactor(dwNewValue);
}

void COscillationDamper::Decrease(DWORD dwNewValue)
{
    const OscEventParam param(EVENT_DEC, dwNewValue);
    DoAction(param);
    ChangeState(param);
}

void COscillationDamper::Reset()
{
    const OscEventParam param(EVENT_RESET, 0);
    DoAction(param);
    ChangeState(param);
}

// A 0, left when doubling shifts all bits out, is stored back as 1, which also lets IsStatusValid
// pass again.
DWORD COscillationDamper::GetDampingFactor()
{
    if (m_dwDampingFactor == 0)
        m_dwDampingFactor = 1;
    return m_dwDampingFactor;
}

// Must run before ChangeState, since both index by m_currentState. A rise in STATE_DOWN gives 2 *
// 3 + 1 = 7, Down_Inc; with the state already moved to STATE_UP it would give 4, Up_Inc, and no
// band would ever be laid.
void COscillationDamper::DoAction(const OscEventParam& param)
{
    (this->*OscActionRoutineTable[m_currentState * EVENT_MAX + param.GetEventType()])(param);
}

void COscillationDamper::ChangeState(const OscEventParam& param)
{
    m_currentState = OscStateChangeTable[m_currentState * EVENT_MAX + param.GetEventType()];
}

// False until a band is laid. A trough of 0 also fails here, so such a band leaves the factor at
// 1.
bool COscillationDamper::IsStatusValid() const
{
    return m_currentState != STATE_RESET && m_dwRoof != 0 && m_dwGround != 0 && m_dwRoof >= m_dwGround &&
           m_dwNextFloor != 0 && m_dwCurrentFloorNum != 0 && m_dwCurrentFloorHeight != 0 && m_dwDampingFactor != 0;
}

// Compares the new peak and trough with the previous band, so it must run before Repartition
// overwrites roof and ground.
void COscillationDamper::RecalcFloorCount()
{
    const DWORD dwDelta = (m_dwRoof - m_dwGround) / 2;
    // 64-bit sums: a band near the top of the range must not wrap.
    const uint64_t nRoof = m_dwRoof;
    const uint64_t nGround = m_dwGround;
    const uint64_t nPeak = m_dwMaxValueUp;
    const uint64_t nTrough = m_dwMinValueDown;
    // A peak more than half a band away from the roof, or a trough more than half a band below the
    // ground, restarts the count. With ground 100 and roof 200, a peak of 260 restarts it, while
    // peak 240 and trough 60 add a floor. The first band has roof 0 before it, so it starts at
    // FLOOR_COUNT_MIN.
    if (nPeak > nRoof + dwDelta || nPeak + dwDelta < nRoof || nTrough + dwDelta < nGround) {
        m_dwFloorCount = FLOOR_COUNT_MIN;
    } else if (m_dwFloorCount < FLOOR_COUNT_MAX) {
        ++m_dwFloorCount;
    }
}

void COscillationDamper::StartFloors(DWORD dwHeight)
{
    // A height of 0 would stop the climb from advancing and would be a divisor of 0 in
    // CEquipartitionDamper.
    m_dwCurrentFloorHeight = dwHeight == 0 ? 1 : dwHeight;
    m_dwNextFloor = m_dwGround + m_dwCurrentFloorHeight;
}

void COscillationDamper::TracePartition(const char* lpszWho)
{
    if (!CQoSControlManangerDefs::IsExportTrace())
        return;
    CM_INFO_TRACE(lpszWho << "::Down_Inc: m_dwFloorCount = " << m_dwFloorCount
                          << ", m_dwDampingFactor = " << m_dwDampingFactor << ", m_dwRoof = " << m_dwRoof
                          << ", m_dwGround = " << m_dwGround << ", m_dwCurrentFloorHeight = " << m_dwCurrentFloorHeight
                          << ", m_dwNextFloor = " << m_dwNextFloor << " this=" << static_cast<const void*>(this));
}

void COscillationDamper::TraceStep(const char* lpszWho, DWORD dwValue)
{
    if (!CQoSControlManangerDefs::IsExportTrace())
        return;
    CM_INFO_TRACE(lpszWho << "::UpdateDampingFactor: current value = " << dwValue
                          << ", m_dwNextFloor = " << m_dwNextFloor << ", m_dwRoof = " << m_dwRoof
                          << ", m_dwCurrentFloorHeight = " << m_dwCurrentFloorHeight
                          << ", m_dwDampingFactor = " << m_dwDampingFactor << " this=" << static_cast<const void*>(this));
}

void COscillationDamper::Reset_Reset(const OscEventParam&) {}

void COscillationDamper::Reset_Inc(const OscEventParam& param)
{
    if (param.GetValue() > m_dwMaxValueUp)
        m_dwMaxValueUp = param.GetValue();
}

void COscillationDamper::Reset_Dec(const OscEventParam&) {}

void COscillationDamper::Up_Reset(const OscEventParam&)
{
    ResetValues();
}

void COscillationDamper::Up_Inc(const OscEventParam& param)
{
    if (param.GetValue() > m_dwMaxValueUp)
        m_dwMaxValueUp = param.GetValue();
}

void COscillationDamper::Up_Dec(const OscEventParam& param)
{
    if (param.GetValue() < m_dwMinValueDown)
        m_dwMinValueDown = param.GetValue();
}

void COscillationDamper::Down_Reset(const OscEventParam&)
{
    ResetValues();
}

void COscillationDamper::Down_Inc(const OscEventParam& param)
{
    // Falls that never went below the peak form no band, as with a rise to 100 and then a fall to
    // 150.
    if (m_dwMinValueDown > m_dwMaxValueUp)
        ResetValues();
    RecalcFloorCount();
    Repartition();
    // Cleared only after Repartition has read them; this rise opens the next peak.
    m_dwMaxValueUp = 0;
    m_dwMinValueDown = 0xFFFFFFFF;
    if (param.GetValue() > 0)
        m_dwMaxValueUp = param.GetValue();
}

void COscillationDamper::Down_Dec(const OscEventParam& param)
{
    if (param.GetValue() < m_dwMinValueDown)
        m_dwMinValueDown = param.GetValue();
}

void CEquipartitionDamper::Repartition()
{
    // Equal values give a band of no height, so they also reset everything, the floor count
    // included.
    if (m_dwMaxValueUp <= m_dwMinValueDown) {
        ResetValues();
        return;
    }
    m_dwRoof = m_dwMaxValueUp;
    m_dwGround = m_dwMinValueDown;
    m_dwDampingFactor = 1;
    m_dwCurrentFloorNum = 1;
    StartFloors((m_dwRoof - m_dwGround) / (m_dwFloorCount == 0 ? 1 : m_dwFloorCount));
    TracePartition("COscillationDamper");
}

// With ground 100, roof 200 and 4 floors, the height is 25 and the next floor 125. A value of 260
// takes 6 steps: 3 double the factor to 8, 1 leaves it and 2 halve it to 2, with the next floor at
// 275.
void CEquipartitionDamper::UpdateDampingFactor(DWORD dwValue)
{
    if (!IsStatusValid() || m_dwNextFloor >= dwValue)
        return;
    // Every floor has the same height, so all the floors up to dwValue are
    // taken in one computed step: a value far above the roof would
    // otherwise climb millions of floors one by one. The climb stops below
    // the top of the 32-bit range, where no floor lies above.
    const uint64_t nHeight = m_dwCurrentFloorHeight;
    // Rounds up, so the next floor ends at or above dwValue unless nRoom cuts the climb short.
    const uint64_t nWanted = (static_cast<uint64_t>(dwValue) - m_dwNextFloor + nHeight - 1) / nHeight;
    const uint64_t nRoom = (static_cast<uint64_t>(0xFFFFFFFFu) - m_dwNextFloor) / nHeight;
    const uint64_t nSteps = nWanted < nRoom ? nWanted : nRoom;
    if (nSteps == 0)
        return;
    // Below floor F the factor doubles per floor, floor F leaves it, and
    // above it each floor halves it, to at least 1.
    const uint64_t nFloor = m_dwCurrentFloorNum;
    const uint64_t nCount = m_dwFloorCount;
    const uint64_t nBelow = nFloor < nCount ? std::min<uint64_t>(nSteps, nCount - nFloor) : 0;
    // The step that leaves floor F counts only if the climb starts at or below F and goes on past
    // it.
    const uint64_t nLevel = nFloor + nBelow <= nCount && nBelow < nSteps ? 1 : 0;
    const uint64_t nAbove = nSteps - nBelow - nLevel;
    // Shifting a 32-bit value by 32 or more is undefined in C++, hence the explicit 0.
    DWORD dwFactor = nBelow >= 32 ? 0 : static_cast<DWORD>(m_dwDampingFactor << nBelow);
    if (nAbove > 0) {
        dwFactor = nAbove >= 32 ? 0 : dwFactor >> nAbove;
        if (dwFactor == 0)
            dwFactor = 1;
    }
    m_dwDampingFactor = dwFactor;
    m_dwNextFloor = static_cast<DWORD>(m_dwNextFloor + nSteps * nHeight);
    m_dwCurrentFloorNum = static_cast<DWORD>(nFloor + nSteps);
    TraceStep("CEquipartitionDamper", dwValue);
}

void CExpopartitionDamper::Repartition()
{
    if (m_dwMaxValueUp <= m_dwMinValueDown) {
        ResetValues();
        return;
    }
    m_dwRoof = m_dwMaxValueUp;
    m_dwGround = m_dwMinValueDown;
    m_dwDampingFactor = 1;
    m_dwCurrentFloorNum = 1;
    StartFloors((m_dwRoof - m_dwGround) / 2);
    TracePartition("CExpopartitionDamper");
}

// Above the roof the floor heights double, so a plain loop needs few steps even for a distant
// value. With ground 100, roof 200 and 4 floors, the next floor goes 150, 175, 187, 199 for a
// value of 190, and the factor reaches 8.
void CExpopartitionDamper::UpdateDampingFactor(DWORD dwValue)
{
    if (!IsStatusValid())
        return;
    while (m_dwNextFloor < dwValue) {
        const DWORD n = m_dwCurrentFloorNum;
        const DWORD F = m_dwFloorCount;
        if (n < F - 1) {
            const DWORD dwHeight = (m_dwRoof - m_dwNextFloor) / 2;
            m_dwCurrentFloorHeight = dwHeight == 0 ? 1 : dwHeight;
            m_dwDampingFactor *= 2;
        } else if (n == F - 1) {
            // The last doubling keeps the previous height; floor F then changes neither height nor
            // factor.
            m_dwDampingFactor *= 2;
        } else if (n > F) {
            // Adding the distance already above the roof doubles it: 211 leads to 222, then 244,
            // then 288.
            const DWORD dwHeight = m_dwNextFloor - m_dwRoof;
            m_dwCurrentFloorHeight = dwHeight == 0 ? 1 : dwHeight;
            m_dwDampingFactor = m_dwDampingFactor / 2 == 0 ? 1 : m_dwDampingFactor / 2;
        }
        // DWORD addition wraps, so a sum that is not larger means the range is exhausted.
        const DWORD dwNext = m_dwNextFloor + m_dwCurrentFloorHeight;
        if (dwNext <= m_dwNextFloor)
            break;  // the top of the range: no floor above
        m_dwNextFloor = dwNext;
        ++m_dwCurrentFloorNum;
        TraceStep("CExpopartitionDamper", dwValue);
    }
}

// Overwrites *pDamper without deleting what it held. The caller owns the new damper and releases
// it with DestroyOscDamper.
CmResult CreateOscDamper(int bUDPMode, COscillationDamper** pDamper)
{
    if (!pDamper) {
        QOS_ASSERT_TEXT("pDamper");
        return CM_ERROR_INVALID_ARG;
    }
    if (bUDPMode)
        *pDamper = new (std::nothrow) CExpopartitionDamper(6, 2);
    else
        *pDamper = new (std::nothrow) CEquipartitionDamper(6, 2);
    return *pDamper ? CM_OK : CM_ERROR_OUT_OF_MEMORY;
}

// The modes are compared as plain ints, so 1 and 2 count as different although both select UDP. A
// switch drops the learned band, and the new damper starts with factor 1.
int SwitchOscDamper(COscillationDamper** pDamper, int bUDPModeOld, int bUDPModeNew)
{
    if (bUDPModeOld == bUDPModeNew)
        return 0;
    DestroyOscDamper(pDamper);
    CreateOscDamper(bUDPModeNew, pDamper);
    return 1;
}

// Accepts a null holder or an empty one, and clears the pointer so that a second call does
// nothing.
void DestroyOscDamper(COscillationDamper** pDamper)
{
    if (pDamper && *pDamper) {
        delete *pDamper;
        *pDamper = nullptr;
    }
}
