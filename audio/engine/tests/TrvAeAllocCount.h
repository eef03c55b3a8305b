// Counts the process's heap allocations: through the sanitizer allocator's
// hooks in a sanitized build, else through the malloc counter preloaded
// beside the program (bench/MallocCounter.c).
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRVAE_ALLOC_COUNT_HOOKS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

class TrvAeAllocCount
{
public:
    // False when this build has no way to count.
    static bool Available()
    {
#ifdef TRVAE_ALLOC_COUNT_HOOKS
        static const bool s_installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        return s_installed;
#else
        return Preloaded() != nullptr;
#endif
    }

    // Allocations so far; only differences mean anything.
    static uint64_t Count()
    {
#ifdef TRVAE_ALLOC_COUNT_HOOKS
        return Counter().load(std::memory_order_relaxed);
#else
        CountFn fn = Preloaded();
        return fn ? fn() : 0;
#endif
    }

    // Allocations made by the calling thread so far, where the hooks count
    // them (else those of the whole process): a thread of an earlier test
    // still ending cannot show up in it.
    static uint64_t CountOnThisThread()
    {
#ifdef TRVAE_ALLOC_COUNT_HOOKS
        return ThreadCounter();
#else
        return Count();
#endif
    }

    // Whether FreesOnThisThread counts (only through the hooks).
    static bool CountsFrees()
    {
#ifdef TRVAE_ALLOC_COUNT_HOOKS
        return Available();
#else
        return false;
#endif
    }

    // Blocks the calling thread gave back so far, where the hooks count them.
    static uint64_t FreesOnThisThread()
    {
#ifdef TRVAE_ALLOC_COUNT_HOOKS
        return ThreadFrees();
#else
        return 0;
#endif
    }

private:
#ifdef TRVAE_ALLOC_COUNT_HOOKS
    static std::atomic<uint64_t>& Counter()
    {
        static std::atomic<uint64_t> s_count{0};
        return s_count;
    }
    static uint64_t& ThreadCounter()
    {
        static thread_local uint64_t t_count = 0;
        return t_count;
    }
    static uint64_t& ThreadFrees()
    {
        static thread_local uint64_t t_frees = 0;
        return t_frees;
    }
    static void OnMalloc(const volatile void*, size_t)
    {
        Counter().fetch_add(1, std::memory_order_relaxed);
        ++ThreadCounter();
    }
    static void OnFree(const volatile void* p)
    {
        if (p)
            ++ThreadFrees();
    }
#else
    typedef unsigned long (*CountFn)(void);
    static CountFn Preloaded()
    {
        return reinterpret_cast<CountFn>(dlsym(RTLD_DEFAULT, "trvae_malloc_count"));
    }
#endif
};
