// The framework's description of the recording to open.
#include "player/framework/pfw_source_info.h"

#include <cstring>
#include <new>

namespace {

// Builds, copies, compares and serialises an owned description of a recording: an address buffer
// and three optional byte blocks. The constructors start from Reset, take an address through
// SetAddress and remote details through CopyRemote. Those two overwrite pointers without releasing
// them, so CopyFrom runs Free first, and SerializeFrom does the same before it stores what it has
// read. A block's pointer and length are kept in step: a block that is absent, refused or could
// not be allocated has a null pointer and length 0.
uint8_t* CopyBytes(const uint8_t* p, uint32_t n)
{
    if (!p || !n)
        return nullptr;
    uint8_t* copy = new (std::nothrow) uint8_t[n];
    if (copy)
        std::memcpy(copy, p, n);
    return copy;
}

}  // namespace

// Drops the pointers without deleting them, so it may only run on a new object or after the
// buffers are released. The null pointers it leaves let a constructor return early and the
// destructor still run Free.
void CRVNSourceInfo::Reset()
{
    std::memset(&m_SessionInfo, 0, sizeof m_SessionInfo);
    m_SessionInfo.dwHeadersize = RVN_PSE_SESSION_INFO_SIZE;
}

// Can run twice in a row, because Reset nulls the pointers just deleted. The buffers are released
// with delete[], so a pointer stored through GetSessionInfo must come from new[]. The local flag
// is left as it was.
void CRVNSourceInfo::Free()
{
    delete[] m_SessionInfo.pszAddr;
    delete[] m_SessionInfo.lpTicket;
    delete[] m_SessionInfo.lpRandomNum;
    delete[] m_SessionInfo.lpOption;
    Reset();
    m_bReady = 0;
}

bool CRVNSourceInfo::SetAddress(const char* lpszAddr)
{
    if (!lpszAddr || !*lpszAddr || std::strlen(lpszAddr) > RVN_PSE_MAX_ADDR_LEN)
        return false;
    // The full fixed size is allocated even for a short address, because SerializeTo writes
    // RVN_PSE_ADDR_BUFFER_SIZE bytes from this pointer. The zero fill gives the bytes after the
    // text a defined value.
    m_SessionInfo.pszAddr = new (std::nothrow) char[RVN_PSE_ADDR_BUFFER_SIZE]();
    if (!m_SessionInfo.pszAddr)
        return false;
    std::strcpy(m_SessionInfo.pszAddr, lpszAddr);
    return true;
}

// Takes everything but the address, which SetAddress has already stored. A block that is empty or
// at or over its limit is left out without an error, and the source can still become ready.
void CRVNSourceInfo::CopyRemote(const tagRVNPSESessionInfo& info)
{
    m_SessionInfo.dwHeadersize = info.dwHeadersize;
    m_SessionInfo.wPort = info.wPort;
    m_SessionInfo.cEncryptType = info.cEncryptType;
    if (info.lpTicket && info.dwTicketLen && info.dwTicketLen < RVN_PSE_MAX_TICKET_LEN) {
        m_SessionInfo.lpTicket = CopyBytes(info.lpTicket, info.dwTicketLen);
        // The length follows the copy and not the source, so a failed allocation leaves length 0
        // beside the null pointer.
        m_SessionInfo.dwTicketLen = m_SessionInfo.lpTicket ? info.dwTicketLen : 0;
    }
    if (info.lpRandomNum && info.dwRandomNumLen && info.dwRandomNumLen < RVN_PSE_MAX_TICKET_LEN) {
        m_SessionInfo.lpRandomNum = CopyBytes(info.lpRandomNum, info.dwRandomNumLen);
        m_SessionInfo.dwRandomNumLen = m_SessionInfo.lpRandomNum ? info.dwRandomNumLen : 0;
    }
    m_SessionInfo.dwSiteID = info.dwSiteID;
    m_SessionInfo.dwRecordID = info.dwRecordID;
    if (info.lpOption && info.dwOptionLen && info.dwOptionLen < RVN_PSE_MAX_OPTION_LEN) {
        m_SessionInfo.lpOption = CopyBytes(info.lpOption, info.dwOptionLen);
        m_SessionInfo.dwOptionLen = m_SessionInfo.lpOption ? info.dwOptionLen : 0;
    }
}

