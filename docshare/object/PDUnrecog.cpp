// The unrecognised-data store: records appended to a memory window and
// written to the stream file only when the window must move or is released,
// so that a reader preserving many small runs of bytes does no file I/O per
// object.
#include "docshare/object/PDUnrecog.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "imaging/DvModulePath.h"
#include "docshare/object/PDDoc.h"
#include "docshare/object/PDTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

constexpr DWORD kLengthField = 4;

// Whether the file of the name can be opened for reading, with what it is
// in st; a file that is there but cannot be read counts as missing.
bool OpenName(const wchar_t* lpszName, struct stat& st)
{
    char* lpszUtf8 = WcharToUtf8(lpszName);
    const int hFile = lpszUtf8 && *lpszUtf8 ? open(lpszUtf8, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    PDFreeMem(lpszUtf8);
    if (hFile == -1)
        return false;
    const bool bFound = fstat(hFile, &st) == 0;
    close(hFile);
    return bFound;
}

}  // namespace

CPDStreamManager::~CPDStreamManager()
{
    DestroyWindow();
    CloseStreamFile();
}

bool CPDStreamManager::CreateWindow()
{
    auto* pBuffer = static_cast<unsigned char*>(PDAllocMem(PD_STREAM_WINDOW_SIZE));
    if (!pBuffer)
        return false;
    m_pMemStream = new (std::nothrow) CPDMemArchive(pBuffer, PD_STREAM_WINDOW_SIZE, 1);
    if (!m_pMemStream) {
        PDFreeMem(pBuffer);
        return false;
    }
    m_nStreamMemFlag = PD_STREAM_EMPTY;
    m_nValidMemSize = 0;
    return true;
}

void CPDStreamManager::ResetWindow()
{
    m_nValidMemSize = 0;
    m_nReadStreamOffset = -1;
    m_nStreamMemFlag = PD_STREAM_EMPTY;
}

void CPDStreamManager::DestroyWindow()
{
    delete m_pMemStream;
    m_pMemStream = nullptr;
}

bool CPDStreamManager::OpenStreamFile()
{
    if (m_hFile != -1)
        return true;
    const wchar_t* lpszName = m_oUnrecogManager.GetStreamFileName();
    if (!lpszName || PDRunTempDir().empty())
        return false;
    char* lpszUtf8 = WcharToUtf8(lpszName);
    if (lpszUtf8)
        m_hFile = PDCreatePrivateFile(lpszUtf8);
    PDFreeMem(lpszUtf8);
    return m_hFile != -1;
}

void CPDStreamManager::CloseStreamFile()
{
    if (m_hFile != -1)
        close(m_hFile);
    m_hFile = -1;
}

bool CPDStreamManager::SaveStreamMem()
{
    if (m_nStreamMemFlag != PD_STREAM_UNSAVED || !m_pMemStream || m_nValidMemSize == 0 || m_nReadStreamOffset < 0)
        return true;
    if (!OpenStreamFile())
        return false;
    const DWORD nBytes = std::min(m_nValidMemSize, WindowCapacity());
    if (!PDWriteAt(m_hFile, WindowData(), nBytes, m_nReadStreamOffset))
        return false;
    m_nStreamFileSize = std::max<DWORD>(m_nStreamFileSize, static_cast<DWORD>(m_nReadStreamOffset) + nBytes);
    m_nStreamMemFlag = PD_STREAM_SAVED;
    return true;
}

bool CPDStreamManager::InitWriteStreamMem()
{
    if (!m_pMemStream) {
        if (!CreateWindow())
            return false;
        m_nReadStreamOffset = static_cast<int32_t>(m_nStreamFileSize);
        return true;
    }
    if (m_nStreamMemFlag == PD_STREAM_UNSAVED && m_nValidMemSize < PD_STREAM_WINDOW_SIZE)
        return true;
    if (m_nStreamMemFlag == PD_STREAM_UNSAVED && !SaveStreamMem())
        return false;
    m_nReadStreamOffset = static_cast<int32_t>(m_nStreamFileSize);
    m_nValidMemSize = 0;
    m_nStreamMemFlag = PD_STREAM_EMPTY;
    return true;
}

