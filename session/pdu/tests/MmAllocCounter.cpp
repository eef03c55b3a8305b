// The test program's global operator new and delete, counting per thread.
#include "session/pdu/tests/MmAllocCounter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "toolkit/CmTrace.h"

namespace {

// Routes the global operator new and delete to malloc and free, and counts a thread's requests
// while at least one MmAllocCounter is alive on it. The three values are thread_local and shared
// by all counters of a thread, so no lock is needed and other threads do not show.
// MmTraceSwitchedOff changes the trace by pointing an environment variable at a temporary home and
// reading the configuration again, and its destructor reverses this.
thread_local int t_active = 0;
thread_local size_t t_count = 0;
thread_local size_t t_largest = 0;

void* Allocate(size_t aSize, bool aThrow)
{
    // Counted before malloc, so a request that fails counts too.
    if (t_active > 0) {
        ++t_count;
        if (aSize > t_largest)
            t_largest = aSize;
    }
    // malloc(0) may return null, but operator new must not, so an empty request takes one byte.
    void* p = std::malloc(aSize == 0 ? 1 : aSize);
    if (!p && aThrow)
        throw std::bad_alloc();
    return p;
}

}  // namespace

MmAllocCounter::MmAllocCounter()
{
    // Only the outermost counter resets the values; one created inside it after three allocations
    // starts at 3.
    if (t_active++ == 0) {
        t_count = 0;
        t_largest = 0;
    }
}

MmAllocCounter::~MmAllocCounter() { --t_active; }

size_t MmAllocCounter::Count() const { return t_count; }

size_t MmAllocCounter::Largest() const { return t_largest; }

MmTraceSwitchedOff::MmTraceSwitchedOff()
{
    const char* old = std::getenv("TORVA_VDQ_HOME");
    m_hadHome = old != nullptr;
    // Copied, because the setenv below may invalidate the pointer from getenv.
    if (old)
        m_oldHome = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / "mmpdutrace.XXXXXX").string();
    // mkdtemp replaces the X's in place. If it fails, m_dir stays empty and the environment is
    // unchanged.
    if (!mkdtemp(&tmpl[0]))
        return;
    m_dir = tmpl;
    std::filesystem::create_directories(m_dir + "/conf");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // read_config.
    std::ofstream(m_dir + "/conf/torva.cfg") << "[Trace]\nEnable=0\n";
    setenv("TORVA_VDQ_HOME", m_dir.c_str(), 1);
    CCmT120Trace::instance()->read_config();
}

MmTraceSwitchedOff::~MmTraceSwitchedOff()
{
    if (m_hadHome)
        setenv("TORVA_VDQ_HOME", m_oldHome.c_str(), 1);
    else
        unsetenv("TORVA_VDQ_HOME");
    // The variable must be restored first, or the trace would read the temporary configuration
    // again.
    CCmT120Trace::instance()->read_config();
    if (!m_dir.empty()) {
        std::error_code ec;
        // The error_code form reports a failure without throwing from the destructor.
        std::filesystem::remove_all(m_dir, ec);
    }
}

void* operator new(size_t aSize) { return Allocate(aSize, true); }
void* operator new[](size_t aSize) { return Allocate(aSize, true); }
void* operator new(size_t aSize, const std::nothrow_t&) noexcept { return Allocate(aSize, false); }
void* operator new[](size_t aSize, const std::nothrow_t&) noexcept { return Allocate(aSize, false); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
