// Course-material list messages of any bytes: a message taken holds names of
// at most 259 bytes; one refused has dropped the earlier list (an empty
// message leaves it).
#include "docshare/viewer/DvApp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kEarlier[] = {1, 0, 0, 0, 5, 0, 0, 0, 'x', '.', 'd', 'v', 'd'};
    std::vector<uint8_t> bytes(data, data + size);
    CDvApp app{0};
    if (app.SetCourseMaterials(kEarlier, sizeof(kEarlier)) != 1)
        abort();
    const int nTaken = app.SetCourseMaterials(bytes.data(), uint32_t(bytes.size()));
    if (nTaken == 0) {
        // Refused: an empty message leaves the earlier list, any other went
        // before it was read.
        if (app.GetCourseMaterialSize() != (size == 0 ? 1 : 0))
            abort();
        if (size == 0 && std::strcmp(app.GetCourseMaterialName(0), "x.dvd") != 0)
            abort();
        return 0;
    }
    // A count cut short is what its bytes give.
    uint32_t nCount = 0;
    for (size_t i = 0; i < 4 && i < size; ++i)
        nCount |= uint32_t(data[i]) << (8 * i);
    if (uint32_t(app.GetCourseMaterialSize()) != nCount)
        abort();
    for (int i = 0; i < app.GetCourseMaterialSize(); ++i)
        if (std::strlen(app.GetCourseMaterialName(i)) > 259)
            abort();
    return 0;
}
