// The font kit over FreeType: every physical font of a stream is a FreeType
// face of the memory stream; each scaler opens its own face so that its size
// and matrix stay set. Glyphs are cached by font code and character.
#include "platform/fontkit/FontKit.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_PFR_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <unordered_map>

namespace {

FT_Library Lib(FF_FM_Class* fm) { return static_cast<FT_Library>(fm->library); }
FT_Face Face(const T2K* t) { return static_cast<FT_Face>(t->face); }

void SetErr(int* errCode, int n)
{
    if (errCode)
        *errCode = n;
}

// The font information from FreeType's reading of the physical font.
PFR_t FontInfoOf(FT_Face face)
{
    PFR_t pfr;
    ffextFontInfo_t& fi = pfr.fontInfo;
    fi.ascent = face->ascender;
    // FreeType's descender is negative below the baseline, while descent is a positive depth. With
    // ascender 800, descender -250 and an em of 1000 units, cell is 1050 and the internal leading
    // 50; a line height of 1200 leaves 150 of external leading.
    fi.descent = static_cast<int16_t>(-face->descender);
    fi.height = static_cast<int16_t>(face->units_per_EM);
    const int cell = fi.ascent + fi.descent;
    fi.internalLeading = static_cast<int16_t>(cell > fi.height ? cell - fi.height : 0);
    fi.externalLeading = static_cast<int16_t>(face->height > cell ? face->height - cell : 0);
    fi.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    // This is a fallback: a positive advance of the letter x replaces it. FT_LOAD_NO_SCALE gives
    // that advance in font units, the unit of the other fields, and needs no size set on the face.
    fi.avgCharWidth = static_cast<int16_t>(face->max_advance_width > 0 ? face->max_advance_width / 2 : fi.height / 2);
    if (FT_UInt gi = FT_Get_Char_Index(face, 'x')) {
        FT_Fixed adv = 0;
        if (FT_Get_Advance(face, gi, FT_LOAD_NO_SCALE, &adv) == 0 && adv > 0)
            fi.avgCharWidth = static_cast<int16_t>(adv);
    }
    fi.underlinePos = face->underline_position;
    fi.underlineThickness = face->underline_thickness > 0 ? face->underline_thickness : static_cast<int16_t>(fi.height / 20);
    fi.strikethroughPos = static_cast<int16_t>(fi.ascent / 3);
    fi.strikethroughThickness = fi.underlineThickness;
    return pfr;
}

std::u16string Wide(const char* s)
{
    // Each byte becomes the UTF-16 unit of the same value. Without the unsigned cast, byte 0xE9
    // would turn into 0xFFE9 where char is signed. A null name gives an empty string.
    std::u16string w;
    for (; s && *s; ++s)
        w.push_back(static_cast<unsigned char>(*s));
    return w;
}

// Reads the physical fonts of one stream; false when FreeType refuses it.
bool ReadStreamFonts(FF_FM_Class* fm, int stream, std::vector<FF_PhysicalFont>& out)
{
    const InputStream* in = fm->streams[stream];
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Lib(fm), in->data, static_cast<FT_Long>(in->size), 0, &face) != 0)
        return false;
    // The number of faces is known only from an open face, so face 0 is opened first and the loop
    // opens the rest. A failure further on leaves earlier fonts in out, which callers must
    // discard.
    const FT_Long n = face->num_faces;
    for (FT_Long i = 0; i < n; ++i) {
        if (i > 0 && FT_New_Memory_Face(Lib(fm), in->data, static_cast<FT_Long>(in->size), i, &face) != 0)
            return false;
        FF_PhysicalFont pf;
        pf.stream = stream;
        pf.faceIndex = static_cast<int>(i);
        pf.name8 = face->family_name ? face->family_name : "";
        pf.name16 = Wide(face->family_name);
        pf.pfr = FontInfoOf(face);
        pf.weight = pf.pfr.fontInfo.weight;
        pf.glyphIndexMode = fm->glyphIndexMode;
        out.push_back(pf);
        FT_Done_Face(face);
    }
    return true;
}

