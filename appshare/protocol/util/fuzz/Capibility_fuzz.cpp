// Capability records: wire bytes of any length to the native form and back,
// and native bytes of any length to the wire form.
#include "appshare/protocol/util/Capibility.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace appshare;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    const int32_t lSize = int32_t(size);
    int32_t nativeSize = 0;
    std::unique_ptr<uint8_t[]> native(CreateNativeCapibility(input.data(), lSize, &nativeSize));
    if (native) {
        // The records decoded must encode to the bytes they came from.
        int32_t wireSize = 0;
        std::unique_ptr<uint8_t[]> wire(CreateTShareCapibility(native.get(), nativeSize, &wireSize));
        if (!wire || wireSize > lSize || std::memcmp(wire.get(), input.data(), size_t(wireSize)) != 0)
            std::abort();
    }
    int32_t wireSize = 0;
    std::unique_ptr<uint8_t[]> wire(CreateTShareCapibility(input.data(), lSize, &wireSize));
    if (wire && (wireSize < 0 || wireSize > lSize))
        std::abort();
    return 0;
}
