#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"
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

// Runs the call that makeCall makes afresh each time with its first,
// second, ... allocation failing, each failure leaving errno ENOSPC, until
// one gives the trace line that begins with line: that line must carry the
// errno the failure left.
template <class MakeCall>
testing::AssertionResult TracesTheFailedAllocationsErrno(TrvTraceDoubleClient& trace, const std::string& line,
                                                         MakeCall&& makeCall)
{
    for (int64_t n = 0; n < 64; ++n) {
        auto call = makeCall();
        trace.Clear();
        CmFailOneAllocationAfter(n);
        CmSetFailureErrno(ENOSPC);
        try {
            call();
        } catch (const std::bad_alloc&) {
        }
        const bool bFailed = CmAllocationFailed();
        CmFailOneAllocationAfter(-1);
        if (!bFailed)
            break;
        if (trace.Contains(line))
            return trace.Contains(line + std::to_string(ENOSPC)) ? testing::AssertionSuccess()
                                                                 : testing::AssertionFailure() << line << "another errno";
    }
    return testing::AssertionFailure() << "no failure gave " << line;
}
