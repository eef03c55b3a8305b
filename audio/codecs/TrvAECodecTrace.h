// The codec library's trace: one process-wide object that hands finished
// lines to the optional outside trace library found beside the library that
// carries this code, and the levelled statements every codec function and
// adapter writes through. Without the trace library the lines are dropped.
#pragma once

#include <atomic>
#include <cstdint>

// Both number templates are seen here: the video engine's stands in its own
// namespace, so the toolkit's is the one named without a qualifier.
#include "toolkit/CmTrace.h"
#include "video/platform/MvxTrace.h"  // CTextFormator

// Bytes of the buffer one line is built in; the formatter keeps its last 64 free.
#define TRVAE_MAX_TRACE_LEN 1024

enum
{
    TRVAE_CODEC_TRACE_ERROR = 0,
    TRVAE_CODEC_TRACE_WARNING = 1,
    TRVAE_CODEC_TRACE_INFO = 2,
    TRVAE_CODEC_TRACE_DEBUG = 3,
    TRVAE_CODEC_TRACE_STATE = 4
};

class CTrvAECodecTrace
{
public:
    // Entry of the outside trace library: module tag, printf format, arguments.
    typedef int (*CM_TRV_TRACE2)(const char* module, const char* format, ...);

    // The instance, created on the first call from any thread; never destroyed.
    static CTrvAECodecTrace* instance();

    int GetTraceLevel() const { return m_nTraceLevel.load(std::memory_order_relaxed); }
    // Stores nLevel, or 2 for a negative one; returns true.
    bool SetTraceLevel(int nLevel);

    // Level 0 goes to the error entry, 1 to the warning entry, any other to
    // the info entry, as entry("[TrvAECodec]", "%s", lpsz); nothing when that
    // entry is missing.
    void trace_string(uint32_t dwMask, const char* lpsz);

    // The prefix of a line of that level ("AE_CODEC Error: " ...), "" above 4.
    static const char* Prefix(int level);

    ~CTrvAECodecTrace();
    CTrvAECodecTrace(const CTrvAECodecTrace&) = delete;
    CTrvAECodecTrace& operator=(const CTrvAECodecTrace&) = delete;

private:
    CTrvAECodecTrace();
    void OpenTraceLibrary();

    void* m_hTraceHandle;
    CM_TRV_TRACE2 m_fpDebugTrace;  // looked up, never called
    CM_TRV_TRACE2 m_fpInfoTrace;
    CM_TRV_TRACE2 m_fpWarnTrace;
    CM_TRV_TRACE2 m_fpErrorTrace;
    std::atomic<int> m_nTraceLevel;
};

// A line of the given level: the prefix, then the streamed text and values;
// nothing is formatted when the level is above the current one.
#define AECODEC_TRACE(level, str)                                                 \
    do {                                                                          \
        CTrvAECodecTrace* aecodec_trace_ = CTrvAECodecTrace::instance();          \
        if (aecodec_trace_->GetTraceLevel() >= (level)) {                         \
            char aecodec_buf_[TRVAE_MAX_TRACE_LEN];                               \
            CTextFormator aecodec_fmt_(aecodec_buf_, TRVAE_MAX_TRACE_LEN);        \
            aecodec_fmt_ << CTrvAECodecTrace::Prefix(level) << str;               \
            aecodec_trace_->trace_string((level), (char*)aecodec_fmt_);           \
        }                                                                         \
    } while (0)

#define AECODEC_ERROR_TRACE(str) AECODEC_TRACE(TRVAE_CODEC_TRACE_ERROR, str)
#define AECODEC_WARNING_TRACE(str) AECODEC_TRACE(TRVAE_CODEC_TRACE_WARNING, str)
#define AECODEC_INFO_TRACE(str) AECODEC_TRACE(TRVAE_CODEC_TRACE_INFO, str)
#define AECODEC_STATE_TRACE(str) AECODEC_TRACE(TRVAE_CODEC_TRACE_STATE, str)

// An adapter's line: its tag ("[Opus]:"), the text, and ",this=" with the
// adapter's address.
#define AECODEC_ADAPTER_TRACE(level, tag, str) AECODEC_TRACE(level, tag << str << ",this=" << (const void*)this)
