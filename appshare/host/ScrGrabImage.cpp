// The sampling thread: its connection, the cycle and its pace, the window
// scan, the single-visual grab and the tile comparison.
#include "appshare/host/ScrGrabImage.h"

#include "appshare/common/AsTrace.h"

#include <X11/Xatom.h>
#include <X11/Xregion.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace appshare {

namespace {

// Bytes the conference may hold queued before the thread waits, in KiB.
constexpr uint32_t kPendingMoreThanHalf = 63;

// X errors of the samplers' own connections are ignored; every other error
// goes to the handler that was there before (the sampler's connection may
// see windows vanish under a scan, the process's others must not be
// silenced by it).
std::mutex g_handlerMutex;
std::vector<Display*> g_samplerDisplays;
XErrorHandler g_previousHandler = nullptr;
bool g_handlerInstalled = false;

// Xlib has one error handler for the whole process, so this one sorts errors by connection. Those
// of a listed sampler connection are dropped, and the rest go on to the handler that was replaced.
int SamplerErrorHandler(Display* dpy, XErrorEvent* event)
{
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        if (std::find(g_samplerDisplays.begin(), g_samplerDisplays.end(), dpy) != g_samplerDisplays.end())
            return 0;
        // Copied under the lock but called after it is released, so a slow or re-entrant earlier
        // handler does not run with g_handlerMutex held.
        previous = g_previousHandler;
    }
    return previous ? previous(dpy, event) : 0;
}

void WatchDisplay(Display* dpy)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_samplerDisplays.push_back(dpy);
    // Installed once, however many connections are listed. A second XSetErrorHandler could return
    // SamplerErrorHandler itself as the previous handler, and forwarding an error would then
    // recurse without end.
    if (!g_handlerInstalled) {
        g_previousHandler = XSetErrorHandler(SamplerErrorHandler);
        g_handlerInstalled = true;
    }
}

// Takes the connection off the list and, with the last one gone, tries to uninstall the handler.
// The only way to learn which handler is current is to set another one, so the earlier one is set
// first and the result is examined afterwards.
void ForgetDisplay(Display* dpy)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_samplerDisplays.erase(std::remove(g_samplerDisplays.begin(), g_samplerDisplays.end(), dpy),
                            g_samplerDisplays.end());
    if (!g_handlerInstalled || !g_samplerDisplays.empty())
        return;
    // Put the earlier handler back only when nobody chained behind ours.
    const XErrorHandler current = XSetErrorHandler(g_previousHandler);
    if (current == SamplerErrorHandler) {
        g_handlerInstalled = false;
        g_previousHandler = nullptr;
    } else {
        // Someone installed a handler after ours and may still forward to it. Theirs goes back in
        // place, and g_previousHandler and the installed flag stay as they are so that the chain
        // keeps working.
        XSetErrorHandler(current);
    }
}

// Isolates the lowest set bit by two's complement: 0x00FF00 gives 0x000100, which is one step of
// that colour channel inside a pixel value. An empty mask gives 0.
int LowestBit(unsigned long mask)
{
    return mask ? int(mask & (~mask + 1)) : 0;
}

}  // namespace

// Reads Xlib's internal region structure directly through Xregion.h, as the public interface has
// no call that lists the rectangles. A null region gives an empty list.
std::vector<XRectangle> XhRegionRects(Region region)
{
    std::vector<XRectangle> out;
    if (!region)
        return out;
    const REGION* r = reinterpret_cast<const REGION*>(region);
    for (long i = 0; i < r->numRects; ++i) {
        const BOX& b = r->rects[i];
        // x2 and y2 lie just outside the box, so the plain difference is the size: a box from
        // 10,20 to 30,50 becomes 20 wide and 30 high.
        out.push_back({b.x1, b.y1, uint16_t(b.x2 - b.x1), uint16_t(b.y2 - b.y1)});
    }
    return out;
}

Region XhBoxListRegion(const XhBoxList& list)
{
    Region r = XCreateRegion();
    for (const XhBox& b : list) {
        // Must come before the cast below: a negative width turned into uint16_t would become a
        // huge rectangle and swallow most of the region.
        if (b.x2 <= b.x1 || b.y2 <= b.y1)
            continue;
        XRectangle rect = {int16_t(b.x1), int16_t(b.y1), uint16_t(b.x2 - b.x1), uint16_t(b.y2 - b.y1)};
        XUnionRectWithRegion(&rect, r, r);
    }
    return r;
}