// Logical fonts gather, in stream order, the physical fonts of equal name,
// weight and glyph-index mode.
void BuildLogicalFonts(FF_FM_Class* fm)
{
    // Logical fonts are numbered by first appearance, so physical fonts added at the end leave
    // existing indices unchanged. Created fonts refer to their logical font by that index.
    fm->logical.clear();
    for (size_t i = 0; i < fm->physical.size(); ++i) {
        const FF_PhysicalFont& p = fm->physical[i];
        FF_LogicalFont* pTo = nullptr;
        for (FF_LogicalFont& l : fm->logical) {
            const FF_PhysicalFont& q = fm->physical[l.fragments[0]];
            if (q.name16 == p.name16 && q.weight == p.weight && q.glyphIndexMode == p.glyphIndexMode) {
                pTo = &l;
                break;
            }
        }
        if (!pTo) {
            fm->logical.emplace_back();
            pTo = &fm->logical.back();
        }
        pTo->fragments.push_back(static_cast<int>(i));
    }
}

void ReleaseScalers(FF_FM_Class* fm, FF_CreatedFont& f)
{
    for (T2K* t : f.scalers) {
        T2K_PurgeMemory(t, 1, nullptr);
        FT_Done_Face(Face(t));
        delete t;
        --fm->mem->numPointers;
    }
    f.scalers.clear();
}

// Opens a separate face for one physical font and sets the created font's size and matrix on it.
// ReleaseScalers gives the result back; on null nothing stays allocated or counted.
T2K* NewScaler(FF_FM_Class* fm, const FF_CreatedFont& f, int physicalIndex, double aspectRatio)
{
    const FF_PhysicalFont& p = fm->physical[physicalIndex];
    const InputStream* in = fm->streams[p.stream];
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Lib(fm), in->data, static_cast<FT_Long>(in->size), p.faceIndex, &face) != 0)
        return nullptr;
    T2K* t = new (std::nothrow) T2K;
    if (!t) {
        FT_Done_Face(face);
        return nullptr;
    }
    t->fm = fm;
    t->physicalIndex = physicalIndex;
    t->face = face;
    // The font handle is the scaler itself, which GetSfntClassGlyphIndex casts back.
    t->font = t;
    std::memcpy(t->matrix, f.matrix, sizeof t->matrix);
    t->yPixels = std::abs(f.cy);
    const ffextFontInfo_t& fi = p.pfr.fontInfo;
    // With cx zero the width follows the height and the aspect ratio. Otherwise cx is the average
    // character width in pixels: cx 10 with an em of 1000 and an average of 500 units gives 10 *
    // 1000 / 500 = 20 pixels per em.
    if (f.cx == 0 || fi.avgCharWidth <= 0)
        t->xPixels = t->yPixels * (aspectRatio > 0 ? aspectRatio : 1.0);
    else
        t->xPixels = std::abs(f.cx) * static_cast<double>(fi.height) / fi.avgCharWidth;
    // Sizes are 26.6 points, and at 72 dpi a point is a pixel, so 20 pixels become 1280. FreeType
    // takes a zero dimension to mean the same as the other one, hence the minimum of 1.
    const FT_F26Dot6 w = static_cast<FT_F26Dot6>(std::lround(t->xPixels * 64));
    const FT_F26Dot6 h = static_cast<FT_F26Dot6>(std::lround(t->yPixels * 64));
    FT_Set_Char_Size(face, w > 0 ? w : 1, h > 0 ? h : 1, 72, 72);
    FT_Matrix m = {f.matrix[0], f.matrix[1], f.matrix[2], f.matrix[3]};
    FT_Set_Transform(face, &m, nullptr);
    ++fm->mem->numPointers;
    return t;
}

}  // namespace

// ---- memory handler and streams ----

tsiMemObject* tsi_NewMemhandler(int* errCode)
{
    tsiMemObject* mem = new (std::nothrow) tsiMemObject;
    SetErr(errCode, mem ? FF_ERR_NONE : FF_ERR_MEMORY);
    return mem;
}

void tsi_DeleteMemhandler(tsiMemObject* mem) { delete mem; }

InputStream* New_InputStream3(tsiMemObject* mem, const uint8_t* data, uint32_t size, int* errCode)
{
    // The stream keeps the pointer and copies nothing, so data must stay valid as long as the
    // stream or a face opened on it is in use. With a null mem the stream is merely not counted.
    if (!data) {
        SetErr(errCode, FF_ERR_ARGUMENT);
        return nullptr;
    }
    InputStream* in = new (std::nothrow) InputStream;
    if (!in) {
        SetErr(errCode, FF_ERR_MEMORY);
        return nullptr;
    }
    in->mem = mem;
    in->data = data;
    in->size = size;
    if (mem)
        ++mem->numPointers;
    SetErr(errCode, FF_ERR_NONE);
    return in;
}

