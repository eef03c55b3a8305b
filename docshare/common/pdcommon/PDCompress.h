// The module's gzip compression engine over the outside module "oxgzip.so",
// and the compression that pages and archives store their blocks with.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDUTF16String.h"

// Entry points of the compression module: input, output, input size, and the
// output capacity on entry / the produced size on return; 0 or -1.
typedef int (*PFN_PDCOMPRESS)(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize,
                              DWORD* pdwOutSize);

class CCompressEngine {
public:
    CCompressEngine();
    ~CCompressEngine();

    // A null name counts as empty; a different name releases the library.
    void SetEngFileName(const wchar_t* lpszName);
    const PDUTF16String& GetEngFileName() const { return m_lpEngFileName; }
    // 1 when both entry points are bound (loading the library by its bare
    // name when needed), else 0. The application is not used: the library
    // is found by its bare name whoever asks.
    int Initialize(IPDAppObject* pDvApp = nullptr);
    // -1 unless the input starts with the gzip magic bytes, or when the
    // library cannot be bound; otherwise the library's result.
    int Decompress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize,
                   IPDAppObject* pDvApp = nullptr);
    int Compress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize,
                 IPDAppObject* pDvApp = nullptr);
    void Cleanup();

    bool IsLoaded() const { return m_hInstEngine != nullptr; }

private:
    CCompressEngine(const CCompressEngine&) = delete;
    CCompressEngine& operator=(const CCompressEngine&) = delete;

    void* m_hInstEngine;
    PDUTF16String m_lpEngFileName;
    PFN_PDCOMPRESS m_pfnCompress;
    PFN_PDCOMPRESS m_pfnDecompress;
};

// The module's engine, by name or through the call.
extern CCompressEngine g_compressEngine;
CCompressEngine* GetCompressEngine();

// The module's engine through static calls, and the compressed blocks of
// archives over it. The archives are the object layer's: the block calls take
// any archive type and are defined beside that layer's blocks
// (docshare/object/PDCompressBlock.h, which a caller includes).
class PDCompress {
public:
    static bool Initialize();
    static bool CanCompress();
    static void Cleanup();
    static int Decompress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize,
                          IPDAppObject* pDvApp = nullptr);
    static int Compress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize,
                        IPDAppObject* pDvApp = nullptr);

    template <class TArchive>
    static int CompressToArchive(TArchive& ar, unsigned char* lpData, DWORD dwSize);
    template <class TArchive>
    static unsigned char* DecompressFromArchive(TArchive& ar, DWORD& dwSize);
    template <class TArchive>
    static bool DecompressFileFromArchive(TArchive& ar, const wchar_t* lpPathname);
    template <class TArchive>
    static bool CompressFileToArchive(TArchive& ar, const wchar_t* lpPathname);
};
