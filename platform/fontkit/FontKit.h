// The font kit the document's font space drives: typeface streams of PFR
// fonts grouped into logical fonts by name, weight and glyph-index mode,
// created fonts with their scaling matrix, one scaler per fragment of a
// created font, a glyph cache and the text measuring calls. Outlines, glyph
// bitmaps, advances and pair kerning come from FreeType's PFR driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Error codes of the kit (0 is success).
constexpr int FF_ERR_NONE = 0;
constexpr int FF_ERR_ARGUMENT = 1;
constexpr int FF_ERR_MEMORY = 2;
constexpr int FF_ERR_STREAM = 3;
constexpr int FF_ERR_FREETYPE = 4;
constexpr int FF_ERR_NO_FONT = 5;
constexpr int FF_ERR_TABLE_FULL = 6;
constexpr int FF_ERR_NO_GLYPH = 7;

// What FF_FontTypeFromStream answers for a PFR stream.
constexpr int FF_FONTTYPE_PFR = 3;
// Codes of created fonts whose slot (code modulo 129) is this are never used.
constexpr int FF_FONT_SLOTS = 129;
constexpr uint16_t FF_NO_FONT = 0xFFFF;

struct FF_FM_Class;
struct FF_CM_Class;
struct T2K;

// Allocation bookkeeping of the kit: the pointers in use against the size
// of the pointer table (the font space drops a font when more than half is
// used). The manager and the cache of the same handler find each other here.
struct tsiMemObject {
    int32_t numPointers = 0;
    int32_t maxPointers = 4096;
    FF_FM_Class* fm = nullptr;
    FF_CM_Class* cm = nullptr;
};
tsiMemObject* tsi_NewMemhandler(int* errCode);
void tsi_DeleteMemhandler(tsiMemObject* mem);

// A read-only view of caller bytes (the caller keeps the buffer).
struct InputStream {
    tsiMemObject* mem = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
InputStream* New_InputStream3(tsiMemObject* mem, const uint8_t* data, uint32_t size, int* errCode);
void Delete_InputStream(InputStream* in, int* errCode);
// FF_FONTTYPE_PFR for bytes beginning with "PFR", else 0.
int FF_FontTypeFromStream(InputStream* in, int* errCode);

// Font information of a physical font in its outline units.
struct ffextFontInfo_t {
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t height = 0;  // the em: sizes of created fonts are ems in pixels
    int16_t internalLeading = 0;
    int16_t externalLeading = 0;
    int16_t weight = 400;
    int16_t avgCharWidth = 0;
    int16_t underlinePos = 0;
    int16_t underlineThickness = 0;
    int16_t strikethroughPos = 0;
    int16_t strikethroughThickness = 0;
};
// The kit's record of a physical font.
struct PFR_t {
    ffextFontInfo_t fontInfo;
};

struct FF_PhysicalFont {
    int stream = 0;      // index in the manager's streams
    int faceIndex = 0;   // index of the face in its stream
    std::string name8;
    std::u16string name16;
    int16_t weight = 400;
    int16_t glyphIndexMode = 0;
    PFR_t pfr;
};

struct FF_LogicalFont {
    std::vector<int> fragments;  // physical font indexes, in stream order
};

// A created font: its logical font, matrix, size and, while it is the
// manager's current font, one scaler per fragment.
struct FF_CreatedFont {
    bool inUse = false;
    uint16_t code = FF_NO_FONT;
    int logicalIndex = 0;
    int32_t matrix[4] = {0x10000, 0, 0, 0x10000};  // t00 t01 t10 t11, 16.16
    int32_t cx = 0, cy = 0;
    std::vector<T2K*> scalers;
};

// Size of a font to create, in pixels; cx 0 follows the height.
struct FFSIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};
// Algorithmic styling: the kit applies none; carried for the caller.
struct FF_STYLE_DESC {
    void* styleFunc = nullptr;
    void* metricsFunc = nullptr;
    int32_t params[4] = {0, 0, 0, 0};
};

struct FF_FM_Class {
    tsiMemObject* mem = nullptr;
    void* library = nullptr;  // FT_Library
    int16_t glyphIndexMode = 0;
    std::vector<InputStream*> streams;
    std::vector<FF_PhysicalFont> physical;
    std::vector<FF_LogicalFont> logical;
    FF_CreatedFont created[FF_FONT_SLOTS];
    int32_t numCreated = 0;
    uint16_t currentFont = FF_NO_FONT;
    uint16_t keyCounter = 0;
};

