// The document base of the model: identity, the views that show the
// document, its sharing state, tab title, format version hooks and its
// unrecognised-data store; and the model's error record.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDCallback.h"
#include "docshare/object/PDContext.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDView;
class CPDUnrecogManager;
// The application that shows a document (the model's interface, which the
// viewer's application implements).
class IPDApp;

// Longest tab title kept, in characters.
constexpr size_t PD_TAB_TITLE_LENGTH = 200;
constexpr int PD_MAX_PATH = 260;

// Sharing state of a document; each setter answers whether it changed anything.
class CPDDocManager {
public:
    CPDDocManager() = default;
    virtual ~CPDDocManager() = default;

    // Disabling also marks a practice-session document.
    bool EnableDoc(uint8_t bEnableDoc);
    bool IsEnableDoc() const { return m_bEnableDoc != 0; }
    // Sets visibility, then EnableDoc of the same value.
    bool SetVisible(uint8_t bVisible);
    bool IsVisible() const { return m_bVisible != 0; }
    // Clearing the mark also enables the document.
    bool SetPractiveSessionDoc(uint8_t bPractiveSession);
    uint8_t GetPractiveSessionDoc() const { return m_bPractiveSessionDoc; }
    // A practice-session document is disabled for an attendee; every other
    // case enables the document.
    void SwitchPanelist(uint8_t bPanelist);
    // Bit 1: the agenda now; bit 2: has been an agenda document.
    void SetAgendaDoc(uint8_t bAgendaDoc);
    bool IsAgendaDoc(uint8_t bNow) const;
    void SetShareOwner(uint8_t bOwner) { m_bShareOwner = bOwner; }
    bool IsShareOwner() const { return m_bShareOwner != 0; }

    uint8_t m_bEnableDoc = 1;
    uint8_t m_bVisible = 1;
    uint8_t m_bPractiveSessionDoc = 0;
    uint8_t m_bAgendaDoc = 0;
    uint8_t m_bShareOwner = 0;
};

class CPDDoc : public CPDObject, public IPDDocContext {
public:
    // Takes the next value of the module's document counter as its id; the
    // application owns the document, which does not own it. Null in a
    // program without a viewer.
    explicit CPDDoc(IPDApp* pDvApp = nullptr) : m_dwDocID(++s_dwDocIndex), m_pDvApp(pDvApp) {}
    ~CPDDoc() override;
    CPDDoc(const CPDDoc&) = delete;
    CPDDoc& operator=(const CPDDoc&) = delete;

    // Offers the command to each view, then to the document's own handler.
    uint8_t OnCommand(int nCmd, LPARAM lParam) override;

    virtual bool OpenFile(const char* lpFile);
    // OnDocNotify of every view other than the excluded ones.
    virtual void NotifyViews(CPDView* pViewExclude, WPARAM wParam, LPARAM lParam);
    virtual DWORD FormDocID(DWORD dwNodeID);
    virtual DWORD GetDocID();
    virtual void SetDocID(DWORD dwDocID);
    virtual uint8_t GetVersion();
    virtual uint8_t GetOriginalDocVersion();

    // The document context of a document without pages, shared objects or a
    // factory; the model's document answers for itself.
    IPDPageContext* GetCurrentPageContext() override { return nullptr; }
    int GetCurrentPageNo() override { return -2; }
    CPDIDObject* GetSharingObjectByID(DWORD /*dwObjectID*/) override { return nullptr; }
    const wchar_t* GetOriginalDocType() const override { return L""; }
    CPDIDObject* CreateTextObject() override { return nullptr; }
    CPDIDObject* CreateObjectFromArchive(CPDArchive& /*arFile*/, uint8_t /*nReadPolicy*/,
                                         IPDPageContext* /*pPage*/) override
    {
        return nullptr;
    }

    // A negative value (as a signed number) sets 0.
    static void SetInitialDocNumber(DWORD dwDocNum);
    // The next document made is number 1 again, without a trace line (an
    // application starting its documents afresh).
    static void RestartDocNumbers() { s_dwDocIndex = 0; }
    static DWORD GetDocIndex(DWORD dwDocID) { return dwDocID >> 16; }

    const wchar_t* GetTabTitle() const { return m_strTabTitle.c_str(); }
    // Keeps the first PD_TAB_TITLE_LENGTH characters; false for null.
    bool SetTabTitle(const wchar_t* strTabTitle);
    void SetPathName(const wchar_t* lpszPathName);
    const wchar_t* GetPathName() const { return m_tchPathName; }
    void SetModifiedFlag(uint8_t bModified) { m_bModified = bModified; }
    bool IsModified() const { return m_bModified != 0; }

    int GetViewCount() const { return m_aViews.GetCount(); }
    CPDView* GetView(int nPos) const;
    // False when the view is already in the list or cannot be added.
    bool AddView(CPDView* pView);
    void RemoveView(CPDView* pView);
    void SetExcludeView(CPDView* pView) { m_pExcludeView = pView; }
    CPDView* GetExcludeView() const { return m_pExcludeView; }

    CPDDocManager& GetDocManager() { return m_DocManager; }
    bool EnableDoc(uint8_t bEnable) { return m_DocManager.EnableDoc(bEnable); }
    bool IsEnableDoc() const { return m_DocManager.IsEnableDoc(); }
    bool VisibleDoc(uint8_t bVisible) { return m_DocManager.SetVisible(bVisible); }
    bool IsVisibleDoc() const { return m_DocManager.IsVisible(); }
    // The state (1 enabled, plus 2 visible) with the id as PD_CB_PS_DOC_STATE
    // of PD_CB_DOC through the global callback, when one is installed; true.
    bool SendGlobalCallbackDocState();
    // The global callback of every document (the viewer installs its own);
    // null: none.
    static void SetGlobalCallback(PFN_PDGlobalCallback pfCallback) { s_pfGlobalCallback = pfCallback; }

    // The store, created on the first call.
    CPDUnrecogManager* GetUnrecogManager();

    // A document built before its application (a test's fixture) is handed
    // it here.
    void SetApp(IPDApp* pDvApp) { m_pDvApp = pDvApp; }
    IPDApp* GetApp() const { return m_pDvApp; }

    static DWORD s_dwDocIndex;
    static PFN_PDGlobalCallback s_pfGlobalCallback;

protected:
    uint8_t m_bModified = 0;
    wchar_t m_tchPathName[PD_MAX_PATH] = {};
    PDUTF16String m_strTabTitle;
    CPDArray m_aViews;
    DWORD m_dwDocID = 0;
    CPDView* m_pExcludeView = nullptr;
    CPDDocManager m_DocManager;
    uint8_t m_bIsCommuStatus = 0;
    CPDUnrecogManager* m_pUnregcogManager = nullptr;
    IPDApp* m_pDvApp = nullptr;
};

// The model's error record; errors travel as results, nothing raises it.
class CPDException : public CPDObject {
public:
    // At most 255 characters of the description are kept.
    CPDException(int nErrorCode, const wchar_t* lpszDescription);
    CPDException(const CPDException& other);
    CPDException& operator=(const CPDException& other);

    int GetErrorCode() const { return m_nErrorCode; }
    const wchar_t* GetDescription() const { return m_achDescription; }

private:
    int m_nErrorCode;
    wchar_t m_achDescription[256];
};
