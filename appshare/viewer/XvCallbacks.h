// The drawing callbacks the viewer registers with the sharing engine: the
// raster orders, the clear-cache and create-console signals, and the slots
// that only acknowledge. Each finds its drawing state through the engine
// state and returns 0, or 1 for a missing drawable, 2 or 3 for a missing
// GC or region and 4 for a refused pen.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "docshare/gdi/x11/PenBrush.h"

#include <cstdint>

namespace appshare {

// The rop3 code follows the GDI truth table, where pattern is 0xF0, source 0xCC and destination
// 0xAA. With no source or brush argument, just the codes built on the destination have all their
// operands here, such as 0x00 (clear), 0x55 (invert, the complement of 0xAA) and 0xFF (set).
uint32_t XShadowDestinationBlt(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                               int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight,
                               uint8_t rop3, int16_t numOfRect, TSRect16* pRectList);
// Adds the brush as the pattern operand but has no source: rop3 0xF0 copies the pattern, and 0x5A
// (0xF0 xor 0xAA) combines it with the destination. The brush bitmap arrives with its own size,
// depth and colour table.
uint32_t XShadowPatternBlt(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                           int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                           TSColor backgroundColor, TSColor foregroundColor, TSBrush* brush,
                           int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                           TSColorRGB* brushColorTable, uint8_t* brushBitmapData, int16_t numOfRect,
                           TSRect16* pRectList, uint8_t extraAction);
// The source operand is a bitmap passed in the call, so sourceX and sourceY are positions within
// bitmapWidth by bitmapHeight. This is the one blit here that states its colour count, in ncolors,
// and that takes a transparentColor.
uint32_t XShadowMemoryBlt(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                          int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                          int16_t sourceX, int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor,
                          int16_t bitmapWidth, int16_t bitmapHeight, uint8_t bitmapBitsPerPixel,
                          TSColorRGB* colorTable, int32_t ncolors, uint8_t* bitmapData, int16_t numOfRect,
                          TSRect16* pRectList, TSColor transparentColor);
// Takes both a bitmap and a brush, so codes that mix all operands can be expressed: 0xC0 is source
// and pattern (0xCC & 0xF0). Unlike the pattern blit, it has no colour table for the brush;
// colorTable stands beside the source bitmap's arguments.
uint32_t XShadowMemory3WayBlt(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                              int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight,
                              uint8_t rop3, int16_t sourceX, int16_t sourceY, TSColor backgroundColor,
                              TSColor foregroundColor, TSBrush* brush, int16_t brushBitmapWidth,
                              int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, uint8_t* brushBitmapData,
                              int16_t bitmapWidth, int16_t bitmapHeight, uint8_t bitmapBitsPerPixel,
                              TSColorRGB* colorTable, uint8_t* bitmapData, int16_t numOfRect, TSRect16* pRectList);
// No pixels travel with this order; it gives a source point only.
uint32_t XShadowScreenBlt(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                          int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                          int16_t sourceX, int16_t sourceY, int16_t numOfRect, TSRect16* pRectList);
// Two rectangle lists arrive together and must not be swapped: pRectFrameList with numOfRectFrame,
// and pRectList with numOfRect, the pair the other orders also carry.
uint32_t XShadowFrame(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                      int16_t numOfRectFrame, TSRect16* pRectFrameList, int16_t widthVertBorder,
                      int16_t heightHorizBorder, uint8_t rop3, TSColor backgroundColor, TSColor foregroundColor,
                      TSBrush* brush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                      uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable, uint8_t* brushBitmapData,
                      int16_t numOfRect, TSRect16* pRectList);
// The corners come as left, top, right and bottom, while the blits pass a width and a height. The
// mix mode is a two-operand rop2, so rop3 codes do not apply.
uint32_t XShadowRectangle(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                          uint8_t backMixMode, int16_t destLeft, int16_t destTop, int16_t destRight,
                          int16_t destBottom, TSColor backgroundColor, TSColor foregroundColor, uint8_t rop2,
                          TSPen* pPen, TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                          uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable, uint8_t* brushBitmapData,
                          int16_t numOfRect, TSRect16* pRectList);
// One colour and no raster operation or brush. The extent is a width and a height again, unlike in
// the plain rectangle order.
uint32_t XShadowOpaqueRectangle(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                                int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight,
                                TSColor fillColor, int16_t numOfRect, TSRect16* pRectList);
// Takes two end points instead of a rectangle, so the end may lie left of or above the start.
uint32_t XShadowLine(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                     uint8_t backMixMode, int16_t startX, int16_t startY, int16_t endX, int16_t endY,
                     TSColor backgroundColor, TSColor foregroundColor, uint8_t rop2, TSPen* pen, int16_t numOfRect,
                     TSRect16* pRectList);
// Names a second bitmap, destinationBitmapID, after the rectangle list, in addition to the usual
// bitmapID. The source point comes before rop3 here, whereas the screen blit has it after.
uint32_t XShadowIE5BitBlt(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                          int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight, int16_t srcLeft,
                          int16_t srcTop, uint8_t rop3, TSColor bkColor, TSColor textColor, int16_t numOfRect,
                          TSRect16* pRectList, uint16_t destinationBitmapID);
// Carries neither a share nor a drawable, just the action code.
uint32_t XShadowClearCache(LPTsAsce pAsce, uint8_t action);
uint32_t XShadowCreateConsole(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID);
// Starts from a single point, so the signature gives no extent for the filled area beforehand.
uint32_t XShadowFloodFill(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID, int16_t x,
                          int16_t y, TSColor color, uint8_t fillType, TSColor backgroundColor,
                          TSColor foregroundColor, TSBrush* brush, int16_t brushBitmapWidth,
                          int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable,
                          uint8_t* brushBitmapData, int16_t numOfRect, TSRect16* pRectList);

// The X function of a three-operand raster operation that does not use the
// pattern; -1 for one that does.
int XSourceRopFunction(uint8_t rop3);

}  // namespace appshare
