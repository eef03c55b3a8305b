// The drawing library's interface as this module calls it: the value types
// of the GDI+ flat interface (the matrix and the points are the flat
// interface's own, from platform/gdiplus/), the process-wide table of the
// library's functions in their fixed slot order (seven text-layout functions, then the
// GDI+ functions), and typed access to a slot.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/gdiplus/GdipMatrix.h"  // GpMatrix
#include "platform/gdiplus/GdipPoint.h"   // GpPoint, GpPointF

// Zero is success and any other value an error, so a result used directly as a condition is true
// on failure, the reverse of a function that returns bool.
typedef int GpStatus;
typedef float REAL;
// Alpha is in the top byte, then red, green and blue: 0xFFFF0000 is opaque red and 0x80FF0000 the
// same red at about half opacity. A colour with a zero top byte is fully transparent, so a plain
// RGB value needs 0xFF000000 added before it shows.
typedef uint32_t ARGB;
// Four bytes wide like the library's own BOOL. C++ bool would change the signatures that the slot
// types are built from, and the library could then read bytes the caller never set.
typedef int GpBOOL;
// An int with its own structure, not a running number; the constants further down show how to take
// it apart.
typedef int PixelFormat;

// These tags are never completed here, so the objects can only be held by pointer, and the library
// both makes and frees them. Separate tags let the compiler reject a pen where a path is wanted.
struct GpGraphics;
struct GpPen;
// One type stands for solid, hatch, line gradient, path gradient and texture brushes. The compiler
// therefore does not catch a texture call on a gradient brush; the caller has to know which create
// function made the brush.
struct GpBrush;
struct GpPath;
struct GpRegion;
// Serves the image calls and the bitmap calls alike: GdipCreateBitmapFromScan0 returns one, and
// GdipBitmapLockBits takes one. Every kind is released through GdipDisposeImage.
struct GpImage;
// Covers caps made from paths and adjustable arrow caps. The GdipSetAdjustableArrowCap functions
// are meant for the result of GdipCreateAdjustableArrowCap, which the type alone does not enforce.
struct GpCustomLineCap;
struct GpImageAttributes;
// Pango's own structure tags, so that the text functions have the very
// types the library defines them with (a call through a pointer of another
// type is undefined, and clang's function sanitizer stops on it).
struct _PangoLayout;
// Only the alias is this module's own. The tag behind it is Pango's, so a PDPangoLayout* is the
// same type as Pango's layout pointer and needs no cast.
typedef _PangoLayout PDPangoLayout;

