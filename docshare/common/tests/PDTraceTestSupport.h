// The module trace object's file (oxclient.log under the test program's
// private home) and the assertion log (oxlog.log) as text, deciphered with
// the tests' key by the base runtime's trace reader.
#pragma once

#include "base/tests/OXTestSupport.h"

#include <string>

inline std::string PDTestReadLog(const char* lpszName)
{
    std::string out;
    OXTestRun("python3 " + OXTestScript("trace_reader.py") + " " + OXTestHome() + "/logs/" + lpszName + " --key " +
                  kOXTestKeyHex + " --iv " + kOXTestIvHex,
              &out);
    return out;
}

inline std::string PDTestModuleTrace()
{
    return PDTestReadLog("oxclient.log");
}

inline std::string PDTestAssertionLog()
{
    return PDTestReadLog("oxlog.log");
}
