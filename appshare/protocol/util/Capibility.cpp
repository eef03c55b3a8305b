// Capability records between their wire and native forms.
#include "appshare/protocol/util/Capibility.h"

#include <new>

namespace appshare {

// Converts capability blocks in both directions by the same steps: read the system record, use its
// FontNum to check that the input holds all announced fonts, then convert record by record into a
// fresh block. The output size is written only on success, so a refused call leaves the caller's
// variable unchanged.
uint8_t* CreateNativeCapibility(const uint8_t* lpTShareCap, int32_t lSize, int32_t* plNativeSize)
{
    constexpr uint32_t kOSSize = OSCapibility::GetPDUSize();
    constexpr uint32_t kFontSize = FontCapibility::GetPDUSize();
    if (!lpTShareCap || lSize < int32_t(kOSSize))
        return nullptr;
    OSCapibility os{};
    os.SerializeFrom(lpTShareCap);
    // Two fonts need 31 + 2 * 78 = 187 bytes, so 186 is refused; bytes beyond the announced
    // records are ignored.
    if (uint32_t(lSize) < kOSSize + kFontSize * uint32_t(os.FontNum))
        return nullptr;
    const uint32_t nativeSize = kOSCapibilityNativeSize + kFontCapibilityNativeSize * os.FontNum;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[nativeSize]);
    if (!block)
        return nullptr;
    TSStoreAligned(os, block.get(), kOSCapibilityNativeSize);
    for (uint32_t i = 0; i < os.FontNum; ++i) {
        FontCapibility font{};
        font.SerializeFrom(lpTShareCap + kOSSize + kFontSize * i);
        TSStoreAligned(font, block.get() + kOSCapibilityNativeSize + kFontCapibilityNativeSize * i,
                       kFontCapibilityNativeSize);
    }
    if (plNativeSize)
        *plNativeSize = int32_t(nativeSize);
    return block.release();
}

uint8_t* CreateTShareCapibility(const uint8_t* lpNativeCap, int32_t lSize, int32_t* plTShareSize)
{
    if (!lpNativeCap || lSize < int32_t(kOSCapibilityNativeSize))
        return nullptr;
    const OSCapibility os = TSLoadAligned<OSCapibility>(lpNativeCap);
    if (uint32_t(lSize) < kOSCapibilityNativeSize + kFontCapibilityNativeSize * uint32_t(os.FontNum))
        return nullptr;
    // The native size is enough for the wire form because each wire record is shorter: two fonts
    // take 187 of 192 bytes. The unused tail stays zero.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size_t(lSize)]());
    if (!block)
        return nullptr;
    TSMemArchive ar(block.get(), uint32_t(lSize));
    os.SerializeTo(ar);
    for (uint32_t i = 0; i < os.FontNum; ++i)
        TSLoadAligned<FontCapibility>(lpNativeCap + kOSCapibilityNativeSize + kFontCapibilityNativeSize * i)
            .SerializeTo(ar);
    // This is the encoded length, not the allocated lSize.
    if (plTShareSize)
        *plTShareSize = int32_t(ar.dwBufferSize);
    return block.release();
}

}  // namespace appshare
