// Senders of the PDUs that carry no drawing: console windows, surfaces,
// whole bitmaps and cursor images, input control, control commands,
// annotations, clipboard and binary sections. Each writes one packet into
// the main or the priority-0 buffer (annotations, input control and most
// control commands overtake the drawing orders) and answers 0; a packet
// that does not fit is left out whole.
#pragma once

#include "appshare/protocol/tshapi/TsAnnotPdu.h"
#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

uint32_t TSAPI_CreateConsole(LPTsAsce pAsce, uint16_t applicationID);
uint32_t TSAPI_CloseConsole(LPTsAsce pAsce, uint16_t applicationID);
uint32_t TSAPI_RemoteCloseConsole(LPTsAsce pAsce, uint16_t applicationID);
// The console screen: the 4000 bytes at consoleBuffer (all 0 without one).
uint32_t TSAPI_OutputToConsole(LPTsAsce pAsce, uint16_t applicationID, int8_t cursorX, int8_t cursorY,
                               int8_t cursorStartLine, int8_t cursorVisible, const uint8_t* consoleBuffer);
uint32_t TSAPI_SetConsoleCursor(LPTsAsce pAsce, uint16_t applicationID, int8_t cursorX, int8_t cursorY,
                                int8_t cursorStartLine, int8_t cursorVisible);
uint32_t TSAPI_IE5MemoryDC(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t action,
                           int16_t bitmapWidth, int16_t bitmapHeight, uint8_t bitsPixel);
// A whole bitmap as JPEG at a position; the bit count sent is the source's.
uint32_t TSAPI_SendUpdatedBitmap(LPTsAsce pAsce, uint16_t bitmapWidth, uint16_t bitmapHeight,
                                 uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable, const uint8_t* bitmapData,
                                 const uint8_t* bitmapFile, int16_t positionX, int16_t positionY);
// The cursor as a top-down 32-bit image (none without bitmapData).
uint32_t TSAPI_SendCursorImage(LPTsAsce pAsce, uint8_t bitmapWidth, uint8_t bitmapHeight, uint8_t bitmapBitsPerPixel,
                               const TSColorRGB* colorTable, const uint8_t* bitmapData, uint8_t hotspotX,
                               uint8_t hotspotY, TSColorRGB transparentColor, uint8_t cursorType);
uint32_t TSAPI_InputControl(LPTsAsce pAsce, uint8_t action);
// Main buffer for (7, 5), (7, 8), 6 and 10; priority 0 otherwise.
uint32_t TSAPI_ControlCommand(LPTsAsce pAsce, uint8_t command, uint8_t cmdParam1, uint32_t cmdParam2);

// Strokes of more than 1999 points are not sent.
uint32_t TSAPI_HilightAnnotation(LPTsAsce pAsce, uint32_t objectID, TSPen pen, uint16_t pointCount,
                                 const TSPoint16* pointList);
uint32_t TSAPI_FreehandAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, uint16_t pointCount,
                                  const TSPoint16* pointList);
uint32_t TSAPI_NewHilightAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, uint16_t pointCount,
                                    const TSPoint16* pointList);
uint32_t TSAPI_LineAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t startX,
                              int16_t startY, int16_t endX, int16_t endY);
uint32_t TSAPI_CheckAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t startX,
                               int16_t startY, int16_t endX, int16_t endY);
uint32_t TSAPI_XMarkAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t startX,
                               int16_t startY, int16_t endX, int16_t endY);
uint32_t TSAPI_EllipseAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t destLeft,
                                 int16_t destTop, int16_t destRight, int16_t destBottom);
uint32_t TSAPI_RectAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t destLeft,
                              int16_t destTop, int16_t destRight, int16_t destBottom);
// The face name's and the text's byte counts; both go behind the record as
// they are.
uint32_t TSAPI_TextAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSColor color, int16_t startX,
                              int16_t startY, const tagTSAnnotFontAttribute* fontAttribute,
                              uint16_t numOfFontNameChars, uint16_t numOfChars, const uint16_t* textList);
uint32_t TSAPI_PointerAnnotation(LPTsAsce pAsce, uint8_t action, uint32_t pointerID, uint32_t param, TSColor color,
                                 int16_t posX, int16_t posY, uint8_t PointShapeID, uint16_t numOfChars,
                                 const uint16_t* textList);
uint32_t TSAPI_LaserPointerAnnotation(LPTsAsce pAsce, uint8_t action, int16_t posX, int16_t posY);
uint32_t TSAPI_DelAnnotation(LPTsAsce pAsce, uint8_t action, uint16_t posX, uint16_t posY);
uint32_t TSAPI_ReplyAnnotation(LPTsAsce pAsce, uint32_t nodeId, uint8_t objectType, uint32_t objectId, uint32_t wParam,
                               uint32_t lParam);
uint32_t TSAPI_UndoRedoAnnotation(LPTsAsce pAsce, uint8_t action, uint8_t state, uint32_t ShareID, uint32_t wParam,
                                  uint32_t lParam);

// One section of a transfer each.
uint32_t TSAPI_TransferClipboard(LPTsAsce pAsce, uint16_t format, uint8_t clipboardNameLength,
                                 const uint8_t* clipboardName, uint32_t clipboardContentSize,
                                 uint32_t clipboardThisSectionSize, const uint8_t* clipboardContent, uint8_t finish);
uint32_t TSAPI_TransferBinaryData(LPTsAsce pAsce, uint16_t binaryDataType, uint32_t param1, uint32_t param2,
                                  uint32_t binaryDataLength, uint32_t thisSectionSize, const uint8_t* binaryData,
                                  uint16_t sectionNumber);

}  // namespace appshare
