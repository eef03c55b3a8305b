// The receiving side's drawing orders: each handler checks the body, decodes
// the order, resolves its cache indexes against the remote caches, decodes
// the cached bitmaps it draws and calls the owner's drawing callback. What
// an order lacks is drawn partly (a missing clip region gives -1 rectangles)
// or dropped, never read past the body or the cache entry.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

// The font the text orders hand to their callbacks: the font cache's
// attributes, then faceName(), a zero-terminated run of 16-bit characters.
struct tagTSFontAttribute {
    int16_t height;
    uint16_t averageWidth;
    int16_t escapement;
    int16_t orientation;
    uint16_t weight;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;

    uint16_t* faceName() { return reinterpret_cast<uint16_t*>(this + 1); }
    const uint16_t* faceName() const { return reinterpret_cast<const uint16_t*>(this + 1); }
};

// The drawing orders; each answers 0 (the callbacks' answers are not read).
int32_t TShRcvDestinationBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvPatternBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvScreenBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvMemoryBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvMemory3WayBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvFrameOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvRectangleOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvOpaqueRectangleOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvLineOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvDesktopSaveOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvTextOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvExtTextOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvIE5BitBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvPathOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvFloodFillOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvPieOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);

// The key-frame stream's drawing PDUs (TsRcvKeyFrame): blits of the unified
// cache (182), plain pattern fills (184), whole colour pointers (185) and RAP
// blits (187), which also fill the unified cache with their new blocks.
void TShRcvNewMemoryBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvNewPatternBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvChangeColorBitsPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvMemoryBltOrderRAP(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);

// The annotations (TsRcvAnnot), handed on with their lists copied; each
// answers 0.
int32_t TShRcvHilightAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvFreehandAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvLineAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvEllipseAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvRectAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvTextAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCheckAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvXMarkAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvNewHilightAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvPointerAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvLaserPointerAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvDelAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvReplyAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvUndoRedoAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);

// Console, surface, control and transfer PDUs (TsRcvConsole); each answers 0.
int32_t TShRcvIE5MemoryDC(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCreateConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCloseConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvRemoteCloseConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvOutputToConsole(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvSetConsoleCursor(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvInputControl(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvControlCommand(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvClipboard(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvBinaryData(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);

// The connection PDUs and the input events (TsRcvConn); the input events
// answer 0.
void TShRcvAsceJoin(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvUpdateLocalInfo(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvUpdateLocalInfoEx(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvApplication(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvUpdateWindow(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvClearCache(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvCapibility(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvPointerMove(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvSystemPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvMonoPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvColorPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvPointDeviceEvent(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCodePointEvent(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvVirtualKeyEvent(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);

}  // namespace appshare
