// The numpy model of transition and entry effect frames
// (transition_frames.py) over the frames a test wrote into its folder.
#pragma once

#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"

#include <cstdio>
#include <string>

// Writes the list of frames (frames.txt, a line each) and runs the model;
// its exit status, its report in *pOut.
inline int RunFrameModel(const GdipTestDir& dir, const std::string& list, std::string* pOut)
{
    FILE* f = fopen(dir.Path("frames.txt").c_str(), "w");
    if (!f)
        return -1;
    fputs(list.c_str(), f);
    if (fclose(f) != 0)
        return -1;
    return RunPython("transition_frames.py", dir.Path(""), pOut);
}
