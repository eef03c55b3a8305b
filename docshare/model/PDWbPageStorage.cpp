// The page record: the page header, then the chain of the page's object
// tables, gzip-compressed when that saves bytes; and the page's thumbnail.
#include "docshare/model/PDWbPage.h"

#include "common/LittleEndian.h"
#include "docshare/common/pdcommon/PDCompress.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/model/PDObjectFactory.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kTimeLineType = 128;
// Where the next-table offset sits in a stored table header.
constexpr int32_t kNextTableField = 19;
constexpr int32_t kNextTableFieldEarly = 12;

void TracePageError(const char* lpszWhat)
{
    char achLine[160];
    std::snprintf(achLine, sizeof(achLine), "CPDWbPage::SerializeFromArchive, %s", lpszWhat);
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, achLine);
}

}  // namespace

bool CPDWbPage::IsEarlyLayout(uint8_t nPolicy) const
{
    return nPolicy == PD_POLICY_EARLY || (nPolicy == PD_POLICY_DOCUMENT && m_pPDDocument->GetVersion() < 14);
}

void CPDWbPage::ReorderObjectTable()
{
    CPDArrayBase<CPDObjectTable*, 16> aShapeGroups;
    CPDArrayBase<CPDObjectTable*, 16> aOrdered;
    for (int i = 0; i < m_aObjectTables.GetCount(); ++i) {
        CPDObjectTable* pTable = m_aObjectTables[i];
        if (pTable->GetObjectSet() == PD_OBJSET_SHAPEGROUP)
            aShapeGroups.Add(pTable);
        else
            aOrdered.Add(pTable);
    }
    for (int i = 0; i < aShapeGroups.GetCount(); ++i)
        aOrdered.Add(aShapeGroups[i]);
    // Only a complete list replaces the page's.
    if (aOrdered.GetCount() == m_aObjectTables.GetCount())
        m_aObjectTables = aOrdered;
}

int CPDWbPage::SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    if (!m_pPDDocument)
        return 0;
    Do_Write(arFile, IsEarlyLayout(nWritePolicy));
    return 1;
}

int CPDWbPage::SerializeFromArchive(CPDArchive& arFile, uint8_t nReadPolicy)
{
    if (!m_pPDDocument)
        return 0;
    return Do_Read(arFile, IsEarlyLayout(nReadPolicy)) ? 1 : 0;
}

