// The multi-visual grab: the visible screen partitioned by the window whose
// pixels show there and by that window's visual, each box read from its own
// window and turned into colours by that window's visual and colormap.
#include "appshare/host/ScrGrabImage.h"

#include "appshare/common/AsTrace.h"

#include <algorithm>

namespace appshare {

namespace {

Region BoxRegion(int x1, int y1, int x2, int y2)
{
    Region r = XCreateRegion();
    if (x2 > x1 && y2 > y1) {
        XRectangle rect = {int16_t(x1), int16_t(y1), uint16_t(x2 - x1), uint16_t(y2 - y1)};
        XUnionRectWithRegion(&rect, r, r);
    }
    return r;
}

void AddRect(Region r, int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    XRectangle rect = {int16_t(x1), int16_t(y1), uint16_t(x2 - x1), uint16_t(y2 - y1)};
    XUnionRectWithRegion(&rect, r, r);
}

// The rectangles of a minus b (b may be null), and of that within c when c
// is given.
std::vector<XRectangle> Visible(Region a, Region b, Region c)
{
    Region v = XCreateRegion();
    XUnionRegion(a, v, v);
    if (b)
        XSubtractRegion(v, b, v);
    if (c)
        XIntersectRegion(v, c, v);
    std::vector<XRectangle> rects = XhRegionRects(v);
    XDestroyRegion(v);
    return rects;
}

}  // namespace

bool CXhScreenGrabber::Window_MultiVisual_Dump()
{
    No = 0;
    if (depth == 8) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(display, root_window, &attrs))
            return false;
        if (attrs.colormap != m_rootColormap) {
            m_rootColormap = attrs.colormap;
            ReadRootColors(m_rootColormap);
        }
    }
    if (m_pChangeRegion.empty()) {
        ForgetPartition();
        pImage.clear();
        pBox.clear();
        m_OpenGlRegion.clear();
        Read24DepthImageFromWindow(root_window, 0, 0, screen_width, screen_height);
        if (depth == 8) {
            Organizing24DepthRegion(pImage);
            for (size_t i = 0; i < pImage.size(); ++i) {
                const XhImageRegion& r = pImage[i];
                CalImage24DataRegion(r.window, r.x, r.y, r.absx, r.absy, r.width, r.height, r.no,
                                     {pImage.data() + i + 1, pImage.data() + pImage.size()});
            }
            SubStract8OpenGlRegion();
            SubStract8ImageRegion(root_window);
        } else if (depth == 24) {
            Organizing24DepthRegion(pImage);
            CalImage24DepthDataRegion(pImage);
            SubStract8OpenGlRegion();
        }
    } else {
        SubstractChangedBoxRegion();
    }

    // Which boxes of a list this cycle reads: the whole list, its changed
    // part, or its overlaps with the areas where the layout changed.
    auto chosen = [this](const auto& all, const auto& changed) {
        std::decay_t<decltype(all)> out;
        if (m_bGrabWholeScreenImage == 0) {
            out = m_pChangeRegion.empty() ? all : changed;
        } else if (!m_pPopupRegion.empty()) {
            for (const XhBox& popup : m_pPopupRegion)
                for (auto b : all) {
                    b.x1 = std::max(b.x1, popup.x1);
                    b.y1 = std::max(b.y1, popup.y1);
                    b.x2 = std::min(b.x2, popup.x2);
                    b.y2 = std::min(b.y2, popup.y2);
                    if (b.x2 - b.x1 >= 1 && b.y2 - b.y1 >= 1)
                        XhAppendBox(out, b);
                }
        } else {
            out = all;
        }
        return out;
    };

    for (const XhBox& b : chosen(pBox8, pChangedBox8)) {
        XImage* image = XGetImage(display, b.window, b.x1, b.y1, unsigned(b.x2 - b.x1), unsigned(b.y2 - b.y1),
                                  AllPlanes, ZPixmap);
        if (!image) {
            ReleaseStaticSource(1);
            return false;
        }
        CalImage8Data(data.data(), b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, screen_width, image);
        XDestroyImage(image);
    }
    for (const XhAbsBox& b : chosen(pBox24, pChangedBox24)) {
        const unsigned w = unsigned(b.x2 - b.x1), h = unsigned(b.y2 - b.y1);
        XImage* image =
            XGetImage(display, b.window, b.x + b.x1 - b.absx, b.y + b.y1 - b.absy, w, h, AllPlanes, ZPixmap);
        if (!image)
            image = XGetImage(display, root_window, b.x1, b.y1, w, h, AllPlanes, ZPixmap);
        if (!image) {
            ReleaseStaticSource(1);
            return false;
        }
        AddImage(b.x1, b.y1, int(w), int(h), screen_width, image, b.window);
    }
    for (XhMyImage& m : m_pImage) {
        CalImage24Data(data.data(), m.x, m.y, m.width, m.height, m.scrwidth, m.image, m.win);
        XDestroyImage(m.image);
        m.image = nullptr;
    }
    m_pImage.clear();
    pImage.clear();
    if (GetOpenGl8Image(data.data()) != 0) {
        ReleaseStaticSource(1);
        return false;
    }
    ReleaseStaticSource(0);
    CompareImageData();
    return true;
}

