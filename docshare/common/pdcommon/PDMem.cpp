// The module heap over the C heap, and the variant value functions.
#include "docshare/common/pdcommon/PDMem.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kPDLargestAlloc = 0x7FFFFFFF;

}  // namespace

// A program may define this to refuse requests of the module heap (the
// tree's no-memory test helper does); without it every request that passes
// the size test reaches the C heap.
extern "C" __attribute__((weak)) bool CmModuleHeapRequestFails();

void* PDAllocMem(DWORD dwSize)
{
    if (dwSize > kPDLargestAlloc)
        return nullptr;
    if (CmModuleHeapRequestFails && CmModuleHeapRequestFails())
        return nullptr;
    return std::malloc(dwSize);
}

void* PDAllocMem0(DWORD dwSize)
{
    void* p = PDAllocMem(dwSize);
    if (p)
        std::memset(p, 0, dwSize);
    return p;
}

void* PDReallocMem(void* p, DWORD dwSize)
{
    if (!p)
        return PDAllocMem(dwSize);
    return std::realloc(p, dwSize);
}

void* PDCalloc(size_t nCount, size_t nSize)
{
    return std::calloc(nCount, nSize);
}

void PDFreeMem(void* p)
{
    std::free(p);
}

void PDZeroMem(void* p, DWORD dwSize)
{
    if (p)
        std::memset(p, 0, dwSize);
}

bool PDWideBlockBytes(uint64_t nChars, DWORD* pdwBytes)
{
    if (!pdwBytes || nChars > kPDLargestAlloc / sizeof(wchar_t))
        return false;
    *pdwBytes = static_cast<DWORD>(nChars * sizeof(wchar_t));
    return true;
}

void PDVdDataInit(tagPDVdData& data)
{
    data.nSize = 0;
    data.pvVal = nullptr;
}

void PDVdDataClear(tagPDVdData& data)
{
    PDFreeMem(data.pvVal);
    PDVdDataInit(data);
}

bool PDVdDataCopy(tagPDVdData& dest, const tagPDVdData& src)
{
    if (!src.pvVal) {
        PDVdDataInit(dest);
        return true;
    }
    void* p = PDAllocMem(src.nSize);
    if (!p && src.nSize > 0) {
        PDVdDataInit(dest);
        return false;
    }
    if (src.nSize > 0)
        std::memcpy(p, src.pvVal, src.nSize);
    dest.nSize = src.nSize;
    dest.pvVal = p;
    return true;
}

tagPDStrA clonePDStrinA(const tagPDStrA& src)
{
    return assignPDStringA(src.pszVal, src.len);
}

tagPDStrW clonePDStringW(const tagPDStrW& src)
{
    tagPDStrW result = {0, nullptr};
    if (src.len <= 0 || !src.puszVal)
        return result;
    const DWORD dwBytes = (static_cast<DWORD>(src.len) + 1) * 2;
    if (static_cast<uint64_t>(src.len) + 1 > kPDLargestAlloc / 2)
        return result;
    auto* p = static_cast<uint16_t*>(PDAllocMem(dwBytes));
    if (!p)
        return result;
    std::memcpy(p, src.puszVal, static_cast<size_t>(src.len) * 2);
    p[src.len] = 0;
    result.len = src.len;
    result.puszVal = p;
    return result;
}

tagPDStrA assignPDStringA(const char* lpszText, int32_t n)
{
    tagPDStrA result = {0, nullptr};
    if (!lpszText || n <= 0)
        return result;
    auto* p = static_cast<char*>(PDAllocMem(static_cast<DWORD>(n) + 1));
    if (!p)
        return result;
    std::memcpy(p, lpszText, static_cast<size_t>(n));
    p[n] = '\0';
    result.len = n;
    result.pszVal = p;
    return result;
}

bool PDVariantOwnsData(int32_t nType)
{
    return nType == PD_VAR_TYPE_STRING || nType == PD_VAR_TYPE_VD_DATA || nType == PD_VAR_TYPE_USTRING ||
           nType == PD_VAR_TYPE_CUSTOM;
}

void PDVariantInit(tagPDVariantEx& var)
{
    var.type = PD_VAR_TYPE_EMPTY;
    std::memset(var.abRaw, 0, sizeof(var.abRaw));
}

void PDVariantClear(tagPDVariantEx& var)
{
    switch (var.type) {
    case PD_VAR_TYPE_STRING:
        PDFreeMem(var.straVal.pszVal);
        break;
    case PD_VAR_TYPE_USTRING:
        PDFreeMem(var.struVal.puszVal);
        break;
    case PD_VAR_TYPE_VD_DATA:
        PDVdDataClear(var.vdVal);
        break;
    case PD_VAR_TYPE_CUSTOM:
        PDFreeMem(var.custVal.val);
        break;
    default:
        break;
    }
    PDVariantInit(var);
}

bool PDVariantCopy(tagPDVariantEx& dest, const tagPDVariantEx& src)
{
    // A copy onto itself gives the value a block of its own like any other
    // copy; the block it held is left to whoever else holds it.
    dest.type = src.type;
    std::memcpy(dest.abRaw, src.abRaw, sizeof(dest.abRaw));
    switch (src.type) {
    case PD_VAR_TYPE_STRING:
        dest.straVal = clonePDStrinA(src.straVal);
        break;
    case PD_VAR_TYPE_USTRING:
        dest.struVal = clonePDStringW(src.struVal);
        break;
    case PD_VAR_TYPE_VD_DATA:
        if (!PDVdDataCopy(dest.vdVal, src.vdVal)) {
            PDVariantInit(dest);
            return false;
        }
        break;
    case PD_VAR_TYPE_CUSTOM:
    {
        void* p = nullptr;
        if (src.custVal.len > 0 && src.custVal.val) {
            p = PDAllocMem(static_cast<DWORD>(src.custVal.len));
            if (p)
                std::memcpy(p, src.custVal.val, static_cast<size_t>(src.custVal.len));
        }
        dest.custVal.val = p;
        break;
    }
    default:
        break;
    }
    return true;
}
