// xpeg passes and entry points: the xpeg stream (version 2 written, 0 to 2
// read) and the baseline JFIF mode.
#include "appshare/protocol/xpeg/XpegCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "appshare/protocol/xpeg/XpegBuffers.h"
#include "appshare/protocol/xpeg/XpegHollowTable.h"
#include "appshare/protocol/xpeg/XpegHuffman.h"

uint32_t g_cpu = 0;

const uint8_t kXpegStdLuminanceQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35,  55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint8_t kXpegStdChrominanceQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

namespace {

constexpr uint32_t kMaxSide = 65535;
// The largest picture a stream may ask the reader for: 8192 x 8192 pixels
// (256 MiB of output). A header of a few bytes must not claim gigabytes.
constexpr uint64_t kMaxDecodedPixels = uint64_t(8192) * 8192;
constexpr uint32_t kMaxHollowBlocks = 65535;
constexpr uint32_t kMaxCompressedHollowBlocks = 12288;
constexpr uint32_t kMaxShortLengthBlocks = 2040;
constexpr int kJpegQuality = 75;

int MidSample(const tagimginfo& img)
{
    return img.m_bOptCode ? kXpegSse2Fill : kXpegPlainFill;
}

void set_size_in_blocks(tagcomponentinfo* c, uint32_t width, uint32_t height)
{
    auto divRoundUp = [](uint32_t a, uint32_t b) { return (a + b - 1) / b; };
    c->m_dwWidthInBlks = uint16_t(divRoundUp(c->m_nHSampFactor * width, 16));
    c->m_nLastMCUColW = int16_t(c->m_dwWidthInBlks % c->m_nHSampFactor ? 1 : c->m_nHSampFactor);
    uint32_t h = divRoundUp(c->m_nVSampFactor * height, 16);
    if (h % c->m_nVSampFactor) {
        c->m_nLastMCURowH = 1;
        ++h;
    } else {
        c->m_nLastMCURowH = int16_t(c->m_nVSampFactor);
    }
    c->m_dwHeightInBlks = uint16_t(h);
    c->m_dwDownSampledWidth = uint16_t(c->m_bDnSampling ? (width + 1) / 2 : width);
}

void set_sampfactors(tagcomponentinfo* c, int index)
{
    c->m_nHSampFactor = c->m_nVSampFactor = index == 0 ? 2 : 1;
    c->m_bDnSampling = index != 0;
}

void init_component(tagcomponentinfo* c, int index, uint32_t width, uint32_t height)
{
    *c = tagcomponentinfo{};
    c->m_nCmpIdx = uint8_t(index);
    set_sampfactors(c, index);
    c->m_nQuantTblNo = uint8_t(index);
    c->m_nDCTblNo = c->m_nACTblNo = index == 0 ? 0 : 1;
    c->m_nBlksOneMCUW = c->m_nBlksOneMCUH = c->m_nHSampFactor;
    c->m_nMCUSampleW = uint16_t(8 * c->m_nHSampFactor);
    set_size_in_blocks(c, width, height);
    if (index != 0)
        c->m_pDoUpsamplingPtr = c->m_dwDownSampledWidth < 3 ? do_upsampling : do_fancy_upsampling;
}

// Row group 0, set 0 in use and not full; the mark lines only when
// decompressing.
void init_main_buf(tagimginfo* img, int bCompression)
{
    tagxpegbufs* bufs = img->m_pXpgBufs;
    tagmcumgr& mcu = img->m_xpgMCU;
    mcu = tagmcumgr{};
    for (int c = 0; c < 3; ++c) {
        mcu.m_pMainBufX[0][c] = bufs->m_pMainBuf0[c];
        mcu.m_pMainBufX[1][c] = bufs->m_pMainBuf1[c];
    }
    mcu.m_pMainBuf = mcu.m_pMainBufX[0];
    mcu.m_pMCUBufs = bufs->m_pMCUBufs;
    if (!bCompression) {
        mcu.m_pHTblMarksX[0] = bufs->m_pHTMarksLine[0];
        mcu.m_pHTblMarksX[1] = bufs->m_pHTMarksLine[1];
        mcu.m_pHTblMarks = mcu.m_pHTblMarksX[0];
    }
}

// The colour tables and the colour manager's buffers.
bool init_color_buf(tagimginfo* img, int bCompression)
{
    tagColorTbls& t = img->m_xpgColorTbls;
    if (!init_color_tables(bCompression, &t, img->m_pXpgBufs))
        return false;
    tagcolormgr& cm = img->m_xpegColorMgr;
    cm = tagcolormgr{};
    for (int c = 0; c < 3; ++c)
        cm.m_pClrBuf[c] = img->m_pXpgBufs->m_pColorBuf[c];
    cm.m_dwClrBufLen = img->m_xpgCompt[0].m_dwWidthInBlks * 8u;
    cm.m_dwExtClrBufLen = img->m_dwWidthAligned;
    cm.m_bCompression = bCompression;
    cm.m_pRangeLimTbl = t.m_pRangeLimTblCur;
    cm.m_pRGBYCCClrTbl = t.m_pRGB2YCCClrTbl;
    cm.m_pYCC2RGBCrRedTbl = t.m_pYCC2RGBCrRedTbl;
    cm.m_pYCC2RGBCbBlueTbl = t.m_pYCC2RGBCbBlueTbl;
    cm.m_pYCC2RGBCrGreenTbl = t.m_pYCC2RGBCrGreenTbl;
    cm.m_pYCC2RGBCbGreenTbl = t.m_pYCC2RGBCbGreenTbl;
    tagmcumgr& mcu = img->m_xpgMCU;
    cm.m_pOutBuf = mcu.m_pMainBufX[0];
    cm.m_pLastOutBuf = mcu.m_pMainBufX[1];
    cm.m_pCurLineHTMarks = mcu.m_pHTblMarksX[0];
    cm.m_pLastLineHTMarks = mcu.m_pHTblMarksX[1];
    return true;
}

void init_preprocessor(tagpreprocessmgr* pre, tagimginfo* img, int bDecompress)
{
    const uint8_t* image = pre->m_pImage;
    *pre = tagpreprocessmgr{};
    pre->m_pImage = image;
    pre->m_bDecompress = bDecompress;
    pre->m_nLinesToGo = int32_t(img->m_dwImgHeight);
    pre->m_nNextBufLine = bDecompress ? 2 : 0;
    bool opt = img->m_bOptCode;
    pre->pFnRGB2YCC = opt ? rgb_to_ycc_opt : rgb_to_ycc;
    pre->pFnYCC2RGB = opt ? ycc_to_rgb_opt : ycc_to_rgb;
    pre->pFnDnSampling = opt ? down_sampling_opt : down_sampling;
    pre->pFnUpSampling = opt ? up_sampling_opt : up_sampling;
}

void init_compressinfo(tagcompressinfo* ci, tagimginfo& img, tagquantmgr* quant)
{
    *ci = tagcompressinfo{};
    ci->m_pXpgEncodeMcu = xpeg_encode_onemcu_huff;
    ci->m_pXpgDecodeMcu = xpeg_decode_onemcu_huff;
    ci->m_pXpgFinishCompress = xpeg_finish_enc_huff;
    ci->pQuantMgr = quant;
    tagdctmgr& dct = ci->m_xpgDct;
    dct.pFnDoFDct = img.m_bOptCode ? do_forward_dct_asm : do_forward_dct;
    dct.pFnDoIDct = img.m_bOptCode ? do_inverse_dct_asm : do_inverse_dct;
    dct.m_pImage = &img;
    dct.m_pQTbl = quant->m_pQuantTbl;
    dct.m_dctInfo.m_nLineWidth = int32_t(img.m_dwWidthAligned);
}

// Sets one pass up over the size, quality and hollow table the pass holds:
// components, buffers, line processor, coder functions, quantisation and
// Huffman tables.
bool init_image_info(tagxpegmgr* mgr, int bCompression)
{
    tagimginfo& img = mgr->m_xpgImg;
    uint32_t width = mgr->m_dwImgWidth, height = mgr->m_dwImgHeight;
    img.m_pXpgBufs = &g_xpegBuffers;
    clear_all_bufs(img.m_pXpgBufs, 0, 0);
    img.m_dwImgWidth = width;
    img.m_dwImgHeight = height;
    img.m_nQuality = mgr->m_nQuality;
    // The JFIF mode keeps the plain paths.
    img.m_bOptCode = !mgr->m_bJPEG && (g_cpu & kXpegCpuSse2);
    img.m_nCurLine = 0;
    img.m_pHollowTbl = mgr->m_pHollowTab;
    img.m_bHollowTbl = mgr->m_pHollowTab != nullptr;
    img.m_nBlocksPerLine = int32_t((width + 7) / 8);
    img.m_nBlocksPerColumn = int32_t((height + 7) / 8);
    img.m_bSubSampling = 1;
    img.m_bCompression = bCompression;
    for (int c = 0; c < 3; ++c)
        init_component(&img.m_xpgCompt[c], c, width, height);
    img.m_nMCUsPerRow = int32_t((width + 15) / 16);
    img.m_nTotMCURows = int32_t((height + 15) / 16);
    img.m_nBlocksInMCU = kXpegBlocksInMCU;
    img.m_dwRealOutLen = 0;
    img.m_pOutStream = get_outputbuf(img.m_pXpgBufs, &img.m_dwOutStreamLen);
    img.m_dwWidthAligned = (width + 63) & ~63u;
    if (!bCompression)
        img.unread_marker = 0;
    if (!reallocate_large_buf(img.m_pXpgBufs, int(img.m_dwWidthAligned), bCompression, 1, 0, img.m_bOptCode))
        return false;
    init_main_buf(&img, bCompression);
    if (!init_color_buf(&img, bCompression))
        return false;
    init_preprocessor(&mgr->m_xpgPreProcessor, &img, !bCompression);
    init_compressinfo(&mgr->m_xpgCmpresor, img, &mgr->m_xpgQuantMgr);
    init_quant_tbls(&mgr->m_xpgQuantMgr, mgr->m_nQuality, bCompression, img.m_bOptCode);
    if (!init_std_huff_tables(&img))
        return false;
    return bCompression ? init_huff_coder(&img) != 0 : init_huff_decoder(&img) != 0;
}

// Six block marks of the MCU at (row, col); positions outside the block
// grid count as hollow, and the chroma blocks are hollow only when all four
// luminance positions are.
void set_hollow_marks(const tagimginfo& img, int row, int col, uint8_t marks[6])
{
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        int r = 2 * row + i / 2, c = 2 * col + i % 2;
        bool hollow = c >= img.m_nBlocksPerLine || r >= img.m_nBlocksPerColumn ||
                      img.m_pHollowTbl[size_t(r) * img.m_nBlocksPerLine + c] != 0;
        marks[i] = hollow;
        all = all && hollow;
    }
    marks[4] = marks[5] = all;
}

