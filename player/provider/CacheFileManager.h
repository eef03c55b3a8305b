// The provider's file vocabulary (links, operations, data addresses, status
// records and their receivers) and the process-wide owner of its cache: the
// home directory, the handler factories, the NFS link bookkeeping and the
// deletion of cached files.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

// Result codes of the file layer.
#define FILEOP_ERROR_NOT_EXIST 4001      // a directory of the path or the file does not exist
#define FILEOP_ERROR_BAD_FILE 4002       // a container whose header or index does not hold together
#define FILEOP_ERROR_NO_SPACE 4003       // no space left on the device
#define FILEOP_ERROR_ACCESS 4004         // permission denied
#define FILEOP_ERROR_BAD_PATH 4005       // not absolute, or a name that could leave its folder
#define FILEOP_ERROR_SYSTEM 4006         // any other system failure; size cap reached
#define FILEOP_ERROR_NOT_OPEN 4007       // no file is open
#define FILEOP_ERROR_ALREADY_OPEN 4008   // a container is already open
#define FILEOP_ERROR_INVALID_ARG 4009    // missing buffer, zero length, nothing to serve the address
#define FILEOP_ERROR_NOT_ALLOWED 4010    // not allowed in the open mode or state
#define FILEOP_ERROR_NO_OBJECT 4011      // no file object or event could be made
#define FILEOP_ERROR_WRITE_ACCESS 4012   // permission denied opening a local file for writing

// The address of one piece of recording data; it travels back unchanged
// with the data that answers it.
struct tagDataInfo
{
    WORD m_wDataType = 0;
    WORD m_wRequestID = 0;
    DWORD m_dwFileID = 0;
    DWORD m_dwDataSize = 0;
    BYTE m_bFileType = 0;  // 1 index, 2 static, 4 raw data
};

class CPlayFileHandler;
class CWriteFileHandler;

class CCacheFileManager
{
public:
    enum LinkType : int32_t
    {
        Link_Local = 1,
        Link_Primary = 2,
        Link_Backup = 3
    };

    enum OpType : int32_t
    {
        Op_Open = 1,
        Op_Close = 2,
        Op_Read = 3,
        Op_Write = 4
    };

    static constexpr char s_cUniPathSeparator = '/';
    static constexpr char s_cWinPathSeparator = '\\';
    static constexpr char s_cFileSeparator = '_';
    static constexpr char s_cFileEndSeparator = '.';

    // Created on the first call, on the provider's thread; never destroyed.
    static CCacheFileManager* Instance();

    // A new handler holding one reference for the caller (given back through
    // its Destroy), or null.
    CPlayFileHandler* CreatePlayFileHandler(DWORD dwRecordID, int bDownload, int bAsync);
    CWriteFileHandler* CreateWriteFileHandler(DWORD dwRecordID, int bAsync);

    const CCmString& GetTempHomeDir() const { return m_strTempHome; }
    // The home, the record id in decimal and a slash.
    CCmString GetRecordDir(DWORD dwRecordID) const;
    // Ends a non-empty home with a slash.
    void SetTempHomeDir(const CCmString& strHome);

    // Bookkeeping of the two NFS links; the local link leaves it unchanged.
    // The key is the identity of the operation's status receiver.
    void BeforeOperation(LinkType aLinkType, uintptr_t dwKey);
    void AfterOperation(LinkType aLinkType);
    // True while an operation runs on the link, with its key.
    bool GetLinkOperation(LinkType aLinkType, uintptr_t& dwKey) const;
    // 1 when the link may be used for the key, else 0.
    int GetLinkStatusFromMap(uintptr_t dwKey, LinkType aLinkType);
    // Marks a link unusable (bDown non-zero) or usable again for a key.
    void SetLinkStatus(uintptr_t dwKey, LinkType aLinkType, int bDown);

    // Removal of cached files and record directories. Paths with a ".."
    // component, a backslash or a NUL byte are refused with a trace; other
    // failures are ignored.
    static void DeleteAllTemp(std::vector<CCmString>& vecPaths);
    static void DeleteTempFile(const CCmString& strPath);
    static void DeleteTempDir(const CCmString& strPath);

    static DWORD GetMaxDword() { return 0xFFFFFFFF; }
    static DWORD GetFileIDMagicNumber() { return 1000; }

    // A name a caller may join to a record directory: not empty, and without
    // '/', "..", a backslash or a NUL byte.
    static bool IsSafeFileName(const CCmString& strName);
    // A path without a ".." component, a backslash or a NUL byte.
    static bool IsSafePath(const CCmString& strPath);

    CCacheFileManager(const CCacheFileManager&) = delete;
    CCacheFileManager& operator=(const CCacheFileManager&) = delete;

private:
    CCacheFileManager();

    struct LinkRecord
    {
        std::atomic<DWORD> dwStarted{0};
        std::atomic<DWORD> dwFinished{1};
        std::atomic<int> bStalled{0};
        std::atomic<uintptr_t> dwKey{0};
    };
    LinkRecord* Link(LinkType aLinkType);
    const LinkRecord* Link(LinkType aLinkType) const;

    CCmString m_strTempHome;
    LinkRecord m_Primary;
    LinkRecord m_Backup;
    std::map<uintptr_t, std::pair<int, int>> m_mapLinkStatus;
    CCmMutexThreadRecursive m_Mutex;
};

// The last status a handler recorded.
struct tagFileOpStatus
{
    CCacheFileManager::LinkType eLinkType = static_cast<CCacheFileManager::LinkType>(0);
    CCacheFileManager::OpType eOpType = static_cast<CCacheFileManager::OpType>(0);
    int32_t lResult = 0;
};

// Slot order: OnFileOpStatus, OnDataReady; no virtual destructor.
class IFileOpSink
{
public:
    virtual void OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                                int32_t lResult) = 0;
    // pData is an array allocation that belongs to the receiver from this call on.
    virtual void OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo) = 0;

protected:
    ~IFileOpSink() = default;
};

class IFileOpStatus : public IFileOpSink, public CCmReferenceControlT<CCmMutexThread>
{
public:
    virtual int32_t GetFileStatus(CCacheFileManager::LinkType aLinkType) = 0;
    ~IFileOpStatus() override {}
};

// Appends to a string it refers to; numbers in decimal ("%lu").
template <class StringType>
class CStringStreamT
{
public:
    explicit CStringStreamT(StringType& str) : m_str(str) {}

    CStringStreamT& operator<<(const StringType& str)
    {
        m_str.append(str);
        return *this;
    }
    CStringStreamT& operator<<(const char* psz)
    {
        if (psz)
            m_str.append(psz);
        return *this;
    }
    CStringStreamT& operator<<(char c)
    {
        m_str.push_back(c);
        return *this;
    }
    CStringStreamT& operator<<(unsigned long ul)
    {
        char buf[24];
        std::snprintf(buf, sizeof(buf), "%lu", ul);
        m_str.append(buf);
        return *this;
    }
    CStringStreamT& operator<<(unsigned int u) { return *this << static_cast<unsigned long>(u); }

private:
    StringType& m_str;
};
