// Oscillation dampers of the bandwidth evaluator: they remember the last band
// between a trough and the following peak, split it into floors and double a
// damping factor (the divisor of each growth step) for every floor climbed
// below the roof, halving it again above the roof.
#pragma once

#include "session/qos/QoSInterface.h"

enum OscStateType
{
    STATE_RESET = 0,
    STATE_UP = 1,
    STATE_DOWN = 2,
    STATE_MAX = 3,
};

enum OscEventType
{
    EVENT_RESET = 0,
    EVENT_INC = 1,
    EVENT_DEC = 2,
    EVENT_MAX = 3,
};

class CM_OS_EXPORT OscEventParam
{
public:
    OscEventParam(OscEventType eventType, DWORD dwValue) : m_eventType(eventType), m_dwValue(dwValue) {}

    OscEventType GetEventType() const { return m_eventType; }
    DWORD GetValue() const { return m_dwValue; }

private:
    OscEventType m_eventType;
    DWORD m_dwValue;
};

class CM_OS_EXPORT COscillationDamper
{
public:
    COscillationDamper(DWORD dwMaxFloorCount, DWORD dwMinFloorCount);
    virtual ~COscillationDamper();

    void Increase(DWORD dwNewValue);
    void Decrease(DWORD dwNewValue);
    void Reset();
    // Never 0.
    DWORD GetDampingFactor();

    void DoAction(const OscEventParam& param);
    void ChangeState(const OscEventParam& param);
    bool IsStatusValid() const;
    void ResetValues();

    // Read-only views for the evaluator's traces and for tests.
    OscStateType GetState() const { return m_currentState; }
    DWORD GetRoof() const { return m_dwRoof; }
    DWORD GetGround() const { return m_dwGround; }
    DWORD GetFloorCount() const { return m_dwFloorCount; }
    DWORD GetNextFloor() const { return m_dwNextFloor; }
    DWORD GetCurrentFloorNum() const { return m_dwCurrentFloorNum; }
    DWORD GetCurrentFloorHeight() const { return m_dwCurrentFloorHeight; }

protected:
    typedef void (COscillationDamper::*OscActionRoutine)(const OscEventParam&);

    virtual void RecalcFloorCount();
    virtual void Repartition() = 0;
    virtual void UpdateDampingFactor(DWORD dwValue) = 0;

    // The first floor above the ground with the given height (at least 1).
    void StartFloors(DWORD dwHeight);
    void TracePartition(const char* lpszWho);
    void TraceStep(const char* lpszWho, DWORD dwValue);

    void Reset_Reset(const OscEventParam& param);
    void Reset_Inc(const OscEventParam& param);
    void Reset_Dec(const OscEventParam& param);
    void Up_Reset(const OscEventParam& param);
    void Up_Inc(const OscEventParam& param);
    void Up_Dec(const OscEventParam& param);
    void Down_Reset(const OscEventParam& param);
    void Down_Inc(const OscEventParam& param);
    void Down_Dec(const OscEventParam& param);

    static const OscActionRoutine OscActionRoutineTable[STATE_MAX * EVENT_MAX];
    static const OscStateType OscStateChangeTable[STATE_MAX * EVENT_MAX];

    OscStateType m_currentState;
    DWORD m_dwRoof;
    DWORD m_dwGround;
    DWORD m_dwFloorCount;
    DWORD m_dwNextFloor;
    DWORD m_dwCurrentFloorNum;
    DWORD m_dwCurrentFloorHeight;
    DWORD m_dwMaxValueUp;
    DWORD m_dwMinValueDown;
    DWORD m_dwDampingFactor;
    const DWORD FLOOR_COUNT_MAX;
    const DWORD FLOOR_COUNT_MIN;
};

// Equal floors: the factor reaches 2^(F-1) at the roof.
class CM_OS_EXPORT CEquipartitionDamper : public COscillationDamper
{
public:
    using COscillationDamper::COscillationDamper;

protected:
    void Repartition() override;
    void UpdateDampingFactor(DWORD dwValue) override;
};

// Each floor halves the distance left to the roof; above it floors double.
class CM_OS_EXPORT CExpopartitionDamper : public COscillationDamper
{
public:
    using COscillationDamper::COscillationDamper;

protected:
    void Repartition() override;
    void UpdateDampingFactor(DWORD dwValue) override;
};

// CM_ERROR_INVALID_ARG for a null holder, CM_ERROR_OUT_OF_MEMORY when no
// damper is made; an expopartition damper for UDP, equipartition for TCP.
CM_OS_EXPORT CmResult CreateOscDamper(int bUDPMode, COscillationDamper** pDamper);
// 0 when the modes are equal (the damper and its state are kept), else 1
// after replacing the damper with a new one for bUDPModeNew.
CM_OS_EXPORT int SwitchOscDamper(COscillationDamper** pDamper, int bUDPModeOld, int bUDPModeNew);
CM_OS_EXPORT void DestroyOscDamper(COscillationDamper** pDamper);
