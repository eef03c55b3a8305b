// Wrappers that each own one object of the drawing library (graphics, pen,
// brush, path, region, custom line cap, image, image attributes) and forward
// every operation to one slot of the function table. An empty slot makes
// the call do nothing; results then follow each operation's comment
// ("1 if no object" means GenericError for a null handle or argument).
#pragma once

#include "docshare/gdi/gdiplus/PDGdipFlat.h"

#include <cstddef>

// Gives callers an object interface to a flat, GDI+ style function library. Shapes go through a
// graphics object, which borrows pens, brushes, paths, regions and images for the call, while
// paths also feed brushes, regions and line caps, and images feed texture brushes and bitmaps. The
// handles are public fields that start out null, and constructors return no status, so a handle
// that is still null shows that nothing was created. The classes named ahead here are used as
// pointer parameters before their definitions.
class PDGdipPen;
class PDGdipBrush;
class PDGdipPath;
class PDGdipRegion;
class PDGdipImage;
class PDGdipImageAttri;

class PDGdipGraphics {
public:
    // Leaves the handle null, so InitGraphicsObj has to run before drawing can have an effect.
    PDGdipGraphics() = default;
    // The literal 0 does not compile as the argument, because it converts equally well to a handle
    // number and to an image pointer.
    explicit PDGdipGraphics(unsigned long hDC);
    explicit PDGdipGraphics(PDGdipImage* image);
    virtual ~PDGdipGraphics();
    // A copied wrapper would hold the same handle, and both destructors would then release it. The
    // other owning classes delete copying for the same reason.
    PDGdipGraphics(const PDGdipGraphics&) = delete;
    PDGdipGraphics& operator=(const PDGdipGraphics&) = delete;

    // A graphics object over the output drawable of the device context.
    GpStatus InitGraphicsObj(unsigned long hDC);
    // The order decides whether the shift is applied before or after the transform in force. With
    // a scale of 2 already set, a shift of 10 moves the output by 20 when prepended and by 10 when
    // appended.
    GpStatus TranslateTransform(REAL dx, REAL dy, int order);
    GpStatus ScaleWorldTransform(REAL sx, REAL sy, int order);
    // Replaces the whole transform, so earlier translate and scale calls are lost, unlike those
    // two, which combine with what is there.
    GpStatus SetWorldTransform(const GpMatrix* matrix);
    GpStatus ReSetWorldTransform();
    // These five and SetRenderingOrigin: 1 if no object or empty slot.
    GpStatus SetPixelOffsetMode(int mode);
    GpStatus SetSmoothingMode(int mode);
    GpStatus SetInterpolationMode(int mode);
    GpStatus SetCompositingQuality(int mode);
    GpStatus SetCompositingMode(int mode);
    GpStatus SetRenderingOrigin(int x, int y);
    GpStatus Clear(ARGB color);

