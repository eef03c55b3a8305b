// Archives: positioned little-endian byte streams over a growing memory
// buffer, a caller's buffer or an open file, with the tagged variant value and
// the compact colour-pair coding of the document records.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

enum CPDSeekType {
    PDSEEK_BEGIN = 0,
    PDSEEK_CUR = 1,
    PDSEEK_END = 2,
};

constexpr uint8_t PD_ARCHIVE_MEMORY = 1;
constexpr uint8_t PD_ARCHIVE_FILE = 2;

// Flag bits that record which colours of a pair stand as table indexes.
constexpr uint8_t PD_CLR_BACK_INDEXED = 0x20;
constexpr uint8_t PD_CLR_FORE_INDEXED = 0x40;
// SearchDefaultClrTable's answer for a colour the table does not hold.
constexpr uint8_t PD_CLR_NOT_IN_TABLE = 127;

extern const tagPDColor g_clrDefaultColorTable[16];
uint8_t SearchDefaultClrTable(const tagPDColor& Color);

// Scalars go little-endian whatever the host. The long-sized words of the
// format are 32 bits: a long or unsigned long is read from its 4-byte field
// (sign- or zero-extended), and written as the int32_t / uint32_t the writer
// means, since a 64-bit long would lose its upper half on the way.
// The operators ignore the counts Write and Read report; a short read leaves
// the rest of the destination as it was.
class CPDArchive {
public:
    CPDArchive() = default;
    virtual ~CPDArchive() = default;

    // Reorders nBytes bytes into little-endian order (nothing on a
    // little-endian host); returns nBytes.
    virtual int Swap(void* lpData, int nBytes);
    virtual DWORD Write(const unsigned char* lpData, DWORD dwLength);
    virtual DWORD Read(unsigned char* lpData, DWORD dwLength);
    virtual int32_t Seek(CPDSeekType type, int32_t lPos);
    virtual int32_t Tell();
    virtual DWORD GetArchiveSize();
    // Writes the pair (one byte when both colours are in the default table)
    // and returns Flag with the bits of the form it chose.
    virtual uint8_t WriteBackandForeColor(tagPDColor& BackgroundColor, tagPDColor& ForegroundColor, uint8_t Flag);
    // Reads the pair in the form that Flag records; returns the bytes read.
    virtual int ReadBackandForeColor(tagPDColor& BackgroundColor, tagPDColor& ForegroundColor, uint8_t Flag);

    // Moves forward over n bytes, however many, in steps that Seek takes;
    // to the end when fewer remain.
    void PassOver(uint64_t n);

    uint8_t GetArchiveType() const { return m_ArchiveType; }
    // Writes the archive took short of the length asked since it was made:
    // a record whose writing moves this count is cut.
    uint64_t RefusedWrites() const { return m_nRefusedWrites; }
    // Bytes from the position to the end of the archive (0 past the end).
    DWORD Remaining()
    {
        if (m_nWindowSize < 0)
            return RemainingOutsideWindow();
        // As Tell and GetArchiveSize would answer.
        const int64_t nPos = static_cast<int32_t>(WindowPosition());
        const int64_t nSize = static_cast<DWORD>(WindowArchiveSize());
        return nPos >= 0 && nPos < nSize ? static_cast<DWORD>(nSize - nPos) : 0;
    }
    // The next nBytes bytes where the archive holds them in memory, for a
    // reader that takes them as they stand (the position does not move);
    // null when they are not all there. Valid until the archive is used.
    const unsigned char* Peek(DWORD nBytes) const
    {
        return m_pReadEnd - m_pCursor >= static_cast<ptrdiff_t>(nBytes) ? m_pCursor : nullptr;
    }
    void AttachContext(void* lpvContext) { m_lpvContext = lpvContext; }
    void* GetContext() const { return m_lpvContext; }

    CPDArchive& operator<<(uint8_t v) { return Put(v); }
    CPDArchive& operator<<(char v) { return Put(static_cast<uint8_t>(v)); }
    CPDArchive& operator<<(int8_t v) { return Put(static_cast<uint8_t>(v)); }
    CPDArchive& operator<<(uint16_t v) { return Put(v); }
    CPDArchive& operator<<(int16_t v) { return Put(v); }
    CPDArchive& operator<<(uint32_t v) { return Put(v); }
    CPDArchive& operator<<(int32_t v) { return Put(v); }
    CPDArchive& operator<<(float v) { return Put(v); }
    CPDArchive& operator<<(double v) { return Put(v); }
    CPDArchive& operator<<(long v) = delete;
    CPDArchive& operator<<(unsigned long v) = delete;
    CPDArchive& operator<<(const tagPDVariantEx& var);

