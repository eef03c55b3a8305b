// One office conversion: the exporter and the office listener started for
// a source file, the exporter's status file polled by the loader's own
// timer, every page image it lists made a page of the receiving document,
// and the end on success, failure or a stop request. Each conversion works
// in a private folder of its own.
#pragma once

#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/viewer/OfficeLoader.h"
#include "docshare/viewer/OfficeStatusFile.h"

#include <sys/types.h>

#include <memory>
#include <string>

class CDvApp;
class CPDDocument;
class CXPDTimer;

// The loader's polling timer (1500 ms).
constexpr unsigned long DV_TIMER_OFFICE = 4186;

// Starts "runsoffice localhost PORT 0" from the helper folder in the
// background.
class CRunOffice {
public:
    CRunOffice(const char* tempPath, const char* location)
        : m_strTempPath(tempPath != nullptr ? tempPath : ""), m_strLocationPath(location != nullptr ? location : "")
    {
    }
    // 0 when the program was started.
    int Run(int nPortID);
    pid_t GetPid() const { return m_nPid; }

private:
    std::string m_strTempPath;
    std::string m_strLocationPath;
    pid_t m_nPid = 0;
};

// Starts "runexport localhost PORT SOURCE QUALITY 0 FOLDER" in the
// background, the quality from the application's image quality (100
// without an application). FOLDER is the conversion's private folder
// (m_strDestFilePath): the images and the status file go there.
class CRunJavaUNO {
public:
    CRunJavaUNO(CDvApp* pDvApp, const char* tempPath, const char* jvm, const char* office, const char* source,
                const char* fileType);
    void SetDestFilePath(const std::string& folder) { m_strDestFilePath = folder; }
    // 1, also when the program could not be started (the conversion then
    // waits for a status file that does not come).
    int Run(int nPortID);
    pid_t GetPid() const { return m_nPid; }

private:
    std::string m_strTempPath, m_strJVMLocation, m_strStarOfficeLocation, m_strDestFilePath, m_strSourceFilename,
        m_strFileType;
    CDvApp* m_pDvApp;
    pid_t m_nPid = 0;
};

class COfficeLoader final : public COfficeLoaderConfig, public IXAsTimerSink {
public:
    // The conversion of source into the document (null: one is made on the
    // first page); PrepareParameter(source).
    COfficeLoader(CDvApp* pDvApp, CPDDocument* pDoc, const char* source);
    // The module's application, no document; the settings read only.
    COfficeLoader();
    ~COfficeLoader();
    COfficeLoader(const COfficeLoader&) = delete;
    COfficeLoader& operator=(const COfficeLoader&) = delete;

    void PrepareParameter(const char* source);
    // Makes the folder (0755) when it cannot be reached.
    static void CreatePath(const char* path);
    // Deletes the ".dat", ".jpg" and ".JPG" files of the folder.
    static void ClearPath(const char* dir);
    // Whether the conversion can start (all three locations known); the
    // starters are made then.
    bool CheckClientConfig();
    // The exporter's start (the status file deleted first); its result.
    int RunJavaUNO(int nPortID);
    // The listener's start; its result.
    int RunOffice(int nPortID);
    // The polling timer started (none without the private folder).
    void BeginImportPage();
    void OnTimerTick(DWORD dwID) override;
    // One poll of the status file.
    void AddNewPageFromJpgFile();
    void EndImportPage(int bFail);
    // The receiving document was closed: "STOP" into the stop-flag file and
    // the import ends as failed.
    void Stop();
    // "STOP" into the stop-flag file, which the exporter reads.
    void WriteStopFlag();
    // The configuration helper with the text as its one argument (none for
    // null); its result.
    int RunConfig(char* args);

    void SetDocument(CPDDocument* pDoc);
    CPDDocument* GetDocument() const;
    unsigned long GetDocID() const { return m_dwDocID; }
    const char* GetJVMSearchPath() const { return m_strJVMSearchPath.c_str(); }
    const char* GetStarOfficeSearchPath() const { return m_strStarOfficeSearchPath.c_str(); }
    // The private folder (0700, with its final "/"); empty when it could
    // not be made, and then nothing starts.
    const std::string& GetFolder() const { return m_strFolder; }
    const std::string& GetStopFlagPath() const { return m_strStopFlag; }
    int GetCurrentPageNo() const { return m_nCurrentPageNO; }
    pid_t GetExporterPid() const;
    pid_t GetListenerPid() const;
    bool HasTimer() const { return bool(m_pSOLoaderTimer); }

private:
    std::string HelperDir() const;

    // The helpers' folder (the opening's, the module's directory unless
    // set).
    std::string m_strTempPath;
    std::string m_strJVMSearchPath;
    std::string m_strStarOfficeSearchPath;
    std::string m_strSourceFilename;
    int m_nCurrentPageNO = 0;
    int m_nPageCount = 0;
    std::unique_ptr<CRunOffice> m_pRunOffice;
    std::unique_ptr<CRunJavaUNO> m_pRunJavaUNO;
    // Not owned; also known by its id, so that a document the application
    // deleted is not reached.
    CPDDocument* m_pDoc = nullptr;
    unsigned long m_dwDocID = 0;
    CDvApp* m_pDvApp = nullptr;
    std::unique_ptr<CParseDestConfFile> m_pParseDestConfFile;
    std::unique_ptr<CXPDTimer> m_pSOLoaderTimer;
    // The private folder: the status file, the page images and the
    // stop-flag file.
    std::string m_strFolder;
    std::string m_strStopFlag;
};
