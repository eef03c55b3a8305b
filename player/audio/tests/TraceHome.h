#pragma once

#include "testing/TestScopedEnv.h"
#include "testing/TestTempFolder.h"

// TORVA_MS_HOME set to a fresh folder without the day's trace file, so that
// the module's trace lines go to the trace library; the earlier value (or
// its absence) comes back when the object goes.
class CTraceHomeForTest
{
public:
    explicit CTraceHomeForTest(const char* prefix) : m_Home(prefix), m_Env("TORVA_MS_HOME", m_Home.Path().c_str()) {}

private:
    CTestTempFolder m_Home;
    TestScopedEnv m_Env;
};
