// Time, trace, keys, rectangles, strings, core fonts, X error handlers and
// byte order.
#include "docshare/gdi/x11/XUtil.h"

#include "imaging/DvModulePath.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/gdi/x11/PDDrawApp.h"


#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Gives the viewer small stand-alone helpers that share no state of their own. Trace text is
// formatted by FormatV and goes on to XAsAppendDebugTraceLine. Font requests run through
// GetMatchFont, which fills in the application's defaults, scales the size by the zoom and tries
// the names XAsMatchFontName builds, with CourierSize choosing the courier sizes. The others
// convert key codes, test rectangles, append strings and reverse bytes.
std::string FormatV(const char* lpFormat, va_list args)
{
    // Measuring uses up a va_list, so it runs on a copy and args stays whole for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, lpFormat, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    // One byte more than the text, for the terminator vsnprintf writes; the resize drops it again.
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), lpFormat, args);
    text.resize(size_t(n));
    return text;
}

// Rounds up to the next size in the list: 12 gives 14 and 21 gives 24. Anything above 25 gives 34,
// however large.
int CourierSize(int px)
{
    if (px <= 8)
        return 8;
    if (px <= 11)
        return 11;
    if (px <= 14)
        return 14;
    if (px <= 18)
        return 18;
    if (px <= 20)
        return 20;
    if (px <= 24)
        return 24;
    if (px == 25)
        return 25;
    return 34;
}

}  // namespace


void XSessionDebugTrace(const char* lpFormat, ...)
{
    if (!lpFormat)
        return;
    va_list args;
    va_start(args, lpFormat);
    const std::string message = FormatV(lpFormat, args);
    va_end(args);
    XAsAppendDebugTraceLine(message.c_str());
}

void XSessionTrace(const char*, ...) {}

void XServerTrace(const char*, ...) {}

// Home, End, Page Up and Page Down each have two keysyms here; the arrows and the space have one.
int GetPDKey(unsigned short keysym)
{
    switch (keysym) {
    case 0x0020:
        return 32;
    case 0xFF50:
    case 0xFFD8:
        return 36;
    case 0xFF51:
        return 37;
    case 0xFF52:
        return 38;
    case 0xFF53:
        return 39;
    case 0xFF54:
        return 40;
    case 0xFF55:
    case 0xFFDA:
        return 33;
    case 0xFF56:
    case 0xFFE0:
        return 34;
    case 0xFF57:
    case 0xFFDE:
        return 35;
    default:
        return 0;
    }
}

int JvmKey2Xkey(int code, int ch)
{
    // A 7-bit character wins over the key code, so code 10 with character 10 gives 10, and 0xFF8D
    // only when the character is out of this range.
    if (ch >= 1 && ch <= 127)
        return ch;
    switch (code) {
    case 8:
        return 0xFF08;
    case 9:
        return 0xFF09;
    case 10:
        return 0xFF8D;
    case 27:
        return 0xFF1B;
    case 32:
        return 0x0020;
    case 33:
    case 38:
    case 224:
        return 0xFF52;
    case 34:
    case 40:
    case 225:
        return 0xFF54;
    case 35:
        return 0xFF57;
    case 36:
        return 0xFF50;
    case 37:
    case 226:
        return 0xFF51;
    case 39:
    case 227:
        return 0xFF53;
    case 127:
        return 0xFFFF;
    default:
        return 0;
    }
}

BOOL PtInRect(const RECT* rc, POINT pt)
{
    if (!rc)
        return 0;
    const int32_t l = std::min(rc->left, rc->right), r = std::max(rc->left, rc->right);
    const int32_t t = std::min(rc->top, rc->bottom), b = std::max(rc->top, rc->bottom);
    return pt.x >= l && pt.x <= r && pt.y >= t && pt.y <= b;
}

// Unlike PtInRect this does not sort the corners, so left must not exceed right, nor top bottom.
// Touching edges count: 0 to 10 meets 10 to 20.
BOOL IsRectIntersect(tagPDRect a, tagPDRect b)
{
    const bool h = a.left > b.left ? a.left <= b.right : a.right >= b.left;
    const bool v = a.top > b.top ? a.top <= b.bottom : a.bottom >= b.top;
    return h && v;
}