void CXhScreenGrabber::Read24DepthImageFromWindow(Window window, int p_x1, int p_y1, int p_x2, int p_y2)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    // The clip box: the window's origin with its parent's size (the whole
    // screen for the root), limited to the given box.
    int cx1 = 0, cy1 = 0, cx2 = screen_width, cy2 = screen_height;
    XWindowAttributes parentAttrs;
    if (window && parent && XGetWindowAttributes(display, parent, &parentAttrs)) {
        int absx = 0, absy = 0;
        Window dummy = 0;
        if (XTranslateCoordinates(display, window, root_window, 0, 0, &absx, &absy, &dummy)) {
            int w = parentAttrs.width, h = parentAttrs.height;
            XhCutToScreen(absx, w, screen_width);
            XhCutToScreen(absy, h, screen_height);
            cx1 = absx;
            cy1 = absy;
            cx2 = absx + w;
            cy2 = absy + h;
        }
    }
    cx1 = std::max(cx1, p_x1);
    cy1 = std::max(cy1, p_y1);
    cx2 = std::min(cx2, p_x2);
    cy2 = std::min(cy2, p_y2);
    XWindowAttributes own{};
    const bool haveOwn = window && XGetWindowAttributes(display, window, &own);

    for (unsigned int i = 0; i < count; ++i) {
        const Window child = children[i];
        XWindowAttributes a;
        if (!child || !XGetWindowAttributes(display, child, &a) || a.width <= 0 || a.height <= 0)
            continue;
        const bool viewable = a.map_state == IsViewable;
        if (((a.depth == 24 || a.depth == 32) && a.c_class == InputOutput && viewable) || (a.depth == 0 && viewable)) {
            XhImageRegion r;
            r.parent = window;
            r.window = child;
            r.depth = a.depth;
            r.width = a.width;
            r.height = a.height;
            r.parentx1 = cx1;
            r.parenty1 = cy1;
            r.parentx2 = cx2;
            r.parenty2 = cy2;
            r.no = No++;
            XhAppendBox(pImage, r);
            continue;
        }
        if (a.depth != 8 || a.c_class != InputOutput || !viewable)
            continue;
        // The box of the scanned window itself, limited to the given box.
        int wx1 = 0, wy1 = 0, wx2 = screen_width, wy2 = screen_height;
        int ox = 0, oy = 0, ow = 0, oh = 0;
        if (window && VisibleBox(window, ox, oy, ow, oh, nullptr)) {
            wx1 = ox;
            wy1 = oy;
            wx2 = ox + ow;
            wy2 = oy + oh;
        }
        wx1 = std::max(wx1, p_x1);
        wy1 = std::max(wy1, p_y1);
        wx2 = std::min(wx2, p_x2);
        wy2 = std::min(wy2, p_y2);
        int absx = 0, absy = 0, w = 0, h = 0;
        if (!VisibleBox(child, absx, absy, w, h, nullptr))
            continue;
        const int bx1 = std::max(wx1, absx), by1 = std::max(wy1, absy), bx2 = std::min(wx2, absx + w),
                  by2 = std::min(wy2, absy + h);
        auto listed = [&](const XhBoxList& list) {
            for (const XhBox& b : list)
                if (b.x1 == absx && b.y1 == absy && b.x2 == absx + w && b.y2 == absy + h)
                    return true;
            return false;
        };
        if (depth == 8 && !listed(pBox)) {
            const bool overlay = haveOwn && own.depth == 24 && a.visual &&
                                 XVisualIDFromVisual(a.visual) == VisualID(OverlayVisualID) && OverlayVisualID;
            XhAppendBox(pBox, {overlay ? window : child, bx1, by1, bx2, by2, No++});
        }
        if (a.colormap != m_rootColormap && !listed(m_OpenGlRegion))
            XhAppendBox(m_OpenGlRegion, {child, bx1, by1, bx2, by2, No++});
        Read24DepthImageFromWindow(child, wx1, wy1, wx2, wy2);
    }
    if (children)
        XFree(children);
}

