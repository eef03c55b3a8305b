// A synchronised video's state as the node commands of a recording carry it
// and the video objects of a page keep it.
#pragma once

#include <cstdint>

// Signed 32-bit fields, 32 bytes.
struct CVideoPosEx {
    int32_t m_nType = 0;
    int32_t m_lPos = 0;  // ms
    int32_t m_nClip = 0;
};
struct CFlashProps {
    int32_t nZoomTimes = 0;
    int32_t nShowMode = 0;
    int32_t nQuality = 0;
};
struct CVideoStatus {
    // 2 stopped, 3 asked to pause, 4 asked to resume; pause, resume and
    // seek act in 4 and 6 only.
    int32_t lStatus = 2;
    int32_t bFullScreen = 0;
    CVideoPosEx Pos;
    CFlashProps FProp;
};