void Delete_InputStream(InputStream* in, int* errCode)
{
    if (in && in->mem)
        --in->mem->numPointers;
    delete in;
    SetErr(errCode, FF_ERR_NONE);
}

int FF_FontTypeFromStream(InputStream* in, int* errCode)
{
    SetErr(errCode, FF_ERR_NONE);
    // The size test comes first so that a shorter stream isn't read past its end. A null stream
    // gives 0 without an error.
    if (in && in->size >= 3 && std::memcmp(in->data, "PFR", 3) == 0)
        return FF_FONTTYPE_PFR;
    return 0;
}

// ---- font manager ----

FF_FM_Class* FF_FM_New(tsiMemObject* mem, int* errCode)
{
    FF_FM_Class* fm = mem ? new (std::nothrow) FF_FM_Class : nullptr;
    FT_Library lib = nullptr;
    if (!fm || FT_Init_FreeType(&lib) != 0) {
        delete fm;
        SetErr(errCode, mem ? FF_ERR_FREETYPE : FF_ERR_ARGUMENT);
        return nullptr;
    }
    fm->mem = mem;
    fm->library = lib;
    // The cache knows only mem and finds the manager through this pointer.
    mem->fm = fm;
    SetErr(errCode, FF_ERR_NONE);
    return fm;
}

void FF_FM_Delete(FF_FM_Class* fm, int* errCode)
{
    if (!fm) {
        SetErr(errCode, FF_ERR_ARGUMENT);
        return;
    }
    // Scalers go before the library, because FT_Done_FreeType destroys the faces still open and a
    // later FT_Done_Face would touch freed memory. The streams are not deleted here.
    for (FF_CreatedFont& f : fm->created)
        ReleaseScalers(fm, f);
    FT_Done_FreeType(Lib(fm));
    // Another manager may have registered with mem since, and its pointer must stay.
    if (fm->mem->fm == fm)
        fm->mem->fm = nullptr;
    delete fm;
    SetErr(errCode, FF_ERR_NONE);
}

void FF_FM_SetGlyphIndexMode(FF_FM_Class* fm, int16_t mode)
{
    if (fm)
        fm->glyphIndexMode = mode;
}

void FF_FM_AddTypefaceStream(FF_FM_Class* fm, InputStream* in, InputStream*, int* errCode)
{
    if (!fm || !in) {
        SetErr(errCode, FF_ERR_ARGUMENT);
        return;
    }
    // ReadStreamFonts finds the stream by index, so it must be in the list beforehand; it is taken
    // out again if FreeType refuses it.
    fm->streams.push_back(in);
    std::vector<FF_PhysicalFont> fonts;
    if (!ReadStreamFonts(fm, static_cast<int>(fm->streams.size() - 1), fonts)) {
        fm->streams.pop_back();
        SetErr(errCode, FF_ERR_STREAM);
        return;
    }
    fm->physical.insert(fm->physical.end(), fonts.begin(), fonts.end());
    BuildLogicalFonts(fm);
    SetErr(errCode, FF_ERR_NONE);
}

