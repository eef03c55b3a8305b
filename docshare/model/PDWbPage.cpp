// A page in memory: construction, header-derived properties and the object
// registry.
#include "docshare/model/PDWbPage.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDTextAnimParts.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDZpLayout.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr DWORD kFontDescType = 38;

bool IsKnownObjectSet(DWORD dwObjectSet)
{
    switch (dwObjectSet) {
    case PD_OBJSET_REUSED:
    case PD_OBJSET_VECTOR:
    case PD_OBJSET_FONTDESC:
    case PD_OBJSET_SHAPEGROUP:
    case PD_OBJSET_SHAPE:
    case PD_OBJSET_OTHER:
    case PD_OBJSET_EMBEDDED:
    case PD_OBJSET_SHARING:
    case PD_OBJSET_ANIMATION:
    case PD_OBJSET_NOTES:
        return true;
    default:
        return false;
    }
}

// The first object of the table equal to pObject, its id or 0.
DWORD CompareInTable(const CPDObjectTable* pTable, CPDIDObject* pObject)
{
    if (!pTable)
        return 0;
    for (int i = 0; i < pTable->GetItemCount(); ++i) {
        CPDIDObject* pStored = pTable->GetItemAt(i)->pObject;
        if (pStored && pStored->Compare(pObject))
            return pStored->GetObjectID();
    }
    return 0;
}

}  // namespace

CPDWbPage* PDModelPage(IPDPageContext* pPage)
{
    return static_cast<CPDWbPage*>(pPage);
}

CPDWbPage::CPDWbPage(CPDDocument* pPDDocument) : m_pPDDocument(pPDDocument)
{
    CPDWbPageHeader* pHeader = new (std::nothrow) CPDWbPageHeader;
    if (pHeader) {
        pHeader->SetPageFrame({0, 0, PD_PAGE_DEFAULT_WIDTH, PD_PAGE_DEFAULT_HEIGHT});
        SetPDPageHeader(pHeader, 1);
    }
    m_dvPageContext.SetNodeId(m_pPDDocument ? m_pPDDocument->GetUserId() : 0);
}

CPDWbPage::~CPDWbPage()
{
    Destroy();
}

void CPDWbPage::Destroy()
{
    SaveAnimContext();
    delete pZpShapeGroups;
    pZpShapeGroups = nullptr;
    // A timeline no table owns is the page's own.
    if (m_nTimelineID == 0xFFFFFFFF)
        delete m_pCPDTimeLine;
    m_pCPDTimeLine = nullptr;
    // The groups let go of their items before any table destroys the
    // shapes the items name.
    for (int t = 0; t < m_aObjectTables.GetCount(); ++t) {
        CPDObjectTable* pTable = m_aObjectTables[t];
        if (pTable->GetObjectSet() != PD_OBJSET_SHAPEGROUP && pTable->GetObjectSet() != PD_OBJSET_NOTES)
            continue;
        for (int i = 0; i < pTable->GetItemCount(); ++i)
            if (auto* pGroup = dynamic_cast<CPDShapeGroup*>(pTable->GetItemAt(i)->pObject))
                pGroup->DeleteAllShapeItems();
    }
    ClearAllObjectTables();
    m_strThumbnailImageFile.clear();
    m_aShapeGroupList.clear();
    m_aAnimationShapeGroupList.clear();
    m_aCurrentHighZOrderVisibleShapeGroupList.clear();
    m_aNotesShapeGroupList.clear();
    m_pCurrentAnimatingShapeGroup = nullptr;
    // The pixmaps and memory contexts of frame composition are the page's.
    DeleteGCObject(m_hCurrentSnapShotBitmap);
    m_hCurrentSnapShotBitmap = 0;
    InvalidRealBackgroundBitmap();
    ReleaseBackgroundSnapShot();
    if (m_hBackgroundGC)
        DeleteGC(&m_hBackgroundGC);
    if (m_hBackgroundTempGC)
        DeleteGC(&m_hBackgroundTempGC);
    m_hBackgroundGC = m_hBackgroundTempGC = 0;
    delete m_pShapeEffect;
    m_pShapeEffect = nullptr;
    if (m_bDeleteHeader)
        delete m_pPDPageHeader;
    m_pPDPageHeader = nullptr;
    m_bDeleteHeader = 0;
    m_pPDDocument = nullptr;
}

void CPDWbPage::SetPDPageHeader(CPDWbPageHeader* pHeader, uint8_t bDeleteHeader)
{
    if (m_bDeleteHeader && m_pPDPageHeader != pHeader)
        delete m_pPDPageHeader;
    m_pPDPageHeader = pHeader;
    m_bDeleteHeader = bDeleteHeader;
}

