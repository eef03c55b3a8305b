// The object factory: classes by code and by shape and autoshape type, the
// codes without an object, placeholders that carry their records through
// byte for byte, the older factory, and the large object.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/model/PDLargeObject.h"
#include "docshare/model/PDPath.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDText.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/PDObjectMakers.h"
#include "docshare/model/PDObjectFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A current-layout record of the code with a 1-byte size field, id 7 and the body.
Bytes Record(uint16_t nCode, const Bytes& body)
{
    const bool bWide = nCode > 255;
    const uint8_t nHeader = bWide ? 6 : 5;
    Bytes r = {nHeader, static_cast<uint8_t>(bWide ? 0x10 : 0x00), static_cast<uint8_t>(nCode)};
    if (bWide)
        r.push_back(static_cast<uint8_t>(nCode >> 8));
    r.push_back(static_cast<uint8_t>(nHeader + body.size()));
    r.push_back(7);
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// A shape body: the 24-byte core (shape type first), the autoshape type and
// a few bytes of the kind's own part.
Bytes ShapeBody(uint8_t nShapeType, uint8_t nAutoShapeType)
{
    Bytes body(24, 0x11);
    body[0] = nShapeType;
    body.push_back(nAutoShapeType);
    // An autoshape's adjustment count of 0, then bytes its reader leaves.
    for (uint8_t b : {0x00, 0x22, 0x23})
        body.push_back(b);
    return body;
}

class PDObjectFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { PDTestUseHome(); }
    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
};