bool CPDWbPage::Do_Write(CPDArchive& arFile, bool bEarly)
{
    const uint8_t nPolicy = bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    CPDMemArchive oScratch;
    if (m_pPDPageHeader)
        m_pPDPageHeader->SerializeToArchive(oScratch, *m_pPDDocument, nPolicy);
    const int32_t nHeaderEnd = oScratch.Tell();
    if (m_pPDPageHeader && m_aObjectTables.GetCount() > 0)
        m_pPDPageHeader->SetLocalObjectOffset(nHeaderEnd);

    ReorderObjectTable();
    std::vector<CPDObjectTable*> aStored;
    for (int i = 0; i < m_aObjectTables.GetCount(); ++i) {
        if (!bEarly || m_aObjectTables[i]->GetObjectSet() < PD_OBJSET_ANIMATION)
            aStored.push_back(m_aObjectTables[i]);
    }
    for (size_t i = 0; i < aStored.size(); ++i) {
        CPDObjectTable* pTable = aStored[i];
        if (!pTable->GetDocument())
            pTable->SetDocument(m_pPDDocument);
        const int32_t nTable = oScratch.Tell();
        pTable->SetNextObjectTable(-1);
        pTable->SerializeToArchive(oScratch, nPolicy);
        // Every stored table but the last names where the next one starts;
        // the field is patched in the stored header, so the count and size
        // stay as written.
        if (i + 1 < aStored.size()) {
            const int32_t nNext = oScratch.Tell();
            pTable->SetNextObjectTable(nNext);
            oScratch.Seek(PDSEEK_BEGIN, nTable + (bEarly ? kNextTableFieldEarly : kNextTableField));
            oScratch << nNext;
            oScratch.Seek(PDSEEK_BEGIN, nNext);
        }
    }
    if (bEarly && m_pPDPageHeader) {
        // The early timeline follows the tables; without a table a reader
        // could not tell where it starts, and a page without shapes has
        // nothing to animate.
        bool bTimeLine = false;
        if (m_pCPDTimeLine && !aStored.empty()) {
            if (!m_pCPDTimeLine->GetPDDocument())
                m_pCPDTimeLine->SetPDDocument(m_pPDDocument);
            const int32_t nTimeLine = oScratch.Tell();
            bTimeLine = m_pCPDTimeLine->Do_Write_Early(oScratch);
            if (!bTimeLine)
                oScratch.Seek(PDSEEK_BEGIN, nTimeLine);
        }
        m_pPDPageHeader->SetTimeLineFlag(bTimeLine);
    }

    const int32_t nEnd = oScratch.Tell();
    const DWORD nBody = static_cast<DWORD>(nEnd - nHeaderEnd);
    if (!m_pPDPageHeader) {
        arFile.Write(oScratch.GetBuffer(), static_cast<DWORD>(nEnd));
        return true;
    }
    m_pPDPageHeader->SetPageSize(nBody);
    if (nBody > PD_PAGE_COMPRESS_THRESHOLD) {
        DWORD nPacked = nBody + 1024;
        std::unique_ptr<unsigned char[]> pPacked(new (std::nothrow) unsigned char[nPacked]);
        if (pPacked &&
            PDCompress::Compress(oScratch.GetBuffer() + nHeaderEnd, pPacked.get(), nBody, &nPacked) != -1 &&
            nPacked < nBody) {
            m_pPDPageHeader->SetCompressType(1);
            m_pPDPageHeader->SetRealPageSize(nBody);
            m_pPDPageHeader->SetPageSize(nPacked);
            m_pPDPageHeader->SerializeToArchive(arFile, *m_pPDDocument, nPolicy);
            arFile.Write(pPacked.get(), nPacked);
            return true;
        }
    }
    m_pPDPageHeader->SetCompressType(0);
    m_pPDPageHeader->SetRealPageSize(nBody);
    m_pPDPageHeader->SetPageSize(nBody);
    oScratch.Seek(PDSEEK_BEGIN, 0);
    m_pPDPageHeader->SerializeToArchive(oScratch, *m_pPDDocument, nPolicy);
    arFile.Write(oScratch.GetBuffer(), static_cast<DWORD>(nEnd));
    return true;
}

