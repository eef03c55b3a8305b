// One office import: the exporter (and the office listener) started for a
// source file, its status file polled on each timer tick, every page image
// it lists handed to the application once, and the end on success, failure
// or a stop request. Each import works in a private folder of its own.
#pragma once

#include "docshare/viewer/OfficeStatusFile.h"

#include <sys/types.h>

#include <memory>
#include <string>

class CRunJavaUNO;
class CRunOffice;

// What the application does for an import.
class IOfficeImportSink {
public:
    virtual ~IOfficeImportSink() = default;
    // A document for the pages (made on the first page); false when it
    // cannot be had now: the page is tried again on the next tick.
    virtual bool OfficeImportEnsureDocument() = 0;
    // The image of 0-based page n; the file is deleted afterwards.
    virtual void OfficeImportAddPage(const char* path, int n) = 0;
    // After the first page (the page layout is updated).
    virtual void OfficeImportFirstPage() = 0;
    // The import ended. State 0: the conversion failed (the half-built
    // document is closed); 2: the office suite is not usable (the user is
    // told); -1: stopped; other states: done.
    virtual void OfficeImportEnded(bool bFail, int nState) = 0;
};

class COfficeImport {
public:
    COfficeImport(const char* source, IOfficeImportSink* sink);
    ~COfficeImport();
    COfficeImport(const COfficeImport&) = delete;
    COfficeImport& operator=(const COfficeImport&) = delete;

    // The private folder (0700, with its final "/"); empty when it could
    // not be made, and then nothing starts.
    const std::string& GetFolder() const { return m_strDestFilePath; }
    // Starts the exporter and the office listener from the helper folder;
    // false when the exporter cannot be started (the import then ended).
    bool Start(const std::string& helperDir, int nPortID, int nQuality);
    // One poll of the status file.
    void OnTimerTick();
    // The receiving document was closed: "STOP" into the stop-flag file and
    // the import ends as failed.
    void Stop();
    bool IsEnded() const { return m_bEnded; }
    int GetCurrentPageNo() const { return m_nCurrentPageNO; }
    const std::string& GetStopFlagPath() const { return m_strStopFlag; }
    const char* GetJVMLocation() const { return m_strJVMLocation.c_str(); }
    const char* GetStarOfficeLocation() const { return m_strStarOfficeLocation.c_str(); }
    const char* GetClassesLocation() const { return m_strStarOfficeClassesLocation.c_str(); }
    const char* GetJVMSearchPath() const { return m_strJVMSearchPath.c_str(); }
    const char* GetStarOfficeSearchPath() const { return m_strStarOfficeSearchPath.c_str(); }
    pid_t GetExporterPid() const;

private:
    void End(bool bFail, int nState);

    IOfficeImportSink* m_pSink;
    // The helpers' folder (set by Start).
    std::string m_strTempPath;
    // The office locations from the client configuration, read when the
    // import is made (given to the helpers' starters; the search paths stay
    // empty).
    std::string m_strJVMLocation;
    std::string m_strStarOfficeLocation;
    std::string m_strStarOfficeClassesLocation;
    std::string m_strJVMSearchPath;
    std::string m_strStarOfficeSearchPath;
    std::string m_strSourceFilename;
    // The private folder: the status file, the page images and the
    // stop-flag file.
    std::string m_strDestFilePath;
    std::string m_strStopFlag;
    std::unique_ptr<CParseDestConfFile> m_pParseDestConfFile;
    std::unique_ptr<CRunJavaUNO> m_pRunJavaUNO;
    std::unique_ptr<CRunOffice> m_pRunOffice;
    int m_nCurrentPageNO = 0;
    int m_nPageCount = 0;
    bool m_bEnded = false;
};
