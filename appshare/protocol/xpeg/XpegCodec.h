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
    uint16_t m_bCompression;
};

// The coder functions of a pass (the Huffman MCU coder, decoder and flush),
// its quantisation tables and transform pair, and the MCU row being coded.
struct tagcompressinfo {
    int (*m_pXpgEncodeMcu)(tagimginfo* img, tagmcubuf* mcu);
    int (*m_pXpgDecodeMcu)(tagimginfo* img, tagmcubuf* mcu);
    int (*m_pXpgFinishCompress)(tagimginfo* img);
    tagquantmgr* pQuantMgr;
    tagdctmgr m_xpgDct;
    int16_t m_nCurMcuRow, m_nCurMcuCol;
};

// The line processor: the four colour workers of the pass (plain or SSE2)
// and where the lines stand.
struct tagpreprocessmgr {
    const uint8_t* m_pImage;
    void (*pFnRGB2YCC)(const uint8_t* line, uint32_t width, tagcolormgr* cm);
    void (*pFnYCC2RGB)(uint8_t* out, uint32_t width, tagcolormgr* cm);
    void (*pFnDnSampling)(tagimginfo* img);
    void (*pFnUpSampling)(tagimginfo* img);
    int32_t m_bDecompress;
    int32_t m_nNextBufLine;  // lines in the current pair, 0 to 2
    int32_t m_nLinesToGo;
};

// One coding pass, a local of the entry point.
struct tagxpegmgr {
    tagcompressinfo m_xpgCmpresor;
    tagquantmgr m_xpgQuantMgr;
    tagimginfo m_xpgImg;
    tagpreprocessmgr m_xpgPreProcessor;
    uint32_t m_dwImgWidth, m_dwImgHeight;
    uint32_t m_dwLineBytes;
    int32_t m_nCurMcuRow;  // not used by the pass
    int32_t m_nBits;       // the setting's, not acted on
    int32_t m_nQuality;
    int32_t m_nVersion;
    const uint8_t* m_pHollowTab;
    int32_t m_bArith;  // always 0: the Huffman coder
    int32_t m_bJPEG;
    int32_t m_bAutoDisableSubsampling;  // the setting's, not acted on
};

// A compression pass from the setting: 1, or 0 when the buffers or tables
// cannot be set up.
int init_params_for_compression(tagxpegmgr* mgr, tagXpegSetting* setting);
// The stream of the picture at pInBuf (bottom-up lines) in the process-wide
// output stream, or null.
uint8_t* compress_image(tagxpegmgr* mgr, uint8_t* pInBuf, uint32_t* dwOutSize);
int xpeg_finish_compress(tagxpegmgr* mgr);
// A decompression pass over the header read: 1 or 0.
int init_params_for_decompression(tagxpegmgr* mgr);
// The picture of an xpeg stream (4 x width x height bytes, bottom-up), or null.
uint8_t* decompress_image(tagxpegmgr* mgr, uint8_t* pInBuf, uint32_t dwInSize, uint32_t* dwOutSize);
// Ends a pass: the coder's tables and the buffer set's sub-allocations go.
void release_compressor(tagxpegmgr* mgr);

// Scale of the standard tables for a quality (clamped to 1..100).
uint16_t get_quality_scale(int quality);
// Table 0 from ITU-T T.81 Table K.1, tables 1 and 2 from Table K.2, natural
// order; entries times 8 when compressing or on the SSE2 path.
void init_quant_tbls(tagquantmgr* q, int quality, int bCompression, int bOptCode);

extern const uint8_t kXpegStdLuminanceQuant[64];
extern const uint8_t kXpegStdChrominanceQuant[64];
