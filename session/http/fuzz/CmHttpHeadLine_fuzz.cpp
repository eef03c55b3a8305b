// Fuzzes the head-line parsers: the input's lines go to a response head and,
// from the same first line on, to a request head; both are then written out.
#include <cstddef>
#include <cstdint>

#include "session/http/CmHttpHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CCmString text(reinterpret_cast<const char*>(data), size);
    CCmHttpResponseHead response;
    CCmHttpRequestHead request;
    BOOL bResponse = TRUE;
    BOOL bRequest = TRUE;
    size_t pos = 0;
    while (pos <= text.size() && (bResponse || bRequest)) {
        size_t end = text.find('\n', pos);
        if (end == CCmString::npos)
            end = text.size();
        const CCmString line = text.substr(pos, end - pos);
        if (bResponse && !response.HaveAllHeaders())
            bResponse = response.ParseLine(line);
        if (bRequest && !request.HaveAllHeaders())
            bRequest = request.ParseLine(line);
        pos = end + 1;
    }
    if (response.GetStatus() >= 0)
        response.Flatten();
    if (request.GetMethod().get())
        request.Flatten();
    response.GetContentLength();
    response.IsPersistent();
    return 0;
}
