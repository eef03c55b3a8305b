// Senders of the console, surface, bitmap, cursor, control, annotation and
// transfer PDUs.
#include "appshare/protocol/tshapi/TsSendConsole.h"

#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsConsolePdu.h"
#include "appshare/protocol/tshapi/TsDibConvert.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendPdu.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace appshare {

namespace {

// Room an updated bitmap needs besides its stream.
constexpr uint32_t kUpdatedBitmapRoom = 24;

uint32_t Console(LPTsAsce pAsce, uint8_t type, uint16_t applicationID)
{
    TSCreateConsolePDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.applicationID = applicationID;
    TShSendPdu(pAsce, TShBuf::Main, type, pdu);
    return 0;
}

// The stroke kinds: at most 1999 points.
template <class Pdu>
uint32_t Stroke(LPTsAsce pAsce, uint8_t type, Pdu& pdu, uint16_t pointCount, const TSPoint16* pointList)
{
    if (pointCount > kTSMaxAnnotationPoints || (pointCount && !pointList))
        return 0;
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.pointCount = pointCount;
    const std::vector<uint8_t> points = TShEncodeList(pointList, pointCount);
    TShSendPdu(pAsce, TShBuf::P0, type, pdu, {{points.data(), points.size()}});
    return 0;
}

template <class Pdu>
uint32_t LineKind(LPTsAsce pAsce, uint8_t type, uint32_t objectID, uint8_t flag, TSPen pen, int16_t x0, int16_t y0,
                  int16_t x1, int16_t y1)
{
    Pdu pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.objectID = objectID;
    pdu.flag = flag;
    pdu.pen = pen;
    pdu.startX = x0;
    pdu.startY = y0;
    pdu.endX = x1;
    pdu.endY = y1;
    TShSendPdu(pAsce, TShBuf::P0, type, pdu);
    return 0;
}

template <class Pdu>
uint32_t BoxKind(LPTsAsce pAsce, uint8_t type, uint32_t objectID, uint8_t flag, TSPen pen, int16_t l, int16_t t,
                 int16_t r, int16_t b)
{
    Pdu pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.objectID = objectID;
    pdu.flag = flag;
    pdu.pen = pen;
    pdu.destLeft = l;
    pdu.destTop = t;
    pdu.destRight = r;
    pdu.destBottom = b;
    TShSendPdu(pAsce, TShBuf::P0, type, pdu);
    return 0;
}

// The console's application and cursor, shared by the screen and the
// cursor PDUs.
template <class Pdu>
void SetCursor(LPTsAsce pAsce, Pdu* pPdu, uint16_t applicationID, int8_t cursorX, int8_t cursorY,
               int8_t cursorStartLine, int8_t cursorVisible)
{
    pPdu->shareDataHeader = TShLocalHeader(pAsce);
    pPdu->applicationID = applicationID;
    pPdu->cursorX = cursorX;
    pPdu->cursorY = cursorY;
    pPdu->cursorStartLine = cursorStartLine;
    pPdu->cursorVisible = cursorVisible;
}

}  // namespace

uint32_t TSAPI_CreateConsole(LPTsAsce pAsce, uint16_t applicationID)
{
    return Console(pAsce, kTSCreateConsolePdu, applicationID);
}

uint32_t TSAPI_CloseConsole(LPTsAsce pAsce, uint16_t applicationID)
{
    return Console(pAsce, kTSCloseConsolePdu, applicationID);
}

uint32_t TSAPI_RemoteCloseConsole(LPTsAsce pAsce, uint16_t applicationID)
{
    return Console(pAsce, kTSRemoteCloseConsolePdu, applicationID);
}

uint32_t TSAPI_OutputToConsole(LPTsAsce pAsce, uint16_t applicationID, int8_t cursorX, int8_t cursorY,
                               int8_t cursorStartLine, int8_t cursorVisible, const uint8_t* consoleBuffer)
{
    // The record lives on the stack: no allocation can fail (or throw).
    TSOutputToConsolePDU pdu{};
    SetCursor(pAsce, &pdu, applicationID, cursorX, cursorY, cursorStartLine, cursorVisible);
    // No screen is sent as a blank one rather than read from nowhere.
    if (consoleBuffer)
        std::memcpy(pdu.buffer, consoleBuffer, kTSConsoleBufferSize);
    TShSendPdu(pAsce, TShBuf::Main, kTSOutputToConsolePdu, pdu);
    return 0;
}

