// Recorded document-share records: index records (a header and one payload
// holding a recorded PDU), data records and cache index records, the holders
// they use, the names of their type codes, the parser that turns a block of
// records into interpreters and the choice of interpreter for a record.
// Little-endian, field by field.
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/object/PDArchive.h"

#include <cstdarg>
#include <cstdint>
#include <string>

class CPDPduIntp;
class CPDRvnApp;

// A line of the module's trace (PDTrace.h) at the level, formatted as printf
// formats it (255 characters at most). The records' own lines: their reads
// and writes at the function level, which is off unless the trace settings
// turn it on (one line per record and field would fill the trace of a long
// meeting), and what goes wrong at the error level.
void PDRvnTrace(uint32_t nLevel, const char* lpszFormat, ...) __attribute__((format(printf, 2, 3)));
void PDRvnTraceV(uint32_t nLevel, const char* lpszFormat, va_list args);

// A narrow text (a table-of-contents title), read and written as a signed
// 32-bit length and the bytes.
class CTocString : public std::string {
public:
    CTocString() = default;
    CTocString(const CTocString&) = default;
    CTocString(const char* p, size_t n) : std::string(p, n) {}
    explicit CTocString(const char* s) : std::string(s ? s : "") {}
    virtual ~CTocString() = default;
    CTocString& operator=(const CTocString&) = default;
    CTocString& operator=(const char* s)
    {
        assign(s ? s : "");
        return *this;
    }
    // The text becomes the one character.
    CTocString& operator=(char c)
    {
        assign(1, c);
        return *this;
    }
    using std::string::operator+=;
    CTocString& operator+=(const char* s)
    {
        if (s)
            append(s);
        return *this;
    }

    // A negative length, or one past nLimit bytes (or the archive's end),
    // fails with nothing allocated; the text ends at its first NUL, all
    // bytes being consumed.
    bool Read(CPDArchive& ar, uint32_t nLimit = UINT32_MAX);
    // False when the archive takes fewer bytes than the text's.
    bool Write(CPDArchive& ar) const;
    // Reads (Read) and writes (Write).
    CTocString& operator<<(CPDArchive& ar)
    {
        Read(ar);
        return *this;
    }
    CTocString& operator>>(CPDArchive& ar)
    {
        Write(ar);
        return *this;
    }
};

// The module allocator under a record's data holder.
struct CPDMemTrait {
    static void* Alloc(uint32_t n) { return PDAllocMem(n); }
    static void Free(void* p) { PDFreeMem(p); }
};

// A memory block with an ownership flag.
class IRvnMemPtr {
public:
    IRvnMemPtr() = default;
    explicit IRvnMemPtr(uint8_t bOwn) : m_bOwn(bOwn) {}
    IRvnMemPtr(const IRvnMemPtr& o) : m_bOwn(o.m_bOwn) {}
    virtual ~IRvnMemPtr() = default;
    IRvnMemPtr& operator=(const IRvnMemPtr&) = delete;

    // Writes (SerializeTo) and reads (SerializeFrom).
    virtual IRvnMemPtr& operator>>(CPDArchive& ar)
    {
        SerializeTo(ar);
        return *this;
    }
    virtual IRvnMemPtr& operator<<(CPDArchive& ar)
    {
        SerializeFrom(ar);
        return *this;
    }
    // A signed 32-bit length and the bytes; a length past nLimit (or the
    // archive's end) fails with nothing allocated. The block read is not
    // owned by the holder.
    virtual bool SerializeFrom(CPDArchive& ar, uint32_t nLimit = UINT32_MAX) = 0;
    virtual bool SerializeTo(CPDArchive& ar) const = 0;
    // Takes the block, freeing an owned one first; true.
    virtual bool Attach(uint8_t* pMem, uint32_t nLen, uint8_t bOwn) = 0;
    virtual uint8_t* GetMem() const = 0;
    virtual uint32_t GetSize() const = 0;

    uint8_t m_bOwn = 1;
};

template <typename CMemTrait>
class CRvnMemPtrT : public IRvnMemPtr {
public:
    CRvnMemPtrT() = default;
    explicit CRvnMemPtrT(uint8_t bOwn) : IRvnMemPtr(bOwn) {}
    CRvnMemPtrT(const CRvnMemPtrT&) = delete;
    ~CRvnMemPtrT() override { Free(); }

    // Takes the source's block; ownership moves with it when the source
    // owned it.
    virtual CRvnMemPtrT& operator=(CRvnMemPtrT& o)
    {
        if (&o == this)
            return *this;
        Free();
        m_pMem = o.m_pMem;
        m_nMemLen = o.m_nMemLen;
        m_bOwn = o.m_bOwn;
        o.m_bOwn = 0;
        return *this;
    }

    bool SerializeFrom(CPDArchive& ar, uint32_t nLimit = UINT32_MAX) override;
    bool SerializeTo(CPDArchive& ar) const override;
    // A block attached again to the pointer it holds is not freed first.
    bool Attach(uint8_t* pMem, uint32_t nLen, uint8_t bOwn) override;
    uint8_t* GetMem() const override { return m_pMem; }
    uint32_t GetSize() const override { return m_nMemLen; }

    uint8_t* m_pMem = nullptr;
    uint32_t m_nMemLen = 0;

private:
    void Free()
    {
        if (m_bOwn && m_pMem)
            CMemTrait::Free(m_pMem);
        m_pMem = nullptr;
        m_nMemLen = 0;
    }
};

typedef CRvnMemPtrT<CPDMemTrait> CRvnMemPtr;

