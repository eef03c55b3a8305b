// The codec library's trace object.
#include "audio/codecs/TrvAECodecTrace.h"

#include <dlfcn.h>

#include <string>

#include "video/platform/MvxUtil.h"

CTrvAECodecTrace* CTrvAECodecTrace::instance()
{
    // Built once under the compiler's guard, so two first callers cannot race.
    static CTrvAECodecTrace* const s_ptrace = new CTrvAECodecTrace();
    return s_ptrace;
}

CTrvAECodecTrace::CTrvAECodecTrace()
    : m_hTraceHandle(nullptr),
      m_fpDebugTrace(nullptr),
      m_fpInfoTrace(nullptr),
      m_fpWarnTrace(nullptr),
      m_fpErrorTrace(nullptr),
      m_nTraceLevel(TRVAE_CODEC_TRACE_INFO)
{
    // The trace library stands beside the library that carries this code.
    // Whether it is there is decided once; without it lines are dropped and
    // nothing is written anywhere else.
    std::string path;
    GetModulePathName(path);
    path += "libtrvtrace.so";
    m_hTraceHandle = dlopen(path.c_str(), RTLD_LAZY);
    if (!m_hTraceHandle)
        return;
    m_fpDebugTrace = reinterpret_cast<CM_TRV_TRACE2>(dlsym(m_hTraceHandle, "TRVDEBUG2"));
    m_fpInfoTrace = reinterpret_cast<CM_TRV_TRACE2>(dlsym(m_hTraceHandle, "TRVINFO2"));
    m_fpWarnTrace = reinterpret_cast<CM_TRV_TRACE2>(dlsym(m_hTraceHandle, "TRVWARN2"));
    m_fpErrorTrace = reinterpret_cast<CM_TRV_TRACE2>(dlsym(m_hTraceHandle, "TRVERROR2"));
}

CTrvAECodecTrace::~CTrvAECodecTrace()
{
    m_fpDebugTrace = m_fpInfoTrace = m_fpWarnTrace = m_fpErrorTrace = nullptr;
    if (m_hTraceHandle)
        dlclose(m_hTraceHandle);
    m_hTraceHandle = nullptr;
}

bool CTrvAECodecTrace::SetTraceLevel(int nLevel)
{
    m_nTraceLevel.store(nLevel < 0 ? TRVAE_CODEC_TRACE_INFO : nLevel, std::memory_order_relaxed);
    return true;
}

void CTrvAECodecTrace::trace_string(uint32_t dwMask, const char* lpsz)
{
    CM_TRV_TRACE2 entry;
    switch (dwMask) {
    case TRVAE_CODEC_TRACE_ERROR:
        entry = m_fpErrorTrace;
        break;
    case TRVAE_CODEC_TRACE_WARNING:
        entry = m_fpWarnTrace;
        break;
    default:
        entry = m_fpInfoTrace;
        break;
    }
    // The line is an argument behind a fixed format, never a format itself.
    if (entry && lpsz)
        entry("[TrvAECodec]", "%s", lpsz);
}

const char* CTrvAECodecTrace::Prefix(int level)
{
    static const char* const kPrefixes[] = {"AE_CODEC Error: ", "AE_CODEC Warning: ", "AE_CODEC Info: ",
                                            "AE_CODEC debug: ", "AE_CODEC State: "};
    return level >= 0 && level <= TRVAE_CODEC_TRACE_STATE ? kPrefixes[level] : "";
}