// Origin and extent, not two corners: a span from x 10 to x 30 has Width 20. Arrays of this record
// go straight to GdipDrawRectanglesI and GdipFillRectanglesI, so the order and size of the fields
// must stay as they are.
struct GpRect {
    int X;
    int Y;
    int Width;
    int Height;
};
// The same origin and extent layout in REAL. It is not interchangeable with GpRect through a cast,
// because the bits of an int read as a float give an unrelated number.
struct GpRectF {
    REAL X;
    REAL Y;
    REAL Width;
    REAL Height;
};
// Row by row, applied to the row vector (red, green, blue, alpha, 1) with channels scaled to 0..1.
// The diagonal scales each channel and the fifth row adds to it: with ones on the diagonal and
// m[4][0] = 0.5, a red of 0.25 becomes 0.75. An all-zero matrix is not neutral; the identity has
// to be filled in.
struct GpColorMatrix {
    REAL m[5][5];
};
// The published record, and room for the fields the distribution's library
// writes behind it.
struct GdipBitmapData {
    // The library fills these fields by position, so their order and types are fixed. With 8-byte
    // pointers Scan0 lies at offset 16, Reserved at 24 and LibraryPart at 32, and the whole record
    // takes 160 bytes.
    unsigned Width;
    unsigned Height;
    // Bytes from one row to the next, padding included, and negative when the rows are stored
    // bottom up. Row y starts at Scan0 + y * Stride; keep that product signed and pointer-sized,
    // since multiplying by an unsigned y would turn a negative stride into a huge positive offset.
    int Stride;
    ::PixelFormat PixelFormat;
    // The first row's address, usable only between GdipBitmapLockBits and GdipBitmapUnlockBits.
    // With a negative Stride this is the highest row in memory, not the start of the block.
    void* Scan0;
    uintptr_t Reserved;
    // Without this tail the library's extra fields would land on whatever follows the record on
    // the caller's stack. Pass the same record, unaltered, from lock to unlock, because the
    // library finds its own state in it again.
    uint8_t LibraryPart[128];
};
// Sixteen bytes with no padding (4 + 2 + 2 + 8). The frame functions take it to name a frame
// dimension, and GdipSaveImageToStream to name an encoder.
struct GpGUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    // Single bytes in the order they are written, whereas the three fields before are integers in
    // the machine's byte order. A GUID copied from its text form as 16 plain bytes would have
    // those three reversed on a little-endian machine.
    uint8_t Data4[8];
};
// GdipGetPropertyItem needs a buffer of the size that GdipGetPropertyItemSize reports, not
// sizeof(GpPropertyItem): the data is stored behind the record in the same block. Freeing that
// block also ends the life of what value points to.
struct GpPropertyItem {
    uint32_t id;
    // Counts bytes, not elements: ten 4-byte numbers give 40, so divide by the element size that
    // type implies before looping over value.
    uint32_t length;
    uint16_t type;
    // Points into the caller's buffer rather than to memory of its own, so it is not freed
    // separately, and a byte copy of the record still refers to the first buffer.
    void* value;
};
// Pango's rectangle, in 1/1024 pixel.
struct _PangoRectangle {
    // Divide by 1024 to get pixels: 2560 is 2.5 pixels. Integer division cuts towards zero, so
    // negative positions round the other way from positive ones.
    int x;
    int y;
    // Pango reports a right-to-left character with a negative width, x then being its right-hand
    // edge. Code that needs the left edge has to take the smaller of x and x + width.
    int width;
    int height;
};
// Spelled like Pango's own typedef and naming the same tag, so the two declarations would agree if
// they met in one source.
typedef _PangoRectangle PangoRectangle;
// A selection, not the whole scale: Pango also accepts weights between these, such as 500. The
// enumeration has no fixed underlying type, and its largest value, 900, needs ten bits, so a cast
// from an integer is defined only for 0 to 1023; limit a weight taken from input first.
enum PangoWeight {
    PANGO_WEIGHT_ULTRALIGHT = 200,
    PANGO_WEIGHT_LIGHT = 300,
    PANGO_WEIGHT_NORMAL = 400,
    PANGO_WEIGHT_SEMIBOLD = 600,
    PANGO_WEIGHT_BOLD = 700,
    PANGO_WEIGHT_ULTRABOLD = 800,
    PANGO_WEIGHT_HEAVY = 900
};
// Not a yes/no flag: an italic setting converted from true would be 1, which is oblique. Choose
// the enumerator explicitly.
enum PangoStyle { PANGO_STYLE_NORMAL = 0, PANGO_STYLE_OBLIQUE = 1, PANGO_STYLE_ITALIC = 2 };

// Status values.
constexpr GpStatus Ok = 0;
// These names cover only part of the library's error codes. Code that must notice every failure
// compares with Ok and does not list the errors.
constexpr GpStatus GenericError = 1;
constexpr GpStatus InvalidParameter = 2;
constexpr GpStatus OutOfMemory = 3;

