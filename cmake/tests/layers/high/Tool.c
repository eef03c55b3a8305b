/*
 * Exits with 0 if HighValue gives 5, otherwise with 1.
 */
#include "high/High.h"
int main(void) { return HighValue() == 5 ? 0 : 1; }