int CPDWbPage::GetPageNo() const
{
    return m_pPDPageHeader ? m_pPDPageHeader->GetPageNo() : 65534;
}

void CPDWbPage::SetPageNo(int nPageNo)
{
    if (m_pPDPageHeader)
        m_pPDPageHeader->SetPageNo(static_cast<uint16_t>(nPageNo));
}

uint16_t CPDWbPage::GetPageWidth() const
{
    return m_pPDPageHeader ? m_pPDPageHeader->GetPageWidth() : 0;
}

uint16_t CPDWbPage::GetPageHeight() const
{
    return m_pPDPageHeader ? m_pPDPageHeader->GetPageHeight() : 0;
}

tagPDURect16 CPDWbPage::GetPageFrame() const
{
    return m_pPDPageHeader ? m_pPDPageHeader->GetPageFrame() : tagPDURect16{};
}

void CPDWbPage::SetPageBound(const tagPDURect16& rc)
{
    if (m_pPDPageHeader)
        m_pPDPageHeader->SetPageBound(rc);
}

void CPDWbPage::SetPageFrame(uint16_t nWidth, uint16_t nHeight)
{
    if (!m_pPDPageHeader)
        return;
    const tagPDURect16 rc = {0, 0, nWidth, nHeight};
    m_pPDPageHeader->SetPageFrame(rc);
    if (!m_pPDDocument)
        return;
    if (tagPDPageOffsetItem* pItem = m_pPDDocument->GetPageOffsetItem(GetPageNo())) {
        pItem->rtPageFrame = rc;
        if (GetPageNo() == 0)
            m_pPDDocument->SetFitToWindowByFirstPage(false);
    }
}

void CPDWbPage::SetPageName(const uint16_t* lpszName)
{
    if (m_pPDPageHeader)
        m_pPDPageHeader->SetPageName(lpszName);
}

const uint16_t* CPDWbPage::GetPageName() const
{
    return m_pPDPageHeader ? m_pPDPageHeader->GetPageName() : nullptr;
}

bool CPDWbPage::IsSlideSort() const
{
    return m_pPDDocument && m_pPDDocument->IsSlideSort();
}

int CPDWbPage::GetLastViewedSlideIndex() const
{
    return m_pPDDocument ? m_pPDDocument->m_nLastSlideViewed : 0;
}

bool CPDWbPage::HasDKXEmbeddedObject() const
{
    for (int i = 0; i < m_aObjectTables.GetCount(); ++i) {
        if (m_aObjectTables[i]->GetObjectSet() == PD_OBJSET_EMBEDDED)
            return true;
    }
    return false;
}

void CPDWbPage::ReplaceInfoItem(uint8_t nItem, const wchar_t* lpszText, uint32_t nCharCount, CPDDocument* pDoc)
{
    const tagPDInfoTextItem* pItem = pDoc ? pDoc->GetInfoTextItemByIndex(nItem) : nullptr;
    if (!pItem || pItem->nPageNo != GetPageNo())
        return;
    // Text runs are objects of type 5.
    auto* pText = dynamic_cast<CPDText*>(GetObjectByIDandType(pItem->nTextID, 5));
    if (!pText)
        return;
    const tagPDURect16 rc = GetPageFrame();
    const int32_t nWidth = std::abs(int32_t(rc.right) - int32_t(rc.left));
    pText->ReplaceText(lpszText, nCharCount, nWidth, this);
}

void CPDWbPage::ResetStatus()
{
    // The text output follows the pen of the shown document's font space
    // (PDTextDraw.cpp); the page's own document is reset as well.
    const auto reset = [](CPDDocument* pDoc) {
        if (CFFSpace* pSpace = pDoc ? pDoc->GetFFSpaceIfAny() : nullptr)
            pSpace->ResetFollowPoints();
    };
    reset(m_pPDDocument);
    IPDApp* pApp = GetApp();
    CPDDocument* pActive = pApp ? pApp->GetActiveDoc() : nullptr;
    if (pActive != m_pPDDocument)
        reset(pActive);
}

CPDObjectTable* CPDWbPage::GetObjectTableAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_aObjectTables.GetCount() ? m_aObjectTables[nIndex] : nullptr;
}

bool CPDWbPage::AddObjectTable(CPDObjectTable* pTable)
{
    return pTable && m_aObjectTables.Add(pTable) != 0;
}