CRVNSourceInfo::CRVNSourceInfo()
{
    Reset();
    m_SessionInfo.pszAddr = new (std::nothrow) char[RVN_PSE_ADDR_BUFFER_SIZE]();
}

CRVNSourceInfo::CRVNSourceInfo(RVNBOOL bLocal, const char* lpszPath) : m_bLocal(bLocal)
{
    Reset();
    if (bLocal && SetAddress(lpszPath))
        m_bReady = 1;
}

CRVNSourceInfo::CRVNSourceInfo(RVNBOOL bLocal, const tagRVNPSESessionInfo& info) : m_bLocal(bLocal)
{
    Reset();
    if (!SetAddress(info.pszAddr))
        return;
    // The port is all a local source takes besides the path; the remaining fields keep the zeros
    // from Reset.
    if (bLocal)
        m_SessionInfo.wPort = info.wPort;
    else
        CopyRemote(info);
    m_bReady = 1;
}

CRVNSourceInfo::CRVNSourceInfo(RVNBOOL bLocal, const char* lpszAddr, uint16_t wPort, uint8_t cEncryptType,
                               uint32_t dwTicketLen, const uint8_t* lpTicket, uint32_t dwRandomLen,
                               const uint8_t* lpRandom, uint32_t dwSiteID, uint32_t dwRecordID,
                               uint32_t dwOptionLen, const uint8_t* lpOption)
    : m_bLocal(bLocal)
{
    Reset();
    if (!SetAddress(lpszAddr))
        return;
    if (!bLocal) {
        // The values are positional and must follow the member order of tagRVNPSESessionInfo. The
        // address is null because CopyRemote does not read it, and the casts only fit the member
        // types: the blocks are read, then copied.
        tagRVNPSESessionInfo info = {RVN_PSE_SESSION_INFO_SIZE,
                                     nullptr,
                                     wPort,
                                     cEncryptType,
                                     dwTicketLen,
                                     const_cast<uint8_t*>(lpTicket),
                                     dwRandomLen,
                                     const_cast<uint8_t*>(lpRandom),
                                     dwSiteID,
                                     dwRecordID,
                                     dwOptionLen,
                                     const_cast<uint8_t*>(lpOption)};
        CopyRemote(info);
    }
    m_bReady = 1;
}

CRVNSourceInfo::CRVNSourceInfo(const CRVNSourceInfo& other)
{
    Reset();
    CopyFrom(other);
}

