// The DLC stream reader: header, the two parts by their modes, the merge of
// the lossless pixels over the lossy picture; and the codec's start, memory
// blocks, gzip functions and line conversions.
#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/dlc/DlcBlock.h"

#include "appshare/protocol/dlc/LosslessCompressor.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/xpeg/Xpeg.h"
#include "appshare/protocol/xpeg/XpegBuffers.h"
#include "common/BigEndian.h"
#include "common/LittleEndian.h"

#include <cstring>
#include <memory>
#include <new>

// Turns a DLC stream back into pixels. The decompress functions go through DecodeParts, which
// reads the header and then the parts the flags ask for, each by DecodePart into a 32-bit picture;
// where both exist, a lossless pixel equal to the header's special colour gives way to the lossy
// one. DLCInitialize must run before gzip parts can be read, since it fills this table, and
// without the function pointers the zip calls return null. A Block owns each buffer until
// release() hands the result to the caller.
DLCZipModule g_DLCZipModule = {};

namespace {

using Block = appshare::DlcBlock;

// Filled in two steps: ReadHeader sets the fields up to losslessSize, DecodeParts the lossy pair,
// which lies behind the lossless data.
struct Header {
    uint32_t total, special;
    uint32_t width, height;
    uint8_t colorBits;
    uint8_t losslessMode;
    uint32_t losslessSize;
    uint8_t lossyMode;
    uint32_t lossySize;
};

// The header up to the lossless part's size.
bool ReadHeader(const uint8_t* in, uint32_t size, Header* h)
{
    // With the 23 header bytes this asks for at least 24, so the reads at fixed offsets below stay
    // inside the input.
    if (!in || size < kDlcHeaderSize + 1)
        return false;
    h->total = LeRead32(in);
    // The stream states its own length; a cut input and one with bytes appended are both refused.
    if (h->total != size)
        return false;
    h->special = LeRead32(in + 4);
    h->width = LeRead16(in + 8);
    h->height = LeRead16(in + 10);
    h->colorBits = in[12];
    h->losslessMode = in[13];
    h->losslessSize = LeRead32(in + 14);
    return true;
}

// Whether a part that would be read runs past the input (bytes beyond the
// parts are not read; a part that is not read is not checked).
bool ReadPastInput(uint64_t end, uint32_t partSize, uint32_t uncompressedSize, uint32_t size)
{
    // The 64-bit sum cannot wrap for a partSize near 2^32. An empty part, or one above
    // uncompressedSize, is let through because DecodePart turns it down before reading a byte.
    return partSize && partSize <= uncompressedSize && end + partSize > size;
}

// A decoded part: width x height 32-bit pixels, lines 4 x width bytes apart.
// Null when the part is absent; *pFailed when the whole call must fail.
Block DecodePart(const Header& h, uint8_t mode, const uint8_t* part, uint32_t size, uint32_t uncompressedSize,
                 bool lossless, bool* pFailed)
{
    // Width and height come from 16-bit fields, so these 64-bit products cannot overflow, though
    // they can pass 32 bits, as 65535 x 65535 pixels of 4 bytes do.
    uint64_t pixels = uint64_t(h.width) * h.height;
    uint64_t picture32 = pixels * 4;
    // A null without *pFailed counts as an absent part, so the other part can still be shown.
    if (!size || size > uncompressedSize)
        return nullptr;
    switch (mode) {
    case kDlcXpeg: {
        // The xpeg header names its own size, big-endian after the version:
        // a picture of another size would be read past its end.
        if (size < 5 || BeRead16(part + 1) != h.width || BeRead16(part + 3) != h.height)
            return nullptr;
        uint32_t outSize = 0;
        Block out(DLCXpegDecompress(const_cast<uint8_t*>(part), size, &outSize));
        // The merge reads width x height pixels from this block, so a picture of another size is
        // dropped.
        return out && outSize == picture32 ? std::move(out) : nullptr;
    }
    case kDlcStored: {
        // Both bounds matter: size is at least the picture, so later reads stay inside the copied
        // bytes, and at most uncompressedSize (tested above), so the copy fits the block.
        if (picture32 > uncompressedSize || size < picture32)
            return nullptr;
        Block out = appshare::NewDlcBlock(uncompressedSize);
        if (!out) {
            *pFailed = true;
            return nullptr;
        }
        std::memcpy(out.get(), part, size);
        return out;
    }
    case kDlcGzip: {
        // The inflated data are 24-bit lines, so the checks use that size; output that ends before
        // the last line is complete makes the part absent.
        uint64_t picture24 = uint64_t(DlcLineBytes24(h.width)) * h.height;
        if (picture24 > uncompressedSize)
            return nullptr;
        uint32_t produced = 0;
        Block inflated(DlcZipInflate(part, size, uncompressedSize, &produced));
        if (!inflated || produced < picture24)
            return nullptr;
        Block out = appshare::NewDlcBlock(picture32);
        if (!out) {
            *pFailed = true;
            return nullptr;
        }
        // The fourth bytes, which the conversion leaves, are 0.
        std::memset(out.get(), 0, size_t(picture32));
        Convert24BitsTo32BitsColor(out.get(), inflated.get(), int(h.width), int(h.height));
        return out;
    }
    case kDlcLossless: {
        // This mode is accepted for the lossless part only; in the lossy part's place it counts as
        // absent.
        if (!lossless)
            return nullptr;
        Block out = appshare::NewDlcBlock(picture32);
        std::unique_ptr<appshare::CLosslessCompressor> coder(new (std::nothrow) appshare::CLosslessCompressor());
        uint32_t* pixelsOut = reinterpret_cast<uint32_t*>(out.get());
        // The order of the tests matters: both allocations are checked before their first use, and
        // the coder must be started before it decodes. A failure here ends the whole call, unlike
        // bad xpeg or gzip data.
        if (!out || !coder || !coder->StartDecompress(h.width, h.height, part, size) ||
            !coder->DecompressImage(h.width, h.height, h.width * 4, pixelsOut) || !coder->FinishDecompress()) {
            *pFailed = true;
            return nullptr;
        }
        return out;
    }
    default:
        return nullptr;
    }
}

// Both parts as the flags ask; false when the call fails.
bool DecodeParts(uint8_t* in, uint32_t size, uint32_t uncompressedSize, int bShowLossless, int bShowLossy,
                 Header* h, Block* lossless, Block* lossy)
{
    if (!ReadHeader(in, size, h))
        return false;
    bool failed = false;
    if (bShowLossless) {
        if (ReadPastInput(18, h->losslessSize, uncompressedSize, size))
            return false;
        *lossless = DecodePart(*h, h->losslessMode, in + 18, h->losslessSize, uncompressedSize, true, &failed);
    }
    // Without the lossy part, success depends on the lossless one alone, so a call with both flags
    // 0 fails.
    if (failed || !bShowLossy)
        return !failed && *lossless;
    // The lossy header follows the lossless part, read or not.
    if (uint64_t(h->losslessSize) + kDlcHeaderSize > size)
        return false;
    // With a losslessSize of 100 the lossy mode is byte 118, its size bytes 119 to 122, and its
    // data start at 123.
    const uint8_t* header = in + 18 + h->losslessSize;
    h->lossyMode = header[0];
    h->lossySize = LeRead32(header + 1);
    if (ReadPastInput(uint64_t(h->losslessSize) + kDlcHeaderSize, h->lossySize, uncompressedSize, size))
        return false;
    *lossy = DecodePart(*h, h->lossyMode, in + kDlcHeaderSize + h->losslessSize, h->lossySize, uncompressedSize,
                        false, &failed);
    // One decoded part is enough. Callers rely on this when they pick the non-null one without a
    // further test.
    return !failed && (*lossless || *lossy);
}

}  // namespace

