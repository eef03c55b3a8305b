// Reading and writing the recorded document-share records, the type names
// and the parser that makes interpreters of index records.
#include "docshare/playback/RVNRecords.h"

#include "docshare/playback/PDNetworkPDU.h"
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/common/pdcommon/PDTrace.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

// Moves recorded records between an archive and memory, and turns index records into interpreter
// objects that a callback replays. Get and Put carry the single fields, ReadCounted the variable
// blocks, and the record classes call them in file order. A parser reads one record at a time into
// a reused object; for index records CreatePduIntp then picks an interpreter by type and action
// and passes it the data block. Declared lengths decide where the next record starts, so readers
// check them before allocating and index writers patch them in last. A block read by the payload
// has no owning holder until an interpreter takes it.
void PDRvnTraceV(uint32_t nLevel, const char* lpszFormat, va_list args)
{
    // A level the settings leave off costs no formatting (every record's
    // reads ask for the function level).
    if (nLevel <= PD_TRACE_ERROR && !g_traceMapEntryZivArirad[nLevel].m_bEnable)
        return;
    char achLine[256];
    std::vsnprintf(achLine, sizeof(achLine), lpszFormat, args);
    g_traceObjZivArirad.TraceString(nLevel, achLine);
}

// Packs its arguments for PDRvnTraceV, which tests the level. The arguments themselves are
// evaluated before that test, so a caller that builds name strings pays for them even when the
// level is off.
void PDRvnTrace(uint32_t nLevel, const char* lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    PDRvnTraceV(nLevel, lpszFormat, args);
    va_end(args);
}

namespace {

// Declared ahead of its table so that the payload's trace lines can use it. The unnamed namespaces
// of one source file are the same namespace, so this and the later definition are one function.
const char* EventName(uint8_t n);

// A type's name in the record lines; its decimal number without one.
std::string NameOf(const char* p, uint8_t n)
{
    return p ? std::string(p) : std::to_string(n);
}

// Addresses in the record lines: hexadecimal, at their full width.
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Reads one fixed-size field. The width in the file is sizeof(T), so changing a member's type
// changes the record format. On a short read v keeps its earlier value, because it is set only
// after all bytes have arrived.
template <typename T>
bool Get(CPDArchive& ar, T& v)
{
    unsigned char ab[sizeof(T)];
    if (ar.Read(ab, sizeof(T)) != sizeof(T))
        return false;
    // The swap works on the byte buffer and memcpy fills the value, so nothing depends on the
    // alignment of v.
    ar.Swap(ab, sizeof(T));
    std::memcpy(&v, ab, sizeof(T));
    return true;
}

// Writes one field in the width of T, which is deduced from the argument. A size_t passed without
// a cast would take eight bytes on a 64-bit build, hence the uint32_t casts at the callers.
template <typename T>
bool Put(CPDArchive& ar, T v)
{
    unsigned char ab[sizeof(T)];
    std::memcpy(ab, &v, sizeof(T));
    ar.Swap(ab, sizeof(T));
    return ar.Write(ab, sizeof(T)) == sizeof(T);
}

// Moves forward to nEnd (clamped to the archive), never backwards.
void SkipTo(CPDArchive& ar, int64_t nEnd)
{
    // The end is clamped while still 64 bits wide, before it is narrowed for Seek. A declared
    // length of 0xFFFFFFFF therefore stops at the archive's end instead of wrapping to a small or
    // negative position.
    const int64_t nSize = ar.GetArchiveSize();
    nEnd = std::min(nEnd, nSize);
    if (nEnd > ar.Tell())
        ar.Seek(PDSEEK_BEGIN, int32_t(nEnd));
}

// Bytes left in the archive, also bounded by nLimit.
uint32_t Room(CPDArchive& ar, uint32_t nLimit)
{
    return std::min(ar.Remaining(), nLimit);
}

// A counted block: a signed 32-bit length and the bytes, in a new block
// (none for 0). False for a negative length, one past nLimit or the
// archive, or no memory.
bool ReadCounted(CPDArchive& ar, uint32_t nLimit, uint8_t*& pMem, uint32_t& nLen, int32_t& n)
{
    // The outputs are cleared first, so each failure leaves no block and a length of 0. n keeps
    // the count as read, which the callers put in their error lines.
    pMem = nullptr;
    nLen = 0;
    n = 0;
    // nLimit covers the four bytes of the count as well as the block: with a limit of 14 a count
    // of 10 passes and 11 fails. The sign is tested before the cast, since -1 would otherwise
    // become a huge unsigned length. Room is asked after the count is read, so it sees only what
    // follows it.
    if (!Get(ar, n) || n < 0 || uint32_t(n) > Room(ar, nLimit >= 4 ? nLimit - 4 : 0))
        return false;
    if (n == 0)
        return true;
    auto* p = static_cast<uint8_t*>(PDAllocMem(uint32_t(n)));
    if (!p)
        return false;
    if (ar.Read(p, uint32_t(n)) != uint32_t(n)) {
        PDFreeMem(p);
        return false;
    }
    pMem = p;
    nLen = uint32_t(n);
    return true;
}

}  // namespace

