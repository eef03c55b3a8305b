// The process-wide buffer set of the xpeg codec: one large work buffer carved
// anew for every pass, the growing output stream, the 64-byte aligned
// allocator and the stream's byte writers and readers (big-endian).
#pragma once

#include "appshare/protocol/xpeg/XpegTypes.h"

struct tagxpegbufsize {
    int32_t mainbufsize, mcubufsize, colorbufsize, rangelimtblsize, rgb2ycctblssize, ycc2rgbtblsize,
        hufcderivedtblsize, hufcodersize, huftblsize, hufdderivedtblsize, arithcodertblsize,
        arithcodersize, htmarkssize;
};

struct tagxpegbufs {
    tagxpegbufsize m_bufsSize;
    uint8_t* m_pOneLargeBuf;
    uint32_t m_dwLargeBufSize;
    uint32_t m_dwCurLBufPos;
    uint8_t** m_pMainBuf;  // the main-buffer set 0
    uint8_t* m_pMainBuf0[3];
    uint8_t* m_pMainBuf1[3];
    uint8_t* m_pHTMarksLine[2];
    uint8_t* m_pOutStream;
    uint32_t m_dwOutStreamLen;
    uint8_t* m_pColorBuf[3];
    uint8_t* m_pMCUBufs;
};

extern tagxpegbufs g_xpegBuffers;

// Blocks of n bytes, 64-byte aligned; the two words before a block hold the
// requested size and the system allocator's address (pointer-sized).
void* xpeg_malloc(uint32_t n);
void xpeg_free(void* p);

void clear_all_bufs(tagxpegbufs* bufs, int bClearOutBuf, int bClearLargeBuf);
// Frees the large buffer and the output stream and forgets them (the
// library's unloading does so for g_xpegBuffers).
void release_kept_bufs(tagxpegbufs* bufs);
void reset_all_bufs(tagxpegbufs* bufs);
int reallocate_large_buf(tagxpegbufs* bufs, int W, int bCompression, int bSubSampling, int bArith,
                         int bOptCode);
// The parts of the large buffer, each handed out at the bump position,
// which moves on by the part's size of the pass (m_bufsSize); null when it
// does not fit. reallocate_large_buf carves the first four; the set-up the
// colour and Huffman parts, in the order below.
uint8_t* alloc_mainbuf(tagxpegbufs* bufs);
uint8_t* alloc_colorbuf(tagxpegbufs* bufs);
uint8_t* alloc_mcubuf(tagxpegbufs* bufs);
uint8_t* alloc_htblmarksbuf(tagxpegbufs* bufs);
uint8_t* alloc_rangelimit_tbl(tagxpegbufs* bufs);
uint8_t* alloc_rgb2ycctbls(tagxpegbufs* bufs);
uint8_t* alloc_ycc2rgbtbls(tagxpegbufs* bufs);
uint8_t* alloc_huftbl(tagxpegbufs* bufs);
uint8_t* alloc_hufcoder(tagxpegbufs* bufs);
uint8_t* alloc_hufcderivedtbl(tagxpegbufs* bufs);
uint8_t* alloc_hufdderivedtbl(tagxpegbufs* bufs);
// Parts that the set-up carves after the buffers; the modules that fill them
// check that their records fit.
constexpr uint32_t kXpegRangeLimTblSize = 1408;
constexpr uint32_t kXpegRgb2YccTblsSize = 8192;
constexpr uint32_t kXpegYcc2RgbTblsSize = 4096;
constexpr uint32_t kXpegHufTblsSize = 1152;
constexpr uint32_t kXpegHufCoderSize = 1024;
constexpr uint32_t kXpegHufCDerivedSize = 5120;
constexpr uint32_t kXpegHufDDerivedSize = 6144;
constexpr uint32_t kXpegMcuBufSize = 1552;

void get_mainbufs(tagxpegbufs* bufs, uint8_t* out[3]);
void get_mainbufs1(tagxpegbufs* bufs, uint8_t* out[3]);
void get_colorbufs(tagxpegbufs* bufs, uint8_t* out[3]);
void get_htblmarks(tagxpegbufs* bufs, uint8_t* out[2]);
uint8_t* get_mcubufs(tagxpegbufs* bufs);
uint8_t* get_outputbuf(tagxpegbufs* bufs, uint32_t* capacity);

int reallocate_outstream(uint32_t n, tagxpegbufs* bufs);
int write_byte(tagimginfo* img, uint8_t b);
int write_bytes(tagimginfo* img, const void* p, int n);
int write_word(tagimginfo* img, uint32_t w);

// read_byte answers -1 at the end of the input; read_word and check_inbuf_len
// answer -1 when too few bytes remain (and leave the position unchanged).
int read_byte(tagimginfo* img);
int read_word(tagimginfo* img);
int check_inbuf_len(tagimginfo* img, int n);