uint32_t TSAPI_SetConsoleCursor(LPTsAsce pAsce, uint16_t applicationID, int8_t cursorX, int8_t cursorY,
                                int8_t cursorStartLine, int8_t cursorVisible)
{
    TSSetConsoleCursorPDU pdu{};
    SetCursor(pAsce, &pdu, applicationID, cursorX, cursorY, cursorStartLine, cursorVisible);
    TShSendPdu(pAsce, TShBuf::Main, kTSSetConsoleCursorPdu, pdu);
    return 0;
}

uint32_t TSAPI_IE5MemoryDC(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t action,
                           int16_t bitmapWidth, int16_t bitmapHeight, uint8_t bitsPixel)
{
    TSIE5MemoryDCPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.applicationID = applicationID;
    pdu.bitmapID = bitmapID;
    pdu.action = action;
    pdu.bitmapWidth = bitmapWidth;
    pdu.bitmapHeight = bitmapHeight;
    pdu.bitmapBitsPerPixel = bitsPixel;
    TShSendPdu(pAsce, TShBuf::Main, kTSIE5MemoryDCPdu, pdu);
    return 0;
}

uint32_t TSAPI_SendUpdatedBitmap(LPTsAsce pAsce, uint16_t bitmapWidth, uint16_t bitmapHeight,
                                 uint8_t bitmapBitsPerPixel, const TSColorRGB*, const uint8_t* bitmapData,
                                 const uint8_t*, int16_t positionX, int16_t positionY)
{
    uint32_t size = 0;
    uint8_t* stream =
        bitmapData ? JpegCompressBitmap(bitmapData, bitmapWidth, bitmapHeight, bitmapBitsPerPixel, nullptr, -1, &size)
                   : nullptr;
    if (!stream) {
        TSH_ASSERT("EncodedBitmapData");
        return 0;
    }
    if (uint64_t(pAsce->g_commDataSize) + size + kUpdatedBitmapRoom < pAsce->g_commBufferSize) {
        TSUpdatedBitmapPDU pdu{};
        pdu.shareDataHeader = TShLocalHeader(pAsce);
        pdu.bitmapWidth = bitmapWidth;
        pdu.bitmapHeight = bitmapHeight;
        pdu.bitmapBitsPerPixel = bitmapBitsPerPixel;
        pdu.bitmapSize = size;
        pdu.compressedFlag = 1;
        pdu.positionX = positionX;
        pdu.positionY = positionY;
        TShSendPdu(pAsce, TShBuf::Main, kTSUpdatedBitmapPdu, pdu, {{stream, size}});
    } else {
        TSH_ASSERT("0");
    }
    TShFreeMem(stream);
    return 0;
}

uint32_t TSAPI_SendCursorImage(LPTsAsce pAsce, uint8_t bitmapWidth, uint8_t bitmapHeight, uint8_t bitmapBitsPerPixel,
                               const TSColorRGB* colorTable, const uint8_t* bitmapData, uint8_t hotspotX,
                               uint8_t hotspotY, TSColorRGB transparentColor, uint8_t cursorType)
{
    uint32_t size = 0;
    uint8_t* image = nullptr;
    if (bitmapData) {
        const uint32_t numColors = colorTable && bitmapBitsPerPixel <= 8 ? 1u << bitmapBitsPerPixel : 0;
        image = TranslateTo32BitColorImage(bitmapData, bitmapWidth, bitmapHeight, bitmapBitsPerPixel, colorTable,
                                           numColors, &size);
        if (!image) {
            TSH_ASSERT("lpTrueColorImage");
            return 0;
        }
    }
    TSCursorImagePDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.cursorType = cursorType;
    pdu.cursorWidth = bitmapWidth;
    pdu.cursorHeight = bitmapHeight;
    pdu.hotspotX = hotspotX;
    pdu.hotspotY = hotspotY;
    pdu.transparentColor = transparentColor;
    pdu.imageSize = image ? size : 0;
    TShSendPdu(pAsce, TShBuf::Main, kTSCursorImagePdu, pdu, {{image, pdu.imageSize}});
    TShFreeMem(image);
    return 0;
}

uint32_t TSAPI_InputControl(LPTsAsce pAsce, uint8_t action)
{
    TSInputControlPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = action;
    TShSendPdu(pAsce, TShBuf::P0, kTSInputControlPdu, pdu);
    return 0;
}