bool XhConvertPixel(const uint8_t* b, int depth, unsigned long redMask, int byteOrder, int bitOrder, uint8_t rgb[3])
{
    const bool lsb = byteOrder == LSBFirst;
    switch (depth) {
    case 15: {
        // The five-bit fields are moved to the top of their bytes and the low three bits stay 0,
        // so full intensity comes out as 0xF8 and not 0xFF. With b[1] = 0x7C, high is 0xF8.
        const uint8_t high = uint8_t((b[1] & 0x7C) << 1), low = uint8_t(b[0] << 3);
        // Green straddles the two bytes: the low two bits of b[1] become bits 7 and 6, the top
        // three bits of b[0] become bits 5 to 3. The cast discards what the shift pushes beyond
        // the byte.
        rgb[1] = uint8_t(b[1] << 6 | (b[0] & 0xE0) >> 2);
        const bool highIsRed = (redMask == 0x7C00) == lsb;
        rgb[0] = highIsRed ? high : low;
        rgb[2] = highIsRed ? low : high;
        return true;
    }
    case 16: {
        const uint8_t high = uint8_t(b[1] & 0xF8), low = uint8_t(b[0] << 3);
        // Here green has six bits, three from each byte: the low three of b[1] land in bits 7 to 5
        // and the top three of b[0] in bits 4 to 2, so full green is 0xFC.
        rgb[1] = uint8_t(b[1] << 5 | (b[0] & 0xE0) >> 3);
        const bool highIsRed = (redMask == 0xF800) == lsb;
        rgb[0] = highIsRed ? high : low;
        rgb[2] = highIsRed ? low : high;
        return true;
    }
    case 24:
    case 32: {
        // Four bytes a pixel: red in the upper or the lower of the three
        // colour bytes, which are b0 to b2 (least significant byte first)
        // or b1 to b3.
        const bool redHigh = (redMask == 0xFF0000) == (bitOrder == LSBFirst);
        const uint8_t* c = lsb ? b : b + 1;
        rgb[0] = redHigh ? c[2] : c[0];
        rgb[1] = c[1];
        rgb[2] = redHigh ? c[0] : c[2];
        return true;
    }
    default: return false;
    }
}

// The pieces tile the box exactly, without gaps or overlap, whichever way it is cut. A box with no
// area gives no pieces.
std::vector<XhBox> XhSplitGrabBox(const XhBox& box)
{
    std::vector<XhBox> pieces;
    const int w = box.x2 - box.x1, h = box.y2 - box.y1;
    if (w < 1 || h < 1)
        return pieces;
    if (w >= 400 && h >= 20) {
        // Whole division leaves a remainder, which the last column and the last row absorb. A box
        // of 1000 x 50 gives 2 columns and 2 rows: widths 400 and 600, heights 20 and 30.
        const int rows = h / 20, cols = w / 400;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                XhBox p = box;
                p.x1 = box.x1 + 400 * c;
                p.x2 = c == cols - 1 ? box.x2 : box.x1 + 400 * (c + 1);
                p.y1 = box.y1 + 20 * r;
                p.y2 = r == rows - 1 ? box.y2 : box.y1 + 20 * (r + 1);
                pieces.push_back(p);
            }
    } else if (int64_t(w) * h >= 32000) {
        // Reached by boxes that are large but too narrow or too low for strips, for example 300 x
        // 200 with 60000 pixels, cut into four of 150 x 100. With odd sizes the right and lower
        // pieces get the extra pixel.
        const int mx = box.x1 + w / 2, my = box.y1 + h / 2;
        for (const auto& q : {std::make_pair(false, false), std::make_pair(false, true), std::make_pair(true, false),
                              std::make_pair(true, true)}) {
            XhBox p = box;
            p.x1 = q.first ? mx : box.x1;
            p.x2 = q.first ? box.x2 : mx;
            p.y1 = q.second ? my : box.y1;
            p.y2 = q.second ? box.y2 : my;
            pieces.push_back(p);
        }
    } else {
        pieces.push_back(box);
    }
    return pieces;
}

CXhScreenGrabber::CXhScreenGrabber(ImageSample& sample, std::string displayName, int cycleMs)
    : m_sample(sample), m_displayName(std::move(displayName)), m_cycleMs(cycleMs)
{
}

CXhScreenGrabber::~CXhScreenGrabber()
{
    CloseAll();
}

void CXhScreenGrabber::RequestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        // Set under the mutex although it is atomic: otherwise the flag could change between the
        // predicate check in Pause and its going to sleep, the notification would be lost, and the
        // stop would wait out the full pause.
        m_stop = true;
    }
    m_pauseCv.notify_all();
}

bool CXhScreenGrabber::Pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    // The predicate is tested before the first wait as well, so a stop requested earlier returns
    // at once, and a spurious wakeup does not shorten the pause.
    m_pauseCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop;
}

void CXhScreenGrabber::Run()
{
    if (!WindowInit())
        return;
    while (!m_stop) {
        const CycleResult r = Cycle();
        if (!Pause(r.sleepMs))
            break;
    }
}

