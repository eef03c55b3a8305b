// Trace statements of the RTP library: the engine's levelled trace with the
// library's "[MvxRtp]: " tag in front of every message.
#pragma once

#include "video/platform/MvxTrace.h"

#define MVX_RTP_TRACE_TAG "[MvxRtp]: "

#define MVX_RTP_ERROR_TRACE(str) MVX_ERROR_TRACE(MVX_RTP_TRACE_TAG << str)
#define MVX_RTP_WARNING_TRACE(str) MVX_WARNING_TRACE(MVX_RTP_TRACE_TAG << str)
#define MVX_RTP_INFO_TRACE(str) MVX_INFO_TRACE(MVX_RTP_TRACE_TAG << str)
#define MVX_RTP_STATE_TRACE(str) MVX_STATE_TRACE(MVX_RTP_TRACE_TAG << str)
