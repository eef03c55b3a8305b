// The receive dispatch of the remote view: every document-share PDU,
// recorded or live, enters through DataIndication, which hands each type to
// its handler (the document, page, viewing, annotation and animation PDUs
// have files of their own) and applies here those of a single step: the
// application, rights, shared tables, presenter, imports, advance page,
// slide states, document settings and the recorded state.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvApp.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

void TraceLine(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

// Holds notifications to the view back for as long as it lives.
class OutputLock {
public:
    explicit OutputLock(CPDView& view) : m_view(view) { m_view.LockOutput(); }
    ~OutputLock() { m_view.UnlockOutput(); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

private:
    CPDView& m_view;
};


} // namespace

bool CDvRemoteViewImpl::IsEnabledAndVisible(const CPDDoc& doc)
{
    return doc.IsEnableDoc() && doc.IsVisibleDoc();
}

uint32_t CDvRemoteViewImpl::PageCountOf(const CPDDocument& doc)
{
    const DWORD n = doc.GetPageCount();
    return n == 0xFFFFFFFF ? 0 : n;
}

int32_t CDvRemoteViewImpl::ApeDataIndication(uint32_t, uint32_t dwSender, uint32_t, int16_t nChannel, uint8_t* pData,
                                             uint32_t dwSize)
{
    DataIndication(nChannel, pData, dwSize, dwSender);
    return 0;
}

int CDvRemoteViewImpl::DataIndication(int16_t, const uint8_t* pData, uint32_t dwSize, uint32_t dwSenderID)
{
    if (pData == nullptr || dwSize == 0)
        return -1;
    // The archive reads the caller's bytes in place and never writes them.
    CPDMemArchive ar(const_cast<uint8_t*>(pData), dwSize, 0);
    uint8_t nType = 0;
    {
        CPDNetworkPDU header;
        header.ReadFromArchive(ar);
        nType = header.GetPDUType();
        ar.Seek(PDSEEK_BEGIN, 0);
    }
    bool bNewDocument = false;
    int nResult = 0;
    {
        OutputLock lock(*this);
        char achLine[512] = {};
        std::snprintf(achLine, sizeof(achLine), "Receive PDU PDUType = %u", static_cast<unsigned>(nType));
        TraceLine(achLine);

        m_bMalformed = false;
        switch (nType) {
        case PD_PDU_TYPE_APPLICATION:
            OnApplicationPdu(ar);
            break;
        case PD_PDU_TYPE_DOCUMENT:
            bNewDocument = OnDocumentPdu(ar, dwSenderID);
            break;
        case PD_PDU_TYPE_PAGE:
            nResult = OnPagePdu(ar, dwSenderID);
            break;
        case PD_PDU_TYPE_VIEW:
            OnViewingPdu(ar, dwSenderID);
            break;
        case PD_PDU_TYPE_PRIVILEDGE:
            OnPriviledgePdu(ar, dwSenderID);
            break;
        case PD_PDU_TYPE_OBJECTTABLE:
            OnObjectTablePdu(ar);
            break;
        case PD_PDU_REQUEST_UPDATE_SESSION_DATA:
            OnRequestUpdateSessionDataPdu(ar);
            break;
        case PD_PDU_BEGIN_IMPORT_FILE:
            OnBeginImportFilePdu(ar);
            break;
        case PD_PDU_END_IMPORT_FILE:
            OnEndImportFilePdu(ar);
            break;
        case PD_PDU_TYPE_ADVANCEPAGE:
            OnAdvancePagePdu(ar);
            break;
        case PD_PDU_TYPE_ANNOTATION:
            OnAnnotationPdu(ar);
            break;
        case PD_PDU_TYPE_POINTER:
            OnPointerPdu(ar);
            break;
        case PD_PDU_TYPE_LASERPOINTER:
            OnLaserPointerPdu(ar);
            break;
        case PD_PDU_TYPE_ANIMATIONEVENT:
            OnAnimationEventPdu(ar, dwSenderID);
            break;
        case PD_PDU_TYPE_ANIMEVENT:
            OnAnimEventReceive(ar, dwSenderID == m_nServerID ? 1 : 0);
            break;
        case PD_PDU_TYPE_SLIDESTATUS:
            OnSlideStatusPdu(ar);
            break;
        case PD_PDU_TYPE_DOCUMENTSETTINGS:
            OnDocumentSettingsReceive(ar);
            break;
        case PD_PDU_TYPE_RVNINFO:
            OnRvnInfoPdu(ar);
            break;
        case PD_PDU_TYPE_REORDERDOC: {
            CPDReorderDocPDU pdu;
            pdu.ReadFromArchive(ar);
            break;
        }
        default:
            break;
        }
    }
    if (m_bMalformed)
        return -1;
    // A presenter tells the server its current document after a new one
    // arrived, with the notifications heard again.
    CPDDocument* pActive = m_App.GetActiveDoc();
    if (bNewDocument && pActive && pActive->IsPresenter()) {
        const uint32_t dwViewingParam = m_dwViewingParam;
        m_dwViewingParam = m_nServerID;
        if (m_nServerID != 0)
            OnSwitchDocument(static_cast<long>(pActive->GetDocID()), 1);
        m_dwViewingParam = dwViewingParam;
    }
    return nResult;
}

void CDvRemoteViewImpl::OnPriviledgePdu(CPDArchive& ar, uint32_t)
{
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!pDoc) {
        OXAssert("pDoc", "DvRemoteViewReceive.cpp", __LINE__);
        return;
    }
    CPDPriviledgePDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK) {
        TraceLine("Receive PDU: privilege PDU not read whole, dropped");
        return;
    }
    // Who may give rights is the conference's matter: the PDU is applied
    // whichever node sent it (the server, a host, the presenter).
    uint32_t bUpdate = 1;
    if (m_pCmdTarget)
        m_pCmdTarget->OnCommand(PD_CMD_QUERY_SESSION_CTRL, reinterpret_cast<LPARAM>(&bUpdate));
    else
        OXAssert("m_pCmdTarget", "DvRemoteViewReceive.cpp", __LINE__);
    if (!bUpdate || !pDoc->GetSessionCtrlContext())
        return;
    const uint8_t bPresenterSide = pDoc->IsPresenter() ? 1 : 0;
    pDoc->SetCanDo(bPresenterSide, 0xFFFFFFFF, 0);
    pDoc->SetCanDo(bPresenterSide, pdu.GetPriviledge(), 1);
    pDoc->HandleUpdateSessionCtrlInfo();
}