bool CXhScreenGrabber::WindowInit()
{
    XTorvaSessionTrace("###### VevidiZurezi Dizi Version 3.6#######\n");
    // A null name makes Xlib use the DISPLAY environment variable.
    display = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
    if (!display) {
        m_error = "the sampler cannot open the display " + m_displayName;
        XTorvaSessionTrace("ImageSample - %s; nothing is sampled", m_error.c_str());
        return false;
    }
    screen = DefaultScreen(display);
    screen_width = DisplayWidth(display, screen);
    screen_height = DisplayHeight(display, screen);
    depth = DefaultDepth(display, screen);
    root_window = RootWindow(display, screen);

    XVisualInfo wanted{};
    wanted.screen = screen;
    int n = 0;
    bool multi = false;
    // One visual of a depth other than the default screen depth is enough to mark the screen as
    // multi-visual, which decides in Grab how it is read.
    if (XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &n)) {
        for (int i = 0; i < n; ++i)
            multi = multi || visuals[i].depth != depth;
        XFree(visuals);
    }
    XVisualInfo tc{};
    // The table is filled when a 24-bit TrueColor visual exists and windows may use it.
    // XMatchVisualInfo returning 0 leaves true_colors untouched.
    if ((multi || depth == 24) && XMatchVisualInfo(display, screen, 24, TrueColor, &tc)) {
        const unsigned long rs = unsigned(LowestBit(tc.red_mask)), gs = unsigned(LowestBit(tc.green_mask)),
                            bs = unsigned(LowestBit(tc.blue_mask));
        unsigned long r = 0, g = 0, b = 0;
        m_nTrueColors = std::min(tc.colormap_size, 256);
        for (int i = 0; i < m_nTrueColors; ++i) {
            true_colors[i].pixel = r | g | b;
            true_colors[i].flags = DoRed | DoGreen | DoBlue;
            true_colors[i].pad = 0;
            // Each channel advances by its own lowest bit and wraps to 0 past its mask. With a red
            // mask of 0xFF0000 the step is 0x010000, and after 0xFF0000 the next sum exceeds the
            // mask and restarts at 0. Channels with fewer bits therefore repeat within the table.
            r = r + rs > tc.red_mask ? 0 : r + rs;
            g = g + gs > tc.green_mask ? 0 : g + gs;
            b = b + bs > tc.blue_mask ? 0 : b + bs;
        }
    }
    item_num = multi ? 1 : 0;
    WatchDisplay(display);
    // The screen picture starts black, not with whatever memory held.
    data.assign(size_t(screen_width) * size_t(screen_height) * 3, 0);
    for (int i = 0; i < 256; ++i) {
        colors[i].pixel = unsigned(i);
        colors[i].flags = DoRed | DoGreen | DoBlue;
    }
    if (depth == 8) {
        XWindowAttributes attrs;
        // Failing here still counts as success: the connection is usable, but the palette keeps
        // only its pixel numbers and the overlay visuals are not read.
        if (!XGetWindowAttributes(display, root_window, &attrs))
            return true;
        m_rootColormap = attrs.colormap;
        ReadRootColors(m_rootColormap);
    }
    ReadOverlayVisuals();
    return true;
}

void CXhScreenGrabber::ReadRootColors(Colormap cmap)
{
    const Visual* visual = DefaultVisual(display, screen);
    // XQueryColors must not be asked for cells the colormap lacks, and colors has 256 slots, so
    // the count is limited by both.
    const int entries = std::min(visual ? visual->map_entries : 256, 256);
    for (int i = 0; i < 256; ++i) {
        colors[i].pixel = unsigned(i);
        colors[i].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(display, cmap, colors, entries);
}

void CXhScreenGrabber::ReadOverlayVisuals()
{
    // With True the atom is not created. None means that no client or server component has ever
    // named the property, so there are no overlay visuals to look for.
    const Atom atom = XInternAtom(display, "SERVER_OVERLAY_VISUALS", True);
    if (atom == None)
        return;
    long count = 4;
    std::vector<uint32_t> items;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long got = 0, after = 0;
        unsigned char* prop = nullptr;
        // A missing property reports format 0 and so leaves through this branch too, as does one
        // stored in 8-bit or 16-bit units.
        if (XGetWindowProperty(display, root_window, atom, 0, count, False, atom, &type, &format, &got, &after,
                               &prop) != Success ||
            format != 32) {
            if (prop)
                XFree(prop);
            return;
        }
        items.assign(got, 0);
        // Xlib hands out format 32 data as an array of long, which is 8 bytes wide on 64-bit
        // systems. Reading it as uint32_t would pick up the padding halves as items.
        for (unsigned long i = 0; i < got; ++i)
            items[i] = uint32_t(reinterpret_cast<const long*>(prop)[i]);
        XFree(prop);
        if (after == 0)
            break;
        // The first request is for a single record. What remains is reported in bytes while the
        // request counts 32-bit units, so this asks for at least the rest, and the loop reads the
        // property again from its start.
        count = long(got) + long(after) * 4;
    }
    for (size_t i = 0; i + 4 <= items.size(); i += 4)
        if (items[i + 1] == 1) {
            OverlayVisualID = items[i];
            OverlayPixel = items[i + 2];
            return;
        }
}

