// The table of autoshape geometry builders and painters that the
// renderer's autoshape, freeform, polyline and picture entries call and
// the fills hand a shape back to. A program installs one
// (PDPptInstallShapeDrawers): the viewer the autoshape family's table
// (PDShapeFamilyDrawers, docshare/shapes/PDShapeFamily.h), a test painters
// of its own. A slot left empty makes the renderer draw nothing for the
// shapes that need it.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDPptRecords.h"

#include <cstdint>

// The arguments every painter takes after its geometry: rotation
// (radians) about the centre, the box, the flips and the four records.
#define PD_PLAY_COMMON                                                                                     \
    float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip,                 \
        BOOL bVerticalFlip, tagPDPptFillFormat *pFill, tagPDPptLineFormat *pLine, tagPDPptShadowFormat *pShadow, \
        tagPDPptThreeDFormat *p3D
// Matches PD_PLAY_COMMON argument for argument except for pLine, which is a tagPDPptLineFormatEx
// here. That one type makes every Ex painter a distinct function type, so a plain painter can't be
// put in an Ex slot without a cast.
#define PD_PLAY_COMMON_EX                                                                                  \
    float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip,                 \
        BOOL bVerticalFlip, tagPDPptFillFormat *pFill, tagPDPptLineFormatEx *pLine,                          \
        tagPDPptShadowFormat *pShadow, tagPDPptThreeDFormat *p3D
// The geometry builders' leading arguments: the box, the adjust values and
// the flips.
#define PD_ADJ_COMMON tagPDRect rtBound, uint8_t nAdj, float *pAdj, uint8_t bHFlip, uint8_t bVFlip

// Geometry builders. Arrays they return come from PDAllocMem and belong to
// the caller.
typedef tagPDPoint* (*PFN_GetAdjPolygon)(uint8_t nType, PD_ADJ_COMMON, DWORD* pPointNum, SIZE* pOrgnl);
// The two DWORD results line up with nEllipseWidth and nEllipseHeight of PFN_PlayRoundRect, so
// builder and painter work as a pair.
typedef void (*PFN_GetAdjRoundRect)(uint8_t nType, PD_ADJ_COMMON, DWORD* pEllipseWidth, DWORD* pEllipseHeight,
                                    SIZE* pOrgnl);
// Takes no nType, since a single slot uses it. The rectangle and two points match the rtlEllipse,
// ptStart and ptEnd of PFN_PlayArc in order, but they are tagPDRect and tagPDPoint while the
// painter takes RECT and POINT.
typedef void (*PFN_GetAdjArc)(PD_ADJ_COMMON, tagPDRect* pEllipse, tagPDPoint* pStart, tagPDPoint* pEnd);
typedef void (*PFN_GetAdjCan)(PD_ADJ_COMMON, tagPDRect* pEllipse, int32_t* pHeight);
// Width and height come back signed, while PFN_PlayCube takes them as DWORD. Keep them
// non-negative: converted to a DWORD, -1 becomes 4294967295.
typedef void (*PFN_GetAdjCube)(PD_ADJ_COMMON, tagPDRect* pBase, int32_t* pWidth, int32_t* pHeight, SIZE* pOrgnl);
// Yields a single distance, the nDistance that PFN_PlayInset takes. The leading nType lets one
// builder serve more than one shape type.
typedef void (*PFN_GetAdjBevel)(uint8_t nType, PD_ADJ_COMMON, DWORD* pDistance);
// Results come in the order PFN_PlaySmiley takes them: face, left eye, right eye, mouth, then the
// two mouth points. Four of them share one type, so the compiler won't notice if two are
// exchanged.
typedef void (*PFN_GetAdjSmileyFace)(PD_ADJ_COMMON, tagPDRect* pFace, tagPDRect* pLeftEye, tagPDRect* pRightEye,
                                     tagPDRect* pMouth, tagPDPoint* pMouthStart, tagPDPoint* pMouthEnd);