FF_FM_Class* FF_FM_New(tsiMemObject* mem, int* errCode);
void FF_FM_Delete(FF_FM_Class* fm, int* errCode);
void FF_FM_SetGlyphIndexMode(FF_FM_Class* fm, int16_t mode);
// Records every physical font of the stream under the current glyph-index
// mode and files it into a logical font. A stream FreeType cannot open is
// refused with FF_ERR_STREAM.
void FF_FM_AddTypefaceStream(FF_FM_Class* fm, InputStream* in, InputStream* second, int* errCode);
// The stream at index is read again from its (new) bytes; the fonts keep the
// glyph-index mode they had.
void FF_FM_ReloadTypefaceStream(FF_FM_Class* fm, InputStream* in, InputStream* second, int index, int* errCode);
uint16_t FF_FM_CreateFont(FF_FM_Class* fm, int logicalIndex, bool* flush, const int32_t matrix[4], FFSIZE size,
                          const FF_STYLE_DESC* style, int* errCode);
// Makes the font current with one scaler per fragment and returns the last.
T2K* FF_FM_SelectFont(FF_FM_Class* fm, uint16_t code, double aspectRatio, int* errCode);
void FF_FM_DeleteFont(FF_FM_Class* fm, uint16_t code, int* errCode);
// The created font of a code, or null.
FF_CreatedFont* FF_FM_FindCreated(FF_FM_Class* fm, uint16_t code);

FF_CM_Class* FF_CM_New(tsiMemObject* mem, int32_t maxBytes, int* errCode);
void FF_CM_Delete(FF_CM_Class* cm, int* errCode);
void FF_CM_Flush(FF_CM_Class* cm, int* errCode);
void FF_CM_SetFilter(FF_CM_Class* cm, uint32_t tag, void* sizeFunc, void* filterFunc);
// Renders a character of a created font: the glyph of the last fragment
// whose face has one (the first fragment when none has), whose scaler is
// stored in *scaler and then describes the glyph. A grey level of 0 gives
// 1-bit rows, any other level bytes from 0 to 126.
void FF_CM_RenderGlyph(FF_CM_Class* cm, uint16_t code, T2K** scaler, uint16_t charCode, int32_t fracX, int32_t fracY,
                       uint8_t greyScaleLevel, uint16_t cmd, int* errCode);

// A scaler: one fragment's face at the created font's size and matrix, and
// after a render the glyph it produced.
struct T2K {
    FF_FM_Class* fm = nullptr;
    int physicalIndex = 0;
    void* face = nullptr;  // FT_Face of its own
    void* font = nullptr;  // what GetSfntClassGlyphIndex takes: this scaler
    int32_t matrix[4] = {0x10000, 0, 0, 0x10000};
    double xPixels = 0, yPixels = 0;
    // The last glyph.
    uint16_t glyphIndex = 0;
    int32_t xAdvanceWidth16Dot16 = 0, yAdvanceWidth16Dot16 = 0;
    int32_t xLinearAdvanceWidth16Dot16 = 0, yLinearAdvanceWidth16Dot16 = 0;
    // Bitmap corner in 26.6: the left column, and the top row's index with
    // the first row above the baseline as 0.
    int32_t fLeft26Dot6 = 0, fTop26Dot6 = 0;
    int32_t width = 0, height = 0, rowBytes = 0;
    uint8_t* baseAddr = nullptr;
};

void T2K_PurgeMemory(T2K* t, int level, int* errCode);
// Width in whole pixels of n characters: linear advances along x plus pair
// kerning; kern receives each character's kerning against the one before
// (the first against a space), in whole pixels.
int32_t T2K_MeasureTextInX(T2K* t, const uint16_t* text, int16_t* kern, int32_t n);
// 0 when the scaler's face has no glyph for the code.
uint16_t GetSfntClassGlyphIndex(void* font, uint16_t charCode);

struct T2KCharInfo {
    uint16_t charCode;
    uint16_t glyphIndex;
    int32_t AdvanceWidth16Dot16[2];
    int32_t LinearAdvanceWidth16Dot16[2];
    int32_t Corner[2];
    int32_t Dimension[2];
};
struct T2KLayout {
    int32_t BestAdvanceWidth16Dot16[2];
};
// Adds each character's pair kerning with the one before (whole pixels) to
// its layout element and gives the ideal (linear) width of the line.
void T2K_GetIdealLineWidth(T2K* t, const T2KCharInfo* cArr, int32_t lineWidth[2], T2KLayout* out);

int32_t util_FixMul(int32_t a, int32_t b);
int32_t util_FixDiv(int32_t a, int32_t b);