void* dlc_malloc(uint32_t i_size)
{
    return xpeg_malloc(i_size);
}

void dlc_free(void* p)
{
    xpeg_free(p);
}

void DLCFree(uint8_t* p)
{
    dlc_free(p);
}

int DLCInitialize()
{
    g_cpu = dlc_cpu_detect();
    dlc_cpu_restore(g_cpu);
    g_DLCZipModule = {};
    g_DLCZipModule.hModule = 1;
    g_DLCZipModule.Compress = appshare::TsGZipCompress;
    g_DLCZipModule.Decompress = appshare::TsGZipDecompress;
    return 1;
}

void DLCUninitialize()
{
    g_DLCZipModule.hModule = 0;
}

// Returns null when the output would be longer than the input, as well as on failure; equal length
// still counts as success. *pCompressedSize may have been changed even when the result is null.
uint8_t* DLCZipCompress(uint8_t* lpUncompressedBits, uint32_t UncompressedBitsSize, uint32_t* pCompressedSize)
{
    if (!g_DLCZipModule.Compress)
        return nullptr;
    if (!lpUncompressedBits)
        TSH_ASSERT("lpUncompressedBits");
    if (!UncompressedBitsSize)
        TSH_ASSERT("UncompressedBitsSize");
    if (!pCompressedSize) {
        TSH_ASSERT("pCompressedSize");
        return nullptr;
    }
    // The limit keeps the input size plus 4096 from wrapping in 32 bits.
    if (!lpUncompressedBits || UncompressedBitsSize > 0xFFFFFFFFu - 4096 - 128)
        return nullptr;
    *pCompressedSize = UncompressedBitsSize + 4096;
    Block out = appshare::NewDlcBlock(*pCompressedSize);
    if (!out) {
        TSH_ASSERT("lpCompressedBits");
        return nullptr;
    }
    // *pCompressedSize goes in as the block's capacity and comes back as the number of bytes
    // produced.
    if (g_DLCZipModule.Compress(lpUncompressedBits, out.get(), UncompressedBitsSize, pCompressedSize) != 0 ||
        *pCompressedSize > UncompressedBitsSize)
        return nullptr;
    return out.release();
}