// The outer rectangle comes first, then the inner one. Both have the same type, so only the order
// tells them apart.
typedef void (*PFN_GetAdjTwoRects)(PD_ADJ_COMMON, tagPDRect* pExternal, tagPDRect* pInternal);
// Adds an angle to the two rectangles. The painter also wants an fAdjustRatio, which is not among
// these results, so its caller has to supply that separately.
typedef void (*PFN_GetAdjNoSymbol)(PD_ADJ_COMMON, tagPDRect* pExternal, tagPDRect* pInternal, float* pAngle);
typedef void (*PFN_GetAdjMoon)(PD_ADJ_COMMON, int32_t* pLength);
// Shared by the double bracket, double brace and plaque slots. There is no nType to tell the
// shapes apart, so the choice of slot alone decides the shape.
typedef void (*PFN_GetAdjCorners)(PD_ADJ_COMMON, int32_t* pEllipseWidth, int32_t* pEllipseHeight, SIZE* pOrgnl);
// Unlike PFN_GetAdjCorners this one takes nType and has no pOrgnl, although its two results go to
// a painter of the same PFN_PlayCorners type.
typedef void (*PFN_GetAdjSingleBracket)(uint8_t nType, PD_ADJ_COMMON, int32_t* pEllipseWidth,
                                        int32_t* pEllipseHeight);
// Has one result more than the single bracket, pHeight, which corresponds to the nHeight argument
// of PFN_PlaySingleBrace.
typedef void (*PFN_GetAdjSingleBrace)(uint8_t nType, PD_ADJ_COMMON, int32_t* pEllipseWidth, int32_t* pEllipseHeight,
                                      int32_t* pHeight);
// Gives back two arrays, the points as the return value and the point counts through ppPointNum,
// so the caller has two blocks to release. pCount receives the number of polylines. With counts of
// 4 and 2, for example, pCount is 2 and the six points run on: the first four form one polyline,
// the last two the next.
typedef tagPDPoint* (*PFN_GetAdjPolyPolyline)(uint8_t nType, PD_ADJ_COMMON, DWORD** ppPointNum, DWORD* pCount);
typedef void (*PFN_GetAdjCaption)(uint8_t nType, PD_ADJ_COMMON, DWORD* pEllipseWidth, DWORD* pEllipseHeight);
// The one builder that takes the rotation, because the points it returns may depend on it. The
// number of points comes back through pPointNum.
typedef tagPDPoint* (*PFN_GetAdjMeasure)(PD_ADJ_COMMON, float fRotation, DWORD* pPointNum);

// Painters, by the geometry they take.
typedef BOOL (*PFN_PlayPolygon)(HDC hDC, DWORD nPointNum, POINT* pPointData, PD_PLAY_COMMON);
// Serves two slots, WindowsPlayPolygonEx and WindowsPlayPolygon2Ex, which differ only in the
// function installed.
typedef BOOL (*PFN_PlayPolygonEx)(HDC hDC, DWORD nPointNum, POINT* pPointData, PD_PLAY_COMMON_EX);
// Used for ellipses as well as rectangles; for an ellipse the rectangle is the box around it.
typedef BOOL (*PFN_PlayRect)(HDC hDC, RECT rtlRect, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayRectEx)(HDC hDC, RECT rtlRect, PD_PLAY_COMMON_EX);
typedef BOOL (*PFN_PlayRoundRect)(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayRoundRectEx)(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight,
                                    PD_PLAY_COMMON_EX);
