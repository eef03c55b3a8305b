// Archive operators, the variant stream form, the colour-pair coding and the
// memory and file archives.
#include "docshare/object/PDArchive.h"

#include "docshare/common/pdcommon/PDConvert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Moves typed values in and out of a byte stream held in memory or behind a file descriptor.
// Variants and colour pairs are coded once, on top of Read, Write and Seek, so both kinds of
// archive share one stream layout. The memory archive lends its position and size to a window
// while that is open. Its methods therefore settle the window before they touch storage or those
// members, and open it again afterwards. The file archive keeps no position of its own and relies
// on the descriptor's offset.
constexpr DWORD kLargestBlock = 0x7FFFFFFF;
constexpr DWORD kInitialStorage = 256;
constexpr DWORD kGrowthStep = 4096;

bool SameColor(const tagPDColor& a, const tagPDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void WriteColor(CPDArchive& ar, const tagPDColor& c)
{
    ar << c.red << c.green << c.blue;
}

void ReadColor(CPDArchive& ar, tagPDColor& c)
{
    ar >> c.red >> c.green >> c.blue;
}

// Hands each stream field of a plain variant value to f, in stream order;
// false for the types that own data and for types without a body.
template <typename F>
bool VisitPlainFields(tagPDVariantEx& var, F&& f)
{
    // Both stream operators walk this one list, so the order of the calls is the stream layout: a
    // field moved here moves for writer and reader alike, but values stored earlier would then be
    // read wrongly.
    switch (var.type) {
    case PD_VAR_TYPE_BOOL:
        f(var.boolVal);
        return true;
    case PD_VAR_TYPE_INT8:
        f(var.cVal);
        return true;
    case PD_VAR_TYPE_UINT8:
        f(var.btVal);
        return true;
    case PD_VAR_TYPE_INT16:
        f(var.iVal);
        return true;
    case PD_VAR_TYPE_UINT16:
        f(var.uiVal);
        return true;
    case PD_VAR_TYPE_INT32:
        f(var.lVal);
        return true;
    case PD_VAR_TYPE_UINT32:
        f(var.ulVal);
        return true;
    case PD_VAR_TYPE_FLOAT:
        f(var.fltVal);
        return true;
    case PD_VAR_TYPE_DOUBLE:
        f(var.dblVal);
        return true;
    case PD_VAR_TYPE_INT64:
        // The low half goes first, which matches the little-endian order Swap gives to single
        // values.
        f(var.int64Val.low), f(var.int64Val.high);
        return true;
    case PD_VAR_TYPE_UINT64:
        f(var.uint64Val.low), f(var.uint64Val.high);
        return true;
    case PD_VAR_TYPE_COLOR:
        f(var.crVal.red), f(var.crVal.green), f(var.crVal.blue);
        return true;
    case PD_VAR_TYPE_COLORA:
        f(var.craVal.red), f(var.craVal.green), f(var.craVal.blue), f(var.craVal.alpha);
        return true;
    case PD_VAR_TYPE_POINT16:
        f(var.pt16Val.x), f(var.pt16Val.y);
        return true;
    case PD_VAR_TYPE_POINT:
        f(var.ptVal.x), f(var.ptVal.y);
        return true;
    case PD_VAR_TYPE_POINTF:
        f(var.ptfVal.x), f(var.ptfVal.y);
        return true;
    case PD_VAR_TYPE_RECT16:
        f(var.rt16Val.left), f(var.rt16Val.top), f(var.rt16Val.right), f(var.rt16Val.bottom);
        return true;
    case PD_VAR_TYPE_RECT:
        f(var.rtVal.left), f(var.rtVal.top), f(var.rtVal.right), f(var.rtVal.bottom);
        return true;
    case PD_VAR_TYPE_RECTF:
        f(var.rtfVal.left), f(var.rtfVal.top), f(var.rtfVal.right), f(var.rtfVal.bottom);
        return true;
    case PD_VAR_TYPE_SIZE16:
        f(var.sz16Val.width), f(var.sz16Val.height);
        return true;
    case PD_VAR_TYPE_SIZE:
        f(var.szVal.width), f(var.szVal.height);
        return true;
    case PD_VAR_TYPE_SIZEF:
        f(var.szfVal.width), f(var.szfVal.height);
        return true;
    case PD_VAR_TYPE_TIME:
        f(var.tmVal.Second), f(var.tmVal.Minute), f(var.tmVal.Hour), f(var.tmVal.Day), f(var.tmVal.Month);
        f(var.tmVal.Year);
        return true;
    default:
        return false;
    }
}

}  // namespace