// Reads through a temporary block that is freed here once its text is copied. A failed read leaves
// the earlier text in place, while a count of 0 clears it.
bool CTocString::Read(CPDArchive& ar, uint32_t nLimit)
{
    uint8_t* p = nullptr;
    uint32_t n = 0;
    int32_t nSize = 0;
    if (!ReadCounted(ar, nLimit, p, n, nSize)) {
        PDRvnTrace(PD_TRACE_ERROR, "<Rvn2>CTocString::Read,error,nSize =%d\n", nSize);
        return false;
    }
    PDRvnTrace(PD_TRACE_FUNCTION, "<Rvn2>CTocString::Read,nSize =%d\n", nSize);
    if (!p) {
        clear();
        return true;
    }
    assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
    PDFreeMem(p);
    return true;
}

// Writes the full size, including any NUL inside the text. Read stops the text at the first NUL,
// so such a text comes back shorter than it was written.
bool CTocString::Write(CPDArchive& ar) const
{
    if (!Put(ar, uint32_t(size())))
        return false;
    if (empty()) {
        PDRvnTrace(PD_TRACE_FUNCTION, "<Rvn2>CTocString::Write,string is empty \n");
        return true;
    }
    const bool bWritten = ar.Write(reinterpret_cast<const unsigned char*>(data()), uint32_t(size())) == size();
    PDRvnTrace(PD_TRACE_FUNCTION, "<Rvn2>CTocString::Write,nSize = %d,pData=%" PRIxPTR " \n", int(size()),
               Address(data()));
    return bWritten;
}

template <typename CMemTrait>
bool CRvnMemPtrT<CMemTrait>::Attach(uint8_t* pMem, uint32_t nLen, uint8_t bOwn)
{
    // The address as the 32-bit hexadecimal the line has always given.
    PDRvnTrace(PD_TRACE_FUNCTION, "<Rvn2>CRvnMemPtrT::Attach,pData = %x,nSize = %d,bOwner =%d \n",
               unsigned(Address(pMem)), int(nLen), int(bOwn));
    // Free looks at the old ownership flag, so it has to run before the new one is stored.
    // Attaching the held pointer again changes only the length and the flag.
    if (pMem != m_pMem)
        Free();
    m_pMem = pMem;
    m_nMemLen = nLen;
    m_bOwn = bOwn;
    return true;
}

template <typename CMemTrait>
bool CRvnMemPtrT<CMemTrait>::SerializeFrom(CPDArchive& ar, uint32_t nLimit)
{
    // An owned block must be freed while m_bOwn is still set; clearing the flag first would leak
    // it. From here the holder does not own what it reads, and whoever takes the block has to free
    // it.
    Free();
    m_bOwn = 0;
    int32_t nLen = 0;
    if (!ReadCounted(ar, nLimit, m_pMem, m_nMemLen, nLen)) {
        PDRvnTrace(PD_TRACE_ERROR, "<Rvn2>CRvnMemPtrT::SerializeFrom,error,m_nMemLen = %d,m_pMem=%" PRIxPTR " \n",
                   nLen, Address(m_pMem));
        return false;
    }
    PDRvnTrace(PD_TRACE_FUNCTION, "<Rvn2>CRvnMemPtrT::SerializeFrom,m_nMemLen = %d,m_pMem=%" PRIxPTR " \n",
               int(m_nMemLen), Address(m_pMem));
    return true;
}

