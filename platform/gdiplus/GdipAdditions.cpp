// What the drawing library the document-share module loads as
// "libgdiplus.so" offers beyond the distribution's libgdiplus, on which this
// library depends (every Gdip function is found through this library's
// handle in it): decoding a picture held in memory, and seven text-layout
// functions over PangoCairo on a cairo Xlib surface.
#include "platform/gdiplus/GdipFlat.h"
#include "platform/oxpng/OxPicture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>

namespace {

constexpr GpStatus kOk = 0;
constexpr GpStatus kGenericError = 1;
constexpr GpStatus kInvalidParameter = 2;
constexpr GpStatus kOutOfMemory = 3;
constexpr GpStatus kUnknownImageFormat = 13;

// The resolution of the display's default screen in dots per inch; 96 when
// the display does not tell.
double DisplayDpi(Display* dpy)
{
    if (!dpy)
        return 96.0;
    const int screen = DefaultScreen(dpy);
    const int mm = DisplayWidthMM(dpy, screen);
    return mm > 0 ? DisplayWidth(dpy, screen) * 25.4 / mm : 96.0;
}

// The visual that drawables of the depth use on the default screen.
Visual* VisualOfDepth(Display* dpy, unsigned depth)
{
    const int screen = DefaultScreen(dpy);
    if (int(depth) == DefaultDepth(dpy, screen))
        return DefaultVisual(dpy, screen);
    XVisualInfo vi;
    if (XMatchVisualInfo(dpy, screen, int(depth), TrueColor, &vi))
        return vi.visual;
    return nullptr;
}

// The foreground of the GC as red, green and blue from 0 to 1.
void Foreground(Display* dpy, GC gc, Visual* visual, double rgb[3])
{
    XGCValues v;
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (!XGetGCValues(dpy, gc, GCForeground, &v))
        return;
    XColor c;
    std::memset(&c, 0, sizeof(c));
    c.pixel = v.foreground;
    XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    if (visual && visual->c_class == TrueColor) {
        const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
        for (int i = 0; i < 3; ++i) {
            unsigned long m = masks[i];
            if (!m)
                continue;
            int shift = 0;
            while (!(m & 1)) {
                m >>= 1;
                ++shift;
            }
            rgb[i] = double((v.foreground >> shift) & m) / double(m);
        }
        return;
    }
    rgb[0] = c.red / 65535.0;
    rgb[1] = c.green / 65535.0;
    rgb[2] = c.blue / 65535.0;
}

// A function of the distribution's library, which this library depends on.
template <typename Fn>
Fn Distribution(const char* name)
{
    void* lib = dlopen("libgdiplus.so.0", RTLD_LAZY | RTLD_NOLOAD);
    Fn fn = lib ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
    if (lib)
        dlclose(lib);
    return fn;
}

// The distribution's image drawing onto a parallelogram draws nothing under
// any world transform but the identity: the corners are taken to device
// pixels here, and the picture drawn there under the identity.
template <typename Draw>
GpStatus WithDeviceCorners(GpGraphics* graphics, const GpPoint* points, int count, Draw draw)
{
    typedef GpStatus (*PFN_CreateMatrix)(GpMatrix**);
    typedef GpStatus (*PFN_Matrix)(GpGraphics*, GpMatrix*);
    typedef GpStatus (*PFN_Transform)(GpMatrix*, GpPoint*, int);
    typedef GpStatus (*PFN_DeleteMatrix)(GpMatrix*);
    typedef GpStatus (*PFN_Reset)(GpGraphics*);
    auto create = Distribution<PFN_CreateMatrix>("GdipCreateMatrix");
    auto get = Distribution<PFN_Matrix>("GdipGetWorldTransform");
    auto set = Distribution<PFN_Matrix>("GdipSetWorldTransform");
    auto transform = Distribution<PFN_Transform>("GdipTransformMatrixPointsI");
    auto remove = Distribution<PFN_DeleteMatrix>("GdipDeleteMatrix");
    auto reset = Distribution<PFN_Reset>("GdipResetWorldTransform");
    if (!graphics || !points || count < 3 || count > 4)
        return kInvalidParameter;
    if (!create || !get || !set || !transform || !remove || !reset)
        return kGenericError;
    GpMatrix* world = nullptr;
    GpStatus st = create(&world);
    if (st != kOk)
        return st;
    GpPoint device[4];
    std::memcpy(device, points, sizeof(GpPoint) * size_t(count));
    st = get(graphics, world);
    if (st == kOk)
        st = transform(world, device, count);
    if (st == kOk) {
        reset(graphics);
        st = draw(device);
        set(graphics, world);
    }
    remove(world);
    return st;
}

// Fills without antialiasing: the distribution's library samples every
// pixel at its centre, half a pixel right of and below the pixel's own
// coordinates, whatever the pixel offset mode (and rounds the figure's points
// to whole pixels under a world transform); GDI+ samples at the pixel's own
// coordinates unless the mode asks for the half-pixel offset, as X polygon
// fills do. For those fills the points are taken to device pixels, moved by
// half a pixel and filled under the identity; the world transform is put
// back afterwards. A fill that keeps the library's sampling gets false.
bool DevicePolygonForFill(GpGraphics* graphics, std::vector<GpPointF>& points, GpMatrix** ppWorld)
{
    constexpr int kSmoothingModeHighQuality = 2;
    constexpr int kSmoothingModeAntiAlias = 4;
    constexpr int kPixelOffsetModeHighQuality = 2;
    constexpr int kPixelOffsetModeHalf = 4;
    typedef GpStatus (*PFN_GetMode)(GpGraphics*, int*);
    typedef GpStatus (*PFN_CreateMatrix)(GpMatrix**);
    typedef GpStatus (*PFN_Matrix)(GpGraphics*, GpMatrix*);
    typedef GpStatus (*PFN_Transform)(GpMatrix*, GpPointF*, int);
    typedef GpStatus (*PFN_DeleteMatrix)(GpMatrix*);
    typedef GpStatus (*PFN_Reset)(GpGraphics*);
    auto smoothing = Distribution<PFN_GetMode>("GdipGetSmoothingMode");
    auto offset = Distribution<PFN_GetMode>("GdipGetPixelOffsetMode");
    auto create = Distribution<PFN_CreateMatrix>("GdipCreateMatrix");
    auto get = Distribution<PFN_Matrix>("GdipGetWorldTransform");
    auto transform = Distribution<PFN_Transform>("GdipTransformMatrixPoints");
    auto remove = Distribution<PFN_DeleteMatrix>("GdipDeleteMatrix");
    auto reset = Distribution<PFN_Reset>("GdipResetWorldTransform");
    int nSmoothing = 0, nOffset = 0;
    if (!graphics || points.empty() || !smoothing || !offset || !create || !get || !transform || !remove ||
        !reset || smoothing(graphics, &nSmoothing) != kOk || offset(graphics, &nOffset) != kOk ||
        nSmoothing == kSmoothingModeHighQuality || nSmoothing >= kSmoothingModeAntiAlias ||
        nOffset == kPixelOffsetModeHighQuality || nOffset == kPixelOffsetModeHalf)
        return false;
    GpMatrix* world = nullptr;
    if (create(&world) != kOk)
        return false;
    if (get(graphics, world) != kOk || transform(world, points.data(), int(points.size())) != kOk ||
        reset(graphics) != kOk) {
        remove(world);
        return false;
    }
    for (GpPointF& p : points) {
        p.X += 0.5f;
        p.Y += 0.5f;
    }
    *ppWorld = world;
    return true;
}

// Puts the world transform back and frees it.
void RestoreWorld(GpGraphics* graphics, GpMatrix* world)
{
    typedef GpStatus (*PFN_Matrix)(GpGraphics*, GpMatrix*);
    typedef GpStatus (*PFN_DeleteMatrix)(GpMatrix*);
    auto set = Distribution<PFN_Matrix>("GdipSetWorldTransform");
    auto remove = Distribution<PFN_DeleteMatrix>("GdipDeleteMatrix");
    if (set)
        set(graphics, world);
    if (remove)
        remove(world);
}

template <typename Point>
GpStatus FillPolygonSampled(const char* name, GpGraphics* graphics, GpBrush* brush, const Point* points, int count,
                            int fillMode)
{
    typedef GpStatus (*PFN)(GpGraphics*, GpBrush*, const Point*, int, int);
    typedef GpStatus (*PFN_F)(GpGraphics*, GpBrush*, const GpPointF*, int, int);
    auto next = Distribution<PFN>(name);
    auto fillF = Distribution<PFN_F>("GdipFillPolygon");
    if (!next || !fillF)
        return kGenericError;
    if (!points || count <= 0)
        return next(graphics, brush, points, count, fillMode);
    std::vector<GpPointF> device(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        device[size_t(i)] = {float(points[i].X), float(points[i].Y)};
    GpMatrix* world = nullptr;
    if (!DevicePolygonForFill(graphics, device, &world))
        return next(graphics, brush, points, count, fillMode);
    const GpStatus st = fillF(graphics, brush, device.data(), count, fillMode);
    RestoreWorld(graphics, world);
    return st;
}

}  // namespace

#define GDIP_EXPORT __attribute__((visibility("default")))

extern "C" {

// Starts the distribution's library; a null start-up input stands for the
// defaults of interface version 1, which that library would refuse.
GDIP_EXPORT GpStatus GdiplusStartup(uintptr_t* token, const void* input, void* output)
{
    struct StartupInput {
        uint32_t GdiplusVersion;
        void* DebugEventCallback;
        int SuppressBackgroundThread;
        int SuppressExternalCodecs;
    } const kDefaults = {1, nullptr, 0, 0};
    typedef GpStatus (*PFN)(uintptr_t*, const void*, void*);
    auto next = Distribution<PFN>("GdiplusStartup");
    if (!next)
        return kGenericError;
    return next(token, input ? input : &kDefaults, output);
}

// The distribution's shutdown finalises fontconfig, which pango (ours and
// the host's GTK) still uses and whose caches then fail their checks: the
// library stays started for the life of the process (this library is never
// unloaded), and a later start finds it started.
GDIP_EXPORT void GdiplusShutdown(uintptr_t)
{
}

// Polygon fills with GDI+'s pixel sampling (see DevicePolygonForFill).
GDIP_EXPORT GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, int count,
                                      int fillMode)
{
    return FillPolygonSampled("GdipFillPolygonI", graphics, brush, points, count, fillMode);
}

GDIP_EXPORT GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, int count,
                                     int fillMode)
{
    return FillPolygonSampled("GdipFillPolygon", graphics, brush, points, count, fillMode);
}

