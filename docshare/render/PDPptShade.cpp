// Base colours, shaded fills and the pattern bitmaps.
#include "docshare/render/PDPptShade.h"

#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/render/PDPptUnits.h"

#include <cstring>

namespace {

// Answer for picture fills, XML gradients without stops and texture data that cannot be read; a
// missing fill or an unlisted type gives 0, black, instead.
constexpr uint32_t kWhite = 0xFFFFFF;

// Colours here hold red in the low byte, then green, then blue, the layout Shade takes apart.
constexpr uint32_t kPresetColors[25] = {
    0x000000, 0x820000, 0x000000, 0x000000, 0xFFA66B, 0xF6E7D8, 0xCE9EFF, 0xADD700, 0xFFC7C6,
    0x00EFFF, 0xC68784, 0xCEE7D7, 0xFF9E32, 0xC6E7FF, 0xCEEFFF, 0x9CAFD7, 0xAD03A5, 0x9C34FF,
    0xADDFE7, 0xADDFFF, 0x005584, 0xF9F9F9, 0xC6C7C6, 0xFFFFFF, 0x840500,
};

// The preset number indexes the table directly from 0. Numbers outside 0 to 24 give black, the
// same value as entry 0.
uint32_t PresetColor(int32_t nPreset)
{
    return nPreset >= 0 && nPreset < 25 ? kPresetColors[nPreset] : 0;
}

// Rows of patterns 1 to 48, bottom row first.
constexpr uint8_t kPatternRows[48][8] = {
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}, {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}, {0xAA, 0x51, 0xAA, 0x55, 0xAA, 0x15, 0xAA, 0x55},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}, {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},
    {0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99}, {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33}, {0x33, 0xFF, 0xCC, 0xFF, 0x33, 0xFF, 0xCC, 0xFF},
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}, {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, {0x88, 0x00, 0x20, 0x00, 0x88, 0x00, 0x02, 0x00},
    {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1}, {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83},
    {0x88, 0x44, 0x22, 0x11, 0x00, 0x00, 0x00, 0x00}, {0x11, 0x22, 0x44, 0x88, 0x00, 0x00, 0x00, 0x00},
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08}, {0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00},
    {0xC6, 0xC0, 0x0C, 0x6C, 0x63, 0x03, 0x30, 0x36}, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
    {0x80, 0x08, 0x40, 0x02, 0x10, 0x01, 0x20, 0x04}, {0xC0, 0x21, 0x12, 0x0C, 0xC0, 0x21, 0x12, 0x0C},
    {0x00, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10}, {0x21, 0x12, 0x0C, 0x04, 0x02, 0x01, 0x80, 0xC0},
    {0x01, 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82}, {0xF0, 0xF0, 0xF0, 0xF0, 0xAA, 0x55, 0xAA, 0x55},
    {0x77, 0x98, 0xF8, 0xF8, 0x77, 0x89, 0x8F, 0x8F}, {0x51, 0x22, 0x14, 0x88, 0x45, 0x22, 0x54, 0x88},
    {0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}, {0x40, 0x80, 0x40, 0x00, 0x08, 0x04, 0x08, 0x00},
    {0x03, 0x84, 0x48, 0x30, 0x10, 0x10, 0x20, 0xC0}, {0x60, 0x92, 0x0C, 0x00, 0x60, 0x92, 0x0C, 0x00},
};

