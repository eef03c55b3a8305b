// Parsing of the side files' decimal numbers with saturation instead of the
// undefined overflow of the C conversions.
#include "tools/converter/TextNumber.h"

#include <cctype>

namespace rvntool {

namespace {

// Any magnitude above this is out of every range the callers want.
constexpr uint64_t kSaturated = uint64_t(1) << 40;

struct CParsed
{
    bool bNegative = false;
    bool bAny = false;
    uint64_t magnitude = 0;
    const char* end = nullptr;
};

CParsed Parse(const char* text)
{
    CParsed r;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' || *p == '-') {
        r.bNegative = (*p == '-');
        ++p;
    }
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        r.bAny = true;
        if (r.magnitude < kSaturated)
            r.magnitude = r.magnitude * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    // Without a digit nothing counts as taken, as with the C conversions.
    r.end = r.bAny ? p : text;
    return r;
}

}  // namespace

int32_t ReadInt32(const char* text, const char** end)
{
    const CParsed r = Parse(text);
    if (end)
        *end = r.end;
    if (r.bNegative)
        return r.magnitude > uint64_t(INT32_MAX) + 1 ? INT32_MIN
                                                     : static_cast<int32_t>(-static_cast<int64_t>(r.magnitude));
    return r.magnitude > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(r.magnitude);
}

uint32_t ReadUint32(const char* text, const char** end, bool* any)
{
    const CParsed r = Parse(text);
    if (end)
        *end = r.end;
    if (any)
        *any = r.bAny;
    if (r.magnitude > UINT32_MAX)
        return UINT32_MAX;
    const uint32_t value = static_cast<uint32_t>(r.magnitude);
    return r.bNegative ? static_cast<uint32_t>(0u - value) : value;
}

uint32_t ReadDigits(const char* text, size_t most)
{
    uint32_t value = 0;
    for (size_t i = 0; i < most && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return value;
}

}  // namespace rvntool
