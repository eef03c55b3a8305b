// The formula, motion-path and colour readers on arbitrary text: the first
// byte picks the reader and the force flag; nothing may crash or leak.
#include "docshare/format/PDFormulaParser.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Treats the first byte as options and the rest as text, and hands that text to one reader of a
// fresh parser set up with fixed slide and shape numbers, so only the input varies. Byte 0x30 is
// 48, and 48 % 3 = 0 picks the formula reader with a parameter list and the force flag; 0x31 picks
// the path reader. Output that breaks a reader's rules ends in abort().
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no option byte to read.
    if (size < 1 || size > 512)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CPDFormulaParser p;
    p.SetPPTInfo(100, 50, 8, 6, 200, 60, 30, 40, 1000, 750, 5, 7);
    p.SetBaseUnit(20, 1);
    switch (data[0] % 3) {
    case 0: {
        uint8_t flag = 0;
        tagPDFormulaPara para = {0, 0, nullptr, nullptr};
        p.ParseXYFormula(text.c_str(), flag, (data[0] & 0x10) ? &para : nullptr, 1, (data[0] & 0x20) ? 1 : 0);
        if (flag > 1 || para.nParaNum > para.nBuffer)
            abort();
        PDFreeMem(para.pParaList);
        PDFreeMem(para.pWithBaseUnit);
        break;
    }
    case 1: {
        uint16_t n = 0;
        tagPDPoint16* pPoints = nullptr;
        uint8_t* pTypes = nullptr;
        const bool ok = p.ParseVMLPath(text.c_str(), n, pPoints, pTypes);
        // A refused path must leave the caller nothing to count or free.
        if (!ok && (n != 0 || pPoints || pTypes))
            abort();
        PDFreeMem(pPoints);
        PDFreeMem(pTypes);
        break;
    }
    default:
        p.ParseColorString(text.c_str());
        break;
    }
    return 0;
}
