// Compressed blocks in archives: (uncompressed size, stored size, data),
// gzip through the module's compression engine when it saves bytes.
#include "docshare/object/PDCompressBlock.h"

#include "docshare/common/pdcommon/PDCompress.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"

#include <cstdio>
#include <new>

namespace {

// Blocks of this many bytes or fewer are stored as they are.
constexpr DWORD kRawBlockLimit = 2048;
constexpr DWORD kBlockHeaderSize = 8;
// Deflate expands at most about 1032 times; a block that claims more is damaged.
constexpr uint64_t kLargestInflateRatio = 1032;
constexpr DWORD kLargestBlock = 0x7FFFFFFF;

void TraceBlockError(const char* lpszWhat, DWORD dwRaw, DWORD dwStored)
{
    char achLine[160];
    std::snprintf(achLine, sizeof(achLine), "PDCompress::DecompressFromArchive, %s: size=%u, stored=%u", lpszWhat,
                  static_cast<unsigned>(dwRaw), static_cast<unsigned>(dwStored));
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, achLine);
}

}  // namespace

int PDCompressBlock::CompressToArchive(CPDArchive& ar, unsigned char* lpData, DWORD dwSize)
{
    if (!PDCompress::Initialize() || !lpData || dwSize == 0)
        return 0;
    const int64_t nStart = ar.Tell();
    unsigned char* pCompressed = nullptr;
    DWORD dwStored = 0;
    if (dwSize > kRawBlockLimit) {
        pCompressed = new (std::nothrow) unsigned char[dwSize];
        DWORD dwProduced = dwSize;
        if (pCompressed && PDCompress::Compress(lpData, pCompressed, dwSize, &dwProduced) != -1 && dwProduced < dwSize)
            dwStored = dwProduced;
    }
    ar << dwSize << dwStored;
    if (dwStored > 0)
        ar.Write(pCompressed, dwStored);
    else
        ar.Write(lpData, dwSize);
    delete[] pCompressed;
    // A block the archive could not take whole is not reported as written.
    const uint64_t nWritten = static_cast<uint64_t>(kBlockHeaderSize) + (dwStored > 0 ? dwStored : dwSize);
    return ar.Tell() - nStart == static_cast<int64_t>(nWritten) ? 1 : 0;
}

unsigned char* PDCompressBlock::DecompressFromArchive(CPDArchive& ar, DWORD& dwSize)
{
    CCompressEngine* pEng = GetCompressEngine();
    if (!pEng) {
        OXAssert("pEng", "PDCompressBlock.cpp", __LINE__);
        return nullptr;
    }
    if (!pEng->Initialize() || ar.GetArchiveSize() == 0)
        return nullptr;
    if (ar.Remaining() < kBlockHeaderSize) {
        TraceBlockError("block header cut", 0, 0);
        ar.Seek(PDSEEK_END, 0);
        return nullptr;
    }
    DWORD dwRaw = 0;
    DWORD dwStored = 0;
    ar >> dwRaw >> dwStored;
    if (dwRaw == 0) {
        dwSize = 0;
        return nullptr;
    }
    // Only a stored size of 0 means raw bytes; any other is a stream.
    const bool bRaw = dwStored == 0;
    const DWORD dwBody = bRaw ? dwRaw : dwStored;
    if (dwBody > ar.Remaining()) {
        TraceBlockError("block cut", dwRaw, dwStored);
        ar.Seek(PDSEEK_END, 0);
        return nullptr;
    }
    if (dwRaw > kLargestBlock || (!bRaw && dwRaw > kLargestInflateRatio * dwStored)) {
        TraceBlockError("impossible size", dwRaw, dwStored);
        ar.PassOver(dwBody);
        return nullptr;
    }

    auto* pData = new (std::nothrow) unsigned char[dwRaw];
    if (!pData) {
        ar.PassOver(dwBody);
        return nullptr;
    }
    if (bRaw) {
        ar.Read(pData, dwRaw);
    } else {
        auto* pStream = new (std::nothrow) unsigned char[dwStored];
        if (!pStream) {
            delete[] pData;
            ar.PassOver(dwStored);
            return nullptr;
        }
        ar.Read(pStream, dwStored);
        DWORD dwProduced = dwRaw;
        const int nResult = PDCompress::Decompress(pStream, pData, dwStored, &dwProduced);
        delete[] pStream;
        if (nResult == -1 || dwProduced != dwRaw) {
            TraceBlockError(nResult == -1 ? "stream does not inflate" : "stream inflates to another size", dwRaw,
                            dwStored);
            delete[] pData;
            return nullptr;
        }
    }
    dwSize = dwRaw;
    return pData;
}

bool PDCompressBlock::DecompressFileFromArchive(CPDArchive& ar, const wchar_t* lpPathname)
{
    // The block is read first: a file that cannot be opened still leaves
    // the archive past it.
    DWORD dwSize = UINT32_MAX;
    unsigned char* pData = DecompressFromArchive(ar, dwSize);
    if (!pData && dwSize != 0)
        return false;
    CPDFileArchive file;
    if (!file.OpenFile(lpPathname, 2, 3)) {
        delete[] pData;
        return false;
    }
    // The block is the whole new content: nothing of an older, longer file stays.
    bool bOk = file.Truncate() && file.Seek(PDSEEK_BEGIN, 0) == 0;
    if (bOk && pData)
        bOk = file.Write(pData, dwSize) == dwSize;
    delete[] pData;
    return bOk && file.Flush();
}

bool PDCompressBlock::CompressFileToArchive(CPDArchive& ar, const wchar_t* lpPathname)
{
    CPDFileArchive file;
    if (!file.OpenFile(lpPathname, 3, 3))
        return false;
    const DWORD dwSize = file.GetArchiveSize();
    auto* pData = new (std::nothrow) unsigned char[dwSize > 0 ? dwSize : 1];
    if (!pData)
        return false;
    bool bOk = file.Read(pData, dwSize) == dwSize && CompressToArchive(ar, pData, dwSize) != 0;
    delete[] pData;
    return bOk;
}
