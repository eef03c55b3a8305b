// appshare_fitview_probe: the fitted views of a live support-edition viewer
// on the display of $DISPLAY (any depth the module draws at), chosen through
// the view window's radio items, written out for fitview_test.py to compare
// with Pillow's scaling of the unscaled output.
//
//   appshare_fitview_probe OUTDIR
//
// The presenter's desktop is drawn as a grid of blocks of random colours
// (the pixels of palette entries at depth 8) and then: fitted to the window
// ("window"), a block drawn and fitted on the timer's tick
// ("window_update"), fitted to the screen ("screen"), and, after the
// desktop shrank below the screen, fitted to the screen again on the tick
// ("screen_grown"). Each writes OUTDIR/NAME_src.ppm (the output) and
// OUTDIR/NAME_fit.ppm (the scaled picture the view is given), and prints a
// JSON line {"name", "depth", "src", "fit", "zoom", "shown_off"}: shown_off
// counts the pixels of the view that the viewport shows inside the scaled
// size and that differ from the scaled picture (then written to
// OUTDIR/NAME_view.ppm). Exit 0 when every step
// ran, 1 when one could not.
#include "appshare/viewer/XViewSession.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/viewer/tests/LiveViewSupport.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"

namespace {

using namespace appshare;

Display* g_dpy = nullptr;

using test::LoopUntil;

// The pixels of a drawable's rectangle.
std::vector<unsigned long> Pixels(Drawable d, int w, int h)
{
    std::vector<unsigned long> out;
    XImage* img = XGetImage(g_dpy, d, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img)
        return out;
    out.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return out;
}

// X pixels as a binary PPM through the colour map's colours. The pixels
// are looked up once per run of one value (pictures of a few colours in
// areas), each distinct value asked of the server once.
bool WritePpm(const std::string& path, const std::vector<unsigned long>& pixels, int w, int h, Colormap cmap)
{
    std::vector<unsigned long> distinct;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (i == 0 || pixels[i] != pixels[i - 1])
            distinct.push_back(pixels[i]);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<XColor> ask;
    ask.reserve(distinct.size());
    for (unsigned long p : distinct)
        ask.push_back(XColor{p, 0, 0, 0, 0, 0});
    XQueryColors(g_dpy, cmap, ask.data(), int(ask.size()));
    std::vector<unsigned char> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i > 0 && pixels[i] == pixels[i - 1]) {
            std::copy_n(&rgb[(i - 1) * 3], 3, &rgb[i * 3]);
            continue;
        }
        const XColor& c = ask[size_t(std::lower_bound(distinct.begin(), distinct.end(), pixels[i]) - distinct.begin())];
        rgb[i * 3] = uint8_t(c.red >> 8);
        rgb[i * 3 + 1] = uint8_t(c.green >> 8);
        rgb[i * 3 + 2] = uint8_t(c.blue >> 8);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    return std::fclose(f) == 0;
}

class Probe {
public:
    explicit Probe(std::string dir) : m_dir(std::move(dir)) {}

    bool Run()
    {
        test::g_armDouble = &m_arm;
        const int localW = DisplayWidth(g_dpy, DefaultScreen(g_dpy));
        const int localH = DisplayHeight(g_dpy, DefaultScreen(g_dpy));
        GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(top), localW * 3 / 4, localH * 3 / 4);
        GtkWidget* box = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(top), box);
        m_session = test::OpenLiveViewer(g_dpy, top, box);
        m_v = m_session ? m_session->GetViewer() : nullptr;
        m_win = m_session ? m_session->GetSessionWindow() : nullptr;
        if (!m_session)
            return Fail("no connected viewer in a shown window");

        Desktop(localW * 8 / 5, localH * 29 / 20);
        Grid();
        if (!Choose(3) || !Write("window"))
            return false;
        const int bx = m_v->width / 3, by = m_v->height / 3;
        Block(bx, by, m_v->width / 5, m_v->height / 5, Colour(7));
        const unsigned long before = FitPixel(bx + m_v->width / 10, by + m_v->height / 10);
        if (!LoopUntil([&] { return FitPixel(bx + m_v->width / 10, by + m_v->height / 10) != before; }) ||
            !Write("window_update"))
            return Fail("the update did not reach the fitted view");
        if (!Choose(1) || !Write("screen"))
            return false;
        // A desktop smaller than the screen: copied, fitted and enlarged on
        // the tick.
        Desktop(localW * 11 / 20, localH * 3 / 5);
        Grid();
        if (!LoopUntil([&] { return m_v->resize_pxWin && m_v->nResizeWidth == localW && zoomXFactor > 1.0f; }) ||
            !Write("screen_grown"))
            return Fail("the smaller desktop was not fitted");
        m_session.reset();
        gtk_widget_destroy(top);
        return true;
    }