    CPDArchive& operator>>(uint8_t& v) { return Get(v); }
    CPDArchive& operator>>(char& v) { return Get(v); }
    CPDArchive& operator>>(int8_t& v) { return Get(v); }
    CPDArchive& operator>>(uint16_t& v) { return Get(v); }
    CPDArchive& operator>>(int16_t& v) { return Get(v); }
    CPDArchive& operator>>(uint32_t& v) { return Get(v); }
    CPDArchive& operator>>(int32_t& v) { return Get(v); }
    CPDArchive& operator>>(float& v) { return Get(v); }
    CPDArchive& operator>>(double& v) { return Get(v); }
    CPDArchive& operator>>(long& v) { return GetWidened<int32_t>(v); }
    CPDArchive& operator>>(unsigned long& v) { return GetWidened<uint32_t>(v); }
    // A value whose length wraps or passes the archive's end is refused: the
    // variant keeps its type with no data and the archive moves to its end.
    CPDArchive& operator>>(tagPDVariantEx& var);

protected:
    // The window: bytes of the archive's own buffer that the field operators
    // read (up to nReadEnd from pBase) and write (up to nWriteEnd) at the
    // cursor without a virtual call, so that a record of many small fields
    // costs a few stores rather than a call per field. Read and Write see
    // only the fields that do not fit and the blocks callers hand them. A
    // derived archive opens the window over its state after each of its
    // operations and takes the cursor and what was written there back into
    // its state (Fold) before the next; nWriteEnd 0 allows no writes. pBase
    // stands at the archive's position nAt, and the archive held nSize bytes
    // when the window opened (-1 when that is not known without asking).
    void OpenWindow(unsigned char* pBase, int64_t nAt, int64_t nSize, uint32_t nCursor, uint32_t nReadEnd,
                    uint32_t nWriteEnd)
    {
        m_pWindowBase = m_pWindowWritten = pBase;
        m_nWindowAt = nAt;
        m_nWindowSize = nSize;
        m_pCursor = pBase + nCursor;
        m_pReadEnd = pBase + nReadEnd;
        m_pWriteEnd = m_pWindowWrittenFrom = pBase + nWriteEnd;
    }
    void CloseWindow()
    {
        m_pWindowBase = m_pCursor = m_pReadEnd = m_pWriteEnd = m_pWindowWritten = m_pWindowWrittenFrom = nullptr;
        m_nWindowSize = -1;
    }
    bool HasWindow() const { return m_pCursor != nullptr; }
    // From the window's base: the cursor, and the span of the bytes written
    // through the window since it opened (From at or past the end when none
    // were).
    uint32_t WindowCursor() const { return static_cast<uint32_t>(m_pCursor - m_pWindowBase); }
    uint32_t WindowWrittenFrom() const { return static_cast<uint32_t>(m_pWindowWrittenFrom - m_pWindowBase); }
    uint32_t WindowWritten() const { return static_cast<uint32_t>(m_pWindowWritten - m_pWindowBase); }
    int64_t WindowPosition() const { return m_nWindowAt + (m_pCursor - m_pWindowBase); }
    // The archive's size with what the window wrote; -1 when not known.
    int64_t WindowArchiveSize() const
    {
        return m_nWindowSize < 0 ? -1 : std::max<int64_t>(m_nWindowSize, m_nWindowAt + (m_pWindowWritten - m_pWindowBase));
    }
    // Moves the cursor to the archive's position nPos when the window holds
    // it (the bytes it read or what was written there); false when not.
    bool MoveInWindow(int64_t nPos)
    {
        const int64_t nOffset = nPos - m_nWindowAt;
        if (!m_pCursor || nOffset < 0 || nOffset > std::max(m_pReadEnd, m_pWindowWritten) - m_pWindowBase)
            return false;
        m_pCursor = m_pWindowBase + nOffset;
        return true;
    }

    // Counts a write that took dwDone of dwLength bytes when it fell short.
    void NoteWrite(DWORD dwDone, DWORD dwLength)
    {
        if (dwDone < dwLength)
            ++m_nRefusedWrites;
    }

    uint8_t m_ArchiveType = 0;

private:
    friend class CPDArchiveWriter;
    friend class CPDArchiveReader;

