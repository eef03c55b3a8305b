// The clocks of page animation and frame output, replaceable so that tests
// are exact, and the pacing of the frames that animations and slide
// transitions hand to the recorder's RGB output: at most one every 200 ms
// while frames run, a forced frame always.
#pragma once

#include <sys/time.h>

#include <cstdint>

// The millisecond tick of the page timers (wraps at 32 bits); the system's
// monotonic clock unless replaced (null restores it).
typedef uint32_t (*PFN_PDTickCount)();
void PDSetTickCountSource(PFN_PDTickCount pfn);
uint32_t PDGetTickCount();

// The recording's play clock, ms of record time, as the player sets it
// while it plays and jumps (0 when nothing plays a recording).
void PDSetPlayTime(uint32_t dwTime);
uint32_t PDGetPlayTime();

// While set, the page timers' tick count reads that many ms back: an
// animation event applied after its time (a jump replaying a page's
// records, a page whose content came later) is applied as at its time.
void PDSetTickLag(uint32_t dwMilliseconds);

// The time of the last paced frame.
extern struct timeval g_last_sync_time;

// The time of day the pacing reads; gettimeofday unless replaced (null
// restores it).
typedef void (*PFN_PDTimeOfDay)(struct timeval* pNow);
void PDSetTimeOfDaySource(PFN_PDTimeOfDay pfn);

// The least time between paced frames (200 ms unless replaced; 0 paces
// nothing: every frame goes, as on a stepped clock, where the picture of an
// instant must show what was drawn by then).
void PDSetFramePacing(uint32_t dwMilliseconds);

// Sends the output's frame when forced (as a full frame) or when the pacing
// time or more has passed since the last paced one; a paced frame is
// followed by an empty frame notice and becomes the last one.
void DoSync4Record(int bForce);
// The same unforced, with the output's full-frame and auto-save flags off
// for the call.
void DoSyncRecord();