// Colour pairs are stored as positions in this table, so the order of the entries is part of the
// stream format. Sixteen entries need four bits, which lets two positions share one byte.
const tagPDColor g_clrDefaultColorTable[16] = {
    {0, 0, 0},     {255, 255, 255}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},   {0, 255, 0},
    {0, 0, 255},   {255, 255, 0},   {255, 0, 255},   {0, 255, 255},   {128, 0, 0},   {0, 128, 0},
    {0, 0, 128},   {128, 128, 0},   {128, 0, 128},   {0, 128, 128},
};

// Only an exact match counts: {255, 0, 0} gives 4, while {254, 0, 0} gives PD_CLR_NOT_IN_TABLE and
// is stored as three bytes.
uint8_t SearchDefaultClrTable(const tagPDColor& Color)
{
    for (uint8_t i = 0; i < 16; ++i) {
        if (SameColor(g_clrDefaultColorTable[i], Color))
            return i;
    }
    return PD_CLR_NOT_IN_TABLE;
}

// Stream values are little-endian: a big-endian machine reverses the bytes in place and others
// leave them alone. Reversing twice restores the value, so the same call serves reading and
// writing.
int CPDArchive::Swap(void* lpData, int nBytes)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::reverse(static_cast<unsigned char*>(lpData), static_cast<unsigned char*>(lpData) + nBytes);
#else
    (void)lpData;
#endif
    return nBytes;
}

DWORD CPDArchive::Write(const unsigned char*, DWORD)
{
    return 0;
}

DWORD CPDArchive::Read(unsigned char*, DWORD)
{
    return 0;
}

int32_t CPDArchive::Seek(CPDSeekType, int32_t)
{
    return 0;
}

int32_t CPDArchive::Tell()
{
    return 0;
}

DWORD CPDArchive::GetArchiveSize()
{
    return 0;
}

// The flag is returned and not written here; the caller has to keep it, because
// ReadBackandForeColor cannot tell the layouts apart without it. The pair takes 1 byte when both
// colours are in the table, 4 when one is, and 6 when neither is. Red (4) on white (1) becomes the
// single byte 4 * 16 + 1 = 65.
uint8_t CPDArchive::WriteBackandForeColor(tagPDColor& BackgroundColor, tagPDColor& ForegroundColor, uint8_t Flag)
{
    const uint8_t nBack = SearchDefaultClrTable(BackgroundColor);
    const uint8_t nFore = SearchDefaultClrTable(ForegroundColor);
    // Bits a record kept from an earlier write describe the old colours.
    Flag &= static_cast<uint8_t>(~(PD_CLR_BACK_INDEXED | PD_CLR_FORE_INDEXED));
    if (nBack != PD_CLR_NOT_IN_TABLE && nFore != PD_CLR_NOT_IN_TABLE) {
        *this << static_cast<uint8_t>(nFore * 16 + nBack);
        return Flag | PD_CLR_BACK_INDEXED | PD_CLR_FORE_INDEXED;
    }
    if (nBack != PD_CLR_NOT_IN_TABLE) {
        *this << nBack;
        WriteColor(*this, ForegroundColor);
        return Flag | PD_CLR_BACK_INDEXED;
    }
    // The background goes first here too, although it is the long one; the reader counts on that
    // order.
    if (nFore != PD_CLR_NOT_IN_TABLE) {
        WriteColor(*this, BackgroundColor);
        *this << nFore;
        return Flag | PD_CLR_FORE_INDEXED;
    }
    WriteColor(*this, BackgroundColor);
    WriteColor(*this, ForegroundColor);
    return Flag;
}

// The result is the size of the layout the flag names, 1, 4 or 6 bytes, not a count of the bytes
// that were really read.
int CPDArchive::ReadBackandForeColor(tagPDColor& BackgroundColor, tagPDColor& ForegroundColor, uint8_t Flag)
{
    const bool bBack = (Flag & PD_CLR_BACK_INDEXED) != 0;
    const bool bFore = (Flag & PD_CLR_FORE_INDEXED) != 0;
    uint8_t nIndex = 0;
    if (bBack && bFore) {
        *this >> nIndex;
        // The byte 65 splits into 65 & 15 = 1, white, for the background and 65 >> 4 = 4, red, for
        // the foreground. Neither half can exceed 15, so no byte from the stream leads outside the
        // table.
        BackgroundColor = g_clrDefaultColorTable[nIndex & 15];
        ForegroundColor = g_clrDefaultColorTable[nIndex >> 4];
        return 1;
    }
    if (bBack) {
        *this >> nIndex;
        BackgroundColor = g_clrDefaultColorTable[nIndex & 15];
        ReadColor(*this, ForegroundColor);
        return 4;
    }
    if (bFore) {
        ReadColor(*this, BackgroundColor);
        *this >> nIndex;
        ForegroundColor = g_clrDefaultColorTable[nIndex & 15];
        return 4;
    }
    ReadColor(*this, BackgroundColor);
    ReadColor(*this, ForegroundColor);
    return 6;
}