    CPDArchive(const CPDArchive&) = delete;
    CPDArchive& operator=(const CPDArchive&) = delete;

    // The unsigned integer a field's bytes are coded from.
    template <size_t N>
    struct FieldBits;

    // A field goes little-endian, byte by byte, into the window when it
    // fits there, else through Swap and Write.
    template <typename T>
    static void StoreField(unsigned char* p, T v)
    {
        typename FieldBits<sizeof(T)>::type u;
        std::memcpy(&u, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            p[i] = static_cast<unsigned char>(u >> (8 * i));
    }

    template <typename T>
    static void LoadField(const unsigned char* p, T& v)
    {
        if constexpr (sizeof(T) == 1) {
            v = static_cast<T>(p[0]);
        } else {
            typedef typename FieldBits<sizeof(T)>::type Bits;
            Bits u = 0;
            for (size_t i = 0; i < sizeof(T); ++i)
                u = static_cast<Bits>(u | static_cast<Bits>(p[i]) << (8 * i));
            std::memcpy(&v, &u, sizeof(T));
        }
    }

    // The cursor moved to pTo over bytes written from pFrom on.
    void WroteInWindow(unsigned char* pFrom, unsigned char* pTo)
    {
        if (pFrom < m_pWindowWrittenFrom)
            m_pWindowWrittenFrom = pFrom;
        m_pCursor = pTo;
        if (pTo > m_pWindowWritten)
            m_pWindowWritten = pTo;
    }

    template <typename T>
    CPDArchive& Put(T v)
    {
        if (m_pWriteEnd - m_pCursor < static_cast<ptrdiff_t>(sizeof(T)))
            return PutOutsideWindow(v);
        StoreField(m_pCursor, v);
        WroteInWindow(m_pCursor, m_pCursor + sizeof(T));
        return *this;
    }

    // A 4-byte field into a wider variable; a short read leaves a value
    // that fits the field as it was.
    template <typename Field, typename T>
    CPDArchive& GetWidened(T& v)
    {
        Field f = static_cast<Field>(v);
        Get(f);
        v = f;
        return *this;
    }

    template <typename T>
    CPDArchive& Get(T& v)
    {
        if (m_pReadEnd - m_pCursor < static_cast<ptrdiff_t>(sizeof(T)))
            return GetOutsideWindow(v);
        LoadField(m_pCursor, v);
        m_pCursor += sizeof(T);
        return *this;
    }

    // Out of line, so that the fields that fit inline to a few
    // instructions.
    template <typename T>
    __attribute__((noinline)) CPDArchive& PutOutsideWindow(T v)
    {
        unsigned char ab[sizeof(T)];
        std::memcpy(ab, &v, sizeof(T));
        Swap(ab, sizeof(T));
        Write(ab, sizeof(T));
        return *this;
    }

    template <typename T>
    __attribute__((noinline)) CPDArchive& GetOutsideWindow(T& v)
    {
        unsigned char ab[sizeof(T)];
        std::memcpy(ab, &v, sizeof(T));
        Read(ab, sizeof(T));
        Swap(ab, sizeof(T));
        std::memcpy(&v, ab, sizeof(T));
        return *this;
    }

    // Reads n bytes of a variant body into a new block of n + nExtra zeroed
    // bytes; null (and the archive moved past them, or to its end when they
    // are not all there, bPastEnd then set) when that cannot be done.
    void* ReadBlock(DWORD n, DWORD nExtra, bool& bPastEnd);
    DWORD RemainingOutsideWindow();

    void* m_lpvContext = nullptr;
    uint64_t m_nRefusedWrites = 0;
    unsigned char* m_pWindowBase = nullptr;
    unsigned char* m_pCursor = nullptr;
    unsigned char* m_pReadEnd = nullptr;
    unsigned char* m_pWriteEnd = nullptr;
    unsigned char* m_pWindowWritten = nullptr;
    unsigned char* m_pWindowWrittenFrom = nullptr;
    int64_t m_nWindowAt = 0;
    int64_t m_nWindowSize = -1;
};

template <>
struct CPDArchive::FieldBits<1> {
    typedef uint8_t type;
};
template <>
struct CPDArchive::FieldBits<2> {
    typedef uint16_t type;
};
template <>
struct CPDArchive::FieldBits<4> {
    typedef uint32_t type;
};
template <>
struct CPDArchive::FieldBits<8> {
    typedef uint64_t type;
};

// Runs of fixed-width fields, written or read at the archive's position
// straight in its window through a cursor of the run's own: the compiler
// keeps that cursor in a register, where the bytes stored cannot reach it,
// instead of reloading the archive's after every byte. A field the window
// cannot take goes through the archive's operators, as it would without the
// run. The archive's position follows the run when the run ends: use one as
// the temporary of a single statement of fields, and the archive for
// nothing else meanwhile.
class CPDArchiveWriter {
public:
    explicit CPDArchiveWriter(CPDArchive& ar) : m_ar(ar), m_s(Begin(ar)) {}
    ~CPDArchiveWriter() { End(m_ar, m_s); }
    CPDArchiveWriter(const CPDArchiveWriter&) = delete;
    CPDArchiveWriter& operator=(const CPDArchiveWriter&) = delete;

