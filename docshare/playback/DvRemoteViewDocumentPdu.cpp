// The document PDU's actions, each in its handler: a new document (or the
// course material that stands in for it), a document closed, switched to or
// renamed; and the counted titles that document and page PDUs carry.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Reads a document PDU and carries out its action on the application's documents. OnDocumentPdu
// parses the fixed part and hands the same archive on, so the new and rename handlers start
// reading exactly where that part ended. A new document is either opened from course material or
// created and filled from the archive; a switch goes through ShowDocument and NotifyDocPage.
// ReadTitle serves both the new and the rename handler, and every handler finds documents by the
// id in the PDU.
std::wstring DocIdTitle(DWORD dwDocID)
{
    char achTitle[32];
    // The id is printed in hexadecimal between two spaces, so 0x1A2B gives " 1a2b ".
    std::snprintf(achTitle, sizeof(achTitle), " %-x ", dwDocID);
    return std::wstring(achTitle, achTitle + std::strlen(achTitle));
}

} // namespace

void CDvRemoteViewImpl::ShowDocument(DWORD dwDocID)
{
    m_App.SetCurrentDocumentByDocID(dwDocID);
    m_App.SwitchDocument(dwDocID, 0, 0);
    m_App.SetCurrentDocumentByDocID(dwDocID);
    // The id itself travels in the pointer argument; it is not an address and must not be
    // dereferenced.
    SendGlobalCallbackMessage(PD_CB_DOC, PD_CB_DOC_ACTIVE, reinterpret_cast<void*>(uintptr_t(dwDocID)), nullptr);
}

void CDvRemoteViewImpl::NotifyDocPage(DWORD dwDocID, uint16_t nPage)
{
    struct {
        uint32_t dwDocID;
        uint16_t nPage;
        uint16_t nRest;
    } rec = {dwDocID, nPage, 0};
    // The record lives on this stack frame, so the pointer is good only until the call returns.
    m_App.NotifyChangeDocPage(0, reinterpret_cast<LPARAM>(&rec));
}

bool CDvRemoteViewImpl::ReadTitle(CPDMemArchive& ar, uint32_t nLength, std::wstring& strTitle)
{
    if (nLength > ar.Remaining()) {
        // A title longer than what is left of the PDU is not taken.
        ar.Seek(PDSEEK_END, 0);
        return false;
    }
    // One byte more than the title leaves room for the closing zero, and a failed allocation
    // becomes a false return instead of an exception.
    std::unique_ptr<unsigned char[]> pBytes(new (std::nothrow) unsigned char[nLength + 1]);
    if (!pBytes)
        return false;
    if (ar.Read(pBytes.get(), nLength) != nLength)
        return false;
    pBytes[nLength] = 0;
    if (CPDCrypto::IsEnabled()) {
        char* pszPlain = nullptr;
        if (!CPDCrypto::DecryptDataToString(pBytes.get(), nLength, pszPlain))
            return false;
        // 65001 is the UTF-8 code page. The text is converted before the decrypted buffer is given
        // back to the cipher.
        strTitle = PDUTF16String(pszPlain, 65001);
        CPDCrypto::FreeString(pszPlain);
        return true;
    }
    strTitle = PDUTF16String(std::string(reinterpret_cast<const char*>(pBytes.get()), nLength), 65001);
    return true;
}

bool CDvRemoteViewImpl::OnDocumentPdu(CPDMemArchive& ar, uint32_t dwSenderID)
{
    CPDDocumentPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return false;
    // A node's own document PDUs come back to it: nothing to do.
    if (GetUserId() == dwSenderID)
        return false;
    switch (pdu.GetAction()) {
    case PD_DOCPDU_ACTION_NEW:
        // The true that follows says a new-document PDU was handled, not that a document exists:
        // the handler returns nothing and may give up on a bad header or a failed creation.
        OnNewDocumentReceive(pdu, ar, dwSenderID);
        return true;
    case PD_DOCPDU_ACTION_CLOSE:
        m_App.ClearCurrentDocument(pdu.GetDocumentID(), 1);
        return false;
    case PD_DOCPDU_ACTION_SWITCH:
        OnSwitchDocumentReceive(pdu, dwSenderID);
        return false;
    case PD_DOCPDU_ACTION_RENAME:
        OnRenameDocumentReceive(pdu, ar);
        return false;
    default:
        return false;
    }
}