int32_t CPDStreamManager::AddDataToStream(CPDArchive& arFile, DWORD n)
{
    if (!InitWriteStreamMem())
        return -1;
    n = std::min(n, arFile.Remaining());
    const uint64_t nNeed = uint64_t(m_nValidMemSize) + kLengthField + n;
    // Handles are file offsets below 2^31.
    if (uint64_t(m_nReadStreamOffset) + nNeed > INT32_MAX)
        return -1;
    if (nNeed > WindowCapacity() && !m_pMemStream->Reserve(static_cast<DWORD>(nNeed)))
        return -1;
    unsigned char* pRecord = WindowData() + m_nValidMemSize;
    const DWORD nRead = n ? arFile.Read(pRecord + kLengthField, n) : 0;
    std::memcpy(pRecord, &nRead, kLengthField);
    const int32_t nHandle = m_nReadStreamOffset + static_cast<int32_t>(m_nValidMemSize);
    m_nValidMemSize += kLengthField + nRead;
    m_nStreamMemFlag = PD_STREAM_UNSAVED;
    return nHandle;
}

unsigned char* CPDStreamManager::RecordAt(DWORD nPos, DWORD& nSize)
{
    nSize = 0;
    if (uint64_t(nPos) + kLengthField > m_nValidMemSize)
        return nullptr;
    DWORD nLength = 0;
    std::memcpy(&nLength, WindowData() + nPos, kLengthField);
    if (uint64_t(nPos) + kLengthField + nLength > m_nValidMemSize)
        return nullptr;
    nSize = nLength;
    return WindowData() + nPos + kLengthField;
}

bool CPDStreamManager::GetStreamMem(int32_t nOffset, DWORD nSize)
{
    if (m_nStreamFileSize == 0 || nOffset < 0 || static_cast<DWORD>(nOffset) >= m_nStreamFileSize)
        return false;
    if (!SaveStreamMem() || m_hFile == -1 || (!m_pMemStream && !CreateWindow()))
        return false;
    const DWORD nLeft = m_nStreamFileSize - static_cast<DWORD>(nOffset);
    // A record longer than the window comes in whole: the window grows for it.
    DWORD nLength = 0;
    if (nLeft >= kLengthField && PDReadAt(m_hFile, &nLength, kLengthField, nOffset) &&
        uint64_t(nLength) + kLengthField <= nLeft)
        nSize = std::max(nSize, nLength + kLengthField);
    nSize = std::min(nSize, nLeft);
    if (nSize > WindowCapacity() && !m_pMemStream->Reserve(nSize))
        return false;
    if (!PDReadAt(m_hFile, WindowData(), nSize, nOffset)) {
        ResetWindow();
        return false;
    }
    m_nValidMemSize = nSize;
    m_nReadStreamOffset = nOffset;
    m_nStreamMemFlag = PD_STREAM_SAVED;
    return true;
}

unsigned char* CPDStreamManager::GetDataFromStream(int32_t nOffset, DWORD& nSize)
{
    nSize = 0;
    if (nOffset < 0)
        return nullptr;
    if (m_pMemStream && m_nReadStreamOffset >= 0 && !(m_nStreamMemFlag & 0x20)) {
        if (nOffset >= m_nReadStreamOffset && uint64_t(nOffset - m_nReadStreamOffset) < m_nValidMemSize) {
            if (unsigned char* p = RecordAt(static_cast<DWORD>(nOffset - m_nReadStreamOffset), nSize))
                return p;
        }
    } else {
        if (!m_pMemStream && !CreateWindow())
            return nullptr;
        ResetWindow();
    }
    if (!GetStreamMem(nOffset, PD_STREAM_WINDOW_SIZE))
        return nullptr;
    return RecordAt(0, nSize);
}

