// The document base: identity, views, sharing state, tab title and the
// unrecognised-data store; the model's error record.
#include "docshare/object/PDDoc.h"

#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/object/PDUnrecog.h"
#include "docshare/object/PDView.h"

#include <cwchar>
#include <new>

// Gives each document its number and keeps it in step with the views that show it. The constructor
// raises the shared counter to number a document; the counter and the global callback are common
// to the documents of the module. Commands go to the views first and fall back to the document,
// while notifications go to the views that are not excluded. A document and its views know each
// other: adding or removing a view tells the view too, and the destructor takes the document out
// of the views still listed. The sharing flags are coupled, so one setter may change several.
DWORD CPDDoc::s_dwDocIndex = 0;
PFN_PDGlobalCallback CPDDoc::s_pfGlobalCallback = nullptr;

bool CPDDoc::SendGlobalCallbackDocState()
{
    // Bit 0 is enabled and bit 1 visible, so a document that is both sends 3. Id and state travel
    // as numbers inside the pointer arguments and must not be dereferenced.
    const uintptr_t nState = (IsEnableDoc() ? 1 : 0) | (IsVisibleDoc() ? 2 : 0);
    if (s_pfGlobalCallback)
        s_pfGlobalCallback(PD_CB_DOC, PD_CB_PS_DOC_STATE, reinterpret_cast<void*>(uintptr_t(GetDocID())),
                           reinterpret_cast<void*>(nState));
    return true;
}

// Enabling again leaves the practice mark in place; SetPractiveSessionDoc(0) takes it off.
bool CPDDocManager::EnableDoc(uint8_t bEnableDoc)
{
    const uint8_t b = bEnableDoc ? 1 : 0;
    if (m_bEnableDoc == b)
        return false;
    m_bEnableDoc = b;
    if (!b)
        m_bPractiveSessionDoc = 1;
    return true;
}

// The answer speaks of visibility alone: EnableDoc's result is dropped, and an unchanged
// visibility leaves the enabled state untouched.
bool CPDDocManager::SetVisible(uint8_t bVisible)
{
    const uint8_t b = bVisible ? 1 : 0;
    if (m_bVisible == b)
        return false;
    m_bVisible = b;
    EnableDoc(b);
    return true;
}

bool CPDDocManager::SetPractiveSessionDoc(uint8_t bPractiveSession)
{
    const uint8_t b = bPractiveSession ? 1 : 0;
    if (m_bPractiveSessionDoc == b)
        return false;
    m_bPractiveSessionDoc = b;
    if (!b)
        EnableDoc(1);
    return true;
}

void CPDDocManager::SwitchPanelist(uint8_t bPanelist)
{
    EnableDoc(m_bPractiveSessionDoc && !bPanelist ? 0 : 1);
}

void CPDDocManager::SetAgendaDoc(uint8_t bAgendaDoc)
{
    // Setting from 0 gives 6 and clearing afterwards leaves 4, so IsAgendaDoc(0) still answers
    // true for a document that once was the agenda.
    if (bAgendaDoc)
        m_bAgendaDoc |= 0x06;
    else
        m_bAgendaDoc &= static_cast<uint8_t>(~0x02);
}

bool CPDDocManager::IsAgendaDoc(uint8_t bNow) const
{
    return (m_bAgendaDoc & (bNow ? 0x02 : 0x04)) != 0;
}

CPDDoc::~CPDDoc()
{
    for (int i = 0; i < m_aViews.GetCount(); ++i) {
        if (CPDView* pView = static_cast<CPDView*>(m_aViews[i]))
            pView->RemoveDoc(this);
    }
    m_aViews.RemoveAll();
    delete m_pUnregcogManager;
}

void CPDDoc::SetInitialDocNumber(DWORD dwDocNum)
{
    // The constructor adds one before it takes the number, so 41 here makes the next document
    // number 42.
    s_dwDocIndex = static_cast<int32_t>(dwDocNum) < 0 ? 0 : dwDocNum;
    PDLog::DebugInfo(L"CPDDoc::SetInitialDocNumber, set s_dwDocIndex to %u.", static_cast<unsigned>(s_dwDocIndex));
}