// The type goes first, since the reader picks the layout by it. Plain values follow field by
// field, values that own data as a length and then the data, and a type without a body is the type
// alone.
CPDArchive& CPDArchive::operator<<(const tagPDVariantEx& var)
{
    *this << var.type;
    // The visitor hands out fields to read or write; writing only reads them.
    if (VisitPlainFields(const_cast<tagPDVariantEx&>(var), [this](const auto& field) { *this << field; }))
        return *this;
    switch (var.type) {
    case PD_VAR_TYPE_CUSTOM: {
        // A null pointer beside a length, or a length that is not positive, is written as length
        // 0. The reader then never expects bytes that were not written.
        const bool bData = var.custVal.val && var.custVal.len > 0;
        *this << var.custVal.Type << (bData ? var.custVal.len : 0);
        if (bData)
            Write(static_cast<const unsigned char*>(var.custVal.val), static_cast<DWORD>(var.custVal.len));
        break;
    }
    case PD_VAR_TYPE_STRING: {
        const bool bData = var.straVal.pszVal && var.straVal.len > 0;
        *this << (bData ? var.straVal.len : 0);
        if (bData)
            Write(reinterpret_cast<const unsigned char*>(var.straVal.pszVal), static_cast<DWORD>(var.straVal.len));
        break;
    }
    case PD_VAR_TYPE_VD_DATA: {
        const bool bData = var.vdVal.pvVal != nullptr;
        *this << (bData ? var.vdVal.nSize : 0u);
        if (bData)
            Write(static_cast<const unsigned char*>(var.vdVal.pvVal), var.vdVal.nSize);
        break;
    }
    case PD_VAR_TYPE_USTRING: {
        const bool bData = var.struVal.puszVal && var.struVal.len > 0;
        *this << (bData ? var.struVal.len : 0);
        // The length counts 16-bit units, not bytes: two units are stored as the length 2 and four
        // bytes of data. Each unit goes through the operator, and the reader swaps each one to
        // match.
        for (int32_t i = 0; bData && i < var.struVal.len; ++i)
            *this << var.struVal.puszVal[i];
        break;
    }
    default:
        break;
    }
    return *this;
}

// A distance beyond the end stops at the end. Otherwise the way is cut into moves that fit a
// signed 32-bit offset: 3000000000 bytes take one move of 2147483647 and one of 852516353.
void CPDArchive::PassOver(uint64_t n)
{
    if (n > Remaining()) {
        Seek(PDSEEK_END, 0);
        return;
    }
    // A file archive can hold more than one signed 32-bit move reaches.
    while (n > 0) {
        const int32_t nStep = static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX));
        Seek(PDSEEK_CUR, nStep);
        n -= static_cast<uint64_t>(nStep);
    }
}

// Both values are widened to 64 bits before they are compared, so a negative position stays
// negative. A file archive that is not open tells -1 and thus has 0 bytes left.
DWORD CPDArchive::RemainingOutsideWindow()
{
    const int64_t nPos = Tell();
    const int64_t nSize = GetArchiveSize();
    return nPos >= 0 && nPos < nSize ? static_cast<DWORD>(nSize - nPos) : 0;
}

// Returns a new block with the next n bytes, which the caller's variant then owns. The extra bytes
// leave room for a terminator and are not read from the stream: n = 5 with nExtra = 1 allocates 6
// and reads 5. A null result has two meanings: with bPastEnd set the length was impossible and the
// stream is at its end, without it memory was short and the stream stands behind the value.
void* CPDArchive::ReadBlock(DWORD n, DWORD nExtra, bool& bPastEnd)
{
    // The length is checked before anything is allocated, so a damaged one cannot ask for more
    // memory than the archive has bytes left.
    bPastEnd = n > Remaining() || n > kLargestBlock;
    if (bPastEnd) {
        Seek(PDSEEK_END, 0);
        return nullptr;
    }
    void* p = PDAllocMem0(static_cast<DWORD>(std::min<uint64_t>(static_cast<uint64_t>(n) + nExtra, UINT32_MAX)));
    if (!p) {
        // The stream stays in step: the value's bytes are passed over.
        Seek(PDSEEK_CUR, static_cast<int32_t>(n));
        return nullptr;
    }
    Read(static_cast<unsigned char*>(p), n);
    return p;
}