bool CPDStreamManager::UInitializeStream()
{
    if (m_pMemStream) {
        SaveStreamMem();
        ResetWindow();
        DestroyWindow();
    }
    return true;
}

bool CPDStreamManager::InitializeStream()
{
    if (m_pMemStream) {
        if (!SaveStreamMem())
            return false;
        ResetWindow();
        return true;
    }
    return CreateWindow();
}

CPDUnrecogManager::CPDUnrecogManager(CPDDoc& oDoc) : m_oStream(*this), m_oDoc(oDoc)
{
    CreateStreamFile();
}

CPDUnrecogManager::~CPDUnrecogManager()
{
    // The file goes with the store: nothing is saved into it first.
    m_oStream.CloseStreamFile();
    RemoveStreamFile();
    PDFreeMem(m_lpszTempStreamFile);
}

void CPDUnrecogManager::CreateStreamFile()
{
    PDFreeMem(m_lpszTempStreamFile);
    m_lpszTempStreamFile = nullptr;
    // Without memory for the file's name the store keeps no file, as
    // without a folder for it; the read goes on.
    try {
        const std::string strDir = PDRunTempDir();
        if (strDir.empty())
            return;
        // The local date and time to the millisecond.
        struct timeval tv = {};
        gettimeofday(&tv, nullptr);
        const time_t now = tv.tv_sec;
        struct tm st = {};
        localtime_r(&now, &st);
        char achName[kDvPathSize + 96];
        const std::string strPrefix = strDir + "/tmpfile";
        int n = std::snprintf(achName, sizeof(achName), "%s%d%d%s", strPrefix.c_str(),
                              static_cast<int>(m_oDoc.GetDocID()), static_cast<int>(getpid()), ".tmp");
        if (n <= 0 || static_cast<size_t>(n) >= sizeof(achName))
            return;
        std::snprintf(achName + n, sizeof(achName) - static_cast<size_t>(n), ".%d%d%d%d%d%d%d%d", st.tm_year + 1900,
                      st.tm_mon + 1, st.tm_wday, st.tm_mday, st.tm_hour, st.tm_min, st.tm_sec,
                      static_cast<int>(tv.tv_usec / 1000));
        m_lpszTempStreamFile = Utf8ToWchar(achName);
        RemoveStreamFile();
    } catch (const std::bad_alloc&) {
    }
}

void CPDUnrecogManager::RemoveStreamFile()
{
    if (!m_lpszTempStreamFile)
        return;
    char* lpszUtf8 = WcharToUtf8(m_lpszTempStreamFile);
    if (lpszUtf8 && *lpszUtf8)
        unlink(lpszUtf8);
    PDFreeMem(lpszUtf8);
}

DWORD CPDUnrecogManager::AddObject(CPDArchive& arFile, DWORD nDataSize)
{
    const int32_t nHandle = m_oStream.AddDataToStream(arFile, nDataSize);
    return nHandle < 0 ? PD_NO_OBJECT : static_cast<DWORD>(nHandle);
}

unsigned char* CPDUnrecogManager::GetObjectData(DWORD nObjectID, DWORD& nDataSize)
{
    nDataSize = 0;
    if (nObjectID > INT32_MAX)
        return nullptr;
    return m_oStream.GetDataFromStream(static_cast<int32_t>(nObjectID), nDataSize);
}

bool CPDUnrecogManager::UInitializeSerialize()
{
    return m_oStream.UInitializeStream();
}

bool CPDUnrecogManager::IsTempStreamExist()
{
    struct stat st;
    return m_lpszTempStreamFile && (m_oStream.IsStreamFileOpen() || OpenName(m_lpszTempStreamFile, st));
}

bool CPDUnrecogManager::IsTempStreamEmpty()
{
    struct stat st;
    return !m_lpszTempStreamFile || !OpenName(m_lpszTempStreamFile, st) || st.st_size == 0;
}