void CPDWbPage::ClearAllObjectTables()
{
    for (int i = 0; i < m_aObjectTables.GetCount(); ++i)
        delete m_aObjectTables[i];
    m_aObjectTables.RemoveAll();
}

CPDObjectTable* CPDWbPage::NewObjectTable(DWORD dwObjectSet)
{
    CPDObjectTable* pTable = new (std::nothrow) CPDObjectTable;
    if (!pTable)
        return nullptr;
    pTable->SetDocument(m_pPDDocument);
    pTable->SetObjectSet(IsKnownObjectSet(dwObjectSet) ? dwObjectSet : 0);
    return pTable;
}

CPDObjectTable* CPDWbPage::GetObjectTableAvailable(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal)
{
    const uint64_t nObjectSize = pObject->GetSerializeSize();
    if (!bGlobal) {
        for (int i = 0; i < m_aObjectTables.GetCount(); ++i) {
            CPDObjectTable* pTable = m_aObjectTables[i];
            if (pTable->GetObjectSet() == dwObjectSet &&
                pTable->GetObjectTableSize() + nObjectSize <= PD_OBJECT_TABLE_LIMIT)
                return pTable;
        }
        CPDObjectTable* pTable = NewObjectTable(dwObjectSet);
        if (!pTable)
            return nullptr;
        pTable->SetObjectTableID(static_cast<uint16_t>(m_aObjectTables.GetCount()));
        if (!AddObjectTable(pTable)) {
            delete pTable;
            return nullptr;
        }
        return pTable;
    }
    if (!m_pPDDocument)
        return nullptr;
    if (dwObjectSet == PD_OBJSET_LARGE)
        return m_pPDDocument->NewLargeObjectTableAvailable();
    CPDObjectTable* pOpen = m_pPDDocument->GetObjectTableAvailable();
    if (pOpen && pOpen->GetObjectTableSize() + nObjectSize <= PD_OBJECT_TABLE_LIMIT)
        return pOpen;
    CPDObjectTable* pTable = m_pPDDocument->NewObjectTableAvailable();
    if (pTable && m_pPDPageHeader)
        m_pPDPageHeader->AddRefSharingObjectTableID(m_pPDDocument->GetSharingObjectTableCount());
    return pTable;
}

DWORD CPDWbPage::CompareObject(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal)
{
    if (!pObject)
        return 0;
    DWORD dwID = 0;
    if (dwObjectSet == PD_OBJSET_LARGE) {
        if (!m_pPDDocument)
            return 0;
        for (int i = 0; !dwID && i < m_pPDDocument->GetLargeObjectTableCount(); ++i)
            dwID = CompareInTable(m_pPDDocument->GetLargeObjectTableAt(i), pObject);
        return dwID ? dwID : CompareInTable(m_pPDDocument->GetLargeObjectTableAvailable(), pObject);
    }
    if (!bGlobal) {
        for (int i = 0; !dwID && i < m_aObjectTables.GetCount(); ++i) {
            if (m_aObjectTables[i]->GetObjectSet() == dwObjectSet)
                dwID = CompareInTable(m_aObjectTables[i], pObject);
        }
        return dwID;
    }
    if (!m_pPDDocument)
        return 0;
    for (int i = 0; !dwID && i < m_pPDDocument->GetSharingObjectTableCount(); ++i)
        dwID = CompareInTable(m_pPDDocument->GetSharingObjectTableAt(i), pObject);
    return dwID ? dwID : CompareInTable(m_pPDDocument->GetObjectTableAvailable(), pObject);
}

DWORD CPDWbPage::AddObject(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal)
{
    if (!pObject)
        return 0;
    if (!pObject->GetPDDocument())
        pObject->SetPDDocument(m_pPDDocument);
    if (dwObjectSet == PD_OBJSET_REUSED || dwObjectSet == PD_OBJSET_LARGE) {
        const DWORD dwExisting = CompareObject(pObject, dwObjectSet, bGlobal);
        if (dwExisting) {
            if (pObject->GetObjectType() == kFontDescType) {
                CPDIDObject* pStored = GetObjectByID(dwExisting);
                if (pStored && pStored->GetObjectType() == kFontDescType)
                    static_cast<CPDFontDesc*>(pStored)->GetSubset2() =
                        static_cast<CPDFontDesc*>(pObject)->GetSubset2();
            }
            delete pObject;
            if (bGlobal && dwObjectSet != PD_OBJSET_LARGE && m_pPDPageHeader)
                m_pPDPageHeader->AddRefSharingObjectTableID(
                    static_cast<uint16_t>(CPDIDObject::GetObjectTableIndex(dwExisting)));
            m_bDeleteObject = 1;
            return dwExisting;
        }
    }
    CPDObjectTable* pTable = GetObjectTableAvailable(pObject, dwObjectSet, bGlobal);
    if (!pTable)
        return 0;
    const DWORD dwID = pObject->FormObjectID(pTable->GetObjectTableID(), pTable->GetObjectIndex(), bGlobal,
                                             dwObjectSet == PD_OBJSET_LARGE);
    pObject->SetObjectID(dwID);
    if (!pTable->AddObject(pObject))
        return 0;
    pTable->SetObjectNumber(pTable->GetObjectNumber() + 1);
    pTable->SetObjectTableSize(pTable->GetObjectTableSize() + pObject->GetSerializeSize());
    return dwID;
}

