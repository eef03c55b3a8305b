// Arcs, pies and chords of the sharing orders: the angle of a radial point
// seen from the centre of a bounding rectangle, the point of the inscribed
// ellipse at an angle, the start and extent of an arc between two radial
// points, and their drawing with the X base's pens and brushes.
// Angles are whole degrees counter-clockwise from the positive x axis, with
// y growing downwards (90 is straight up).
#pragma once

#include "docshare/gdi/x11/PenBrush.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace appshare {

// 0 to 359. A rectangle with a zero half axis is not scaled to a circle.
int XCalcAngle(int left, int top, int right, int bottom, int x, int y);
// The point where the ray at angle meets the ellipse inscribed in the
// rectangle; an angle below -360 leaves the outputs as they are, and an
// ellipse with a zero half axis gives points on its centre line.
void XCalculateArcPoint(int left, int top, int right, int bottom, int angle, int* pX, int* pY);
// Start and extent in degrees of the arc from the first radial point to the
// second: 360 when both give the same angle; counter-clockwise (positive)
// for arcDirection 1, clockwise (negative or 0) otherwise.
void XCalcArcAngles(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, int arcDirection,
                    int* pStart, int* pExtent);

// The arc of the rectangle's ellipse from the first radial to the second,
// with the pen (a null pen, style 5, draws nothing); the pie adds lines from
// the centre to both radial points, the chord one line between them. A
// rectangle without width or height draws nothing. 0.
int XStrokeArc(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
               tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection,
               tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t backMixMode, uint8_t rop2,
               const tagTSPen* pPen);
int XStrokePie(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
               tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection,
               tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t backMixMode, uint8_t rop2,
               const tagTSPen* pPen);
int XStrokeChord(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
                 tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection,
                 tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t backMixMode, uint8_t rop2,
                 const tagTSPen* pPen);
// The pie filled with the brush (the GC's arc mode); a brush bitmap deeper
// than 1 bit takes its tile from pPixmapCacheMgr (the viewer's pixmap
// cache) when one is given. 0, or 2 when the brush cannot be made.
int XFillPie(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, tagTSRect16 boundRect,
             tagTSPoint16 firstRadial, tagTSPoint16 secondRadial, uint8_t arcDirection, tagTSColor backgroundColor,
             tagTSColor foregroundColor, const tagTSBrush* pBrush, short brushBitmapWidth, short brushBitmapHeight,
             uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable, const uint8_t* brushBitmapData,
             IXBrushTiles* pPixmapCacheMgr);

// nPoints points of the cubic from (x0, y0) through the controls to
// (x3, y3), the first the start itself: weights and sums in single
// precision, each coordinate truncated. 0.
int XCalcBezierPoints(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, XPoint* pPoints, int nPoints);
// The points of the path's figure starting at *index: a move-to begins it
// (a later one begins the next figure), line-to points follow, a Bezier
// group of three gives 10 points from the current point (a group cut short
// ends the path), and after a point whose type has bit 0 set the figure's
// start comes again and the walk goes on from it. With pPolyList null only
// counts; else fills it and moves *index to where the next figure starts.
// A point of no known kind is traced and passed over.
int XCalcPolygonPoints(unsigned short pointCount, const tagTSPoint16* pointList, const uint8_t* typeList, int* index,
                       XPoint* pPolyList);
// A path's figures (move-to, line-to and Bezier points, bit 0 of a type
// closing its figure) stroked with the pen (a null pen, style 5, draws
// nothing). 0.
int XStrokePath(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, uint8_t backMixMode,
                tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t rop2, const tagTSPen* pPen,
                uint8_t extPenStyle, unsigned short pointCount, const tagTSPoint16* pointList,
                const uint8_t* typeList);
// The path filled with the brush made of foregroundColor (its background)
// and backgroundColor: mode 1 even-odd over all figures within clipRegion,
// mode 2 winding; other modes nothing. A brush bitmap deeper than 1 bit
// takes its tile from pPixmapCacheMgr when one is given. 0, or 3 when the
// brush cannot be made.
int XFillPath(Display* display, GC gc, Drawable drawable, tagXvPalette* pCTable, char fillPathMode,
              tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* pBrush,
              short brushBitmapWidth, short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
              const tagTSColorRGB* brushColorTable, const uint8_t* brushBitmapData, unsigned short pointCount,
              const tagTSPoint16* pointList, const uint8_t* typeList, Region clipRegion,
              IXBrushTiles* pPixmapCacheMgr);

}  // namespace appshare
