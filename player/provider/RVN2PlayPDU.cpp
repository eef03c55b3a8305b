/*
 * Converts the play messages between objects and little-endian byte blocks. Outgoing packets are
 * built through BuildPDU and kept in the base class by KeepPDU, which owns the block until it is
 * replaced or the packet dies. Requests, responses and the play status decode in their
 * constructors and report a bad message by setting the type to RVN2_PLAY_DATA_BASE, so callers
 * must look at the type before using the entries. The file list instead has a Decode method that
 * returns a code. Lengths and counts read from a message are checked with Holds against the bytes
 * left before memory is allocated for them.
 */
#include "player/provider/RVN2PlayPDU.h"

#include <new>

#include "toolkit/CmByteStream.h"
#include "toolkit/CmTrace.h"

namespace {

// True when aCount items of at least aItemLen bytes each can still be read.
bool Holds(const CCmMessageBlock& aMb, DWORD aCount, DWORD aItemLen)
{
    // The product is taken in 64 bits: 0x60000000 entries of 3 bytes make 0x120000000, which 32
    // bits would cut to 0x20000000 and so let a far too large count look smaller.
    return static_cast<uint64_t>(aCount) * aItemLen <= aMb.GetChainedLength();
}

// A block of aLen bytes filled by aWrite through a little-endian stream;
// null when a write fell short.
template <class Fn>
CCmMessageBlock* BuildPDU(DWORD aLen, Fn aWrite)
{
    // The local block ends with this function, so the caller gets a duplicate and has to release
    // it with DestroyChained.
    CCmMessageBlock mb(aLen);
    CCmByteStreamIntel os(mb);
    aWrite(os);
    if (!os.IsGood())
        return nullptr;
    return mb.DuplicateChained();
}

// Reads the head shared by requests and responses (type, number, entry
// count) and allocates the entry array; false, with the type set to 0, when
// the head is short or the remaining bytes cannot hold aCount entries of at
// least aEntryLen bytes.
template <class Param>
bool ReadEntryHead(CCmByteStreamIntel& is, CCmMessageBlock& aMb, BYTE& aType, WORD& aNum, DWORD& aCount,
                   DWORD aEntryLen, Param*& aParams)
{
    is >> aType >> aNum >> aCount;
    // aParams must come in as null, since the test below takes a null pointer as the sign of
    // failure. A count of 0 still allocates one element, which keeps a valid empty message apart
    // from a bad one.
    if (is.IsGood() && Holds(aMb, aCount, aEntryLen))
        aParams = new (std::nothrow) Param[aCount ? aCount : 1];
    if (!aParams)
        aType = RVN2_PLAY_DATA_BASE;
    return aParams != nullptr;
}

}  // namespace

IBasePacket::~IBasePacket()
{
    if (m_pPDUData)
        m_pPDUData->DestroyChained();
}

void IBasePacket::KeepPDU(CCmMessageBlock* aMb, DWORD aLen)
{
    // The packet takes ownership of aMb, and the block kept before is released first, so repeated
    // Encode calls do not pile up blocks.
    if (m_pPDUData)
        m_pPDUData->DestroyChained();
    m_pPDUData = aMb;
    m_dwPDULength = aLen;
}

CInitRequest::CInitRequest(WORD aReqNum)
{
    m_bType = RVN2_PLAY_DATA_INIT;
    // One type byte and a two-byte number make the 3 bytes. The type is set first because the
    // lambda writes the member.
    KeepPDU(BuildPDU(3, [&](CCmByteStreamIntel& os) { os << m_bType << aReqNum; }), 3);
}

CRawDataRequest::CRawDataRequest(CCmMessageBlock& aMb)
{
    CCmByteStreamIntel is(aMb);
    if (!ReadEntryHead(is, aMb, m_bType, m_wReqNum, m_dwReqCount, RVN2_RAW_REQ_ENTRY_LEN, m_pReqParam))
        return;
    for (DWORD i = 0; i < m_dwReqCount; ++i) {
        tagRawDataParam& p = m_pReqParam[i];
        is >> p.m_bSession >> p.m_dwFileID >> p.m_dwOffset >> p.m_dwLength;
        // The running sum is of the offsets as received; GetRealTotalOffset adds up the entries as
        // they are when it is called.
        m_dwRealTotalOffset += p.m_dwOffset;
    }
    // The loop does not test the stream, so this one check after it covers the reads of all
    // entries.
    if (!is.IsGood())
        m_bType = RVN2_PLAY_DATA_BASE;
}