void CDvRemoteViewImpl::OnRequestUpdateSessionDataPdu(CPDArchive& ar)
{
    CPDRequestUpdateSessionDataPdu pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK || pdu.GetUserID() != 0 || pdu.GetParam() == 0)
        return;
    if (CDvUser* pOld = GetUserInfo(m_nPresenterID))
        pOld->SetUserType(DV_USER_ATTENDEE);
    m_nPresenterID = pdu.GetParam();
    if (CDvUser* pNew = GetUserInfo(m_nPresenterID)) {
        pNew->SetUserType(DV_USER_PRESENTER);
        m_bRosterFlag = pNew->GetOsType() != DvOsJava ? 1 : 0;
    }
}

CPDDocument* CDvRemoteViewImpl::FindDocument(DWORD dwDocID) const
{
    return dynamic_cast<CPDDocument*>(m_App.GetDocByDocID(dwDocID));
}

void CDvRemoteViewImpl::OnBeginImportFilePdu(CPDArchive& ar)
{
    CPDBeginImportFilePdu pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    if (CPDDocument* pDoc = FindDocument(pdu.GetDocID()))
        pDoc->BeginImportFile();
}

void CDvRemoteViewImpl::OnSlideStatusPdu(CPDArchive& ar)
{
    CPDSlideStatusPdu pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocID());
    if (!pDoc)
        return;
    if (pdu.IsHideAllSlides()) {
        pDoc->SetAllSlideToHide(pdu.GetSlideCount());
    } else if (pdu.IsActiveAllSlides()) {
        pDoc->SetAllSlideToActive(pdu.GetSlideCount());
    } else if (pdu.IsHideSlide() || pdu.IsActiveSlide()) {
        // The records held; none (nothing changes) when the PDU carries none
        // or they could not be read.
        std::vector<uint16_t> aSlides;
        if (pdu.m_oUnits.Size() >= 2u * pdu.GetRecordCount()) {
            aSlides.resize(pdu.GetRecordCount());
            for (size_t i = 0; i < aSlides.size(); ++i)
                aSlides[i] = pdu.GetSlideStatus(static_cast<int>(i));
        }
        pDoc->SetSlideStatus(pdu.GetSlideCount(), aSlides.empty() ? nullptr : aSlides.data(),
                             static_cast<int>(aSlides.size()), pdu.IsHideSlide() ? 0 : 1);
    }
}

void CDvRemoteViewImpl::OnDocumentSettingsReceive(CPDMemArchive& ar)
{
    CPDDocumentSettingsPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    if (CPDDocument* pDoc = FindDocument(pdu.GetDocumentID()))
        pDoc->m_bEnableAnimation = pdu.GetEnableAnimation();
}

void CDvRemoteViewImpl::OnApplicationPdu(CPDArchive& ar)
{
    CPDApplicationPDU pdu;
    if (pdu.ReadFromArchive(ar) == PD_PDU_OK)
        m_App.m_AppContext.SetAppType(pdu.GetApplication());
}