uint32_t TSAPI_ControlCommand(LPTsAsce pAsce, uint8_t command, uint8_t cmdParam1, uint32_t cmdParam2)
{
    TSControlCommandPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.command = command;
    pdu.cmdParam1 = cmdParam1;
    pdu.cmdParam2 = cmdParam2;
    const bool inOrder = (command == 7 && (cmdParam1 == 5 || cmdParam1 == 8)) || command == 6 || command == 10;
    TShSendPdu(pAsce, inOrder ? TShBuf::Main : TShBuf::P0, kTSControlCommandPdu, pdu);
    return 0;
}

uint32_t TSAPI_HilightAnnotation(LPTsAsce pAsce, uint32_t objectID, TSPen pen, uint16_t pointCount,
                                 const TSPoint16* pointList)
{
    TSHilightAnnotationPDU pdu{};
    pdu.objectID = objectID;
    pdu.pen = pen;
    return Stroke(pAsce, kTSHilightAnnotationPdu, pdu, pointCount, pointList);
}

uint32_t TSAPI_FreehandAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, uint16_t pointCount,
                                  const TSPoint16* pointList)
{
    TSFreehandAnnotationPDU pdu{};
    pdu.objectID = objectID;
    pdu.flag = flag;
    pdu.pen = pen;
    return Stroke(pAsce, kTSFreehandAnnotationPdu, pdu, pointCount, pointList);
}

uint32_t TSAPI_NewHilightAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, uint16_t pointCount,
                                    const TSPoint16* pointList)
{
    if (pointCount > kTSMaxAnnotationPoints) {
        TShDebugTrace(pAsce, "TSAPI_NewHilightAnnotation:annotation object canceled, to much points %d,Max=2000",
                      int(pointCount));
        return 0;
    }
    TSNewHilightAnnotationPDU pdu{};
    pdu.objectID = objectID;
    pdu.flag = flag;
    pdu.pen = pen;
    return Stroke(pAsce, kTSNewHilightAnnotationPdu, pdu, pointCount, pointList);
}

uint32_t TSAPI_LineAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t startX,
                              int16_t startY, int16_t endX, int16_t endY)
{
    return LineKind<TSLineAnnotationPDU>(pAsce, kTSLineAnnotationPdu, objectID, flag, pen, startX, startY, endX, endY);
}

uint32_t TSAPI_CheckAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t startX,
                               int16_t startY, int16_t endX, int16_t endY)
{
    return LineKind<TSCheckAnnotationPDU>(pAsce, kTSCheckAnnotationPdu, objectID, flag, pen, startX, startY, endX,
                                          endY);
}

uint32_t TSAPI_XMarkAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t startX,
                               int16_t startY, int16_t endX, int16_t endY)
{
    return LineKind<TSXMarkAnnotationPDU>(pAsce, kTSXMarkAnnotationPdu, objectID, flag, pen, startX, startY, endX,
                                          endY);
}

uint32_t TSAPI_EllipseAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t destLeft,
                                 int16_t destTop, int16_t destRight, int16_t destBottom)
{
    return BoxKind<TSEllipseAnnotationPDU>(pAsce, kTSEllipseAnnotationPdu, objectID, flag, pen, destLeft, destTop,
                                           destRight, destBottom);
}

uint32_t TSAPI_RectAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSPen pen, int16_t destLeft,
                              int16_t destTop, int16_t destRight, int16_t destBottom)
{
    return BoxKind<TSRectAnnotationPDU>(pAsce, kTSRectAnnotationPdu, objectID, flag, pen, destLeft, destTop, destRight,
                                        destBottom);
}

uint32_t TSAPI_TextAnnotation(LPTsAsce pAsce, uint32_t objectID, uint8_t flag, TSColor color, int16_t startX,
                              int16_t startY, const tagTSAnnotFontAttribute* fontAttribute,
                              uint16_t numOfFontNameChars, uint16_t numOfChars, const uint16_t* textList)
{
    if (!fontAttribute || (numOfChars && !textList))
        return 0;
    TSTextAnnotationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.objectID = objectID;
    pdu.flag = flag;
    pdu.color = color;
    pdu.startX = startX;
    pdu.startY = startY;
    pdu.fontAttri = *fontAttribute;
    pdu.numOfFontNameChars = numOfFontNameChars;
    pdu.numOfChars = numOfChars;
    TShSendPdu(pAsce, TShBuf::P0, kTSTextAnnotationPdu, pdu,
               {{fontAttribute->faceName, numOfFontNameChars}, {textList, numOfChars}});
    return 0;
}