namespace {

// The bytes the distribution's stream loader reads through its callbacks,
// which take no context: one load at a time, on the loading thread.
struct MemoryStream {
    const unsigned char* data = nullptr;
    long size = 0;
    long at = 0;
};
thread_local MemoryStream t_stream;

int StreamRead(uint8_t* buf, int len, int peek)
{
    MemoryStream& s = t_stream;
    const long n = std::max<long>(0, std::min<long>(len, s.size - s.at));
    std::memcpy(buf, s.data + s.at, size_t(n));
    if (!peek)
        s.at += n;
    return int(n);
}
int StreamHeader(uint8_t* buf, int len)
{
    return StreamRead(buf, len, 1);
}
int StreamBytes(uint8_t* buf, int len, int peek)
{
    return StreamRead(buf, len, peek);
}
int StreamPut(uint8_t*, int)
{
    return -1;
}
long StreamSeek(int offset, int whence)
{
    MemoryStream& s = t_stream;
    const long base = whence == 1 ? s.at : whence == 2 ? s.size : 0;
    const long to = base + offset;
    if (to < 0 || to > s.size)
        return -1;
    s.at = to;
    return to;
}
void StreamClose()
{
}
long StreamSize()
{
    return t_stream.size;
}

// An animated GIF through the distribution's own GIF codec, which keeps
// its frames (selected through the frame dimension) and their delays
// (property 0x5100); the decoder here checks the bytes and counts the
// frames first. Null when it is no GIF of two frames or more.
GpImage* LoadAnimatedGif(const unsigned char* data, int size)
{
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0)
        return nullptr;
    OxPicture all;
    if (OxDecodePicture(data, size_t(size), &all, true) != kOxPictureOk || all.frames.size() < 2)
        return nullptr;
    t_stream = {data, size, 0};
    GpImage* image = nullptr;
    if (GdipLoadImageFromDelegate_linux(StreamHeader, StreamBytes, StreamPut, StreamSeek, StreamClose, StreamSize,
                                        &image) != kOk)
        image = nullptr;
    t_stream = {};
    return image;
}

}  // namespace