template <typename CMemTrait>
bool CRvnMemPtrT<CMemTrait>::SerializeTo(CPDArchive& ar) const
{
    // ReadCounted takes the length as signed, so a block of 2 GiB or more would read back as
    // negative. It is refused before any byte is written.
    if (m_nMemLen >= 0x80000000u) {
        PDRvnTrace(PD_TRACE_ERROR, "<Rvn2>CRvnMemPtrT::SerializeTo,error,m_nMemLen = %d,m_pMem=%" PRIxPTR " \n",
                   int(m_nMemLen), Address(m_pMem));
        return false;
    }
    PDRvnTrace(PD_TRACE_FUNCTION, "<Rvn2>CRvnMemPtrT::SerializeTo,m_nMemLen = %d,m_pMem=%" PRIxPTR " \n",
               int(m_nMemLen), Address(m_pMem));
    if (!Put(ar, m_nMemLen))
        return false;
    return !m_nMemLen || ar.Write(m_pMem, m_nMemLen) == m_nMemLen;
}

// The member templates are defined in this source file and only declared in the header, so other
// files link against this instantiation. A holder with another allocator trait needs its own line
// here.
template class CRvnMemPtrT<CPDMemTrait>;

// The source is not const because assigning m_oData takes away its ownership flag. Its pointer and
// length stay, so both payloads then refer to one block, and the source's pointer is good only
// while that block lives.
CRVNPayLoad& CRVNPayLoad::operator=(CRVNPayLoad& o)
{
    if (&o == this)
        return *this;
    m_nSize = o.m_nSize;
    m_nEventType = o.m_nEventType;
    m_strToc = o.m_strToc;
    m_nType = o.m_nType;
    m_nFlag = o.m_nFlag;
    m_nDocID = o.m_nDocID;
    m_nPageID = o.m_nPageID;
    m_nParam0 = o.m_nParam0;
    m_nParam1 = o.m_nParam1;
    m_nParam2 = o.m_nParam2;
    m_oData = o.m_oData;
    return *this;
}

void CRVNPayLoad::TraceError(int64_t nBegin, int64_t nPos) const
{
    PDRvnTrace(PD_TRACE_ERROR,
               "<Rvn2> CRVNPayLoad::SerializeFrom error,nBeginPos=%d,cur Pos=%d,m_nSize=%d,m_nType=%s,m_nEventType=%s,"
               "m_nDocID=%d,m_nPageID=%d",
               int(nBegin), int(nPos), int(m_nSize), NameOf(PDGetPduTypeName(m_nType), m_nType).c_str(),
               NameOf(EventName(m_nEventType), m_nEventType).c_str(), int(m_nDocID), int(m_nPageID));
}

bool CRVNPayLoad::SerializeFrom(CPDArchive& ar, uint32_t nExpectedSize)
{
    const int64_t nBegin = ar.Tell();
    if (!Get(ar, m_nSize))
        return false;
    // The size is stored twice, here and as the index record's length less its header: a record
    // length of 60 expects 46. On a mismatch the position goes back, and
    // CRVNIndexRecord::SerializeFrom then skips by the record's own length.
    if (m_nSize != nExpectedSize) {
        ar.Seek(PDSEEK_BEGIN, int32_t(nBegin));
        return false;
    }
    if (m_nSize < kMinSize) {
        TraceError(nBegin, ar.Tell());
        return false;
    }
    // The text and the data are held to the payload's own bytes: a count
    // that runs past them would swallow the records that follow.
    auto left = [&] {
        // The difference is signed and 64 bits wide, so a position past the payload's end gives 0
        // instead of wrapping to a large allowance.
        const int64_t n = int64_t(m_nSize) - (ar.Tell() - nBegin);
        return n > 0 ? uint32_t(n) : 0u;
    };
    // After the text: 22 bytes of fields and the data's length.
    if (!Get(ar, m_nEventType))
        return false;
    // Keeps 26 bytes back for what must follow the text. With m_nSize 45, 40 bytes are left after
    // the event type, so the limit is 14; less the count's own four bytes, the text may have 10,
    // which leaves no room for data.
    if (!m_strToc.Read(ar, left() > 26 ? left() - 26 : 0)) {
        PDRvnTrace(PD_TRACE_ERROR, "<Rvn2> CRVNPayLoad::SerializeFrom,m_strToc read error,m_nSize=%d,m_nEventType=%d",
                   int(m_nSize), int(m_nEventType));
        return false;
    }
    // The fields are read in file order and the first failure stops the chain. The data comes last
    // on purpose: its block is not owned by the holder, so a field failing after it would leave
    // the block with nobody to free it.
    if (!Get(ar, m_nType) || !Get(ar, m_nFlag) || !Get(ar, m_nDocID) || !Get(ar, m_nPageID) || !Get(ar, m_nParam0) ||
        !Get(ar, m_nParam1) || !Get(ar, m_nParam2) || !m_oData.SerializeFrom(ar, left())) {
        TraceError(nBegin, ar.Tell());
        return false;
    }
    // Surplus bytes inside the declared size are skipped and traced at the error level, but the
    // payload still counts as read.
    if (ar.Tell() < nBegin + int64_t(m_nSize)) {
        SkipTo(ar, nBegin + m_nSize);
        TraceError(nBegin, ar.Tell());
    }
    return true;
}