void FF_FM_ReloadTypefaceStream(FF_FM_Class* fm, InputStream* in, InputStream*, int index, int* errCode)
{
    if (!fm || !in || index < 0 || index >= static_cast<int>(fm->streams.size())) {
        SetErr(errCode, FF_ERR_ARGUMENT);
        return;
    }
    // The fonts keep the glyph-index mode they were read with. ReadStreamFonts takes the mode from
    // the manager, so it is swapped in for that call and put back whatever the outcome.
    int16_t mode = fm->glyphIndexMode;
    for (const FF_PhysicalFont& p : fm->physical) {
        if (p.stream == index) {
            mode = p.glyphIndexMode;
            break;
        }
    }
    InputStream* pOld = fm->streams[index];
    fm->streams[index] = in;
    std::vector<FF_PhysicalFont> fonts;
    const int16_t saved = fm->glyphIndexMode;
    fm->glyphIndexMode = mode;
    const bool ok = ReadStreamFonts(fm, index, fonts);
    fm->glyphIndexMode = saved;
    if (!ok) {
        // Only the stream pointer has changed so far, so restoring it undoes the failed reload.
        fm->streams[index] = pOld;
        SetErr(errCode, FF_ERR_STREAM);
        return;
    }
    // Fonts of the stream keep their place among the others.
    std::vector<FF_PhysicalFont> all;
    // The new fonts go in once, at the place of the stream's first old font, and its other old
    // fonts are left out.
    bool placed = false;
    for (const FF_PhysicalFont& p : fm->physical) {
        if (p.stream != index) {
            all.push_back(p);
        } else if (!placed) {
            all.insert(all.end(), fonts.begin(), fonts.end());
            placed = true;
        }
    }
    // Reached when the stream had no physical fonts in the list.
    if (!placed)
        all.insert(all.end(), fonts.begin(), fonts.end());
    fm->physical.swap(all);
    BuildLogicalFonts(fm);
    SetErr(errCode, FF_ERR_NONE);
}

FF_CreatedFont* FF_FM_FindCreated(FF_FM_Class* fm, uint16_t code)
{
    if (!fm || code == FF_NO_FONT)
        return nullptr;
    // Codes that differ by a multiple of FF_FONT_SLOTS share a slot, so the stored code must match
    // too. A stale code then gives null and not the slot's newer font.
    FF_CreatedFont& f = fm->created[code % FF_FONT_SLOTS];
    return f.inUse && f.code == code ? &f : nullptr;
}

uint16_t FF_FM_CreateFont(FF_FM_Class* fm, int logicalIndex, bool* flush, const int32_t matrix[4], FFSIZE size,
                          const FF_STYLE_DESC*, int* errCode)
{
    if (flush)
        *flush = false;
    if (!fm || !matrix || logicalIndex < 0 || logicalIndex >= static_cast<int>(fm->logical.size())) {
        SetErr(errCode, fm ? FF_ERR_NO_FONT : FF_ERR_ARGUMENT);
        return FF_NO_FONT;
    }
    // The search below relies on this check: with all usable slots taken it would never end.
    if (fm->numCreated >= FF_FONT_SLOTS - 1) {
        SetErr(errCode, FF_ERR_TABLE_FULL);
        return FF_NO_FONT;
    }
    uint16_t code = 0;
    for (;;) {
        // Codes run from 0 to 65533 and then start again. The flush flag tells the caller that a
        // code may now name a different font than before.
        if (fm->keyCounter >= 65534) {
            fm->keyCounter = 0;
            if (flush)
                *flush = true;
        }
        code = fm->keyCounter++;
        const FF_CreatedFont& f = fm->created[code % FF_FONT_SLOTS];
        if (code % FF_FONT_SLOTS != FF_FONT_SLOTS - 1 && !f.inUse)
            break;
    }
    // Only the description is stored here; FF_FM_SelectFont opens the faces.
    FF_CreatedFont& f = fm->created[code % FF_FONT_SLOTS];
    f.inUse = true;
    f.code = code;
    f.logicalIndex = logicalIndex;
    std::memcpy(f.matrix, matrix, sizeof f.matrix);
    f.cx = size.cx;
    f.cy = size.cy;
    ++fm->numCreated;
    SetErr(errCode, FF_ERR_NONE);
    return code;
}

// Opens one scaler for each fragment of the font. Scalers from an earlier selection are deleted,
// even when the same code is selected again, so callers must not keep them. The result is the last
// fragment's scaler, the one FF_CM_RenderGlyph tries first.
T2K* FF_FM_SelectFont(FF_FM_Class* fm, uint16_t code, double aspectRatio, int* errCode)
{
    FF_CreatedFont* f = FF_FM_FindCreated(fm, code);
    // The index was valid at creation, but reloading a stream can leave fewer logical fonts.
    if (!f || f->logicalIndex >= static_cast<int>(fm->logical.size())) {
        SetErr(errCode, FF_ERR_NO_FONT);
        return nullptr;
    }
    // Only the current font holds scalers.
    for (FF_CreatedFont& other : fm->created)
        ReleaseScalers(fm, other);
    for (int p : fm->logical[f->logicalIndex].fragments) {
        T2K* t = NewScaler(fm, *f, p, aspectRatio);
        if (!t) {
            ReleaseScalers(fm, *f);
            SetErr(errCode, FF_ERR_FREETYPE);
            return nullptr;
        }
        f->scalers.push_back(t);
    }
    fm->currentFont = code;
    SetErr(errCode, FF_ERR_NONE);
    return f->scalers.empty() ? nullptr : f->scalers.back();
}