    // Angles are degrees, measured clockwise from the x axis. Start 0 with sweep 90 runs from the
    // rightmost point of the ellipse to its lowest.
    GpStatus DrawArc(PDGdipPen* pen, const GpRect& rc, REAL start, REAL sweep);
    GpStatus DrawBezier(PDGdipPen* pen, const GpPoint& p1, const GpPoint& p2, const GpPoint& p3, const GpPoint& p4);
    // The curves share end points, so count must be a multiple of 3 plus 1: 4 points give one
    // curve, 7 give two.
    GpStatus DrawBeziers(PDGdipPen* pen, const GpPoint* pts, int count);
    GpStatus DrawClosedCurve(PDGdipPen* pen, const GpPoint* pts, int count, REAL tension);
    // Takes no tension, so an outline from DrawClosedCurve follows the filled edge only if its
    // tension matches the one used here.
    GpStatus FillClosedCurve(PDGdipBrush* brush, const GpPoint* pts, int count);
    // Segments are counted from pts[offset], and offset + segments must stay below count. With 5
    // points, offset 1 and segments 2, the curve runs from pts[1] to pts[3].
    GpStatus DrawCurve(PDGdipPen* pen, const GpPoint* pts, int count, int offset, int segments, REAL tension);
    GpStatus DrawEllipse(PDGdipPen* pen, int x, int y, int w, int h);
    GpStatus FillEllipse(PDGdipBrush* brush, int x, int y, int w, int h);
    GpStatus DrawLine(PDGdipPen* pen, const GpPoint& p1, const GpPoint& p2);
    GpStatus DrawLines(PDGdipPen* pen, const GpPoint* pts, int count);
    GpStatus DrawPath(PDGdipPen* pen, PDGdipPath* path);
    GpStatus FillPath(PDGdipBrush* brush, PDGdipPath* path);
    GpStatus DrawPie(PDGdipPen* pen, const GpRect& rc, REAL start, REAL sweep);
    GpStatus FillPie(PDGdipBrush* brush, const GpRect& rc, REAL start, REAL sweep);
    GpStatus DrawPolygon(PDGdipPen* pen, const GpPoint* pts, int count);
    // The fill mode matters where the outline crosses itself: for a five-pointed star drawn in one
    // stroke, alternate leaves the centre open and winding fills it.
    GpStatus FillPolygon(PDGdipBrush* brush, const GpPoint* pts, int count, int fillMode);
    GpStatus DrawRectangle(PDGdipPen* pen, const GpRect& rc);
    // 0 when the slot is empty.
    GpStatus FillRectangle(PDGdipBrush* brush, int x, int y, int w, int h);
    GpStatus FillRectangle(PDGdipBrush* brush, const GpRect& rc);
    GpStatus DrawRectangles(PDGdipPen* pen, const GpRect* rcs, int count);
    GpStatus FillRectangles(PDGdipBrush* brush, const GpRect* rcs, int count);
    GpStatus FillRegion(PDGdipBrush* brush, PDGdipRegion* region);
    GpStatus DrawImage(PDGdipImage* image, int x, int y, int w, int h);
    // count must be 3 or 4 (InvalidParameter otherwise).
    GpStatus DrawImage(PDGdipImage* image, const GpPoint* pts, int count);
    // The source rectangle is measured in unit and stretched to dest, so a 100 by 50 source in a
    // 200 by 100 dest is drawn at double size.
    GpStatus DrawImage(PDGdipImage* image, const GpRect& dest, int srcx, int srcy, int srcw, int srch, int unit,
                       const PDGdipImageAttri* attr);
    // Three points are the upper left, upper right and lower left corners, and the fourth follows
    // from them: (0,0), (10,0) and (0,5) put it at (10,5).
    GpStatus DrawImage(PDGdipImage* image, const GpPoint* pts, int count, int srcx, int srcy, int srcw, int srch,
                       int unit, const PDGdipImageAttri* attr);
    GpStatus SetClipRegion(PDGdipRegion* region, int mode);
    GpStatus ResetClip();
    GpStatus TranslateClip(int dx, int dy);
    // 1.0 without an object; 96 when the slot is empty.
    REAL GetDpiX();
    REAL GetDpiY();

    // Owned by this object. Code that overwrites the field directly must release the old handle
    // first, since the destructor sees just the last value.
    GpGraphics* m_pGraphics = nullptr;
};

// SetStartCap is the one setter that returns a status. After the others a caller cannot tell that
// an empty slot left the pen as it was.
class PDGdipPen {
public:
    // The top byte of a colour is its alpha, so 0x00FF0000 gives an invisible pen and 0xFFFF0000
    // an opaque red one.
    PDGdipPen(const ARGB& color, REAL width);
    PDGdipPen(PDGdipBrush* brush, REAL width);
    virtual ~PDGdipPen();
    PDGdipPen(const PDGdipPen&) = delete;
    PDGdipPen& operator=(const PDGdipPen&) = delete;

    void SetWidth(REAL width);
    void SetMiterLimit(REAL limit);
    void SetAlignment(int alignment);
    void SetLineJoin(int join);
    // Lengths are multiples of the pen width: {3, 1} on a pen of width 2 draws 6 units and skips
    // 2.
    void SetDashPattern(const REAL* pattern, int count);
    void SetDashStyle(int style);
    void SetDashCap(int cap);
    void SetDashOffset(REAL offset);
    GpStatus SetStartCap(int cap);
    void SetEndCap(int cap);
    // Takes the raw handle from a cap wrapper's m_pGpCustomLineCap. The wrapper's field stays set,
    // so the wrapper still deletes the cap.
    void SetCustomStartCap(GpCustomLineCap* cap);
    void SetCustomEndCap(GpCustomLineCap* cap);
    void SetCompoundArray(const REAL* values, int count);
    void SetTransform(const GpMatrix* matrix);

    GpPen* m_pPen = nullptr;
};