// The average colour of a texture's packed DIB, its pixels after the header
// and the palette; white for no data and for data that do not hold the
// palette and the rows the average reads.
uint32_t TextureColor(const tagPDPptPicture& pic)
{
    // The header size is cast to a signed type so that a negative data size fails the comparison;
    // compared as unsigned it would pass as a huge one. The header can be read only after this
    // test.
    if (!pic.pPictureData || pic.nPictureCompression != 0 || pic.nPictureDataSize < int32_t(sizeof(BITMAPINFOHEADER)))
        return kWhite;
    const uint64_t nData = uint64_t(pic.nPictureDataSize);
    const BITMAPINFOHEADER h = PDReadDibHeader(pic.pPictureData);
    // The palette of the record's depth: biClrUsed entries, or one per
    // value of biBitCount; a depth that wide puts the pixels past any data.
    uint64_t nColors = 0;
    // The record's depth decides whether a palette is skipped, while the header gives its length.
    // With biClrUsed 0 and biBitCount 8 that is 256 entries, so the pixels start at 40 + 1024 =
    // 1064.
    if (pic.nPictureBitCount <= 8) {
        if (h.biClrUsed)
            nColors = h.biClrUsed;
        else if (h.biBitCount < 32)
            nColors = uint64_t(1) << h.biBitCount;
        else
            return kWhite;
    }
    const uint64_t nOffset = sizeof(BITMAPINFOHEADER) + 4 * nColors;
    // Also keeps nData - nOffset below from wrapping round to a huge unsigned value.
    if (nOffset > nData)
        return kWhite;
    // The average reads a table of 2^biBitCount entries (fewer when
    // biClrUsed says so) for depths up to 8, and the rows, of the DIBs it
    // averages; it answers black for others without reading them.
    const int64_t nRows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if ((h.biCompression == 0 || h.biCompression == 3) && PDIsExpandableDepth(h.biBitCount) && h.biWidth > 0 &&
        nRows > 0) {
        uint64_t nTable = 0;
        if (h.biBitCount <= 8) {
            const uint32_t nFull = 1u << h.biBitCount;
            nTable = h.biClrUsed != 0 && h.biClrUsed < nFull ? h.biClrUsed : nFull;
        }
        // The table is checked apart from nOffset because the two depths may differ: a record
        // saying 24 with a header saying 8 puts nOffset at 40, yet the table still needs 1064
        // bytes. The 64-bit row count keeps the product from being worked out in 32 bits.
        if (sizeof(BITMAPINFOHEADER) + 4 * nTable > nData ||
            PDDibStride(h.biBitCount, h.biWidth) * uint64_t(nRows) > nData - nOffset)
            return kWhite;
    }
    return AverageDIBColor(reinterpret_cast<const BITMAPINFO*>(pic.pPictureData), pic.pPictureData + nOffset);
}

// channel x factor + offset in extended precision, truncated.
uint8_t Scale(uint8_t c, long double factor, long double offset)
{
    // The type and the truncation both affect results. The double 0.6 lies just under 0.6, so
    // where long double is wider than double, 255 x 0.6 + 102 ends just below 255 and gives 254.
    // The double 0.8 lies just above, so 255 x 0.8 + 51 lands over 255 and needs the cap. Factors
    // and offsets are never negative here, so there is no lower cap.
    const long double v = (long double)c * factor + offset;
    return uint8_t(v > 255 ? 255 : int(v));
}

// Levels below 0 darken and levels above 0 lighten. Levels 3 and 5 move each channel 20 % and 40 %
// of the way to white, -3 and -5 the same shares towards black; the levels between them go through
// AdjustHSL.
uint32_t Shade(uint32_t c, int nLevel, bool bPicture)
{
    uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
    const auto scaled = [&](long double f, long double o) {
        return uint32_t(Scale(r, f, o)) | (uint32_t(Scale(g, f, o)) << 8) | (uint32_t(Scale(b, f, o)) << 16);
    };
    const auto hsl = [&](double sat, double lum) {
        uint8_t r2 = 0, g2 = 0, b2 = 0;
        AdjustHSL(r, g, b, 0.0, sat, lum, &r2, &g2, &b2);
        return uint32_t(r2) | (uint32_t(g2) << 8) | (uint32_t(b2) << 16);
    };
    const double kSat = 2.0 / 3.0;
    switch (nLevel) {
    case -5: return scaled(0.6, 0);
    case -3: return scaled(0.8, 0);
    // Pictures take a larger step down than other fills, 100 against 80 here and 50 against 40 at
    // level -1. Going up, levels 1 and 2 leave them as they are, since their base colour is
    // already white.
    case -2: return hsl(0.0, -(bPicture ? 100.0 : 80.0) / 255.0);
    case -1: return hsl(0.0, -(bPicture ? 50.0 : 40.0) / 255.0);
    case 0: return c;
    case 1: return bPicture ? c : hsl(kSat, 40.0 / 255.0);
    case 2: return bPicture ? c : hsl(kSat, 120.0 / 255.0);
    case 3: return scaled(0.8, 51);
    case 5: return scaled(0.6, 102);
    // Levels without a case, such as 4 and -4, give black and not the nearest shade.
    default: return 0;
    }
}

}  // namespace