private:
    bool Fail(const char* what)
    {
        std::fprintf(stderr, "appshare_fitview_probe: %s\n", what);
        return false;
    }
    void Desktop(int w, int h) { test::AnnounceDesktop(m_v, w, h); }
    // A random colour of the display: the X pixel of a palette entry at
    // depth 8, else an X pixel of random components.
    unsigned long Colour(unsigned seed)
    {
        std::mt19937 rnd(seed);
        if (m_v->depth == 8)
            return static_cast<unsigned long>(m_v->palDefault.map[rnd() % 256]);
        Visual* vis = DefaultVisual(g_dpy, DefaultScreen(g_dpy));
        auto field = [&](unsigned long mask) {
            unsigned long v = rnd() & 0xFF;
            int shift = 0;
            while (!(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            int bits = 0;
            while (mask & 1) {
                mask >>= 1;
                ++bits;
            }
            return (v >> (8 - bits)) << shift;
        };
        return field(vis->red_mask) | field(vis->green_mask) | field(vis->blue_mask);
    }
    void Block(int x, int y, int w, int h, unsigned long pixel)
    {
        test::FillOutput(g_dpy, *m_session, x, y, w, h, pixel);
    }
    // Columns and rows of 7 to 23 pixels.
    void Grid()
    {
        std::mt19937 rnd(unsigned(m_v->width));
        unsigned seed = 100;
        for (int y = 0; y < m_v->height;) {
            const int h = 7 + int(rnd() % 17);
            for (int x = 0; x < m_v->width;) {
                const int w = 7 + int(rnd() % 17);
                Block(x, y, w, h, Colour(++seed));
                x += w;
            }
            y += h;
        }
    }
    bool Choose(int mode)
    {
        gtk_menu_item_activate(GTK_MENU_ITEM(m_win->GetViewModeItem(mode)));
        if (m_win->GetCurrentViewFlag() != mode || m_v->nResizeWidth <= 0 || !m_v->resize_pxOutput)
            return Fail("the view mode gave no scaled output");
        return true;
    }
    // The scaled picture the view is given (at depth 8 its copy).
    Pixmap Shown() const { return m_v->depth == 8 ? m_v->resize_pxTempOutput : m_v->resize_pxOutput; }
    unsigned long FitPixel(int x, int y)
    {
        XImage* img = XGetImage(g_dpy, Shown(), int(float(x) * zoomXFactor), int(float(y) * zoomYFactor), 1, 1,
                                AllPlanes, ZPixmap);
        if (!img)
            return ~0UL;
        const unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }
    // The view's visible part inside the scaled size against the scaled
    // picture, once the view has settled.
    long ShownOff(const std::vector<unsigned long>& fit, const char* name)
    {
        // The viewport's own window is the part inside its shadow.
        gint portW = 0, portH = 0;
        gdk_drawable_get_size(gtk_viewport_get_view_window(GTK_VIEWPORT(m_win->GetAsViewWidget()->parent)), &portW,
                              &portH);
        const GtkAllocation& area = m_win->GetAsViewWidget()->allocation;
        const int w = std::min({int(portW), area.width, m_v->nResizeWidth});
        const int h = std::min({int(portH), area.height, m_v->nResizeHeight});
        long off = 0;
        std::vector<unsigned long> view;
        LoopUntil([&] {
            view = Pixels(m_session->GetViewWindow(), w, h);
            off = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    off += view.empty() ||
                           view[size_t(y * w + x)] != fit[size_t(y) * size_t(m_v->nResizeWidth) + size_t(x)];
            return off == 0;
        }, 3);
        // What the view showed instead, to look at.
        if (off != 0 && !view.empty())
            WritePpm(m_dir + "/" + name + "_view.ppm", view, w, h, m_win->GetColormap());
        return off;
    }
    bool Write(const char* name)
    {
        const int sw = m_v->width, sh = m_v->height, fw = m_v->nResizeWidth, fh = m_v->nResizeHeight;
        const std::vector<unsigned long> src = Pixels(m_v->pxOutput, sw, sh);
        const std::vector<unsigned long> fit = Pixels(Shown(), fw, fh);
        if (src.empty() || fit.empty())
            return Fail("the pictures could not be read");
        const Colormap cmap = m_win->GetColormap();
        if (!WritePpm(m_dir + "/" + name + "_src.ppm", src, sw, sh, cmap) ||
            !WritePpm(m_dir + "/" + name + "_fit.ppm", fit, fw, fh, cmap))
            return Fail("the pictures could not be written");
        std::printf("{\"name\": \"%s\", \"depth\": %d, \"src\": [%d, %d], \"fit\": [%d, %d], \"zoom\": [%f, %f], "
                    "\"shown_off\": %ld}\n",
                    name, m_v->depth, sw, sh, fw, fh, double(zoomXFactor), double(zoomYFactor), ShownOff(fit, name));
        std::fflush(stdout);
        return true;
    }

    std::string m_dir;
    test::ArmDouble m_arm;
    std::unique_ptr<CXViewSession> m_session;
    appshare::tagXvAsce* m_v = nullptr;
    CAsSessionWindow* m_win = nullptr;
};

}  // namespace

static const char kUsage[] =
    "usage: appshare_fitview_probe OUTDIR\n"
    "The fitted views of a live viewer on the display of DISPLAY, written to OUTDIR.\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "appshare_fitview_probe: no display\n");
        return 1;
    }
    g_dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Probe probe(argv[1]);
    return probe.Run() ? 0 : 1;
}
