// Reopens a trace the thread manager's clean-up closed, for tests that start
// the toolkit anew.
#pragma once

#include "toolkit/CmTrace.h"

struct CCmT120TraceTestPeer
{
    static void Open(CCmT120Trace& aTrace) { aTrace.Open(); }
    // The toolkit's own trace.
    static void Reopen() { Open(*CCmT120Trace::instance()); }
};
