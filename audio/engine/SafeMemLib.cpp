// Bounds-checked memory functions and their primitives.
#include "audio/engine/SafeMemLib.h"

#include <atomic>
#include <cstring>

namespace {

// Checks the arguments of copies and fills, reports a violation through one process-wide handler,
// and passes valid work to unchecked primitives. The handler runs on the calling thread before the
// error code is returned. It is held in an atomic, so it can be replaced while other threads
// report. The moves choose their direction by comparing addresses, which keeps overlapping areas
// intact, though memcpy_s itself refuses most overlap.
std::atomic<constraint_handler_t> s_currentHandler{safe_lib_default_constraint_handler};
std::atomic<constraint_handler_t> s_previousHandler{safe_lib_default_constraint_handler};

// Word loads and stores through memcpy: the compiler makes them single
// moves, without the aliasing a cast would bring.
inline uint32_t LoadWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, sizeof(w));
    return w;
}

inline void StoreWord(uint8_t* p, uint32_t w)
{
    std::memcpy(p, &w, sizeof(w));
}

inline uintptr_t Misalignment(const void* p)
{
    // The low two address bits are 0 exactly on a 4-byte boundary.
    return reinterpret_cast<uintptr_t>(p) & 3u;
}

// Overlap-safe element copy in blocks of 16, then singly.
template <class T>
void MoveInBlocks(T* dp, const T* sp, uint32_t len)
{
    if (dp == sp || len == 0)
        return;
    // With the destination lower, copying upward reads each source element before a write can
    // reach it. With the destination higher, the copy must run downward: moving elements 0-3 to
    // 2-5 upward would overwrite element 2 before it is read.
    if (dp < sp) {
        while (len >= 16) {
            for (int i = 0; i < 16; ++i)
                dp[i] = sp[i];
            dp += 16;
            sp += 16;
            len -= 16;
        }
        while (len--)
            *dp++ = *sp++;
    } else {
        dp += len;
        sp += len;
        while (len >= 16) {
            dp -= 16;
            sp -= 16;
            // The block itself must also run downward, because the areas may be fewer than 16
            // elements apart.
            for (int i = 15; i >= 0; --i)
                dp[i] = sp[i];
            len -= 16;
        }
        while (len--)
            *--dp = *--sp;
    }
}

}  // namespace

// Does nothing, so until a handler is installed a violation shows only in the return value.
void safe_lib_default_constraint_handler(const char* /*msg*/, void* /*ptr*/, int32_t /*error*/) {}

void safe_lib_ignore_handler(const char* /*msg*/, void* /*ptr*/, int32_t /*error*/) {}

// Passing the returned handler back in restores it. Null becomes the default handler, so the
// stored pointer is never null.
constraint_handler_t safe_lib_set_constraint_handler(constraint_handler_t handler)
{
    constraint_handler_t prev = s_currentHandler.load();
    s_previousHandler.store(prev);
    s_currentHandler.store(handler ? handler : safe_lib_default_constraint_handler);
    return prev;
}

void invoke_safe_lib_constraint_handler(const char* msg, void* ptr, int32_t error)
{
    // Loads the pointer once, so the handler tested is the one called even if another thread
    // replaces it in between.
    if (constraint_handler_t handler = s_currentHandler.load())
        handler(msg, ptr, error);
}

void mem_prim_set(void* dest, uint32_t len, uint8_t value)
{
    uint8_t* dp = static_cast<uint8_t*>(dest);
    // Single bytes lead up to a 4-byte boundary, words follow, and at most three bytes remain. Ten
    // bytes starting one past a boundary go as 3 bytes, one word and 3 bytes.
    while (len && Misalignment(dp)) {
        *dp++ = value;
        --len;
    }
    // Repeats the byte in all four places: 0xAB gives 0xABABABAB.
    const uint32_t word = 0x01010101u * value;
    while (len >= 4) {
        StoreWord(dp, word);
        dp += 4;
        len -= 4;
    }
    while (len--)
        *dp++ = value;
}

void mem_prim_set16(uint16_t* dp, uint32_t len, uint16_t value)
{
    while (len--)
        *dp++ = value;
}

void mem_prim_set32(uint32_t* dp, uint32_t len, uint32_t value)
{
    while (len--)
        *dp++ = value;
}

