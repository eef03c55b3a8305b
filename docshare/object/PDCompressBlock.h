// Compressed blocks in archives, over the module's compression engine
// (docshare/common/pdcommon/PDCompress.h).
#pragma once

#include "docshare/common/pdcommon/PDCompress.h"
#include "docshare/common/pdcommon/PDDef.h"

class CPDArchive;

// A compressed block in an archive (little-endian): the uncompressed size, the
// stored size (0 or 1: the data follow raw; else the gzip stream's size), the
// data.
class PDCompressBlock {
public:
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

// The engine's block calls (PDCompress.h) are these.
template <class TArchive>
int PDCompress::CompressToArchive(TArchive& ar, unsigned char* lpData, DWORD dwSize)
{
    return PDCompressBlock::CompressToArchive(ar, lpData, dwSize);
}

template <class TArchive>
unsigned char* PDCompress::DecompressFromArchive(TArchive& ar, DWORD& dwSize)
{
    return PDCompressBlock::DecompressFromArchive(ar, dwSize);
}

template <class TArchive>
bool PDCompress::DecompressFileFromArchive(TArchive& ar, const wchar_t* lpPathname)
{
    return PDCompressBlock::DecompressFileFromArchive(ar, lpPathname);
}

template <class TArchive>
bool PDCompress::CompressFileToArchive(TArchive& ar, const wchar_t* lpPathname)
{
    return PDCompressBlock::CompressFileToArchive(ar, lpPathname);
}
