// The geometry library: records shared by its parts, vector and point-list
// operations and rotations; conics to polygons, Bézier subdivision and
// flattening, curve fitting and Bézier outlines, parallel offsets and shadow
// outlines (dashing, through the GDI emulation: docshare/gdi/x11/GemDash.h).
// Angles named degree, rotation or dir are radians; those of GemArc and
// GemSin are degrees. Lists returned are C-heap arrays the caller frees
// with free; counts come back through pointers.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

struct tagGemPoint {
    double x;
    double y;
};
typedef tagGemPoint GemPoint;
typedef tagGemPoint BezierCurve;

struct tagGemPointList {
    GemPoint* point;
    int pointnum;
    int index;
};
typedef tagGemPointList GemPointList;

struct tagGemIntPoint {
    int32_t x;
    int32_t y;
};
typedef tagGemIntPoint GemIntPoint;

struct tagGemIntPoint16 {
    int16_t x;
    int16_t y;
};
typedef tagGemIntPoint16 GemIntPoint16;

struct tagGemIntSize {
    int32_t cx;
    int32_t cy;
};
typedef tagGemIntSize GemIntSize;

struct tagGemIntRect4 {
    int32_t ltx;
    int32_t lty;
    int32_t rbx;
    int32_t rby;
};
typedef tagGemIntRect4 GemIntRect4;
typedef tagGemIntRect4 GemIntEllipse4;

struct tagGemIntArc8 {
    int32_t ltx;
    int32_t lty;
    int32_t rbx;
    int32_t rby;
    int32_t fax;
    int32_t fay;
    int32_t sax;
    int32_t say;
    uint8_t clockwise;
};
typedef tagGemIntArc8 GemIntArc8;
typedef tagGemIntArc8 GemIntPie8;
typedef tagGemIntArc8 GemIntChord8;

struct tagGemArc {
    int32_t ltx;
    int32_t lty;
    int32_t rbx;
    int32_t rby;
    double fdelta;
    double edelta;
    uint8_t clockwise;
};
typedef tagGemArc GemArc;

struct tagGemSin {
    int32_t lSinHeight;
    double fdelta;
    double edelta;
    GemIntPoint startPoint;
    GemIntPoint endPoint;
    uint8_t horizon;
};
typedef tagGemSin GemSin;

struct tagGemIntRoundRect6 {
    int32_t ltx;
    int32_t lty;
    int32_t rbx;
    int32_t rby;
    int32_t width;
    int32_t height;
};
typedef tagGemIntRoundRect6 GemIntRoundRect6;

// Rounded half away from zero (2.5 gives 3, -2.5 gives -3), within 32 bits.
int32_t GemRound(double v);

// Vector operations.
double V2SquaredLength(const GemPoint* a);
double V2Length(const GemPoint* a);
double V2Dot(const GemPoint* a, const GemPoint* b);
GemPoint* V2Negate(GemPoint* v);
GemPoint* V2Scale(GemPoint* v, double newlen);
GemPoint* V2Normalize(GemPoint* v);
GemPoint V2ScaleByRatio(const GemPoint* v, double ratio);
GemPoint* V2Add(const GemPoint* a, const GemPoint* b, GemPoint* c);
double V2DistanceBetween2Points(const GemPoint* a, const GemPoint* b);
double V2IntDistanceBetween2Points(const GemIntPoint* a, const GemIntPoint* b);

// Point operations.
GemIntPoint CalculateCenterPoint(const GemIntPoint* sp, const GemIntPoint* ep);
// (0, 0) also for two equal points, which give no direction.
GemIntPoint CalculateHitPoint(const GemIntPoint* sp, const GemIntPoint* ep, float hitstep);
int FindDiffPoint(const GemIntPoint* point, int point_num, GemIntPoint* diff_point, int from_start);
int PolygonCentroid(const GemIntPoint* point, int point_num, int32_t* xCentroid, int32_t* yCentroid);
void MiniBoundBox(const GemIntPoint* point, int pts, GemIntPoint* position, GemIntSize* size);
GemIntPoint MaximumPoint(const GemIntPoint* pPoint, int nPointNum);
GemIntPoint MinimumPoint(const GemIntPoint* pPoint, int nPointNum);
void AddPoints1(GemIntPoint* point, int pts, int xadd, int yadd);
void MirrorPoints1(GemIntPoint* point, int pts, int hor_mirror, int ver_mirror);
void MirrorPoints2(GemIntPoint* point, int pts, const GemIntPoint* ptCentroid, int hor_mirror, int ver_mirror);
GemIntPoint* OffsetPoints(const GemIntPoint* point, int point_num, int xoffset, int yoffset);
GemIntPoint* FilterPoints(const GemIntPoint* point, int pts, int* filter_pts);

