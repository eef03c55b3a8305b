// Calls the bottom library.
int LowValue(void);
int GoodValue(void) { return LowValue() + 1; }
