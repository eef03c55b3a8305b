// The reader's elapsed-time clock that leaves out one pause, process-wide.
#pragma once

#include <cstdint>

namespace rvnarm {

// Tick when the pause began (0: none) and when it ended (0: still paused).
extern uint32_t g_dwPauseTick;
extern uint32_t g_dwResumeTick;

void PauseTimeTick();
void ResumeTimeTick();
// Milliseconds since dwStart, less the part of the pause in between.
uint32_t CalcTimeElapse(uint32_t dwStart);

// The clock the three read; GetTickCount unless a test injects one (null
// restores it).
void SetClockTickSource(uint32_t (*pfnTick)());

}  // namespace rvnarm