// The six marks of MCU `m` into its 8-byte slot of the mark line in use.
void copy_hollowtblmarks(tagimginfo& img, int m, const uint8_t marks[6])
{
    std::memcpy(img.m_xpgMCU.m_pHTblMarks + 8 * m, marks, kXpegBlocksInMCU);
}

tagmcubuf get_cur_mcubuf(tagimginfo& img)
{
    tagmcubuf mcu{};
    mcu.m_pMCUBuf = reinterpret_cast<int16_t*>(img.m_xpgMCU.m_pMCUBufs);
    std::memset(mcu.m_pMCUBuf, 0, kXpegBlocksInMCU * 64 * sizeof(int16_t));
    return mcu;
}

// Dummy blocks `first` to `first + count - 1` of an MCU buffer: no AC, the
// DC of the block before the run.
void create_dummy_blocks(int16_t* mcuBuf, int first, int count)
{
    int16_t dc = first > 0 ? mcuBuf[64 * (first - 1)] : 0;
    for (int b = first; b < first + count; ++b)
        mcuBuf[64 * b] = dc;
}

// Calls fn(component, first block of the row in the MCU, real blocks in the
// row, blocks in the row, first line and first sample column of the row in
// the component's main buffer) for each block row of MCU `m` of an MCU
// row; blocks past the last MCU column's or row's real ones are dummies.
template <typename Fn>
void ForEachBlockRow(const tagimginfo& img, int mcuRow, int m, Fn fn)
{
    bool lastRow = mcuRow == img.m_nTotMCURows - 1;
    bool lastCol = m == img.m_nMCUsPerRow - 1;
    int block = 0;
    for (int c = 0; c < 3; ++c) {
        const tagcomponentinfo& comp = img.m_xpgCompt[c];
        int H = comp.m_nHSampFactor, V = comp.m_nVSampFactor;
        for (int r = 0; r < V; ++r, block += H) {
            int real = (lastRow && r >= comp.m_nLastMCURowH) ? 0 : lastCol ? comp.m_nLastMCUColW : H;
            fn(c, block, real, H, 8 * r, m * comp.m_nMCUSampleW);
        }
    }
}

