/*
 * Adds 2 to LowValue's 1, giving 3; Right.h lacks LowValue's declaration.
 */
#include "right/Right.h"
#include "low/Low.h"
LowInt RightValue(void) { return LowValue() + 2; }
