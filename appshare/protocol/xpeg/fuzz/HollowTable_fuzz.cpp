// Fuzzes the hollow-table record reader; the first two bytes give the grid.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appshare/protocol/xpeg/XpegHollowTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size - 2 > kXpegHtMaxRecord)
        return 0;
    unsigned cols = 1 + data[0] % 128, rows = 1 + data[1] % 96;
    std::vector<uint8_t> table(size_t(cols) * rows);
    tagparameters p;
    xpeght_init_params(&p);
    unsigned count = 0;
    xpeght_decode(&p, data + 2, unsigned(size - 2), cols * 8, rows * 8, table.data(), &count);
    if (count != table.size())
        __builtin_trap();
    for (uint8_t v : table)
        if (v > 1)
            __builtin_trap();
    // What the writer makes of it reads back the same.
    tagparameters w;
    xpeght_init_params(&w);
    unsigned len = 0;
    const uint8_t* rec = xpeght_encode(&w, table.data(), cols * 8, rows * 8, &len);
    std::vector<uint8_t> back(table.size());
    tagparameters r;
    xpeght_init_params(&r);
    xpeght_decode(&r, rec, len, cols * 8, rows * 8, back.data(), &count);
    if (back != table)
        __builtin_trap();
    return 0;
}