// The size is known only after the text and data are written, so the old m_nSize goes out first to
// hold the place and is overwritten at the end. An empty text without data gives 35; five
// characters and 100 data bytes give 140. On a failed write the position is left where it stopped,
// and CRVNIndexRecord::SerializeTo moves it back.
bool CRVNPayLoad::SerializeTo(CPDArchive& ar)
{
    const int64_t nBegin = ar.Tell();
    const bool bWritten = Put(ar, m_nSize) && Put(ar, m_nEventType) && m_strToc.Write(ar) && Put(ar, m_nType) &&
                          Put(ar, m_nFlag) && Put(ar, m_nDocID) && Put(ar, m_nPageID) && Put(ar, m_nParam0) &&
                          Put(ar, m_nParam1) && Put(ar, m_nParam2) && m_oData.SerializeTo(ar);
    const int64_t nEnd = ar.Tell();
    bool bPatched = false;
    if (bWritten) {
        m_nSize = uint32_t(nEnd - nBegin);
        ar.Seek(PDSEEK_BEGIN, int32_t(nBegin));
        bPatched = Put(ar, m_nSize);
        // The position returns to the end after the patch, because the caller measures its own
        // length from it and the next record is written there.
        ar.Seek(PDSEEK_BEGIN, int32_t(nEnd));
    }
    const std::string strType = NameOf(PDGetPduTypeName(m_nType), m_nType);
    const std::string strEvent = NameOf(EventName(m_nEventType), m_nEventType);
    if (!bPatched) {
        PDRvnTrace(PD_TRACE_ERROR,
                   "<Rvn2> CRVNPayLoad::SerializeTo have a exception,nBeginPos=%d,cur Pos=%d,m_nSize=%d,m_nType=%s,"
                   "m_nEventType=%s,m_nDocID=%d,m_nPageID=%d",
                   int(nBegin), int(nEnd), int(m_nSize), strType.c_str(), strEvent.c_str(), int(m_nDocID),
                   int(m_nPageID));
        return false;
    }
    PDRvnTrace(PD_TRACE_FUNCTION,
               "<Rvn2> CRVNPayLoad::SerializeTo,nBeginPos=%d, cur Pos=%d, m_nSize=%d, m_nType=%s, m_nEventType=%s, "
               "m_nDocID=%d, m_nPageID=%d",
               int(nBegin), int(nEnd), int(m_nSize), strType.c_str(), strEvent.c_str(), int(m_nDocID),
               int(m_nPageID));
    return true;
}

bool CRVNIndexRecord::SerializeFrom(CPDArchive& ar)
{
    const int64_t nBegin = ar.Tell();
    if (!Get(ar, m_nLength) || !Get(ar, m_nOffset) || !Get(ar, m_nFlag) || !Get(ar, m_nTimeStamp))
        return false;
    // The length includes the 14 header bytes. Testing it first keeps the subtraction from
    // wrapping for a length such as 5.
    const bool bRead =
        m_nLength >= kHeaderSize && m_oPayLoad.SerializeFrom(ar, m_nLength - kHeaderSize);
    // Runs whether or not the payload was read, so one bad payload costs only its own record. A
    // length shorter than what has been read moves nothing, and the next read goes on from the
    // current position.
    SkipTo(ar, nBegin + m_nLength);
    return bRead;
}

// Wraps the payload's patching in its own: the payload fixes its size first, then the whole span
// becomes m_nLength. A 35-byte payload gives 49, and 49 less the header is the size the reader
// expects.
bool CRVNIndexRecord::SerializeTo(CPDArchive& ar)
{
    const int64_t nBegin = ar.Tell();
    if (!Put(ar, m_nLength) || !Put(ar, m_nOffset) || !Put(ar, m_nFlag) || !Put(ar, m_nTimeStamp) ||
        !m_oPayLoad.SerializeTo(ar)) {
        ar.Seek(PDSEEK_BEGIN, int32_t(nBegin));
        return false;
    }
    const int64_t nEnd = ar.Tell();
    m_nLength = uint32_t(nEnd - nBegin);
    ar.Seek(PDSEEK_BEGIN, int32_t(nBegin));
    const bool bPatched = Put(ar, m_nLength);
    ar.Seek(PDSEEK_BEGIN, int32_t(nEnd));
    return bPatched;
}

