// Course-material list messages of any bytes: a message taken holds names of
// at most 259 bytes; one refused leaves the earlier list as it was.
#include "docshare/viewer/DvApp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kEarlier[] = {1, 0, 0, 0, 5, 0, 0, 0, 'x', '.', 'd', 'v', 'd'};
    std::vector<uint8_t> bytes(data, data + size);
    CDvApp app;
    if (app.SetCourseMaterials(kEarlier, sizeof(kEarlier)) != 1)
        abort();
    const int nTaken = app.SetCourseMaterials(bytes.data(), uint32_t(bytes.size()));
    if (nTaken == 0) {
        if (app.GetCourseMaterialSize() != 1 || std::strcmp(app.GetCourseMaterialName(0), "x.dvd") != 0)
            abort();
        return 0;
    }
    if (size < 4 || uint32_t(app.GetCourseMaterialSize()) != (uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                                              uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24))
        abort();
    for (int i = 0; i < app.GetCourseMaterialSize(); ++i)
        if (std::strlen(app.GetCourseMaterialName(i)) > 259)
            abort();
    return 0;
}
