// The host's key-frame stream: screen blocks (type 182 over the unified
// cache) and plain pattern fills (184), each with its special option record
// and its entry in the key-frame list; the key-frame check that turns the
// list into a key frame (180 and a kind-2 record listing every PDU needed to
// rebuild the screen); and the RAP memory blit (187), which lists the
// screen-aligned blocks of its bitmap and blanks those the receiver holds.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>
#include <vector>

namespace appshare {

// Runs the key-frame check; 0.
uint32_t TShareKeyFrameTimer(LPTsAsce pAsce, uint32_t bForceSend);
// Writes a key frame when forced, or when the list changed and the key-frame
// interval has passed since the last check that went ahead. Nothing is
// written for an empty list, without room for every id of the list or
// without memory for the work; the clock has moved all the same.
void TShPCheckSendKeyFramePdu(LPTsAsce pAsce, uint32_t bForceSend);
// The clock of the key-frame check (GetTickCount for null).
void TShPSetKeyFrameClock(uint32_t (*pfnTick)());

uint32_t TSAPI_NewPatternBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                             int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                             TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush,
                             int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                             const TSColorRGB* brushColorTable, const uint8_t* brushBitmapData, int16_t numOfRect,
                             const TSRect16* pRectList, uint8_t extraAction);
// One screen block, coded by the host (bitmapID names the codec), of
// destWidth x destHeight pixels; nGridCX 0 marks the first block of a screen
// update (a new region and a new group), nGridCY the block's screen
// position (above 100). The caller's colour table is only read.
uint32_t TSAPI_NewMemoryBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                            int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                            int16_t sourceY, int32_t nGridCX, int32_t nGridCY, int16_t bitmapWidth,
                            int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable,
                            const uint8_t* org_clrtable, const uint8_t* bitmapData, int16_t numOfRect,
                            const TSRect16* pRectList, uint8_t cachableBitmap, uint8_t nMonitorIdx,
                            uint16_t nMonitorLeft, uint16_t nMonitorTop);

// A host's screen block coded for TSAPI_NewMemoryBlt: the coded length
// (u32, host order), then the 24-bit bottom-up rows (padded to 4 bytes)
// through gzip for bitmapID 8, else through DLC in the engine's mode and
// quality (the 256-colour mode for the palette settings, else true colour:
// the settings the memory blit applies too). bitmapID 8 becomes 24 when
// gzip does not shrink the rows. The block is at least the rows' raw size
// (zeros behind the coded bytes), which TSAPI_NewMemoryBlt reads. Empty
// when it cannot be coded.
std::vector<uint8_t> TShCodeScreenBlock(LPTsAsce pAsce, uint16_t* pBitmapID, uint16_t width, uint16_t height,
                                        const uint8_t* rows24);

// A memory blit whose bitmap (bottom-up rows padded to 4 bytes) goes as a
// DLC-coded classic bitmap in slot 0 of cache 2, with the list of its
// 64 x 64 screen blocks; a palette bitmap's colour table goes first. Every
// depth is sent as its 32-bit form, the only one the encoder's true-colour
// mode takes: a 32-bit bitmap is blanked in place (its held blocks), others
// are left as the caller gave them. Nothing goes for null data, a size
// below 1 or a depth other than 1, 4, 8, 16, 24 and 32. 0.
uint32_t TSAPI_MemoryBltRAP(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                            int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                            int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, int16_t bitmapWidth,
                            int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable,
                            uint8_t* bitmapData, int16_t numOfRect, const TSRect16* pRectList,
                            uint8_t cachableBitmap);
// What TSAPI_UpdateBitmapRAP answers when its bitmap found no room.
constexpr uint32_t kTShRapNotSent = 0xFFFFFFFF;
// The bitmap of a RAP blit (bottom-up rows padded to 4 bytes, at
// (destLeft, destTop) on the screen) as a classic bitmap order into slot 0
// of the receiver's true-colour cache: its blocks are listed first
// (TS_RAPBlockCache, which blanks the held ones in bitmapData), then it goes
// raw (32 pixels or fewer) or DLC-coded in the engine's mode and quality
// (8-bit pixels in the 256-colour mode, 4-bit ones and the 16-colour
// settings too, as the encoder codes nothing in 16 colours), the bit count
// the encoder reports being the one sent. 0 with the cache index 0, the
// cache id 2 and the coded size written; kTShRapNotSent when the order found
// no room even after a flush (the traces written, the new blocks forgotten,
// the true-colour digests reset); 0 with nothing written through pIndex,
// pCacheID and pTotalCompressSize when the bitmap did not go because it
// could not be coded. bitmapID and cachableBitmap play no part.
uint32_t TSAPI_UpdateBitmapRAP(LPTsAsce pAsce, uint16_t bitmapID, int16_t destLeft, int16_t destTop,
                               uint16_t bitmapWidth, uint16_t bitmapHeight, uint8_t bitmapBitsPerPixel,
                               uint8_t* bitmapData, const TSColorRGB* colorTable, uint8_t* pIndex, uint8_t* pCacheID,
                               uint8_t cachableBitmap, uint32_t* pTotalCompressSize, uint32_t cTransColor);
// Lists the blocks of a bitmap at (destLeft, destTop) into the control
// object's block list (new ones stored in the local unified cache) and
// blanks, in bitmapData, all but the first two pixels of each row of the
// blocks the receiver holds already. Rows of fewer than 8 bits or of 15
// bits list no blocks. When a block record cannot be made the list is left
// empty and nothing is blanked: the bitmap goes whole.
void TS_RAPBlockCache(LPTsAsce pAsce, int32_t destLeft, int32_t destTop, int32_t bitmapWidth, int32_t bitmapHeight,
                      uint8_t* bitmapData, uint8_t bitmapBitsPerPixel, uint32_t cTransColor);

}  // namespace appshare
