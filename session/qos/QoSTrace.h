// Trace helpers of the QoS classes.
#pragma once

#include "toolkit/CmTrace.h"

// An assertion line with the expression written as the code states it
// ("file:line Assert failed: text"); the caller goes on.
#define QOS_ASSERT_TEXT(text) \
    CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << text)