void mem_prim_move(void* dest, const void* src, uint32_t len)
{
    uint8_t* dp = static_cast<uint8_t*>(dest);
    const uint8_t* sp = static_cast<const uint8_t*>(src);
    if (dp == sp || len == 0)
        return;
    // Word copying needs equal misalignment, since then aligning one pointer aligns the other. The
    // areas are then also a multiple of 4 bytes apart, so a stored word never partly covers the
    // one just loaded. Otherwise everything goes byte by byte.
    const bool bWords = Misalignment(dp) == Misalignment(sp);
    if (dp < sp) {
        if (bWords) {
            while (len && Misalignment(dp)) {
                *dp++ = *sp++;
                --len;
            }
            while (len >= 4) {
                StoreWord(dp, LoadWord(sp));
                dp += 4;
                sp += 4;
                len -= 4;
            }
        }
        while (len--)
            *dp++ = *sp++;
    } else {
        dp += len;
        sp += len;
        if (bWords) {
            // Going down, dp is one past the last byte, so it is the end of the area that is
            // brought to a boundary.
            while (len && Misalignment(dp)) {
                *--dp = *--sp;
                --len;
            }
            while (len >= 4) {
                dp -= 4;
                sp -= 4;
                StoreWord(dp, LoadWord(sp));
                len -= 4;
            }
        }
        while (len--)
            *--dp = *--sp;
    }
}

void mem_prim_move8(uint8_t* dest, const uint8_t* src, uint32_t len)
{
    MoveInBlocks(dest, src, len);
}

void mem_prim_move16(uint16_t* dp, const uint16_t* sp, uint32_t len)
{
    MoveInBlocks(dp, sp, len);
}

void mem_prim_move32(uint32_t* dp, const uint32_t* sp, uint32_t len)
{
    MoveInBlocks(dp, sp, len);
}

// The first three checks return with dest untouched, because the pointer or its size cannot be
// relied on for clearing. Violations found later zero all dmax bytes as well.
int32_t memcpy_s(void* dest, uint32_t dmax, const void* src, uint32_t smax)
{
    if (!dest) {
        invoke_safe_lib_constraint_handler("memcpy_s: dest is NULL", nullptr, ESNULLP);
        return ESNULLP;
    }
    if (dmax == 0) {
        invoke_safe_lib_constraint_handler("memcpy_s: dmax is 0", nullptr, ESZEROL);
        return ESZEROL;
    }
    if (dmax > RSIZE_MAX_MEM) {
        invoke_safe_lib_constraint_handler("memcpy_s: dmax exceeds max", nullptr, ESLEMAX);
        return ESLEMAX;
    }

    const char* msg = nullptr;
    int32_t error = 0;
    const uintptr_t d = reinterpret_cast<uintptr_t>(dest);
    const uintptr_t s = reinterpret_cast<uintptr_t>(src);
    // Tested before src, so a null source with smax 0 reports ESZEROL and not ESNULLP.
    if (smax == 0) {
        msg = "memcpy_s: smax is 0";
        error = ESZEROL;
    } else if (smax > dmax) {
        msg = "memcpy_s: smax exceeds dmax";
        error = ESLEMAX;
    } else if (!src) {
        msg = "memcpy_s: src is NULL";
        error = ESNULLP;
    } else if ((d > s && d < s + smax) || (s > d && s < d + dmax)) {
        // The source is checked against the whole dmax range, not just the bytes to be written:
        // dest 100, dmax 50, src 120 and smax 10 is refused. Equal addresses pass, and the move
        // then returns at once.
        msg = "memcpy_s: overlap undefined";
        error = ESOVRLP;
    }
    if (error) {
        // Clearing comes before the report, so dest is already zero when the handler runs. In an
        // overlap this also zeroes the source bytes inside dest.
        mem_prim_set(dest, dmax, 0);
        invoke_safe_lib_constraint_handler(msg, nullptr, error);
        return error;
    }
    mem_prim_move(dest, src, smax);
    return 0;
}

int32_t memset_s(void* dest, uint32_t len, uint8_t value)
{
    if (!dest) {
        invoke_safe_lib_constraint_handler("memset_s: dest is null", nullptr, ESNULLP);
        return ESNULLP;
    }
    if (len == 0) {
        invoke_safe_lib_constraint_handler("memset_s: len is 0", nullptr, ESZEROL);
        return ESZEROL;
    }
    if (len > RSIZE_MAX_MEM) {
        invoke_safe_lib_constraint_handler("memset_s: len exceeds max", nullptr, ESLEMAX);
        return ESLEMAX;
    }
    mem_prim_set(dest, len, value);
    return 0;
}

uint32_t strnlen_s(const char* dest, uint32_t dmax)
{
    // Null counts as an empty string and is not reported, unlike a dmax of 0.
    if (!dest)
        return 0;
    if (dmax == 0) {
        invoke_safe_lib_constraint_handler("strnlen_s: dmax is 0", nullptr, ESZEROL);
        return 0;
    }
    uint32_t count = 0;
    // The bound is tested before the byte, so dest[dmax] is never read; without a terminator the
    // result is dmax.
    while (count < dmax && dest[count])
        ++count;
    return count;
}