// Passes several gates before any pixel is read: the last comparison must have been taken, the
// send buffer must have room, and the idle back-off must allow it. Then the fresh window list is
// compared with the last one to choose the area to grab, and the outcome sets m_bWait, m_bRefresh
// and m_nChangeTime for the next cycle.
CXhScreenGrabber::CycleResult CXhScreenGrabber::Cycle()
{
    CycleResult result;
    result.sleepMs = m_cycleMs;
    // The conference's queue drains first.
    uint32_t length = 0;
    {
        std::lock_guard<std::mutex> lock(m_sample.Lock());
        if (m_sample.ReadyData())
            return result;
    }
    m_sample.GetArmBufferLength(&length);
    const uint32_t pending = length / 1024;
    // Refreshed in each cycle that is not waiting and frozen once the wait begins, so tv1 and
    // m_nPendingAtStart describe the moment the buffer was found full.
    if (!m_bWaitingForSendBuffer) {
        tv1 = std::chrono::steady_clock::now();
        m_nPendingAtStart = pending;
    }
    if (XhArmBufferHoldsSampler(length)) {
        m_bWaitingForSendBuffer = true;
        result.kind = kCycleWaitSendBuffer;
        return result;
    }
    if (m_bWaitingForSendBuffer) {
        m_bWaitingForSendBuffer = false;
        tv2 = std::chrono::steady_clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(tv2 - tv1).count();
        transfer_data_speed = 0;
        if (elapsed > 0) {
            // KiB drained per second: from 100 pending down to 20 in 4000 ms gives 80 * 1000 /
            // 4000 = 20. The inner minimum keeps the unsigned difference at 0 if the queue has
            // grown instead.
            transfer_data_speed = unsigned((m_nPendingAtStart - std::min(m_nPendingAtStart, pending)) * 1000 /
                                           uint64_t(elapsed));
            if (pending > kPendingMoreThanHalf)
                transfer_data_speed *= 2;
            if (transfer_data_speed > 0)
                XTorvaSessionTrace("ArmBuffer reached max level designed size , wait java send data, total sent time "
                                   "is=%d ms ,transfering data speed=%dk/s",
                                   int(elapsed), int(transfer_data_speed));
        }
    }

    m_bGrabWholeScreenImage = 1;
    m_pPopupRegion.clear();
    m_pTmpRegion.clear();
    ReadBoxRegionFromWindow(root_window, 0, 0, screen_width, screen_height);
    m_pNewRegion.clear();
    // Copies the raw scan through AddBoxRegion, which drops empty boxes and those with coordinates
    // already listed, so both lists compared later have passed the same filter.
    CleanBoxRegion(m_pTmpRegion);
    m_pTmpRegion.clear();
    if (m_pOldRegion.empty()) {
        // No list of the cycle before (the first, or one that found no
        // window): the new list is taken as the old one, nothing compared.
        m_pOldRegion.swap(m_pNewRegion);
        m_pNewRegion.clear();
    }
    if (!m_pOldRegion.empty() && !m_pNewRegion.empty()) {
        if (CompareBoxRegion()) {
            // The flag stays 1 although only part may be read: CompareBoxRegion has left the
            // affected areas in m_pPopupRegion, and the single-visual grab limits itself to them.
            // The change list and the partition describe the former window layout and must go.
            m_bGrabWholeScreenImage = 1;
            m_bWait = 0;
            m_bRefresh = 1;
            m_pChangeRegion.clear();
            ForgetPartition();
        } else {
            m_bGrabWholeScreenImage = 0;
            {
                std::lock_guard<std::mutex> lock(m_sample.Lock());
                // A key event ends the idle back-off, since the screen is likely to change in
                // reply. The flag is read and cleared under one lock so that an event arriving in
                // between is not lost.
                if (m_sample.GetKeyEventFlag())
                    m_bWait = 0;
                m_sample.SetKeyEventFlag(0);
            }
            if (m_bWait == 1) {
                if (m_ntime == 0) {
                    // Sets how many cycles an unchanged screen is skipped. With m_bRefresh 1 the
                    // counter starts at 3, giving two skipped cycles and a grab in the third;
                    // m_bRefresh then becomes 2, the counter 5, and four cycles are skipped.
                    // m_bRefresh restarts there, so a quiet screen alternates between the two.
                    m_ntime = 2 * m_bRefresh + 1;
                    if (m_ntime > 4) {
                        m_ntime = 5;
                        m_bRefresh = 0;
                    }
                }
                --m_ntime;
                if (m_ntime > 0) {
                    // The new list must become the old one on this early return too, as the next
                    // cycle clears m_pNewRegion and compares against m_pOldRegion.
                    m_pOldRegion.swap(m_pNewRegion);
                    m_pNewRegion.clear();
                    result.kind = kCycleSkipped;
                    return result;
                }
                m_bWait = 0;
                m_bGrabWholeScreenImage = 1;
                m_pChangeRegion.clear();
                ForgetPartition();
                ++m_bRefresh;
            } else if (m_pChangeRegion.empty()) {
                // No window is known to have changed and no back-off is running, so nothing
                // narrows the grab and the whole screen is read.
                ForgetPartition();
                m_bGrabWholeScreenImage = 1;
            }
        }
        m_pOldRegion.swap(m_pNewRegion);
        m_pNewRegion.clear();
    }

    result.kind = Grab() ? kCycleGrabbed : kCycleFailed;
    result.whole = m_bGrabWholeScreenImage == 1;

    if (m_bGrabWholeScreenImage == 1) {
        // From here the state for the next cycle is set. m_pChangeRegion now holds what this grab
        // found: a change keeps the sampler busy (m_bWait 0), none starts the back-off.
        m_nChangeTime = 0;
        if (!m_pChangeRegion.empty()) {
            m_bRefresh = 1;
            m_bWait = 0;
        } else {
            m_bWait = 1;
        }
    } else if (m_nChangeTime > 4) {
        // Partial grabs see only the windows that changed lately. After five in a row with
        // changes, the sixth ends here and empties the list, which makes the next cycle a whole
        // grab that can notice changes elsewhere.
        m_pChangeRegion.clear();
        ForgetPartition();
        m_bWait = 0;
        m_nChangeTime = 0;
    } else if (!m_pChangeRegion.empty()) {
        m_bRefresh = 1;
        ++m_nChangeTime;
        m_bWait = 0;
    } else {
        m_bWait = 1;
        m_nChangeTime = 0;
    }
    result.sleepMs = bGrabAnnoMode ? 2 * m_cycleMs : m_cycleMs;
    return result;
}