    CPDArchiveWriter& operator<<(uint8_t v) { return Put(v); }
    CPDArchiveWriter& operator<<(char v) { return Put(v); }
    CPDArchiveWriter& operator<<(int8_t v) { return Put(v); }
    CPDArchiveWriter& operator<<(uint16_t v) { return Put(v); }
    CPDArchiveWriter& operator<<(int16_t v) { return Put(v); }
    CPDArchiveWriter& operator<<(uint32_t v) { return Put(v); }
    CPDArchiveWriter& operator<<(int32_t v) { return Put(v); }
    CPDArchiveWriter& operator<<(float v) { return Put(v); }
    CPDArchiveWriter& operator<<(double v) { return Put(v); }

private:
    // The cursor's span, passed by value to the slow path so that the run's
    // address never escapes and its cursor can stay in a register.
    struct Span {
        unsigned char* pFrom;
        unsigned char* p;
        unsigned char* pEnd;
    };
    static Span Begin(CPDArchive& ar) { return {ar.m_pCursor, ar.m_pCursor, ar.m_pWriteEnd}; }
    static void End(CPDArchive& ar, const Span& s)
    {
        if (s.p != s.pFrom)
            ar.WroteInWindow(s.pFrom, s.p);
    }
    template <typename T>
    __attribute__((noinline)) static Span PutOutside(CPDArchive& ar, Span s, T v)
    {
        End(ar, s);
        ar << v;
        return Begin(ar);
    }
    template <typename T>
    CPDArchiveWriter& Put(T v)
    {
        if (m_s.pEnd - m_s.p < static_cast<ptrdiff_t>(sizeof(T))) {
            m_s = PutOutside(m_ar, m_s, v);
            return *this;
        }
        CPDArchive::StoreField(m_s.p, v);
        m_s.p += sizeof(T);
        return *this;
    }

    CPDArchive& m_ar;
    Span m_s;
};

class CPDArchiveReader {
public:
    explicit CPDArchiveReader(CPDArchive& ar) : m_ar(ar), m_s(Begin(ar)) {}
    ~CPDArchiveReader() { End(m_ar, m_s); }
    CPDArchiveReader(const CPDArchiveReader&) = delete;
    CPDArchiveReader& operator=(const CPDArchiveReader&) = delete;

    CPDArchiveReader& operator>>(uint8_t& v) { return Get(v); }
    CPDArchiveReader& operator>>(char& v) { return Get(v); }
    CPDArchiveReader& operator>>(int8_t& v) { return Get(v); }
    CPDArchiveReader& operator>>(uint16_t& v) { return Get(v); }
    CPDArchiveReader& operator>>(int16_t& v) { return Get(v); }
    CPDArchiveReader& operator>>(uint32_t& v) { return Get(v); }
    CPDArchiveReader& operator>>(int32_t& v) { return Get(v); }
    CPDArchiveReader& operator>>(float& v) { return Get(v); }
    CPDArchiveReader& operator>>(double& v) { return Get(v); }

private:
    struct Span {
        unsigned char* pFrom;
        unsigned char* p;
        unsigned char* pEnd;
    };
    static Span Begin(CPDArchive& ar) { return {ar.m_pCursor, ar.m_pCursor, ar.m_pReadEnd}; }
    static void End(CPDArchive& ar, const Span& s)
    {
        if (s.p != s.pFrom)
            ar.m_pCursor = s.p;
    }
    template <typename T>
    __attribute__((noinline)) static Span GetOutside(CPDArchive& ar, Span s, T& v)
    {
        End(ar, s);
        ar >> v;
        return Begin(ar);
    }
    template <typename T>
    CPDArchiveReader& Get(T& v)
    {
        if (m_s.pEnd - m_s.p < static_cast<ptrdiff_t>(sizeof(T))) {
            m_s = GetOutside(m_ar, m_s, v);
            return *this;
        }
        CPDArchive::LoadField(m_s.p, v);
        m_s.p += sizeof(T);
        return *this;
    }