// An encoded PNG, JPEG or GIF held in memory becomes a 32-bit ARGB bitmap of
// the drawing library; an animated GIF keeps all its frames.
GDIP_EXPORT GpStatus GdipLoadImageFromBuffer(const unsigned char* data, int size, GpImage** image)
{
    if (!data || size <= 0 || !image)
        return kInvalidParameter;
    if (GpImage* gif = LoadAnimatedGif(data, size)) {
        *image = gif;
        return kOk;
    }
    OxPicture pic;
    if (OxDecodePicture(data, size_t(size), &pic, false) != kOxPictureOk)
        return kUnknownImageFormat;
    // Over the decoded rows, then cloned into rows of the library's own (the
    // distribution's lock fills a record larger than the published one).
    GpImage* over = nullptr;
    GpStatus st = GdipCreateBitmapFromScan0(pic.width, pic.height, pic.width * 4, kFormat32bppArgb,
                                            reinterpret_cast<uint8_t*>(pic.frames[0].argb.data()), &over);
    if (st != kOk || !over)
        return st != kOk ? st : kOutOfMemory;
    GpImage* bitmap = nullptr;
    st = GdipCloneImage(over, &bitmap);
    GdipDisposeImage(over);
    if (st != kOk || !bitmap)
        return st != kOk ? st : kOutOfMemory;
    *image = bitmap;
    return kOk;
}