uint8_t* DlcZipInflate(const uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, uint32_t capacity,
                       uint32_t* pProduced)
{
    if (!g_DLCZipModule.Decompress)
        return nullptr;
    if (!lpCompressedBits)
        TSH_ASSERT("lpCompressedBits");
    if (!CompressedBitsSize)
        TSH_ASSERT("CompressedBitsSize");
    if (!capacity)
        TSH_ASSERT("UncompressedBitsSize");
    if (!lpCompressedBits || !CompressedBitsSize || !capacity)
        return nullptr;
    Block out = appshare::NewDlcBlock(capacity);
    if (!out) {
        TSH_ASSERT("lpUncompressedBits");
        return nullptr;
    }
    // Counted in a local, so *pProduced is written only on success.
    uint32_t produced = capacity;
    if (g_DLCZipModule.Decompress(const_cast<uint8_t*>(lpCompressedBits), out.get(), CompressedBitsSize,
                                  &produced) != 0 ||
        produced > capacity)
        return nullptr;
    *pProduced = produced;
    return out.release();
}

uint8_t* DLCZipDecompress(uint8_t* lpCompressedBits, uint32_t CompressedBitsSize, uint32_t UncompressedBitsSize)
{
    uint32_t produced = 0;
    return DlcZipInflate(lpCompressedBits, CompressedBitsSize, UncompressedBitsSize, &produced);
}

// Leaves each fourth byte as it was, so a caller that compares whole pixels, as the merge does
// with the special colour, must clear the block first.
int Convert24BitsTo32BitsColor(uint8_t* pDstData, const uint8_t* pSrcData, int width, int height)
{
    uint32_t srcLine = DlcLineBytes24(uint32_t(width));
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = pSrcData + size_t(y) * srcLine;
        // size_t(y) comes first so that the whole product is formed in size_t and not in int.
        uint8_t* d = pDstData + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    return 0;
}