// Codes MCU row nMcuRow from the main buffers in use.
bool compress_mcu_line(tagimginfo* img, tagcompressinfo* ci, int nMcuRow)
{
    tagdctmgr& dct = ci->m_xpgDct;
    for (int m = 0; m < img->m_nMCUsPerRow; ++m) {
        tagmcubuf mcu = get_cur_mcubuf(*img);
        if (img->m_bHollowTbl)
            set_hollow_marks(*img, nMcuRow, m, mcu.m_hollowMarks);
        ForEachBlockRow(*img, nMcuRow, m, [&](int c, int block, int real, int H, int row, int col) {
            // Without a table every mark is 0: every real block is coded.
            init_dct(&dct, nullptr, col, row, real, block);
            forward_dct(&dct, &img->m_xpgCompt[c], img->m_xpgMCU.m_pMainBuf[c], mcu.m_hollowMarks,
                        mcu.m_pMCUBuf + 64 * block);
            if (real < H)
                create_dummy_blocks(mcu.m_pMCUBuf, block + real, H - real);
        });
        if (!ci->m_pXpgEncodeMcu(img, &mcu))
            return false;
    }
    ++ci->m_nCurMcuRow;
    return true;
}

// One input line into the colour buffers; a full pair goes down into the
// main buffers' row group, and the picture's end fills the MCU row.
void preprocessline(tagxpegmgr* mgr, const uint8_t* line)
{
    tagimginfo& img = mgr->m_xpgImg;
    tagpreprocessmgr& pre = mgr->m_xpgPreProcessor;
    tagcolormgr& cm = img.m_xpegColorMgr;
    tagmcumgr& mcu = img.m_xpgMCU;
    pre.pFnRGB2YCC(line, img.m_dwImgWidth, &cm);
    ++pre.m_nNextBufLine;
    bool last = --pre.m_nLinesToGo == 0;
    if (last && pre.m_nNextBufLine == 1) {
        expand_colorbuf_bottom_oneline(&cm);
        ++pre.m_nNextBufLine;
    }
    if (pre.m_nNextBufLine == 2) {
        pre.pFnDnSampling(&img);
        ++mcu.m_nRowGroup;
        pre.m_nNextBufLine = 0;
        cm.m_dwColorBufIdx = 0;
    }
    if (last && mcu.m_nRowGroup < 8) {
        expand_bottom_edge(&img);
        mcu.m_nRowGroup = 8;
    }
}

// Decodes the next MCU row into the main buffers and mark line in use.
void decompress_mculine(tagxpegmgr* mgr)
{
    tagimginfo& img = mgr->m_xpgImg;
    tagcompressinfo& ci = mgr->m_xpgCmpresor;
    int stride = int(img.m_dwWidthAligned);
    int mcuRow = ci.m_nCurMcuRow;
    uint8_t* const* main = img.m_xpgMCU.m_pMainBuf;
    uint8_t fill = uint8_t(MidSample(img));
    const uint8_t* rangeLimit = img.m_xpgColorTbls.m_pRangeLimTbl + 384;
    for (int m = 0; m < img.m_nMCUsPerRow; ++m) {
        tagmcubuf mcu = get_cur_mcubuf(img);
        if (img.m_bHollowTbl) {
            set_hollow_marks(img, mcuRow, m, mcu.m_hollowMarks);
            copy_hollowtblmarks(img, m, mcu.m_hollowMarks);
        }
        ci.m_pXpgDecodeMcu(&img, &mcu);
        ForEachBlockRow(img, mcuRow, m, [&](int c, int block, int real, int, int row, int col) {
            init_dct(&ci.m_xpgDct, rangeLimit, col, row, real, block);
            for (int j = 0; j < real; ++j) {
                if (img.m_bHollowTbl && mcu.m_hollowMarks[block + j]) {
                    // Hollow pixels are painted by the caller; a fixed fill
                    // keeps the result independent of earlier rows.
                    uint8_t* out = main[c] + size_t(row) * stride + col + 8 * j;
                    for (int l = 0; l < 8; ++l)
                        std::memset(out + l * stride, fill, 8);
                    continue;
                }
                inverse_dct(&ci.m_xpgDct, &img.m_xpgCompt[c], mcu.m_pMCUBuf + 64 * (block + j), main[c],
                            col + 8 * j);
            }
        });
    }
    ++ci.m_nCurMcuRow;
}