// The variant must be initialised before the call, since its old type decides whether a block has
// to be released. That has to happen before the new type is read over it.
CPDArchive& CPDArchive::operator>>(tagPDVariantEx& var)
{
    // Whatever the variant held before goes; a value read over another kind
    // of value never takes its bytes for a pointer.
    if (PDVariantOwnsData(var.type))
        PDVariantClear(var);
    else
        PDVariantInit(var);
    *this >> var.type;
    if (VisitPlainFields(var, [this](auto& field) { *this >> field; }))
        return *this;
    // A value past the end is dropped, its length 0; one whose block cannot
    // be had keeps the length read beside a null pointer (every reader of a
    // variant takes a null pointer for no data), its bytes passed over.
    bool bPastEnd = false;
    switch (var.type) {
    case PD_VAR_TYPE_CUSTOM:
        *this >> var.custVal.Type >> var.custVal.len;
        // A negative length cannot be skipped, as nobody knows where the next value starts. The
        // stream goes to its end, so later reads find no bytes instead of taking data for lengths.
        if (var.custVal.len < 0) {
            var.custVal.len = 0;
            Seek(PDSEEK_END, 0);
        } else if (var.custVal.len > 0) {
            var.custVal.val = ReadBlock(static_cast<DWORD>(var.custVal.len), 0, bPastEnd);
            if (bPastEnd)
                var.custVal.len = 0;
        }
        break;
    case PD_VAR_TYPE_STRING:
        *this >> var.straVal.len;
        if (var.straVal.len < 0) {
            var.straVal.len = 0;
            Seek(PDSEEK_END, 0);
        } else if (var.straVal.len > 0) {
            var.straVal.pszVal = static_cast<char*>(ReadBlock(static_cast<DWORD>(var.straVal.len), 1, bPastEnd));
            if (bPastEnd)
                var.straVal.len = 0;
        }
        break;
    case PD_VAR_TYPE_VD_DATA:
        *this >> var.vdVal.nSize;
        if (var.vdVal.nSize > 0) {
            var.vdVal.pvVal = ReadBlock(var.vdVal.nSize, 0, bPastEnd);
            if (bPastEnd)
                var.vdVal.nSize = 0;
        }
        break;
    case PD_VAR_TYPE_USTRING:
        *this >> var.struVal.len;
        // Doubling in 64 bits keeps a large unit count from overflowing. With 7 bytes left, a
        // length of 4 needs 8 and the value is dropped.
        if (var.struVal.len < 0 || static_cast<uint64_t>(var.struVal.len) * 2 > Remaining()) {
            var.struVal.len = 0;
            Seek(PDSEEK_END, 0);
        } else if (var.struVal.len > 0) {
            const DWORD dwBytes = static_cast<DWORD>(var.struVal.len) * 2;
            var.struVal.puszVal = static_cast<uint16_t*>(ReadBlock(dwBytes, 2, bPastEnd));
            if (bPastEnd)
                var.struVal.len = 0;
            // The units came in as one raw block, so they are brought to the machine's byte order
            // here. The loop is skipped when no block could be had.
            for (int32_t i = 0; var.struVal.puszVal && i < var.struVal.len; ++i)
                Swap(&var.struVal.puszVal[i], 2);
        }
        break;
    default:
        break;
    }
    return *this;
}

// Without memory the archive starts with capacity 0 and no window; the next write asks for storage
// again through ReserveOwn.
CPDMemArchive::CPDMemArchive()
{
    m_ArchiveType = PD_ARCHIVE_MEMORY;
    m_buffer.m_pHead = static_cast<unsigned char*>(PDAllocMem0(kInitialStorage));
    m_buffer.m_dwSize = m_buffer.m_pHead ? kInitialStorage : 0;
    Open();
}

CPDMemArchive::CPDMemArchive(unsigned char* lpBuffer, DWORD dwSize, unsigned char bOwned) : CPDMemArchive()
{
    // The own storage waits behind the caller's bytes for a write that needs
    // more room than they have.
    Attach(lpBuffer, dwSize, bOwned);
}

