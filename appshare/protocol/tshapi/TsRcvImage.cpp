// Cached bitmaps made ready to draw: raw rows in place, JPEG, zip and DLC
// decoded into images of exactly the entry's picture.
#include "appshare/protocol/tshapi/TsRcvImage.h"

#include "appshare/protocol/tshapi/TsGlobalCtrl.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"

namespace appshare {

namespace {

uint32_t g_nUndrawable = 0;

}  // namespace

uint32_t TShUndrawableBitmaps()
{
    return g_nUndrawable;
}

bool DecodedBitmap::Decode(tagTSBitmapCacheStruct* pEntry, bool bAllowDlc, TsRawRows rawRows)
{
    bool bCorrupt = false;
    const bool bDrawable = DecodeEntry(pEntry, bAllowDlc, rawRows, &bCorrupt);
    // A JPEG read past corrupt data is drawn as it decoded, and counted.
    if (!bDrawable || bCorrupt)
        ++g_nUndrawable;
    return bDrawable;
}

bool DecodedBitmap::DecodeEntry(tagTSBitmapCacheStruct* pEntry, bool bAllowDlc, TsRawRows rawRows,
                                bool* pbCorrupt)
{
    Release();
    const uint64_t expected = TSRowBytes(pEntry->bitmapWidth, pEntry->bitmapBitsPerPixel) * pEntry->bitmapHeight;
    if (pEntry->compressedFlag == kTSBitmapRaw) {
        // Raw rows are drawn where they are stored, whatever their size;
        // rows cut short never are, and longer bytes only where the order
        // takes them.
        if (pEntry->bitmapSize < expected || (rawRows == TsRawRows::kExact && pEntry->bitmapSize != expected))
            return false;
        m_pData = pEntry->bitmapData();
        return true;
    }
    // A coding this receiver does not decode is asserted whatever size the
    // entry claims.
    const uint8_t kind = pEntry->compressedFlag;
    if (kind != kTSBitmapJpeg && kind != kTSBitmapZip && (kind != kTSBitmapDlc || !bAllowDlc)) {
        TSH_ASSERT("0");
        return false;
    }
    // Coded pictures past 8192 x 8192 x 4 bytes are never decoded: a few
    // bytes of stream must not ask for gigabytes.
    if (expected > kTsMaxBitmapBytes)
        return false;
    if (kind == kTSBitmapJpeg) {
        uint32_t width = 0, height = 0;
        m_pOwned = JpegDecompressBitmap(pEntry->bitmapData(), pEntry->bitmapSize, pEntry->bitmapBitsPerPixel,
                                        &width, &height, pbCorrupt);
        m_bDlc = false;
        if (m_pOwned && (width != pEntry->bitmapWidth || height != pEntry->bitmapHeight))
            Release();
        m_pData = m_pOwned;
        m_bJpeg = m_pData != nullptr;
        return m_pData != nullptr;
    }
    if (kind == kTSBitmapZip) {
        m_pOwned = ZipDecompress(pEntry->bitmapData(), pEntry->bitmapSize, uint32_t(expected));
        m_pData = m_pOwned;
        return m_pData != nullptr;
    }
    // The codec decodes a stream at its own size whatever it is told: a
    // stream of another picture than the entry's is not drawn (its rows
    // would be read past their end).
    uint32_t width = ~0u, height = ~0u;
    DLCGetInfoFromCompressedBitStream(pEntry->bitmapData(), pEntry->bitmapSize, &width, &height, nullptr, nullptr);
    if (width != pEntry->bitmapWidth || height != pEntry->bitmapHeight)
        return false;
    m_pOwned = DLCDecompress(pEntry->bitmapData(), pEntry->bitmapSize, uint32_t(expected),
                             int(g_GlobalCtrl.m_bShowLossless), int(g_GlobalCtrl.m_bShowLossy), pEntry->bitmapWidth,
                             pEntry->bitmapHeight);
    m_bDlc = true;
    m_pData = m_pOwned;
    return m_pData != nullptr;
}

void DecodedBitmap::Release()
{
    if (m_pOwned) {
        if (m_bDlc)
            DLCFree(m_pOwned);
        else
            TShFreeMem(m_pOwned);
    }
    m_pOwned = nullptr;
    m_pData = nullptr;
    m_bDlc = false;
    m_bJpeg = false;
}

}  // namespace appshare