// Chroma lines at the border of a hollow and a coded block take the coded
// block's line, so that upsampling does not smear the fill into it: the
// row just decoded (the set in use) against the one before (the last
// buffers).
void check_to_fill_hollow_pixels(tagxpegmgr* mgr)
{
    tagimginfo& img = mgr->m_xpgImg;
    const tagcolormgr& cm = img.m_xpegColorMgr;
    int stride = int(img.m_dwWidthAligned);
    const uint8_t* prevMarks = cm.m_pLastLineHTMarks;
    const uint8_t* newMarks = cm.m_pCurLineHTMarks;
    for (int c = 1; c < 3; ++c) {
        uint8_t* prevLast = cm.m_pLastOutBuf[c] + 7 * stride;
        uint8_t* newFirst = cm.m_pOutBuf[c];
        for (int m = 0; m < img.m_nMCUsPerRow; ++m) {
            bool prevHollow = prevMarks[8 * m + 3 + c], newHollow = newMarks[8 * m + 3 + c];
            if (prevHollow && !newHollow)
                std::memcpy(prevLast + 8 * m, newFirst + 8 * m, 8);
            else if (newHollow && !prevHollow)
                std::memcpy(newFirst + 8 * m, prevLast + 8 * m, 8);
        }
    }
}

// Flips the set in use; the colour manager's last buffers become the ones
// it output until now.
void switch_mainbuf(tagimginfo* img)
{
    tagmcumgr& mcu = img->m_xpgMCU;
    tagcolormgr& cm = img->m_xpegColorMgr;
    mcu.m_nWhichBuf ^= 1;
    mcu.m_pMainBuf = mcu.m_pMainBufX[mcu.m_nWhichBuf];
    mcu.m_pHTblMarks = mcu.m_pHTblMarksX[mcu.m_nWhichBuf];
    cm.m_pLastOutBuf = cm.m_pOutBuf;
    cm.m_pLastLineHTMarks = cm.m_pCurLineHTMarks;
    cm.m_pOutBuf = mcu.m_pMainBuf;
    cm.m_pCurLineHTMarks = mcu.m_pHTblMarks;
}

// Outputs one line: a pair's first line upsamples its row group first.
void postprocessline(tagxpegmgr* mgr, uint8_t* out)
{
    tagimginfo& img = mgr->m_xpgImg;
    tagpreprocessmgr& pre = mgr->m_xpgPreProcessor;
    tagcolormgr& cm = img.m_xpegColorMgr;
    tagmcumgr& mcu = img.m_xpgMCU;
    if (pre.m_nNextBufLine > 1) {
        pre.pFnUpSampling(&img);
        pre.m_nNextBufLine = 0;
        cm.m_dwColorBufIdx = 0;
    }
    pre.pFnYCC2RGB(out, img.m_dwImgWidth, &cm);
    ++img.m_nCurLine;
    --pre.m_nLinesToGo;
    if (++pre.m_nNextBufLine == 2) {
        ++mcu.m_nRowGroup;
        cm.m_dwColorBufIdx = 0;
    }
    if (pre.m_nLinesToGo == 0 && mcu.m_nRowGroup < 8)
        mcu.m_nRowGroup = 8;
}

// The line loop of decompression: the next MCU row is decoded into the
// other set before the last line pair of a row, whose chroma upsampling
// needs the line below.
void decompress_image_loop_subsampling(tagxpegmgr* mgr, uint8_t* picture)
{
    tagimginfo& img = mgr->m_xpgImg;
    tagmcumgr& mcu = img.m_xpgMCU;
    const uint32_t height = img.m_dwImgHeight;
    const size_t lineBytes = size_t(img.m_dwImgWidth) * 4;
    int phase = 0, threshold = 0, counter = 0;
    mcu.m_bMainBufFull = 0;
    while (img.m_nCurLine < height) {
        if (!mcu.m_bMainBufFull) {
            if (!(height > 2 && img.m_nCurLine >= height - 2)) {
                decompress_mculine(mgr);
                if (img.m_nCurLine != 0 && img.m_bHollowTbl)
                    check_to_fill_hollow_pixels(mgr);
            }
            mcu.m_bMainBufFull = 1;
        }
        uint8_t* out = picture + size_t(height - 1 - img.m_nCurLine) * lineBytes;
        if (phase == 0) {
            mcu.m_nRowGroup = 0;
            img.m_xpegColorMgr.m_dwColorBufIdx = 0;
            threshold = 7;
            phase = 1;
        }
        if (phase == 1) {
            postprocessline(mgr, out);
            if (mcu.m_nRowGroup >= threshold) {
                mcu.m_bMainBufFull = 0;
                switch_mainbuf(&img);
                phase = 2;
                counter = 9;
            }
            continue;
        }
        if (counter == 9)
            switch_mainbuf(&img);
        postprocessline(mgr, out);
        ++counter;
        if (mcu.m_nRowGroup == 8) {
            phase = 0;
            switch_mainbuf(&img);
        }
    }
}

