// Calls the bottom library.
int LowValue(void);
int KitValue(void) { return LowValue() + 1; }