// The direction flag follows the common arguments, so it is the very last one. PFN_PlayArcPartEx,
// the type of the Ex arc slot, has no such flag.
typedef BOOL (*PFN_PlayArc)(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON, BOOL bIsClockwise);
typedef BOOL (*PFN_PlayArcPart)(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayArcPartEx)(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON_EX);
// These painters get the raw adjust values and work out their own geometry, so no builder has to
// run first. pAdj goes together with its count nAdj.
typedef BOOL (*PFN_PlayAdjust)(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
// Carries the document kind as a trailing flag, where the folded corner, cube and internal storage
// have a second XML slot instead.
typedef BOOL (*PFN_PlayStriped)(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON, uint8_t bXmlDoc);
typedef BOOL (*PFN_PlayScroll)(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON, SIZE* pOrgnl);
// One distance is enough for the bevel and for all twelve action buttons, which therefore share
// this type.
typedef BOOL (*PFN_PlayInset)(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
typedef BOOL (*PFN_PlayCube)(HDC hDC, RECT rtlBase, DWORD nWidth, DWORD nHeight, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayMoon)(HDC hDC, DWORD nLength, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayDonut)(HDC hDC, RECT rtlExternal, RECT rtlInternal, PD_PLAY_COMMON);
// fAdjustRatio comes after the common arguments, apart from the rest of the geometry.
typedef BOOL (*PFN_PlayNoSymbol)(HDC hDC, RECT rtlExternal, RECT rtlInternal, float fAngle, PD_PLAY_COMMON,
                                 float fAdjustRatio);
typedef BOOL (*PFN_PlaySmiley)(HDC hDC, RECT rtlFace, RECT rtlLeftEye, RECT rtlRightEye, RECT rtlMouth,
                               POINT ptMouthStart, POINT ptMouthEnd, PD_PLAY_COMMON);
// Shared by four slots: double bracket, double brace, plaque and single bracket.
typedef BOOL (*PFN_PlayCorners)(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlaySingleBrace)(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, DWORD nHeight,
                                    PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayPlain)(HDC hDC, PD_PLAY_COMMON);
// pPolylineNum holds nCount entries, and their sum is the number of points in pPolyPolyline. This
// is the layout PFN_GetAdjPolyPolyline returns.
typedef BOOL (*PFN_PlayCallout)(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayCalloutEx)(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount,
                                  PD_PLAY_COMMON_EX);
// Joins the results of two builders: the polylines of PFN_GetAdjPolyPolyline and the corner
// ellipse of PFN_GetAdjCaption.
typedef BOOL (*PFN_PlayRoundedCaption)(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount,
                                       DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
typedef BOOL (*PFN_PlayRoundedCaptionEx)(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount,
                                         DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON_EX);
// Freeforms: points with one segment code each.
typedef BOOL (*PFN_PlayFreeform)(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON);
// pPointData and pSegmentTypeData run in parallel, and nPointNum is the length of both.
typedef BOOL (*PFN_PlayFreeformEx)(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData,
                                   PD_PLAY_COMMON_EX);
// Spells its arguments out instead of using PD_PLAY_COMMON because there is no fill record: an
// open line has no inside to paint.
typedef BOOL (*PFN_PlayMeasure)(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                                POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                                tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D);
typedef BOOL (*PFN_PlayMeasureEx)(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                                  POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                                  tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                                  tagPDPptThreeDFormat* p3D);
// Pictures: the whole picture shape (background, border, picture).
typedef BOOL (*PFN_PlayPicture)(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize,
                                tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                                float fTransparency, float fRotation, POINT* pCentroid, uint8_t bIsChangingContrast,
                                uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
// Drops the last three arguments of the plain version, the contrast flag and both flips, besides
// taking the extended line record. The centroid is passed by pointer here, not by value as in the
// other painters.
typedef BOOL (*PFN_PlayPictureEx)(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize,
                                  tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                                  tagPDPptShadowFormat* pShadow, float fTransparency, float fRotation,
                                  POINT* pCentroid);

// A plain aggregate of function pointers, so tagPDShapeDrawers{} has every slot null, and
// assignment copies the whole table. PDSetShapeDrawers relies on both: it copies the caller's
// table, which need not outlive the call, and turns a null pointer into an empty table. A caller
// has to test a slot before calling through it. Fields are set and read by name; many neighbours
// share a type, so a table filled by position can go wrong without a compile error.
struct tagPDShapeDrawers {
    // Geometry.
    PFN_GetAdjPolygon GetAdjPolygon;
    PFN_GetAdjRoundRect GetAdjRoundRect;
    PFN_GetAdjArc GetAdjArc;
    PFN_GetAdjCan GetAdjCan;
    PFN_GetAdjCube GetAdjCube;
    PFN_GetAdjBevel GetAdjBevel;
    PFN_GetAdjSmileyFace GetAdjSmileyFace;
    // Named for the donut although its type is the general two-rectangle one.
    PFN_GetAdjTwoRects GetAdjDonut;
    PFN_GetAdjNoSymbol GetAdjNoSymbol;
    PFN_GetAdjMoon GetAdjMoon;
    // This slot and the next two have the same type, so a builder put in the wrong one still
    // compiles and yields another shape's corners.
    PFN_GetAdjCorners GetAdjDoubleBracket;
    PFN_GetAdjCorners GetAdjDoubleBrace;
    PFN_GetAdjCorners GetAdjPlaque;
    PFN_GetAdjSingleBracket GetAdjSingleBracket;
    PFN_GetAdjSingleBrace GetAdjSingleBrace;
    PFN_GetAdjPolyPolyline GetAdjPolyPolyline;
    PFN_GetAdjCaption GetAdjCaption;
    PFN_GetAdjMeasure GetAdjMeasure;

    // The common painters.
    PFN_PlayRect WindowsPlayRectangle;
    PFN_PlayRectEx WindowsPlayRectangleEx;
    PFN_PlayPolygon WindowsPlayPolygon;
    PFN_PlayPolygonEx WindowsPlayPolygonEx;
    // Has no plain counterpart; only the Ex form exists.
    PFN_PlayPolygonEx WindowsPlayPolygon2Ex;
    PFN_PlayRoundRect WindowsPlayRoundRectangle;
    PFN_PlayRoundRectEx WindowsPlayRoundRectangleEx;
    PFN_PlayRect WindowsPlayEllipse;
    PFN_PlayRectEx WindowsPlayEllipseEx;
    PFN_PlayArc WindowsPlayArc;
    // Has the type of the pie and chord painters, so it receives no clockwise flag, unlike
    // WindowsPlayArc.
    PFN_PlayArcPartEx WindowsPlayArcEx;
    PFN_PlayArcPart WindowsPlayPie;
    PFN_PlayArcPartEx WindowsPlayPieEx;
    PFN_PlayArcPart WindowsPlayChord;
    PFN_PlayArcPartEx WindowsPlayChordEx;

    // Shapes drawn from their adjust values.
    PFN_PlayAdjust WindowsPlayCan;
    PFN_PlayAdjust WindowsPlayFoldedCorner;
    // Same arguments as the slot above. The two are separate so that the caller picks the variant
    // by choosing a slot.
    PFN_PlayAdjust WindowsPlayFoldedCornerXML;
    PFN_PlayAdjust WindowsPlayBlockArc;
    PFN_PlayAdjust WindowsPlaySun;
    PFN_PlayAdjust WindowsPlayBentArrow;
    PFN_PlayAdjust WindowsPlayUTurnArrow;
    PFN_PlayAdjust WindowsPlayCurvedRightArrow;
    PFN_PlayAdjust WindowsPlayCurvedLeftArrow;
    PFN_PlayAdjust WindowsPlayCurvedUpArrow;
    PFN_PlayAdjust WindowsPlayCurvedDownArrow;
    PFN_PlayAdjust WindowsPlayCircularArrowCallout;
    PFN_PlayAdjust WindowsPlayUpRibbon;
    PFN_PlayAdjust WindowsPlayDownRibbon;
    PFN_PlayAdjust WindowsPlayCurvedUpRibbon;
    PFN_PlayAdjust WindowsPlayCurvedDownRibbon;
    PFN_PlayAdjust WindowsPlayWave;
    PFN_PlayAdjust WindowsPlayDoubleWave;
    PFN_PlayStriped WindowsPlayStripedRightArrow;
    PFN_PlayScroll WindowsPlayVerticalScroll;
    PFN_PlayScroll WindowsPlayHorizontalScroll;

    // Shaded and measured shapes.
    PFN_PlayCube WindowsPlayCube;
    PFN_PlayCube WindowsPlayCubeXML;
    PFN_PlayInset WindowsPlayBevel;
    PFN_PlaySmiley WindowsPlaySmileyFace;
    PFN_PlayDonut WindowsPlayDonut;
    PFN_PlayNoSymbol WindowsPlayNoSymbol;
    PFN_PlayMoon WindowsPlayMoon;
    PFN_PlayCorners WindowsPlayDoubleBracket;
    PFN_PlayCorners WindowsPlayDoubleBrace;
    PFN_PlayCorners WindowsPlayPlaque;
    // Uses the general corner type even though its builder has a type of its own.
    PFN_PlayCorners WindowsPlaySingleBracket;
    PFN_PlaySingleBrace WindowsPlaySingleBrace;
    PFN_PlaySingleBrace WindowsPlaySingleBraceXML;

    // Shapes drawn from their box alone.
    PFN_PlayPlain WindowsPlayHeartPolygon;
    PFN_PlayPlain WindowsPlayPredefinedProcess;
    PFN_PlayPlain WindowsPlayInternalStorage;
    PFN_PlayPlain WindowsPlayInternalStorageXML;
    PFN_PlayPlain WindowsPlayDocument;
    PFN_PlayPlain WindowsPlayMultidocument;
    PFN_PlayPlain WindowsPlayPunchedTape;
    PFN_PlayPlain WindowsPlaySummingJunction;
    PFN_PlayPlain WindowsPlayOr;
    PFN_PlayPlain WindowsPlaySort;
    PFN_PlayPlain WindowsPlayStoredData;
    PFN_PlayPlain WindowsPlayDelay;
    PFN_PlayPlain WindowsPlaySequentialAccessStorage;
    PFN_PlayPlain WindowsPlayMagneticDisk;
    PFN_PlayPlain WindowsPlayDirectAccessStorage;
    PFN_PlayPlain WindowsPlayDisplay;

    // Callouts, captions and the measure.
    PFN_PlayCallout WindowsPlayBorderCallout;
    PFN_PlayCalloutEx WindowsPlayBorderCalloutEx;
    PFN_PlayCallout WindowsPlayNoBorderCallout;
    PFN_PlayCalloutEx WindowsPlayNoBorderCalloutEx;
    PFN_PlayCallout WindowsPlayBorderCaption;
    PFN_PlayCalloutEx WindowsPlayBorderCaptionEx;
    PFN_PlayRoundedCaption WindowsPlayRoundedCaption;
    PFN_PlayRoundedCaptionEx WindowsPlayRoundedCaptionEx;
    PFN_PlayMeasure WindowsPlayMeasure;
    PFN_PlayMeasureEx WindowsPlayMeasureEx;

    // Freeforms: one path (older documents) or several (newer ones).
    PFN_PlayFreeform WindowsPlayFreeform;
    PFN_PlayFreeformEx WindowsPlayFreeformEx;
    // The V2 slots have the same types as the two above, so nothing but the name keeps the
    // one-path and several-path painters apart.
    PFN_PlayFreeform WindowsPlayFreeformV2;
    PFN_PlayFreeformEx WindowsPlayFreeformExV2;

    // Action buttons: the custom one, then home, help, information, back or
    // previous, forward or next, beginning, end, return, document, sound
    // and movie (types 125 to 136).
    PFN_PlayInset WindowsPlayCustom;
    PFN_PlayInset WindowsPlayHome;
    PFN_PlayInset WindowsPlayHelp;
    PFN_PlayInset WindowsPlayInformation;
    PFN_PlayInset WindowsPlayBackorPrevious;
    PFN_PlayInset WindowsPlayForwardorNext;
    PFN_PlayInset WindowsPlayBeginning;
    PFN_PlayInset WindowsPlayEnd;
    PFN_PlayInset WindowsPlayReturn;
    // Carries the Button suffix because WindowsPlayDocument is already taken by the shape drawn
    // from its box alone, which has a different type.
    PFN_PlayInset WindowsPlayDocumentButton;
    PFN_PlayInset WindowsPlaySound;
    PFN_PlayInset WindowsPlayMovie;

    // Open polylines (the same arguments as the measure's painters).
    PFN_PlayMeasure WindowsPlayPolyline;
    PFN_PlayMeasureEx WindowsPlayPolylineEx;

    // Pictures.
    PFN_PlayPicture WindowsPlayPicture;
    PFN_PlayPictureEx WindowsPlayPictureEx;
};

// The installed table (IPDPPT's shape operations, a picture the picture
// painter draws itself, the legacy shadow's copies); empty until a program
// installs one.
const tagPDShapeDrawers& PDPptShapeDrawers();
// Takes a reference, so there is no null form as with PDSetShapeDrawers; a caller that wants no
// painters passes a value-initialised table.
void PDPptInstallShapeDrawers(const tagPDShapeDrawers& drawers);
