// The xpeg coding pass: set-up over the process-wide buffer set, the line and
// MCU loops of compression and decompression with their hollow blocks, and
// the stream and JFIF headers around them.
#pragma once

#include "appshare/protocol/xpeg/Xpeg.h"
#include "appshare/protocol/xpeg/XpegColor.h"
#include "appshare/protocol/xpeg/XpegDct.h"

struct tagquantmgr {
    int32_t REAL_QUANT_TBL[3][64];  // natural order
    int32_t* m_pQuantTbl[3];
    uint16_t m_LastScaleFactor;
};

struct tagxpegmgr {
    tagquantmgr m_xpgQuantMgr;
    tagimginfo m_xpgImg;
    tagColorTbls m_xpgColorTbls;
    XpegFDctFn m_pFDct;
    XpegIDctFn m_pIDct;
    uint32_t m_dwImgWidth, m_dwImgHeight;
    uint32_t m_dwLineBytes;
    int32_t m_nQuality;
    int32_t m_nVersion;
    const uint8_t* m_pHollowTab;
    int32_t m_bJPEG;
};

// Scale of the standard tables for a quality (clamped to 1..100).
uint16_t get_quality_scale(int quality);
// Table 0 from ITU-T T.81 Table K.1, tables 1 and 2 from Table K.2, natural
// order; entries times 8 when compressing or on the SSE2 path.
void init_quant_tbls(tagquantmgr* q, int quality, int bCompression, int bOptCode);

extern const uint8_t kXpegStdLuminanceQuant[64];
extern const uint8_t kXpegStdChrominanceQuant[64];
