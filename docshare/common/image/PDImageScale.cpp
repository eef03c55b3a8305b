// The filtered scaler. Weights of one destination column (row) are computed
// once and applied to every row (column) with integer multiply-adds.
#include "docshare/common/image/PDImageScale.h"

#include "docshare/common/image/PDDibRows.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Resamples pictures between arbitrary sizes, one axis at a time. The size and scale calls read
// the caller's rows into a 24-bit Image, ZoomImageCore takes it through an intermediate Image to
// the final one, and a writer copies the result into new C-heap blocks that the caller must free.
// Each pass first has BuildTaps turn the filter function into integer weights, then only
// multiplies, sums and clamps. Both passes share one scratch array and one clamp table, which
// ZoomImageCore prepares before the first pass. Nothing is kept between calls.
constexpr int32_t kOne = 1048576;
// Upper bound of the scratch array: ContributionSize never asks for more entries, and BuildTaps
// fails a pass whose filter window would need them.
constexpr int kMaxTaps = 1 << 24;

// 256 zeros, 0..255, 256 times 255; indexed from its second third.
void BuildRangeTable(uint8_t table[768])
{
    std::memset(table, 0, 256);
    for (int i = 0; i < 256; ++i)
        table[256 + i] = uint8_t(i);
    std::memset(table + 512, 255, 256);
}

// Adds half of kOne before the shift so that the result rounds to the nearest value, then limits
// it to -256..511 to keep the index within the table's 768 entries. A sum worth 300 reads entry
// 556 and gives 255; one worth -5 reads entry 251 and gives 0.
inline uint8_t Clamp(const uint8_t* range, int64_t sum)
{
    int64_t v = (sum + 524288) >> 20;
    if (v < -256)
        v = -256;
    else if (v > 511)
        v = 511;
    return range[256 + v];
}

// Taps of every destination position of one pass, flattened: first[k] is the
// first tap of position k.
struct TapTable {
    std::vector<ContributionInfo> taps;
    // Has one entry more than there are positions, so position k owns the taps from first[k] up
    // to, not including, first[k + 1], and the last position needs no special case.
    std::vector<size_t> first;
};

// Evaluates the filter in floating point once per tap and stores the weights as integers of scale
// kOne. scratch is reused for each position and must hold scratchSize entries; on false the table
// is incomplete and must not be used.
bool BuildTaps(uint32_t srcCount, uint32_t dstCount, double factor, ScaleFilterFunction F, double support,
               ContributionInfo* scratch, size_t scratchSize, TapTable* table)
{
    double scale = 1.0, width;
    // When shrinking, the filter is stretched so that its window spans the source pixels merged
    // into one destination pixel: at factor 0.5 Triangle reaches 2 source pixels to either side of
    // the centre instead of 1.
    if (factor < 1.0) {
        scale = 1.0 / factor;
        width = support / factor;
    } else {
        width = factor >= 10.0 ? support * 1.4 : support;
    }
    table->first.assign(size_t(dstCount) + 1, 0);
    table->taps.clear();
    for (uint32_t x = 0; x < dstCount; ++x) {
        // The middle of the destination pixel in source coordinates. With 4 source pixels, factor
        // 0.5 and Triangle, x = 1 gives centre 3, start 1 and stop 5, with weights 131072, 393216,
        // 393216 and 131072, which add up to kOne.
        const double center = (x + 0.5) / factor;
        const long start = long(std::trunc(center - width + 0.5));
        const long stop = long(std::trunc(center + width + 0.5));
        const long n = stop - start;
        // Tested before the loop below writes to scratch, which would otherwise run past its end.
        if (n < 0 || size_t(n) > scratchSize)
            return false;
        int64_t total = 0;
        for (long i = start; i < stop; ++i) {
            ContributionInfo& c = scratch[i - start];
            if (i >= 0 && i < long(srcCount)) {
                c.pixel = int(i);
            } else {
                // A tap off the picture keeps its weight but reads a pixel near the centre, so
                // c.pixel is a valid index in every case and the filters need no bounds check. In
                // the example above, i = 4 becomes pixel 3.
                long nearest = long(std::trunc(center + 0.5));
                if (nearest >= long(srcCount))
                    nearest = long(srcCount) - 1;
                c.pixel = int(nearest);
            }
            c.weight = int32_t(std::trunc(F((double(i) - center + 0.5) / scale) / scale * kOne + 0.5));
            total += c.weight;
        }
        if (n > 0) {
            // Spreads the rounding and window error evenly over the taps, bringing their sum to
            // within a few units per tap of kOne. Without it a flat area would change brightness,
            // and differently from one position to the next.
            const int32_t adjust = int32_t(std::trunc(double(total - kOne) / double(n) + 0.5));
            for (long i = 0; i < n; ++i)
                scratch[i].weight -= adjust;
        }
        table->first[x] = table->taps.size();
        table->taps.insert(table->taps.end(), scratch, scratch + n);
    }
    table->first[dstCount] = table->taps.size();
    return true;
}