// Enumeration values used by name.
constexpr int UnitWorld = 0;
// As a pen unit this keeps the width in device pixels whatever the world transform is, while a
// UnitWorld width is scaled with the drawing. The two values are not adjacent; 1 is another unit
// of the library.
constexpr int UnitPixel = 2;
// Decides whether a new step acts before or after the transform already set. With a scale by 2 in
// place, a prepended translation by 10 takes x = 1 to (1 + 10) * 2 = 22; an appended one takes it
// to 1 * 2 + 10 = 12. Swapping the order therefore moves the drawing even though the same calls
// are made.
constexpr int MatrixOrderPrepend = 0;
constexpr int MatrixOrderAppend = 1;
// Even-odd rule: a point is inside when a ray from it crosses the outline an odd number of times,
// so an area enclosed twice stays unfilled. The other mode, winding, is 1.
constexpr int FillModeAlternate = 0;
// The flip values combine as bits: 1 mirrors alternate tiles in x, 2 in y, and 3 does both, while
// 4 is no bit but means no repetition at all. The fixed underlying type makes a cast from any int
// well defined, and the enumerators convert to the int that the slots take.
enum GpWrapMode : int {
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4,
};
// The object being changed is the first operand and the argument the second. On one axis, with
// 0..10 present and 5..15 given: replace leaves 5..15, intersect 5..10, union 0..15, xor 0..5 and
// 10..15, exclude 0..5, complement 10..15.
constexpr int CombineModeReplace = 0;
constexpr int CombineModeIntersect = 1;
constexpr int CombineModeUnion = 2;
constexpr int CombineModeXor = 3;
// Exclude and complement are the two that depend on operand order: this one keeps what was there
// minus the argument, the next keeps the argument minus what was there.
constexpr int CombineModeExclude = 4;
constexpr int CombineModeComplement = 5;
// Edges are smoothed under HighQuality and AntiAlias; None gives hard edges. The numbers are not a
// scale of rising quality, so compare for equality and not with less or greater.
constexpr int SmoothingModeDefault = 0;
constexpr int SmoothingModeHighQuality = 2;
constexpr int SmoothingModeNone = 3;
constexpr int SmoothingModeAntiAlias = 4;
// Under None a pixel's centre lies on whole coordinates and pixel 0 covers -0.5 to 0.5; under
// HighQuality it covers 0 to 1. Changing the mode shifts fills and images by half a pixel against
// each other.
constexpr int PixelOffsetModeHighQuality = 2;
constexpr int PixelOffsetModeNone = 3;
// The mode families share numbers but not meanings, and every setter takes a plain int, so a
// mix-up compiles: 3 is None for smoothing and pixel offset, but bilinear for interpolation.
constexpr int InterpolationModeHighQuality = 2;
constexpr int CompositingQualityHighQuality = 2;
constexpr int DashStyleSolid = 0;
// Selects the pattern given through GdipSetPenDashArray. Its lengths are multiples of the pen
// width: 3 and 1 on a pen 20 wide draw dashes of 60 and gaps of 20.
constexpr int DashStyleCustom = 5;
// Ends the stroke exactly at the end point, where a square or round cap reaches half the pen width
// beyond it.
constexpr int LineCapFlat = 0;

// Pixel formats.
constexpr PixelFormat Format1bppIndexed = 0x30101;
// The second byte of a format is its bits per pixel, (v >> 8) & 0xFF: here 0x04. The low byte is a
// serial number and the bits above are flags, 0x10000 marking palette indices. Rows made by the
// library are padded to four bytes, (width * bits + 31) / 32 * 4: five pixels at 4 bits are 20
// bits, so 51 / 32 = 1 and the stride is 4.
constexpr PixelFormat Format4bppIndexed = 0x30402;
// Each byte is a palette index, not a grey level, so the colours depend on the palette attached to
// the image.
constexpr PixelFormat Format8bppIndexed = 0x30803;
constexpr PixelFormat Format16bppGrayScale = 0x101004;
// Five bits per channel with the top bit unused: full green is 0x03E0. Format16bppRgb565 gives
// green six bits, making it 0x07E0, yet both report 16 bits per pixel, so a decoder must look at
// the whole format value.
constexpr PixelFormat Format16bppRgb555 = 0x21005;
constexpr PixelFormat Format16bppRgb565 = 0x21006;
// The top bit is the alpha, either opaque or fully transparent: 0x8000 is opaque black and 0x0000
// is transparent.
constexpr PixelFormat Format16bppArgb1555 = 0x61007;
// Three bytes per pixel, stored blue, green, red. Rows seldom end on a four-byte boundary: five
// pixels take 15 bytes and the stride is 16, so step by the stride and not by width * 3.
constexpr PixelFormat Format24bppRgb = 0x21808;
// The fourth byte carries no alpha and may hold anything. Reading such rows as Format32bppArgb
// would make pixels with a zero there vanish.
constexpr PixelFormat Format32bppRgb = 0x22009;
// The 0x40000 flag marks alpha. Colour channels are stored unscaled, and on a little-endian
// machine the bytes of a pixel run blue, green, red, alpha.
constexpr PixelFormat Format32bppArgb = 0x26200A;
// The extra flag 0x80000 says that the channels are already multiplied by alpha: full red at alpha
// 128 is stored as red 128, not 255. No channel may exceed the alpha, and rows mistaken for the
// unscaled form look too dark at soft edges.
constexpr PixelFormat Format32bppPArgb = 0xE200B;
// Sixteen bits per channel, 0x30 being 48 bits per pixel. The flag 0x100000 marks these wider
// formats, and code that walks one byte per channel does not fit them.
constexpr PixelFormat Format48bppRgb = 0x10300C;
constexpr PixelFormat Format64bppArgb = 0x34400D;
constexpr PixelFormat Format64bppPArgb = 0x1C400E;

