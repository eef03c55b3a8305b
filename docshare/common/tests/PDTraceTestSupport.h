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

// How often the line stands in a log read above, past its first nFrom
// bytes.
inline size_t PDTestCountLine(const std::string& log, const std::string& line, size_t nFrom = 0)
{
    const std::string hex = OXTestHex(line.data(), line.size());
    size_t n = 0;
    for (size_t at = log.find(hex, nFrom); at != std::string::npos; at = log.find(hex, at + 1))
        ++n;
    return n;
}
