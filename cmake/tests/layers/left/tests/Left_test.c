/*
 * Exits with 0 if LeftValue, declared through LeftDouble.h, gives 2.
 */
#include "left/tests/LeftDouble.h"
#include "helpers/Paths.h"
int main(void) { return LeftValue() == 2 ? 0 : 1; }