void CDvRemoteViewImpl::OnSwitchDocumentReceive(const CPDDocumentPDU& pdu, uint32_t dwSenderID)
{
    const DWORD dwDocID = pdu.GetDocumentID();
    CPDDocument* pDoc = FindDocument(dwDocID);
    // While the agenda runs it decides what is shown.
    if (m_App.GetAgendaState()) {
        // The recorded state is taken over even though the document is not brought forward.
        if (pDoc)
            RVN2SynchoFlag(pDoc, pdu);
        return;
    }
    if (!pDoc)
        return;
    if (!IsEnabledAndVisible(*pDoc)) {
        RVN2SynchoFlag(pDoc, pdu);
        return;
    }
    if (m_App.IsPracticeExcluded())
        return;
    CPDDocument* pActive = m_App.GetActiveDoc();
    // Must be worked out before ShowDocument, which changes the active document; the page notice
    // further down still needs the answer.
    const bool bSwitched = !pActive || pActive->GetDocID() != dwDocID;
    if (bSwitched)
        ShowDocument(dwDocID);
    if (dwSenderID == m_nServerID)
        m_App.ResetComboxContent();
    // Looked up again because the calls into the application above may have changed which
    // documents it holds.
    pDoc = FindDocument(dwDocID);
    if (!pDoc)
        return;
    RVN2SynchoFlag(pDoc, pdu);
    // The animation step is handled only for a switch from a node other than the server, with no
    // viewing PDU marked as received and a parameter other than 1.
    if (dwSenderID != m_nServerID && !m_bViewingReceived && pdu.GetParam() != 1)
        pDoc->HandleAnimatingStep(pDoc->m_nFocusPagePos);
    if (bSwitched)
        NotifyDocPage(dwDocID, static_cast<uint16_t>(pDoc->GetCurrentPageNo()));
    m_App.SetCurrentDocumentByDocID(dwDocID);
}

void CDvRemoteViewImpl::OnRenameDocumentReceive(const CPDDocumentPDU& pdu, CPDMemArchive& ar)
{
    std::wstring strTitle;
    // For a rename the PDU's parameter is the title's length in bytes. A title that cannot be read
    // leaves the tab's name alone.
    if (ReadTitle(ar, pdu.GetParam(), strTitle))
        m_App.RenameTabItem(pdu.GetDocumentID(), strTitle.c_str(), 0);
}

