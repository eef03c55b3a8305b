// Fuzzes the chunked decoder: a body decoded whole and the same body cut into
// pieces must give the same verdict, content, end and count of bytes taken.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "session/http/CmHttpChunkedDecoder.h"

namespace {

struct Outcome
{
    bool ok = true;
    CCmString content;
    DWORD read = 0;
    bool eof = false;
};

Outcome Decode(const char* aBody, size_t aLen, size_t aPiece, bool aEvery)
{
    CCmHttpChunkedDecoder decoder;
    Outcome out;
    for (size_t pos = 0; pos < aLen && out.ok; pos += aPiece) {
        const DWORD len = static_cast<DWORD>(aPiece < aLen - pos ? aPiece : aLen - pos);
        DWORD read = 0;
        if (aEvery) {
            std::vector<CCmString> chunks;
            out.ok = decoder.HandleEveryChunkedContent(aBody + pos, len, chunks, read);
            for (const CCmString& chunk : chunks)
                out.content += chunk;
        }
        else {
            out.ok = decoder.HandleChunkedContent(aBody + pos, len, out.content, read);
        }
        out.read += read;
    }
    out.eof = decoder.ReachedEOF();
    return out;
}

}  // namespace

// Input: the piece size (1 byte), then the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const size_t len = size - 1;
    const Outcome whole = Decode(body, len, len ? len : 1, false);
    const Outcome pieces = Decode(body, len, data[0] % 16 + 1, data[0] & 0x80);
    if (whole.ok != pieces.ok || whole.content != pieces.content || whole.eof != pieces.eof)
        __builtin_trap();
    if (whole.ok && whole.read != pieces.read)
        __builtin_trap();
    return 0;
}