CRawDataRequest::~CRawDataRequest()
{
    delete[] m_pReqParam;
}

DWORD CRawDataRequest::GetRealTotalOffset() const
{
    DWORD sum = 0;
    for (DWORD i = 0; m_pReqParam && i < m_dwReqCount; ++i)
        sum += m_pReqParam[i].m_dwOffset;
    return sum;
}

CCmMessageBlock* CRawDataRequest::Encode()
{
    if (!m_pReqParam)
        return nullptr;
    // The count is needed before the entries, as it goes into the head and sets the block's size.
    // With three entries of which one is finished, the head says 2 and the block has room for two
    // entries. The test in the lambda has to stay the same as this one, or count, size and content
    // would disagree.
    DWORD outstanding = 0;
    for (DWORD i = 0; i < m_dwReqCount; ++i)
        if (m_pReqParam[i].m_bSession != RVN2_SESSION_FINISHED)
            ++outstanding;
    const uint64_t len = RVN2_REQ_HEAD_LEN + static_cast<uint64_t>(RVN2_RAW_REQ_ENTRY_LEN) * outstanding;
    if (len > UINT32_MAX)
        return nullptr;
    CCmMessageBlock* mb = BuildPDU(static_cast<DWORD>(len), [&](CCmByteStreamIntel& os) {
        os << m_bType << m_wReqNum << outstanding;
        for (DWORD i = 0; i < m_dwReqCount; ++i) {
            const tagRawDataParam& p = m_pReqParam[i];
            if (p.m_bSession != RVN2_SESSION_FINISHED)
                os << p.m_bSession << p.m_dwFileID << p.m_dwOffset << p.m_dwLength;
        }
    });
    // The packet keeps one reference to the block and the caller gets another, which it must
    // release itself. When building failed, the previous block is dropped too and null is
    // returned.
    KeepPDU(mb, static_cast<DWORD>(len));
    return mb ? mb->DuplicateChained() : nullptr;
}

CCancelRequest::CCancelRequest(CCmMessageBlock& aMb)
{
    CCmByteStreamIntel is(aMb);
    // Each entry is at least its number and its session count.
    if (!ReadEntryHead(is, aMb, m_bType, m_wReqNum, m_dwReqCount, 3, m_pReqParam))
        return;
    for (DWORD i = 0; i < m_dwReqCount; ++i) {
        tagCancelParam& p = m_pReqParam[i];
        is >> p.m_wReqNum >> p.m_bSessionCount;
        // The session count is checked before the allocation: an entry with a count of 4 needs 4
        // more bytes after its first 3.
        if (!is.IsGood() || !Holds(aMb, p.m_bSessionCount, 1))
            break;
        p.m_pSessions = new BYTE[p.m_bSessionCount ? p.m_bSessionCount : 1];
        is.Read(p.m_pSessions, p.m_bSessionCount);
    }
    // Leaving the loop because of Holds does not mark the stream bad, so the last entry's pointer
    // is tested as well; it is still null if the loop stopped early, provided the pointers start
    // out null. The count is tested first, so an empty request does not index entry -1.
    if (!is.IsGood() || (m_dwReqCount && !m_pReqParam[m_dwReqCount - 1].m_pSessions))
        m_bType = RVN2_PLAY_DATA_BASE;
}

CCancelRequest::~CCancelRequest()
{
    RVN2FreeEntries(m_pReqParam, m_dwReqCount, &tagCancelParam::m_pSessions);
}

CSetInitStatus::CSetInitStatus(BYTE aStatus) : m_bStatus(aStatus)
{
    m_bType = RVN2_PLAY_DATA_INITSTATUS;
    // The type byte and the status byte written twice fill the 3 bytes.
    KeepPDU(BuildPDU(3, [&](CCmByteStreamIntel& os) { os << m_bType << m_bStatus << m_bStatus; }), 3);
}

CPlayStatusPDU::CPlayStatusPDU(CCmMessageBlock& aMb)
{
    CCmByteStreamIntel is(aMb);
    is >> m_bType >> m_dwStatus;
    if (!is.IsGood())
        m_bType = RVN2_PLAY_DATA_BASE;
}