bool CRVNDataRecord::SerializeFrom(CPDArchive& ar)
{
    const int64_t nBegin = ar.Tell();
    // Empties the holder before any field is read, so a failed read cannot leave the previous
    // record's data behind. The old block is freed here if it was owned.
    m_oData.Attach(nullptr, 0, 1);
    if (!Get(ar, m_nLength) || !Get(ar, m_nTimeStamp) || !Get(ar, m_nFlag))
        return false;
    if (m_nLength) {
        // Tested before the allocation, so a damaged length cannot ask for more memory than the
        // archive has bytes left.
        if (m_nLength > ar.Remaining())
            return false;
        auto* p = static_cast<uint8_t*>(PDAllocMem(m_nLength));
        if (!p)
            return false;
        if (ar.Read(p, m_nLength) != m_nLength) {
            PDFreeMem(p);
            return false;
        }
        m_oData.Attach(p, m_nLength, 1);
    }
    SkipTo(ar, nBegin + int64_t(m_nLength) + kHeaderSize);
    return true;
}

bool CRVNDataRecord::SerializeTo(CPDArchive& ar)
{
    // This length counts the data alone, unlike an index record's, which includes the header. 100
    // bytes of data give a length of 100 and a record of 110 bytes, and the reader adds
    // kHeaderSize back.
    m_nLength = m_oData.GetSize();
    return Put(ar, m_nLength) && Put(ar, m_nTimeStamp) && Put(ar, m_nFlag) &&
           (!m_nLength || ar.Write(m_oData.GetMem(), m_nLength) == m_nLength);
}

bool CRVNCacheIndexRecord::SerializeFrom(CPDArchive& ar)
{
    const int64_t nBegin = ar.Tell();
    if (!Get(ar, m_nLength) || !Get(ar, m_nFileOffset) || !Get(ar, m_nCacheHandle) || !Get(ar, m_nGroupID))
        return false;
    // The length counts the whole record. One of 24 skips eight bytes after the four fields; one
    // of 16 or less, even 0, still uses up 16 bytes.
    if (m_nLength > kSize)
        SkipTo(ar, nBegin + m_nLength);
    return true;
}

bool CRVNCacheIndexRecord::SerializeTo(CPDArchive& ar)
{
    m_nLength = kSize;
    return Put(ar, m_nLength) && Put(ar, m_nFileOffset) && Put(ar, m_nCacheHandle) && Put(ar, m_nGroupID);
}