// Entries enough for the widest window of either axis: support 1 at factor 0.5 gives m = 2 and 9
// entries. The larger axis decides, so an array sized with both factors also serves a pass that
// computes its share from its own factor alone.
size_t ContributionSize(double support, double xf, double yf)
{
    double m = support;
    if (support / xf > m)
        m = support / xf;
    if (support / yf > m)
        m = support / yf;
    const double n = std::trunc(m * 4 + 1);
    return n > kMaxTaps ? size_t(kMaxTaps) : size_t(n);
}

}  // namespace

// Open at -0.5 and closed at 0.5, so a source pixel exactly on the border between two neighbouring
// windows counts in one of them, not in both or neither.
double Box(double x)
{
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}

double Triangle(double x)
{
    if (x < 0)
        x = -x;
    return x < 1.0 ? 1.0 - x : 0.0;
}

// Negative between about 1.2 and 2, for example about -0.035 at 1.5. Sums can therefore fall below
// 0 or rise above 255 next to sharp edges, which is why the passes go through Clamp.
double Mitchell(double x)
{
    if (x < 0)
        x = -x;
    const double x2 = x * x;
    if (x < 1.0)
        return 1.16666666 * x2 * x - 2.0 * x2 + 0.88888888;
    if (x < 2.0)
        return -0.38888888 * x2 * x + 2.0 * x2 - 3.33333333 * x + 1.77777777;
    return 0.0;
}

// The source argument is ignored: neither its pixels nor its size are taken over, and null is
// accepted. The result belongs to the caller and goes back through DestroyImage.
Image* CloneImage(const Image*, uint32_t columns, uint32_t rows)
{
    const uint32_t packets = PDDibSize(24, columns, rows);
    if (packets == 0)
        return nullptr;
    Image* image = static_cast<Image*>(std::calloc(1, sizeof(Image)));
    if (!image)
        return nullptr;
    image->columns = columns;
    image->rows = rows;
    image->linebytes = uint32_t(PDDibStride(24, columns));
    image->packets = packets;
    image->pixels = static_cast<uint8_t*>(std::malloc(packets));
    if (!image->pixels) {
        std::free(image);
        return nullptr;
    }
    return image;
}

void DestroyImage(Image** image)
{
    if (image)
        FreeImage(*image);
}

// Both images must have the same number of rows, since row y is read from one and written to the
// other. The length of contribution_info is not passed in, so it must hold at least
// ContributionSize(width, x_factor, x_factor) entries. On false no pixel has been written.
bool HorizontalFilter(const Image* source, Image* destination, double x_factor, ScaleFilterFunction FilterFunction,
                      ContributionInfo* contribution_info, const uint8_t* range_limit, double width)
{
    TapTable table;
    const size_t scratch = ContributionSize(width, x_factor, x_factor);
    if (!BuildTaps(source->columns, destination->columns, x_factor, FilterFunction, width, contribution_info,
                   scratch, &table))
        return false;
    for (uint32_t y = 0; y < destination->rows; ++y) {
        const uint8_t* s = source->pixels + size_t(y) * source->linebytes;
        uint8_t* d = destination->pixels + size_t(y) * destination->linebytes;
        for (uint32_t x = 0; x < destination->columns; ++x, d += 3) {
            int64_t b = 0, g = 0, r = 0;
            for (size_t k = table.first[x]; k < table.first[x + 1]; ++k) {
                const ContributionInfo& c = table.taps[k];
                const uint8_t* p = s + size_t(c.pixel) * 3;
                b += int64_t(c.weight) * p[0];
                g += int64_t(c.weight) * p[1];
                r += int64_t(c.weight) * p[2];
            }
            d[0] = Clamp(range_limit, b);
            d[1] = Clamp(range_limit, g);
            d[2] = Clamp(range_limit, r);
        }
    }
    return true;
}