TEST_F(PDObjectFactoryTest, ClassesByCode)
{
    struct Case {
        uint16_t code;
        const std::type_info& type;
    } const kCases[] = {
        {0, typeid(CPDNullObject)},        {1, typeid(CPDPath)},         {2, typeid(CPDPattern)},
        {3, typeid(CPDBitmapBlt)},         {4, typeid(CPDRegionDraw)},   {5, typeid(CPDText)},
        {6, typeid(CPDClip)},              {7, typeid(CPDAlphaBlend)},   {32, typeid(CPDPen)},
        {33, typeid(CPDBrush)},            {34, typeid(CPDBitmap)},      {35, typeid(CPDRegion)},
        {48, typeid(CPDStringObject)},     {80, typeid(CPDShapeGroup)},  {88, typeid(CPDSound)},
        {89, typeid(CPDVideo)},            {128, typeid(CPDUnknownObject)}, {139, typeid(CPDUnknownObject)},
        {191, typeid(CPDLargeObject)},     {14, typeid(CPDUnknownObject)}, {72, typeid(CPDUnknownObject)},
        {253, typeid(CPDUnknownObject)},   {300, typeid(CPDUnknownObject)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateIDObject(*m_pDoc, c.code, 0, 0, nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(typeid(*p), c.type);
        EXPECT_EQ(p->GetPDDocument(), m_pDoc.get());
        EXPECT_EQ(p->GetObjectType(), c.type == typeid(CPDUnknownObject) ? 254 : c.code);
        EXPECT_EQ(p->IsUnknownObject(), c.type == typeid(CPDUnknownObject));
    }
    for (uint16_t code : {13, 44, 45, 46, 49, 94, 95})
        EXPECT_EQ(CPDObjectFactory::CreateIDObject(*m_pDoc, code, 0, 0, nullptr), nullptr) << code;
}

// A higher layer's class reaches the factory through the makers the
// document's application lends, or the module's application for a document
// without one, for codes the model has no class for; the model's own classes
// stay its own, and without the application's makers the code is a
// placeholder.
TEST_F(PDObjectFactoryTest, TheApplicationsMakersServeCodesWithoutAClass)
{
    struct Registered : CPDCarriedObject {};
    struct Makers : IPDObjectMakers {
        CPDIDObject* MakeObject(uint16_t nType) override
        {
            return nType == 130 || nType == 48 ? new Registered : nullptr;
        }
        IPDEffectTimeLine* MakeEffectTimeLine() override { return nullptr; }
    } makers;
    PDAppDouble app;
    app.m_pObjectMakers = &makers;
    m_pDoc->SetApp(&app);
    std::unique_ptr<CPDIDObject> pRegistered(CPDObjectFactory::CreateIDObject(*m_pDoc, 130, 0, 0, nullptr));
    std::unique_ptr<CPDIDObject> pString(CPDObjectFactory::CreateIDObject(*m_pDoc, 48, 0, 0, nullptr));
    app.m_pObjectMakers = nullptr;
    std::unique_ptr<CPDIDObject> pWithout(CPDObjectFactory::CreateIDObject(*m_pDoc, 130, 0, 0, nullptr));
    m_pDoc->SetApp(nullptr);
    std::unique_ptr<CPDIDObject> pAfter(CPDObjectFactory::CreateIDObject(*m_pDoc, 130, 0, 0, nullptr));
    app.m_pObjectMakers = &makers;
    PDGlobal::SetApp(&app);
    std::unique_ptr<CPDIDObject> pModules(CPDObjectFactory::CreateIDObject(*m_pDoc, 130, 0, 0, nullptr));
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(typeid(*pModules), typeid(Registered));
    EXPECT_EQ(pModules->GetPDDocument(), m_pDoc.get());
    EXPECT_EQ(typeid(*pWithout), typeid(CPDUnknownObject));
    EXPECT_EQ(typeid(*pRegistered), typeid(Registered));
    EXPECT_EQ(pRegistered->GetPDDocument(), m_pDoc.get());
    EXPECT_EQ(typeid(*pString), typeid(CPDStringObject));
    EXPECT_EQ(typeid(*pAfter), typeid(CPDUnknownObject));
}

TEST_F(PDObjectFactoryTest, ShapeClassesByShapeAndAutoshapeType)
{
    struct Case {
        uint8_t shape;
        uint8_t autoShape;
        const std::type_info& type;
    } const kCases[] = {
        {0, 77, typeid(CPDShapeGeneral)},          {1, 1, typeid(CPDShapeAutoBoxedShape)},
        {1, 61, typeid(CPDShapeAutoBoxedShape)},   {1, 90, typeid(CPDShapeAutoBoxedShape)},
        {1, 2, typeid(CPDShapeAutoShape)},         {1, 137, typeid(CPDShapeAutoShape)},
        {1, 225, typeid(CPDShapeAutoShape)},       {1, 201, typeid(CPDShapeAutoPolyline)},
        {1, 202, typeid(CPDShapeAutoFreeform)},    {1, 203, typeid(CPDShapeAutoFreeform)},
        {1, 0, typeid(CPDUnknownObject)},          {1, 138, typeid(CPDUnknownObject)},
        {1, 229, typeid(CPDUnknownObject)},        {13, 0, typeid(CPDShapePicture)},
        {16, 0, typeid(CPDShapeMedia)},            {2, 0, typeid(CPDUnknownObject)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.shape) << "/" << int(c.autoShape));
        std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateIDObject(*m_pDoc, 81, c.shape, c.autoShape, nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(typeid(*p), c.type);
    }
}

TEST_F(PDObjectFactoryTest, AutoshapeTypeIsReadFromTheRecordInBothLayouts)
{
    // Autoshape 42 is a boxed shape in classic sources and a plain autoshape
    // in sources of the newer format.
    for (uint8_t nSource : {99, 100}) {
        SCOPED_TRACE(int(nSource));
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14, nSource));
        std::unique_ptr<CPDIDObject> p(PDTestReadObject(*pDoc, Record(81, ShapeBody(1, 42)), PD_POLICY_CURRENT));
        ASSERT_NE(p, nullptr);
        if (nSource == 99)
            EXPECT_EQ(typeid(*p), typeid(CPDShapeAutoBoxedShape));
        else
            EXPECT_EQ(typeid(*p), typeid(CPDShapeAutoShape));
    }
    // Early layout: type, flag, 1-byte size, 1-byte id.
    Bytes early = {81, 0x00, 0, 3};
    const Bytes body = ShapeBody(1, 201);
    early.insert(early.end(), body.begin(), body.end());
    early[2] = static_cast<uint8_t>(early.size());
    std::vector<uint8_t> copy(early);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(ar, *m_pDoc, PD_POLICY_EARLY, nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(typeid(*p), typeid(CPDShapeAutoPolyline));
    EXPECT_EQ(ar.Tell(), 0);
}

TEST_F(PDObjectFactoryTest, RecordsWithoutAClassOfTheirOwnRewriteByteIdentical)
{
    const Bytes body = {0x00, 0x01, 0xFE, 0x80, 0x7F, 0x42, 0x42, 0x00};
    struct Case {
        const char* name;
        Bytes record;
    } const kCases[] = {
        {"unknown 14", Record(14, body)},
        {"unknown 200", Record(200, body)},
        {"encrypted object", Record(253, body)},
        {"unknown 300", Record(300, body)},
        {"shape with an unknown autoshape type", Record(81, ShapeBody(1, 150))},
        // Too short for the shape core: no shape class can read it.
        {"shape shorter than its core", Record(81, Bytes(10, 0x01))},
        {"picture shape shorter than its core", Record(81, Bytes(10, 13))},
        {"empty shape", Record(81, {})},
        {"large object", Record(191, Bytes(40, 0x5A))},
        {"empty body", Record(14, {})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (uint8_t nPolicy : {PD_POLICY_DOCUMENT, PD_POLICY_CURRENT}) {
            std::unique_ptr<CPDIDObject> p(PDTestReadObject(*m_pDoc, c.record, nPolicy));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(PDTestWriteObject(*p, nPolicy), c.record);
        }
    }
    // Such records cannot travel in the early layout.
    std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateIDObject(*m_pDoc, 14, 0, 0, nullptr));
    EXPECT_TRUE(PDTestWriteObject(*p, PD_POLICY_EARLY).empty());
    const Bytes early = {14, 0x00, 4, 1};
    EXPECT_EQ(PDTestReadObject(*m_pDoc, early, PD_POLICY_EARLY), nullptr);
}

// A shape record too short for its core is read as it stands: the record
// after it starts where it ends.
TEST_F(PDObjectFactoryTest, AShortShapeRecordLeavesTheNextRecordInPlace)
{
    const Bytes shortPicture = Record(81, Bytes(10, 13));
    const Bytes next = Record(14, {0x42, 0x43});
    Bytes both(shortPicture);
    both.insert(both.end(), next.begin(), next.end());
    CPDMemArchive ar(both.data(), static_cast<DWORD>(both.size()), 0);
    for (const Bytes* pRecord : {&shortPicture, &next}) {
        std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(ar, *m_pDoc, PD_POLICY_CURRENT, nullptr));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(typeid(*p), typeid(CPDUnknownObject));
        ASSERT_TRUE(p->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
        EXPECT_EQ(PDTestWriteObject(*p, PD_POLICY_CURRENT), *pRecord);
    }
    EXPECT_EQ(ar.Tell(), int32_t(both.size()));
}

// The quick-start document's shape groups come with their tool tip, other
// documents' without.
TEST_F(PDObjectFactoryTest, QuickStartGroupsHaveATooltip)
{
    for (const DWORD dwDocID : {PD_QUICKSTART_DOC_ID, m_pDoc->GetDocID()}) {
        SCOPED_TRACE(dwDocID);
        m_pDoc->SetDocID(dwDocID);
        std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateIDObject(*m_pDoc, PD_OBJ_SHAPE_GROUP, 0, 0, nullptr));
        auto* pGroup = dynamic_cast<CPDShapeGroup*>(p.get());
        ASSERT_NE(nullptr, pGroup);
        EXPECT_EQ(dwDocID == PD_QUICKSTART_DOC_ID, pGroup->GetToolTip() != nullptr);
    }
}