namespace {

// Returns null for codes without a name, such as 0, 24 to 31 or 159, and the callers then show the
// number. A new code needs a case here to appear by name.
const char* EventName(uint8_t n)
{
    switch (n) {
    case 1: return "RVN_EVENTTYPE_PD_DOC_SETTINGS";
    case 2: return "RVN_EVENTTYPE_PD_DOC_NAME";
    case 3: return "RVN_EVENTTYPE_PD_PAGE_DATA";
    case 4: return "RVN_EVENTTYPE_PD_PAGE_STATUS";
    case 5: return "RVN_EVENTTYPE_PD_ANNO_NEWPAGE";
    case 6: return "RVN_EVENTTYPE_PD_ANNO_NEW";
    case 7: return "RVN_EVENTTYPE_PD_ANNO_DELALL";
    case 8: return "RVN_EVENTTYPE_PD_ANNO_DEL";
    case 9: return "RVN_EVENTTYPE_PD_LASR_NEW";
    case 10: return "RVN_EVENTTYPE_PD_LASR_DEL";
    case 11: return "RVN_EVENTTYPE_PD_PNTR_NEW";
    case 12: return "RVN_EVENTTYPE_PD_PNTR_DELALL";
    case 13: return "RVN_EVENTTYPE_PD_PNTR_DEL";
    case 14: return "RVN_EVENTTYPE_PD_ANIM_2K";
    case 15: return "RVN_EVENTTYPE_PD_ANIM_XP";
    case 16: return "RVN_EVENTTYPE_PD_WHITEBORD";
    case 17: return "RVN_EVENTTYPE_PD_LOAD_PPT";
    case 18: return "RVN_EVENTTYPE_PD_DOC_NEW";
    case 19: return "RVN_EVENTTYPE_PD_DOC_DEL";
    case 20: return "RVN_EVENTTYPE_PD_DOC_SWITCH";
    case 21: return "RVN_EVENTTYPE_PD_PAGE_NEW";
    case 22: return "RVN_EVENTTYPE_PD_PAGE_DEL";
    case 23: return "RVN_EVENTTYPE_PD_PAGE_SWITCH";
    case 32: return "RVN_EVENTTYPE_PD_WHITEBORD_CLOSE";
    case 33: return "RVN_EVENTTYPE_PD_WHITEBORD_SWITCH";
    case 40: return "RVN_EVENTTYPE_DK_NODE_NEW";
    case 41: return "RVN_EVENTTYPE_DK_NODE_SCENE";
    case 42: return "RVN_EVENTTYPE_DK_NODE_FILEIDS";
    case 43: return "RVN_EVENTTYPE_DK_NODE_FILEINFO";
    case 44: return "RVN_EVENTTYPE_DK_COMMAND";
    case 45: return "RVN_EVENTTYPE_DK_NODE_SHAREINFO";
    case 128: return "RVN_EVENTTYPE_PD_DOC_NEW_EX";
    case 129: return "RVN_EVENTTYPE_PD_DOC_SWITCH_EX";
    case 130: return "RVN_EVENTTYPE_PD_PAGE_NEW_EX";
    case 131: return "RVN_EVENTTYPE_PD_PAGE_SWITCH_EX";
    case 255: return "RVN_EVENTTYPE_PD_DATA";
    default: return nullptr;
    }
}

std::wstring Widen(const char* p, uint8_t n)
{
    if (!p)
        return std::to_wstring(n);
    // Each char is widened by value, with no decoding, which is enough for names made of ASCII
    // letters.
    return std::wstring(p, p + std::strlen(p));
}

// The action byte of a PDU of the type, decoded from the bytes; 0 when the
// PDU does not read whole.
template <typename Pdu>
uint8_t ActionOf(uint8_t* pData, uint32_t nSize)
{
    // Decodes into a temporary PDU only to learn the action. The block itself stays as it is for
    // the interpreter chosen afterwards.
    Pdu pdu;
    CPDMemArchive ar(pData, nSize, 0);
    if (!pData || !nSize || !pdu.SerializeFromArchive(ar))
        return 0;
    return pdu.GetAction();
}

template <typename Intp>
CPDPduIntp* Make()
{
    // Gives null instead of throwing when memory runs out. CreatePduIntp treats that like a type
    // that is not replayed and frees the data block.
    return new (std::nothrow) Intp;
}

// Chooses by type first, and for document, page, annotation, pointer and laser pointer PDUs also
// by the action inside the bytes. The data must therefore still be valid during the call. An
// action without a case gets CPDUnknownPduIntp, not null.
CPDPduIntp* MakeByType(uint8_t nType, uint8_t* pData, uint32_t nSize)
{
    switch (nType) {
    case PD_PDU_TYPE_APPLICATION: return Make<CPDApplicationPduIntp>();
    case PD_PDU_TYPE_DOCUMENT:
        switch (ActionOf<CPDDocumentPDU>(pData, nSize)) {
        case PD_DOCPDU_ACTION_NEW: return Make<CPDDocumentNewPduIntp>();
        case PD_DOCPDU_ACTION_CLOSE: return Make<CPDDocumentDeletePduIntp>();
        case PD_DOCPDU_ACTION_SWITCH: return Make<CPDDocumentSwitchToPduIntp>();
        case PD_DOCPDU_ACTION_RENAME: return Make<CPDDocumentNameToPduIntp>();
        default: return Make<CPDUnknownPduIntp>();
        }
    case PD_PDU_TYPE_PAGE:
        switch (ActionOf<CPDPagePDU>(pData, nSize)) {
        case PD_PAGEPDU_ACTION_APPEND: return Make<CPDPageAppendPduIntp>();
        case PD_PAGEPDU_ACTION_APPENDBLANK: return Make<CPDPageAppendBlankPduIntp>();
        case PD_PAGEPDU_ACTION_CHANGEPAGE: return Make<CPDPageSwitchToPduIntp>();
        case PD_PAGEPDU_ACTION_UPDATEPAGENO: return Make<CPDPageUpdatePageNoPduIntp>();
        case PD_PAGEPDU_ACTION_ROTATE: return Make<CPDPageRotationPduIntp>();
        default: return Make<CPDUnknownPduIntp>();
        }
    case PD_PDU_TYPE_ANNOTATION:
        switch (ActionOf<CPDAnnotationPDU>(pData, nSize)) {
        case PD_ANNOTPDU_ACTION_CREATE: return Make<CPDAnnotationNewPduIntp>();
        case PD_ANNOTPDU_ACTION_DELETE: return Make<CPDAnnotationDeletePduIntp>();
        case PD_ANNOTPDU_ACTION_CLEARPAGE: return Make<CPDAnnotationDeleteAllPduIntp>();
        case PD_ANNOTPDU_ACTION_RELOADPAGE: return Make<CPDAnnotationNewPagePduIntp>();
        default: return Make<CPDUnknownPduIntp>();
        }
    // These types are not replayed. Null tells CreatePduIntp to free the block and produce
    // nothing.
    case PD_PDU_TYPE_VIEW:
    case PD_PDU_TYPE_PRIVILEDGE:
    case PD_PDU_TYPE_ANIMATIONEVENT:
    case PD_PDU_REQUEST_UPDATE_SESSION_DATA:
    case PD_PDU_TYPE_SLIDESTATUS: return nullptr;
    case PD_PDU_TYPE_POINTER:
        switch (ActionOf<CPDPointerPDU>(pData, nSize)) {
        case PD_POINTERPDU_ACTION_CREATE: return Make<CPDPointerNewPduIntp>();
        case PD_POINTERPDU_ACTION_DELETE: return Make<CPDPointerDeletePduIntp>();
        case PD_POINTERPDU_ACTION_CLEARALL: return Make<CPDPointerDeleteAllPduIntp>();
        default: return Make<CPDUnknownPduIntp>();
        }
    case PD_PDU_TYPE_OBJECTTABLE: return Make<CPDObjectTablePduIntp>();
    case PD_PDU_BEGIN_IMPORT_FILE: return Make<CPDBeginImportFilePduIntp>();
    case PD_PDU_END_IMPORT_FILE: return Make<CPDEndImportFilePduIntp>();
    case PD_PDU_TYPE_REORDERDOC: return Make<CPDReorderDocPduIntp>();
    case PD_PDU_TYPE_ADVANCEPAGE: return Make<CPDAdvancePagePduIntp>();
    case PD_PDU_TYPE_LASERPOINTER:
        switch (ActionOf<CPDLaserPointerPDU>(pData, nSize)) {
        case PD_LASERPDU_ACTION_SHOW: return Make<CPDLaserPointerNewPduIntp>();
        case PD_LASERPDU_ACTION_HIDE: return Make<CPDLaserPointerDeletePduIntp>();
        default: return Make<CPDUnknownPduIntp>();
        }
    case PD_PDU_TYPE_ANIMEVENT: return Make<CPDAnimEventPduIntp>();
    case PD_PDU_TYPE_DOCUMENTSETTINGS: return Make<CPDDocumentSettingsPduIntp>();
    // A type without a case still gets an interpreter, so unlisted types reach the callback
    // instead of being dropped.
    default: return Make<CDKNodeCommandPduIntp>();
    }
}

}  // namespace