bool encode_hollowTable(tagxpegmgr* mgr)
{
    tagimginfo& img = mgr->m_xpgImg;
    uint32_t n = uint32_t(img.m_nBlocksPerLine) * uint32_t(img.m_nBlocksPerColumn);
    const uint8_t* table = mgr->m_pHollowTab;
    if (n > kMaxCompressedHollowBlocks) {
        for (uint32_t b = 0; b < (n + 7) / 8; ++b) {
            uint8_t byte = 0;
            for (uint32_t i = 0; i < 8; ++i) {
                uint32_t at = 8 * b + i;
                byte = uint8_t(byte << 1 | (at < n && table[at] ? 1 : 0));
            }
            if (!write_byte(&img, byte))
                return false;
        }
        return true;
    }
    tagparameters params;
    xpeght_init_params(&params);
    unsigned len = 0;
    const uint8_t* record = xpeght_encode(&params, table, mgr->m_dwImgWidth, mgr->m_dwImgHeight, &len);
    uint8_t bitmap[kXpegHtMaxRecord];
    if (n <= kMaxShortLengthBlocks && len > 256) {
        // Beyond what the one-byte length can carry: the bitmap form fits.
        len = xpeght_bitmap_record(table, n, bitmap);
        record = bitmap;
    }
    if (!write_byte(&img, record[0]))
        return false;
    if (len > 1) {
        bool ok = n > kMaxShortLengthBlocks ? write_word(&img, len) : write_byte(&img, uint8_t(len - 1));
        if (!ok || !write_bytes(&img, record + 1, int(len - 1)))
            return false;
    }
    return true;
}

bool encode_header(tagxpegmgr* mgr)
{
    tagimginfo& img = mgr->m_xpgImg;
    if (!write_byte(&img, JPEG_HOLLOW_TBL_CMP) || !write_word(&img, mgr->m_dwImgWidth) ||
        !write_word(&img, mgr->m_dwImgHeight))
        return false;
    if (mgr->m_pHollowTab && !encode_hollowTable(mgr))
        return false;
    return write_byte(&img, uint8_t(mgr->m_nQuality));
}

bool write_marker_segment(tagimginfo& img, uint32_t marker, uint32_t length)
{
    return write_word(&img, marker) && write_word(&img, length);
}

bool encode_jpeg_header(tagxpegmgr* mgr)
{
    tagimginfo& img = mgr->m_xpgImg;
    static const uint8_t kApp0[] = {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96, 0, 0};
    if (!write_word(&img, 0xFFD8) || !write_marker_segment(img, 0xFFE0, 16) || !write_bytes(&img, kApp0, 14))
        return false;
    for (int t = 0; t < 2; ++t) {
        if (!write_marker_segment(img, 0xFFDB, 67) || !write_byte(&img, uint8_t(t)))
            return false;
        const int32_t* q = mgr->m_xpgQuantMgr.REAL_QUANT_TBL[t];
        for (int k = 0; k < 64; ++k)
            if (!write_byte(&img, uint8_t(q[xpeg_zigzag_order_huff[k]] / 8)))
                return false;
    }
    const uint8_t sof[] = {8,
                           uint8_t(mgr->m_dwImgHeight >> 8),
                           uint8_t(mgr->m_dwImgHeight),
                           uint8_t(mgr->m_dwImgWidth >> 8),
                           uint8_t(mgr->m_dwImgWidth),
                           3,
                           1, 0x22, 0,
                           2, 0x11, 1,
                           3, 0x11, 1};
    if (!write_marker_segment(img, 0xFFC0, 17) || !write_bytes(&img, sof, sizeof sof))
        return false;
    struct Dht {
        const uint8_t* bits;
        const uint8_t* val;
        int count;
    } const kTables[] = {{BITS_DC_LUMINANCE, VAL_DC_LUMINANCE, 12},
                         {BITS_AC_LUMINANCE, VAL_AC_LUMINANCE, 162},
                         {BITS_DC_CHROMINANCE, VAL_DC_CHROMINANCE, 12},
                         {BITS_AC_CHROMINANCE, VAL_AC_CHROMINANCE, 162}};
    for (const Dht& d : kTables)
        if (!write_marker_segment(img, 0xFFC4, uint32_t(2 + 17 + d.count)) || !write_bytes(&img, d.bits, 17) ||
            !write_bytes(&img, d.val, d.count))
            return false;
    static const uint8_t kSos[] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    return write_marker_segment(img, 0xFFDA, 12) && write_bytes(&img, kSos, sizeof kSos);
}

uint8_t* compress(tagXpegSetting* setting, uint8_t* in, uint32_t* outSize, bool jpeg)
{
    if (!setting || !in || !outSize)
        return nullptr;
    uint32_t width = setting->dwWidth, height = setting->dwHeight;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        setting->dwLineBytes < 4 * width)
        return nullptr;
    tagxpegmgr mgr{};
    mgr.m_bJPEG = jpeg;
    if (jpeg)
        setting->bArithCoder = 0;
    // Readers expect the hollow-table section whenever it fits: a caller
    // without a table gets an all-zero one for this call.
    tagXpegSetting withTable = *setting;
    struct Free {
        void operator()(uint8_t* p) const { xpeg_free(p); }
    };
    std::unique_ptr<uint8_t, Free> zero;
    const uint32_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
    if (!jpeg && !setting->pHollowTable && blocks <= kMaxHollowBlocks) {
        zero.reset(static_cast<uint8_t*>(xpeg_malloc(blocks)));
        if (!zero)
            return nullptr;
        std::memset(zero.get(), 0, blocks);
        withTable.pHollowTable = zero.get();
    }
    uint8_t* stream = init_params_for_compression(&mgr, &withTable) ? compress_image(&mgr, in, outSize) : nullptr;
    release_compressor(&mgr);
    return stream;
}

