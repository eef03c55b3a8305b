// The registry of trace-file records that the trace opens at its first use.
#include "toolkit/CmTraceFile.h"

#include <cstring>
#include <new>

CCmT120TraceFile::CCmT120TraceFile(const char* pszFileName, DWORD lMaxSize, unsigned char bShared,
                                   unsigned char /*bEnabled*/)
    : m_lMaxSize(lMaxSize), m_nFlushFreq(1), m_bShared(bShared), m_nMagicNumber(CM_T120TRACE_FILE_MAGIC)
{
    if (pszFileName) {
        const size_t len = std::strlen(pszFileName);
        m_pFileName.reset(new char[len + 1]);
        std::memcpy(m_pFileName.get(), pszFileName, len + 1);
    }
}

CCmT120TraceFile::~CCmT120TraceFile()
{
    m_nMagicNumber = 0;
}

unsigned char CCmT120TraceFile::is_same_file(const char* pszFileName) const
{
    return pszFileName && m_pFileName && std::strcmp(pszFileName, m_pFileName.get()) == 0;
}

void CCmT120TraceFile::refresh_settings(DWORD lMaxSize, int nFreq)
{
    m_lMaxSize = lMaxSize;
    m_nFlushFreq = nFreq < 1 ? 1 : nFreq;
}

void CCmT120TraceFile::write(const char* /*lpszModule*/, const char* /*lpszDescription*/, const char* /*lpsz*/)
{
    // No record attaches a stream: the trace's lines go to the outside trace
    // library only, so there is nothing to buffer or count here.
}

CCmT120TraceFileMgr::CCmT120TraceFileMgr() : m_cCount(0) {}

CCmT120TraceFileMgr::~CCmT120TraceFileMgr()
{
    // Unlink one by one so that a long list does not recurse through the owners.
    while (m_pHead)
        m_pHead = std::move(m_pHead->m_pNext);
}

void* CCmT120TraceFileMgr::open(const char* pszFileName, DWORD lMaxSize, unsigned char bShared,
                                unsigned char bEnabled)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (CCmT120TraceFile* p = m_pHead.get(); p; p = p->m_pNext.get()) {
        if (p->is_same_file(pszFileName))
            return p;
    }
    std::unique_ptr<CCmT120TraceFile> record(new (std::nothrow)
                                                 CCmT120TraceFile(pszFileName, lMaxSize, bShared, bEnabled));
    if (!record)
        return nullptr;
    record->m_pNext = std::move(m_pHead);
    m_pHead = std::move(record);
    ++m_cCount;
    return m_pHead.get();
}

void CCmT120TraceFileMgr::write(void* hHandle, const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    if (hHandle)
        static_cast<CCmT120TraceFile*>(hHandle)->write(lpszModule, lpszDescription, lpsz);
}

void CCmT120TraceFileMgr::close(void* pTrace)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (std::unique_ptr<CCmT120TraceFile>* link = &m_pHead; *link; link = &(*link)->m_pNext) {
        if (link->get() == pTrace) {
            std::unique_ptr<CCmT120TraceFile> gone = std::move(*link);
            *link = std::move(gone->m_pNext);
            return;
        }
    }
}

void CCmT120TraceFileMgr::refresh_settings(DWORD lMaxSize, int nFreq)
{
    // The list may grow under another trace's load at the same time.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (CCmT120TraceFile* p = m_pHead.get(); p; p = p->m_pNext.get())
        p->refresh_settings(lMaxSize, nFreq);
}

CCmT120TraceFileMgr& CCmT120TraceFileMgr::instance()
{
    static CCmT120TraceFileMgr* const s_pMgr = new CCmT120TraceFileMgr;
    return *s_pMgr;
}

void* T120_Open_Trace_Dev(const char* pszFileName, DWORD lMaxSize, unsigned char bShared, unsigned char bEnabled)
{
    return CCmT120TraceFileMgr::instance().open(pszFileName, lMaxSize, bShared, bEnabled);
}

void T120_Write_Trace_Dev(void* hHandle, const char* lpszModule, const char* lpszDescription, const char* lpsz)
{
    CCmT120TraceFileMgr::instance().write(hHandle, lpszModule, lpszDescription, lpsz);
}

void T120_Close_Trace_Dev(void* pTrace)
{
    CCmT120TraceFileMgr::instance().close(pTrace);
}

void T120_Refresh_Settings(DWORD lMaxSize, int nFreq)
{
    CCmT120TraceFileMgr::instance().refresh_settings(lMaxSize, nFreq);
}
