// Filler video without an encoder: a sample clip (an H.264 stream with its
// frame index) copied into output pairs whose index is moved onto a span.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/converter/FilePtr.h"
#include "toolkit/CmDef.h"

// One line of a frame index: the frame's time, the middle column and the
// frame's size.
struct _off_info
{
    DWORD dwTime;
    DWORD dwTimeStamp;
    DWORD dwSize;
};

// The sample is "<name>.off" and "<name>.avc". Every pair written plays the
// sample once from the span's begin and holds its last frame until the end.
class SVSGenerator
{
public:
    explicit SVSGenerator(const char* sampleName);

    // 1; a null prefix keeps the old one.
    int SetOutputPrefix(const char* prefix);
    // 1 when the sample was loaded whole, else 0.
    int LoadData(const char* sampleName);
    // Reads the sample's index: 0 when it is not open, else 1.
    int ParseOffset();
    // Writes "<prefix>_<begin>_<end>.off" and ".avc": 1 for a complete pair,
    // 0 otherwise (no half-written pair is left behind).
    int Generate(DWORD begin, DWORD end);
    bool IsLoaded() const { return m_bLoaded; }
    // Why the sample could not be loaded; empty when it was or none was named.
    const std::string& LoadFailure() const { return m_strLoadFailure; }

private:
    bool m_bLoaded;
    std::string m_strLoadFailure;
    std::unique_ptr<BYTE[]> m_pStream;
    rvntool::CFilePtr m_fpOff;
    rvntool::CFilePtr m_fpAvc;
    DWORD m_dwStreamSize;
    std::string m_strPrefix;
    std::vector<_off_info> m_vecOff;
    DWORD m_dwMaxTime;
};
