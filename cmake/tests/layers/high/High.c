/*
 * Adds the left and right values, 2 + 3, giving 5.
 */
#include "high/High.h"
int HighValue(void) { return LeftValue() + RightValue(); }
