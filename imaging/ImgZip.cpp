// The gzip operations over the module's table. The module's result code is
// honoured: a failure never comes back as data.
#include "imaging/ImgZip.h"

#include <cstdlib>
#include <string>

namespace {

// Room for the module's output beyond the input.
constexpr uint32_t kCompressRoom = 4096;
// Deflate's largest expansion: a 258-byte match in about two bits.
constexpr uint64_t kDeflateMostPerByte = 1032;
// Bands of this size or less are too small to predict anything.
constexpr uint64_t kProbeSmallestBand = 1024;
constexpr int kProbeRows = 32;

int ProbeRows(const ImgZipOptions& options, int nHeight)
{
    int rows = kProbeRows;
    if (options.bProbeScaledBand)
        rows = nHeight >= 800 ? 100 : (nHeight > 263 ? nHeight / 8 : kProbeRows);
    return rows < nHeight ? rows : nHeight;
}

}  // namespace

uint8_t* ImgZipCompress(const ImgZipModule& zip, const ImgZipOptions& options, const uint8_t* lpData, uint32_t nSize,
                        uint32_t* pCompressedSize)
{
    if (!zip.Compress || !lpData || !pCompressedSize)
        return nullptr;
    const uint64_t room = uint64_t(nSize) + kCompressRoom;
    if (room > UINT32_MAX)
        return nullptr;
    // The room asked for is told even when it cannot be had.
    *pCompressedSize = uint32_t(room);
    if (room > options.nMaxBytes)
        return nullptr;
    uint8_t* out = static_cast<uint8_t*>(ImgBlock(options.pfnBlock, options.lpContext, "lpCompressedBits", nullptr, room));
    if (!out)
        return nullptr;
    const int rc = zip.Compress(const_cast<uint8_t*>(lpData), out, nSize, pCompressedSize);
    if (rc != 0 || *pCompressedSize == 0 || *pCompressedSize > nSize) {
        std::free(out);
        return nullptr;
    }
    return out;
}

uint8_t* ImgZipDecompress(const ImgZipModule& zip, const ImgZipOptions& options, const uint8_t* lpData,
                          uint32_t nSize, uint32_t nUncompressedSize)
{
    if (!zip.Decompress || !lpData || nSize == 0)
        return nullptr;
    const uint64_t room = uint64_t(nUncompressedSize) + options.nInflateSlack;
    if (room == 0 || room > options.nMaxBytes || room > UINT32_MAX)
        return nullptr;
    // Deflate makes no more than 1032 bytes of one: a larger size is not what
    // the stream holds, and is not allocated.
    if (uint64_t(nUncompressedSize) > uint64_t(nSize) * kDeflateMostPerByte) {
        if (options.pfnTrace) {
            const std::string line = "ZipDecompress: " + std::to_string(nSize) + " bytes cannot inflate to " +
                                     std::to_string(nUncompressedSize);
            options.pfnTrace(options.lpContext, line.c_str());
        }
        return nullptr;
    }
    uint32_t dwSize = uint32_t(room);
    uint8_t* out =
        static_cast<uint8_t*>(ImgBlock(options.pfnBlock, options.lpContext, "lpUncompressedBits", nullptr, room));
    if (!out)
        return nullptr;
    // A stream that fails or comes up short would leave rows the caller reads
    // as picture unwritten.
    const int rc = zip.Decompress(const_cast<uint8_t*>(lpData), out, nSize, &dwSize);
    if (rc != 0 || dwSize < nUncompressedSize) {
        std::free(out);
        return nullptr;
    }
    return out;
}

uint32_t ImgZipProbe(const ImgZipModule& zip, const ImgZipOptions& options, const uint8_t* lpBits, int nWidth,
                     int nHeight, int nBitsPerPixel)
{
    if (nHeight < options.nProbeMinHeight)
        return 1;
    if (nWidth < 0 || nHeight < 0 || nBitsPerPixel < 0)
        return 0;
    // An empty bitmap's band is 0 bytes, small enough to take as it stands.
    const int rows = ProbeRows(options, nHeight);
    const uint64_t lineBytes = (uint64_t(nWidth) * uint64_t(nBitsPerPixel) + 31) / 32 * 4;
    const uint64_t sample = lineBytes * uint64_t(rows);
    if (sample <= kProbeSmallestBand)
        return 1;
    if (!lpBits || sample > UINT32_MAX)
        return 0;
    uint32_t compressed = 0;
    uint8_t* z = ImgZipCompress(zip, options, lpBits + uint64_t((nHeight - rows) / 2) * lineBytes, uint32_t(sample),
                                &compressed);
    if (!z)
        return 0;
    std::free(z);
    const uint32_t ratio = uint32_t(sample / (uint64_t(compressed) + (options.bProbeRatioPlusOne ? 1 : 0)));
    const uint32_t least = nHeight >= 32 ? 11 : 8;
    return ratio >= least ? ratio : 0;
}