int pd_strncat(char* dst, const char* src, int size)
{
    if (!dst || !src)
        return 0;
    const int srcLen = int(std::strlen(src));
    if (size <= 0)
        return size + srcLen;
    // The search stops at size bytes; a dst without a terminator there is left unchanged.
    const void* end = std::memchr(dst, '\0', size_t(size));
    if (!end)
        return size + srcLen;
    const int dstLen = int(static_cast<const char*>(end) - dst);
    // Never negative, as the terminator was found within size. With "abc", "defg" and size 6, room
    // is 2: dst becomes "abcde" and the result is 7. A result of size or more means the text was
    // cut.
    const int room = size - dstLen - 1;
    const int n = std::min(room, srcLen);
    if (n > 0)
        std::memcpy(dst + dstLen, src, size_t(n));
    dst[dstLen + (n > 0 ? n : 0)] = '\0';
    return dstLen + srcLen;
}

void XAsMatchFontName(int nAttempt, int px, int nweight, int style, char* buf, int size)
{
    if (!buf || size <= 0)
        return;
    // Only exactly 700 is bold; other weights, the default 0 included, are medium.
    const char* weight = nweight == 700 ? "bold" : "medium";
    const bool italic = (style & 1) != 0;
    if (nAttempt == 0)
        std::snprintf(buf, size_t(size), "-adobe-utopia-%s-%c-normal--%d-*-*-*-p-*-iso8859-1", weight,
                      italic ? 'i' : 'r', px);
    else
        std::snprintf(buf, size_t(size), "-adobe-courier-%s-%c-normal--%d*", weight, italic ? 'o' : 'r',
                      CourierSize(px));
}

XFontStruct* GetMatchFont(const IPDDrawApp* pApp, int, int size, int nweight, int style)
{
    if (!g_pDvDisplay)
        return nullptr;
    // These values stand when there is no application to ask.
    int nAnnoSize = 20, nAnnoWeight = 0, nAnnoStyle = 0;
    if (pApp)
        pApp->GetAnnoFont(nAnnoSize, nAnnoWeight, nAnnoStyle);
    if (nweight < 0)
        nweight = nAnnoWeight;
    if (style < 0)
        style = nAnnoStyle;
    if (size == 0)
        size = nAnnoSize;
    // The fraction is cut off: size 15 at zoom 1.5 asks for 22 pixels, which courier turns into
    // 24.
    const int px = int(PDAppDocZoom(pApp) * size);
    char name[160];
    for (int attempt = 0; attempt < 2; ++attempt) {
        XAsMatchFontName(attempt, px, nweight, style, name, sizeof(name));
        if (XFontStruct* font = XLoadQueryFont(g_pDvDisplay, name))
            return font;
    }
    return XLoadQueryFont(g_pDvDisplay, "9x15");
}

XFontStruct* GetMatchFont(int isSortView, int size, int nweight, int style)
{
    // An application that is not an IPDDrawApp becomes null here, and the built-in defaults apply.
    return GetMatchFont(dynamic_cast<const IPDDrawApp*>(PDGlobal::GetApp()), isSortView, size, nweight, style);
}

// Returns to Xlib, whose own default handler would end the process; the text fetched is not kept.
int X_ErrorHandler(Display* dpy, XErrorEvent* ev)
{
    char text[256];
    return XGetErrorText(dpy, ev->error_code, text, sizeof(text));
}

void Xt_ErrorHandler(char*) {}

int XAsGetMachineByteOrder()
{
    const uint16_t probe = 1;
    uint8_t first;
    // The byte at the lowest address is 1 only when the low byte is stored first.
    std::memcpy(&first, &probe, 1);
    return first == 1 ? 0 : 1;
}

// Treats the whole block as one number, so a record has to be converted field by field: 01 02 03
// 04 becomes 04 03 02 01.
void XAsSwapByteOrder(void* pData, int size, int nToByteOrder, int nFromByteOrder)
{
    if (nToByteOrder != nFromByteOrder)
        swap(pData, size);
}

int swap(void* lpData, int nBytes)
{
    if (lpData && nBytes > 1)
        std::reverse(static_cast<uint8_t*>(lpData), static_cast<uint8_t*>(lpData) + nBytes);
    return nBytes;
}

// malloc's own answer, a block of 0 bytes included; a negative size fails as
// malloc would for a size that large.
void* XAllocMem(int size)
{
    return size >= 0 ? std::malloc(size_t(size)) : nullptr;
}

// Counterpart of XAllocMem; null is allowed, as free ignores it.
void XFreeMem(void* p)
{
    std::free(p);
}

int GetSizeImageQuality(int, int, int, int)
{
    return 0;
}
