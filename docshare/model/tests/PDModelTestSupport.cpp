// The gtest side of the model's test helpers (see PDModelDoubles.h).
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <gtest/gtest.h>

// The record is handed out before the reading, so the caller can look at it even when null comes
// back. A null only notes a failure and the test goes on, so the caller must check the pointer.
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

CPDObjectTable* PDTestFontDescTable(CPDDocument& oDoc, uint32_t nSet, uint16_t nID, DWORD dwIDBits, uint16_t nCode)
{
    auto* pTable = new CPDObjectTable;
    pTable->SetDocument(&oDoc);
    pTable->SetObjectSet(nSet);
    pTable->SetObjectTableID(nID);
    auto* pDesc = new CPDFontDesc;
    pDesc->SetPDDocument(&oDoc);
    CPDWordArray a;
    a.Add(nCode);
    pDesc->AddSubset(a);
    // The table's index sits from bit 18 up and the object's number below it: index 2 with no
    // extra bits gives 0x80001.
    pDesc->SetObjectID(dwIDBits | (DWORD(nID) << 18) | 1);
    pTable->AddObject(pDesc);
    return pTable;
}

void PDTestExpectSelectedBy32Characters(CFFSpace* pSpace, const std::wstring& face, int16_t nHeight)
{
    ASSERT_NE(pSpace, nullptr);
    FFFontDesc_t want = {};
    want.height = nHeight;
    want.weight = 400;
    want.fXFactor = want.fYFactor = 1.0;
    // copy adds no terminator, and the face needs at least 32 characters: with a shorter one both
    // searches below would ask for the same name.
    face.copy(want.faceName, 32);
    EXPECT_NE(pSpace->FFFindFont(&want), FF_NO_FONT) << "selected with the 32 characters";
    want.faceName[31] = 0;
    EXPECT_EQ(pSpace->FFFindFont(&want), FF_NO_FONT) << "not with the first 31";
}
