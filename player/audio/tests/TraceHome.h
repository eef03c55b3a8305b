#pragma once

#include <cstdlib>
#include <string>

#include "testing/TestTempFolder.h"

// TORVA_MS_HOME set to a fresh folder without the day's trace file, so that
// the module's trace lines go to the trace library; the earlier value (or
// its absence) comes back when the object goes.
class CTraceHomeForTest
{
public:
    explicit CTraceHomeForTest(const char* prefix) : m_Home(prefix)
    {
        const char* old = std::getenv("TORVA_MS_HOME");
        m_bHad = old != nullptr;
        if (old)
            m_strOld = old;
        setenv("TORVA_MS_HOME", m_Home.Path().c_str(), 1);
    }
    ~CTraceHomeForTest()
    {
        if (m_bHad)
            setenv("TORVA_MS_HOME", m_strOld.c_str(), 1);
        else
            unsetenv("TORVA_MS_HOME");
    }
    CTraceHomeForTest(const CTraceHomeForTest&) = delete;
    CTraceHomeForTest& operator=(const CTraceHomeForTest&) = delete;

private:
    CTestTempFolder m_Home;
    bool m_bHad = false;
    std::string m_strOld;
};
