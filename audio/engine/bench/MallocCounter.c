/* Preloaded ahead of a program, counts its heap allocations; the program reads
 * the count through trvae_malloc_count(). Frees are not counted. */
#include <stdatomic.h>
#include <stddef.h>

/* Replaces the C allocation functions with wrappers that add one to a shared counter, then forward
   to glibc's __libc_ entry points. Calling those instead of malloc keeps a wrapper from
   re-entering itself. A request counts even if it then fails. */
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* p);

static atomic_ulong s_count;

static void count_one(void)
{
    /* Relaxed order is enough: no increment is lost between threads, and the count orders no other
       memory. */
    atomic_fetch_add_explicit(&s_count, 1, memory_order_relaxed);
}

unsigned long trvae_malloc_count(void)
{
    return atomic_load_explicit(&s_count, memory_order_relaxed);
}

void* malloc(size_t size)
{
    count_one();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    count_one();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    /* Every call counts as one, even if the block shrinks or stays in place. */
    count_one();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    count_one();
    void* p = __libc_memalign(alignment, size);
    /* On failure *out keeps its old value. */
    if (!p)
        return 12; /* ENOMEM */
    *out = p;
    return 0;
}

void free(void* p)
{
    __libc_free(p);
}