int CXhScreenGrabber::Organizing24DepthRegion(std::vector<XhImageRegion>& list)
{
    for (size_t i = 0; i < list.size();) {
        XhImageRegion& r = list[i];
        int px = 0, py = 0;
        Window dummy = 0;
        if (!XTranslateCoordinates(display, r.window, root_window, 0, 0, &px, &py, &dummy))
            return 1;
        if (px >= screen_width || py >= screen_height) {
            list.erase(list.begin() + long(i));
            continue;
        }
        // The hidden part left or above the screen moves the visible part
        // inward in the window.
        r.x -= std::min(px, 0);
        r.y -= std::min(py, 0);
        r.absx = px;
        r.absy = py;
        XhCutToScreen(r.absx, r.width, screen_width);
        XhCutToScreen(r.absy, r.height, screen_height);
        if (r.width < 1 || r.height < 1) {
            list.erase(list.begin() + long(i));
            continue;
        }
        const int x1 = std::max(r.absx, r.parentx1), y1 = std::max(r.absy, r.parenty1);
        const int x2 = std::min(r.absx + r.width, r.parentx2), y2 = std::min(r.absy + r.height, r.parenty2);
        if (x2 - x1 < 1 || y2 - y1 < 1) {
            list.erase(list.begin() + long(i));
            continue;
        }
        r.x += x1 - r.absx;
        r.y += y1 - r.absy;
        r.absx = x1;
        r.absy = y1;
        r.width = x2 - x1;
        r.height = y2 - y1;
        ++i;
    }
    for (size_t i = 0; i + 1 < list.size();) {
        const XhImageRegion& a = list[i];
        const XhImageRegion& b = list[i + 1];
        if (a.x == b.x && a.y == b.y && a.absx == b.absx && a.absy == b.absy && a.width == b.width &&
            a.height == b.height)
            list.erase(list.begin() + long(i));
        else
            ++i;
    }
    return 0;
}

void CXhScreenGrabber::CalImage24DepthDataRegion(const std::vector<XhImageRegion>& lp)
{
    Region change = ChangeUnion();
    Region covered = XCreateRegion();
    for (size_t i = 0; i < lp.size(); ++i) {
        const XhImageRegion& r = lp[i];
        Region box = BoxRegion(r.absx, r.absy, r.absx + r.width, r.absy + r.height);
        XUnionRegion(covered, box, covered);
        Region above = XCreateRegion();
        for (size_t j = i + 1; j < lp.size(); ++j)
            AddRect(above, lp[j].absx, lp[j].absy, lp[j].absx + lp[j].width, lp[j].absy + lp[j].height);
        for (const XRectangle& v : Visible(box, above, nullptr))
            AddAbsBoxRegion(r.window, r.x, r.y, r.absx, r.absy, v.x, v.y, v.x + v.width, v.y + v.height, pBox24);
        if (change)
            for (const XRectangle& v : Visible(box, above, change))
                AddAbsBoxRegion(r.window, r.x, r.y, r.absx, r.absy, v.x, v.y, v.x + v.width, v.y + v.height,
                                pChangedBox24);
        XDestroyRegion(above);
        XDestroyRegion(box);
    }
    // The desktop that no window covers is read from the root (it was left
    // out, so changes of the root's own picture never reached anybody).
    Region screenBox = BoxRegion(0, 0, screen_width, screen_height);
    for (const XRectangle& v : Visible(screenBox, covered, nullptr))
        AddAbsBoxRegion(root_window, 0, 0, 0, 0, v.x, v.y, v.x + v.width, v.y + v.height, pBox24);
    if (change) {
        for (const XRectangle& v : Visible(screenBox, covered, change))
            AddAbsBoxRegion(root_window, 0, 0, 0, 0, v.x, v.y, v.x + v.width, v.y + v.height, pChangedBox24);
        XDestroyRegion(change);
    }
    XDestroyRegion(screenBox);
    XDestroyRegion(covered);
}