CPDMemArchive::~CPDMemArchive()
{
    FreeUserBuffer();
    PDFreeMem(m_buffer.m_pHead);
}

// Brings the members up to date and leaves the window open. The size only grows: with 100 bytes
// held, a window written up to 120 makes it 120, while rewriting the first 10 leaves it at 100.
void CPDMemArchive::Fold()
{
    if (!HasWindow())
        return;
    m_lCurrentPos = static_cast<int32_t>(WindowCursor());
    m_dwArchiveSize = std::max(m_dwArchiveSize, WindowWritten());
}

// Folding has to come first, because Fold does nothing once the window is closed and the cursor
// would be lost. Whoever calls this calls Open again when storage and members are final.
void CPDMemArchive::Settle()
{
    Fold();
    CloseWindow();
}

// Puts the window over the current storage at the current position. The written part is capped at
// the capacity, so the window never claims more bytes than the storage has. With no storage, or a
// position outside it, the window stays closed and the ordinary methods do the work.
void CPDMemArchive::Open()
{
    unsigned char* pBase = GetBuffer();
    const DWORD nCapacity = GetBufferSize();
    if (!pBase || static_cast<DWORD>(m_lCurrentPos) > nCapacity) {
        CloseWindow();
        return;
    }
    OpenWindow(pBase, 0, m_dwArchiveSize, static_cast<uint32_t>(m_lCurrentPos), std::min(m_dwArchiveSize, nCapacity),
               nCapacity);
}

// Releases the bytes only if the archive owns them. Clearing the valid flag puts the archive back
// on its own storage.
void CPDMemArchive::FreeUserBuffer()
{
    if (m_bOwned)
        PDFreeMem(m_lpUserBuffer);
    m_lpUserBuffer = nullptr;
    m_dwUserBufferSize = 0;
    m_bOwned = 0;
    m_bUserBufferValid = 0;
}

// Forgets the storage without freeing it, so both blocks must have been handed on or released
// before.
void CPDMemArchive::Empty()
{
    m_buffer = CPDArchiveBuffer();
    m_lCurrentPos = 0;
    m_dwArchiveSize = 0;
    m_lpUserBuffer = nullptr;
    m_dwUserBufferSize = 0;
    m_bOwned = 0;
    m_bUserBufferValid = 0;
    m_nGrows = kGrowthStep;
}

// Grows in whole steps so that many small writes do not reallocate each time: with a step of 4096,
// a need of 5000 gives 8192. The members change only once the new block is there, and the added
// bytes are zeroed.
bool CPDMemArchive::ReserveOwn(DWORD dwSize)
{
    if (dwSize <= m_buffer.m_dwSize)
        return true;
    if (dwSize > kLargestBlock)
        return false;
    // Whole growth steps: a size whose last step passes the largest block
    // is refused.
    const uint64_t nWant = (static_cast<uint64_t>(dwSize) + m_nGrows - 1) / m_nGrows * m_nGrows;
    if (nWant > kLargestBlock)
        return false;
    auto* p = static_cast<unsigned char*>(PDReallocMem(m_buffer.m_pHead, static_cast<DWORD>(nWant)));
    if (!p)
        return false;
    std::memset(p + m_buffer.m_dwSize, 0, static_cast<size_t>(nWant - m_buffer.m_dwSize));
    m_buffer.m_pHead = p;
    m_buffer.m_dwSize = static_cast<DWORD>(nWant);
    return true;
}

// Makes the current storage hold dwSize bytes, and may move it, so the window must be closed. An
// attached buffer is used in place while it is large enough; after that its bytes are copied to
// the own storage and it is let go. With 100 bytes attached, a write that ends at 120 moves the
// archive to its own storage, and later writes no longer reach the caller's buffer.
bool CPDMemArchive::Room(DWORD dwSize)
{
    if (!m_bUserBufferValid)
        return ReserveOwn(dwSize);
    // A caller's buffer that is not there holds no bytes, whatever size it
    // was given with: the first write goes to the own storage.
    if (m_lpUserBuffer && dwSize <= m_dwUserBufferSize)
        return true;
    if (dwSize > m_buffer.m_dwSize) {
        if (dwSize > kLargestBlock)
            return false;
        auto* p = static_cast<unsigned char*>(PDReallocMem(m_buffer.m_pHead, dwSize));
        if (!p)
            return false;
        std::memset(p + m_buffer.m_dwSize, 0, dwSize - m_buffer.m_dwSize);
        m_buffer.m_pHead = p;
        m_buffer.m_dwSize = dwSize;
    }
    // The copy must come before FreeUserBuffer, which may free its source. It fits, because this
    // point is reached with dwSize above the size of the attached buffer.
    if (m_lpUserBuffer && m_dwUserBufferSize > 0)
        std::memcpy(m_buffer.m_pHead, m_lpUserBuffer, m_dwUserBufferSize);
    FreeUserBuffer();
    return true;
}

