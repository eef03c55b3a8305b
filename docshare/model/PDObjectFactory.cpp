// The object factory: a new, empty object of the class that a record's class
// code names, bound to the document; shapes are chosen by the shape type and
// autoshape type at the start of their body. Codes without a class become
// placeholders that carry their record through unchanged.
#include "docshare/model/PDObjectFactory.h"

#include "docshare/format/PDFormatObjects.h"
#include "docshare/format/data/PDDataObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/model/PDLargeObject.h"
#include "docshare/model/PDPath.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDTags.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDObjectMakers.h"

#include <new>

namespace {

// Source documents of the newer presentation format have versions above this.
constexpr uint8_t kLastClassicSourceVersion = 99;
// A shape type no class has.
constexpr uint8_t kNoShapeType = 0xFF;

bool InRange(int v, int nLow, int nHigh)
{
    return v >= nLow && v <= nHigh;
}

bool IsBoxedAutoShape(uint8_t n)
{
    return n == 1 || n == 4 || n == 8 || n == 9 || n == 12 || n == 21 || n == 22 || n == 42 || InRange(n, 61, 90) ||
           n == 92;
}

bool IsPlainAutoShape(uint8_t n)
{
    return n == 2 || n == 3 || InRange(n, 5, 7) || n == 10 || n == 11 || InRange(n, 13, 20) || InRange(n, 23, 41) ||
           InRange(n, 43, 60) || n == 91 || InRange(n, 93, 137) || InRange(n, 224, 228);
}

// The shape class of a shape and autoshape type, or null where the table has
// no class. bBoxed42 tells whether autoshape type 42 is a boxed shape.
CPDIDObject* NewShape(uint8_t nShapeType, uint8_t nAutoShapeType, bool bBoxed42)
{
    switch (nShapeType) {
    case PD_SHAPE_GENERAL:
        return new (std::nothrow) CPDShapeGeneral;
    case PD_SHAPE_PICTURE:
        return new (std::nothrow) CPDShapePicture;
    case PD_SHAPE_MEDIA:
        return new (std::nothrow) CPDShapeMedia;
    case PD_SHAPE_AUTOSHAPE:
        if (nAutoShapeType == 42 && !bBoxed42)
            return new (std::nothrow) CPDShapeAutoShape;
        if (IsBoxedAutoShape(nAutoShapeType))
            return new (std::nothrow) CPDShapeAutoBoxedShape;
        if (IsPlainAutoShape(nAutoShapeType))
            return new (std::nothrow) CPDShapeAutoShape;
        if (nAutoShapeType == 201)
            return new (std::nothrow) CPDShapeAutoPolyline;
        if (nAutoShapeType == 202 || nAutoShapeType == 203)
            return new (std::nothrow) CPDShapeAutoFreeform;
        return nullptr;
    default:
        return nullptr;
    }
}

CPDIDObject* ShapeOrPlaceholder(uint8_t nShapeType, uint8_t nAutoShapeType, bool bBoxed42)
{
    if (CPDIDObject* pShape = NewShape(nShapeType, nAutoShapeType, bBoxed42))
        return pShape;
    return new (std::nothrow) CPDUnknownObject;
}

// Codes whose record yields no object at all.
bool IsNoObjectCode(uint16_t nCode)
{
    return nCode == 13 || InRange(nCode, 44, 46) || nCode == 49 || nCode == 94 || nCode == 95;
}

// The class of a code of the table other than the shapes and the group (the
// animation engine's from its makers); null for a code without a class.
CPDIDObject* NewTableObject(uint16_t nCode, IPDObjectMakers* pMakers)
{
    switch (nCode) {
    case 0: return new (std::nothrow) CPDNullObject;
    case 1: return new (std::nothrow) CPDPath;
    case 2: return new (std::nothrow) CPDPattern;
    case 3: return new (std::nothrow) CPDBitmapBlt;
    case 4: return new (std::nothrow) CPDRegionDraw;
    case 5: return new (std::nothrow) CPDText;
    case 6: return new (std::nothrow) CPDClip;
    case 7: return new (std::nothrow) CPDAlphaBlend;
    case 8: return new (std::nothrow) CPDVectorDraw;
    case 9: return new (std::nothrow) CPDRegionDraw2;
    case 10: return new (std::nothrow) CPDClipDraw;
    case 11: return new (std::nothrow) CPDGraphicsMode;
    case 12: return new (std::nothrow) CPDBitmapDraw;
    case 32: return new (std::nothrow) CPDPen;
    case 33: return new (std::nothrow) CPDBrush;
    case 34: return new (std::nothrow) CPDBitmap;
    case 35: return new (std::nothrow) CPDRegion;
    case 36: return new (std::nothrow) CPDFontDescriptor;
    case 37: return new (std::nothrow) CPDFont;
    case 38: return new (std::nothrow) CPDFontDesc;
    case 39: return new (std::nothrow) CPDBrush2;
    case 40: return new (std::nothrow) CPDPen2;
    case 41: return new (std::nothrow) CPDVector;
    case 42: return new (std::nothrow) CPDRegion2;
    case 43: return new (std::nothrow) CPDBitmap2;
    case 48: return new (std::nothrow) CPDStringObject;
    case 50: return new (std::nothrow) CPDMatrix;
    case 64: return new (std::nothrow) CPDAnnotLine;
    case 65: return new (std::nothrow) CPDAnnotRect;
    case 66: return new (std::nothrow) CPDAnnotEllipse;
    case 67: return new (std::nothrow) CPDAnnotCheckMark;
    case 68: return new (std::nothrow) CPDAnnotXCheckMark;
    case 69: return new (std::nothrow) CPDAnnotFreeHand;
    case 70: return new (std::nothrow) CPDAnnotHilight;
    case 71: return new (std::nothrow) CPDAnnotText;
    case 82: return new (std::nothrow) CPDFillFormat;
    case 83: return new (std::nothrow) CPDStrokeLineFormat;
    case 84: return new (std::nothrow) CPDActionSettings;
    case 85: return new (std::nothrow) CPDAnimationSettings;
    case 86: return new (std::nothrow) CPDShadowFormat;
    case 87: return new (std::nothrow) CPDThreeDFormat;
    case 88: return new (std::nothrow) CPDSound;
    case 89: return new (std::nothrow) CPDVideo;
    case 90: return new (std::nothrow) CPDTextBox;
    case 91: return new (std::nothrow) CPDRuler;
    case 92: return new (std::nothrow) CPDParagraph;
    case 98: return new (std::nothrow) CPDTags;
    case PD_OBJ_LARGE: return new (std::nothrow) CPDLargeObject;
    default: break;
    }
    return pMakers ? pMakers->MakeObject(nCode) : nullptr;
}

// The autoshape type of a shape record at the position: the byte behind the
// record's header and the shape core. 0 when the record ends before it.
uint8_t PeekAutoShapeType(CPDArchive& ar, CPDDoc& oDoc, uint8_t nReadPolicy)
{
    CPDObjectHeader oHeader;
    const int nHeader = CPDObjectHeader::IsEarlyLayout(oDoc, nReadPolicy)
                            ? oHeader.ReadHeader_Early(ar)
                            : oHeader.ReadObjHeaderFromArchive(ar, oDoc, PD_POLICY_CURRENT);
    if (nHeader == 0 || ar.Remaining() < PD_SHAPE_CORE_SIZE + 1)
        return 0;
    ar.Seek(PDSEEK_CUR, static_cast<int32_t>(PD_SHAPE_CORE_SIZE));
    uint8_t nAutoShapeType = 0;
    ar >> nAutoShapeType;
    return nAutoShapeType;
}

}  // namespace

