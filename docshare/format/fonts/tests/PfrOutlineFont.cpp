/*
 * Builds a PFR resource in memory from a FreeType face. The requested codes are sorted, each
 * glyph's outline is walked by FT_Outline_Decompose, and the callbacks append operators and points
 * to one Builder per glyph. The finished string becomes a simple glyph owned by the resource's
 * shared list, with a character record pointing at it. Font-wide metrics, directory and header are
 * filled in after the glyph loop, because they need the largest string size and the complete
 * record list. CPfr::WriteContent then serialises everything, and the bytes are copied out only on
 * success.
 */
#include "docshare/format/fonts/tests/PfrOutlineFont.h"

#include "docshare/format/fonts/PfrResource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Glyph program string operators: the point's x and y as 16-bit absolute
// values (argument format 5), move to a contour, line to a point, a general
// cubic curve whose second byte gives the formats of its last two points.
constexpr uint8_t kMoveTo = 0x55;
constexpr uint8_t kLineTo = 0x15;
constexpr uint8_t kCurveTo = 0x85;
constexpr uint8_t kCurvePoints = 0x55;
constexpr uint8_t kEndGlyph = 0x00;

// Layout of a resource of one logical and one physical font: header, the
// directory of one record, the logical font (matrix, format, size and place
// of the physical font).
constexpr uint16_t kHeaderSize = 58;
constexpr uint16_t kDirSize = 7;
constexpr uint16_t kLogicalSize = 19;

// Collects one glyph's string. It is handed to the FreeType callbacks as their user pointer, and a
// fresh one is needed per glyph so that bytes and bFits start clean.
struct Builder {
    std::vector<uint8_t> bytes;
    // The current pen position. ConicTo needs it because FreeType passes only the control and end
    // points of a curve, not its start.
    FT_Vector last = {0, 0};
    bool bFits = true;

    // Appends x then y, high byte first, so -2 becomes 0xFF 0xFE. A value outside 16 bits is still
    // appended, cut short, but bFits turns false and stays so; the caller must check it before
    // using the bytes.
    void Point(FT_Pos x, FT_Pos y)
    {
        bFits = bFits && x >= INT16_MIN && x <= INT16_MAX && y >= INT16_MIN && y <= INT16_MAX;
        for (FT_Pos v : {x, y}) {
            const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
            bytes.push_back(static_cast<uint8_t>(u));
        }
        last = {x, y};
    }
    // Writes 14 bytes: the operator, the first control point, the format byte, then the last two
    // points. The end point goes last so that it is what remains in last.
    void Cubic(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to)
    {
        bytes.push_back(kCurveTo);
        Point(c1.x, c1.y);
        bytes.push_back(kCurvePoints);
        Point(c2.x, c2.y);
        Point(to.x, to.y);
    }
};

int MoveTo(const FT_Vector* to, void* user)
{
    auto* b = static_cast<Builder*>(user);
    b->bytes.push_back(kMoveTo);
    b->Point(to->x, to->y);
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* b = static_cast<Builder*>(user);
    b->bytes.push_back(kLineTo);
    b->Point(to->x, to->y);
    return 0;
}

// A quadratic piece as the cubic that draws the same curve.
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user)
{
    // With start 0, control 300 and end 600 on one axis, the cubic's control points are 200 and
    // 400: each lies two thirds of the way from its end point to the quadratic control, rounded to
    // whole font units.
    auto* b = static_cast<Builder*>(user);
    const FT_Vector p0 = b->last;
    auto twoThirds = [](FT_Pos from, FT_Pos ctrl) { return from + static_cast<FT_Pos>(std::lround((ctrl - from) * 2.0 / 3.0)); };
    const FT_Vector c1 = {twoThirds(p0.x, c->x), twoThirds(p0.y, c->y)};
    const FT_Vector c2 = {twoThirds(to->x, c->x), twoThirds(to->y, c->y)};
    b->Cubic(c1, c2, *to);
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    static_cast<Builder*>(user)->Cubic(*c1, *c2, *to);
    return 0;
}

struct FtLibrary {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // The face goes first: FT_Done_FreeType also destroys the library's remaining faces, so the
    // reverse order would release it twice. The null checks cover an open that failed part way.
    ~FtLibrary()
    {
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
};

}  // namespace