// Reduces any fill to one representative colour, which AdjustFillFormat then shades. nType decides
// which member of the element is read, so it must match what the record was filled with.
uint32_t BaseFillColor(const tagPDPptFillFormat* pFill)
{
    if (!pFill)
        return 0;
    const auto& e = pFill->PDPptFillElement;
    switch (pFill->nType) {
    case PD_PPT_FILL_SOLID: return e.struColorFill.crForeColor;
    case PD_PPT_FILL_PATTERN: return e.struPatternFill.crForeColor;
    case PD_PPT_FILL_PATTERN_EX: return e.struPatternFillEx.crForeColor;
    case PD_PPT_FILL_GRADIENT: {
        const auto& g = e.struGradientFill;
        if (g.nGradientColorType == 1 || g.nGradientColorType == 2)
            return g.PDPptGradient.GradientOneColor.crForeColor;
        return g.nGradientColorType == 3 ? PresetColor(g.PDPptGradient.GradientPreset.nPresetGradientType) : 0;
    }
    case PD_PPT_FILL_GRADIENT_EX: {
        const auto& g = e.struGradientFillEx;
        if (g.nGradientColorType == 1 || g.nGradientColorType == 2)
            return g.crStartColor;
        return g.nGradientColorType == 3 ? PresetColor(g.nPresetGradientType) : 0;
    }
    // The plain texture is averaged from its pixels on each call; the extended one answers with
    // its stored colour and no pixel is read.
    case PD_PPT_FILL_TEXTURE: return TextureColor(e.struTextureFill.struPicture);
    case PD_PPT_FILL_TEXTURE_EX: return e.struTextureFillEx.crForeColor;
    case PD_PPT_FILL_XML_GRADIENT: {
        const auto& g = e.struPptXMLGradFill;
        // Takes the first stop in array order, whatever its position in the gradient.
        return g.gsCount > 0 && g.pGs ? g.pGs[0].Color : kWhite;
    }
    case PD_PPT_FILL_PICTURE:
    case PD_PPT_FILL_PICTURE_EX:
    case PD_PPT_FILL_XML_PICTURE: return kWhite;
    default: return 0;
    }
}

// The result is either no fill or a solid one, whatever came in, so it carries no picture or stop
// pointers from the source.
tagPDPptFillFormat AdjustFillFormat(const tagPDPptFillFormat* pFill, int nAdjustDegree)
{
    tagPDPptFillFormat r;
    // Clears the whole record, so a fill that was not solid ends up with transparency 0.
    std::memset(&r, 0, sizeof(r));
    if (!pFill || pFill->nType == PD_PPT_FILL_NONE || pFill->nType == PD_PPT_FILL_BACKGROUND) {
        r.nType = PD_PPT_FILL_NONE;
        return r;
    }
    r.nType = PD_PPT_FILL_SOLID;
    if (pFill->nType == PD_PPT_FILL_SOLID)
        r.PDPptFillElement.struColorFill.fTransparency = pFill->PDPptFillElement.struColorFill.fTransparency;
    // Example: a solid 0x0000C8 at degree 3 has red 200 x 0.8 + 51 = 211 and green and blue 51,
    // giving 0x3333D3. Only PD_PPT_FILL_PICTURE gets the picture steps; the extended and XML
    // pictures are also white but shade like other fills.
    r.PDPptFillElement.struColorFill.crForeColor =
        Shade(BaseFillColor(pFill), nAdjustDegree, pFill->nType == PD_PPT_FILL_PICTURE);
    return r;
}

// Pattern numbers start at 1. The rows belong to the static table and must not be freed; other
// numbers give null.
const uint8_t* PDPatternRows(DWORD nPatternType)
{
    return nPatternType >= 1 && nPatternType <= 48 ? kPatternRows[nPatternType - 1] : nullptr;
}

uint8_t* PDCreateMonoTile(const uint8_t rows[8], uint32_t crEntry0, uint32_t crEntry1)
{
    // 80 bytes are the 40-byte header, two 4-byte palette entries and eight rows of 4 bytes. The
    // caller owns the block and releases it with PDFreeMem.
    auto* p = static_cast<uint8_t*>(PDAllocMem(80));
    if (!p)
        return nullptr;
    std::memset(p, 0, 80);
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = 8;
    h.biHeight = 8;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biSizeImage = 32;
    std::memcpy(p, &h, sizeof(h));
    const uint32_t entries[2] = {crEntry0, crEntry1};
    for (int i = 0; i < 2; ++i) {
        // Palette entries are stored blue, green, red, the reverse of the colour value's bytes:
        // 0x0000FF, red, becomes 00 00 FF. The fourth byte stays 0 from the clearing above.
        p[40 + 4 * i] = uint8_t(entries[i] >> 16);
        p[41 + 4 * i] = uint8_t(entries[i] >> 8);
        p[42 + 4 * i] = uint8_t(entries[i]);
    }
    // Eight 1-bit pixels fill one byte, and DIB rows are padded to 4. The height is positive, so
    // rows[0] is the bottom row.
    for (int i = 0; i < 8; ++i)
        p[48 + 4 * i] = rows[i];
    return p;
}

uint8_t* CreatePDPatternPackedDIB(DWORD nPatternType, uint32_t crForeColor, uint32_t crBackColor)
{
    const uint8_t* rows = PDPatternRows(nPatternType);
    // Set bits select palette entry 1, so the foreground goes second: a row of 0x88 shows it at
    // pixels 0 and 4. Null means either an unknown pattern or no memory.
    return rows ? PDCreateMonoTile(rows, crBackColor, crForeColor) : nullptr;
}

BOOL ShowWindowsThreeD()
{
    return 1;
}