bool CXhScreenGrabber::Grab()
{
    if (item_num == 1 || depth == 24)
        return Window_MultiVisual_Dump();
    ReadSingleGrabRegion();
    Window_SingleVisual_Dump();
    m_pSingleGrabRegion.clear();
    return true;
}

// Does what Cycle does around Grab but without its gates or comparison of window lists. With the
// popup and change lists empty, nothing restricts the area read. Needs a successful WindowInit
// first.
bool CXhScreenGrabber::GrabWholeScreen()
{
    if (!display)
        return false;
    m_pTmpRegion.clear();
    ReadBoxRegionFromWindow(root_window, 0, 0, screen_width, screen_height);
    m_pOldRegion.clear();
    for (const XhBox& b : m_pTmpRegion)
        AddBoxRegion(b.window, b.x1, b.y1, b.x2, b.y2, m_pOldRegion);
    m_bGrabWholeScreenImage = 1;
    m_pPopupRegion.clear();
    m_pChangeRegion.clear();
    ForgetPartition();
    return Grab();
}

bool CXhScreenGrabber::VisibleBox(Window window, int& absx, int& absy, int& width, int& height,
                                  XWindowAttributes* pAttrs)
{
    XWindowAttributes attrs;
    // Windows can vanish between the scan and this call. The request then fails, and because the
    // connection is listed with SamplerErrorHandler the X error is swallowed and only the return
    // value tells.
    if (!XGetWindowAttributes(display, window, &attrs))
        return false;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, root_window, 0, 0, &absx, &absy, &child))
        return false;
    width = attrs.width;
    height = attrs.height;
    XhCutToScreen(absx, width, screen_width);
    XhCutToScreen(absy, height, screen_height);
    if (pAttrs)
        *pAttrs = attrs;
    return true;
}

// Lists the viewable direct children of the window, without descending further, in the order of
// XQueryTree, bottom to top. Each is clipped to the parent's visible part and the given limits,
// and the result is appended to m_pTmpRegion.
void CXhScreenGrabber::ReadBoxRegionFromWindow(Window window, int p_x1, int p_y1, int p_x2, int p_y2)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    int cx1 = p_x1, cy1 = p_y1, cx2 = p_x2, cy2 = p_y2;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    if (window && VisibleBox(window, ax, ay, aw, ah, nullptr)) {
        cx1 = std::max(ax, p_x1);
        cy1 = std::max(ay, p_y1);
        cx2 = std::min(ax + aw, p_x2);
        cy2 = std::min(ay + ah, p_y2);
    }
    int no = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const Window c = children[i];
        XWindowAttributes attrs;
        int absx = 0, absy = 0, w = 0, h = 0;
        if (!c || !VisibleBox(c, absx, absy, w, h, &attrs) || attrs.map_state != IsViewable || w <= 0 || h <= 0)
            continue;
        XhBox b;
        b.window = c;
        // Clipping can leave x2 below x1 for a child outside the limits. Such a box is still
        // appended here and is dropped later by AddBoxRegion.
        b.x1 = std::max(absx, cx1);
        b.y1 = std::max(absy, cy1);
        b.x2 = std::min(cx2, absx + w);
        b.y2 = std::min(cy2, absy + h);
        b.no = no++;
        XhAppendBox(m_pTmpRegion, b);
    }
    if (children)
        XFree(children);
}

