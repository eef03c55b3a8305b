// The module trace object's file (oxclient.log under the test program's
// private home) as text, deciphered with the tests' key by the base
// runtime's trace reader.
#pragma once

#include "base/tests/OXTestSupport.h"

#include <string>

inline std::string PDTestModuleTrace()
{
    std::string out;
    OXTestRun("python3 " + OXTestScript("trace_reader.py") + " " + OXTestHome() + "/logs/oxclient.log --key " +
                  kOXTestKeyHex + " --iv " + kOXTestIvHex,
              &out);
    return out;
}