// Not polymorphic: every brush is deleted through this class.
class PDGdipBrush {
public:
    // The derived constructors pass through here, so the handle is null until they create their
    // own kind of brush.
    PDGdipBrush() = default;
    ~PDGdipBrush();
    PDGdipBrush(const PDGdipBrush&) = delete;
    PDGdipBrush& operator=(const PDGdipBrush&) = delete;

    // The derived brushes add no fields. This handle is their whole state, which lets the drawing
    // calls take any kind through the base pointer.
    GpBrush* m_pBrush = nullptr;
};

class PDGdipSolidBrush : public PDGdipBrush {
public:
    explicit PDGdipSolidBrush(const ARGB& color);
};

class PDGdipHatchBrush : public PDGdipBrush {
public:
    PDGdipHatchBrush(int style, ARGB fore, ARGB back);
};

class PDGdipLineBrush : public PDGdipBrush {
public:
    PDGdipLineBrush(const GpPoint& p1, const GpPoint& p2, ARGB c1, ARGB c2);
    PDGdipLineBrush(const GpRectF* rect, ARGB c1, ARGB c2, REAL angle, GpBOOL isAngleScalable, int wrap);
    // These: 1 if no object or empty slot.
    GpStatus SetWrapMode(int wrap);
    GpStatus SetBlendBellShape(REAL focus, REAL scale);
    // Focus is the place, from 0 to 1, where the second colour peaks, and scale is how strong it
    // gets there. Focus 0.5 with scale 1 runs from the first colour to the second at the middle
    // and back.
    GpStatus SetBlendTriangularShape(REAL focus, REAL scale);
    // Both arrays need count entries, and positions must start at 0 and end at 1. Factors {0, 1,
    // 0} at {0, 0.5, 1} give an even mix of both colours at 0.25.
    GpStatus SetBlend(const REAL* factors, const REAL* positions, int count);
    GpStatus SetTransform(const GpMatrix* matrix);
    GpStatus SetGammaCorrection(GpBOOL on);
    // 1 if no object, 2 for no colours or a count below 1, 3 when the copy
    // cannot be made or the slot is empty.
    GpStatus SetInterpolationColors(const ARGB* colors, const REAL* positions, int count);
};

// Most setters here return nothing. SetSurroundColors writes through its count argument, so pass a
// variable and do not reuse it afterwards as the length of the colour array.
class PDGdipPathBrush : public PDGdipBrush {
public:
    explicit PDGdipPathBrush(PDGdipPath* path);
    void SetCenterColor(const ARGB& color);
    void SetCenterPoint(const GpPointF& pt);
    void SetWrapMode(int wrap);
    void SetBlendBellShape(REAL focus, REAL scale);
    void SetBlendTriangularShape(REAL focus, REAL scale);
    void SetBlend(const REAL* factors, const REAL* positions, int count);
    void SetTransform(const GpMatrix* matrix);
    void SetFocusScales(REAL xScale, REAL yScale);
    int GetSurroundColorCount();
    // 2 for a null argument, 3 when the copy cannot be made, no object or
    // empty slot; on success *count is what the library took.
    GpStatus SetSurroundColors(const ARGB* colors, int* count);
    GpStatus SetInterpolationColors(const ARGB* colors, const REAL* positions, int count);
};

// The static type of the argument picks the SetWrapMode overload. The value 7 as an unsigned int
// becomes WrapModeTile, but as a GpWrapMode it reaches the library unchanged.
class PDGdipTextureBrush : public PDGdipBrush {
public:
    PDGdipTextureBrush(PDGdipImage* image, int wrap);
    PDGdipTextureBrush(PDGdipImage* image, const GpRect& rc, PDGdipImageAttri* attr);
    // 1 to 4 kept, anything else WrapModeTile.
    void SetWrapMode(unsigned int wrap);
    // The mode as it is, to the library, with or without a brush.
    void SetWrapMode(GpWrapMode wrap);
    void SetTransform(const GpMatrix* matrix);
    // The one transform call in this class that reports a status.
    GpStatus MultiplyTransform(const GpMatrix* matrix, int order);
    void RotateTransform(REAL angle, int order);
    void ScaleTransform(REAL sx, REAL sy, int order);
    void TranslateTransform(REAL dx, REAL dy, int order);
};