TEST_F(PDObjectFactoryTest, CodeWithoutObjectGivesNullAndLeavesTheArchive)
{
    Bytes bytes = Record(13, {1, 2, 3});
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    EXPECT_EQ(CPDObjectFactory::CreateObject(ar, *m_pDoc, PD_POLICY_CURRENT, nullptr), nullptr);
    EXPECT_EQ(ar.Tell(), 0);
}

// The identified object's statics are the factory under the object layer's
// names: the same classes, the document bound, the archive left in place.
TEST_F(PDObjectFactoryTest, TheIdentifiedObjectsStaticsCreateWhatTheFactoryCreates)
{
    std::unique_ptr<CPDIDObject> pPath(CPDIDObject::CreateIDObject(*m_pDoc, 1, 0, 0, nullptr));
    EXPECT_NE(dynamic_cast<CPDPath*>(pPath.get()), nullptr);
    EXPECT_EQ(pPath->GetPDDocument(), m_pDoc.get());
    EXPECT_EQ(CPDIDObject::CreateIDObject(*m_pDoc, 13, 0, 0, nullptr), nullptr);
    Bytes bytes = Record(81, ShapeBody(1, 201));
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    std::unique_ptr<CPDIDObject> pRead(CPDIDObject::CreateObject(ar, *m_pDoc, PD_POLICY_CURRENT, nullptr));
    EXPECT_NE(dynamic_cast<CPDShapeAutoPolyline*>(pRead.get()), nullptr);
    EXPECT_EQ(ar.Tell(), 0);
    std::unique_ptr<CPDIDObject> pBoxed(CPDIDObject::CreateShapeObject(1, 42));
    std::unique_ptr<CPDIDObject> pPlain(CPDIDObject::CreatePptxShapeObject(1, 42));
    EXPECT_NE(dynamic_cast<CPDShapeAutoBoxedShape*>(pBoxed.get()), nullptr);
    EXPECT_EQ(typeid(*pPlain), typeid(CPDShapeAutoShape));
    EXPECT_EQ(pPlain->GetPDDocument(), nullptr);
}