// Compares the lists position by position, so restacking counts as a change just as moving does.
// True means the layout differs, with m_pPopupRegion holding the areas, or that one list is empty.
bool CXhScreenGrabber::CompareBoxRegion()
{
    if (m_pOldRegion.empty() || m_pNewRegion.empty())
        return true;
    const size_t common = std::min(m_pOldRegion.size(), m_pNewRegion.size());
    for (size_t i = 0; i < common; ++i) {
        const XhBox& o = m_pOldRegion[i];
        const XhBox& n = m_pNewRegion[i];
        if (o.window != n.window || o.x1 != n.x1 || o.y1 != n.y1 || o.x2 != n.x2 || o.y2 != n.y2 || o.no != n.no) {
            // Both boxes are needed: the new one shows the window's present content, the old one
            // what the window uncovered by leaving. A move from x 0-100 to x 50-150 thus covers x
            // 0-150.
            AddBoxRegion(n.window, n.x1, n.y1, n.x2, n.y2, m_pPopupRegion);
            AddBoxRegion(o.window, o.x1, o.y1, o.x2, o.y2, m_pPopupRegion);
        }
    }
    const XhBoxList& longer = m_pOldRegion.size() > common ? m_pOldRegion : m_pNewRegion;
    for (size_t i = common; i < longer.size(); ++i)
        AddBoxRegion(longer[i].window, longer[i].x1, longer[i].y1, longer[i].x2, longer[i].y2, m_pPopupRegion);
    if (m_pPopupRegion.empty())
        return false;
    RangePopupRegion();
    return true;
}

// Old and new boxes often overlap. Passing them through an X region leaves disjoint rectangles
// that cover the same area.
void CXhScreenGrabber::RangePopupRegion()
{
    Region r = XhBoxListRegion(m_pPopupRegion);
    m_pPopupRegion.clear();
    for (const XRectangle& rect : XhRegionRects(r))
        AddBoxRegion(root_window, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, m_pPopupRegion);
    XDestroyRegion(r);
}

void CXhScreenGrabber::ReadSingleGrabRegion()
{
    for (const XhBox& b : m_pOldRegion)
        AddSingleBoxRegion(b.window, b.x1, b.y1, b.x2, b.y2, m_pSingleGrabRegion);
    Region covered = XhBoxListRegion(m_pOldRegion);
    // The desktop outside every top-level window is read as well: changes
    // of the root's own picture were never seen.
    Region rest = XCreateRegion();
    XRectangle all = {0, 0, uint16_t(screen_width), uint16_t(screen_height)};
    XUnionRectWithRegion(&all, rest, rest);
    // What remains of the screen after taking away the window boxes. Its rectangles are read
    // through the root window like the others.
    XSubtractRegion(rest, covered, rest);
    for (const XRectangle& r : XhRegionRects(rest))
        AddSingleBoxRegion(root_window, r.x, r.y, r.x + r.width, r.y + r.height, m_pSingleGrabRegion);
    XDestroyRegion(rest);
    XDestroyRegion(covered);
}

Region CXhScreenGrabber::ChangeUnion() const
{
    return m_pChangeRegion.empty() ? nullptr : XhBoxListRegion(m_pChangeRegion);
}

// A null region stands for no restriction, so each box touches it. Partial overlap is enough, as
// XRectInRegion returns RectanglePart for it.
bool CXhScreenGrabber::Touches(const XhBox& box, Region region)
{
    return !region ||
           XRectInRegion(region, box.x1, box.y1, unsigned(box.x2 - box.x1), unsigned(box.y2 - box.y1)) != RectangleOut;
}