bool PfrFontFromOutlines(const std::string& strFontPath, const std::vector<uint32_t>& aCodes, const std::string& strName,
                         std::vector<uint8_t>& aPfr, std::string& strError, std::vector<uint32_t>* pMissing)
{
    aPfr.clear();
    FtLibrary ft;
    if (FT_Init_FreeType(&ft.lib) != 0 || FT_New_Face(ft.lib, strFontPath.c_str(), 0, &ft.face) != 0) {
        strError = strFontPath + ": not a font FreeType opens";
        return false;
    }
    if (!FT_IS_SCALABLE(ft.face) || ft.face->units_per_EM == 0) {
        strError = strFontPath + ": not an outline font";
        return false;
    }
    // Sorting and removing duplicates gives one record per code in ascending order: 0x42, 0x41,
    // 0x42 becomes 0x41, 0x42. Missing codes are reported in that order too.
    std::vector<uint32_t> codes(aCodes);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    CPfr pfr;
    pfr.SetPfrType(0);
    CPhysicalFont& phys = pfr.m_PhysicalFont;
    phys.SetPfrType(0);
    // The zero shift and delta pass FreeType's coordinates through unchanged, in font units.
    const FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    uint32_t nLargest = 0;
    for (uint32_t code : codes) {
        // FreeType returns index 0 for a character the face does not map, so an oversized code
        // takes the same path as a missing one.
        const FT_UInt index = code <= 0xFFFF ? FT_Get_Char_Index(ft.face, code) : 0;
        // Codes beyond 16 bits have no place in a character record.
        if (index == 0 || FT_Load_Glyph(ft.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
            ft.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            if (pMissing)
                pMissing->push_back(code);
            continue;
        }
        Builder b;
        b.bytes.push_back(0);  // no controlled coordinates, no extra items
        // The callbacks always return 0, so a coordinate out of range shows up only in bFits, not
        // in the result of the walk.
        if (FT_Outline_Decompose(&ft.face->glyph->outline, &funcs, &b) != 0 || !b.bFits) {
            strError = strFontPath + ": the outline of U+" + std::to_string(code) + " does not fit a glyph string";
            return false;
        }
        // An outline without contours, such as a space, still yields a string of two zero bytes
        // and keeps its record and width.
        b.bytes.push_back(kEndGlyph);
        // The record holds the string's size in 16 bits.
        if (b.bytes.size() > 0xFFFF) {
            strError = strFontPath + ": the outline of U+" + std::to_string(code) + " is too large for a glyph string";
            return false;
        }
        auto glyph = std::make_unique<CSimpleGlyph>(0, &phys);
        glyph->SetSharedCompoundGlyphList(&pfr.m_SharedCompoundGlyphList);
        if (!glyph->ReadGlyphProgString(b.bytes.data(), static_cast<uint32_t>(b.bytes.size()))) {
            strError = "no memory for a glyph string";
            return false;
        }
        auto rec = std::make_unique<CPhysicalCharTableRecord>(0, &phys);
        rec->SetSharedCompoundGlyphList(&pfr.m_SharedCompoundGlyphList);
        rec->m_charCode = static_cast<uint16_t>(code);
        // Loaded unscaled, the advance is in font units; a negative one becomes 0.
        rec->m_setWidth = static_cast<uint16_t>(std::clamp<FT_Pos>(ft.face->glyph->advance.x, 0, 0xFFFF));
        rec->m_gpsSize = static_cast<uint16_t>(b.bytes.size());
        // A plain pointer: the shared list takes ownership below, and moving the unique_ptr leaves
        // the glyph at the same address.
        rec->m_pGlyphData = glyph.get();
        nLargest = std::max<uint32_t>(nLargest, rec->m_gpsSize);
        pfr.m_SharedCompoundGlyphList.push_back(std::move(glyph));
        phys.m_charList.push_back(std::move(rec));
    }
    if (phys.m_charList.empty()) {
        strError = strFontPath + ": holds none of the characters";
        return false;
    }

    // The physical font: metrics in font units, every record with its own
    // set width, the font's name as its identifier.
    phys.m_PhysicalFontNumber = 1;
    phys.m_OutlineResolution = static_cast<uint16_t>(ft.face->units_per_EM);
    phys.m_MetricsResolution = static_cast<uint16_t>(ft.face->units_per_EM);
    phys.m_xmin = static_cast<int16_t>(ft.face->bbox.xMin);
    phys.m_ymin = static_cast<int16_t>(ft.face->bbox.yMin);
    phys.m_xmax = static_cast<int16_t>(ft.face->bbox.xMax);
    phys.m_ymax = static_cast<int16_t>(ft.face->bbox.yMax);
    phys.m_format = PFR_PF_SET_WIDTHS | PFR_PF_EXTRA_ITEMS;
    // The records were made before the font's format was set, so it is handed to them here.
    for (auto& rec : phys.m_charList)
        rec->m_fontFormat = phys.m_format;
    auto id = std::make_unique<CPhysicalSubExtraItemType2>();
    id->m_pFontStringID.assign(strName.begin(), strName.end());
    id->m_pFontStringID.push_back(0);
    // The size field is one byte and counts the terminating zero: 254 characters make 255 and
    // pass, 255 make 256 and fail.
    if (id->m_pFontStringID.size() > 0xFF) {
        strError = "the font's name is longer than 254 bytes";
        return false;
    }
    id->m_extraItemSize = static_cast<uint8_t>(id->m_pFontStringID.size());
    id->m_extraItemType = 2;
    phys.m_pPhysicalExtraItem = std::make_unique<CExtraItem>();
    phys.m_pPhysicalExtraItem->m_subitemList.push_back(std::move(id));
    phys.m_pPhysicalExtraItem->m_nExtraItems = 1;
    phys.m_blueFuzzValue = 1;
    phys.m_blueScale = 2;

    CLogicalFont& logical = pfr.m_LogicalFont;
    logical.m_nLogFontSize = kLogicalSize;
    const int32_t matrix[4] = {static_cast<int32_t>(ft.face->units_per_EM), 0, 0,
                               static_cast<int32_t>(ft.face->units_per_EM)};
    std::memcpy(logical.m_matrix, matrix, sizeof(matrix));
    logical.m_physicalFontOffset = kHeaderSize + kDirSize + kLogicalSize;
    pfr.m_LogicalFontDir.m_nLogicalFontNumbers = 1;
    CLogicalFontDirRecord dir;
    dir.m_nLogicalFontSize = kLogicalSize;
    dir.m_nLogicalFontOffset = kHeaderSize + kDirSize;
    pfr.m_LogicalFontDir.m_RecordList.push_back(dir);

    // The header fields the writer keeps; it works out the sizes and places
    // of the physical font and the glyph section itself.
    PfrHeader_tag& h = pfr.m_PfrHeader.m_PfrHeaderStruc;
    // The signature contains a zero byte, so it is copied by length; a string copy would stop
    // after "PFR0".
    std::memcpy(h.m_HeaderFormat, "PFR0\0\x04\r\n", 8);
    h.m_Version = 4;
    h.m_HeaderSize = kHeaderSize;
    h.m_LogicalFontDirSize = kDirSize;
    h.m_OffsetToLogicalFontDir = kHeaderSize;
    h.m_MaxSizeOfAnyLogicalFontRecord = kLogicalSize;
    h.m_TotalSizeOfAllLogicalFontRecord = kLogicalSize;
    h.m_OffsetToFirstLogicalFontRecord = kHeaderSize + kDirSize;
    h.m_OffsetToFirstPhysicalFontRecord = kHeaderSize + kDirSize + kLogicalSize;
    // Every string passed the 0xFFFF check, so the cast loses nothing.
    h.m_MaxSizeOfAnyGlyphProgramString = static_cast<uint16_t>(nLargest);
    h.m_NumberOfPhysicalFontRecords = 1;
    // The trailer: the resource's size (the writer fills it in), "$PFR$".
    std::memcpy(pfr.m_pTrailer, "\0\0\0$PFR$", 8);

    CEnhanceBuf out(65536, 65536);
    uint32_t nWritten = 0;
    const int rc = pfr.WriteContent(out, nullptr, nWritten);
    if (rc != 0) {
        strError = "the resource is not written (error " + std::to_string(rc) + ")";
        return false;
    }
    // aPfr was cleared on entry and is filled only here, so a failed call leaves it empty.
    aPfr.assign(out.GetBuffer(), out.GetBuffer() + out.GetCount());
    return true;
}
