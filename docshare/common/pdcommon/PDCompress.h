// The module's gzip compression engine over the outside module "oxgzip.so",
// and the compressed blocks that pages and archives store.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDUTF16String.h"

class CPDArchive;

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
    // name when needed), else 0.
    int Initialize();
    // -1 unless the input starts with the gzip magic bytes, or when the
    // library cannot be bound; otherwise the library's result.
    int Decompress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize);
    int Compress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize);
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

// The module's engine.
CCompressEngine* GetCompressEngine();

// A compressed block in an archive (little-endian): the uncompressed size, the
// stored size (0 or 1: the data follow raw; else the gzip stream's size), the
// data. The block functions live with the archives (docshare/model).
class PDCompress {
public:
    static bool Initialize();
    static bool CanCompress();
    static void Cleanup();
    static int Decompress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize);
    static int Compress(unsigned char* lpInData, unsigned char* lpOutData, DWORD dwInSize, DWORD* pdwOutSize);

    // Writes one block (compressed when that saves bytes on more than 2048
    // bytes) and returns 1; 0 and nothing written when the engine cannot be
    // bound, the data are null or the size is 0.
    static int CompressToArchive(CPDArchive& ar, unsigned char* lpData, DWORD dwSize);
    // One block's data in a new array (array delete) with its size in
    // dwSize. Null when the engine cannot be bound or the archive is empty
    // (dwSize untouched), for an uncompressed size of 0 (dwSize 0), and for a
    // block that is cut, claims an impossible size, or does not inflate to its
    // size (a trace line says why).
    static unsigned char* DecompressFromArchive(CPDArchive& ar, DWORD& dwSize);
    // One block from ar written as the whole content of the file; true when
    // the block was read and written.
    static bool DecompressFileFromArchive(CPDArchive& ar, const wchar_t* lpPathname);
    // The whole file written to ar as one block.
    static bool CompressFileToArchive(CPDArchive& ar, const wchar_t* lpPathname);
};