void CXhScreenGrabber::Window_SingleVisual_Dump()
{
    Region selection = nullptr;
    if (m_bGrabWholeScreenImage == 1 && !m_pPopupRegion.empty())
        selection = XhBoxListRegion(m_pPopupRegion);
    else if (m_bGrabWholeScreenImage == 0 && !m_pChangeRegion.empty()) {
        selection = ChangeUnion();
    }
    for (const XhBox& b : m_pSingleGrabRegion)
        if (Touches(b, selection))
            Grab_SingleVisual_Image(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
    if (selection)
        XDestroyRegion(selection);
    // Cleared after the selection was built from them and before CompareImageData, which refills
    // m_pChangeRegion with the changes of this grab.
    m_pChangeRegion.clear();
    m_pPopupRegion.clear();
    CompareImageData();
}

void CXhScreenGrabber::Grab_SingleVisual_Image(int x, int y, int w, int h)
{
    // XGetImage on the root fails as a whole if the rectangle leaves the screen, and the writes
    // below index data without further checks.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > screen_width || y + h > screen_height)
        return;
    XImage* image = XGetImage(display, root_window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    // The area then keeps the pixels of an earlier grab, so the comparison sees no change there.
    if (!image)
        return;
    const int step = std::max(image->bits_per_pixel / 8, 1);
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(image->data) + size_t(r) * size_t(image->bytes_per_line);
        uint8_t* dst = data.data() + (size_t(y + r) * size_t(screen_width) + size_t(x)) * 3;
        for (int c = 0; c < w; ++c, src += step, dst += 3) {
            uint8_t rgb[3];
            if (depth == 8) {
                rgb[0] = uint8_t(colors[src[0]].red >> 8);
                rgb[1] = uint8_t(colors[src[0]].green >> 8);
                rgb[2] = uint8_t(colors[src[0]].blue >> 8);
            } else if (step < 4 && (depth == 24 || depth == 32)) {
                // Packed pixels have three bytes, while the 24-bit conversion may read a fourth.
                // The copy keeps it from reading into the next pixel or past the end of the image.
                const uint8_t four[4] = {src[0], src[1], src[2], 0};
                if (!XhConvertPixel(four, 24, image->red_mask, image->byte_order, image->bitmap_bit_order, rgb))
                    continue;
            } else if (!XhConvertPixel(src, depth, image->red_mask, image->byte_order, image->bitmap_bit_order,
                                       rgb)) {
                continue;
            }
            // The screen picture is kept in blue, green, red order, the same as the tiles, so that
            // rows can be compared and copied as plain bytes.
            dst[0] = rgb[2];
            dst[1] = rgb[1];
            dst[2] = rgb[0];
        }
    }
    XDestroyImage(image);
}

void CXhScreenGrabber::CompareImageData()
{
    {
        std::lock_guard<std::mutex> lock(m_sample.Lock());
        bGrabAnnoMode = m_sample.GrabEnterAnnoMode();
        for (XhSubImage& t : m_sample.Tiles()) {
            // A tile without size marks the end of the used tiles; those after it are not looked
            // at.
            if (t.width <= 0 || t.height <= 0)
                break;
            // A tile that passes the screen's edge is not compared (its
            // rows would be read from outside the screen picture).
            if (t.x < 0 || t.y < 0 || t.x + t.width > screen_width || t.y + t.height > screen_height)
                continue;
            const int row = XhTileRowBytes(t.width);
            const size_t bytes = size_t(t.width) * 3;
            int changed = 0;
            for (int r = 0; r < t.height; ++r) {
                uint8_t* tileRow = t.lpdata.data() + size_t(r) * size_t(row);
                // Tiles are stored bottom row first, the screen picture top row first. For a tile
                // at y 32 with height 16, tile row 0 is matched with screen row 47 and tile row 15
                // with screen row 32.
                const uint8_t* screenRow =
                    data.data() + (size_t(t.y + t.height - 1 - r) * size_t(screen_width) + size_t(t.x)) * 3;
                if (std::memcmp(tileRow, screenRow, bytes) != 0) {
                    std::memcpy(tileRow, screenRow, bytes);
                    ++changed;
                }
            }
            // The first comparison marks each tile it compares for sending, changed or not, and
            // leaves the change list alone, since differences from the initial tile content say
            // nothing about activity on the screen.
            if (!m_bInit) {
                t.sendflag = 1;
            } else if (changed) {
                t.sendflag = 1;
                AddBoxChangedRegion(root_window, t.x, t.y, t.x + t.width, t.y + t.height, m_pChangeRegion);
            }
        }
        // Set while the lock is still held, so the tiles and their send flags are complete when it
        // is seen. Cycle does not grab again until it has been reset.
        m_sample.ReadyData() = 1;
    }
    m_bInit = 1;
    if (!m_pChangeRegion.empty())
        UnionRegion(m_pChangeRegion);
}

// Turns changed tiles into the windows they touch, so the next partial grab reads whole windows. A
// tile of 16 x 16 inside an 800 x 600 window puts the full window box in the list; a tile touching
// no window adds nothing.
void CXhScreenGrabber::UnionRegion(XhBoxList& list)
{
    Region r = XhBoxListRegion(list);
    list.clear();
    for (const XhBox& w : m_pOldRegion)
        if (XRectInRegion(r, w.x1, w.y1, unsigned(w.x2 - w.x1), unsigned(w.y2 - w.y1)) != RectangleOut)
            AddBoxRegion(w.window, w.x1, w.y1, w.x2, w.y2, list);
    XDestroyRegion(r);
}

void CXhScreenGrabber::AddBoxRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list)
{
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    // Duplicates are judged by coordinates alone, so of two windows with the same box the first
    // one added stays.
    for (const XhBox& b : list)
        if (b.x1 == x1 && b.y1 == y1 && b.x2 == x2 && b.y2 == y2)
            return;
    XhAppendBox(list, {window, x1, y1, x2, y2, 0});
}