// The counterpart for columns: both images must have the same width, and contribution_info follows
// the same size rule with y_factor. Whole source rows are added into acc tap by tap, so memory is
// read along the rows rather than down each column.
bool VerticalFilter(const Image* source, Image* destination, double y_factor, ScaleFilterFunction FilterFunction,
                    ContributionInfo* contribution_info, const uint8_t* range_limit, double width)
{
    TapTable table;
    const size_t scratch = ContributionSize(width, y_factor, y_factor);
    if (!BuildTaps(source->rows, destination->rows, y_factor, FilterFunction, width, contribution_info, scratch,
                   &table))
        return false;
    const size_t n = size_t(destination->columns) * 3;
    std::vector<int64_t> acc(n);
    for (uint32_t y = 0; y < destination->rows; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        for (size_t k = table.first[y]; k < table.first[y + 1]; ++k) {
            const ContributionInfo& c = table.taps[k];
            const uint8_t* s = source->pixels + size_t(c.pixel) * source->linebytes;
            const int64_t w = c.weight;
            for (size_t j = 0; j < n; ++j)
                acc[j] += w * s[j];
        }
        uint8_t* d = destination->pixels + size_t(y) * destination->linebytes;
        for (size_t j = 0; j < n; ++j)
            d[j] = Clamp(range_limit, acc[j]);
    }
    return true;
}

// The input is left untouched and stays with the caller; the result is a new Image even when the
// size does not change.
Image* ZoomImageCore(const Image* image, uint32_t columns, uint32_t rows, int filter)
{
    if (!image || columns == 0 || rows == 0 || image->columns == 0 || image->rows == 0)
        return nullptr;
    Image* zoom = CloneImage(image, columns, rows);
    if (!zoom)
        return nullptr;
    // Lets the horizontal pass run over the smaller number of rows. From 1000 x 800 to 500 x 400
    // the middle image is 1000 x 400; from 500 x 400 to 1000 x 800 it is 1000 x 400 as well.
    const bool shrinkRows = rows < image->rows;
    Image* middle = shrinkRows ? CloneImage(image, image->columns, rows) : CloneImage(image, columns, image->rows);
    if (!middle) {
        DestroyImage(&zoom);
        return nullptr;
    }
    uint8_t range[768];
    BuildRangeTable(range);
    ScaleFilterFunction F = Mitchell;
    double support = 2.0;
    if (filter == 0) {
        F = Box;
        support = 0.5;
    } else if (filter == 1) {
        F = Triangle;
        support = 1.0;
    }
    const double xf = double(columns) / image->columns, yf = double(rows) / image->rows;
    const size_t count = ContributionSize(support, xf, yf);
    ContributionInfo* contributions = static_cast<ContributionInfo*>(std::calloc(count, sizeof(ContributionInfo)));
    // Once false, it turns the remaining passes into no-ops, so every outcome goes through the
    // same clean-up below.
    bool ok = contributions != nullptr;
    auto pass = [&](bool horizontal, const Image* from, Image* to) {
        if (!ok)
            return;
        const double factor = horizontal ? xf : yf;
        // Equal sides divide to exactly 1.0, so the comparison is reliable, and both images then
        // have the same size and layout. Copying also keeps the pixels exact: Mitchell weighs the
        // centre at only 0.89 and would blur them.
        if (factor == 1.0) {
            std::memcpy(to->pixels, from->pixels, to->packets);
            return;
        }
        ok = horizontal ? HorizontalFilter(from, to, factor, F, contributions, range, support)
                        : VerticalFilter(from, to, factor, F, contributions, range, support);
    };
    if (shrinkRows) {
        pass(false, image, middle);
        pass(true, middle, zoom);
    } else {
        pass(true, image, middle);
        pass(false, middle, zoom);
    }
    std::free(contributions);
    DestroyImage(&middle);
    if (!ok)
        DestroyImage(&zoom);
    return zoom;
}