// Reads the hollow-table section of an xpeg stream into the reader's table.
bool decode_hollowTable(tagxpegmgr* mgr, uint32_t n)
{
    tagimginfo& img = mgr->m_xpgImg;
    // The reader's own table, freed as the pass ends.
    uint8_t* table = static_cast<uint8_t*>(xpeg_malloc(n));
    if (!table)
        return false;
    mgr->m_pHollowTab = table;
    if (mgr->m_nVersion == JPEG_HOLLOW_TBL_CMP && n <= kMaxCompressedHollowBlocks) {
        int h = read_byte(&img);
        if (h < 0)
            return false;
        uint32_t len = 1;
        if (!(h & 16)) {
            int field = n > kMaxShortLengthBlocks ? read_word(&img) : read_byte(&img);
            if (field < 0)
                return false;
            len = n > kMaxShortLengthBlocks ? uint32_t(field) : uint32_t(field) + 1;
        }
        if (len == 0 || len > kXpegHtMaxRecord || check_inbuf_len(&img, int(len - 1)) != 1)
            return false;
        uint8_t record[kXpegHtMaxRecord];
        record[0] = uint8_t(h);
        std::memcpy(record + 1, img.m_pInBuf + img.m_dwInOffset, len - 1);
        img.m_dwInOffset += len - 1;
        tagparameters params;
        xpeght_init_params(&params);
        unsigned count = 0;
        xpeght_decode(&params, record, len, mgr->m_dwImgWidth, mgr->m_dwImgHeight, table, &count);
    } else {
        uint32_t bytes = (n + 7) / 8;
        if (check_inbuf_len(&img, int(bytes)) != 1)
            return false;
        const uint8_t* bits = img.m_pInBuf + img.m_dwInOffset;
        for (uint32_t i = 0; i < n; ++i)
            table[i] = (bits[i / 8] >> (7 - i % 8)) & 1;
        img.m_dwInOffset += bytes;
    }
    return true;
}

bool decode_header(tagxpegmgr* mgr)
{
    tagimginfo& img = mgr->m_xpgImg;
    int version = read_byte(&img);
    if (version < REMOVE_FIXED_JPEGHDR || version > JPEG_HOLLOW_TBL_CMP)
        return false;
    mgr->m_nVersion = version;
    int width = read_word(&img);
    int height = read_word(&img);
    // A picture of no pixels decodes to an empty one.
    if (width < 0 || height < 0)
        return false;
    mgr->m_dwImgWidth = uint32_t(width);
    mgr->m_dwImgHeight = uint32_t(height);
    if (version == REMOVE_FIXED_JPEGHDR) {
        // No quality byte: such streams are read with the JFIF mode's quality.
        mgr->m_nQuality = kJpegQuality;
        return true;
    }
    uint32_t n = ((uint32_t(width) + 7) / 8) * ((uint32_t(height) + 7) / 8);
    if (n <= kMaxHollowBlocks && !decode_hollowTable(mgr, n))
        return false;
    int quality = read_byte(&img);
    if (quality < 0)
        return false;
    mgr->m_nQuality = quality;
    return true;
}

// The picture and its decode, once the header has been read and any file
// tables have been put in place by `tables`.
template <typename Tables>
uint8_t* decompress_body(tagxpegmgr* mgr, uint32_t* outSize, Tables tables)
{
    tagimginfo& img = mgr->m_xpgImg;
    const uint8_t* in = img.m_pInBuf;
    uint32_t inLen = img.m_dwInBufLen, offset = img.m_dwInOffset;
    const uint64_t pixels = uint64_t(mgr->m_dwImgWidth) * mgr->m_dwImgHeight;
    if (pixels > kMaxDecodedPixels)
        return nullptr;
    const uint64_t size = pixels * 4;
    bool ok = init_params_for_decompression(mgr) && tables(mgr) && start_pass_huff_decoder(&img);
    uint8_t* picture = ok ? static_cast<uint8_t*>(xpeg_malloc(uint32_t(size))) : nullptr;
    if (picture) {
        img.m_pInBuf = in;
        img.m_dwInBufLen = inLen;
        img.m_dwInOffset = offset;
        // The fourth bytes, which the plain conversion leaves, are 0.
        std::memset(picture, 0, size_t(size));
        mgr->m_xpgPreProcessor.m_pImage = picture;
        decompress_image_loop_subsampling(mgr, picture);
        *outSize = uint32_t(size);
    }
    release_compressor(mgr);
    return picture;
}

// File tables of a JFIF file, remapped onto the codec's slots: Y on
// quantisation slot 0 and Huffman slot 0, Cb and Cr on slots 1 and 2 and on
// Huffman slot 1 (they must share their Huffman tables).
struct JpegTables {
    bool haveQuant[4] = {};
    int32_t quant[4][64] = {};
    bool haveDc[4] = {}, haveAc[4] = {};
    XpegHuffTbl dc[4] = {}, ac[4] = {};
    int compQuant[3] = {};
    // Without a scan header, chroma takes the second tables.
    int compDc[3] = {0, 1, 1}, compAc[3] = {0, 1, 1};
};

bool read_dqt(tagimginfo& img, uint32_t end, JpegTables& t)
{
    while (img.m_dwInOffset < end) {
        int pq = read_byte(&img);
        if (pq < 0 || (pq >> 4) != 0 || (pq & 15) > 3 || end - img.m_dwInOffset < 64)
            return false;
        for (int k = 0; k < 64; ++k)
            t.quant[pq & 15][xpeg_zigzag_order_huff[k]] = read_byte(&img);
        t.haveQuant[pq & 15] = true;
    }
    return true;
}

