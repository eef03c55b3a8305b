// The framework's clock, which the engine and every module get when they
// are loaded (their optional entry point RVNSetClock): in converter mode a
// stepped clock that drives itself on the main loop, so that the recording
// plays as fast as it is drawn and encoded and each picture shows its own
// time; else the wall clock.
#pragma once

#include "player/framework/rvn_clock.h"

IRVNClock& RVNFrameworkClock();