CDataResponse::CDataResponse(CCmMessageBlock& aMb)
{
    CCmByteStreamIntel is(aMb);
    if (!ReadEntryHead(is, aMb, m_bType, m_wReqNum, m_dwReqCount, RVN2_RESP_ENTRY_HEAD_LEN, m_pReqParam))
        return;
    for (DWORD i = 0; i < m_dwReqCount; ++i) {
        tagResponseParam& p = m_pReqParam[i];
        is >> p.m_bSession >> p.m_dwFileID >> p.m_bEnd >> p.m_dwLength;
        // A length larger than the rest of the message ends decoding before memory is allocated
        // for it. Entries read so far stay in the array and are left to the destructor.
        if (!is.IsGood() || !Holds(aMb, p.m_dwLength, 1)) {
            m_bType = RVN2_PLAY_DATA_BASE;
            return;
        }
        p.m_pData = new (std::nothrow) BYTE[p.m_dwLength ? p.m_dwLength : 1];
        if (!p.m_pData) {
            m_bType = RVN2_PLAY_DATA_BASE;
            return;
        }
        is.Read(p.m_pData, p.m_dwLength);
    }
    if (!is.IsGood())
        m_bType = RVN2_PLAY_DATA_BASE;
}

CDataResponse::~CDataResponse()
{
    RVN2FreeEntries(m_pReqParam, m_dwReqCount, &tagResponseParam::m_pData);
}

CFileListResponse::~CFileListResponse()
{
    FreeList();
}

void CFileListResponse::FreeList()
{
    // The buffers go before the array that holds their pointers. Resetting pointer and count
    // afterwards makes a second call harmless, as when the destructor follows a Decode that failed
    // early.
    if (m_pFileList) {
        for (DWORD i = 0; i < m_bFileCount; ++i) {
            delete[] m_pFileList[i].m_FileHeader;
            delete[] m_pFileList[i].m_szFileName;
        }
        delete[] m_pFileList;
    }
    m_pFileList = nullptr;
    m_bFileCount = 0;
}

int32_t CFileListResponse::Decode(CCmMessageBlock& aMb)
{
    // The object can be decoded into again; the earlier list is released first.
    FreeList();
    CCmByteStreamIntel is(aMb);
    is >> m_bType;
    CM_ASSERTE(RVN2_PLAY_DATA_FILEDESC == m_bType);
    // A list that ends before its count is a list of no files.
    BYTE count = 0;
    is >> count;
    m_pFileList = new (std::nothrow) FileListNode[count ? count : 1];
    CM_ASSERTE_RETURN(m_pFileList, RVN2_PDU_LIST_UNUSABLE);
    // Set before the nodes are filled, so that FreeList also reaches the buffers of a list that
    // breaks off halfway.
    m_bFileCount = count;
    for (DWORD i = 0; i < count; ++i) {
        FileListNode& n = m_pFileList[i];
        tagFileDescriber& d = n.m_Describer;
        is >> d.m_wDataType >> d.m_bFileType >> d.m_dwFileID >> d.m_dwDataSize >> n.m_wHeaderLen;
        // If the header does not fit, the name is skipped too, as its length would be read from
        // the wrong place.
        const bool headerFits = is.IsGood() && Holds(aMb, n.m_wHeaderLen, 1);
        if (headerFits) {
            n.m_FileHeader = new (std::nothrow) BYTE[n.m_wHeaderLen ? n.m_wHeaderLen : 1];
            CM_ASSERTE_RETURN(m_pFileList[i].m_FileHeader, RVN2_PDU_LIST_UNUSABLE);
            is.Read(n.m_FileHeader, n.m_wHeaderLen);
            is >> n.m_wNameLen;
        }
        if (headerFits && is.IsGood() && Holds(aMb, n.m_wNameLen, 1)) {
            // The name arrives without a terminator, so one extra byte is allocated: a length of
            // 65535 takes 65536 bytes, and an empty name becomes "".
            n.m_szFileName = new (std::nothrow) char[n.m_wNameLen + 1u];
            CM_ASSERTE_RETURN(m_pFileList[i].m_szFileName, RVN2_PDU_LIST_UNUSABLE);
            is.Read(n.m_szFileName, n.m_wNameLen);
            n.m_szFileName[n.m_wNameLen] = '\0';
        }
        // A length that Holds refuses leaves the stream good, so the null name is what reveals it.
        if (!is.IsGood() || !n.m_szFileName) {
            CM_ASSERTE(is.IsGood() && n.m_szFileName);
            return RVN2_PDU_LIST_UNUSABLE;
        }
    }
    return 0;
}
