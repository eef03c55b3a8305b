// The compression engine binds the outside module's two entry points on
// first use and keeps them until cleaned up.
#include "docshare/common/pdcommon/PDCompress.h"

#include "docshare/common/pdcommon/PDOS.h"
#include "imaging/DvModulePath.h"

namespace {

constexpr wchar_t kEngineFileName[] = L"oxgzip.so";

}  // namespace

CCompressEngine g_compressEngine;

CCompressEngine* GetCompressEngine()
{
    return &g_compressEngine;
}

CCompressEngine::CCompressEngine()
    : m_hInstEngine(nullptr), m_lpEngFileName(kEngineFileName), m_pfnCompress(nullptr), m_pfnDecompress(nullptr)
{
}

CCompressEngine::~CCompressEngine()
{
    SetEngFileName(nullptr);
    Cleanup();
}

void CCompressEngine::SetEngFileName(const wchar_t* lpszName)
{
    PDUTF16String strName(lpszName);
    if (strName == m_lpEngFileName)
        return;
    Cleanup();
    m_lpEngFileName = strName;
}

int CCompressEngine::Initialize(IPDAppObject*)
{
    if (m_pfnCompress && m_pfnDecompress)
        return 1;
    if (!m_hInstEngine) {
        std::string strName = m_lpEngFileName.toUTF8();
        char achPath[kDvPathSize];
        DvGetDllFilePath(strName.c_str(), achPath, sizeof(achPath));
        m_hInstEngine = PDOS::LoadLibrary(achPath);
        if (!m_hInstEngine)
            return 0;
    }
    m_pfnCompress = reinterpret_cast<PFN_PDCOMPRESS>(PDOS::ProcAddress(m_hInstEngine, "Compress"));
    m_pfnDecompress = reinterpret_cast<PFN_PDCOMPRESS>(PDOS::ProcAddress(m_hInstEngine, "Decompress"));
    if (!m_pfnCompress || !m_pfnDecompress) {
        Cleanup();
        return 0;
    }
    return 1;
}

int CCompressEngine::Decompress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize,
                                IPDAppObject* pDvApp)
{
    if (!lpInData || dwInSize < 2 || lpInData[0] != 0x1F || lpInData[1] != 0x8B)
        return -1;
    SetEngFileName(kEngineFileName);
    if (!Initialize(pDvApp))
        return -1;
    return m_pfnDecompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

int CCompressEngine::Compress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize,
                              DWORD* pdwOutSize, IPDAppObject* pDvApp)
{
    SetEngFileName(kEngineFileName);
    if (!Initialize(pDvApp))
        return -1;
    return m_pfnCompress(lpInData, lpOutData, dwInSize, pdwOutSize);
}

void CCompressEngine::Cleanup()
{
    if (m_hInstEngine)
        PDOS::FreeLibrary(m_hInstEngine);
    m_hInstEngine = nullptr;
    m_pfnCompress = nullptr;
    m_pfnDecompress = nullptr;
}

bool PDCompress::Initialize()
{
    return GetCompressEngine()->Initialize() != 0;
}

bool PDCompress::CanCompress()
{
    return Initialize();
}

void PDCompress::Cleanup()
{
    GetCompressEngine()->Cleanup();
}

int PDCompress::Decompress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize,
                           IPDAppObject* pDvApp)
{
    return GetCompressEngine()->Decompress(lpInData, lpOutData, dwInSize, pdwOutSize, pDvApp);
}

int PDCompress::Compress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize,
                         IPDAppObject* pDvApp)
{
    return GetCompressEngine()->Compress(lpInData, lpOutData, dwInSize, pdwOutSize, pDvApp);
}
