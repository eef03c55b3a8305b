// The gtest side of the model's test helpers (see PDModelDoubles.h).
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

CPDIDObject* PDTestReadBack(CPDDocument& oDoc, CPDIDObject& oObject, uint8_t nPolicy, std::vector<uint8_t>* pRecord)
{
    oObject.SetPDDocument(&oDoc);
    const std::vector<uint8_t> record = PDTestWriteObject(oObject, nPolicy);
    if (pRecord)
        *pRecord = record;
    CPDIDObject* p = PDTestReadObject(oDoc, record, nPolicy);
    EXPECT_NE(p, nullptr);
    if (p) {
        EXPECT_EQ(PDTestWriteObject(*p, nPolicy), record);
    }
    return p;
}