// Rotations about a centre. A polygon without area has no centroid; its
// bounding box's middle serves as the centre.
void RotateOnePointByDegree32(GemIntPoint* point, const GemIntPoint* center_point, double degree);
void RotateOnePointByDegree(GemIntPoint16* point, const GemIntPoint16* center_point, double degree);
GemIntPoint* RotatePointByDegree(const GemIntPoint* point, int point_num, const GemIntPoint* center_point,
                                 double degree);
GemIntPoint* RotatePolygonToPolygon(const GemIntPoint* point, int point_num, const GemIntPoint* centroid,
                                    double degree);
GemIntPoint* RotateBezierToBezier(const GemIntPoint* bezier, int controls, const GemIntPoint* centroid,
                                  double degree);
GemIntPoint* RotatePolylineToPolyline(const GemIntPoint* point, int point_num, const GemIntPoint* centroid,
                                      double degree);
GemIntPoint* RotateRectToPolygon(const GemIntRect4* rect, const GemIntPoint* centroid, double degree, int* pts);
void BoundBox(GemIntPoint* position, GemIntSize* size, float rotation, const GemIntPoint* centriod);
// Null also for two equal line points.
GemIntPoint* RotatePointByLine(const GemIntPoint* point, int point_num, const GemIntPoint* center_point,
                               const GemIntPoint* start_point, const GemIntPoint* end_point);

// Conics to polygons. error is the chord error (0 takes the default, a
// negative one or NaN 0.01); no list holds more than kGemMaxVertices vertices.
constexpr int kGemMaxVertices = 100000;
int GetQuadrant(double x, double y, double cx, double cy);
GemIntPoint* EllipseToPolygon(const GemIntEllipse4* ellipse, int* samplenum, double error);
GemIntPoint* RotateEllipseToPolygon(const GemIntEllipse4* ellipse, const GemIntPoint* centroid, double degree,
                                    int* pts);
int ArcToFloatPolyline(const GemIntArc8* arc, GemPoint** sample, int* samplenum, double error);
GemIntPoint* ArcToPolyline(const GemIntArc8* arc, int* samplenum, double error);
GemIntPoint* RotateArcToPolyline(const GemIntArc8* arc, const GemIntPoint* centroid, double degree, int* pts);
int ArcToFloatPolyline2(const GemArc* arc, GemPoint** sample, int* samplenum, double error);
GemIntPoint* ArcToPolyline2(const GemArc* arc, int* samplenum, double error);
int ArcToFloatPolyline3(const GemIntArc8* arc, GemPoint** sample, int* samplenum, double error);
GemIntPoint* ArcToPolyline3(const GemIntArc8* arc, int* samplenum, double error);
GemIntPoint* PieToPolygon(const GemIntPie8* pie, int* samplenum, double error);
GemIntPoint* RotatePieToPolygon(const GemIntPie8* pie, const GemIntPoint* centroid, double degree, int* pts);
GemIntPoint* ChordToPolygon(const GemIntChord8* chord, int* samplenum, double error);
GemIntPoint* RotateChordToPolygon(const GemIntChord8* chord, const GemIntPoint* centroid, double degree, int* pts);
GemIntPoint* RoundRectToPolygon(const GemIntRoundRect6* roundrect, int* samplenum, double error);
GemIntPoint* RotateRoundRectToPolygon(const GemIntRoundRect6* roundrect, const GemIntPoint* centroid,
                                      double degree, int* pts);
// The count is stored before the list is made, so a refused list still
// reports it; start and end without a span give 1 and an empty (null) list.
int SinToFloatPolyline(const GemSin* sindata, GemIntPoint** sample, int* samplenum, double error);
// Intersections ordered by x.
int LineIntersectEllipse(const GemIntEllipse4* ellipse, const GemIntPoint* sp, const GemIntPoint* ep,
                         GemIntPoint* intersection);
int GetStartEndAngleOfArc(GemIntArc8* pArc, float* pStartAngle, float* pEndAngle);

