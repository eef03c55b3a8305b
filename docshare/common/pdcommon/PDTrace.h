// The module's named trace object "ZivArirad", whose lines go to the trace
// file "oxclient.log" of the base runtime's log folder.
#pragma once

#include "base/OXTrace.h"

#include <string>

// Levels of the module trace object.
constexpr uint32_t PD_TRACE_FUNCTION = 0;
constexpr uint32_t PD_TRACE_INFO = 1;
constexpr uint32_t PD_TRACE_ERROR = 2;

extern TRACE_MAP_ENTRY g_traceMapEntryZivArirad[];
extern CTraceObj2 g_traceObjZivArirad;

// An information line of the module trace object.
inline void PDTraceInfo(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}
inline void PDTraceInfo(const std::string& strLine)
{
    PDTraceInfo(strLine.c_str());
}