bool read_dht(tagimginfo& img, uint32_t end, JpegTables& t)
{
    while (img.m_dwInOffset < end) {
        if (end - img.m_dwInOffset < 17)
            return false;
        uint8_t bits[17];
        for (uint8_t& b : bits)
            b = uint8_t(read_byte(&img));
        int cls = bits[0] >> 4, id = bits[0] & 15;
        int count = 0;
        for (int i = 1; i <= 16; ++i)
            count += bits[i];
        if (cls > 1 || id > 3 || count > int(end - img.m_dwInOffset))
            return false;
        XpegHuffTbl& tbl = cls ? t.ac[id] : t.dc[id];
        if (!add_huff_table(&tbl, bits, img.m_pInBuf + img.m_dwInOffset, count))
            return false;
        img.m_dwInOffset += uint32_t(count);
        (cls ? t.haveAc : t.haveDc)[id] = true;
    }
    return true;
}

bool read_sof0(tagxpegmgr* mgr, uint32_t end, JpegTables& t)
{
    tagimginfo& img = mgr->m_xpgImg;
    if (end - img.m_dwInOffset < 15)
        return false;
    if (read_byte(&img) != 8)
        return false;
    int height = read_word(&img), width = read_word(&img);
    if (height <= 0 || width <= 0 || read_byte(&img) != 3)
        return false;
    static const uint8_t kSampling[3] = {0x22, 0x11, 0x11};
    for (int c = 0; c < 3; ++c) {
        int id = read_byte(&img), sampling = read_byte(&img), tq = read_byte(&img);
        if (id != c + 1 || sampling != kSampling[c] || tq > 3)
            return false;
        t.compQuant[c] = tq;
    }
    mgr->m_dwImgWidth = uint32_t(width);
    mgr->m_dwImgHeight = uint32_t(height);
    mgr->m_nQuality = kJpegQuality;
    return true;
}

bool read_sos(tagimginfo& img, uint32_t end, JpegTables& t)
{
    if (end - img.m_dwInOffset < 10 || read_byte(&img) != 3)
        return false;
    for (int c = 0; c < 3; ++c) {
        int id = read_byte(&img), tables = read_byte(&img);
        if (id != c + 1)
            return false;
        t.compDc[c] = tables >> 4;
        t.compAc[c] = tables & 15;
        if (t.compDc[c] > 3 || t.compAc[c] > 3)
            return false;
    }
    int ss = read_byte(&img), se = read_byte(&img), a = read_byte(&img);
    return ss == 0 && se == 63 && a == 0 && t.compDc[1] == t.compDc[2] && t.compAc[1] == t.compAc[2];
}

// The JFIF header up to the entropy-coded data.
bool xpeg_read_header(tagxpegmgr* mgr, JpegTables& t)
{
    tagimginfo& img = mgr->m_xpgImg;
    if (read_word(&img) != 0xFFD8)
        return false;
    bool sof = false;
    for (;;) {
        // A word that is no marker, or the end of the input, ends the header
        // too: the picture then decodes from what follows, as a cut one does.
        int marker = read_word(&img);
        if (marker <= 0xFF00)
            return sof;
        int length = read_word(&img);
        if (length < 2 || check_inbuf_len(&img, length - 2) != 1)
            return false;
        uint32_t end = img.m_dwInOffset + uint32_t(length) - 2;
        bool ok = true;
        switch (marker) {
        case 0xFFC0:
            ok = read_sof0(mgr, end, t);
            sof = ok;
            break;
        case 0xFFE0:
            ok = end - img.m_dwInOffset >= 7 && (img.m_dwInOffset += 5, read_word(&img) == 0x0101);
            break;
        case 0xFFDB:
            ok = read_dqt(img, end, t);
            break;
        case 0xFFC4:
            ok = read_dht(img, end, t);
            break;
        case 0xFFDA:
            ok = sof && read_sos(img, end, t);
            img.m_dwInOffset = end;
            return ok;
        default:
            break;
        }
        if (!ok || img.m_dwInOffset > end)
            return false;
        img.m_dwInOffset = end;
    }
}

bool use_jpeg_tables(tagxpegmgr* mgr, const JpegTables& t)
{
    tagimginfo& img = mgr->m_xpgImg;
    for (int c = 0; c < 3; ++c) {
        if (!t.haveQuant[t.compQuant[c]])
            return false;
        for (int k = 0; k < 64; ++k)
            mgr->m_xpgQuantMgr.REAL_QUANT_TBL[c][k] = t.quant[t.compQuant[c]][k];
    }
    // A file without its own Huffman tables keeps the standard ones, as
    // decoders of motion JPEG do.
    for (int slot = 0; slot < 2; ++slot) {
        int comp = slot == 0 ? 0 : 1;
        if (t.haveDc[t.compDc[comp]])
            *img.dc_huff_tbl_ptrs[slot] = t.dc[t.compDc[comp]];
        if (t.haveAc[t.compAc[comp]])
            *img.ac_huff_tbl_ptrs[slot] = t.ac[t.compAc[comp]];
    }
    return true;
}

}  // namespace

uint16_t get_quality_scale(int quality)
{
    quality = std::clamp(quality, 1, 100);
    return uint16_t(quality < 50 ? 5000 / quality : 200 - 2 * quality);
}

void init_quant_tbls(tagquantmgr* q, int quality, int bCompression, int bOptCode)
{
    uint16_t s = get_quality_scale(quality);
    const uint8_t* base[3] = {kXpegStdLuminanceQuant, kXpegStdChrominanceQuant, kXpegStdChrominanceQuant};
    int factor = (bCompression || bOptCode) ? 8 : 1;
    for (int t = 0; t < 3; ++t) {
        for (int k = 0; k < 64; ++k) {
            int v = std::clamp((base[t][k] * s + 50) / 100, 1, 255);
            q->REAL_QUANT_TBL[t][k] = v * factor;
        }
        q->m_pQuantTbl[t] = q->REAL_QUANT_TBL[t];
    }
    q->m_LastScaleFactor = s;
    q->m_bCompression = uint16_t(bCompression);
}