bool CPDWbPage::FindLocalItem(DWORD dwObjectID, CPDObjectTable*& pTableOut, int& nItemOut) const
{
    const DWORD nTable = CPDIDObject::GetObjectTableIndex(dwObjectID);
    const DWORD nIndex = CPDIDObject::GetObjectIndex(dwObjectID);
    for (int i = 0; i < m_aObjectTables.GetCount(); ++i) {
        CPDObjectTable* pTable = m_aObjectTables[i];
        if (pTable->GetObjectTableID() != nTable)
            continue;
        for (int j = 0; j < pTable->GetItemCount(); ++j) {
            const CPDIDObject* pObject = pTable->GetItemAt(j)->pObject;
            if (pObject && CPDIDObject::GetObjectIndex(pObject->GetObjectID()) == nIndex) {
                pTableOut = pTable;
                nItemOut = j;
                return true;
            }
        }
    }
    return false;
}

CPDIDObject* CPDWbPage::GetObjectByID(DWORD dwObjectID)
{
    if (dwObjectID == PD_NO_OBJECT)
        return nullptr;
    CPDIDObject* pObject = nullptr;
    if (!CPDIDObject::IsGlobalObject(dwObjectID)) {
        CPDObjectTable* pTable = nullptr;
        int nItem = 0;
        if (FindLocalItem(dwObjectID, pTable, nItem))
            pObject = pTable->GetItemAt(nItem)->pObject;
    } else if (m_pPDDocument) {
        pObject = m_pPDDocument->GetSharingObjectByID(dwObjectID);
    }
    if (pObject && !pObject->GetPDDocument())
        pObject->SetPDDocument(m_pPDDocument);
    return pObject;
}

CPDIDObject* CPDWbPage::GetObjectByIDandType(DWORD dwObjectID, DWORD dwObjectType)
{
    CPDIDObject* pObject = GetObjectByID(dwObjectID);
    if (!pObject)
        return nullptr;
    if (pObject->GetObjectType() != dwObjectType) {
        char achLine[128];
        std::snprintf(achLine, sizeof(achLine),
                      "GetObjectByIDandType NOT match,pObject->GetObjectType() = %d,dwObjectType = %d",
                      static_cast<int>(pObject->GetObjectType()), static_cast<int>(dwObjectType));
        g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, achLine);
        return nullptr;
    }
    return pObject;
}

void CPDWbPage::AddRefSharingObjectTableID(uint16_t nTableID)
{
    if (m_pPDPageHeader)
        m_pPDPageHeader->AddRefSharingObjectTableID(nTableID);
}

void CPDWbPage::TakeTimeLineRead(CPDIDObject* pTimeLine)
{
    auto* pPageTimeLine = dynamic_cast<CPDPageTimeLine*>(pTimeLine);
    if (!pPageTimeLine)
        return;
    pPageTimeLine->SetPDWbPage(this);
    m_pCPDTimeLine = pPageTimeLine;
    m_nTimelineID = pTimeLine->GetObjectID();
}

bool CPDWbPage::DeleteObjectByID(DWORD dwObjectID)
{
    if (CPDIDObject::IsGlobalObject(dwObjectID))
        return true;
    CPDObjectTable* pTable = nullptr;
    int nItem = 0;
    if (FindLocalItem(dwObjectID, pTable, nItem)) {
        tagPDObjectTableItem* pItem = pTable->GetItemAt(nItem);
        pTable->RemoveAt(nItem);
        delete pItem->pObject;
        delete pItem;
    }
    return true;
}

IPDApp* CPDWbPage::GetApp() const
{
    return m_pPDDocument ? m_pPDDocument->GetApp() : nullptr;
}