// Drops the fourth byte of each pixel. Bytes of a line past 3 x width are not written, so the
// caller clears them.
int Convert32BitsTo24BitsColor(uint8_t* pDstData, const uint8_t* pSrcData, int width, int height)
{
    uint32_t dstLine = DlcLineBytes24(uint32_t(width));
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = pSrcData + size_t(y) * width * 4;
        uint8_t* d = pDstData + size_t(y) * dstLine;
        for (int x = 0; x < width; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    return 0;
}

uint8_t* DLCDecompressInternal(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize,
                               int bShowLossless, int bShowLossy, int nImageWidth, int nImageHeight)
{
    Header h{};
    // Two zeros switch the size check off. It runs before decoding, so a mismatch costs no
    // allocation; input under 12 bytes goes on to ReadHeader, which refuses it.
    if ((nImageWidth || nImageHeight) && lpInData && dwInSize >= 12 &&
        (uint32_t(nImageWidth) != LeRead16(lpInData + 8) || uint32_t(nImageHeight) != LeRead16(lpInData + 10)))
        return nullptr;
    Block lossless, lossy;
    if (!DecodeParts(lpInData, dwInSize, UncompressedBitsSize, bShowLossless, bShowLossy, &h, &lossless, &lossy))
        return nullptr;
    uint32_t line = DlcLineBytes24(h.width);
    Block out = appshare::NewDlcBlock(uint64_t(line) * h.height);
    if (!out)
        return nullptr;
    // The line padding, which the conversion and the merge leave, is 0.
    std::memset(out.get(), 0, size_t(line) * h.height);
    if (!lossless || !lossy) {
        Convert32BitsTo24BitsColor(out.get(), (lossless ? lossless : lossy).get(), int(h.width), int(h.height));
        return out.release();
    }
    const uint32_t* a = reinterpret_cast<const uint32_t*>(lossless.get());
    const uint32_t* b = reinterpret_cast<const uint32_t*>(lossy.get());
    for (uint32_t y = 0; y < h.height; ++y) {
        uint8_t* d = out.get() + size_t(y) * line;
        for (uint32_t x = 0; x < h.width; ++x, d += 3) {
            size_t i = size_t(y) * h.width + x;
            // All 32 bits are compared, the fourth byte included. The chosen pixel then goes out
            // low byte first: 0x00102030 becomes 30 20 10.
            uint32_t px = a[i] != h.special ? a[i] : b[i];
            d[0] = uint8_t(px);
            d[1] = uint8_t(px >> 8);
            d[2] = uint8_t(px >> 16);
        }
    }
    return out.release();
}

uint8_t* DLCDecompress(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize, int bShowLossless,
                       int bShowLossy, int, int)
{
    // The two unnamed arguments are ignored; the zeros leave the size check off.
    return DLCDecompressInternal(lpInData, dwInSize, UncompressedBitsSize, bShowLossless, bShowLossy, 0, 0);
}

uint8_t* DLCDecompressEx(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize, int bShowLossless,
                         int bShowLossy, DLCImageInfo* pImageInfo)
{
    if (!pImageInfo)
        return nullptr;
    // The stream must have the size given in pImageInfo, unless both of its values are 0.
    return DLCDecompressInternal(lpInData, dwInSize, UncompressedBitsSize, bShowLossless, bShowLossy,
                                 int(pImageInfo->dwWidth), int(pImageInfo->dwHeight));
}

// Gives 32-bit pixels, where DLCDecompressInternal gives 24-bit lines. The merge is done inside
// the lossless block, which then becomes the result, so no third block is needed.
uint8_t* DLCDecompress2(uint8_t* lpInData, uint32_t dwInSize, uint32_t UncompressedBitsSize, int bShowLossless,
                        int bShowLossy)
{
    Header h{};
    Block lossless, lossy;
    if (!DecodeParts(lpInData, dwInSize, UncompressedBitsSize, bShowLossless, bShowLossy, &h, &lossless, &lossy))
        return nullptr;
    if (!lossless || !lossy)
        return (lossless ? lossless : lossy).release();
    uint32_t* a = reinterpret_cast<uint32_t*>(lossless.get());
    const uint32_t* b = reinterpret_cast<const uint32_t*>(lossy.get());
    for (size_t i = 0, n = size_t(h.width) * h.height; i < n; ++i)
        if (a[i] == h.special)
            a[i] = b[i];
    return lossless.release();
}

// Reports no failure and then leaves the outputs as they were, so a caller has to preset them to
// notice one. 18 bytes are enough, as the lossy header is not read; null outputs are skipped.
void DLCGetInfoFromCompressedBitStream(uint8_t* lpInData, uint32_t dwInSize, uint32_t* pdwImageWidth,
                                       uint32_t* pdwImageHeight, uint32_t* pdwColorBits, uint32_t* pdwLosslessSize)
{
    if (!lpInData || dwInSize < 18 || LeRead32(lpInData) != dwInSize)
        return;
    if (pdwImageWidth)
        *pdwImageWidth = LeRead16(lpInData + 8);
    if (pdwImageHeight)
        *pdwImageHeight = LeRead16(lpInData + 10);
    if (pdwColorBits)
        *pdwColorBits = lpInData[12];
    if (pdwLosslessSize)
        *pdwLosslessSize = LeRead32(lpInData + 14);
}
