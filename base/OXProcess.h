// What the player modules know about their own process: the executable name,
// and the debugger hooks that do nothing on this platform.
#pragma once

#include "base/OXDef.h"

// The first element of the process's command line, read once and kept;
// empty when it cannot be read.
OX_C_EXPORT const char* getexecname();
OX_C_EXPORT void OutputDebugString();
OX_C_EXPORT void stophere();
