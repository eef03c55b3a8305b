// The cache file, its window and the manager over both.
#include "docshare/playback/PDCacheStream.h"

#include "common/LittleEndian.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/object/PDTempFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Offsets are handed out as int32_t with -1 for a failure, so no append may end past this value.
// Its 64-bit type lets the sum of an offset and a size be compared before it could overflow.
constexpr int64_t kMaxOffset = INT32_MAX;

}  // namespace

bool CPDTempFile::Create(unsigned long nUnique)
{
    m_lpszTempFile.clear();
    const std::string strDir = PDRunTempDir();
    uint64_t nRandom = 0;
    if (strDir.empty() || getrandom(&nRandom, sizeof nRandom, 0) != ssize_t(sizeof nRandom))
        return false;
    char achName[96];
    // The random part is padded to 16 hex digits: nUnique 7, process 123 and random 0x1f give
    // "/7123.tmp.000000000000001f".
    std::snprintf(achName, sizeof achName, "/%lu%d.tmp.%016" PRIx64, nUnique, int(getpid()), nRandom);
    const std::string strPath = strDir + achName;
    const int hFile = PDCreatePrivateFile(strPath);
    if (hFile < 0)
        return false;
    close(hFile);
    // Held wide: a path that does not come back from UTF-16 as it is would
    // name another file.
    PDUTF16String strWide(strPath, PD_CP_UTF8);
    if (strWide.empty() || strWide.toUTF8() != strPath) {
        unlink(strPath.c_str());
        return false;
    }
    m_lpszTempFile = std::move(strWide);
    return true;
}

bool CPDTempFile::Delete()
{
    if (!m_lpszTempFile.empty() && IsExist())
        unlink(GetPath().c_str());
    m_lpszTempFile.clear();
    return true;
}