// Makes room ahead of writes without changing position or size. The window is opened again even
// after a failure, as the old storage is still in use.
bool CPDMemArchive::Reserve(DWORD dwSize)
{
    Settle();
    const bool bRoom = Room(dwSize);
    Open();
    return bRoom;
}

// Writes everything or nothing, and reports refused bytes through NoteWrite, since the stream
// operators do not look at the result. Overwriting in the middle leaves the size as it is.
DWORD CPDMemArchive::Write(const unsigned char* lpData, DWORD dwLength)
{
    if (dwLength == 0)
        return 0;
    if (dwLength > kLargestBlock || !lpData) {
        NoteWrite(0, dwLength);
        return 0;
    }
    Settle();
    // The position is a signed 32-bit value and stays one.
    const uint64_t nEnd = static_cast<uint64_t>(m_lCurrentPos) + dwLength;
    const bool bRoom = nEnd <= kLargestBlock && Room(static_cast<DWORD>(nEnd));
    if (bRoom) {
        std::memcpy(GetBuffer() + m_lCurrentPos, lpData, dwLength);
        m_lCurrentPos = static_cast<int32_t>(nEnd);
        m_dwArchiveSize = std::max(m_dwArchiveSize, static_cast<DWORD>(nEnd));
    }
    Open();
    NoteWrite(bRoom ? dwLength : 0, dwLength);
    return bRoom ? dwLength : 0;
}

// Gives what is there: at position 8 of 10 bytes, a request for 4 copies 2 and returns 2. At the
// end it returns 0 and the position stays.
DWORD CPDMemArchive::Read(unsigned char* lpData, DWORD dwLength)
{
    const unsigned char* pBuffer = GetBuffer();
    if (dwLength == 0 || !lpData || !pBuffer)
        return 0;
    Settle();
    const uint64_t nPos = static_cast<uint64_t>(m_lCurrentPos);
    const uint64_t nLimit = std::min<uint64_t>(m_dwArchiveSize, GetBufferSize());
    DWORD dwCopy = 0;
    if (nPos < nLimit) {
        dwCopy = static_cast<DWORD>(std::min<uint64_t>(dwLength, nLimit - nPos));
        std::memcpy(lpData, pBuffer + nPos, dwCopy);
        m_lCurrentPos += static_cast<int32_t>(dwCopy);
    }
    Open();
    return dwCopy;
}

// A target outside the archive is clamped, not refused: in an archive of 100 bytes, seeking to 500
// ends at 100, and moving back 50 from 20 ends at 0. The result is the position really reached.
int32_t CPDMemArchive::Seek(CPDSeekType type, int32_t lPos)
{
    // Most moves stay among the bytes the window holds.
    if (HasWindow() && (type == PDSEEK_BEGIN || type == PDSEEK_CUR || type == PDSEEK_END)) {
        const int64_t nBase = type == PDSEEK_BEGIN ? 0 : (type == PDSEEK_CUR ? WindowPosition() : WindowArchiveSize());
        if (MoveInWindow(nBase + lPos))
            return static_cast<int32_t>(nBase + lPos);
    }
    Settle();
    int64_t nPos = m_lCurrentPos;
    if (type == PDSEEK_BEGIN)
        nPos = lPos;
    else if (type == PDSEEK_CUR)
        nPos += lPos;
    else if (type == PDSEEK_END)
        nPos = static_cast<int64_t>(m_dwArchiveSize) + lPos;
    nPos = std::clamp<int64_t>(nPos, 0, std::min<int64_t>(m_dwArchiveSize, INT32_MAX));
    m_lCurrentPos = static_cast<int32_t>(nPos);
    Open();
    return m_lCurrentPos;
}

// While a window is open the member lags behind, so the cursor is asked; GetArchiveSize does the
// same for the size.
int32_t CPDMemArchive::Tell()
{
    return HasWindow() ? static_cast<int32_t>(WindowCursor()) : m_lCurrentPos;
}

DWORD CPDMemArchive::GetArchiveSize()
{
    return HasWindow() ? std::max(m_dwArchiveSize, WindowWritten()) : m_dwArchiveSize;
}

