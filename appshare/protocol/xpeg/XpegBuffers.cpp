// Buffer set, allocator and stream byte access of the xpeg codec.
#include "appshare/protocol/xpeg/XpegBuffers.h"

#include <cstdlib>
#include <cstring>

#include "common/BigEndian.h"

// Manages the codec's two long-lived allocations, a work buffer and an output stream, which only
// grow and are reused from picture to picture. reallocate_large_buf sizes the work buffer for one
// picture and hands out its planes; the remaining alloc_ calls then take their tables from the
// same advancing position, so they must come after it. Writers append through tagimginfo, which
// holds its own pointer to the stream and its capacity, while readers advance an input offset
// within the input's length.
tagxpegbufs g_xpegBuffers;

namespace {

constexpr uint32_t kAlign = 64;
constexpr uint32_t kHeader = 2 * sizeof(void*);

// Adding 63 before clearing the low six bits rounds up and leaves multiples of 64 unchanged: 100
// becomes 163, then 128.
uint32_t RoundUp64(uint32_t n)
{
    return (n + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

// Returns a 64-byte aligned block with two words just below it: the raw malloc pointer, which
// xpeg_free needs, and below that the requested size. With 8-byte pointers, a raw address of
// 0x1010 gives 0x1040, with the pointer at 0x1038 and the size at 0x1030.
void* xpeg_malloc(uint32_t n)
{
    uint8_t* raw = static_cast<uint8_t*>(std::malloc(size_t(n) + kHeader + kAlign - 1));
    if (!raw)
        return nullptr;
    uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kHeader + kAlign - 1) & ~uintptr_t(kAlign - 1);
    void** block = reinterpret_cast<void**>(at);
    block[-1] = raw;
    reinterpret_cast<size_t*>(at)[-2] = n;
    return block;
}

// Accepts only null or a block from xpeg_malloc, since it reads the raw pointer stored below the
// block.
void xpeg_free(void* p)
{
    if (p)
        std::free(static_cast<void**>(p)[-1]);
}

// Forgets pointers without freeing anything, so a caller that sets a flag must already have
// released that buffer or hold it elsewhere. With both flags zero the two allocations survive and
// only the division into parts is dropped.
void clear_all_bufs(tagxpegbufs* bufs, int bClearOutBuf, int bClearLargeBuf)
{
    std::memset(&bufs->m_bufsSize, 0, sizeof bufs->m_bufsSize);
    for (int c = 0; c < 3; ++c) {
        bufs->m_pColorBuf[c] = nullptr;
        bufs->m_pMainBuf0[c] = nullptr;
        bufs->m_pMainBuf1[c] = nullptr;
    }
    bufs->m_pHTMarksLine[0] = bufs->m_pHTMarksLine[1] = nullptr;
    bufs->m_pMainBuf = nullptr;
    bufs->m_pMCUBufs = nullptr;
    bufs->m_dwCurLBufPos = 0;
    if (bClearOutBuf) {
        bufs->m_pOutStream = nullptr;
        bufs->m_dwOutStreamLen = 0;
    }
    if (bClearLargeBuf) {
        bufs->m_pOneLargeBuf = nullptr;
        bufs->m_dwLargeBufSize = 0;
    }
}

// Zeroes the stream's whole capacity, not just the bytes written, and keeps the allocation.
void reset_all_bufs(tagxpegbufs* bufs)
{
    if (bufs->m_pOutStream)
        std::memset(bufs->m_pOutStream, 0, bufs->m_dwOutStreamLen);
}

namespace {

// The next n bytes of the large buffer (n a part's size, a multiple of 64).
uint8_t* Carve(tagxpegbufs* bufs, int32_t n)
{
    // The sum is taken in 64 bits so that it cannot wrap past the check. A part of size zero
    // yields the current position without advancing it, so a non-null result does not prove that
    // the part has room.
    if (!bufs->m_pOneLargeBuf || n < 0 || bufs->m_dwCurLBufPos + uint64_t(n) > bufs->m_dwLargeBufSize)
        return nullptr;
    uint8_t* p = bufs->m_pOneLargeBuf + bufs->m_dwCurLBufPos;
    bufs->m_dwCurLBufPos += uint32_t(n);
    return p;
}

}  // namespace

uint8_t* alloc_mainbuf(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.mainbufsize);
}

uint8_t* alloc_colorbuf(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.colorbufsize);
}

uint8_t* alloc_mcubuf(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.mcubufsize);
}

uint8_t* alloc_htblmarksbuf(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.htmarkssize);
}

uint8_t* alloc_rangelimit_tbl(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.rangelimtblsize);
}

uint8_t* alloc_rgb2ycctbls(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.rgb2ycctblssize);
}

uint8_t* alloc_ycc2rgbtbls(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.ycc2rgbtblsize);
}

uint8_t* alloc_huftbl(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.huftblsize);
}

uint8_t* alloc_hufcoder(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.hufcodersize);
}

uint8_t* alloc_hufcderivedtbl(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.hufcderivedtblsize);
}

