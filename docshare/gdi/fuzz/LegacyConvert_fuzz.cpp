// The legacy bitmap and region conversions over arbitrary records: a region
// buffer of any size becomes a record of its whole rectangles; a bitmap of
// any depth, coding, table and bits (sizes kept small) becomes a DIB or
// nothing, never a read outside what it stores.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/PDLegacyConvert.h"
#include "docshare/object/PDResource.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char* HeapCopy(const uint8_t* data, size_t n)
{
    if (n == 0)
        return nullptr;
    auto* p = static_cast<unsigned char*>(PDAllocMem(DWORD(n)));
    if (p)
        std::memcpy(p, data, n);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    if (data[0] & 1) {
        CPDRegion region;
        region.SetPDRegionExtraData(HeapCopy(data + 1, size - 1), DWORD(size - 1));
        PDRegionRecord rec = PDRegiontoWindowsRegion(&region);
        if (!rec || PDRegionData(rec)->rdh.nCount != ((region.GetRectListBufferSize() / 16) & 0xFFFF))
            abort();
        return 0;
    }
    // Width and height up to 255, then bit count, coding, stored table size
    // and the rest as bits.
    tagPDBitmap r = {};
    r.BitmapWidth = data[1];
    r.BitmapHeight = data[2];
    r.BitmapBitCount = data[3];
    r.BitmapCompression = data[4];
    const size_t nTable = std::min<size_t>(data[5], size - 8);
    const size_t nBits = size - 8 - nTable;
    r.BitmapBitsSize = uint32_t(nBits) + (data[6] & 0x0F);
    CPDBitmap bitmap;
    bitmap.SetPDBitmapStru(r);
    bitmap.SetPDBitmapExtraData(HeapCopy(data + 8, nTable), DWORD(nTable), HeapCopy(data + 8 + nTable, nBits),
                                DWORD(nBits));
    PDDibPtr info;
    PDBitsPtr bits;
    const int ok = ConvertCPDBitmaptoBitmap(&bitmap, &info, &bits);
    PDDibPtr packed = PDBitmaptoWindowsBitmap(&bitmap);
    if (ok && (!info || !bits || info->bmiHeader.biWidth != r.BitmapWidth))
        abort();
    if (packed)
        (void)PDDibColorTable(packed.get());
    return 0;
}
