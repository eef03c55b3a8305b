// A cached bitmap made ready for a drawing callback, shared by the
// receivers of the drawing orders and of the key-frame stream.
#pragma once

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/util/AsCacheItems.h"

#include <cstdint>

namespace appshare {

constexpr uint8_t kMaxBitsPerPixel = 32;

// How the stored bytes of a raw entry must match its rows: exactly, or at
// least (the bytes past the rows are never read).
enum class TsRawRows { kExact, kAtLeast };

// One cached bitmap ready to draw: the entry's bytes in place, or an image
// decoded from them that is released with the object.
class DecodedBitmap {
public:
    DecodedBitmap() = default;
    DecodedBitmap(const DecodedBitmap&) = delete;
    DecodedBitmap& operator=(const DecodedBitmap&) = delete;
    ~DecodedBitmap() { Release(); }

    // False when the entry cannot be drawn: stored raw bytes that do not
    // match its rows as rawRows asks, a coded picture past 8192 x 8192 x 4
    // bytes (a raw one is drawn at any size its bytes hold), a stream that
    // does not decode to the entry's picture, or a coding this order does
    // not take (asserted). Each false counts in TShUndrawableBitmaps, as does
    // a JPEG that decoded past corrupt data (drawn as it decoded).
    bool Decode(tagTSBitmapCacheStruct* pEntry, bool bAllowDlc, TsRawRows rawRows = TsRawRows::kExact);

    uint8_t* Data() const { return m_pData; }
    // JPEG images carry direct colour: no colour table goes with them.
    bool IsJpeg() const { return m_bJpeg; }

private:
    bool DecodeEntry(tagTSBitmapCacheStruct* pEntry, bool bAllowDlc, TsRawRows rawRows, bool* pbCorrupt);
    void Release();

    uint8_t* m_pData = nullptr;
    uint8_t* m_pOwned = nullptr;
    bool m_bDlc = false;
    bool m_bJpeg = false;
};

// How many cached bitmaps could not be drawn (or not whole) since the
// process started
// (process-wide, as the receivers' caches are used one call at a time): an
// owner compares it before and after handing over a package to learn that
// the package held something that cannot be shown.
uint32_t TShUndrawableBitmaps();

}  // namespace appshare