// X(name, result, argument list): the 153 slots in their order.
#define PD_GDIP_SLOTS(X)                                                                                           \
    X(render_text, void, (Display*, Drawable, GC, PDPangoLayout*, int, int, const char*, int))                     \
    X(make_pango_layout, PDPangoLayout*, (Display*))                                                               \
    X(delete_pango_layout, void, (PDPangoLayout*))                                                                 \
    X(get_pangolayout_font_info, void, (PDPangoLayout*, int*, int*, int*))                                         \
    X(set_pango_layout_attr, void, (PDPangoLayout*, int, PangoWeight, PangoStyle, char*))                          \
    X(set_pango_layout_text, void, (PDPangoLayout*, const char*, int))                                             \
    X(get_pango_layout_index_to_pos, void, (PDPangoLayout*, int, PangoRectangle*))                                 \
    X(GdipCreatePen1, GpStatus, (ARGB, REAL, int, GpPen**))                                                        \
    X(GdipCreatePen2, GpStatus, (GpBrush*, REAL, int, GpPen**))                                                    \
    X(GdipDeletePen, GpStatus, (GpPen*))                                                                           \
    X(GdipSetPenWidth, GpStatus, (GpPen*, REAL))                                                                   \
    X(GdipSetPenMiterLimit, GpStatus, (GpPen*, REAL))                                                              \
    X(GdipSetPenMode, GpStatus, (GpPen*, int))                                                                     \
    X(GdipSetPenLineJoin, GpStatus, (GpPen*, int))                                                                 \
    X(GdipSetPenDashArray, GpStatus, (GpPen*, const REAL*, int))                                                   \
    X(GdipSetPenDashStyle, GpStatus, (GpPen*, int))                                                                \
    X(GdipSetPenDashCap197819, GpStatus, (GpPen*, int))                                                            \
    X(GdipSetPenDashOffset, GpStatus, (GpPen*, REAL))                                                              \
    X(GdipSetPenStartCap, GpStatus, (GpPen*, int))                                                                 \
    X(GdipSetPenEndCap, GpStatus, (GpPen*, int))                                                                   \
    X(GdipSetPenCustomStartCap, GpStatus, (GpPen*, GpCustomLineCap*))                                              \
    X(GdipSetPenCustomEndCap, GpStatus, (GpPen*, GpCustomLineCap*))                                                \
    X(GdipSetPenCompoundArray, GpStatus, (GpPen*, const REAL*, int))                                               \
    X(GdipSetPenTransform, GpStatus, (GpPen*, const GpMatrix*))                                                    \
    X(GdipCreateSolidFill, GpStatus, (ARGB, GpBrush**))                                                            \
    X(GdipDeleteBrush, GpStatus, (GpBrush*))                                                                       \
    X(GdipCreateHatchBrush, GpStatus, (int, ARGB, ARGB, GpBrush**))                                                \
    X(GdipCreateLineBrushI, GpStatus, (const GpPoint*, const GpPoint*, ARGB, ARGB, int, GpBrush**))                \
    X(GdipCreateLineBrushFromRectWithAngle, GpStatus, (const GpRectF*, ARGB, ARGB, REAL, GpBOOL, int, GpBrush**))  \
    X(GdipSetLineWrapMode, GpStatus, (GpBrush*, int))                                                              \
    X(GdipSetLineSigmaBlend, GpStatus, (GpBrush*, REAL, REAL))                                                     \
    X(GdipSetLineLinearBlend, GpStatus, (GpBrush*, REAL, REAL))                                                    \
    X(GdipSetLineBlend, GpStatus, (GpBrush*, const REAL*, const REAL*, int))                                       \
    X(GdipSetLineTransform, GpStatus, (GpBrush*, const GpMatrix*))                                                 \
    X(GdipSetLineGammaCorrection, GpStatus, (GpBrush*, GpBOOL))                                                    \
    X(GdipSetLinePresetBlend, GpStatus, (GpBrush*, const ARGB*, const REAL*, int))                                 \
    X(GdipCreatePathGradientFromPath, GpStatus, (GpPath*, GpBrush**))                                              \
    X(GdipSetPathGradientCenterColor, GpStatus, (GpBrush*, ARGB))                                                  \
    X(GdipSetPathGradientCenterPoint, GpStatus, (GpBrush*, const GpPointF*))                                       \
    X(GdipGetPathGradientSurroundColorCount, GpStatus, (GpBrush*, int*))                                           \
    X(GdipSetPathGradientSurroundColorsWithCount, GpStatus, (GpBrush*, const ARGB*, int*))                         \
    X(GdipSetPathGradientWrapMode, GpStatus, (GpBrush*, int))                                                      \
    X(GdipSetPathGradientPresetBlend, GpStatus, (GpBrush*, const ARGB*, const REAL*, int))                         \
    X(GdipSetPathGradientSigmaBlend, GpStatus, (GpBrush*, REAL, REAL))                                             \
    X(GdipSetPathGradientLinearBlend, GpStatus, (GpBrush*, REAL, REAL))                                            \
    X(GdipSetPathGradientBlend, GpStatus, (GpBrush*, const REAL*, const REAL*, int))                               \
    X(GdipSetPathGradientTransform, GpStatus, (GpBrush*, const GpMatrix*))                                         \
    X(GdipSetPathGradientFocusScales, GpStatus, (GpBrush*, REAL, REAL))                                            \
    X(GdipCreateTexture, GpStatus, (GpImage*, int, GpBrush**))                                                     \
    X(GdipCreateTextureIAI, GpStatus, (GpImage*, GpImageAttributes*, int, int, int, int, GpBrush**))               \
    X(GdipSetTextureWrapMode, GpStatus, (GpBrush*, int))                                                           \
    X(GdipSetTextureTransform, GpStatus, (GpBrush*, const GpMatrix*))                                              \
    X(GdipMultiplyTextureTransform, GpStatus, (GpBrush*, const GpMatrix*, int))                                    \
    X(GdipRotateTextureTransform, GpStatus, (GpBrush*, REAL, int))                                                 \
    X(GdipScaleTextureTransform, GpStatus, (GpBrush*, REAL, REAL, int))                                            \
    X(GdipTranslateTextureTransform, GpStatus, (GpBrush*, REAL, REAL, int))                                        \
    X(GdipGetImageGraphicsContext, GpStatus, (GpImage*, GpGraphics**))                                             \
    X(GdipDeleteGraphics, GpStatus, (GpGraphics*))                                                                 \
    X(GdipCreateFromHDC, GpStatus, (void*, GpGraphics**))                                                          \
    X(GdipTranslateWorldTransform, GpStatus, (GpGraphics*, REAL, REAL, int))                                       \
    X(GdipScaleWorldTransform, GpStatus, (GpGraphics*, REAL, REAL, int))                                           \
    X(GdipSetWorldTransform, GpStatus, (GpGraphics*, const GpMatrix*))                                             \
    X(GdipResetWorldTransform, GpStatus, (GpGraphics*))                                                            \
    X(GdipSetPixelOffsetMode, GpStatus, (GpGraphics*, int))                                                        \
    X(GdipSetSmoothingMode, GpStatus, (GpGraphics*, int))                                                          \
    X(GdipSetInterpolationMode, GpStatus, (GpGraphics*, int))                                                      \
    X(GdipSetCompositingQuality, GpStatus, (GpGraphics*, int))                                                     \
    X(GdipSetCompositingMode, GpStatus, (GpGraphics*, int))                                                        \
    X(GdipSetRenderingOrigin, GpStatus, (GpGraphics*, int, int))                                                   \
    X(GdipDrawArcI, GpStatus, (GpGraphics*, GpPen*, int, int, int, int, REAL, REAL))                               \
    X(GdipDrawBezierI, GpStatus, (GpGraphics*, GpPen*, int, int, int, int, int, int, int, int))                    \
    X(GdipDrawBeziersI, GpStatus, (GpGraphics*, GpPen*, const GpPoint*, int))                                      \
    X(GdipDrawClosedCurve2I, GpStatus, (GpGraphics*, GpPen*, const GpPoint*, int, REAL))                           \
    X(GdipFillClosedCurveI, GpStatus, (GpGraphics*, GpBrush*, const GpPoint*, int))                                \
    X(GdipDrawCurve3I, GpStatus, (GpGraphics*, GpPen*, const GpPoint*, int, int, int, REAL))                       \
    X(GdipDrawEllipseI, GpStatus, (GpGraphics*, GpPen*, int, int, int, int))                                       \
    X(GdipFillEllipseI, GpStatus, (GpGraphics*, GpBrush*, int, int, int, int))                                     \
    X(GdipDrawLineI, GpStatus, (GpGraphics*, GpPen*, int, int, int, int))                                          \
    X(GdipDrawLinesI, GpStatus, (GpGraphics*, GpPen*, const GpPoint*, int))                                        \
    X(GdipDrawPath, GpStatus, (GpGraphics*, GpPen*, GpPath*))                                                      \
    X(GdipFillPath, GpStatus, (GpGraphics*, GpBrush*, GpPath*))                                                    \
    X(GdipDrawPieI, GpStatus, (GpGraphics*, GpPen*, int, int, int, int, REAL, REAL))                               \
    X(GdipFillPieI, GpStatus, (GpGraphics*, GpBrush*, int, int, int, int, REAL, REAL))                             \
    X(GdipDrawPolygonI, GpStatus, (GpGraphics*, GpPen*, const GpPoint*, int))                                      \
    X(GdipFillPolygonI, GpStatus, (GpGraphics*, GpBrush*, const GpPoint*, int, int))                               \
    X(GdipDrawRectangleI, GpStatus, (GpGraphics*, GpPen*, int, int, int, int))                                     \
    X(GdipFillRectangleI, GpStatus, (GpGraphics*, GpBrush*, int, int, int, int))                                   \
    X(GdipDrawRectanglesI, GpStatus, (GpGraphics*, GpPen*, const GpRect*, int))                                    \
    X(GdipFillRectanglesI, GpStatus, (GpGraphics*, GpBrush*, const GpRect*, int))                                  \
    X(GdipFillRegion, GpStatus, (GpGraphics*, GpBrush*, GpRegion*))                                                \
    X(GdipDrawImageRectI, GpStatus, (GpGraphics*, GpImage*, int, int, int, int))                                   \
    X(GdipDrawImagePointsI, GpStatus, (GpGraphics*, GpImage*, const GpPoint*, int))                                \
    X(GdipDrawImageRectRectI, GpStatus,                                                                            \
      (GpGraphics*, GpImage*, int, int, int, int, int, int, int, int, int, GpImageAttributes*, void*, void*))      \
    X(GdipDrawImagePointsRectI, GpStatus,                                                                          \
      (GpGraphics*, GpImage*, const GpPoint*, int, int, int, int, int, int, GpImageAttributes*, void*, void*))     \
    X(GdipSetClipRegion, GpStatus, (GpGraphics*, GpRegion*, int))                                                  \
    X(GdipResetClip, GpStatus, (GpGraphics*))                                                                      \
    X(GdipTranslateClipI, GpStatus, (GpGraphics*, int, int))                                                       \
    X(GdipGetDpiX, GpStatus, (GpGraphics*, REAL*))                                                                 \
    X(GdipGetDpiY, GpStatus, (GpGraphics*, REAL*))                                                                 \
    X(GdipCreatePath, GpStatus, (int, GpPath**))                                                                   \
    X(GdipCreatePath2, GpStatus, (const GpPointF*, const uint8_t*, int, int, GpPath**))                            \
    X(GdipCreatePath2I, GpStatus, (const GpPoint*, const uint8_t*, int, int, GpPath**))                            \
    X(GdipDeletePath, GpStatus, (GpPath*))                                                                         \
    X(GdipAddPathEllipse, GpStatus, (GpPath*, REAL, REAL, REAL, REAL))                                             \
    X(GdipAddPathEllipseI, GpStatus, (GpPath*, int, int, int, int))                                                \
    X(GdipAddPathRectangleI, GpStatus, (GpPath*, int, int, int, int))                                              \
    X(GdipAddPathLine2I, GpStatus, (GpPath*, const GpPoint*, int))                                                 \
    X(GdipCreateRegion, GpStatus, (GpRegion**))                                                                    \
    X(GdipCreateRegionPath, GpStatus, (GpPath*, GpRegion**))                                                       \
    X(GdipDeleteRegion, GpStatus, (GpRegion*))                                                                     \
    X(GdipCombineRegionRectI, GpStatus, (GpRegion*, const GpRect*, int))                                           \
    X(GdipCombineRegionPath, GpStatus, (GpRegion*, GpPath*, int))                                                  \
    X(GdipSetEmpty, GpStatus, (GpRegion*))                                                                         \
    X(GdipTranslateRegionI, GpStatus, (GpRegion*, int, int))                                                       \
    X(GdipTranslateRegion, GpStatus, (GpRegion*, REAL, REAL))                                                      \
    X(GdipCreateCustomLineCap, GpStatus, (GpPath*, GpPath*, int, REAL, GpCustomLineCap**))                         \
    X(GdipDeleteCustomLineCap, GpStatus, (GpCustomLineCap*))                                                       \
    X(GdipSetCustomLineCapStrokeCaps, GpStatus, (GpCustomLineCap*, int, int))                                      \
    X(GdipSetCustomLineCapStrokeJoin, GpStatus, (GpCustomLineCap*, int))                                           \
    X(GdipSetCustomLineCapWidthScale, GpStatus, (GpCustomLineCap*, REAL))                                          \
    X(GdipCreateAdjustableArrowCap, GpStatus, (REAL, REAL, GpBOOL, GpCustomLineCap**))                             \
    X(GdipSetAdjustableArrowCapHeight, GpStatus, (GpCustomLineCap*, REAL))                                         \
    X(GdipSetAdjustableArrowCapMiddleInset, GpStatus, (GpCustomLineCap*, REAL))                                    \
    X(GdipSetAdjustableArrowCapWidth, GpStatus, (GpCustomLineCap*, REAL))                                          \
    X(GdipDisposeImage, GpStatus, (GpImage*))                                                                      \
    X(GdipImageSelectActiveFrame, GpStatus, (GpImage*, const GpGUID*, unsigned))                                   \
    X(GdipImageGetFrameCount, GpStatus, (GpImage*, const GpGUID*, unsigned*))                                      \
    X(GdipGetPropertyItemSize, GpStatus, (GpImage*, uint32_t, unsigned*))                                          \
    X(GdipGetPropertyItem, GpStatus, (GpImage*, uint32_t, unsigned, GpPropertyItem*))                              \
    X(GdipGetImageWidth, GpStatus, (GpImage*, unsigned*))                                                          \
    X(GdipGetImageHeight, GpStatus, (GpImage*, unsigned*))                                                         \
    X(GdipImageGetFrameDimensionsCount, GpStatus, (GpImage*, unsigned*))                                           \
    X(GdipImageGetFrameDimensionsList, GpStatus, (GpImage*, GpGUID*, unsigned))                                    \
    X(GdipCreateBitmapFromScan0, GpStatus, (int, int, int, PixelFormat, uint8_t*, GpImage**))                      \
    X(GdipLoadImageFromStream, GpStatus, (void*, GpImage**))                                                       \
    X(GdipLoadImageFromBuffer, GpStatus, (const unsigned char*, int, GpImage**))                                   \
    X(GdipLoadImageFromFile, GpStatus, (const uint16_t*, GpImage**))                                               \
    X(GdipGetImagePixelFormat, GpStatus, (GpImage*, PixelFormat*))                                                 \
    X(GdipGetImageBounds, GpStatus, (GpImage*, GpRectF*, int*))                                                    \
    X(GdipSaveImageToStream, GpStatus, (GpImage*, void*, const GpGUID*, const void*))                              \
    X(GdipCreateBitmapFromGraphics, GpStatus, (int, int, GpGraphics*, GpImage**))                                  \
    X(GdipCloneBitmapArea, GpStatus, (REAL, REAL, REAL, REAL, PixelFormat, GpImage*, GpImage**))                   \
    X(GdipBitmapLockBits, GpStatus, (GpImage*, const GpRect*, unsigned, PixelFormat, GdipBitmapData*))             \
    X(GdipBitmapUnlockBits, GpStatus, (GpImage*, GdipBitmapData*))                                                 \
    X(GdipBitmapGetPixel, GpStatus, (GpImage*, int, int, ARGB*))                                                   \
    X(GdipBitmapSetPixel, GpStatus, (GpImage*, int, int, ARGB))                                                    \
    X(GdipCreateImageAttributes, GpStatus, (GpImageAttributes**))                                                  \
    X(GdipSetImageAttributesColorMatrix, GpStatus,                                                                 \
      (GpImageAttributes*, int, GpBOOL, const GpColorMatrix*, const GpColorMatrix*, int))                          \
    X(GdipSetImageAttributesColorKeys, GpStatus, (GpImageAttributes*, int, GpBOOL, ARGB, ARGB))                    \
    X(GdipDisposeImageAttributes, GpStatus, (GpImageAttributes*))                                                  \
    X(GdipGetImageEncodersSize, GpStatus, (unsigned*, unsigned*))                                                  \
    X(GdipGetImageEncoders, GpStatus, (unsigned, unsigned, void*))                                                 \
    X(GdipImageRotateFlip, GpStatus, (GpImage*, int))

