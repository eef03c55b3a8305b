// What a module asks of the X base's picture conversions: the memory of the
// bitmaps they hand out, and where their failures are traced;
// and where the failures of its drawing operations are told.
// A module hands its own to the conversions with the palette it converts
// with (tagXvPalette::pModule, XvAsce.h): the document module's
// (DvXBaseModule, XvAsce.h) and the sharing module's differ. A palette
// without one, or none, keeps the defaults: memory comes from malloc and
// failures are not traced.
#pragma once

#include <cstdint>

typedef void* (*PFN_XBASE_ALLOC)(uint32_t size);
typedef void (*PFN_XBASE_TRACE)(const char* text);

// What went wrong in one of the base's drawing operations (brushes, pens,
// blits, frames, paths), for a module that tells such failures in its own
// words; a and b carry the values named, p the pointer named.
enum XBaseDrawFailure {
    kXBaseBrushNullStipple,    // the empty brush's stipple refused (result 1)
    kXBaseBrushHatch,          // a = a hatch above 5 (result 2)
    kXBaseBrushHatchBitmap,    // the hatch stipple refused: a solid brush instead
    kXBaseBrushPatternSize,    // a, b = a pattern size other than 8 x 8
    kXBaseBrushPatternBitmap,  // the pattern stipple refused: a solid brush instead
    kXBaseBrushBitmap,         // a 1-bit brush bitmap refused (result 3)
    kXBaseBrushPixmap,         // a deeper brush bitmap refused (result 4)
    kXBaseBrushStyle,          // a = a style above 4 (result 5)
    kXBasePenStyle,            // a = a pen style of no line (result 1)
    kXBaseBltSource,           // the blit's source bitmap not made
    kXBaseBltBrush,            // the blit's brush not made
    kXBaseFrameList,           // a = the frame count, p = the list: none to frame
    kXBaseFrameClip,           // the frame's clip region not made
    kXBaseFrameBrush,          // the frame's brush not made
    kXBasePathPointType,       // a = a path point type of no known kind
};
typedef void (*PFN_XBASE_DRAW_FAILED)(XBaseDrawFailure what, int64_t a, int64_t b, const void* p);

// Null members keep the defaults.
struct tagXBaseModule {
    PFN_XBASE_ALLOC pfnAlloc;
    PFN_XBASE_TRACE pfnTrace;
    // The drawing operations' failures; without it they are not told.
    PFN_XBASE_DRAW_FAILED pfnDrawFailed;
    // The sharing host's brush colours: set bits of a pattern brush paint
    // the background colour and clear ones the foreground colour, and a
    // 1-bit brush bitmap without a colour table paints black on black. 0
    // keeps the document's: set pattern bits in the foreground colour, such
    // a bitmap in the two colours given.
    int bHostBrushColours;
    // The sharing viewer's drawing colours: pixels are made for depths 8,
    // 16 and 24 only; any other depth is traced ("XGetColor - unknown
    // depth"), asserted and draws with pixel 0. 0 keeps the document's,
    // which also composes depths 15 and 32 from the visual's masks.
    int bViewerDepthsOnly;
    // The sharing viewer's frames undo their brush (XDestroyTsBrush) when
    // done. 0 keeps the document's: the set-up stays in the GC (its
    // stipple let go).
    int bFrameUndoesBrush;
};

// The module's answers, the defaults for a null module.
void* XBaseAlloc(const tagXBaseModule* pModule, uint32_t size);
void XBaseTrace(const tagXBaseModule* pModule, const char* text);
void XBaseDrawFailed(const tagXBaseModule* pModule, XBaseDrawFailure what, int64_t a = 0, int64_t b = 0,
                     const void* p = nullptr);