uint8_t* alloc_hufdderivedtbl(tagxpegbufs* bufs)
{
    return Carve(bufs, bufs->m_bufsSize.hufdderivedtblsize);
}

// Lays out the work buffer for pictures W wide and returns 0 when it is too large or memory runs
// out. The plane sizes are not rounded, so later parts keep their 64-byte alignment only when W is
// a multiple of 32.
int reallocate_large_buf(tagxpegbufs* bufs, int W, int bCompression, int bSubSampling, int bArith,
                         int bOptCode)
{
    (void)bSubSampling;
    (void)bArith;
    tagxpegbufsize& s = bufs->m_bufsSize;
    s = tagxpegbufsize{};
    // Three planes of 16 rows make 48 * W; decompression keeps two such sets, hence 96 * W.
    s.mainbufsize = (bCompression ? 48 : 96) * W;
    s.mcubufsize = RoundUp64(kXpegMcuBufSize);
    s.colorbufsize = 6 * W;
    s.htmarkssize = bCompression ? 0 : int32_t(RoundUp64(2 * (W / 16) * 8));
    s.rangelimtblsize = bCompression ? 0 : RoundUp64(kXpegRangeLimTblSize);
    s.rgb2ycctblssize = bCompression ? RoundUp64(kXpegRgb2YccTblsSize) : 0;
    s.ycc2rgbtblsize = bCompression ? 0 : RoundUp64(kXpegYcc2RgbTblsSize);
    s.huftblsize = RoundUp64(kXpegHufTblsSize);
    s.hufcodersize = RoundUp64(kXpegHufCoderSize);
    s.hufcderivedtblsize = bCompression ? RoundUp64(kXpegHufCDerivedSize) : 0;
    s.hufdderivedtblsize = bCompression ? 0 : RoundUp64(kXpegHufDDerivedSize);
    uint64_t total = uint64_t(s.mainbufsize) + s.mcubufsize + s.colorbufsize + s.htmarkssize +
                     s.rangelimtblsize + s.rgb2ycctblssize + s.ycc2rgbtblsize + s.huftblsize +
                     s.hufcodersize + s.hufcderivedtblsize + s.hufdderivedtblsize;
    if (total > 0x7fffffff)
        return 0;
    // A buffer that is already large enough is kept. Otherwise the old one is freed first, as its
    // contents are not needed, and a failed allocation records size 0 so that the next call tries
    // again.
    if (total > bufs->m_dwLargeBufSize) {
        xpeg_free(bufs->m_pOneLargeBuf);
        bufs->m_pOneLargeBuf = static_cast<uint8_t*>(xpeg_malloc(uint32_t(total)));
        bufs->m_dwLargeBufSize = bufs->m_pOneLargeBuf ? uint32_t(total) : 0;
        if (!bufs->m_pOneLargeBuf)
            return 0;
    }
    uint8_t* big = bufs->m_pOneLargeBuf;
    std::memset(big, bOptCode ? kXpegSse2Fill : kXpegPlainFill, s.mainbufsize);
    // Clears to the end of the allocation, not just this picture's total, because a reused buffer
    // still holds the previous picture's data.
    std::memset(big + s.mainbufsize, 0, bufs->m_dwLargeBufSize - s.mainbufsize);

    bufs->m_dwCurLBufPos = 0;
    // The main planes must be carved first: the fill above assumes they occupy the start of the
    // buffer.
    uint8_t* main = alloc_mainbuf(bufs);
    for (int c = 0; c < 3; ++c) {
        bufs->m_pMainBuf0[c] = main + c * 16 * W;
        bufs->m_pMainBuf1[c] = bCompression ? nullptr : main + (3 + c) * 16 * W;
    }
    bufs->m_pMainBuf = bufs->m_pMainBuf0;
    uint8_t* colour = alloc_colorbuf(bufs);
    for (int c = 0; c < 3; ++c)
        bufs->m_pColorBuf[c] = colour + c * 2 * W;
    bufs->m_pMCUBufs = alloc_mcubuf(bufs);
    if (!bCompression) {
        uint8_t* marks = alloc_htblmarksbuf(bufs);
        bufs->m_pHTMarksLine[0] = marks;
        // Each line has 8 bytes per 16 pixels of width: for W = 640 the second line starts 320
        // bytes in.
        bufs->m_pHTMarksLine[1] = marks + (W / 16) * 8;
    }
    return 1;
}

void get_mainbufs(tagxpegbufs* bufs, uint8_t* out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = bufs->m_pMainBuf0[c];
}

// The second set exists only for decompression; after a compression setup these pointers are null.
void get_mainbufs1(tagxpegbufs* bufs, uint8_t* out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = bufs->m_pMainBuf1[c];
}

void get_colorbufs(tagxpegbufs* bufs, uint8_t* out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = bufs->m_pColorBuf[c];
}

void get_htblmarks(tagxpegbufs* bufs, uint8_t* out[2])
{
    out[0] = bufs->m_pHTMarksLine[0];
    out[1] = bufs->m_pHTMarksLine[1];
}

uint8_t* get_mcubufs(tagxpegbufs* bufs)
{
    return bufs->m_pMCUBufs;
}

