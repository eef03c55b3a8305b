// XPM loading through libXpm, the tick, the trace line and string helpers.
#include "video/platform/MvxImageUtil.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/xpm.h>

#include "video/platform/MvxTrace.h"

namespace {

// Reads a positive decimal field; false at the end of the text or on junk.
bool ReadField(const char*& p, long& value)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Checked after every digit, so the multiplication above never starts from more than
        // 1000000 and cannot overflow a 32-bit long.
        if (value > 1000000)
            return false;
        ++p;
    }
    return true;
}

} // namespace

int32_t MvxCheckXpmData(const char* const* ppData, size_t nLines)
{
    if (!ppData || nLines == 0 || !ppData[0])
        return MVX_E_INVALIDARG;
    const char* p = ppData[0];
    long width, height, colours, cpp;
    // Each call leaves p on the first character after its digits, so the order of the calls is the
    // order of the header fields.
    if (!ReadField(p, width) || !ReadField(p, height) || !ReadField(p, colours) || !ReadField(p, cpp))
        return MVX_E_INVALIDARG;
    // These limits also keep width * cpp at 32768 or less in the row check below.
    if (width <= 0 || height <= 0 || colours <= 0 || cpp <= 0 || width > 4096 || height > 4096 || cpp > 8)
        return MVX_E_INVALIDARG;
    // One header line, one line per colour, one per pixel row: "16 16 2 1" needs 1 + 2 + 16 = 19
    // lines.
    const size_t needed = 1 + size_t(colours) + size_t(height);
    if (needed > nLines)
        return MVX_E_INVALIDARG;
    for (size_t i = 1; i < needed; ++i) {
        if (!ppData[i])
            return MVX_E_INVALIDARG;
        if (i <= size_t(colours) ? strlen(ppData[i]) < size_t(cpp) : strlen(ppData[i]) < size_t(width * cpp))
            return MVX_E_INVALIDARG;
    }
    return MVX_S_OK;
}

XImage* XImageFromXpmData(char** ppData, size_t nLines, Display* pDisplay)
{
    XImage* pXImage = nullptr;
    // Starts as a failure, so a null display or rejected data ends in the same branch as a libXpm
    // error.
    int result = XpmFileInvalid;
    if (pDisplay && MvxCheckXpmData(ppData, nLines) == MVX_S_OK) {
        const int screen = DefaultScreen(pDisplay);
        XpmAttributes attributes = {};
        attributes.colormap = DefaultColormap(pDisplay, screen);
        attributes.depth = static_cast<unsigned int>(DefaultDepth(pDisplay, screen));
        attributes.closeness = 40000;
        // libXpm reads only the attributes whose bits are set here, so a new attribute needs its
        // bit too.
        attributes.valuemask = XpmColormap | XpmDepth | XpmCloseness;
        result = XpmCreateImageFromData(pDisplay, ppData, &pXImage, nullptr, &attributes);
    }
    if (result != XpmSuccess || !pXImage) {
        MVX_INFO_TRACE("XImageFromXpmData() failed");
        return nullptr;
    }
    MVX_INFO_TRACE("XImageFromXpmData() pXImage = " << static_cast<const void*>(pXImage) << ", width = "
                                                     << pXImage->width << ", height = " << pXImage->height);
    return pXImage;
}

uint32_t GetTickCount()
{
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        XTrace(0, "GetTickCount() gettimeofday failed!");
        return 0;
    }
    // Unsigned arithmetic makes the wrap well defined: 4294968 s gives 704 plus the milliseconds.
    return static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
}

void XTrace(int, const char* format, ...)
{
    if (!format)
        return;
    char text[2048];
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(text, sizeof(text) - 1, format, args);
    va_end(args);
    if (written < 0)
        return;
    // A longer message is cut so that the line feed still fits.
    const size_t length = strnlen(text, sizeof(text) - 2);
    // written may exceed the buffer, so the index comes from the text itself: a 3000-character
    // message keeps 2046, with the line feed at 2046 and the NUL at 2047.
    text[length] = '\n';
    text[length + 1] = '\0';
    MVX_INFO_TRACE(text);
}

size_t lstrcpy_n(char* pTarget, const char* pSource, size_t nSize)
{
    if (!pSource)
        pSource = "";
    const size_t length = strlen(pSource);
    if (pTarget && nSize != 0) {
        // nSize is not 0 here, so nSize - 1 cannot wrap. "hello" into 4 bytes stores "hel" and
        // returns 5; a result of nSize or more means the text was cut.
        const size_t copied = length < nSize - 1 ? length : nSize - 1;
        memcpy(pTarget, pSource, copied);
        pTarget[copied] = '\0';
    }
    return length;
}

size_t lstrcat_n(char* pTarget, const char* pSource, size_t nSize)
{
    const size_t used = pTarget ? strnlen(pTarget, nSize) : 0;
    // No NUL within nSize bytes leaves no room to append, so the target stays untouched. Otherwise
    // "cde" appended to "ab" in 4 bytes gives "abc" and returns 5.
    if (used == nSize)
        return nSize + (pSource ? strlen(pSource) : 0);
    return used + lstrcpy_n(pTarget + used, pSource, nSize - used);
}

void itoa(int value, char* pText)
{
    // The longest text, "-2147483648", takes 11 characters plus the NUL.
    if (pText)
        snprintf(pText, 12, "%d", value);
}

void swap(uint8_t* pA, uint8_t* pB)
{
    if (pA && pB) {
        const uint8_t b = *pA;
        *pA = *pB;
        *pB = b;
    }
}