CPDIDObject* CPDObjectFactory::CreateShapeObject(uint8_t nShapeType, uint8_t nAutoSHapeType)
{
    return ShapeOrPlaceholder(nShapeType, nAutoSHapeType, true);
}

CPDIDObject* CPDObjectFactory::CreatePptxShapeObject(uint8_t nShapeType, uint8_t nAutoSHapeType)
{
    return ShapeOrPlaceholder(nShapeType, nAutoSHapeType, false);
}

CPDIDObject* CPDObjectFactory::CreateIDObject(CPDDocument& oDoc, uint16_t nObjectType, uint8_t nShapeType,
                                         uint8_t nAutoShapeType, CPDWbPage*)
{
    CPDIDObject* pObject = nullptr;
    if (nObjectType == PD_OBJ_SHAPE) {
        pObject = oDoc.GetOriginalDocVersion() <= kLastClassicSourceVersion
                      ? CreateShapeObject(nShapeType, nAutoShapeType)
                      : CreatePptxShapeObject(nShapeType, nAutoShapeType);
    } else if (nObjectType == PD_OBJ_SHAPE_GROUP) {
        auto* pGroup = new (std::nothrow) CPDShapeGroup;
        // The quick-start document's groups show tool tips from the start.
        if (pGroup && oDoc.GetDocID() == PD_QUICKSTART_DOC_ID)
            pGroup->InitTooltip();
        pObject = pGroup;
    } else if (IsNoObjectCode(nObjectType)) {
        return nullptr;
    } else {
        // A document read before any viewer holds it (a stored one, a copy)
        // still gets the animation engine's classes through the module's
        // application.
        IPDApp* pApp = oDoc.GetApp() ? oDoc.GetApp() : PDModuleApp();
        pObject = NewTableObject(nObjectType, pApp ? pApp->GetObjectMakers() : nullptr);
        if (!pObject)
            pObject = new (std::nothrow) CPDUnknownObject;
    }
    if (pObject)
        pObject->SetPDDocument(&oDoc);
    return pObject;
}