namespace {

Image* ReadRows(int nWidth, int nHeight, int nBitCount, const PDBgrPalette* palette, const uint8_t* pBits)
{
    // Turns away bad sizes before they are cast to unsigned below.
    if (!pBits || !PDIsExpandableDepth(nBitCount) || PDDibSize(nBitCount, nWidth, nHeight) == 0)
        return nullptr;
    Image* image = CloneImage(nullptr, uint32_t(nWidth), uint32_t(nHeight));
    if (!image)
        return nullptr;
    std::memset(image->pixels, 0, image->packets);
    const uint64_t stride = PDDibStride(nBitCount, nWidth);
    if (nBitCount == 24) {
        // The strides are equal: the block is taken as it stands, row padding included.
        std::memcpy(image->pixels, pBits, size_t(stride) * size_t(nHeight));
        return image;
    }
    for (int y = 0; y < nHeight; ++y)
        PDExpandRow24(pBits + y * stride, uint32_t(nWidth), nBitCount, palette,
                      image->pixels + size_t(y) * image->linebytes);
    return image;
}

}  // namespace

Image* ReadImage(int nWidth, int nHeight, int nBitCount, const ScaleColorRGB* pColorTable, const uint8_t* pBits)
{
    if (nBitCount <= 8 && !pColorTable)
        return nullptr;
    PDBgrPalette palette;
    // The table must hold 2^nBitCount entries, 16 at 4 bits, whichever the pixels use.
    // ScaleColorRGB has to remain three bytes in the order red, green, blue, because the table is
    // passed on as plain bytes.
    if (nBitCount <= 8 && nBitCount >= 1)
        PDPaletteFromRGB(&pColorTable[0].red, size_t(1) << nBitCount, &palette);
    return ReadRows(nWidth, nHeight, nBitCount, &palette, pBits);
}

Image* ReadImageFromDIB(const BITMAPINFO* pBmi, const uint8_t* pBits)
{
    if (!pBmi)
        return nullptr;
    const BITMAPINFOHEADER& h = pBmi->bmiHeader;
    PDBgrPalette palette;
    if (h.biBitCount >= 1 && h.biBitCount <= 8) {
        const uint32_t full = 1u << h.biBitCount;
        // A biClrUsed of 0 stands for a full table and a larger count is cut to it: at 8 bits, 16
        // reads 16 entries, while 0 or 300 reads 256.
        PDPaletteFromQuads(pBmi->bmiColors, h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full, &palette);
    }
    return ReadRows(h.biWidth, h.biHeight, h.biBitCount, &palette, pBits);
}

// ppBits is required, the other two outputs may be null. The quality plays no part, and on failure
// no output is touched.
int WriteImage(const Image* pImage, int* pBitCount, ScaleColorRGB** ppColorTable, uint8_t** ppBits, int)
{
    if (!pImage || !ppBits)
        return 0;
    uint8_t* bits = static_cast<uint8_t*>(std::malloc(pImage->packets));
    if (!bits)
        return 0;
    std::memcpy(bits, pImage->pixels, pImage->packets);
    if (pBitCount)
        *pBitCount = 24;
    if (ppColorTable)
        *ppColorTable = nullptr;
    *ppBits = bits;
    return 1;
}

int WriteImageToDIB(const Image* pImage, BITMAPINFO** ppBmi, uint8_t** ppBits, int nQuality)
{
    if (!pImage || !ppBmi || !ppBits)
        return 0;
    // 40 bytes of header and one colour entry. The zeroed block leaves biCompression at 0 (BI_RGB)
    // and biClrUsed at 0.
    BITMAPINFO* bmi = static_cast<BITMAPINFO*>(std::calloc(1, 44));
    if (!bmi)
        return 0;
    uint8_t* bits = nullptr;
    // The outputs are set only after both blocks exist, so the caller gets two blocks to free or
    // none.
    if (!WriteImage(pImage, nullptr, nullptr, &bits, nQuality)) {
        std::free(bmi);
        return 0;
    }
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    h.biSize = 40;
    h.biWidth = int32_t(pImage->columns);
    h.biHeight = int32_t(pImage->rows);
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = pImage->packets;
    h.biXPelsPerMeter = 2925;
    h.biYPelsPerMeter = 2925;
    *ppBmi = bmi;
    *ppBits = bits;
    return 1;
}

namespace {

int FilterOfQuality(int nQuality)
{
    // A negative quality passes through and ends up as Mitchell in ZoomImageCore.
    return nQuality >= 3 ? 1 : nQuality;
}

}  // namespace