std::wstring GetEventDescPerID(uint8_t nEventType)
{
    return Widen(EventName(nEventType), nEventType);
}

std::wstring GetPDUDescPerID(uint8_t nType)
{
    return Widen(PDGetPduTypeName(nType), nType);
}

// Each result maps to itself, so normalising twice changes nothing. Both 32 and 33 leave the
// whiteboard codes: 32 becomes 19 and 33 becomes 20. A code without a case is returned unchanged.
uint8_t PDNormaliseEventType(uint8_t n)
{
    switch (n) {
    case 16:
    case 17:
    case 128:
    case 159: return 18;
    case 129:
    case 33: return 20;
    case 130: return 21;
    case 131: return 23;
    case 32: return 19;
    default: return n;
    }
}

// Whether a record names a PDU the document view knows, in the record's
// fields and in the PDU's own head: a damaged record (its head, or its
// body zeroed) names none.
bool NamesAKnownPdu(const CRVNPayLoad& pl, uint8_t* pData, uint32_t nSize)
{
    // Both the record's type and the type in the PDU's head must have a name, but the two are not
    // compared with each other. A payload without data counts as naming none.
    if (!PDGetPduTypeName(pl.m_nType) || !pData || !nSize)
        return false;
    CPDMemArchive ar(pData, nSize, 0);
    CPDNetworkPDU head;
    head.ReadFromArchive(ar);
    return PDGetPduTypeName(head.GetPDUType()) != nullptr;
}