    CPDArchive& m_ar;
    Span m_s;
};

// A memory archive's own storage: head pointer and capacity.
struct CPDArchiveBuffer {
    unsigned char* m_pHead = nullptr;
    DWORD m_dwSize = 0;
};

// An archive over its own growing storage, or over a caller's buffer until a
// write needs more room than that buffer has.
class CPDMemArchive : public CPDArchive {
public:
    CPDMemArchive();
    CPDMemArchive(unsigned char* lpBuffer, DWORD dwSize, unsigned char bOwned);
    ~CPDMemArchive() override;

    DWORD Write(const unsigned char* lpData, DWORD dwLength) override;
    DWORD Read(unsigned char* lpData, DWORD dwLength) override;
    int32_t Seek(CPDSeekType type, int32_t lPos) override;
    int32_t Tell() override;
    DWORD GetArchiveSize() override;

    // Room for dwSize bytes; false only when an allocation fails.
    bool Reserve(DWORD dwSize);
    unsigned char* GetBuffer() { return m_bUserBufferValid ? m_lpUserBuffer : m_buffer.m_pHead; }
    DWORD GetBufferSize() const { return m_bUserBufferValid ? m_dwUserBufferSize : m_buffer.m_dwSize; }
    // Makes the caller's buffer the contents (freeing a previous owned one).
    bool Attach(unsigned char* lpBuffer, DWORD dwSize, unsigned char bOwned);
    // Hands the contents to the caller (a block for PDFreeMem) with their size
    // in nMemSize; a caller buffer the archive does not own is copied.
    unsigned char* Detach(DWORD& nMemSize);
    void AdjustArchiveSize();

protected:
    CPDArchiveBuffer m_buffer;
    int32_t m_lCurrentPos = 0;
    unsigned char* m_lpUserBuffer = nullptr;
    DWORD m_dwUserBufferSize = 0;
    unsigned char m_bOwned = 0;
    unsigned char m_bUserBufferValid = 0;
    DWORD m_dwArchiveSize = 0;
    DWORD m_nGrows = 4096;

private:
    bool ReserveOwn(DWORD dwSize);
    // Reserve without the window.
    bool Room(DWORD dwSize);
    void FreeUserBuffer();
    void Empty();
    // The window over the buffer: the position and the size follow it.
    void Fold();
    void Settle();
    void Open();
};

// An archive over an open file descriptor (-1 while closed). Reads, writes
// and moves act on the file at once, at the descriptor's offset, so that a
// byte the file refuses is seen by the Write that wrote it, and every
// archive and process on the file sees the others' bytes.
class CPDFileArchive : public CPDArchive {
public:
    CPDFileArchive();
    ~CPDFileArchive() override;

    DWORD Write(const unsigned char* lpData, DWORD dwLength) override;
    DWORD Read(unsigned char* lpData, DWORD dwLength) override;
    int32_t Seek(CPDSeekType type, int32_t lPos) override;
    int32_t Tell() override;
    DWORD GetArchiveSize() override;
    // Cuts the file to zero length.
    virtual bool Truncate();

    // dwCreationDesc 1, 2, 4: read-write, created when missing; 3: read-only
    // for nAccess 1, else as 1; 5: read-write, truncated; any other value is
    // taken as the open flags. A created file is owner-read (nAccess 1),
    // owner-write (2) or owner-read-write. False when a file is already open.
    bool OpenFile(const wchar_t* lpFileName, DWORD dwCreationDesc, unsigned char nAccess);
    // Closes; false when the file refused any of the bytes written since it
    // was opened, or the close failed (true when no file was open).
    bool Close();
    bool IsOpen() const { return m_hFile != -1; }
    // Takes over an open descriptor; false when a file is already open.
    bool AttachFile(int hFile);
    // The archive holds nothing unwritten: false when the file refused any
    // of the bytes written since it was opened.
    bool Flush();
    // Nothing to write back: the archives write to their files at once.
    static void FlushAll();

protected:
    int m_hFile = -1;

private:
    void Opened();

    bool m_bWritable = false;
    bool m_bFailed = false;
};
