// The module trace object, set up when the module is loaded.
#include "docshare/common/pdcommon/PDTrace.h"

TRACE_MAP_ENTRY g_traceMapEntryZivArirad[] = {
    {PD_TRACE_FUNCTION, "Function", 0},
    {PD_TRACE_INFO, "Information", 1},
    {PD_TRACE_ERROR, "Error", 1},
    {0, nullptr, 0},
};

// Binds itself to its file as it is built; released when the module unloads.
CTraceObj2 g_traceObjZivArirad("ZivArirad", g_traceMapEntryZivArirad, "oxclient.log", 1);