// ---- glyph cache ----

struct FF_CM_Class {
    // A rendered glyph, kept apart from the scalers so that it outlives a change of the selected
    // font. For that reason fragment is an index and not a pointer. The age iterator leads to the
    // glyph's key in ages without a search.
    struct Glyph {
        int fragment = 0;
        uint16_t glyphIndex = 0;
        int32_t adv[2] = {0, 0}, lin[2] = {0, 0};
        int32_t left = 0, top = 0, width = 0, height = 0, rowBytes = 0;
        std::vector<uint8_t> bits;
        std::list<uint64_t>::iterator age;
    };
    tsiMemObject* mem = nullptr;
    int32_t maxBytes = 0;
    // Each glyph counts as its bitmap size plus 64, so 20 x 30 grey pixels cost 664. Insertion and
    // both drop functions must use the same sum or the total drifts.
    int64_t bytes = 0;
    std::unordered_map<uint64_t, Glyph> glyphs;
    std::list<uint64_t> ages;  // most recent first

    void Drop(uint64_t key)
    {
        auto it = glyphs.find(key);
        if (it == glyphs.end())
            return;
        bytes -= static_cast<int64_t>(it->second.bits.size()) + 64;
        // The age entry goes first, as its iterator is stored in the glyph erased next.
        ages.erase(it->second.age);
        glyphs.erase(it);
    }
    void DropFont(uint16_t code)
    {
        for (auto it = glyphs.begin(); it != glyphs.end();) {
            // The font code is the part of the key from bit 32 up.
            if (static_cast<uint16_t>(it->first >> 32) == code) {
                bytes -= static_cast<int64_t>(it->second.bits.size()) + 64;
                ages.erase(it->second.age);
                it = glyphs.erase(it);
            } else {
                ++it;
            }
        }
    }
};

void FF_FM_DeleteFont(FF_FM_Class* fm, uint16_t code, int* errCode)
{
    FF_CreatedFont* f = FF_FM_FindCreated(fm, code);
    if (!f) {
        SetErr(errCode, FF_ERR_NO_FONT);
        return;
    }
    // Only the current font holds scalers, so any other has none to release.
    if (fm->currentFont == code) {
        ReleaseScalers(fm, *f);
        fm->currentFont = FF_NO_FONT;
    }
    // The code can be given out again after the counter wraps, and the new font must not get this
    // one's glyphs.
    if (fm->mem->cm)
        fm->mem->cm->DropFont(code);
    f->inUse = false;
    f->code = FF_NO_FONT;
    --fm->numCreated;
    SetErr(errCode, FF_ERR_NONE);
}

FF_CM_Class* FF_CM_New(tsiMemObject* mem, int32_t maxBytes, int* errCode)
{
    FF_CM_Class* cm = mem ? new (std::nothrow) FF_CM_Class : nullptr;
    if (!cm) {
        SetErr(errCode, mem ? FF_ERR_MEMORY : FF_ERR_ARGUMENT);
        return nullptr;
    }
    cm->mem = mem;
    cm->maxBytes = maxBytes;
    mem->cm = cm;
    SetErr(errCode, FF_ERR_NONE);
    return cm;
}

void FF_CM_Delete(FF_CM_Class* cm, int* errCode)
{
    if (!cm) {
        SetErr(errCode, FF_ERR_ARGUMENT);
        return;
    }
    if (cm->mem->cm == cm)
        cm->mem->cm = nullptr;
    delete cm;
    SetErr(errCode, FF_ERR_NONE);
}

void FF_CM_Flush(FF_CM_Class* cm, int* errCode)
{
    if (!cm) {
        SetErr(errCode, FF_ERR_ARGUMENT);
        return;
    }
    cm->glyphs.clear();
    cm->ages.clear();
    cm->bytes = 0;
    SetErr(errCode, FF_ERR_NONE);
}