// Each entry of the list becomes PD_SLOT_ plus its name, numbered from 0: render_text is 0 and
// GdipCreatePen1, after the seven text functions, is 7. PDGDIP_FN uses these numbers to index
// gfGDIPLUSTable, and g_apszGdipSlotNames must follow the same order, or a function would be
// called through another one's signature. An entry added in the middle moves all later slots.
enum PDGdipSlot {
// Uses the name only. The argument list in each entry stands in parentheses, so its commas do not
// split it into further macro arguments.
#define PD_GDIP_ENUM(name, result, args) PD_SLOT_##name,
    PD_GDIP_SLOTS(PD_GDIP_ENUM)
#undef PD_GDIP_ENUM
        PD_GDIP_SLOT_COUNT
};
// Stops the build when an entry is lost or added. Two entries that changed places keep the count
// and pass unnoticed.
static_assert(PD_GDIP_SLOT_COUNT == 153, "the function table has 153 slots");

namespace pdgdip {
// The parenthesised list doubles as the parameter list: the GdipDeletePen entry gives a pointer
// type PFN_GdipDeletePen that takes a GpPen* and returns GpStatus. The table holds plain void
// pointers, so nothing compares these types with the library's real functions; an int written for
// a REAL would compile and pass the argument in the wrong register.
#define PD_GDIP_TYPE(name, result, args) typedef result(*PFN_##name) args;
PD_GDIP_SLOTS(PD_GDIP_TYPE)
#undef PD_GDIP_TYPE
}  // namespace pdgdip