int CXhScreenGrabber::CalSubRegion8(Window window, int x1, int y1, int x2, int y2, int d_x1, int d_y1, int d_x2,
                                    int d_y2, int image24no, int image8no)
{
    if (image24no > image8no)
        return 0;
    const int ox1 = std::max(x1, d_x1), oy1 = std::max(y1, d_y1), ox2 = std::min(x2, d_x2), oy2 = std::min(y2, d_y2);
    if (ox2 - ox1 < 1 || oy2 - oy1 < 1)
        return 0;
    AddBoxRegion(window, ox1, oy1, ox2, oy2, pBox8);
    return 1;
}

void CXhScreenGrabber::CalImage24DataRegion(Window window, int x, int y, int absx, int absy, int width, int height,
                                            int no, XhImageRegionRange lp)
{
    const int x1 = absx, y1 = absy, x2 = absx + width, y2 = absy + height;
    for (const XhBox& b : pBox)
        if (b.window != window)
            CalSubRegion8(window, x1, y1, x2, y2, b.x1, b.y1, b.x2, b.y2, no, b.no);
    for (const XhImageRegion* o = lp.first; o && o < lp.last; ++o)
        CalSubRegion8(window, x1, y1, x2, y2, o->absx, o->absy, o->absx + o->width, o->absy + o->height, no, o->no);
    SubStract24ImageRegion(window, x, y, x1, y1, x2, y2);
    pBox8.clear();
}

void CXhScreenGrabber::SubStract24ImageRegion(Window window, int x, int y, int x1, int y1, int x2, int y2)
{
    Region box = BoxRegion(x1, y1, x2, y2);
    Region covered = XhBoxListRegion(pBox8);
    for (const XRectangle& v : Visible(box, covered, nullptr))
        AddAbsBoxRegion(window, x, y, x1, y1, v.x, v.y, v.x + v.width, v.y + v.height, pBox24);
    if (Region change = ChangeUnion()) {
        for (const XRectangle& v : Visible(box, covered, change))
            AddAbsBoxRegion(window, x, y, x1, y1, v.x, v.y, v.x + v.width, v.y + v.height, pChangedBox24);
        XDestroyRegion(change);
    }
    XDestroyRegion(covered);
    XDestroyRegion(box);
}

void CXhScreenGrabber::SubStract8OpenGlRegion()
{
    if (m_OpenGlRegion.empty())
        return;
    Region change = ChangeUnion();
    for (const XhBox& g : m_OpenGlRegion) {
        Region box = BoxRegion(g.x1, g.y1, g.x2, g.y2);
        Region above = XCreateRegion();
        for (const XhBox& b : pBox)
            if (b.no > g.no)
                AddRect(above, b.x1, b.y1, b.x2, b.y2);
        for (const XhImageRegion& r : pImage)
            if (r.no > g.no)
                AddRect(above, r.absx, r.absy, r.absx + r.width, r.absy + r.height);
        for (const XRectangle& v : Visible(box, above, nullptr))
            AddSingleBoxRegion(g.window, v.x, v.y, v.x + v.width, v.y + v.height, m_OpenGl8Region);
        if (change)
            for (const XRectangle& v : Visible(box, above, change))
                AddSingleBoxRegion(g.window, v.x, v.y, v.x + v.width, v.y + v.height, pChangedOpenGl8Region);
        XDestroyRegion(above);
        XDestroyRegion(box);
    }
    if (change)
        XDestroyRegion(change);
}