// One recorded PDU with its types, ids and table-of-contents text.
class CRVNPayLoad {
public:
    // The fields around an empty text and no data.
    static constexpr uint32_t kMinSize = 35;
    CRVNPayLoad() : m_oData(0) {}
    CRVNPayLoad(const CRVNPayLoad&) = delete;
    // Copies the fields; the data block moves as CRvnMemPtrT's does.
    CRVNPayLoad& operator=(CRVNPayLoad& o);

    // Fails, back at the payload's start, when the size field is not
    // nExpectedSize; fails when the text or the data do not fit the payload.
    // Bytes past the fields up to the size are passed over.
    bool SerializeFrom(CPDArchive& ar, uint32_t nExpectedSize);
    // Writes the fields with m_nSize made the bytes written.
    bool SerializeTo(CPDArchive& ar);
    uint32_t GetHdrSize() const { return 31 + uint32_t(m_strToc.size()); }
    // The read error line, with where the payload began and where the read
    // stands.
    void TraceError(int64_t nBegin, int64_t nPos) const;

    uint32_t m_nSize = 0;
    uint8_t m_nEventType = 0;
    CTocString m_strToc;
    uint8_t m_nType = 0;
    uint8_t m_nFlag = 0;
    uint32_t m_nDocID = 0xFFFFFFFF;
    uint32_t m_nPageID = 0xFFFFFFFF;
    uint32_t m_nParam0 = 0xFFFFFFFF;
    uint32_t m_nParam1 = 0xFFFFFFFF;
    uint32_t m_nParam2 = 0xFFFFFFFF;
    CRvnMemPtr m_oData;
};

class CRVNIndexRecord {
public:
    static constexpr uint32_t kHeaderSize = 14;
    // Reads one record and leaves the archive at its declared end (never
    // before what was read); the payload's result.
    bool SerializeFrom(CPDArchive& ar);
    // On failure the archive is back at the record's start.
    bool SerializeTo(CPDArchive& ar);
    uint32_t GetHdrSize() const { return kHeaderSize; }

    uint32_t m_nLength = 0;
    uint32_t m_nOffset = 0xFFFFFFFF;
    uint16_t m_nFlag = 8;
    uint32_t m_nTimeStamp = 0xFFFFFFFF;
    CRVNPayLoad m_oPayLoad;
};

class CRVNDataRecord {
public:
    static constexpr uint32_t kHeaderSize = 10;
    // The data is owned by the record; a length past the archive fails with
    // nothing allocated.
    bool SerializeFrom(CPDArchive& ar);
    bool SerializeTo(CPDArchive& ar);

    uint32_t m_nLength = 0;
    uint32_t m_nTimeStamp = 0xFFFFFFFF;
    uint16_t m_nFlag = 128;
    CRvnMemPtr m_oData;
};

class CRVNCacheIndexRecord {
public:
    static constexpr uint32_t kSize = 16;
    // False only for a record cut short by the archive's end; a longer
    // declared length is passed over.
    bool SerializeFrom(CPDArchive& ar);
    bool SerializeTo(CPDArchive& ar);

    uint32_t m_nLength = 0;
    uint32_t m_nFileOffset = 0xFFFFFFFF;
    uint32_t m_nCacheHandle = 0xFFFFFFFF;
    uint32_t m_nGroupID = 0xFFFFFFFF;
};

// Names of the event and PDU type codes; a code without one gives its
// decimal number.
std::wstring GetEventDescPerID(uint8_t nEventType);
std::wstring GetPDUDescPerID(uint8_t nType);

// Folds the event types that mean the same into one: document new, document
// switch, page new, page switch and document delete.
uint8_t PDNormaliseEventType(uint8_t nEventType);

// A new interpreter for the record (the caller owns it), taking the payload's
// data block; none for the PDU types that are not replayed, and the block is
// then freed. The record keeps the normalised event type. *pbDamaged, when
// given, tells whether the record names no PDU the view knows, in its type
// or in the PDU's own head (a damaged record).
CPDPduIntp* CreatePduIntp(CRVNIndexRecord& rec, bool* pbDamaged = nullptr);

// The parser's callback: the recorded-data player it serves, its member
// function taking the result and the caller's extra parameter, and that
// parameter.
template <typename T>
struct CPDRvnOpT {
    int32_t m_nExParam = 0;
    CPDRvnApp* m_pObj = nullptr;
    uint32_t (CPDRvnApp::*m_pFunc)(T item, int32_t nExParam) = nullptr;
};

// Binds a member function of the player, or of a class made from it, as the
// callback.
template <typename T, typename C, uint32_t (C::*Method)(T, int32_t)>
CPDRvnOpT<T> PDMakeRvnOp(C& obj, int32_t nExParam)
{
    CPDRvnOpT<T> op;
    op.m_nExParam = nExParam;
    op.m_pObj = &obj;
    op.m_pFunc = static_cast<uint32_t (CPDRvnApp::*)(T, int32_t)>(Method);
    return op;
}

// Reads every record of an archive and hands each result to the callback:
// for index records the interpreter (taken by the callee; freed here when
// there is no callee), for cache index records the record.
template <typename T>
class CPDRvnParser {
public:
    bool Parse(CPDArchive& ar, CPDRvnOpT<T>& op);
};

// Records that do not read are left out; they and those that name no PDU
// the document view knows are counted in *pnDamaged when given.
template <>
class CPDRvnParser<CPDPduIntp*> {
public:
    bool Parse(CPDArchive& ar, CPDRvnOpT<CPDPduIntp*>& op, uint32_t* pnDamaged = nullptr);
};

template <>
class CPDRvnParser<CRVNCacheIndexRecord&> {
public:
    bool Parse(CPDArchive& ar, CPDRvnOpT<CRVNCacheIndexRecord&>& op);
};