CRVNSourceInfo& CRVNSourceInfo::operator=(const CRVNSourceInfo& other)
{
    // CopyFrom frees this object's buffers before it reads the other's, so assigning an object to
    // itself would lose the data.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CRVNSourceInfo::~CRVNSourceInfo()
{
    Free();
}

// The old content goes first, so a source that is not ready leaves this object empty. CopyRemote
// serves local sources too: their blocks are null and their ids zero, so little more than the port
// is carried over.
void CRVNSourceInfo::CopyFrom(const CRVNSourceInfo& other)
{
    Free();
    if (!other.m_bReady)
        return;
    if (SetAddress(other.m_SessionInfo.pszAddr))
        CopyRemote(other.m_SessionInfo);
}

// A null address equals nothing, not even itself. Local sources match on the path alone, remote
// ones on site, record and address; port, encryption type and the blocks do not count.
bool operator==(const CRVNSourceInfo& a, const CRVNSourceInfo& b)
{
    const tagRVNPSESessionInfo& x = a.m_SessionInfo;
    const tagRVNPSESessionInfo& y = b.m_SessionInfo;
    if (!x.pszAddr || !y.pszAddr || (a.m_bLocal != 0) != (b.m_bLocal != 0))
        return false;
    if (a.m_bLocal)
        return std::strcmp(x.pszAddr, y.pszAddr) == 0;
    return x.dwSiteID == y.dwSiteID && x.dwRecordID == y.dwRecordID && std::strcmp(x.pszAddr, y.pszAddr) == 0;
}

// The field order here must match SerializeFrom. The address takes a fixed number of bytes, while
// each block is preceded by its length. Neither the local nor the ready flag is written.
bool CRVNSourceInfo::SerializeTo(TRVDataStream& stream) const
{
    const tagRVNPSESessionInfo& s = m_SessionInfo;
    static const char kEmpty[RVN_PSE_ADDR_BUFFER_SIZE] = {};
    stream << s.dwHeadersize;
    stream.Write8(s.pszAddr ? s.pszAddr : kEmpty, RVN_PSE_ADDR_BUFFER_SIZE);
    stream << s.wPort << s.cEncryptType;
    // A null block is written with length 0, so the reader does not expect bytes that were never
    // sent.
    uint32_t ticketLen = s.lpTicket ? s.dwTicketLen : 0;
    stream << ticketLen;
    stream.Write8(s.lpTicket, ticketLen);
    uint32_t randomLen = s.lpRandomNum ? s.dwRandomNumLen : 0;
    stream << randomLen;
    stream.Write8(s.lpRandomNum, randomLen);
    stream << s.dwSiteID << s.dwRecordID;
    uint32_t optionLen = s.lpOption ? s.dwOptionLen : 0;
    stream << optionLen;
    stream.Write8(s.lpOption, optionLen);
    return stream.IsOk();
}

namespace {

// Leaves bytes null for a length of 0, which counts as success. If the read itself fails, bytes
// stays allocated and the caller must delete it.
bool ReadBlock(TRVDataStream& s, uint32_t limit, uint32_t& len, uint8_t*& bytes)
{
    s >> len;
    // Checked before allocating, so a damaged length cannot ask for a huge block: 200 with 50
    // bytes left is refused here.
    if (!s.IsOk() || len >= limit || len > s.GetRemaining())
        return false;
    if (!len)
        return true;
    bytes = new (std::nothrow) uint8_t[len];
    if (!bytes)
        return false;
    s.Read8(bytes, len);
    return s.IsOk() != 0;
}

}  // namespace

bool CRVNSourceInfo::SerializeFrom(TRVDataStream& stream)
{
    tagRVNPSESessionInfo s;
    // The zeros make the deletes on the failure path valid for blocks that were not reached.
    std::memset(&s, 0, sizeof s);
    char addr[RVN_PSE_ADDR_BUFFER_SIZE];
    stream >> s.dwHeadersize;
    stream.Read8(addr, sizeof addr);
    // The stored bytes may hold no terminator, and later string calls on the address need one.
    addr[RVN_PSE_MAX_ADDR_LEN] = 0;
    stream >> s.wPort >> s.cEncryptType;
    bool ok = stream.IsOk() && ReadBlock(stream, RVN_PSE_MAX_TICKET_LEN, s.dwTicketLen, s.lpTicket) &&
              ReadBlock(stream, RVN_PSE_MAX_TICKET_LEN, s.dwRandomNumLen, s.lpRandomNum);
    if (ok) {
        stream >> s.dwSiteID >> s.dwRecordID;
        ok = stream.IsOk() && ReadBlock(stream, RVN_PSE_MAX_OPTION_LEN, s.dwOptionLen, s.lpOption);
    }
    // Allocated before Free, so that running out of memory still leaves the old content intact. A
    // failed read gives null too and shares the cleanup below.
    char* address = ok ? new (std::nothrow) char[RVN_PSE_ADDR_BUFFER_SIZE] : nullptr;
    if (!address) {
        delete[] s.lpTicket;
        delete[] s.lpRandomNum;
        delete[] s.lpOption;
        return false;
    }
    std::memcpy(address, addr, sizeof addr);
    Free();
    // Ownership of the blocks passes to the member here; s has no destructor that would release
    // them.
    m_SessionInfo = s;
    m_SessionInfo.pszAddr = address;
    // A record with an empty address is read successfully but leaves the source not ready.
    m_bReady = address[0] != 0;
    return true;
}