uint8_t CPDDoc::OnCommand(int nCmd, LPARAM lParam)
{
    for (int i = 0; i < m_aViews.GetCount(); ++i) {
        CPDView* pView = static_cast<CPDView*>(m_aViews[i]);
        if (pView && pView->HandleCommand(nCmd, lParam))
            return true;
    }
    return HandleCommand(nCmd, lParam);
}

bool CPDDoc::OpenFile(const char*)
{
    return false;
}

void CPDDoc::NotifyViews(CPDView* pViewExclude, WPARAM wParam, LPARAM lParam)
{
    for (int i = 0; i < m_aViews.GetCount(); ++i) {
        CPDView* pView = static_cast<CPDView*>(m_aViews[i]);
        if (pView && pView != pViewExclude && pView != m_pExcludeView)
            pView->OnDocNotify(wParam, lParam);
    }
}

DWORD CPDDoc::FormDocID(DWORD dwNodeID)
{
    // The document number goes above the low 16 bits and the node into them, which GetDocIndex
    // undoes: document 3 and node 0x12345 give 0x00032345.
    return m_dwDocID * 65536 + (dwNodeID & 0xFFFF);
}

DWORD CPDDoc::GetDocID()
{
    return m_dwDocID;
}

void CPDDoc::SetDocID(DWORD dwDocID)
{
    m_dwDocID = dwDocID;
}

uint8_t CPDDoc::GetVersion()
{
    return 0;
}

uint8_t CPDDoc::GetOriginalDocVersion()
{
    return 0;
}

bool CPDDoc::SetTabTitle(const wchar_t* strTabTitle)
{
    if (!strTabTitle)
        return false;
    m_strTabTitle = std::wstring(strTabTitle, wcsnlen(strTabTitle, PD_TAB_TITLE_LENGTH));
    return true;
}

void CPDDoc::SetPathName(const wchar_t* lpszPathName)
{
    // Clearing the whole buffer and copying one character less than it holds keeps the path
    // terminated; null leaves it empty.
    std::wmemset(m_tchPathName, 0, PD_MAX_PATH);
    if (lpszPathName)
        std::wcsncpy(m_tchPathName, lpszPathName, PD_MAX_PATH - 1);
}

CPDView* CPDDoc::GetView(int nPos) const
{
    if (nPos < 0 || nPos >= m_aViews.GetCount())
        return nullptr;
    return static_cast<CPDView*>(m_aViews[nPos]);
}

bool CPDDoc::AddView(CPDView* pView)
{
    if (!m_aViews.Expand())
        return false;
    void* p = pView;
    // A view listed twice would be notified twice. It hears of the document only once it is in the
    // list.
    if (m_aViews.GetIndex(p) >= 0 || !m_aViews.Add(p))
        return false;
    if (pView)
        pView->AddDoc(this);
    return true;
}

void CPDDoc::RemoveView(CPDView* pView)
{
    m_aViews.Remove(static_cast<void*>(pView));
    if (pView)
        pView->RemoveDoc(this);
}

CPDUnrecogManager* CPDDoc::GetUnrecogManager()
{
    // A failed allocation leaves the pointer null, so callers must check the result; the next call
    // tries again.
    if (!m_pUnregcogManager)
        m_pUnregcogManager = new (std::nothrow) CPDUnrecogManager(*this);
    return m_pUnregcogManager;
}

CPDException::CPDException(int nErrorCode, const wchar_t* lpszDescription) : m_nErrorCode(nErrorCode)
{
    std::wmemset(m_achDescription, 0, 256);
    if (lpszDescription)
        std::wcsncpy(m_achDescription, lpszDescription, 255);
}

CPDException::CPDException(const CPDException& other) : CPDException(other.m_nErrorCode, other.m_achDescription) {}

CPDException& CPDException::operator=(const CPDException& other)
{
    m_nErrorCode = other.m_nErrorCode;
    std::wmemcpy(m_achDescription, other.m_achDescription, 256);
    return *this;
}