void CDvRemoteViewImpl::OnObjectTablePdu(CPDArchive& ar)
{
    CPDObjectTablePDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return;
    CPDArrayBase<CPDDataBlock*, 16> aBlocks;
    for (uint16_t i = 0; i < pdu.GetObjectTableNum() && ar.Remaining() >= 6; ++i) {
        uint16_t nTableID = 0;
        uint32_t dwEntityID = 0;
        ar >> nTableID >> dwEntityID;
        if (pDoc->IsSharingObjectTableDataBlockExist(nTableID, dwEntityID))
            continue;
        auto* pItem = new (std::nothrow) tagPDSharingObjectTableDataBlockItem;
        if (!pItem)
            break;
        pItem->nObjectTableID = nTableID;
        pItem->dwEntityID = dwEntityID;
        pItem->bReady = 0;
        if (!pDoc->AddSharingObjectTableDataBlockItem(pItem)) {
            delete pItem;
            continue;
        }
        if (auto* pBlock = new (std::nothrow) CPDDataBlock) {
            pBlock->SetID(dwEntityID);
            if (!aBlocks.Add(pBlock))
                delete pBlock;
        }
    }
    if (aBlocks.GetCount() == 0)
        return;
    // Blocks the queue does not take (they hold data already) stay ours.
    std::vector<CPDDataBlock*> aKept;
    for (int i = 0; i < aBlocks.GetCount(); ++i)
        if (aBlocks[i] && aBlocks[i]->GetHandle() != 0)
            aKept.push_back(aBlocks[i]);
    RequestDataBlocksFromRemote(aBlocks);
    for (CPDDataBlock* pKept : aKept)
        delete pKept;
    Crack(0);
}

void CDvRemoteViewImpl::OnEndImportFilePdu(CPDArchive& ar)
{
    CPDEndImportFilePdu pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocID());
    if (!pDoc)
        return;
    const CPDDocumentHeader* pHeader = pDoc->GetPDDocumentHeader();
    // Page numbers are 16 bits: a count beyond them asks for each page once.
    const uint32_t nCount = pHeader ? std::min<uint32_t>(pHeader->GetPageCount(), 0x10000) : 0;
    for (uint32_t p = 0; p < nCount; ++p) {
        if (!pDoc->IsPageOffsetItemExist(static_cast<int>(p)))
            RequestPageDataFromServer(static_cast<uint16_t>(p), pdu.GetDocID(), GetUserId());
    }
    pDoc->m_bImporting = 0;
}

void CDvRemoteViewImpl::OnAdvancePagePdu(CPDArchive& ar)
{
    CPDAdvancePagePDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocID());
    if (pDoc)
        RVN2SynchoFlag(pDoc, pdu.GetRVNFlag(), 0, 0, 0);
    // The presenter's pages turn by themselves: the attendee's countdown
    // shows for a document it sees; anything else ends it, also a stop
    // naming no document.
    CPDAdvancePageDlg* pDlg = m_App.GetAdvancePageDlg();
    if (pdu.GetAction() == PD_ADVANCEPDU_ACTION_START && pDoc && pDoc->GetDocManager().IsVisible()) {
        // The switch to the document a practice session makes ends any
        // countdown first: the attendee's is marked after it.
        m_App.SetAdvanceDocByID(pdu.GetDocID());
        if (pDlg)
            pDlg->SetAttendeeAdvance(1);
        m_App.SendAdvancePageInfo(DV_ADVANCE_ATTENDEE_START, pdu.GetParam(), pdu.GetSpareTime());
        return;
    }
    if (pDlg)
        pDlg->SetAttendeeAdvance(0);
    m_App.SetAdvanceDoc(nullptr);
    m_App.SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
}

void CDvRemoteViewImpl::OnRvnInfoPdu(CPDArchive& ar)
{
    CPDRvnInfo pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    const tagPDRvnInfo& info = pdu.GetPDRvnInfoStru();
    const uint16_t nFlag = static_cast<uint16_t>(info.nFlag);
    if (info.nType == E_RVN_INFO_TYPE_START) {
        m_RvnRecord.m_nStartDocID = info.nDocID;
        if (nFlag) {
            if (info.nDocID == 0xFFFFFFFF)
                return;
            if (CPDDocument* pDoc = FindDocument(info.nDocID))
                RVN2SynchoFlag(pDoc, nFlag, info.nPageID, info.nParam0, info.nParam1);
        }
        GetCachedPDUs().clear();
    } else if (info.nType == E_RVN_INFO_TYPE_RECORD || info.nType == E_RVN_INFO_TYPE_RECORD_PAFE) {
        if (nFlag && info.nDocID != 0xFFFFFFFF) {
            if (CPDDocument* pDoc = FindDocument(info.nDocID))
                RVN2SynchoFlag(pDoc, nFlag, info.nPageID, info.nParam0, info.nParam1);
        }
    }
}
