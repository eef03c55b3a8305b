// Calls the bottom library.
int LowValue(void);
int BadValue(void) { return LowValue() + 1; }
