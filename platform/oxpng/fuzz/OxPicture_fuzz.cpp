// Outside bytes through the picture decoder, every GIF frame composed.
#include "platform/oxpng/OxPicture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OxPicture pic;
    if (OxDecodePicture(data, size, &pic, true) == kOxPictureOk) {
        for (const OxPictureFrame& f : pic.frames)
            if (f.argb.size() != size_t(pic.width) * size_t(pic.height))
                __builtin_trap();
    }
    return 0;
}