bool CPDWbPage::Do_Read(CPDArchive& arFile, bool bEarly)
{
    const uint8_t nPolicy = bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    if (m_pCPDTimeLine && m_nTimelineID == 0xFFFFFFFF)
        delete m_pCPDTimeLine;
    m_pCPDTimeLine = nullptr;
    m_nTimelineID = 0xFFFFFFFF;

    const int64_t nStart = arFile.Tell();
    m_bPartlyRead = false;
    CPDWbPageHeader* pHeader = new (std::nothrow) CPDWbPageHeader;
    if (!pHeader)
        return false;
    SetPDPageHeader(pHeader, 1);
    if (!pHeader->SerializeFromArchive(arFile, *m_pPDDocument, nPolicy)) {
        TracePageError("the page header does not read");
        return false;
    }

    // A compressed body always holds bytes: one that claims none has nothing
    // to expand.
    if (pHeader->GetLocalObjectOffset() != -1 && pHeader->GetCompressType() == 1 && pHeader->GetPageSize() == 0) {
        TracePageError("the compressed body holds no bytes");
        return false;
    }
    // A page without tables keeps whatever offset its header had and stores
    // no body: with nothing to read, the offset is not looked at.
    if (pHeader->GetLocalObjectOffset() != -1 && pHeader->GetPageSize() > 0) {
        const int64_t nBodyStart = nStart + pHeader->GetLocalObjectOffset();
        const DWORD nStored = pHeader->GetPageSize();
        if (pHeader->GetLocalObjectOffset() < pHeader->GetHeaderSize() ||
            nBodyStart + nStored > static_cast<int64_t>(arFile.GetArchiveSize())) {
            TracePageError("the page body lies outside the record");
            return false;
        }
        // Both sizes are bounded by the bytes present before anything is
        // allocated; a body the memory cannot hold refuses the page.
        std::unique_ptr<unsigned char[]> pBody(new (std::nothrow) unsigned char[nStored]);
        DWORD nBody = nStored;
        if (!pBody) {
            TracePageError("no memory for the page body");
            return false;
        }
        arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nBodyStart));
        if (arFile.Read(pBody.get(), nStored) != nStored)
            return false;
        if (pHeader->GetCompressType() == 1) {
            const DWORD nReal = pHeader->GetRealPageSize();
            if (nReal == 0 || nReal > PD_PAGE_INFLATE_RATIO * nStored + 64) {
                TracePageError("the compressed body claims an impossible size");
                return false;
            }
            std::unique_ptr<unsigned char[]> pReal(new (std::nothrow) unsigned char[nReal]);
            if (!pReal) {
                TracePageError("no memory for the page body");
                return false;
            }
            DWORD nOut = nReal;
            if (PDCompress::Decompress(pBody.get(), pReal.get(), nStored, &nOut) == -1 || nOut > nReal) {
                TracePageError("the compressed body does not inflate");
                return false;
            }
            pBody = std::move(pReal);
            nBody = nOut;
        }

        CPDMemArchive oBody(pBody.get(), nBody, 0);
        int64_t nPos = 0;
        while (nPos >= 0 && nPos < static_cast<int64_t>(nBody)) {
            CPDObjectTable* pTable = NewObjectTable(0);
            if (!pTable)
                break;
            oBody.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nPos));
            if (!pTable->SerializeFromArchive(oBody, this, nPolicy)) {
                DeleteTableRead(pTable);
                m_bPartlyRead = true;
                break;
            }
            const int32_t nNext = pTable->GetNextObjectTable();
            m_bPartlyRead = m_bPartlyRead || pTable->HasLostObjects();
            if (!AddObjectTable(pTable))
                DeleteTableRead(pTable);
            if (nNext == -1)
                break;
            // Each table lies behind the one before; anything else is a
            // loop or a damaged chain.
            const int64_t nNextPos = int64_t(nNext) - pHeader->GetHeaderSize();
            if (nNextPos <= nPos) {
                TracePageError("the table chain does not move forward");
                m_bPartlyRead = true;
                break;
            }
            nPos = nNextPos;
        }
        // The tables bound the last timeline they read to the page
        // (TakeTimeLineRead); a page that skips its animation keeps none.
        if (m_pCPDTimeLine && m_bSkipAnimation && !bEarly) {
            m_pCPDTimeLine = nullptr;
            m_nTimelineID = 0xFFFFFFFF;
        } else if (m_pCPDTimeLine) {
            m_pCPDTimeLine->InitializeObject(*m_pPDDocument);
        }
        if (bEarly && pHeader->GetTimeLineFlag())
            ReadEarlyTimeLine(oBody);
    }

    // A page with a timeline leaves its animation to the engine; an early
    // timeline takes up the context the document kept for the page.
    try {
        if (m_pCPDTimeLine) {
            InitializeShapeGroupXP();
            if (bEarly)
                RestoreAnimContext();
        } else {
            InitializeShapeGroup();
        }
        InitNotesShapeGroup();
        IPDApp* pApp = GetApp();
        if (pApp && pApp->IsInfoDoc(m_pPDDocument))
            InitializeShapeForTextBox();
    } catch (const std::bad_alloc&) {
        // Lists cut short would leave groups that never play or draw: the
        // page is refused with none.
        m_aShapeGroupList.clear();
        m_aAnimationShapeGroupList.clear();
        m_aNotesShapeGroupList.clear();
        m_pCurrentAnimatingShapeGroup = nullptr;
        TracePageError("no memory for the page's groups");
        return false;
    }
    return true;
}