// AddEllipse returns 0 whenever the path exists, so 0 does not prove that the shape was added.
class PDGdipPath {
public:
    explicit PDGdipPath(int fillMode = FillModeAlternate);
    // Both arrays need count entries, with one type byte for each point. A closed triangle is {0,
    // 1, 0x81}: start, line, then line with the close flag.
    PDGdipPath(const GpPointF* pts, const uint8_t* types, int count, int fillMode);
    PDGdipPath(const GpPoint* pts, const uint8_t* types, int count, int fillMode);
    virtual ~PDGdipPath();
    PDGdipPath(const PDGdipPath&) = delete;
    PDGdipPath& operator=(const PDGdipPath&) = delete;

    // 1 if no object, otherwise 0.
    GpStatus AddEllipse(const GpRectF& rc);
    GpStatus AddEllipse(const GpRect& rc);
    GpStatus AddRectangle(const GpRect& rc);
    GpStatus AddLines(const GpPoint* pts, int count);

    GpPath* m_pGpPath = nullptr;
};

class PDGdipRegion {
public:
    PDGdipRegion();
    explicit PDGdipRegion(PDGdipPath* path);
    virtual ~PDGdipRegion();
    PDGdipRegion(const PDGdipRegion&) = delete;
    PDGdipRegion& operator=(const PDGdipRegion&) = delete;

    GpStatus CombineRegionRectI(const GpRect* rc, int mode);
    // 0 for a null path or an empty slot.
    GpStatus CombineRegionPath(PDGdipPath* path, int mode);
    // Rectangles come by reference and paths by pointer, which selects the overload. For a region
    // spanning x 0 to 10 and a rectangle spanning 5 to 15, Intersect leaves 5 to 10, Union 0 to
    // 15, and Xor 0 to 5 plus 10 to 15.
    GpStatus Intersect(const GpRect& rc) { return CombineRegionRectI(&rc, CombineModeIntersect); }
    GpStatus Union(const GpRect& rc) { return CombineRegionRectI(&rc, CombineModeUnion); }
    GpStatus Xor(const GpRect& rc) { return CombineRegionRectI(&rc, CombineModeXor); }
    GpStatus Exclude(const GpRect& rc) { return CombineRegionRectI(&rc, CombineModeExclude); }
    // The reverse of Exclude. With the same spans Exclude keeps the region's 0 to 5, while
    // Complement keeps the rectangle's 10 to 15.
    GpStatus Complement(const GpRect& rc) { return CombineRegionRectI(&rc, CombineModeComplement); }
    // Because a null path also gives 0, success from the path versions does not prove that the
    // region changed.
    GpStatus Intersect(PDGdipPath* p) { return CombineRegionPath(p, CombineModeIntersect); }
    GpStatus Union(PDGdipPath* p) { return CombineRegionPath(p, CombineModeUnion); }
    GpStatus Xor(PDGdipPath* p) { return CombineRegionPath(p, CombineModeXor); }
    GpStatus Exclude(PDGdipPath* p) { return CombineRegionPath(p, CombineModeExclude); }
    GpStatus Complement(PDGdipPath* p) { return CombineRegionPath(p, CombineModeComplement); }
    // A starting point for building by Union. An Intersect straight afterwards stays empty.
    GpStatus MakeEmpty();
    GpStatus Translate(int dx, int dy);
    // Both arguments must be REAL: one int with one REAL, or two doubles, is ambiguous with the
    // int overload, so write 0.5f rather than 0.5.
    GpStatus Translate(REAL dx, REAL dy);

    GpRegion* m_pGpRegion = nullptr;
};

class PDGdipCustomLineCap {
public:
    PDGdipCustomLineCap() = default;
    PDGdipCustomLineCap(PDGdipPath* fill, PDGdipPath* stroke, int baseCap, REAL baseInset);
    // Virtual, so an arrow cap can be deleted through a pointer to this class.
    virtual ~PDGdipCustomLineCap();
    PDGdipCustomLineCap(const PDGdipCustomLineCap&) = delete;
    PDGdipCustomLineCap& operator=(const PDGdipCustomLineCap&) = delete;

    GpStatus SetStrokeCaps(int start, int end);
    GpStatus SetStrokeJoin(int join);
    GpStatus SetWidthScale(REAL scale);

    GpCustomLineCap* m_pGpCustomLineCap = nullptr;
};