// The filter is accepted and ignored.
void FF_CM_SetFilter(FF_CM_Class*, uint32_t, void*, void*) {}

namespace {

// Whether the loaded outline's box stays within a bitmap a glyph of the face's
// size can have: at most 16 ems a side (and never less than 1024 pixels). A
// typeface stream whose points lie thousands of ems away would otherwise have
// gigabytes rasterised and cached for one character.
bool PlausibleExtent(FT_Face face, FT_GlyphSlot slot)
{
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return true;
    FT_BBox box;
    // The control box covers all outline points, off-curve ones included, so it is never smaller
    // than the drawn shape. At 100 pixels per em the limit is 1600 pixels, or 102400 in 26.6.
    FT_Outline_Get_CBox(&slot->outline, &box);
    const int64_t ppem = std::max<int64_t>({face->size ? face->size->metrics.x_ppem : 0,
                                            face->size ? face->size->metrics.y_ppem : 0, 64});
    const int64_t limit = 16 * ppem * 64;  // 26.6
    return static_cast<int64_t>(box.xMax) - box.xMin <= limit && static_cast<int64_t>(box.yMax) - box.yMin <= limit;
}

// Renders the glyph of the scaler's face into the cache entry; a glyph whose
// outline spreads far beyond its size is refused.
bool RenderInto(T2K* t, uint16_t charCode, bool mono, FF_CM_Class::Glyph& g)
{
    FT_Face face = Face(t);
    const FT_UInt gi = FT_Get_Char_Index(face, charCode);
    // FT_LOAD_NO_BITMAP passes over embedded bitmaps, so the glyph arrives as an outline that the
    // matrix and the extent check can work on.
    if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (!PlausibleExtent(face, slot))
        return false;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return false;
    g.glyphIndex = static_cast<uint16_t>(gi);
    // Pens move by the design advance (16.16, not rounded by the hinter), so
    // a run keeps its length at every size; bitmaps are hinted.
    g.lin[0] = static_cast<int32_t>(FT_MulFix(slot->linearHoriAdvance, t->matrix[0]));
    g.lin[1] = static_cast<int32_t>(FT_MulFix(slot->linearHoriAdvance, t->matrix[2]));
    g.adv[0] = g.lin[0];
    g.adv[1] = g.lin[1];
    g.left = slot->bitmap_left * 64;
    // The corner is the top row's index counted upwards from the first row
    // above the baseline, one less than FreeType's distance to its top edge.
    g.top = (slot->bitmap_top - 1) * 64;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int32_t>(bm.width);
    g.height = static_cast<int32_t>(bm.rows);
    // Mono rows pack eight pixels in a byte, so a width of 10 takes 2 bytes; grey rows take a byte
    // for each pixel.
    g.rowBytes = mono ? static_cast<int32_t>((bm.width + 7) / 8) : static_cast<int32_t>(bm.width);
    g.bits.assign(static_cast<size_t>(g.rowBytes) * bm.rows, 0);
    // FreeType may pad its rows, so each source row is found by pitch and copied without the
    // padding.
    for (unsigned r = 0; r < bm.rows; ++r) {
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        uint8_t* dst = g.bits.data() + static_cast<size_t>(r) * g.rowBytes;
        if (mono) {
            std::memcpy(dst, src, static_cast<size_t>(g.rowBytes));
        } else {
            // Maps 0 to 255 onto 0 to 126 with rounding: 128 becomes 63 and 255 becomes 126.
            for (unsigned x = 0; x < bm.width; ++x)
                dst[x] = static_cast<uint8_t>((src[x] * 126 + 127) / 255);
        }
    }
    return true;
}

}  // namespace

