// Byte order, the single-value cursors, the engine's memory and the write
// archive.
#include "appshare/protocol/tshapi/TsWire.h"

#include "appshare/protocol/tshapi/TsHooks.h"

#include <algorithm>
#include <cstdlib>

namespace appshare {

int g_nLittleEndian = 1;

int TSTestLittleEndian()
{
    // The low byte of the probe is 0xAA, so finding it first in memory means little-endian.
    const uint16_t probe = 0x55AA;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    g_nLittleEndian = first == 0xAA ? 1 : 0;
    return g_nLittleEndian;
}

void TSSwapByteOrder(void* lpData, uint32_t size)
{
    // On a big-endian machine this returns early until TSTestLittleEndian has run, since the flag
    // starts at 1.
    if (g_nLittleEndian || !lpData || size > 4)
        return;
    uint8_t* p = static_cast<uint8_t*>(lpData);
    std::reverse(p, p + size);
}

const uint8_t* TSReadStream(const uint8_t* src, void* dst, uint32_t size)
{
    std::memcpy(dst, src, size);
    TSSwapByteOrder(dst, size);
    return src + size;
}

uint8_t* TSWriteStream(uint8_t* dst, const void* src, uint32_t size)
{
    std::memcpy(dst, src, size);
    // The swap works on the copy in dst, so the caller's value stays unchanged.
    TSSwapByteOrder(dst, size);
    return dst + size;
}

uint8_t* TSWriteBYTE(uint8_t* dst, uint8_t value)
{
    dst[0] = value;
    return dst + 1;
}

uint8_t* TSWriteWORD(uint8_t* dst, uint16_t value)
{
    LeWrite16(dst, value);
    return dst + 2;
}

uint8_t* TSWriteDWORD(uint8_t* dst, uint32_t value)
{
    LeWrite32(dst, value);
    return dst + 4;
}

const uint8_t* TSReadBYTE(const uint8_t* src, uint8_t* dst)
{
    *dst = src[0];
    return src + 1;
}

const uint8_t* TSReadWORD(const uint8_t* src, uint16_t* dst)
{
    *dst = TSLoadWORD(src);
    return src + 2;
}

const uint8_t* TSReadDWORD(const uint8_t* src, uint32_t* dst)
{
    *dst = TSLoadDWORD(src);
    return src + 4;
}

namespace {

void* (*g_pfnAllocMem)(uint32_t) = nullptr;
void* (*g_pfnReallocMem)(void*, uint32_t) = nullptr;

}  // namespace

void TShPSetMemoryFunctions(void* (*pfnAlloc)(uint32_t), void* (*pfnRealloc)(void*, uint32_t))
{
    g_pfnAllocMem = pfnAlloc;
    g_pfnReallocMem = pfnRealloc;
}

void* TShAllocMem(uint32_t size)
{
    return g_pfnAllocMem ? g_pfnAllocMem(size) : std::malloc(size);
}

void TShFreeMem(void* lpMem)
{
    std::free(lpMem);
}

void* TShReallocMem(void* lpMem, uint32_t size)
{
    // With the C heap, a null lpMem allocates a new block, and a failed call leaves the old block
    // valid and still owned by the caller.
    return g_pfnReallocMem ? g_pfnReallocMem(lpMem, size) : std::realloc(lpMem, size);
}

// A null buffer gets capacity 0, so the first value with bytes in it is refused instead of being
// written through the null pointer.
TSMemArchive::TSMemArchive(uint8_t* buffer, uint32_t size, uint32_t)
    : lpBuffer(buffer), dwArchiveSize(buffer ? size : 0), dwBufferSize(0)
{
}

uint32_t TSMemArchive::SerializeTo(const void* lpDataBuffer, uint32_t dwDataBufferSize, int bSwap)
{
    if (m_bFull)
        return 0;
    // The sum is taken in 64 bits because it could wrap in 32: 10 bytes filled plus 0xFFFFFFFF
    // would become 9 and seem to fit.
    if (uint64_t(dwBufferSize) + dwDataBufferSize > dwArchiveSize || (!lpDataBuffer && dwDataBufferSize)) {
        m_bFull = true;
        TSH_ASSERT("0");
        return 0;
    }
    // An empty value is no failure: it answers 0 like a refusal, but leaves m_bFull unset. Callers
    // tell the two apart with IsFull.
    if (dwDataBufferSize == 0)
        return 0;
    uint8_t* dst = lpBuffer + dwBufferSize;
    std::memcpy(dst, lpDataBuffer, dwDataBufferSize);
    if (bSwap)
        TSSwapByteOrder(dst, dwDataBufferSize);
    dwBufferSize += dwDataBufferSize;
    return dwDataBufferSize;
}

}  // namespace appshare
