// One record of a recording's VoIP index, the byte-order helpers that read
// its little-endian framing, and the decoder of the meeting user record.
#pragma once

#include <string>

#include "toolkit/CmDef.h"
#include "toolkit/CmLittleEndian.h"

// Record framing: offsets from a record's first byte.
constexpr DWORD RVN_INDEX_TYPE_OFFSET = 18;
constexpr DWORD RVN_INDEX_INFO_SIZE_OFFSET = 19;
constexpr DWORD RVN_INDEX_INFO_OFFSET = 23;

// Record types.
enum
{
    RVN_INDEX_PLAIN = 16,
    RVN_INDEX_KEY = 19,
    RVN_INDEX_USER = 20,
    RVN_INDEX_KEY_IV = 21,
};

// Eight bytes as a big-endian 64-bit integer.
int64_t ReadInt64(const BYTE* orig);

// An owned copy of one index record. The caller guarantees that dwLen covers
// the fixed fields (at least 14 bytes).
class CIndexItem
{
public:
    CIndexItem(DWORD dwLen, const BYTE* pData);
    virtual ~CIndexItem();

    CIndexItem(const CIndexItem&) = delete;
    CIndexItem& operator=(const CIndexItem&) = delete;

    DWORD GetLength() const;
    DWORD GetOffset() const;
    WORD GetFlag() const;
    DWORD GetTimeStamp() const;
    BYTE* GetTagPayLoad() const;

private:
    BYTE* m_pItem;
};

// One decoded meeting user record.
struct tagMeetingUserInfo
{
    DWORD nodeID;
    DWORD userID;
    std::string userName;
};
typedef tagMeetingUserInfo MeetingUserInfo;

class CAudioUserinfoRVNIndex
{
public:
    // userNameLen: the capacity of userName (terminator included) on entry,
    // the name bytes copied on exit. A name longer than the capacity, or
    // than the bytes srcLen vouches for, is cut.
    static BOOL decode_user_info(const BYTE* src, int& srcLen, DWORD& nodeID, DWORD& userID, WORD& userNameLen,
                                 char* userName);
    static void swap(void* pData, int size);
};
