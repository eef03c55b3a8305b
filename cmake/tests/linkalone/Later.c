// Calls the bottom library.
int LowValue(void);
int LaterValue(void) { return LowValue() + 1; }