void CXhScreenGrabber::SubStract8ImageRegion(Window window)
{
    Region screenBox = BoxRegion(0, 0, screen_width, screen_height);
    Region covered = XCreateRegion();
    for (const XhAbsBox& b : pBox24)
        AddRect(covered, b.x1, b.y1, b.x2, b.y2);
    for (const XhBox& b : m_OpenGl8Region)
        AddRect(covered, b.x1, b.y1, b.x2, b.y2);
    for (const XRectangle& v : Visible(screenBox, covered, nullptr))
        AddSingleBoxRegion(window, v.x, v.y, v.x + v.width, v.y + v.height, pBox8);
    if (Region change = ChangeUnion()) {
        for (const XRectangle& v : Visible(screenBox, covered, change))
            AddSingleBoxRegion(window, v.x, v.y, v.x + v.width, v.y + v.height, pChangedBox8);
        XDestroyRegion(change);
    }
    XDestroyRegion(covered);
    XDestroyRegion(screenBox);
}

void CXhScreenGrabber::SubstractChangedBoxRegion()
{
    Region change = ChangeUnion();
    if (!change)
        return;
    for (const XhAbsBox& b : pBox24)
        if (XRectInRegion(change, b.x1, b.y1, unsigned(b.x2 - b.x1), unsigned(b.y2 - b.y1)) != RectangleOut)
            AddAbsBoxRegion(b.window, b.x, b.y, b.absx, b.absy, b.x1, b.y1, b.x2, b.y2, pChangedBox24);
    for (const XhBox& b : pBox8)
        if (Touches(b, change))
            AddSingleBoxRegion(b.window, b.x1, b.y1, b.x2, b.y2, pChangedBox8);
    for (const XhBox& b : m_OpenGl8Region)
        if (Touches(b, change))
            AddSingleBoxRegion(b.window, b.x1, b.y1, b.x2, b.y2, pChangedOpenGl8Region);
    XDestroyRegion(change);
}

void CXhScreenGrabber::CalImage8Data(uint8_t* srcdata, int absx, int absy, int width, int height, int abswidth,
                                     XImage* image)
{
    for (int r = 0; r < height && absy + r < screen_height; ++r) {
        const uint8_t* src =
            reinterpret_cast<const uint8_t*>(image->data) + size_t(r) * size_t(image->bytes_per_line);
        uint8_t* dst = srcdata + (size_t(absy + r) * size_t(abswidth) + size_t(absx)) * 3;
        for (int c = 0; c < width && absx + c < abswidth; ++c, dst += 3) {
            const XColor& col = colors[src[c]];
            dst[0] = uint8_t(col.blue >> 8);
            dst[1] = uint8_t(col.green >> 8);
            dst[2] = uint8_t(col.red >> 8);
        }
    }
}