// Bézier subdivision and flattening; a flatness tolerance that is not above
// 0 is taken as 0.01. After 41 halvings every piece of a curve with 32-bit
// coordinates has a control polygon shorter than 0.01, so subdivision ends by
// itself long before kGemMaxBezierDepth levels; the bound only stops a walk
// or a flattening that nothing else ends (coordinates that are not finite or
// far past 32 bits), which then adds nothing more. A flattening stops adding
// too before its array would hold more than kGemMaxVertices points.
constexpr int kGemMaxBezierDepth = 64;
void BezierSplit(const GemPoint* point, GemPoint* left, GemPoint* right);
void BezierSplit2(const GemPoint* point, GemPoint* left, GemPoint* right);
void Split(const GemPoint* point, GemPoint* left, GemPoint* right);
void TSplit(GemPoint* source, GemPoint* dest, double t);
// Append flat pieces to the caller's C-heap array at *outdata holding
// *pointnum points, with room for at least 99 (cubic) or 50 (quadratic);
// past that it grows to exactly the new count and may move; null there when
// growing failed.
void BezierCircle2(const GemPoint* bezierdata, int* pointnum, float errorcontrol, GemIntPoint** outdata);
void BezierCircle(const GemPoint* bezierdata, int* pointnum, float errorcontrol, GemIntPoint** outdata);
void BezierToPolygon(const GemPoint* bezierdata, int* pointnum, float errorcontrol, GemIntPoint** outdata);
// Flattens the first cubic of a list of at least 4 points; the count at
// samplenum starts at 0 once both pointers are given.
GemIntPoint* BezierToPolyline2(const GemIntPoint* bezier, int controls, int* samplenum, double error);
void DoBezierPts(GemPoint* point, double* length, double* t, double* result, double error);
double TAtLength(GemPoint* point, uint32_t* length);
// A point every error units (8 when not above 0, at least 1) along a Bézier list.
GemIntPoint* BezierToPolyline(const GemIntPoint* bezier, int controls, int* samplenum, double error);
GemIntPoint* RotateBezierToPolyline(const GemIntPoint* bezier, int controls, const GemIntPoint* centroid,
                                    double degree, int* pts);

// Curve fitting and Bézier outlines.
GemPoint* FitCurve(const GemPoint* d, int nPts, double error, int* controls);
GemIntPoint* FitPointsToBezier(const GemIntPoint* point, int pts, int* controls);
GemIntPoint* FitPointsToPolyline(const GemIntPoint* point, int pts, int* polynum, double error);
GemIntPoint* ArcToBezier(const GemIntArc8* arc, int* controls);
GemIntPoint* PieToBezier(const GemIntPie8* pie, int* controls);
GemIntPoint* ChordToBezier(const GemIntChord8* chord, int* controls);
GemIntPoint* EllipseToBezier(const GemIntEllipse4* ellipse, int* controls);
GemIntPoint* RoundRectToBezier(const GemIntRoundRect6* roundrect, int* controls);
GemIntPoint* PolylineToBezier(const GemIntPoint* point, int pts, int* controls, int output_moveto_point);
GemIntPoint* RotateArcToBezier(const GemIntArc8* arc, const GemIntPoint* centroid, double degree, int* controls);
GemIntPoint* RotatePieToBezier(const GemIntPie8* pie, const GemIntPoint* centroid, double degree, int* controls);
GemIntPoint* RotateChordToBezier(const GemIntChord8* chord, const GemIntPoint* centroid, double degree,
                                 int* controls);
GemIntPoint* RotateEllipseToBezier(const GemIntEllipse4* ellipse, const GemIntPoint* centroid, double degree,
                                   int* controls);
GemIntPoint* RotateRoundRectToBezier(const GemIntRoundRect6* roundrect, const GemIntPoint* centroid, double degree,
                                     int* controls);

// Parallel offsets (positive to the left of travel on a y-down screen) and
// shadow outlines.
constexpr int32_t UNFILL = -2147483647;
GemIntPoint* CalculateParallelLine(const GemIntPoint* sp, const GemIntPoint* ep, float offset);
int CalculateCrossPoint(const GemIntPoint* p11, const GemIntPoint* p12, const GemIntPoint* p21,
                        const GemIntPoint* p22, GemIntPoint* cross);
GemIntPoint* CalculateParallelPolygon(const GemIntPoint* point, int pts, float offset, int* scaled_pts);
GemIntPoint* CalculateParallelPolyline(const GemIntPoint* point, int pts, float offset, int* scaled_pts);
GemIntPoint GetTheAlignPointOfShadow(uint8_t align, const GemIntPoint* pPtLT, const GemIntPoint* pPtBR);
GemIntPoint* GetShadowPoint(const GemIntPoint* pPointData, int nPointNum, uint8_t shadowType, uint8_t shadowAlign,
                            float sx, float sy, float kx, float ky, int dist, float dir, float fRotation,
                            const GemIntPoint* pCentroid, const GemIntPoint* pAlignPoint);
