/*
 * Forwards to RingBValue, while RingB.c calls back into this unit.
 */
#include "left/RingA.h"
#include "left/RingB.h"
int RingAValue(void) { return RingBValue(); }
