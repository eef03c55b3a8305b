// The drawing callbacks of text, pies, saved desktop areas and the host
// applications' memory device contexts. None of them refreshes the RGB
// frame: their changes reach it with a later refresh.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "docshare/gdi/x11/PenBrush.h"

#include <cstdint>

namespace appshare {

// Text flags of the text orders.
constexpr uint32_t kTextNoDraw = 0x80000000u;
// startY is the baseline itself. The vertical flags are tested in the order kTextAtY, kTextTop,
// kTextBottom, and the last one set wins.
constexpr uint32_t kTextAtY = 0x08;
// startY is the top of the text; the baseline lies the font's ascent below it.
constexpr uint32_t kTextTop = 0x400;
// startY is the lowest pixel row of the text.
constexpr uint32_t kTextBottom = 0x800;
// The text begins at startX. Of the horizontal flags kTextRight beats kTextCentre, which beats
// this one.
constexpr uint32_t kTextAtX = 0x100;
// startX is the middle of the text: a 40 pixel run at 100 begins at 80.
constexpr uint32_t kTextCentre = 0x10;
// startX is where the text ends: the same run begins at 60.
constexpr uint32_t kTextRight = 0x200;
// Draws a line at the font's descent below the baseline.
constexpr uint32_t kTextUnderline = 0x02;
// Draws its line at the baseline's own height.
constexpr uint32_t kTextStrikeOut = 0x04;
// Fills the clip rectangle with the background colour before the glyphs; read for the extended
// order only.
constexpr uint32_t kTextFillClip = 0x10000;
// Limits drawing to the clip rectangle as well as the order's rectangle list; it has no effect on
// the plain order, which carries no clip.
constexpr uint32_t kTextClip = 0x20000;

// Returns 0 when done, 1 without a viewer, drawable, clip region or memory, 2 without a font, 3
// without a GC. extraSpacing is not used.
uint32_t XShadowText(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                     uint8_t backMixMode, int16_t startX, int16_t startY, TSColor backgroundColor,
                     TSColor foregroundColor, int16_t extraSpacing, uint32_t textFlags, TSFontAttribute* fontAttribute,
                     uint16_t numOfChars, uint16_t* textList, int16_t numOfRect, TSRect16* pRectList,
                     uint16_t textWidth, uint16_t textHeight);
// Same results as XShadowText. deltaXList holds one advance per character, or is null to use the
// font's widths.
uint32_t XShadowExtText(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                        uint8_t backMixMode, int16_t startX, int16_t startY, TSColor backgroundColor,
                        TSColor foregroundColor, int16_t extraSpacing, uint32_t textFlags,
                        TSFontAttribute* fontAttribute, int16_t clipLeft, int16_t clipTop, int16_t clipRight,
                        int16_t clipBottom, uint16_t numOfChars, uint16_t* textList, int16_t* deltaXList,
                        int16_t numOfRect, TSRect16* pRectList, uint16_t textWidth, uint16_t textHeight);
// drawPathMode 2 or 3 fills, 0, 1 or 3 strokes.
uint32_t XShadowPath(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                     uint8_t backMixMode, int8_t drawPathMode, int8_t fillPathMode, TSColor backgroundColor,
                     TSColor foregroundColor, uint8_t rop2, TSPen* pPen, uint8_t extPenStyle, TSBrush* pBrush,
                     int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                     TSColorRGB* brushColorTable, uint8_t* brushBitmapData, uint16_t pointCount,
                     TSPoint16* pointList, uint8_t* typeList, int16_t numOfRect, TSRect16* pRectList);
// drawPieStyle 1 fills and outlines a slice, 2 a chord, and 3 strokes the bare arc. A null pPen is
// replaced by a pen of the null style.
uint32_t XShadowPie(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                    uint8_t drawPieStyle, TSRect16 boundRect, TSPoint16 firstRadial, TSPoint16 secondRadial,
                    uint8_t arcDirection, uint8_t backMixMode, uint8_t rop2, TSColor backgroundColor,
                    TSColor foregroundColor, TSPen* pPen, TSBrush* pBrush, int16_t brushBitmapWidth,
                    int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable,
                    uint8_t* brushBitmapData, int16_t numOfRect, TSRect16* pRectList);
// Actions: 0 save, 1 restore, 2 discard, 3 restore from the remembered
// place, 4 remember a place, 5 discard by id.
uint32_t XShadowDesktopSave(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                            uint8_t action, uint32_t saveID, int16_t destLeft, int16_t destTop, int16_t destRight,
                            int16_t destBottom);
// Actions: 0 delete one, 1 create, 2 delete the application's, 3 delete
// all. Always 0.
uint32_t XShadowIE5MemoryDC(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                            uint8_t action, int16_t bitmapWidth, int16_t bitmapHeight, uint8_t bitsPixel);

}  // namespace appshare