void CPDWbPage::InitializeShapeForTextBox()
{
    for (IPDPageShapeGroup* p : GetShapeGroupsOfSet(PD_OBJSET_SHAPEGROUP)) {
        auto* pGroup = dynamic_cast<CPDShapeGroup*>(p->GetPageObject());
        if (!pGroup)
            continue;
        for (size_t i = 0; i < pGroup->GetShapeItemCount(); ++i) {
            PDShapeItem* pItem = pGroup->GetShapeItemAt(i);
            CPDShape* pShape = pItem ? pItem->pShape : nullptr;
            if (!pShape)
                continue;
            if (pShape->HasTextBox())
                pShape->GetCPDTextBox(nullptr);
            pShape->SetShapeGroup(pGroup);
        }
    }
}

void CPDWbPage::DeleteTableRead(CPDObjectTable* pTable)
{
    for (int i = 0; m_pCPDTimeLine && i < pTable->GetItemCount(); ++i)
        if (pTable->GetItemAt(i)->pObject == m_pCPDTimeLine) {
            m_pCPDTimeLine = nullptr;
            m_nTimelineID = 0xFFFFFFFF;
        }
    delete pTable;
}

void CPDWbPage::ReadEarlyTimeLine(CPDArchive& arBody)
{
    CPDIDObject* pObject = CPDObjectFactory::CreateIDObject(*m_pPDDocument, kTimeLineType, 0, 0, this);
    CPDPageTimeLine* pTimeLine = dynamic_cast<CPDPageTimeLine*>(pObject);
    if (!pTimeLine) {
        delete pObject;
        TracePageError("no timeline class reads the early timeline behind the tables");
        return;
    }
    pTimeLine->SetPDWbPage(this);
    if (!pTimeLine->Do_Read_Early(arBody)) {
        delete pTimeLine;
        TracePageError("the early timeline behind the tables does not read");
        return;
    }
    pTimeLine->InitializeObject(*m_pPDDocument);
    m_pCPDTimeLine = pTimeLine;
    // Once registered the page's table owns it.
    m_nTimelineID = AddObject(pTimeLine, PD_OBJSET_ANIMATION, 0);
    if (m_nTimelineID == 0)
        m_nTimelineID = 0xFFFFFFFF;
}

const std::string& CPDWbPage::GetThumbnailImageFileName()
{
    if (m_strThumbnailImageFile.empty()) {
        const std::string strDir = PDRunTempDir();
        if (!strDir.empty() && m_pPDDocument) {
            char achName[512];
            // Document 1's page 12 is not document 11's page 2.
            std::snprintf(achName, sizeof(achName), "%s/~trvpdtbn%d-%d.tmp", strDir.c_str(),
                          static_cast<int>(m_pPDDocument->GetDocID()), GetPageNo());
            m_strThumbnailImageFile = achName;
        }
    }
    return m_strThumbnailImageFile;
}

bool CPDWbPage::IsThumbnailImageFileExist()
{
    const std::string& strName = GetThumbnailImageFileName();
    struct stat st;
    return !strName.empty() && lstat(strName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CPDWbPage::IsThumbnailImageFileEmpty()
{
    const std::string& strName = GetThumbnailImageFileName();
    struct stat st;
    return strName.empty() || lstat(strName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0;
}

void CPDWbPage::DeleteThumbnailImageFile()
{
    if (IsThumbnailImageFileExist())
        unlink(m_strThumbnailImageFile.c_str());
}

bool CPDWbPage::WriteThumbnailImageFile(const uint8_t* lpBmi, const uint8_t* lpBits)
{
    if (!lpBmi || !lpBits)
        return false;
    const std::string& strName = GetThumbnailImageFileName();
    const int hFile = PDCreatePrivateFile(strName);
    if (hFile < 0)
        return false;
    const uint32_t nImage = LeRead32(lpBmi + 20);
    uint8_t aFileHeader[14] = {};
    LeWrite16(aFileHeader, 0x4D42);
    LeWrite32(aFileHeader + 2, nImage + 54);
    LeWrite32(aFileHeader + 10, 54);
    const bool bDone = PDWriteAt(hFile, aFileHeader, sizeof(aFileHeader), 0) && PDWriteAt(hFile, lpBmi, 40, 14) &&
                       PDWriteAt(hFile, lpBits, nImage, 54);
    close(hFile);
    return bDone;
}
