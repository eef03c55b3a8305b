// What the recording trace double keeps of each call into the trace library,
// and the functions through which tests read it back.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One call as the double saw it; every text is cut to fit and terminated.
struct TrvTraceRecord
{
    char entry[16];   // "ERROR", "WARN", "INFO", "DEBUG" or "RAW"
    char module[32];  // module argument
    char format[16];  // format argument ("" for RAW)
    char text[2048];  // the formatted line
    int level;        // RAW's level and flags arguments (0 for the others)
    int flags;
};
typedef struct TrvTraceRecord TrvTraceRecord;

void TrvTraceDouble_Clear(void);
int TrvTraceDouble_Count(void);
// 0 and the record copied to *out, or -1 when i is out of range (or out is null).
int TrvTraceDouble_Get(int i, TrvTraceRecord* out);

#ifdef __cplusplus
}
#endif