// Delivers a character's bitmap and metrics in a scaler, rendering only when the cache lacks them.
// The font must be selected first, since a cache hit needs its scalers too. On success *scaler
// points to the scaler of the fragment used, whatever it held before; on failure it is unchanged.
void FF_CM_RenderGlyph(FF_CM_Class* cm, uint16_t code, T2K** scaler, uint16_t charCode, int32_t, int32_t,
                       uint8_t greyScaleLevel, uint16_t, int* errCode)
{
    FF_FM_Class* fm = cm ? cm->mem->fm : nullptr;
    FF_CreatedFont* f = FF_FM_FindCreated(fm, code);
    if (!f || f->scalers.empty() || !scaler) {
        SetErr(errCode, FF_ERR_NO_FONT);
        return;
    }
    const bool mono = greyScaleLevel == 0;
    // Character in bits 1 to 16 and the mono flag in bit 0: code 3 with the letter A (65) in mono
    // gives 0x300000083.
    const uint64_t key = static_cast<uint64_t>(code) << 32 | static_cast<uint64_t>(charCode) << 1 | (mono ? 1 : 0);
    auto it = cm->glyphs.find(key);
    if (it == cm->glyphs.end()) {
        int fragment = 0;
        // Later fragments take precedence. A character found in none stays with fragment 0 and is
        // drawn as that font's missing glyph.
        for (int i = static_cast<int>(f->scalers.size()) - 1; i >= 0; --i) {
            if (FT_Get_Char_Index(Face(f->scalers[i]), charCode) != 0) {
                fragment = i;
                break;
            }
        }
        FF_CM_Class::Glyph g;
        g.fragment = fragment;
        if (!RenderInto(f->scalers[fragment], charCode, mono, g)) {
            SetErr(errCode, FF_ERR_NO_GLYPH);
            return;
        }
        const int64_t need = static_cast<int64_t>(g.bits.size()) + 64;
        // The least recently used glyphs go first. A glyph larger than maxBytes empties the cache
        // and is still stored.
        while (!cm->ages.empty() && cm->bytes + need > cm->maxBytes)
            cm->Drop(cm->ages.back());
        cm->ages.push_front(key);
        g.age = cm->ages.begin();
        cm->bytes += need;
        it = cm->glyphs.emplace(key, std::move(g)).first;
    } else {
        // A splice moves the list node itself, so the stored age iterator stays valid.
        cm->ages.splice(cm->ages.begin(), cm->ages, it->second.age);
    }
    const FF_CM_Class::Glyph& g = it->second;
    T2K* t = f->scalers[g.fragment];
    // Frees the bitmap of the previous glyph, so callers must be done with it before they render
    // again on the same scaler.
    T2K_PurgeMemory(t, 1, nullptr);
    t->glyphIndex = g.glyphIndex;
    t->xAdvanceWidth16Dot16 = g.adv[0];
    t->yAdvanceWidth16Dot16 = g.adv[1];
    t->xLinearAdvanceWidth16Dot16 = g.lin[0];
    t->yLinearAdvanceWidth16Dot16 = g.lin[1];
    t->fLeft26Dot6 = g.left;
    t->fTop26Dot6 = g.top;
    t->width = g.width;
    t->height = g.height;
    t->rowBytes = g.rowBytes;
    // The scaler gets its own copy, which stays intact when the cache drops the entry. It comes
    // from malloc to match the free in T2K_PurgeMemory. An empty bitmap leaves baseAddr null.
    if (!g.bits.empty()) {
        t->baseAddr = static_cast<uint8_t*>(std::malloc(g.bits.size()));
        if (!t->baseAddr) {
            SetErr(errCode, FF_ERR_MEMORY);
            return;
        }
        std::memcpy(t->baseAddr, g.bits.data(), g.bits.size());
    }
    *scaler = t;
    SetErr(errCode, FF_ERR_NONE);
}

// ---- scaler calls ----

void T2K_PurgeMemory(T2K* t, int, int* errCode)
{
    if (t) {
        std::free(t->baseAddr);
        // Clearing the pointer lets a scaler be purged repeatedly without a double free.
        t->baseAddr = nullptr;
    }
    SetErr(errCode, FF_ERR_NONE);
}

uint16_t GetSfntClassGlyphIndex(void* font, uint16_t charCode)
{
    const T2K* t = static_cast<const T2K*>(font);
    return t && t->face ? static_cast<uint16_t>(FT_Get_Char_Index(Face(t), charCode)) : 0;
}