void CXhScreenGrabber::AddBoxChangedRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list)
{
    for (const XhBox& b : list)
        if (b.x1 == x1 && b.y1 == y1 && b.x2 == x2 && b.y2 == y2)
            return;
    XhAppendBox(list, {window, x1, y1, x2, y2, 0});
}

// Widens a change to a strip across the full screen width, which is why the x values go unused. A
// window gets one strip for each pair of y1 and y2.
void CXhScreenGrabber::AddBoxChangedWidthRegion(Window window, int, int y1, int, int y2, XhBoxList& list) const
{
    for (const XhBox& b : list)
        if (b.window == window && b.y1 == y1 && b.y2 == y2)
            return;
    XhAppendBox(list, {window, 0, y1, screen_width, y2, 0});
}

// The counterpart for columns: the strip runs the full screen height, and a window gets one for
// each pair of x1 and x2.
void CXhScreenGrabber::AddBoxChangedHeightRegion(Window window, int x1, int, int x2, int, XhBoxList& list) const
{
    for (const XhBox& b : list)
        if (b.window == window && b.x1 == x1 && b.x2 == x2)
            return;
    XhAppendBox(list, {window, x1, 0, x2, screen_height, 0});
}

namespace {

// The pieces of a grab box; none when memory runs out for them.
std::vector<XhBox> SplitOrNothing(const XhBox& box) noexcept
{
    try {
        return XhSplitGrabBox(box);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

void CXhScreenGrabber::AddSingleBoxRegion(Window window, int x1, int y1, int x2, int y2, XhBoxList& list)
{
    for (const XhBox& p : SplitOrNothing({window, x1, y1, x2, y2, 0}))
        AddBoxRegion(p.window, p.x1, p.y1, p.x2, p.y2, list);
}

void CXhScreenGrabber::AddBox24Region(Window window, int x, int y, int absx, int absy, int x1, int y1, int x2, int y2,
                                      XhAbsBoxList& list)
{
    for (const XhAbsBox& b : list)
        if (b.window == window && b.x == x && b.y == y && b.absx == absx && b.absy == absy && b.x1 == x1 &&
            b.y1 == y1 && b.x2 == x2 && b.y2 == y2)
            return;
    // Filled field by field because XhAbsBox declares absx and absy before x and y, the reverse of
    // the parameters here. A braced list in parameter order would swap the two positions.
    XhAbsBox b;
    b.window = window;
    b.x = x;
    b.y = y;
    b.absx = absx;
    b.absy = absy;
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    XhAppendBox(list, b);
}

// Each piece keeps the window's own x, y, absx and absy; only x1 to y2 differ between pieces.
void CXhScreenGrabber::AddAbsBoxRegion(Window window, int x, int y, int absx, int absy, int x1, int y1, int x2, int y2,
                                       XhAbsBoxList& list)
{
    for (const XhBox& p : SplitOrNothing({window, x1, y1, x2, y2, 0}))
        AddBox24Region(window, x, y, absx, absy, p.x1, p.y1, p.x2, p.y2, list);
}

void CXhScreenGrabber::CleanBoxRegion(const XhBoxList& lp)
{
    for (const XhBox& b : lp)
        AddBoxRegion(b.window, b.x1, b.y1, b.x2, b.y2, m_pNewRegion);
}

void CXhScreenGrabber::DeleteBoxRegion(XhBoxList& list)
{
    // Swapping with an empty temporary frees the storage, whereas clear() would keep the capacity.
    XhBoxList().swap(list);
}

void CXhScreenGrabber::DeleteAbsBoxRegion(XhAbsBoxList& list)
{
    XhAbsBoxList().swap(list);
}

void CXhScreenGrabber::ForgetPartition()
{
    DeleteAbsBoxRegion(pBox24);
    DeleteBoxRegion(pBox8);
    DeleteBoxRegion(m_OpenGl8Region);
}

// Runs from the destructor, also when WindowInit failed or was not called; the null display then
// skips the part that needs a connection. Since the grab state is static, this also empties it for
// the next sampler.
void CXhScreenGrabber::CloseAll()
{
    ReleaseStaticSource(1);
    std::vector<uint8_t>().swap(data);
    DeleteBoxRegion(m_pOldRegion);
    DeleteBoxRegion(m_pChangeRegion);
    // The attributes kept of the last 24-bit window point into the
    // connection that closes here.
    m_TrueColorWindow = 0;
    TrueColorWindowInfo = XWindowAttributes();
    if (display) {
        ForgetDisplay(display);
        XCloseDisplay(display);
        display = nullptr;
    }
}

}  // namespace appshare