void CDvRemoteViewImpl::OnNewDocumentReceive(CPDDocumentPDU& pdu, CPDMemArchive& ar, uint32_t dwSenderID)
{
    const DWORD dwDocID = pdu.GetDocumentID();
    // The top two bits of the parameter carry an application type and the low byte is used for
    // CreateDocument below: 0x80000003 gives type 2 and the value 3. Zero in the top bits keeps
    // the current type.
    if (const uint32_t nAppType = pdu.GetParam() >> 30)
        m_App.m_AppContext.SetAppType(static_cast<int>(nAppType));
    // The header is read twice, first into a temporary to check it and then into the created
    // document, so its start is remembered here.
    const int32_t nPos = ar.Tell();
    {
        CPDDocumentHeader header;
        // A document without a header that reads is not made: its pages
        // could never be placed.
        if (!header.ReadDocHeaderFromArchive(ar)) {
            m_bMalformed = true;
            return;
        }
        // Replaces the type taken from the parameter above; the header has the last word.
        m_App.m_AppContext.SetAppType(header.GetDocAppType());
        // A course material the sharer announces (its creation time says
        // so) opens from the file handed over before, in place of the
        // download.
        const tagPDTime& t = header.GetTimeCreate();
        const tagPDTime& m = kDvCourseMaterialTime;
        const bool bCourseMaterial = t.Second == m.Second && t.Minute == m.Minute && t.Hour == m.Hour &&
                                     t.Day == m.Day && t.Month == m.Month && t.Year == m.Year;
        // The file is tried only when all six time fields match. If it does not open, the code
        // falls through to the ordinary path.
        if (bCourseMaterial && m_App.OpenCourseMaterialFile(dwDocID, &header)) {
            std::wstring strName;
            uint32_t nLength = 0;
            // Fewer than four bytes left means no title length was sent; the length stays 0 and
            // the id serves as the title.
            if (ar.Remaining() >= 4)
                ar >> nLength;
            if (nLength == 0)
                strName = DocIdTitle(dwDocID);
            else if (!ReadTitle(ar, nLength, strName))
                strName.clear();
            if (!strName.empty())
                m_App.RenameTabItem(dwDocID, strName.c_str(), 0);
            if (CPDDocument* pDoc = FindDocument(dwDocID)) {
                RVN2SynchoFlag(pDoc, pdu);
                if (dwSenderID == m_nServerID)
                    pDoc->RvnSetDocHeaderCapturedFlag(false);
            }
            return;
        }
    }
    // Back to the header's first byte, since the trial read above has moved past it.
    ar.Seek(PDSEEK_BEGIN, nPos);

    CPDDocument* pDoc = m_App.CreateDocument(static_cast<uint8_t>(pdu.GetParam() & 0xFF), 0);
    if (!pDoc)
        return;
    pDoc->m_bOpenedByMe = 0;
    // Not opened here: nothing of it is loading locally.
    pDoc->SetDocLoadingStatus(4);
    RVN2SynchoFlag(pDoc, pdu);
    if (dwSenderID == m_nServerID)
        pDoc->RvnSetDocHeaderCapturedFlag(false);
    CPDDocumentHeader* pHeader = pDoc->GetPDDocumentHeader();
    if (pHeader) {
        if (CPDCrypto::IsEnabled())
            pHeader->DecryptFromArchive(ar, *pDoc, static_cast<uint8_t>(pdu.GetEncryptionFlag()));
        else
            pHeader->SerializeFromArchive(ar, *pDoc);
    }
    // Set before the steps below that name the document by its id, such as ClearCurrentDocument
    // and NotifyDocPage.
    pDoc->SetDocID(dwDocID);

    std::wstring strName;
    uint32_t nLength = 0;
    if (ar.Remaining() >= 4)
        ar >> nLength;
    if (nLength == 0) {
        strName = DocIdTitle(dwDocID);
        pDoc->SetTabTitle(strName.c_str());
    } else if (ReadTitle(ar, nLength, strName)) {
        pDoc->SetTabTitle(strName.c_str());
    }
    // After a failed title read the name is still empty, so an empty file name is stored and the
    // tab title is not touched.
    pDoc->SetOriginalFileName(PDUTF16String(strName));

    // A presenter does not keep a received document of this type: it is cleared by id and the
    // handler leaves without using pDoc again.
    if (m_App.m_bPresenter && pDoc->GetAppType() == 4) {
        m_App.ClearCurrentDocument(dwDocID, 1);
        OnClearDocument(static_cast<long>(dwDocID));
        return;
    }
    // The && binds tighter than the ?:, so a missing header gives 2, as does any type but 1.
    const int nFit = pHeader && pHeader->GetDocAppType() == 1 ? 1 : 2;
    m_App.m_AppContext.m_lFitToWindow = nFit;
    pDoc->m_ZoomContext.m_lFitToWindow = nFit;
    NotifyDocPage(dwDocID, 0);
    pDoc->OnCommand(PD_CMD_NEW_DOCUMENT, static_cast<LPARAM>(dwDocID));
}