// A layout at the display's resolution, owned by the caller until
// delete_pango_layout.
GDIP_EXPORT PangoLayout* make_pango_layout(Display* dpy)
{
    PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    if (!ctx)
        return nullptr;
    pango_cairo_context_set_resolution(ctx, DisplayDpi(dpy));
    PangoLayout* layout = pango_layout_new(ctx);
    g_object_unref(ctx);
    return layout;
}

GDIP_EXPORT void delete_pango_layout(PangoLayout* layout)
{
    if (layout)
        g_object_unref(layout);
}

// Size in points; a null family is "Sans".
GDIP_EXPORT void set_pango_layout_attr(PangoLayout* layout, int size, PangoWeight weight, PangoStyle style, char* family)
{
    if (!layout)
        return;
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family && *family ? family : "Sans");
    if (size > 0)
        pango_font_description_set_size(desc, size * PANGO_SCALE);
    pango_font_description_set_weight(desc, weight);
    pango_font_description_set_style(desc, style);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
}

GDIP_EXPORT void set_pango_layout_text(PangoLayout* layout, const char* text, int length)
{
    if (layout && text)
        pango_layout_set_text(layout, text, length);
}

// Ascent, descent and the widest character of the layout's font, in pixels.
GDIP_EXPORT void get_pangolayout_font_info(PangoLayout* layout, int* ascent, int* descent, int* maxwidth)
{
    if (!layout)
        return;
    PangoContext* ctx = pango_layout_get_context(layout);
    const PangoFontDescription* desc = pango_layout_get_font_description(layout);
    PangoFontMetrics* m = pango_context_get_metrics(ctx, desc ? desc : pango_context_get_font_description(ctx),
                                                    nullptr);
    if (!m)
        return;
    if (ascent)
        *ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
    if (descent)
        *descent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
    if (maxwidth) {
        const int cw = pango_font_metrics_get_approximate_char_width(m);
        const int dw = pango_font_metrics_get_approximate_digit_width(m);
        *maxwidth = PANGO_PIXELS(cw > dw ? cw : dw);
    }
    pango_font_metrics_unref(m);
}

GDIP_EXPORT void get_pango_layout_index_to_pos(PangoLayout* layout, int index, PangoRectangle* pos)
{
    if (layout && pos)
        pango_layout_index_to_pos(layout, index, pos);
}

// The text with the layout's font in the GC's foreground, the layout's top
// left corner at (x, y).
GDIP_EXPORT void render_text(Display* dpy, Drawable win, GC gc, PangoLayout* layout, int x, int y, const char* text, int length)
{
    if (!dpy || !win || !gc || !layout || !text)
        return;
    Window root;
    int gx, gy;
    unsigned w, h, border, depth;
    if (!XGetGeometry(dpy, win, &root, &gx, &gy, &w, &h, &border, &depth))
        return;
    Visual* visual = VisualOfDepth(dpy, depth);
    if (!visual)
        return;
    cairo_surface_t* surface = cairo_xlib_surface_create(dpy, win, visual, int(w), int(h));
    cairo_t* cr = cairo_create(surface);
    double rgb[3];
    Foreground(dpy, gc, visual, rgb);
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    pango_layout_set_text(layout, text, length);
    // cairo turns an X server without font settings into full hinting;
    // slight hinting, the distribution's fontconfig default, holds then, as
    // for text drawn into pictures.
    cairo_font_options_t* options = cairo_font_options_create();
    if (!XGetDefault(dpy, "Xft", "hintstyle"))
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_cairo_update_layout(cr, layout);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

GDIP_EXPORT GpStatus GdipDrawImagePointsRectI(GpGraphics* graphics, GpImage* image, const GpPoint* points, int count,
                                              int srcx, int srcy, int srcwidth, int srcheight, int unit,
                                              GpImageAttributes* attributes, void* callback, void* data)
{
    typedef GpStatus (*PFN)(GpGraphics*, GpImage*, const GpPoint*, int, int, int, int, int, int,
                            GpImageAttributes*, void*, void*);
    auto next = Distribution<PFN>("GdipDrawImagePointsRectI");
    if (!next)
        return kGenericError;
    return WithDeviceCorners(graphics, points, count, [&](const GpPoint* device) {
        return next(graphics, image, device, count, srcx, srcy, srcwidth, srcheight, unit, attributes, callback, data);
    });
}

GDIP_EXPORT GpStatus GdipDrawImagePointsI(GpGraphics* graphics, GpImage* image, const GpPoint* points, int count)
{
    typedef GpStatus (*PFN)(GpGraphics*, GpImage*, const GpPoint*, int);
    auto next = Distribution<PFN>("GdipDrawImagePointsI");
    if (!next)
        return kGenericError;
    return WithDeviceCorners(graphics, points, count,
                             [&](const GpPoint* device) { return next(graphics, image, device, count); });
}
}
