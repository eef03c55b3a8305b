// PNG and GIF files of picture shapes and fills, drawn by the image
// engine's drawing module into the box the shape gives them. The picture
// shape painters of the autoshape family (docshare/shapes/) and the
// renderer's picture fills both end here.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDPptRecords.h"

#include <cstdint>

// PNG and GIF files through the image engine's drawing module; 1 whatever
// the module does (also for no picture or no data).
BOOL WindowPlayPng(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize, float fRotation,
                   POINT* pCentroid, uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
BOOL WindowPlayGIF(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize, float fRotation,
                   POINT* pCentroid, LONG nTimeTick);
// The box the drawing module gets: normalised, and for a turned picture the
// smallest rectangle holding its corners turned about the centre (the
// box's middle without one).
RECT PDPptPictureBox(POINT ptPosition, SIZE szSize, float fRotation, const POINT* pCentroid);
