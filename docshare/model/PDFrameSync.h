// Pacing of the frames that animations and slide transitions hand to the
// recorder's RGB output: at most one every 200 ms while frames run, a forced
// frame always. The clock is replaceable so that tests are exact.
#pragma once

#include <sys/time.h>

// The time of the last paced frame.
extern struct timeval g_last_sync_time;

// The time of day the pacing reads; gettimeofday unless replaced (null
// restores it).
typedef void (*PFN_PDTimeOfDay)(struct timeval* pNow);
void PDSetTimeOfDaySource(PFN_PDTimeOfDay pfn);

// Sends the output's frame when forced (as a full frame) or when 200 ms or
// more have passed since the last paced one; a paced frame is followed by an
// empty frame notice and becomes the last one.
void DoSync4Record(int bForce);
// The same unforced, with the output's full-frame and auto-save flags off
// for the call.
void DoSyncRecord();