void CXhScreenGrabber::CalImage24Data(uint8_t* srcdata, int absx, int absy, int width, int height, int abswidth,
                                      XImage* image, Window win)
{
    if (win != m_TrueColorWindow) {
        if (!XGetWindowAttributes(display, win, &TrueColorWindowInfo)) {
            m_TrueColorWindow = 0;
            return;
        }
        m_TrueColorWindow = win;
    }
    const bool direct = TrueColorWindowInfo.visual && TrueColorWindowInfo.visual->c_class == DirectColor;
    if (direct && TrueColorWindowInfo.colormap && m_nTrueColors > 0)
        XQueryColors(display, TrueColorWindowInfo.colormap, true_colors, m_nTrueColors);
    const int step = std::max(image->bits_per_pixel / 8, 1);
    // The common layout (four bytes a pixel, blue first): the table picks
    // bytes 0 to 2 as they lie.
    const bool plain = !direct && step == 4 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                       image->bitmap_bit_order == LSBFirst;
    for (int r = 0; r < height && absy + r < screen_height; ++r) {
        const uint8_t* src =
            reinterpret_cast<const uint8_t*>(image->data) + size_t(r) * size_t(image->bytes_per_line);
        uint8_t* dst = srcdata + (size_t(absy + r) * size_t(abswidth) + size_t(absx)) * 3;
        if (plain) {
            for (int c = 0; c < width && absx + c < abswidth; ++c, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
            continue;
        }
        for (int c = 0; c < width && absx + c < abswidth; ++c, src += step, dst += 3) {
            uint8_t four[4] = {src[0], step > 1 ? src[1] : uint8_t(0), step > 2 ? src[2] : uint8_t(0),
                               step > 3 ? src[3] : uint8_t(0)};
            uint8_t rgb[3];
            if (!XhConvertPixel(four, 24, image->red_mask, image->byte_order, image->bitmap_bit_order, rgb))
                continue;
            if (direct) {
                rgb[0] = uint8_t(true_colors[rgb[0]].red >> 8);
                rgb[1] = uint8_t(true_colors[rgb[1]].green >> 8);
                rgb[2] = uint8_t(true_colors[rgb[2]].blue >> 8);
            }
            dst[0] = rgb[2];
            dst[1] = rgb[1];
            dst[2] = rgb[0];
        }
    }
}

void CXhScreenGrabber::AddImage(int x, int y, int width, int height, int scrwidth, XImage* image, Window win)
{
    XhMyImage m;
    m.x = x;
    m.y = y;
    m.width = width;
    m.height = height;
    m.scrwidth = scrwidth;
    m.win = win;
    m.image = image;
    if (!XhAppendBox(m_pImage, m) && image)
        XDestroyImage(image);
}

int CXhScreenGrabber::GetOpenGl8Image(uint8_t* srcdata)
{
    if (m_OpenGl8Region.empty())
        return 0;
    const XhBoxList& list = pChangedOpenGl8Region.empty() ? m_OpenGl8Region : pChangedOpenGl8Region;
    XColor table[256];
    for (const XhBox& b : list) {
        for (int i = 0; i < 256; ++i) {
            table[i].pixel = unsigned(i);
            table[i].flags = DoRed | DoGreen | DoBlue;
        }
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(display, b.window, &attrs))
            return 1;
        const int entries = std::min(attrs.visual ? attrs.visual->map_entries : 256, 256);
        if (attrs.colormap)
            XQueryColors(display, attrs.colormap, table, entries);
        int wx = 0, wy = 0;
        Window dummy = 0;
        if (!XTranslateCoordinates(display, b.window, root_window, 0, 0, &wx, &wy, &dummy))
            return 1;
        const int w = b.x2 - b.x1, h = b.y2 - b.y1;
        XImage* image =
            XGetImage(display, b.window, b.x1 - wx, b.y1 - wy, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            return 1;
        const bool overlay =
            OverlayVisualID && attrs.visual && XVisualIDFromVisual(attrs.visual) == VisualID(OverlayVisualID);
        for (int r = 0; r < h && b.y1 + r < screen_height; ++r) {
            const uint8_t* src =
                reinterpret_cast<const uint8_t*>(image->data) + size_t(r) * size_t(image->bytes_per_line);
            uint8_t* dst = srcdata + (size_t(b.y1 + r) * size_t(screen_width) + size_t(b.x1)) * 3;
            for (int c = 0; c < w && b.x1 + c < screen_width; ++c, dst += 3) {
                const uint8_t p = src[c];
                if (overlay && p == OverlayPixel)
                    continue;
                dst[0] = uint8_t(table[p].blue >> 8);
                dst[1] = uint8_t(table[p].green >> 8);
                dst[2] = uint8_t(table[p].red >> 8);
            }
        }
        XDestroyImage(image);
    }
    return 0;
}

void CXhScreenGrabber::ReleaseStaticSource(int flag)
{
    if (flag == 1)
        ForgetPartition();
    for (XhMyImage& m : m_pImage)
        if (m.image)
            XDestroyImage(m.image);
    m_pImage.clear();
    pImage.clear();
    pBox.clear();
    pChangedBox24.clear();
    pChangedBox8.clear();
    pChangedOpenGl8Region.clear();
    m_pChangeRegion.clear();
    m_pPopupRegion.clear();
    m_OpenGlRegion.clear();
}

}  // namespace appshare