TEST_F(PDObjectFactoryTest, OlderFactoryKnowsFewerCodesAndNoPlaceholders)
{
    std::unique_ptr<CPDObject> pPath(CPDObjectFactory::CreateObject(1, 0, 0));
    EXPECT_NE(dynamic_cast<CPDPath*>(pPath.get()), nullptr);
    std::unique_ptr<CPDObject> pSound(CPDObjectFactory::CreateObject(88, 0, 0));
    EXPECT_NE(dynamic_cast<CPDSound*>(pSound.get()), nullptr);
    std::unique_ptr<CPDObject> pShape(CPDObjectFactory::CreateObject(81, 1, 201));
    EXPECT_NE(dynamic_cast<CPDShapeAutoPolyline*>(pShape.get()), nullptr);
    for (uint8_t code : {0, 7, 12, 39, 50, 98, 128, 191, 14, 49})
        EXPECT_EQ(CPDObjectFactory::CreateObject(code, 0, 0), nullptr) << int(code);
    EXPECT_EQ(CPDObjectFactory::CreateObject(81, 1, 150), nullptr);
    EXPECT_EQ(CPDObjectFactory::CreateObject(81, 2, 0), nullptr);
    // Autoshape types above 203 give nothing for any shape type; the
    // general, picture and media shapes are made up to 203.
    for (uint8_t shape : {0, 1, 13, 16})
        for (uint8_t autoShape : {204, 225, 255})
            EXPECT_EQ(CPDObjectFactory::CreateObject(81, shape, autoShape), nullptr)
                << int(shape) << " " << int(autoShape);
    std::unique_ptr<CPDObject> pGeneral(CPDObjectFactory::CreateObject(81, 0, 203));
    std::unique_ptr<CPDObject> pPicture(CPDObjectFactory::CreateObject(81, 13, 0));
    std::unique_ptr<CPDObject> pMedia(CPDObjectFactory::CreateObject(81, 16, 203));
    EXPECT_NE(dynamic_cast<CPDShapeGeneral*>(pGeneral.get()), nullptr);
    EXPECT_NE(dynamic_cast<CPDShapePicture*>(pPicture.get()), nullptr);
    EXPECT_NE(dynamic_cast<CPDShapeMedia*>(pMedia.get()), nullptr);
}

TEST(PDLargeObject, TypeBitsAndComparison)
{
    CPDLargeObject o;
    o.SetStoreType(0x80);
    o.SetLargeObjectType(0x85);
    EXPECT_EQ(o.GetPDLargeObjectStru().LargeObjectType, 0x85);
    o.SetStoreType(0);
    EXPECT_EQ(o.GetPDLargeObjectStru().LargeObjectType, 0x05);
    EXPECT_EQ(o.GetLargeObjectType(), 0x05);
    PDLargeObject stru = {};
    stru.BufferSize = 100;
    o.SetPDLargeObjectStru(stru);
    EXPECT_EQ(o.GetSerializeSize(), 120u);
    EXPECT_EQ(o.GetObjectType(), 191);
    CPDLargeObject other;
    EXPECT_TRUE(o.Compare(&other));
    CPDClip clip;
    EXPECT_FALSE(o.Compare(&clip));
    EXPECT_FALSE(o.IsFileExist());
}

// An archive that counts the writes it is given.
class CCountingArchive : public CPDMemArchive {
public:
    DWORD Write(const unsigned char* lpData, DWORD dwLength) override
    {
        m_writes.push_back(dwLength);
        return CPDMemArchive::Write(lpData, dwLength);
    }
    std::vector<DWORD> m_writes;
};

// The copy goes from the source's position; only the bytes read are
// written, so a source read from its middle adds none of the chunk's stale
// bytes.
TEST(PDLargeObject, AppendFileCopiesInChunks)
{
    Bytes source(20000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    const struct {
        int32_t nStart;
        std::vector<DWORD> writes;
    } kCases[] = {{0, {16384, 3616}}, {10000, {10000, 0}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nStart);
        CPDMemArchive from(source.data(), static_cast<DWORD>(source.size()), 0);
        from.Seek(PDSEEK_BEGIN, c.nStart);
        CCountingArchive to;
        CPDLargeObject o;
        o.AppendFile(from, to);
        EXPECT_EQ(to.m_writes, c.writes);
        EXPECT_EQ(PDTestBytes(to), Bytes(source.begin() + c.nStart, source.end()));
    }
}

}  // namespace
