// The bottom library.
int LowValue(void) { return 1; }
