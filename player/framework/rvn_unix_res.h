// The built-in string table of every text the player shows, its resource
// loader shape, and the UTF-8 conversions of the framework.
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVString.h"

struct _strtable {
    uint32_t ID;
    const char* fmtstr;
};

constexpr int RVN_STRTABLE_SIZE = 196;
extern const _strtable g_strtable[RVN_STRTABLE_SIZE];

// The text of the first entry with the id, else the default entry's text;
// never null. Link addresses (1206, 1207, 1394, 1396) are settings: the
// environment variables RVN_LICENSES_URL, RVN_HELP_URL, RVN_TERMS_URL and
// RVN_PRIVACY_URL, "about:blank" when unset.
const char* LoadString(uint32_t nID);
// Copies the first min(length, nMax) bytes of the text and adds no
// terminator; nothing for a null buffer or a negative nMax.
void LoadString(uint32_t nID, char* lpszBuffer, int32_t nMax);

// A 24-hour clock hour (0 to 23) as the player shows it, on the 12-hour
// clock: hours past noon less 12, midnight 0 and noon 12; *pPm is set from
// noon on.
int RVNTwelveHour(int hour24, bool* pPm);

class CRVNResModule {
public:
    CRVNResModule() {}
    explicit CRVNResModule(const char*) {}
    explicit CRVNResModule(const TRVString&) {}
    virtual ~CRVNResModule() {}

    bool InitResource(const char*) { return true; }
    void ReleaseResource() {}
    // Copies the first min(length, nMax) bytes into out's own buffer (no
    // terminator added) when nMax is non-zero and out has a buffer; 0.
    int RVNLoadString(uint32_t nID, TRVString& out, int32_t nMax);
    bool RVNLoadBitmap(uint32_t, void**) { return true; }
    bool RVNLoadIcon(uint32_t, void**) { return true; }
    bool RVNLoadMenu(uint32_t, void**) { return true; }
};

// UTF-8 as ISO/IEC 10646 first defined it (one to six bytes, code points up
// to 31 bits) to and from 32-bit code points. Both return the units written
// before the terminating zero they add; with a null out they only count.
// Below zero: -1 no input or zero length; -2 to -6 a sequence of that many
// bytes that the input or the output cannot hold; -7 an invalid lead or
// continuation byte (decoding) or a value of 0x7FFFFFFF and above
// (encoding); -8 no room for the terminating zero.
int utf8_2_unicode(uint32_t* pOut, uint32_t dwCapacity, const char* lpszIn, uint32_t dwLength);
int unicode_2_utf8(char* lpszOut, uint32_t dwCapacity, const uint32_t* pIn, uint32_t dwCount);

// The text unchanged; the length is not used.
TRVString Utf82TRVString(const char* lpszText, uint32_t dwLength);
TRVString Ansi2TRVString(const char* lpszText, uint32_t dwLength);