CPDIDObject* CPDDocument::CreateTextObject()
{
    return new (std::nothrow) CPDText;
}

CPDIDObject* CPDDocument::CreateObjectFromArchive(CPDArchive& arFile, uint8_t nReadPolicy, IPDPageContext* pPage)
{
    return CPDObjectFactory::CreateObject(arFile, *this, nReadPolicy, PDModelPage(pPage));
}

CPDIDObject* CPDObjectFactory::CreateObject(CPDArchive& arFile, CPDDocument& oDoc, uint8_t nReadPolicy, CPDWbPage* pPage)
{
    const int32_t nStart = arFile.Tell();
    const uint16_t nType = CPDObjectHeader::GetObjectTypeFromArchive(arFile, oDoc, nReadPolicy);
    uint8_t nShapeType = 0;
    uint8_t nAutoShapeType = 0;
    if (nType == PD_OBJ_SHAPE) {
        // A record too short for the shape core cannot be any shape: it is
        // carried unchanged, and bytes behind it never choose its class.
        CPDObjectHeader oHeader;
        const int nHeader = oHeader.ReadObjHeaderFromArchive(arFile, oDoc, nReadPolicy);
        const uint32_t nSize = oHeader.Get_ObjectSize();
        const uint32_t nBody = nHeader > 0 && nSize > static_cast<uint32_t>(nHeader) ? nSize - nHeader : 0;
        nShapeType = kNoShapeType;
        if (nBody >= PD_SHAPE_CORE_SIZE && arFile.Remaining() >= 1)
            arFile >> nShapeType;
        if (nShapeType == PD_SHAPE_AUTOSHAPE && nBody < PD_SHAPE_CORE_SIZE + 1)
            nShapeType = kNoShapeType;
        if (nShapeType == PD_SHAPE_AUTOSHAPE) {
            arFile.Seek(PDSEEK_BEGIN, nStart);
            nAutoShapeType = PeekAutoShapeType(arFile, oDoc, nReadPolicy);
        }
        arFile.Seek(PDSEEK_BEGIN, nStart);
    }
    return CreateIDObject(oDoc, nType, nShapeType, nAutoShapeType, pPage);
}

CPDObject* CPDObjectFactory::CreateObject(uint8_t ObjectType, uint8_t ShapeType, uint8_t AutoShapeType)
{
    const bool bKnown = InRange(ObjectType, 1, 6) || InRange(ObjectType, 32, 38) || ObjectType == 48 ||
                        InRange(ObjectType, 64, 71) || InRange(ObjectType, 82, 92);
    if (ObjectType == PD_OBJ_SHAPE_GROUP)
        return new (std::nothrow) CPDShapeGroup;
    // Autoshape types past the freeforms make no shape here, whatever the
    // shape type.
    if (ObjectType == PD_OBJ_SHAPE)
        return AutoShapeType > 203 ? nullptr : NewShape(ShapeType, AutoShapeType, true);
    return bKnown ? NewTableObject(ObjectType, nullptr) : nullptr;
}

// The identified object's own names for the factory: the object layer
// declares them, the model, which has the classes, defines them here.
CPDIDObject* CPDIDObject::CreateIDObject(CPDDocument& oDoc, const unsigned short nObjectType,
                                         const unsigned char nShapeType, const unsigned char nAutoShapeType,
                                         CPDWbPage* pPage)
{
    return CPDObjectFactory::CreateIDObject(oDoc, nObjectType, nShapeType, nAutoShapeType, pPage);
}

CPDIDObject* CPDIDObject::CreateObject(CPDArchive& arFile, CPDDocument& oDoc, const unsigned char nReadPolicy,
                                       CPDWbPage* pPage)
{
    return CPDObjectFactory::CreateObject(arFile, oDoc, nReadPolicy, pPage);
}

CPDIDObject* CPDIDObject::CreateShapeObject(const unsigned char nShapeType, const unsigned char nAutoSHapeType)
{
    return CPDObjectFactory::CreateShapeObject(nShapeType, nAutoSHapeType);
}

CPDIDObject* CPDIDObject::CreatePptxShapeObject(const unsigned char nShapeType, const unsigned char nAutoSHapeType)
{
    return CPDObjectFactory::CreatePptxShapeObject(nShapeType, nAutoSHapeType);
}