// The whole buffer counts as content, so reading can begin at once at position 0. The window is
// closed without folding, as the old position and size are about to be replaced. With bOwned set
// the archive later releases the buffer with PDFreeMem, so it has to come from the matching
// allocator.
bool CPDMemArchive::Attach(unsigned char* lpBuffer, DWORD dwSize, unsigned char bOwned)
{
    CloseWindow();
    // Attaching the same buffer again must not free it first, or the archive would go on with
    // released memory.
    if (lpBuffer != m_lpUserBuffer)
        FreeUserBuffer();
    m_lpUserBuffer = lpBuffer;
    m_dwUserBufferSize = dwSize;
    m_bOwned = bOwned;
    m_bUserBufferValid = 1;
    m_lCurrentPos = 0;
    m_dwArchiveSize = dwSize;
    Open();
    return true;
}

// A block that is returned belongs to the caller, and nMemSize is the length of its content, which
// may be less than the block. Own storage and an owned buffer are handed over and leave the
// archive empty; a buffer that is only borrowed is copied and stays attached.
unsigned char* CPDMemArchive::Detach(DWORD& nMemSize)
{
    Settle();
    nMemSize = 0;
    unsigned char* p = nullptr;
    if (!m_bUserBufferValid) {
        p = m_buffer.m_pHead;
        if (p)
            nMemSize = m_dwArchiveSize;
        Empty();
    } else if (!m_lpUserBuffer) {
        p = nullptr;
    } else if (m_bOwned) {
        p = m_lpUserBuffer;
        nMemSize = m_dwArchiveSize;
        // Empty would drop the only pointer to the own storage, which is not the block being
        // handed out here, so it is freed first.
        PDFreeMem(m_buffer.m_pHead);
        Empty();
    } else {
        p = static_cast<unsigned char*>(PDAllocMem(m_dwUserBufferSize));
        if (p) {
            std::memcpy(p, m_lpUserBuffer, m_dwUserBufferSize);
            nMemSize = m_dwArchiveSize;
        }
    }
    Open();
    return p;
}

// Raises the size to a position that lies beyond it and never lowers it.
void CPDMemArchive::AdjustArchiveSize()
{
    Settle();
    if (m_lCurrentPos > 0 && static_cast<DWORD>(m_lCurrentPos) > m_dwArchiveSize)
        m_dwArchiveSize = static_cast<DWORD>(m_lCurrentPos);
    Open();
}

namespace {

// All n bytes through read or write at the descriptor's offset, short only
// at the end of the file or where the system refused the rest; the count
// done.
template <typename Byte, typename Call>
DWORD TransferHere(int hFile, Byte* p, DWORD n, Call call)
{
    // One call may move fewer bytes than asked, so the rest is asked for again from where it
    // stopped.
    DWORD nDone = 0;
    while (nDone < n) {
        const ssize_t k = call(hFile, p + nDone, size_t(n - nDone));
        // A signal that arrived before any byte moved is no failure; the same call is repeated.
        if (k < 0 && errno == EINTR)
            continue;
        // Stopping on 0 as well as on an error ends a read at the end of the file and keeps a
        // write that makes no progress from looping forever.
        if (k <= 0)
            break;
        nDone += DWORD(k);
    }
    return nDone;
}

}  // namespace

CPDFileArchive::CPDFileArchive()
{
    m_ArchiveType = PD_ARCHIVE_FILE;
}

CPDFileArchive::~CPDFileArchive()
{
    Close();
}

bool CPDFileArchive::OpenFile(const wchar_t* lpFileName, DWORD dwCreationDesc, unsigned char nAccess)
{
    if (m_hFile != -1 || !lpFileName)
        return false;
    int nFlags;
    // The values 1, 2 and 4 open for reading and writing and create a missing file. With 3,
    // nAccess 1 gives a read-only descriptor and creates nothing. With 5 an existing file is
    // emptied, and a missing one is an error. Any other value is passed on as flags for open
    // itself.
    switch (dwCreationDesc) {
    case 1:
    case 2:
    case 4:
        nFlags = O_RDWR | O_CREAT;
        break;
    case 3:
        nFlags = nAccess == 1 ? O_RDONLY : (O_RDWR | O_CREAT);
        break;
    case 5:
        nFlags = O_RDWR | O_TRUNC;
        break;
    default:
        nFlags = static_cast<int>(dwCreationDesc);
        break;
    }
    // These permissions matter only when open creates the file; they do not limit the descriptor
    // it returns.
    const mode_t mode = nAccess == 1 ? S_IRUSR : (nAccess == 2 ? S_IWUSR : (S_IRUSR | S_IWUSR));
    char* lpszName = WcharToUtf8(lpFileName);
    if (!lpszName)
        return false;
    // An empty name is never opened and ends as a failure below. O_CLOEXEC keeps the descriptor
    // from programs this process starts.
    if (*lpszName)
        m_hFile = open(lpszName, nFlags | O_CLOEXEC, mode);
    PDFreeMem(lpszName);
    if (m_hFile < 0) {
        m_hFile = -1;
        return false;
    }
    Opened();
    return true;
}

