/*
 * Supplies the constant 1 on which the other values build.
 */
#include "low/Low.h"
int LowValue(void) { return 1; }
