// One pause of a recording as it crosses the audio converter's interface.
#pragma once

#include "toolkit/CmDef.h"

// From t1 to t2, milliseconds on the recording's time line.
struct _time_span_t
{
    DWORD t1;
    DWORD t2;
};