// The archive takes the descriptor over: Close and the destructor close it. Reading and writing
// start at the offset it has now.
bool CPDFileArchive::AttachFile(int hFile)
{
    if (m_hFile != -1 || hFile < 0)
        return false;
    m_hFile = hFile;
    Opened();
    return true;
}

// The descriptor itself is asked, because an attached one comes without any word of its mode.
// O_RDONLY is 0 on Linux and cannot be tested as a bit, hence the mask.
void CPDFileArchive::Opened()
{
    const int nFlags = fcntl(m_hFile, F_GETFL);
    m_bWritable = nFlags != -1 && (nFlags & O_ACCMODE) != O_RDONLY;
    m_bFailed = false;
}

// False also when an earlier write came out short, so a caller that ignored the counts can still
// learn of it here. The handle is forgotten even if close fails, and closing again returns true.
bool CPDFileArchive::Close()
{
    if (m_hFile == -1)
        return true;
    const bool bWritten = !m_bFailed;
    const bool bClosed = close(m_hFile) == 0;
    m_hFile = -1;
    return bWritten && bClosed;
}

// Nothing is buffered here, as Write goes straight to the descriptor; this only reports whether a
// write fell short since the file was opened.
bool CPDFileArchive::Flush()
{
    return !m_bFailed;
}

void CPDFileArchive::FlushAll()
{
}

DWORD CPDFileArchive::Read(unsigned char* lpData, DWORD dwLength)
{
    if (m_hFile == -1 || !lpData)
        return 0;
    return TransferHere(m_hFile, lpData, dwLength, ::read);
}

// Unlike the memory archive, this may write a part: if 6 of 10 bytes get through, it returns 6 and
// the failure mark stays until the next file is opened.
DWORD CPDFileArchive::Write(const unsigned char* lpData, DWORD dwLength)
{
    if (m_hFile == -1 || !lpData || !m_bWritable) {
        NoteWrite(0, dwLength);
        return 0;
    }
    const DWORD dwDone = TransferHere(m_hFile, lpData, dwLength, ::write);
    // The operators drop the count: Flush and Close still tell, and so does
    // the count of refused writes.
    m_bFailed = m_bFailed || dwDone < dwLength;
    NoteWrite(dwDone, dwLength);
    return dwDone;
}

// The target is not clamped as in the memory archive: lseek accepts a position past the end and
// answers -1 for one before the start. An unknown type returns 0 without moving.
int32_t CPDFileArchive::Seek(CPDSeekType type, int32_t lPos)
{
    if (type != PDSEEK_BEGIN && type != PDSEEK_CUR && type != PDSEEK_END)
        return 0;
    const int nWhence = type == PDSEEK_BEGIN ? SEEK_SET : (type == PDSEEK_CUR ? SEEK_CUR : SEEK_END);
    return static_cast<int32_t>(lseek(m_hFile, lPos, nWhence));
}

int32_t CPDFileArchive::Tell()
{
    return static_cast<int32_t>(lseek(m_hFile, 0, SEEK_CUR));
}

// The size is found by moving to the end, so the old offset is put back afterwards; otherwise the
// next read or write would happen there.
DWORD CPDFileArchive::GetArchiveSize()
{
    const off_t nPos = lseek(m_hFile, 0, SEEK_CUR);
    const off_t nSize = lseek(m_hFile, 0, SEEK_END);
    if (nPos >= 0)
        lseek(m_hFile, nPos, SEEK_SET);
    return static_cast<DWORD>(nSize);
}

// ftruncate leaves the offset where it was. A caller that wants to write from the start has to
// seek there first, or the file begins with a gap of zero bytes.
bool CPDFileArchive::Truncate()
{
    return m_hFile != -1 && ftruncate(m_hFile, 0) == 0;
}