// The function table, empty until a library starts; filled slot by slot by
// name (a name the library lacks leaves its slot empty).
extern void* gfGDIPLUSTable[PD_GDIP_SLOT_COUNT];
// The slot names in slot order.
extern const char* const g_apszGdipSlotNames[PD_GDIP_SLOT_COUNT];

// Functions the module binds beside the table: a graphics object over an X
// drawable, and clearing a graphics surface.
typedef GpStatus (*PFN_GdipCreateFromXDrawable_linux)(Drawable, Display*, GpGraphics**);
// The colour includes alpha, so 0xFFFFFFFF clears to opaque white and 0 to full transparency.
typedef GpStatus (*PFN_GdipGraphicsClear)(GpGraphics*, ARGB);
// It has no slot, so PDGDIP_FN cannot name it and it is called through this pointer directly. The
// drawable comes before the display, the reverse of Xlib's habit, and the graphics object it hands
// back is released with GdipDeleteGraphics.
extern PFN_GdipCreateFromXDrawable_linux gfGdipCreateFromXDrawable;
// Bound apart from the table, so a filled table says nothing about this pointer; it needs its own
// null test before a call.
extern PFN_GdipGraphicsClear gfGdipGraphicsClear;

// The typed function of a slot, null when the slot is empty.
#define PDGDIP_FN(name) (reinterpret_cast<pdgdip::PFN_##name>(gfGDIPLUSTable[PD_SLOT_##name]))
