/*
 * RingBTwice returns here through RingAValue; RingBValue ends the chain, giving 2.
 */
#include "left/RingB.h"
#include "left/RingA.h"
#include "low/Low.h"
int RingBValue(void) { return LowValue(); }
int RingBTwice(void) { return RingAValue() + LowValue(); }