int SizeImage(int nSrcWidth, int nSrcHeight, int nSrcBitCount, const ScaleColorRGB* pSrcColorTable,
              const uint8_t* pSrcBits, int nScaledWidth, int nScaledHeight, int nQuality, int* pScaledBitCount,
              ScaleColorRGB** ppScaledColorTable, uint8_t** ppScaledBits)
{
    // Must precede the casts below, where a negative side would become a huge unsigned one.
    if (nScaledWidth < 1 || nScaledHeight < 1)
        return 2;
    Image* src = ReadImage(nSrcWidth, nSrcHeight, nSrcBitCount, pSrcColorTable, pSrcBits);
    if (!src)
        return 2;
    Image* zoom = ZoomImageCore(src, uint32_t(nScaledWidth), uint32_t(nScaledHeight), FilterOfQuality(nQuality));
    DestroyImage(&src);
    const int ok = zoom && WriteImage(zoom, pScaledBitCount, ppScaledColorTable, ppScaledBits, nQuality);
    DestroyImage(&zoom);
    return ok ? 0 : 2;
}

int SizeDIB(const BITMAPINFO* pSrcBmi, const uint8_t* pSrcBits, int nScaledWidth, int nScaledHeight, int nQuality,
            BITMAPINFO** ppScaledBmi, uint8_t** ppScaledBits)
{
    if (nScaledWidth < 1 || nScaledHeight < 1)
        return 2;
    Image* src = ReadImageFromDIB(pSrcBmi, pSrcBits);
    if (!src)
        return 2;
    Image* zoom = ZoomImageCore(src, uint32_t(nScaledWidth), uint32_t(nScaledHeight), FilterOfQuality(nQuality));
    DestroyImage(&src);
    const int ok = zoom && WriteImageToDIB(zoom, ppScaledBmi, ppScaledBits, nQuality);
    DestroyImage(&zoom);
    return ok ? 0 : 2;
}

namespace {

// The scaled side in *pOut; false when it is below 1 or too large. pReport,
// when given, gets the side whenever an int holds it, refused or not.
bool ScaledSide(int side, double factor, int* pOut, int* pReport = nullptr)
{
    // Rounds halves up: side 101 at factor 0.5 gives 51. Side 3 at factor 0.1 gives 0, which is
    // reported and then refused.
    const double v = std::trunc(side * factor + 0.5);
    if (pReport && v >= double(INT_MIN) && v <= double(INT_MAX))
        *pReport = int(v);
    // Written as a negated condition so that a NaN factor, for which every comparison is false, is
    // refused too.
    if (!(v >= 1 && v <= double(kPDMaxImageBytes)))
        return false;
    *pOut = int(v);
    return true;
}

}  // namespace

int ScaleImage(int nSrcWidth, int nSrcHeight, int nSrcBitCount, const ScaleColorRGB* pSrcColorTable,
               const uint8_t* pSrcBits, double fXFactor, double fYFactor, int nQuality, int* pScaledWidth,
               int* pScaledHeight, int* pScaledBitCount, ScaleColorRGB** ppScaledColorTable,
               uint8_t** ppScaledBits)
{
    int w = 0, h = 0;
    // Both sides are computed before either is tested, so that both get reported even when the
    // first one is refused.
    const bool bWidth = ScaledSide(nSrcWidth, fXFactor, &w, pScaledWidth);
    const bool bHeight = ScaledSide(nSrcHeight, fYFactor, &h, pScaledHeight);
    if (!bWidth || !bHeight)
        return 2;
    return SizeImage(nSrcWidth, nSrcHeight, nSrcBitCount, pSrcColorTable, pSrcBits, w, h, nQuality,
                     pScaledBitCount, ppScaledColorTable, ppScaledBits);
}

int ScaleDIB(const BITMAPINFO* pSrcBmi, const uint8_t* pSrcBits, double fXFactor, double fYFactor, int nQuality,
             BITMAPINFO** ppScaledBmi, uint8_t** ppScaledBits)
{
    int w = 0, h = 0;
    // The null test has to come first, as the header is read in the same condition. A negative
    // height gives a negative side and is refused here, before any pixel is read.
    if (!pSrcBmi || !ScaledSide(pSrcBmi->bmiHeader.biWidth, fXFactor, &w) ||
        !ScaledSide(pSrcBmi->bmiHeader.biHeight, fYFactor, &h))
        return 2;
    return SizeDIB(pSrcBmi, pSrcBits, w, h, nQuality, ppScaledBmi, ppScaledBits);
}

int ScaleBitmap(HBITMAP, int, int)
{
    return 0;
}

int SizeBitmap(HBITMAP, int, int)
{
    return 0;
}