int init_params_for_compression(tagxpegmgr* mgr, tagXpegSetting* setting)
{
    mgr->m_dwImgWidth = setting->dwWidth;
    mgr->m_dwImgHeight = setting->dwHeight;
    mgr->m_dwLineBytes = setting->dwLineBytes;
    mgr->m_nBits = int32_t(setting->dwBits);
    mgr->m_bAutoDisableSubsampling = setting->bAutoDisableSubsampling;
    mgr->m_bArith = 0;
    // The stream carries the quality the tables were built from.
    mgr->m_nQuality = int32_t(std::clamp<uint32_t>(setting->dwQuality, 1, 100));
    // The caller's table, never freed here; a picture whose table would not
    // fit the stream goes without.
    mgr->m_xpgImg.m_bCompression = 1;
    const uint32_t blocks = ((setting->dwWidth + 7) / 8) * ((setting->dwHeight + 7) / 8);
    mgr->m_pHollowTab = !mgr->m_bJPEG && blocks <= kMaxHollowBlocks ? setting->pHollowTable : nullptr;
    return init_image_info(mgr, 1);
}

uint8_t* compress_image(tagxpegmgr* mgr, uint8_t* pInBuf, uint32_t* dwOutSize)
{
    tagimginfo& img = mgr->m_xpgImg;
    tagmcumgr& mcu = img.m_xpgMCU;
    bool ok = start_pass_huff(&img) && (mgr->m_bJPEG ? encode_jpeg_header(mgr) : encode_header(mgr));
    // The input is bottom-up: the picture's top line comes last in memory.
    const uint32_t height = img.m_dwImgHeight;
    mgr->m_xpgPreProcessor.m_pImage = pInBuf;
    img.m_xpegColorMgr.m_dwColorBufIdx = 0;
    for (uint32_t line = 0; ok && line < height; ++line) {
        preprocessline(mgr, pInBuf + size_t(height - 1 - line) * mgr->m_dwLineBytes);
        if (mcu.m_nRowGroup == 8) {
            ok = compress_mcu_line(&img, &mgr->m_xpgCmpresor, mgr->m_xpgCmpresor.m_nCurMcuRow);
            mcu.m_nRowGroup = 0;
            img.m_xpegColorMgr.m_dwColorBufIdx = 0;
        }
    }
    if (!ok || !xpeg_finish_compress(mgr))
        return nullptr;
    *dwOutSize = img.m_dwRealOutLen;
    return img.m_pOutStream;
}

int xpeg_finish_compress(tagxpegmgr* mgr)
{
    tagimginfo& img = mgr->m_xpgImg;
    return mgr->m_xpgCmpresor.m_pXpgFinishCompress(&img) && write_byte(&img, 0xFF) && write_byte(&img, 0xD9);
}

int init_params_for_decompression(tagxpegmgr* mgr)
{
    return init_image_info(mgr, 0);
}

uint8_t* decompress_image(tagxpegmgr* mgr, uint8_t* pInBuf, uint32_t dwInSize, uint32_t* dwOutSize)
{
    tagimginfo& img = mgr->m_xpgImg;
    img.m_pInBuf = pInBuf;
    img.m_dwInBufLen = dwInSize;
    if (!decode_header(mgr)) {
        release_compressor(mgr);
        return nullptr;
    }
    return decompress_body(mgr, dwOutSize, [](tagxpegmgr*) { return true; });
}

void release_compressor(tagxpegmgr* mgr)
{
    release_coder_huff(&mgr->m_xpgImg);
    clear_all_bufs(&g_xpegBuffers, 0, 0);
    // The reader's table is its own; the caller's is never freed here.
    if (!mgr->m_xpgImg.m_bCompression)
        xpeg_free(const_cast<uint8_t*>(mgr->m_pHollowTab));
    mgr->m_pHollowTab = nullptr;
}

uint8_t* DLCXpegCompress(tagXpegSetting* setting, uint8_t* pInBuf, uint32_t* dwOutSize)
{
    return compress(setting, pInBuf, dwOutSize, false);
}

uint8_t* DLCJpegCompress(tagXpegSetting* setting, uint8_t* pInBuf, uint32_t* dwOutSize)
{
    return compress(setting, pInBuf, dwOutSize, true);
}

uint8_t* DLCXpegDecompress(uint8_t* pInBuf, uint32_t dwInSize, uint32_t* dwOutSize)
{
    if (!pInBuf || !dwOutSize)
        return nullptr;
    tagxpegmgr mgr{};
    return decompress_image(&mgr, pInBuf, dwInSize, dwOutSize);
}

uint8_t* DLCJpegDecompress(uint8_t* pInBuf, uint32_t dwInSize, uint32_t* dwOutSize, uint32_t* dwWidth,
                           uint32_t* dwHeight)
{
    if (!pInBuf || !dwOutSize || !dwWidth || !dwHeight)
        return nullptr;
    tagxpegmgr mgr{};
    mgr.m_bJPEG = 1;
    tagimginfo& img = mgr.m_xpgImg;
    img.m_pInBuf = pInBuf;
    img.m_dwInBufLen = dwInSize;
    JpegTables tables;
    if (!xpeg_read_header(&mgr, tables))
        return nullptr;
    uint8_t* picture =
        decompress_body(&mgr, dwOutSize, [&](tagxpegmgr* m) { return use_jpeg_tables(m, tables); });
    if (picture) {
        *dwWidth = mgr.m_dwImgWidth;
        *dwHeight = mgr.m_dwImgHeight;
    }
    return picture;
}

void* DLCXpegMemAlloc(int32_t size)
{
    return size < 0 ? nullptr : xpeg_malloc(uint32_t(size));
}

void DLCXpegMemFree(void* pMem)
{
    xpeg_free(pMem);
}
