// The drawing-order senders (types 50 to 62, 128 to 130): each hands the
// objects of one drawing operation to the sender caches, which write the
// cache orders of new objects first, then writes the order with the indexes
// they answered into the main buffer. Every sender answers 0. An order whose
// objects did not all reach the receiver (a cache order without room) is not
// written: it would name slots the receiver never filled.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"

#include <cstdint>

namespace appshare {

// A brush of this style carries a pattern bitmap beside it.
constexpr uint8_t kTSBrushStylePattern = 4;
// g_pictureQuality of lossless coding, which also cuts memory blits into strips.
constexpr uint8_t kTSPictureLossless = 9;
// Raw bitmap bytes of one strip of a lossless memory blit.
constexpr uint32_t kTSStripBytes = 300000;

// Neither a brush nor a source is passed, so rop3 has to be an operation that reads the
// destination alone. For example 0x55 has truth-table bits 0, 2, 4 and 6 set, which gives 1
// exactly where the destination bit is 0 and so inverts it.
uint32_t TSAPI_DestinationBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                              int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t numOfRect,
                              const TSRect16* pRectList);
// The pattern is the second operand here: 0xF0 (bits 4 to 7) paints the brush as it is, and 0x5A
// (bits 1, 3, 4 and 6) gives pattern XOR destination. The brushBitmap arguments and
// brushColorTable belong to a brush whose style is kTSBrushStylePattern.
uint32_t TSAPI_PatternBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                          int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                          TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush,
                          int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                          const TSColorRGB* brushColorTable, const uint8_t* brushBitmapData, int16_t numOfRect,
                          const TSRect16* pRectList, uint8_t extraAction);
// The source is only a corner; its extent is destWidth by destHeight, so nothing is scaled. With
// 0xCC, a destination at (100, 50) and a source at (100, 70) move the block up by 20 rows. No
// bitmap is passed, so the pixels have to be on the receiver already.
uint32_t TSAPI_ScreenBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft, int16_t destTop,
                         int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX, int16_t sourceY,
                         int16_t numOfRect, const TSRect16* pRectList);
// With g_pictureQuality 9 the bitmap goes as strips of at most 300000 bytes
// of rows, top strip first, each a memory blit of its own.
uint32_t TSAPI_MemoryBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                         int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                         int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, int16_t bitmapWidth,
                         int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable,
                         const uint8_t* bitmapData, int16_t numOfRect, const TSRect16* pRectList,
                         uint8_t cachableBitmap);
// The arguments and their order are those of TSAPI_MemoryBlt, so the compiler cannot tell when one
// is called for the other. Rows padded as TSRowBytes counts them take 32 bytes for 10 pixels of 24
// bits, so 20 such rows are 640 bytes of bitmapData.
uint32_t TSAPI_MemoryBltX(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                          int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                          int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, int16_t bitmapWidth,
                          int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable,
                          const uint8_t* bitmapData, int16_t numOfRect, const TSRect16* pRectList,
                          uint8_t cachableBitmap);
// Brush, source bitmap and destination all take part: rop3 0xCA (bits 1, 3, 6 and 7) gives the
// source where the pattern bit is 1 and the destination where it is 0. Unlike TSAPI_PatternBlt
// there is no brushColorTable; colorTable stands among the source bitmap's arguments.
uint32_t TSAPI_Memory3WayBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                             int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                             int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush,
                             int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                             const uint8_t* brushBitmapData, int16_t bitmapWidth, int16_t bitmapHeight,
                             uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable, const uint8_t* bitmapData,
                             int16_t numOfRect, const TSRect16* pRectList, uint8_t cachableBitmap);
// Two rectangle lists of the same type are passed, each behind its own count. pRectFrameList goes
// with numOfRectFrame, and pRectList at the end goes with numOfRect; swapping the pairs still
// compiles.
uint32_t TSAPI_Frame(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t numOfRectFrame,
                     const TSRect16* pRectFrameList, int16_t widthVertBorder, int16_t heightHorizBorder, uint8_t rop3,
                     TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush, int16_t brushBitmapWidth,
                     int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable,
                     const uint8_t* brushBitmapData, int16_t numOfRect, const TSRect16* pRectList);
// The box is given by its right and bottom edges, not by width and height as in the blits. rop2 is
// a code from 1 to 16, not a truth table like rop3; codes 1, 6, 11 and 16 leave the pen unused.
uint32_t TSAPI_Rectangle(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                         int16_t destLeft, int16_t destTop, int16_t destRight, int16_t destBottom,
                         TSColor backgroundColor, TSColor foregroundColor, uint8_t rop2, const TSPen* pPen,
                         const TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                         uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable,
                         const uint8_t* brushBitmapData, int16_t numOfRect, const TSRect16* pRectList);