CPDPduIntp* CreatePduIntp(CRVNIndexRecord& rec, bool* pbDamaged)
{
    CRVNPayLoad& pl = rec.m_oPayLoad;
    pl.m_nEventType = PDNormaliseEventType(pl.m_nEventType);
    // Pointer and size are copied out because Attach empties the holder below. The holder must not
    // own the block here, as is the case after SerializeFrom: Attach would free an owned block
    // while the interpreter is about to use it.
    uint8_t* pData = pl.m_oData.GetMem();
    const uint32_t nSize = pl.m_oData.GetSize();
    // Still replayed as the type says (the view does nothing with what it
    // does not know), but told of.
    if (pbDamaged)
        *pbDamaged = !NamesAKnownPdu(pl, pData, nSize);
    CPDPduIntp* pIntp = MakeByType(pl.m_nType, pData, nSize);
    // The block is the interpreter's from here on, or nobody's.
    pl.m_oData.Attach(nullptr, 0, 0);
    if (!pIntp) {
        PDFreeMem(pData);
        return nullptr;
    }
    // A false result means the interpreter did not take the block, so it is freed here. The
    // interpreter is still returned with its ids and times set.
    if (!pIntp->SetPduData(pData, nSize))
        PDFreeMem(pData);
    pIntp->SetType(pl.m_nType);
    pIntp->SetTime(rec.m_nTimeStamp);
    pIntp->SetDirty(1);
    pIntp->SetDocID(pl.m_nDocID);
    pIntp->SetPageID(pl.m_nPageID);
    // The first parameter goes out twice, as the object id and as extra parameter 0.
    pIntp->SetObjectID(pl.m_nParam0);
    pIntp->SetExParam0(pl.m_nParam0);
    pIntp->SetExParam1(pl.m_nParam1);
    pIntp->SetExParam2(pl.m_nParam2);
    pIntp->SetEventType(pl.m_nEventType);
    pIntp->SetFlag(pl.m_nFlag);
    return pIntp;
}

// Returns true even when records are damaged; the count is what tells the caller. It is added to
// and not reset here, so the caller has to set it beforehand.
bool CPDRvnParser<CPDPduIntp*>::Parse(CPDArchive& ar, CPDRvnOpT<CPDPduIntp*>& op, uint32_t* pnDamaged)
{
    ar.Seek(PDSEEK_BEGIN, 0);
    const uint32_t nSize = ar.GetArchiveSize();
    CRVNIndexRecord rec;
    while (uint32_t(ar.Tell()) < nSize) {
        const int32_t nAt = ar.Tell();
        // A record that does not read counts as damaged at once. For one that reads, CreatePduIntp
        // overwrites the flag with its own judgement, so a record can be counted and still be
        // replayed.
        bool bDamaged = !rec.SerializeFrom(ar);
        if (!bDamaged) {
            if (CPDPduIntp* pIntp = CreatePduIntp(rec, &bDamaged)) {
                if (op.m_pObj && op.m_pFunc)
                    (op.m_pObj->*op.m_pFunc)(pIntp, op.m_nExParam);
                else
                    delete pIntp;
            }
        }
        if (bDamaged && pnDamaged)
            ++*pnDamaged;
        // A read that does not advance would repeat forever on the same bytes, so the loop ends
        // there.
        if (ar.Tell() <= nAt)
            break;
    }
    return true;
}

// The callback gets a reference to the one record object used for the whole loop. The next read
// overwrites it, so a callee has to copy what it wants to keep.
bool CPDRvnParser<CRVNCacheIndexRecord&>::Parse(CPDArchive& ar, CPDRvnOpT<CRVNCacheIndexRecord&>& op)
{
    ar.Seek(PDSEEK_BEGIN, 0);
    const uint32_t nSize = ar.GetArchiveSize();
    CRVNCacheIndexRecord rec;
    while (uint32_t(ar.Tell()) < nSize) {
        const int32_t nAt = ar.Tell();
        // The read comes first in the condition, so the archive advances even when there is no
        // callback.
        if (rec.SerializeFrom(ar) && op.m_pObj && op.m_pFunc)
            (op.m_pObj->*op.m_pFunc)(rec, op.m_nExParam);
        if (ar.Tell() <= nAt)
            break;
    }
    return true;
}
