// The shared-data memory table: entries named by index + 1, a free list that
// hands the most recently freed entry out first, one lock over everything.
#include "docshare/common/pdcommon/OXMemory.h"

#include "docshare/common/pdcommon/PDTrace.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr uint32_t kGrowBy = 256;
constexpr DWORD kLargestBuffer = 10000000;

struct MemFileItem {
    uint32_t handle;
    uint8_t* buf;
    uint32_t size;
    // References while in use; the next free index while free.
    int32_t ref;
};

MemFileItem* g_mem_table = nullptr;
uint32_t g_mem_table_max = 0;
uint32_t g_mem_table_unused = kNoEntry;
// Set by the first allocation; the lock itself needs no making, so a second
// thread never sees a table without its lock.
std::atomic<bool> g_bMemInitialized{false};
std::mutex g_hMutex;

void Trace(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* lpszFormat, ...)
{
    char achLine[512];
    va_list args;
    va_start(args, lpszFormat);
    std::vsnprintf(achLine, sizeof(achLine), lpszFormat, args);
    va_end(args);
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
}

void Init()
{
    g_bMemInitialized.store(true, std::memory_order_release);
}

bool IsInitialized()
{
    return g_bMemInitialized.load(std::memory_order_acquire);
}

void Lock()
{
    g_hMutex.lock();
}

void Unlock()
{
    g_hMutex.unlock();
}

// Lock and Unlock around a scope.
struct TableLock {
    TableLock() { Lock(); }
    ~TableLock() { Unlock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// With the table locked.
MemFileItem* GetFileItem(OXMemHandle mem_handle)
{
    if (mem_handle == 0 || mem_handle > g_mem_table_max) {
        Trace("::GetFileItem, handle > max; handle=%u, max=%u", unsigned(mem_handle), unsigned(g_mem_table_max));
        return nullptr;
    }
    MemFileItem* p = &g_mem_table[mem_handle - 1];
    if (!p->buf) {
        Trace("::GetFileItem, buf=null; handle=%u", unsigned(mem_handle));
        return nullptr;
    }
    if (p->ref <= 0) {
        Trace("::GetFileItem, ref incorrect; handle=%u, ref=%d", unsigned(mem_handle), int(p->ref));
        return nullptr;
    }
    return p;
}

void PushFree(uint32_t i)
{
    g_mem_table[i].ref = int32_t(g_mem_table_unused);
    g_mem_table_unused = i;
}

bool Grow()
{
    const uint64_t nNew = uint64_t(g_mem_table_max) + kGrowBy;
    if (nNew >= kNoEntry)
        return false;
    auto* p = static_cast<MemFileItem*>(std::realloc(g_mem_table, size_t(nNew) * sizeof(MemFileItem)));
    if (!p)
        return false;
    g_mem_table = p;
    for (uint32_t i = g_mem_table_max; i < uint32_t(nNew); ++i) {
        g_mem_table[i] = {i, nullptr, 0, 0};
        PushFree(i);
    }
    g_mem_table_max = uint32_t(nNew);
    return true;
}

// The frame of every call on a handle: the table must exist and the handle
// name an entry in use; f runs on it with the table locked.
template <typename F>
int WithItem(const char* lpszName, OXMemHandle mem_handle, F f)
{
    if (!IsInitialized()) {
        Trace("::%s, not init yet.", lpszName);
        return OXMEM_NOT_INITIALISED;
    }
    const TableLock lock;
    MemFileItem* p = GetFileItem(mem_handle);
    if (!p)
        return OXMEM_UNKNOWN_HANDLE;
    return f(*p);
}

int Transfer(const char* lpszName, OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength,
             bool bRead)
{
    return WithItem(lpszName, mem_handle, [&](MemFileItem& item) {
        const DWORD nLength = dwLength ? *dwLength : 0;
        if (!dwLength || uint64_t(dwOffset) + nLength > item.size || (nLength && !lpHeader)) {
            Trace("::%s, length incorrect; handle=%u, dwOffset=%u, dwLength=%u, size=%u", lpszName,
                  unsigned(mem_handle), unsigned(dwOffset), unsigned(nLength), unsigned(item.size));
            return OXMEM_OUT_OF_RANGE;
        }
        if (nLength) {
            if (bRead)
                std::memcpy(lpHeader, item.buf + dwOffset, nLength);
            else
                std::memcpy(item.buf + dwOffset, lpHeader, nLength);
        }
        return OXMEM_OK;
    });
}

// The table goes with the library once no block is in use any more (a block
// still held is a leak of its holder and stays visible as one); a call after
// that finds no entry.
struct FreeTableAtUnload {
    ~FreeTableAtUnload()
    {
        const TableLock lock;
        for (uint32_t i = 0; i < g_mem_table_max; ++i) {
            if (g_mem_table[i].buf)
                return;
        }
        std::free(g_mem_table);
        g_mem_table = nullptr;
        g_mem_table_max = 0;
        g_mem_table_unused = kNoEntry;
    }
} s_freeTableAtUnload;

}  // namespace

int OXMemoryAlloc(DWORD dwSize, OXMemHandle* mem_handle)
{
    if (dwSize < 1 || dwSize > kLargestBuffer || !mem_handle) {
        Trace("::OXMemoryAlloc, invalid param, size=%u, mem_handle=0x%" PRIxPTR, unsigned(dwSize),
              reinterpret_cast<uintptr_t>(mem_handle));
        return OXMEM_INVALID_ARGUMENT;
    }
    if (!IsInitialized())
        Init();
    const TableLock lock;
    if (g_mem_table_unused == kNoEntry && !Grow()) {
        Trace("::OXMemoryAlloc, realloc table failed");
        return OXMEM_NO_MEMORY;
    }
    const uint32_t i = g_mem_table_unused;
    MemFileItem& item = g_mem_table[i];
    g_mem_table_unused = uint32_t(item.ref);
    item.buf = static_cast<uint8_t*>(std::calloc(dwSize, 1));
    if (!item.buf) {
        PushFree(i);
        Trace("::OXMemoryAlloc, alloc memory failed");
        return OXMEM_NO_MEMORY;
    }
    item.ref = 1;
    item.size = dwSize;
    *mem_handle = item.handle + 1;
    return OXMEM_OK;
}

int OXMemoryAddRef(OXMemHandle mem_handle)
{
    return WithItem("OXMemoryAddRef", mem_handle, [](MemFileItem& item) {
        ++item.ref;
        return OXMEM_OK;
    });
}

int OXMemoryRelease(OXMemHandle mem_handle)
{
    return WithItem("OXMemoryRelease", mem_handle, [](MemFileItem& item) {
        if (--item.ref == 0) {
            std::free(item.buf);
            item.buf = nullptr;
            item.size = 0;
            PushFree(item.handle);
        }
        return OXMEM_OK;
    });
}

int OXMemoryGetSize(OXMemHandle mem_handle, DWORD* dwSize)
{
    return WithItem("OXMemoryGetSize", mem_handle, [dwSize](MemFileItem& item) {
        if (dwSize)
            *dwSize = item.size;
        return OXMEM_OK;
    });
}

int OXMemoryRead(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength)
{
    return Transfer("OXMemoryRead", mem_handle, dwOffset, lpHeader, dwLength, true);
}

int OXMemoryWrite(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength)
{
    return Transfer("OXMemoryWrite", mem_handle, dwOffset, lpHeader, dwLength, false);
}