// This one takes a size where TSAPI_Rectangle takes edges: a left edge at 10 and a right edge at
// 30 are destLeft 10 and destWidth 20 here, but destLeft 10 and destRight 30 there. The colour is
// given directly, without brush, pen or raster operation.
uint32_t TSAPI_OpaqueRectangle(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                               int16_t destTop, int16_t destWidth, int16_t destHeight, TSColor fillColor,
                               int16_t numOfRect, const TSRect16* pRectList);
// The pen is the five-byte TSPen: style, width and a three-byte colour. Its width is a uint8_t, so
// a caller has to limit wider pens first; a plain conversion would turn 300 into 44.
uint32_t TSAPI_Line(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode, int16_t startX,
                    int16_t startY, int16_t endX, int16_t endY, TSColor backgroundColor, TSColor foregroundColor,
                    uint8_t rop2, const TSPen* pen, int16_t numOfRect, const TSRect16* pRectList);
// Only an action, a saveID and a rectangle given by its edges are passed, with no pixels, no
// raster operation and no rectangle list. A caller therefore has saveID as its means of telling
// one saved area from another.
uint32_t TSAPI_DesktopSave(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t action,
                           uint32_t saveID, int16_t destLeft, int16_t destTop, int16_t destRight, int16_t destBottom);
// numOfChars counts the 16-bit units of textList, not bytes: 5 units are 10 bytes. textWidth and
// textHeight come last, behind the rectangle list.
uint32_t TSAPI_Text(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode, int16_t startX,
                    int16_t startY, TSColor backgroundColor, TSColor foregroundColor, int16_t extraSpacing,
                    uint32_t textFlags, const tagTSFontAttribute* fontAttribute, uint16_t numOfChars,
                    const uint16_t* textList, int16_t numOfRect, const TSRect16* pRectList, uint16_t textWidth,
                    uint16_t textHeight);
// Compared with TSAPI_Text, the four clip edges stand before numOfChars and deltaXList follows
// textList. The deltas are signed 16-bit values, held apart from the uniform extraSpacing.
uint32_t TSAPI_ExtText(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                       int16_t startX, int16_t startY, TSColor backgroundColor, TSColor foregroundColor,
                       int16_t extraSpacing, uint32_t textFlags, const tagTSFontAttribute* fontAttribute,
                       int16_t clipLeft, int16_t clipTop, int16_t clipRight, int16_t clipBottom, uint16_t numOfChars,
                       const uint16_t* textList, const int16_t* deltaXList, int16_t numOfRect,
                       const TSRect16* pRectList, uint16_t textWidth, uint16_t textHeight);
// The source corner comes before rop3, the reverse of TSAPI_ScreenBlt, and the integer types
// convert silently. The values 0xCC, 10, 20 in the other function's order would arrive as srcLeft
// 204, srcTop 10 and rop3 20. destinationBitmapID is separate from bitmapID.
uint32_t TSAPI_IE5BitBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft, int16_t destTop,
                         int16_t destWidth, int16_t destHeight, int16_t srcLeft, int16_t srcTop, uint8_t rop3,
                         TSColor bkColor, TSColor textColor, int16_t numOfRect, const TSRect16* pRectList,
                         uint16_t destinationBitmapID);

// The path (its points and point types behind the record), flood fill and pie.
uint32_t TSAPI_Path(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                    int8_t drawPathMode, int8_t fillPathMode, TSColor backgroundColor, TSColor foregroundColor,
                    uint8_t rop2, const TSPen* pPen, uint8_t extPenStyle, const TSBrush* pBrush,
                    int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                    const TSColorRGB* brushColorTable, const uint8_t* brushBitmapData, uint16_t pointCount,
                    const TSPoint16* pointList, const uint8_t* typeList, int16_t numOfRect, const TSRect16* pRectList);
// Only a starting point is passed, not the area. How far a flood fill spreads depends on the
// pixels around that point, so the drawing that precedes it has to be sent first.
uint32_t TSAPI_FloodFill(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t xStart, int16_t yStart,
                         TSColor fillColor, uint8_t fillType, TSColor backgroundColor, TSColor foregroundColor,
                         const TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                         uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable,
                         const uint8_t* brushBitmapData, int16_t numOfRect, const TSRect16* pRectList);
// Two radials cut the ellipse in boundRect into two pieces, and arcDirection decides which one is
// meant: with one radial pointing right and one up, it is a quarter or the other three quarters.
// arcDirection, backMixMode and rop2 are neighbouring bytes, so a swap goes unnoticed by the
// compiler.
uint32_t TSAPI_Pie(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t drawPieStyle,
                   TSRect16 boundRect, TSPoint16 firstRadial, TSPoint16 secondRadial, uint8_t arcDirection,
                   uint8_t backMixMode, uint8_t rop2, TSColor backgroundColor, TSColor foregroundColor,
                   const TSPen* pPen, const TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                   uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable, const uint8_t* brushBitmapData,
                   int16_t numOfRect, const TSRect16* pRectList);

}  // namespace appshare