namespace {

// Linear advance of a glyph along x in 16.16 pixels.
int32_t LinearAdvanceX(const T2K* t, FT_UInt gi)
{
    FT_Fixed adv = 0;
    // A glyph whose advance can't be read counts as zero wide.
    if (FT_Get_Advance(Face(t), gi, FT_LOAD_NO_HINTING, &adv) != 0)
        return 0;
    return static_cast<int32_t>(FT_MulFix(adv, t->matrix[0]));
}

// Pair kerning in 16.16 pixels along x.
int32_t KerningX(const T2K* t, FT_UInt left, FT_UInt right)
{
    FT_Vector v = {0, 0};
    if (left == 0 || right == 0 || FT_Get_PFR_Kerning(Face(t), left, right, &v) != 0 || v.x == 0)
        return 0;
    const FT_Face face = Face(t);
    // Converts font units to pixels: -50 units at 20 pixels and 1000 units per em is -1 pixel, or
    // -65536 in 16.16 before the matrix is applied.
    const double px = static_cast<double>(v.x) * t->xPixels / face->units_per_EM;
    return static_cast<int32_t>(FT_MulFix(static_cast<FT_Fixed>(std::lround(px * 65536)), t->matrix[0]));
}

}  // namespace

int32_t T2K_MeasureTextInX(T2K* t, const uint16_t* text, int16_t* kern, int32_t n)
{
    if (!t || !text || n <= 0)
        return 0;
    int64_t total = 0;
    // The first character is kerned as if a space stood before it.
    FT_UInt prev = FT_Get_Char_Index(Face(t), ' ');
    for (int32_t i = 0; i < n; ++i) {
        const FT_UInt gi = FT_Get_Char_Index(Face(t), text[i]);
        const int32_t k = KerningX(t, prev, gi);
        // Kern entries are rounded one by one, but the total adds unrounded values: two advances
        // of 10.4 pixels make 20.8 and round to 21, not 20.
        if (kern)
            kern[i] = static_cast<int16_t>((k + 0x8000) >> 16);
        total += LinearAdvanceX(t, gi) + k;
        prev = gi;
    }
    return static_cast<int32_t>((total + 0x8000) >> 16);
}

void T2K_GetIdealLineWidth(T2K* t, const T2KCharInfo* cArr, int32_t lineWidth[2], T2KLayout* out)
{
    if (!t || !cArr || !lineWidth || !out)
        return;
    // The loop stops at charCode 0, so cArr must end with such an entry and out needs room for
    // those before it.
    int64_t sum[2] = {0, 0};
    FT_UInt prev = 0;
    for (int i = 0; cArr[i].charCode != 0; ++i) {
        const FT_UInt gi = FT_Get_Char_Index(Face(t), cArr[i].charCode);
        int32_t k = i > 0 ? KerningX(t, prev, gi) : 0;
        // Only whole pixels of kerning go into the best advance, rounded down, so -0.5 becomes -1.
        // They are added to what out already holds, while the line width takes the exact value.
        const int32_t whole = (k >> 16) << 16;
        out[i].BestAdvanceWidth16Dot16[0] += whole;
        sum[0] += cArr[i].LinearAdvanceWidth16Dot16[0] + k;
        sum[1] += cArr[i].LinearAdvanceWidth16Dot16[1];
        prev = gi;
    }
    lineWidth[0] = static_cast<int32_t>((sum[0] + 0x8000) >> 16);
    lineWidth[1] = static_cast<int32_t>((sum[1] + 0x8000) >> 16);
}

int32_t util_FixMul(int32_t a, int32_t b)
{
    // The 64-bit product has 32 fraction bits, and adding 0x8000 rounds it before 16 are dropped:
    // 0x18000 (1.5) times 0x28000 (2.5) gives 0x3C000 (3.75).
    return static_cast<int32_t>((static_cast<int64_t>(a) * b + 0x8000) >> 16);
}

int32_t util_FixDiv(int32_t a, int32_t b)
{
    // Division by zero gives the limit on the dividend's side, with zero counted as positive.
    if (b == 0)
        return a >= 0 ? 0x7FFFFFFF : static_cast<int32_t>(0x80000000u);
    // Scaling before dividing keeps 16 fraction bits, and the rest is cut off towards zero: 1.0 /
    // 3.0 gives 21845. A quotient out of range is clamped, so 30000.0 / 0.5 gives 0x7FFFFFFF.
    const int64_t q = (static_cast<int64_t>(a) * 65536) / b;
    if (q > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (q < -0x7FFFFFFFLL - 1)
        return static_cast<int32_t>(0x80000000u);
    return static_cast<int32_t>(q);
}