// The capacity is the allocated length; the count of bytes written is kept in tagimginfo.
uint8_t* get_outputbuf(tagxpegbufs* bufs, uint32_t* capacity)
{
    *capacity = bufs->m_dwOutStreamLen;
    return bufs->m_pOutStream;
}

// Grows the stream to at least n bytes, keeping its contents and zeroing the added part. The old
// block is freed only after the copy, so on failure the stream is still intact. Growth moves the
// stream, which invalidates pointers held to it.
int reallocate_outstream(uint32_t n, tagxpegbufs* bufs)
{
    if (n <= bufs->m_dwOutStreamLen)
        return 1;
    uint8_t* stream = static_cast<uint8_t*>(xpeg_malloc(n));
    if (!stream)
        return 0;
    if (bufs->m_pOutStream)
        std::memcpy(stream, bufs->m_pOutStream, bufs->m_dwOutStreamLen);
    std::memset(stream + bufs->m_dwOutStreamLen, 0, n - bufs->m_dwOutStreamLen);
    xpeg_free(bufs->m_pOutStream);
    bufs->m_pOutStream = stream;
    bufs->m_dwOutStreamLen = n;
    return 1;
}

namespace {

// Room for k more bytes, growing the stream by 64 KiB beyond the need.
bool EnsureRoom(tagimginfo* img, uint32_t k)
{
    tagxpegbufs* bufs = img->m_pXpgBufs;
    if (img->m_pOutStream && img->m_dwRealOutLen + uint64_t(k) <= img->m_dwOutStreamLen)
        return true;
    // With 100 bytes written and 2 more wanted, this asks for 65638. If the pass has no view yet
    // but the kept stream is large enough, nothing is allocated and the view is simply attached
    // below.
    uint64_t want = uint64_t(img->m_dwRealOutLen) + k + 65536;
    if (want > 0xffffffffu || !reallocate_outstream(uint32_t(want), bufs))
        return false;
    // The pass's view of the stream follows it.
    img->m_pOutStream = get_outputbuf(bufs, &img->m_dwOutStreamLen);
    return true;
}

}  // namespace

int write_byte(tagimginfo* img, uint8_t b)
{
    if (!EnsureRoom(img, 1))
        return 0;
    img->m_pOutStream[img->m_dwRealOutLen++] = b;
    return 1;
}

// Zero bytes succeed without touching the stream; a negative count fails.
int write_bytes(tagimginfo* img, const void* p, int n)
{
    if (n <= 0)
        return n == 0;
    if (!EnsureRoom(img, uint32_t(n)))
        return 0;
    std::memcpy(img->m_pOutStream + img->m_dwRealOutLen, p, size_t(n));
    img->m_dwRealOutLen += uint32_t(n);
    return 1;
}

int write_word(tagimginfo* img, uint32_t w)
{
    if (!EnsureRoom(img, 2))
        return 0;
    uint8_t* out = img->m_pOutStream + img->m_dwRealOutLen;
    // High byte first: 0x1234 is stored as 0x12, 0x34. Bits above the low 16 are dropped.
    out[0] = uint8_t(w >> 8);
    out[1] = uint8_t(w);
    img->m_dwRealOutLen += 2;
    return 1;
}

// Returns 0 to 255, or -1 at the end of the input, so callers must test the int before narrowing
// it.
int read_byte(tagimginfo* img)
{
    if (img->m_dwInOffset >= img->m_dwInBufLen)
        return -1;
    return img->m_pInBuf[img->m_dwInOffset++];
}

// When only one byte is left it returns -1 and does not consume that byte.
int read_word(tagimginfo* img)
{
    if (check_inbuf_len(img, 2) != 1)
        return -1;
    int w = BeRead16(img->m_pInBuf + img->m_dwInOffset);
    img->m_dwInOffset += 2;
    return w;
}

int check_inbuf_len(tagimginfo* img, int n)
{
    // The offset is compared first so that the subtraction cannot wrap; comparing n with the
    // remainder also avoids an overflowing sum. Failure is -1, not 0, so the result must not be
    // tested as a boolean.
    if (n < 0 || img->m_dwInOffset > img->m_dwInBufLen || uint32_t(n) > img->m_dwInBufLen - img->m_dwInOffset)
        return -1;
    return 1;
}

// Clearing after the frees makes a repeated call harmless, and a later picture allocates afresh.
void release_kept_bufs(tagxpegbufs* bufs)
{
    xpeg_free(bufs->m_pOneLargeBuf);
    xpeg_free(bufs->m_pOutStream);
    clear_all_bufs(bufs, 1, 1);
}

namespace {

// The buffers kept from one picture to the next go with the library: the
// player loads the sharing module by file name and unloads it, and they
// would be lost with the module's globals at every unload.
struct FreeKeptBuffers {
    // This object is defined after g_xpegBuffers in the same source file, so it is destroyed first
    // and the buffer set is still alive here.
    ~FreeKeptBuffers() { release_kept_bufs(&g_xpegBuffers); }
} s_freeKeptBuffers;

}  // namespace
