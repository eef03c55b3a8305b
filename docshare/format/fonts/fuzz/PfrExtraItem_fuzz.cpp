// Extra items, a bitmap size table with its tables and glyph bytes, from
// arbitrary bytes; whatever reads is written back.
#include "docshare/format/fonts/PfrExtraItem.h"

#include <cstddef>
#include <cstdint>

// Each item class is handed the same input from its first byte, and a class whose read returns 0
// appends what it holds to one shared buffer. The bitmap size table comes last, because its tables
// and glyph bytes are read from where its own record ended.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    const uint32_t n = static_cast<uint32_t>(size);
    uint32_t nRead = 0, nWritten = 0;
    CEnhanceBuf out(64, 64);
    CExtraItem e;
    if (e.ReadBlockExtraItem(data, n, nRead) == 0)
        e.WriteBlockExtraItem(out, nWritten);
    CPhysicalSubExtraItemType2 a;
    CPhysicalSubExtraItemType3 b;
    CPhysicalSubExtraItemType4 c;
    CPhysicalSubExtraItemType5 d;
    if (a.ReadSubExtraItem(data, n, nRead) == 0)
        a.WriteSubExtraItem(out, nWritten);
    if (b.ReadSubExtraItem(data, n, nRead) == 0)
        b.WriteSubExtraItem(out, nWritten);
    if (c.ReadSubExtraItem(data, n, nRead) == 0)
        c.WriteSubExtraItem(out, nWritten);
    if (d.ReadSubExtraItem(data, n, nRead) == 0)
        d.WriteSubExtraItem(out, nWritten);
    CSimpleCharExtraItemType1 s;
    if (s.ReadSimpleCharExtraItem(data, n, nRead) == 0)
        s.WriteSimpleCharExtraItem(out, nWritten);
    CPhysicalSubExtraItemType1 t;
    // The bound keeps the pointer within the input and n - nRead from wrapping round to a huge
    // length.
    if (t.ReadSubExtraItem(data, n, nRead) == 0 && nRead <= n) {
        uint32_t nTables = 0;
        // Glyph bytes are tried only after the tables read, from the same start, with nTables
        // passed on.
        if (t.ReadBmpCharTable(data + nRead, n - nRead, nTables) == 0)
            t.ReadBmpGlyphData(data + nRead, n - nRead, nTables);
        t.WriteSubExtraItem(out, nullptr, nWritten);
        t.WriteBmpCharTable(out, nullptr, nWritten);
        // The buffer already holds the earlier items, so its count here is not zero-based for this
        // table.
        t.WriteBmpGlyphData(out, out.GetCount(), nullptr, nWritten);
    }
    return 0;
}
