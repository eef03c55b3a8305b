// The live client's opening of local files: files chosen together wait in a
// queue and are opened one after another, each after the previous one has
// loaded. A file of the document format is read into a new document; an
// office presentation or drawing is converted page by page by the office
// helpers through the office loader (OfficeImport.h), its pages imported as
// JPEG pictures.
#pragma once

#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/OfficeImport.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

// Timers of the opening: the pending files (200 ms) and the clean-up after a
// failed import (30 s); the loader polls with its own (DV_TIMER_OFFICE).
constexpr unsigned long DV_TIMER_OPEN = 4192;
constexpr unsigned long DV_TIMER_KILL = 4187;
// The configuration helper's watch (100 ms).
constexpr unsigned long DV_TIMER_CONFIG = 4188;

// Notices of the opening: the office checks failed (no payload).
constexpr int DV_UI_OFFICE_CHECK_FAILED = 1540;

// Whether a name's extension (from its last ".", compared upper-cased) is
// one the office helpers convert: SXI, SXD, ODP, ODG, PPT, PPTX.
bool DvIsOfficeExtension(const std::string& ext);

// Whether the configuration helper this module started has ended (0 at
// start), for the rest of the process.
extern uint8_t g_bResult;

class CDvDocOpener final : public IDvDocOpening {
public:
    // The opener of the application, made on first use; the application
    // owns it.
    static CDvDocOpener& Of(CDvApp& app);
    ~CDvDocOpener() override;
    CDvDocOpener(const CDvDocOpener&) = delete;
    CDvDocOpener& operator=(const CDvDocOpener&) = delete;

    // Where the office helpers are (the module's directory unless set),
    // with its final "/".
    void SetHelperDir(const std::string& dir) { m_strHelperDir = dir; }
    const std::string& GetHelperDir() const { return m_strHelperDir; }

    // A document for a file: made (active on request), its path name, tab
    // title and type tag (L"SXI" for office files, L"DKX" otherwise) set, the
    // tab announced (10200). bSend and lpszExtName are only traced. Null when
    // no document can be made.
    CPDDocument* NewDocument(const char* lpFileFullName, uint8_t bSend, const char* lpszFileName,
                             const char* lpszExtName, uint8_t bSyncRemote, unsigned long nPreDownload,
                             uint8_t bActiveDoc);
    // Queues a file, its document made and announced at once; the first
    // file of an idle queue is the one being opened (status 1). 1.
    int FileOpen(const char* lpstrFilename);
    // Opens a file into a document: a document-format file read (the
    // document, or null when reading failed, in *ppDoc), an office file's
    // conversion started for the document of dwKeyID. 1 when handled, 0 when
    // refused or failed (the user is told why).
    // The second string (lpszReserved) is taken and not used.
    int OpenDocument(const char* lpFilename, CPDDocument** ppDoc, const char* lpszReserved, uint8_t bSyncRemote,
                     unsigned long nPreDownload, DWORD dwKeyID);
    // A course material: OpenDocument, not shared with the session.
    int OpenDocumentFile(const char* lpFilename, CPDDocument** ppDoc, unsigned long nPreDownload) override
    {
        return OpenDocument(lpFilename, ppDoc, nullptr, 0, nPreDownload, 0);
    }
    // Opens the front file of the queue when its turn has come.
    void OpenNextPendingDocument();
    // The end of an import: with bReset the office suite is given up to
    // 10 s to quit, then the document counts as loaded and the next file
    // gets its turn.
    void ResetOfficeLoader(int bReset);
    // The user answered the message of a failed open: the waiting document
    // is removed (and freed) and the next file gets its turn.
    void OnMessageBoxClosed();

    static bool IsConfigDone() { return g_bResult != 0; }

    // Ticks of the application's timers handed on: 4192 paces the queue,
    // 4187 cleans up after a failed import, 4188 watches the configuration
    // helper (the application's CheckConfigProcess).
    void OnTimerTick(DWORD dwID) override;

    size_t GetPendingCount() const override { return m_app.m_dqPendingDocs.size(); }
    bool IsWaiting() const { return m_app.m_bWaiting != 0; }
    bool IsOfficeImporting() const { return m_app.m_bOfficeImporting != 0; }
    COfficeLoader* GetOfficeLoader() const { return m_app.m_pOfficeLoader; }
    bool HasTimer(unsigned long dwID) const;

    // What the application tells the opening.
    void OnDocumentClosed(DWORD dwDocID, CPDDoc* pNeighbour) override;
    void OnDocumentLoaded(DWORD dwDocID) override;

    // The loader's conversion failed: it no longer runs and the loading
    // document counts as loaded.
    void EndFailedImport();

private:
    // Made only as the application's own (Of).
    explicit CDvDocOpener(CDvApp& app);
    template <class T, class Slot, class App>
    friend T& DvHelperOf(App& app, Slot*& pSlot);

    int OpenDkx(const std::string& path, CPDDocument** ppDoc, uint8_t bSyncRemote, unsigned long nPreDownload,
                DWORD dwKeyID);
    int OpenOffice(const std::string& path, uint8_t bSyncRemote, DWORD dwKeyID);
    // Stops one of the application's timers of the opening.
    void StopTimer(unsigned long dwID);
    // The loading document is taken as loaded and a failed one closed.
    void EndFailedLoading(DWORD dwDocID, bool bClose);
    // The queue's front file, as it stands, becomes the one loading (status
    // 1); one whose document is gone leaves at the pending timer's next tick.
    void LoadFront();
    CPDDocument* DocByID(DWORD dwDocID) const;
    // The document of a queued item or the waiting one while it is still
    // the application's (the application may delete documents, all cleared,
    // without telling); null otherwise.
    CPDDocument* LiveDoc(CPDDocument* pDoc, DWORD dwDocID) const;
    // The application's loader replaced (the old one deleted).
    void SetOfficeLoader(COfficeLoader* pLoader);

    CDvApp& m_app;
    std::string m_strHelperDir;
};
