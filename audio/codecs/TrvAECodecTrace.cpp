// The codec library's trace object.
#include "audio/codecs/TrvAECodecTrace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "toolkit/CmConfig.h"
#include "video/platform/MvxUtil.h"

namespace {

// The notices of a trace library that cannot be used go to "trace.txt" in
// the home folder, appended, owner-only, and never through a link planted
// at its name; without the folder they are left out.
void WriteFallbackNotice(const char* format, ...)
{
    std::string path = get_torva_home_dir();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "trace.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n > 0) {
        const size_t len = static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1;
        // A notice that cannot be written is left out like one without its file.
        const ssize_t written = write(fd, line, len);
        (void)written;
    }
    close(fd);
}

const char* LoaderError()
{
    const char* error = dlerror();
    return error ? error : "";
}

}  // namespace

CTrvAECodecTrace* CTrvAECodecTrace::instance()
{
    // Built once under the compiler's guard, so two first callers cannot race,
    // in storage of its own: making it allocates nothing that can fail out of
    // the exported codec functions, and it is never torn down under a late line.
    alignas(CTrvAECodecTrace) static unsigned char s_storage[sizeof(CTrvAECodecTrace)];
    static CTrvAECodecTrace* const s_ptrace = new (s_storage) CTrvAECodecTrace();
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
    // Whether it is there is decided once; without it lines are dropped, and
    // only the notice of why reaches the fall-back file. Without memory to
    // name it, there is no trace library and no notice.
    try {
        OpenTraceLibrary();
    } catch (const std::bad_alloc&) {
        m_fpDebugTrace = m_fpInfoTrace = m_fpWarnTrace = m_fpErrorTrace = nullptr;
    }
}

void CTrvAECodecTrace::OpenTraceLibrary()
{
    std::string path;
    GetModulePathName(path);
    path += "libtrvtrace.so";
    m_hTraceHandle = dlopen(path.c_str(), RTLD_LAZY);
    if (!m_hTraceHandle) {
        WriteFallbackNotice("CTrvVitualPlayerTrace::CTrvVitualPlayerTrace ===> dlopen %s fail, %s\n", path.c_str(),
                            LoaderError());
        return;
    }
    dlerror();
    m_fpDebugTrace = reinterpret_cast<CM_TRV_TRACE2>(dlsym(m_hTraceHandle, "TRVDEBUG2"));
    if (!m_fpDebugTrace)
        WriteFallbackNotice("CTrvVitualPlayerTrace::CTrvVitualPlayerTrace ===> dlsym failed (TRVDEBUG2) , "
                            "dlerror = %s\n",
                            LoaderError());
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
