/*
 * Adds 1 to LowValue's 1, so LeftValue gives 2.
 */
#include "left/Left.h"
int LeftValue(void) { return LowValue() + 1; }