uint32_t TSAPI_PointerAnnotation(LPTsAsce pAsce, uint8_t action, uint32_t pointerID, uint32_t param, TSColor color,
                                 int16_t posX, int16_t posY, uint8_t PointShapeID, uint16_t numOfChars,
                                 const uint16_t* textList)
{
    if (numOfChars && !textList)
        return 0;
    TSPointerAnnotationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = action;
    pdu.pointerID = pointerID;
    pdu.param = param;
    pdu.color = color;
    pdu.posX = posX;
    pdu.posY = posY;
    pdu.PointShapeID = PointShapeID;
    pdu.numOfChars = numOfChars;
    TShSendPdu(pAsce, TShBuf::P0, kTSPointerAnnotationPdu, pdu, {{textList, numOfChars}});
    return 0;
}

uint32_t TSAPI_LaserPointerAnnotation(LPTsAsce pAsce, uint8_t action, int16_t posX, int16_t posY)
{
    TSLaserPointerAnnotationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = action;
    pdu.posX = posX;
    pdu.posY = posY;
    TShSendPdu(pAsce, TShBuf::P0, kTSLaserPointerAnnotationPdu, pdu);
    return 0;
}

uint32_t TSAPI_DelAnnotation(LPTsAsce pAsce, uint8_t action, uint16_t posX, uint16_t posY)
{
    TSDelAnnotationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = action;
    pdu.posX = posX;
    pdu.posY = posY;
    TShSendPdu(pAsce, TShBuf::P0, kTSDelAnnotationPdu, pdu);
    return 0;
}

uint32_t TSAPI_ReplyAnnotation(LPTsAsce pAsce, uint32_t nodeId, uint8_t objectType, uint32_t objectId, uint32_t wParam,
                               uint32_t lParam)
{
    TSReplyAnnotationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.nodeId = nodeId;
    pdu.objectType = objectType;
    pdu.objectId = objectId;
    pdu.wParam = wParam;
    pdu.lParam = lParam;
    TShSendPdu(pAsce, TShBuf::P0, kTSReplyAnnotationPdu, pdu);
    return 0;
}

uint32_t TSAPI_UndoRedoAnnotation(LPTsAsce pAsce, uint8_t action, uint8_t state, uint32_t ShareID, uint32_t wParam,
                                  uint32_t lParam)
{
    TSUndoRedoAnnotationPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.action = action;
    pdu.state = state;
    pdu.ShareID = ShareID;
    pdu.wParam = wParam;
    pdu.lParam = lParam;
    TShSendPdu(pAsce, TShBuf::P0, kTSUndoRedoAnnotationPdu, pdu);
    return 0;
}

uint32_t TSAPI_TransferClipboard(LPTsAsce pAsce, uint16_t format, uint8_t clipboardNameLength,
                                 const uint8_t* clipboardName, uint32_t clipboardContentSize,
                                 uint32_t clipboardThisSectionSize, const uint8_t* clipboardContent, uint8_t finish)
{
    if ((clipboardNameLength && !clipboardName) || (clipboardThisSectionSize && !clipboardContent))
        return 0;
    TSClipboardPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.format = format;
    pdu.clipboardNameLength = clipboardNameLength;
    pdu.clipboardSize = clipboardContentSize;
    pdu.thisSectionSize = clipboardThisSectionSize;
    pdu.lastOne = finish;
    TShSendPdu(pAsce, TShBuf::Main, kTSClipboardPdu, pdu,
               {{clipboardName, clipboardNameLength}, {clipboardContent, clipboardThisSectionSize}});
    return 0;
}

uint32_t TSAPI_TransferBinaryData(LPTsAsce pAsce, uint16_t binaryDataType, uint32_t param1, uint32_t param2,
                                  uint32_t binaryDataLength, uint32_t thisSectionSize, const uint8_t* binaryData,
                                  uint16_t sectionNumber)
{
    if (thisSectionSize && !binaryData)
        return 0;
    TSBinaryDataPDU pdu{};
    pdu.shareDataHeader = TShLocalHeader(pAsce);
    pdu.binaryDataType = binaryDataType;
    pdu.param1 = param1;
    pdu.param2 = param2;
    pdu.binaryDataLength = binaryDataLength;
    pdu.thisSectionSize = thisSectionSize;
    pdu.sectionNumber = sectionNumber;
    TShSendPdu(pAsce, TShBuf::Main, kTSBinaryDataPdu, pdu, {{binaryData, thisSectionSize}});
    return 0;
}

}  // namespace appshare