bool CPDTempFile::IsExist() const
{
    if (m_lpszTempFile.empty())
        return false;
    const int hFile = open(GetPath().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (hFile < 0)
        return false;
    close(hFile);
    return true;
}

bool CPDTempFile::IsEmpty() const
{
    if (m_lpszTempFile.empty())
        return true;
    const int hFile = open(GetPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (hFile < 0)
        return true;
    struct stat st;
    const bool bEmpty = fstat(hFile, &st) != 0 || st.st_size == 0;
    close(hFile);
    return bEmpty;
}

CPDTempFileArchive::CPDTempFileArchive()
{
    Reopen();
}

bool CPDTempFileArchive::Reopen()
{
    // The earlier file is closed and removed before Create replaces the only record of its name.
    Clear();
    if (!m_oTempFile.Create(static_cast<unsigned long>(rand())))
        return false;
    // The file made new in the private folder, opened again for the archive.
    const int hFile = open(m_oTempFile.GetPath().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    // A refused descriptor still belongs to this method and is closed here; after a successful
    // AttachFile, closing is left to the archive.
    if (hFile < 0 || !AttachFile(hFile)) {
        if (hFile >= 0)
            close(hFile);
        m_oTempFile.Delete();
    }
    return IsOpen();
}

// CPDTempFile does not remove its file on destruction, so the archive does it here, while
// m_oTempFile still exists.
CPDTempFileArchive::~CPDTempFileArchive()
{
    Clear();
}

void CPDTempFileArchive::Clear()
{
    Close();
    m_oTempFile.Delete();
}

// The final save writes through m_oArchive, so the archive has to outlive the stream. CPDCacheMgr
// ensures this by declaring m_oTempArchive before m_oStream.
CPDCacheStream::~CPDCacheStream()
{
    UInitialize();
}

bool CPDCacheStream::AllocWindow()
{
    m_pMemStream.reset(new (std::nothrow) uint8_t[kWindowSize]);
    m_nMemCapacity = m_pMemStream ? kWindowSize : 0;
    m_nValidMemSize = 0;
    m_nReadStreamOffset = -1;
    m_nStreamMemFlag = PD_CACHE_WINDOW_EMPTY;
    return bool(m_pMemStream);
}

// The new buffer is filled before the old one is released, so a failure leaves the window as it
// was. On success, pointers that Read gave into the old buffer no longer hold.
bool CPDCacheStream::Grow(uint64_t n)
{
    if (n <= m_nMemCapacity)
        return true;
    if (n > uint64_t(kMaxOffset))
        return false;
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[n]);
    if (!p)
        return false;
    if (m_nValidMemSize)
        std::memcpy(p.get(), m_pMemStream.get(), m_nValidMemSize);
    m_pMemStream = std::move(p);
    m_nMemCapacity = uint32_t(n);
    return true;
}

// Puts the window right behind the saved bytes: with 1000 bytes in the file, the next entry gets
// offset 1000. Unsaved bytes must be saved before this call, because their count is dropped.
void CPDCacheStream::MapEmptyAtEnd()
{
    m_nReadStreamOffset = int32_t(m_nStreamFileSize);
    m_nValidMemSize = 0;
    m_nStreamMemFlag = PD_CACHE_WINDOW_EMPTY;
}

bool CPDCacheStream::Initialize()
{
    if (!m_pMemStream)
        return AllocWindow();
    SaveStreamMem();
    m_nReadStreamOffset = -1;
    m_nValidMemSize = 0;
    m_nStreamMemFlag = PD_CACHE_WINDOW_EMPTY;
    return true;
}

// Unsaved bytes are dropped, since their offsets belong to the earlier file. The file size has to
// be zeroed here because UInitialize keeps it; otherwise offsets in the new file would start at
// the old size.
void CPDCacheStream::Restart()
{
    m_pMemStream.reset();
    m_nMemCapacity = 0;
    m_nValidMemSize = 0;
    m_nReadStreamOffset = -1;
    m_nStreamMemFlag = PD_CACHE_WINDOW_EMPTY;
    m_nStreamFileSize = 0;
}

void CPDCacheStream::UInitialize()
{
    if (!m_pMemStream)
        return;
    SaveStreamMem();
    m_pMemStream.reset();
    m_nMemCapacity = 0;
    m_nValidMemSize = 0;
    m_nReadStreamOffset = -1;
    m_nStreamMemFlag = PD_CACHE_WINDOW_EMPTY;
}

bool CPDCacheStream::InitWriteStreamMem()
{
    if (!m_pMemStream) {
        if (!AllocWindow())
            return false;
        MapEmptyAtEnd();
        return true;
    }
    // Of the three states, only empty has 0x20 and only unsaved has 0x02. An unsaved window below
    // kWindowSize goes on gathering and a fuller one is saved first. A window of file bytes is
    // simply dropped, as the file already holds them.
    if (m_nReadStreamOffset != -1 && !(m_nStreamMemFlag & 0x20)) {
        if (m_nValidMemSize < kWindowSize && m_nStreamMemFlag == PD_CACHE_WINDOW_UNSAVED)
            return true;
        if (m_nStreamMemFlag & 0x02) {
            if (!SaveStreamMem())
                return false;
        }
    }
    MapEmptyAtEnd();
    return true;
}

bool CPDCacheStream::SaveStreamMem()
{
    if (!m_pMemStream || !m_nValidMemSize || (m_nStreamMemFlag & 0x01) || (m_nStreamMemFlag & 0x20) ||
        m_nReadStreamOffset == -1)
        return true;
    if (m_oArchive.Seek(PDSEEK_BEGIN, m_nReadStreamOffset) != m_nReadStreamOffset)
        return false;
    const uint32_t nWritten = m_oArchive.Write(m_pMemStream.get(), m_nValidMemSize);
    const int64_t nEnd = int64_t(m_nReadStreamOffset) + nWritten;
    // A short write still counts the bytes that arrived, but the state stays unsaved, so a later
    // save writes the whole window again from the same offset.
    if (nEnd > int64_t(m_nStreamFileSize))
        m_nStreamFileSize = uint32_t(nEnd);
    if (nWritten != m_nValidMemSize)
        return false;
    m_nStreamMemFlag = PD_CACHE_WINDOW_FILE;
    return true;
}

// The entry is built in place, and m_nValidMemSize moves only once fill has succeeded, so after a
// failed fill the next entry takes the same offset. For a window at 1000 with 50 valid bytes and n
// = 10, 64 bytes are needed: the length goes to byte 50, the data to 54, the result is 1050 and 64
// bytes are valid.
template <typename Fill>
int32_t CPDCacheStream::Append(uint32_t n, Fill fill)
{
    if (!InitWriteStreamMem())
        return -1;
    // Every offset must stay a signed 32-bit value.
    const uint64_t nNeed = uint64_t(m_nValidMemSize) + 4 + n;
    // Grow may carry the window past kWindowSize for the last entry taken; the next append then
    // saves it first.
    if (int64_t(m_nReadStreamOffset) + int64_t(nNeed) > kMaxOffset || !Grow(nNeed))
        return -1;
    uint8_t* pAt = m_pMemStream.get() + m_nValidMemSize;
    if (!fill(pAt + 4))
        return -1;
    LeWrite32(pAt, n);
    const int32_t nOffset = m_nReadStreamOffset + int32_t(m_nValidMemSize);
    m_nValidMemSize += n + 4;
    m_nStreamMemFlag = PD_CACHE_WINDOW_UNSAVED;
    return nOffset;
}

int32_t CPDCacheStream::Write(CPDArchive& arFile, uint32_t nDataSize)
{
    return Append(nDataSize, [&](uint8_t* p) { return !nDataSize || arFile.Read(p, nDataSize) == nDataSize; });
}

int32_t CPDCacheStream::Write(CPDDataBlock& oDataBlock)
{
    const uint32_t n = oDataBlock.GetSize();
    return Append(n, [&](uint8_t* p) { return !n || oDataBlock.Read(0, p, n) == n; });
}

uint32_t CPDCacheStream::GetStreamMem(int32_t nOffset, uint32_t nSize)
{
    // The pending window is saved before its buffer is reused for the load. If that save fails,
    // the window keeps its entries and nothing is loaded.
    if (!m_nStreamFileSize || nOffset < 0 || uint32_t(nOffset) >= m_nStreamFileSize || !SaveStreamMem())
        return 0;
    const uint32_t n = std::min(nSize, m_nStreamFileSize - uint32_t(nOffset));
    // The window now maps nothing until the bytes are in.
    m_nReadStreamOffset = -1;
    m_nValidMemSize = 0;
    m_nStreamMemFlag = PD_CACHE_WINDOW_EMPTY;
    if ((!m_pMemStream && !AllocWindow()) || !Grow(n) || m_oArchive.Seek(PDSEEK_BEGIN, nOffset) != nOffset)
        return 0;
    const uint32_t nRead = m_oArchive.Read(m_pMemStream.get(), n);
    m_nReadStreamOffset = nOffset;
    m_nValidMemSize = nRead;
    m_nStreamMemFlag = PD_CACHE_WINDOW_FILE;
    return nRead;
}

uint32_t CPDCacheStream::GetStreamMem(int32_t nOffset)
{
    if (nOffset < 0 || int64_t(nOffset) + 4 > int64_t(m_nStreamFileSize))
        return 0;
    uint8_t ab[4];
    if (m_oArchive.Seek(PDSEEK_BEGIN, nOffset) != nOffset || m_oArchive.Read(ab, 4) != 4)
        return 0;
    // Never more than the file holds, whatever the length says.
    const uint64_t nEntry = std::min<uint64_t>(uint64_t(LeRead32(ab)) + 4, m_nStreamFileSize - uint32_t(nOffset));
    // If the file ends 10 bytes after nOffset but the stored length is 20, only 10 bytes are
    // loaded instead of 24, and entryAt in Read then refuses the entry.
    return GetStreamMem(nOffset, uint32_t(nEntry));
}

const uint8_t* CPDCacheStream::Read(int32_t objectOffset, uint32_t& nDataSize)
{
    nDataSize = 0;
    // nRel counts from the window's start, in 64 bits so that a huge stored length cannot wrap
    // past the check. In a window at 1000 with 50 valid bytes, the entry at 1020 of length 10 ends
    // at byte 34, and its data is served from byte 24. An empty entry gives a non-null pointer
    // with count 0.
    auto entryAt = [&](int64_t nRel) -> const uint8_t* {
        if (nRel < 0 || nRel + 4 > int64_t(m_nValidMemSize))
            return nullptr;
        const uint8_t* p = m_pMemStream.get() + nRel;
        const uint32_t n = LeRead32(p);
        if (nRel + 4 + int64_t(n) > int64_t(m_nValidMemSize))
            return nullptr;
        nDataSize = n;
        return p + 4;
    };
    if (objectOffset < 0)
        return nullptr;
    if (m_pMemStream && m_nReadStreamOffset != -1 && !(m_nStreamMemFlag & 0x20)) {
        if (const uint8_t* p = entryAt(int64_t(objectOffset) - m_nReadStreamOffset))
            return p;
    }
    if (!m_pMemStream && !InitWriteStreamMem())
        return nullptr;
    // The load replaces the window, so pointers returned by earlier reads no longer hold.
    if (!GetStreamMem(objectOffset))
        return nullptr;
    return entryAt(0);
}

bool CPDCacheStream::Read(int32_t objectOffset, CPDArchive& arFile)
{
    uint32_t n = 0;
    const uint8_t* p = Read(objectOffset, n);
    return p && (!n || arFile.Write(p, n) == n);
}

bool CPDCacheStream::Read(int32_t objectOffset, CPDDataBlock& oDataBlock)
{
    uint32_t n = 0;
    const uint8_t* p = Read(objectOffset, n);
    if (!p)
        return false;
    // An empty entry gives an empty block (the memory table has no blocks
    // of 0 bytes).
    if (!n) {
        oDataBlock.Release();
        return true;
    }
    return oDataBlock.Alloc(n) == 0 && oDataBlock.Write(0, p, n) == n;
}

bool CPDCacheMgr::Initialize()
{
    // Restart runs only when a new file was made; calling this again with the file open keeps the
    // entries and the window.
    if (!m_oTempArchive.IsOpen() && m_oTempArchive.Reopen())
        m_oStream.Restart();
    return IsUsable();
}

void CPDCacheMgr::UInitialize()
{
    // The stream goes first because its last save needs the archive still open.
    m_oStream.UInitialize();
    m_oTempArchive.Clear();
}

uint32_t CPDCacheMgr::CacheObject(CPDArchive& arFile)
{
    arFile.Seek(PDSEEK_BEGIN, 0);
    return CacheObject(arFile, arFile.GetArchiveSize());
}

uint32_t CPDCacheMgr::CacheObject(const uint8_t* pData, uint32_t nDataSize)
{
    if (!pData)
        return 0xFFFFFFFF;
    CPDMemArchive ar(const_cast<uint8_t*>(pData), nDataSize, 0);
    return CacheObject(ar, nDataSize);
}

uint32_t CPDCacheMgr::CacheObject(uint32_t oMemHandle)
{
    CPDDataBlock block;
    block.FromHandle(oMemHandle);
    return CacheObject(block);
}

uint32_t CPDCacheMgr::CacheObject(CPDDataBlock& oDataBlock)
{
    if (!IsUsable())
        return 0xFFFFFFFF;
    // An append's -1 becomes 0xFFFFFFFF here, the same value the unusable case returns.
    return uint32_t(m_oStream.Write(oDataBlock));
}

uint32_t CPDCacheMgr::CacheObject(CPDArchive& arFile, uint32_t nDataSize)
{
    if (!IsUsable())
        return 0xFFFFFFFF;
    return uint32_t(m_oStream.Write(arFile, nDataSize));
}

const uint8_t* CPDCacheMgr::ReadObject(uint32_t nObjectID, uint32_t& nDataSize)
{
    nDataSize = 0;
    // An id above INT32_MAX, the failure value included, would turn into a negative offset, so it
    // is refused before the cast.
    return nObjectID > uint32_t(INT32_MAX) ? nullptr : m_oStream.Read(int32_t(nObjectID), nDataSize);
}

bool CPDCacheMgr::ReadObject(int32_t objectOffset, CPDArchive& arFile)
{
    return m_oStream.Read(objectOffset, arFile);
}

bool CPDCacheMgr::ReadObject(int32_t objectOffset, CPDDataBlock& oDataBlock)
{
    return m_oStream.Read(objectOffset, oDataBlock);
}
