// Fuzzes the builder's response decoders, and the Transport and Range
// header readers on the same bytes (the first byte picks which).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/streaming/RtspClientMessage.h"
#include "session/streaming/RtspHeaders.h"

// Uses the first byte modulo 3 to pick a reader, so 7 picks the Transport one, and feeds it the
// remaining bytes. Broken agreements between results end in abort, which the fuzzer reports as a
// crash; the Range branch has no such check and just exercises parsing and encoding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const DWORD len = static_cast<DWORD>(size - 1);
    switch (data[0] % 3) {
    case 0: {
        if (len == 0)
            return 0;
        CRtspClientMessage builder("h", "t", 1);
        DWORD used = 0;
        const DWORD status = builder.DecodeResponse(text, len, used);
        std::string ping;
        DWORD usedPing = 0;
        // Both decoders must agree on status and bytes used for the same text. The ping decode
        // stands first because it fills usedPing, compared last.
        if (builder.DecodePingResponse(text, len, usedPing, ping) != status || used > len || usedPing != used)
            abort();
        break;
    }
    case 1: {
        const CharData range(text, len);
        for (TRANSPORT_TYPE type : {TRANS_UDP, TRANS_TCP}) {
            // A fresh parser per type makes the TCP pass start again at the first byte.
            CharDataParser parser(&range);
            CCmComAutoPtr<RtspTransportSpec> spec;
            RtspTransportHdr::ParseTransportHeader(parser, spec.ParaOut(), type);
            // Finding no spec is a valid outcome; one that is returned must suit the requested
            // type.
            if (spec.Get()) {
                if (!RtspTransportHdr::IsSuitableSpec(spec.Get(), type))
                    abort();
                spec->Encode();
            }
        }
        break;
    }
    default: {
        const CharData range(text, len);
        CharDataParser parser(&range);
        RtspRangeHdr hdr;
        hdr.ParseRangeHeader(parser);
        // Encodes whatever the parse left in the header, even after malformed input.
        hdr.Encode();
        break;
    }
    }
    return 0;
}