class PDGdipAdjustableArrowCap : public PDGdipCustomLineCap {
public:
    // Height comes before width, and both are REAL, so swapped arguments still compile.
    PDGdipAdjustableArrowCap(REAL height, REAL width, bool isFilled);
    GpStatus SetHeight(REAL v);
    GpStatus SetMiddleInset(REAL v);
    GpStatus SetWidth(REAL v);
};

// LoadImageFromScan0 reports 0 whatever happens, so look at m_pImage to learn whether an image
// exists.
class PDGdipImage {
public:
    PDGdipImage() = default;
    PDGdipImage(void* stream, int size);
    explicit PDGdipImage(const wchar_t* path);
    virtual ~PDGdipImage();
    PDGdipImage(const PDGdipImage&) = delete;
    PDGdipImage& operator=(const PDGdipImage&) = delete;

    // The image keeps using the caller's rows until it is deleted. Always 0.
    GpStatus LoadImageFromScan0(int width, int height, int stride, PixelFormat format, void* scan0);
    // 1 when the slot is empty.
    GpStatus LoadImageFromStream(void* stream, int size);
    GpStatus LoadImageFromBuffer(const unsigned char* data, int size);
    GpStatus LoadImageFromFile(const wchar_t* path);
    unsigned GetWidth();
    unsigned GetHeight();
    PixelFormat GetPixelFormat();
    GpStatus GetBounds(GpRectF& rc, int& unit);
    // A quarter turn swaps width and height, so sizes read earlier no longer hold.
    GpStatus RotateFlip(int type);
    GpStatus Save(void* stream, const GpGUID* encoder, const void* params);
    // The index runs from 0 to one below the result of GetFrameCount for the same dimension. The
    // dimension itself comes from GetFrameDimensionsList, whose array is sized by
    // GetFrameDimensionsCount.
    GpStatus SelectActiveFrame(const GpGUID* dimension, unsigned index);
    GpStatus GetFrameCount(const GpGUID* dimension, unsigned* count);
    GpStatus GetFrameDimensionsCount(unsigned* count);
    GpStatus GetFrameDimensionsList(GpGUID* list, unsigned count);
    GpStatus GetPropertyItemSize(int id, unsigned* size);
    // Call GetPropertyItemSize first and allocate that many bytes. The value is stored behind the
    // structure, so sizeof(GpPropertyItem) is too small.
    GpStatus GetPropertyItem(int id, unsigned size, GpPropertyItem* item);

    GpImage* m_pImage = nullptr;
};

class PDGdipBitmap : public PDGdipImage {
public:
    PDGdipBitmap() = default;
    PDGdipBitmap(int width, int height);
    // Takes the image over from the given wrapper, which is left empty:
    // one handle, disposed once, by the bitmap.
    explicit PDGdipBitmap(PDGdipImage& image);
    GpStatus Clone(int x, int y, int width, int height, PixelFormat format, PDGdipBitmap* source);
    // Pair with UnlockBits on the same data, and do not use the pixel pointer after that. Step
    // between rows by the stride, not the width: 5 pixels of 3 bytes fill 15 bytes, but rows are
    // padded to 16.
    GpStatus LockBits(const GpRect* rc, unsigned flags, PixelFormat format, GdipBitmapData* data);
    GpStatus UnlockBits(GdipBitmapData* data);
    GpStatus GetPixel(int x, int y, ARGB* color);
    // Goes through the library for a single pixel, so a 100 by 100 area costs 10,000 calls.
    // LockBits suits larger areas.
    GpStatus SetPixel(int x, int y, const ARGB& color);
};

class PDGdipImageAttri {
public:
    PDGdipImageAttri();
    explicit PDGdipImageAttri(PDGdipImage& image);
    virtual ~PDGdipImageAttri();
    PDGdipImageAttri(const PDGdipImageAttri&) = delete;
    PDGdipImageAttri& operator=(const PDGdipImageAttri&) = delete;

    GpStatus NewInstance();
    GpStatus SetColorMatrix(const GpColorMatrix* matrix, int flags, int type);
    // A colour turns transparent when each of its channels lies between low and high. With
    // 0xFFF0F0F0 and 0xFFFFFFFF, 0xFFF5F5F5 vanishes but 0xFFEFFFFF stays, as its red is too low.
    GpStatus SetColorKey(const ARGB& low, const ARGB& high, int type);
    // Keys are kept per type, so pass the type that was given to SetColorKey.
    GpStatus ClearColorKey(int type);

    GpImageAttributes* m_pImageAttri = nullptr;
};
