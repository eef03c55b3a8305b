// Index records, their little-endian framing and the big-endian meeting user
// record.
#include "audio/convert/IndexItem.h"

#include <cstring>

#include "audio/convert/EncryptInfo.h"

int64_t ReadInt64(const BYTE* orig)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | orig[i];
    return static_cast<int64_t>(v);
}

CIndexItem::CIndexItem(DWORD dwLen, const BYTE* pData) : m_pItem(new BYTE[dwLen])
{
    std::memcpy(m_pItem, pData, dwLen);
}

CIndexItem::~CIndexItem()
{
    delete[] m_pItem;
}

DWORD CIndexItem::GetLength() const
{
    return ReadDword(m_pItem);
}

DWORD CIndexItem::GetOffset() const
{
    return ReadDword(m_pItem + 4);
}

WORD CIndexItem::GetFlag() const
{
    return ReadWord(m_pItem + 8);
}

DWORD CIndexItem::GetTimeStamp() const
{
    return ReadDword(m_pItem + 10);
}

BYTE* CIndexItem::GetTagPayLoad() const
{
    return m_pItem + 14;
}

void CAudioUserinfoRVNIndex::swap(void* pData, int size)
{
    CEncrypt_info::swap(pData, size);
}

BOOL CAudioUserinfoRVNIndex::decode_user_info(const BYTE* src, int& srcLen, DWORD& nodeID, DWORD& userID,
                                              WORD& userNameLen, char* userName)
{
    const int kHead = 10;
    if (!src || srcLen < kHead)
        return FALSE;
    std::memcpy(&nodeID, src, 4);
    swap(&nodeID, 4);
    std::memcpy(&userID, src + 4, 4);
    swap(&userID, 4);
    WORD n = 0;
    std::memcpy(&n, src + 8, 2);
    swap(&n, 2);
    if (userNameLen != 0 && userName) {
        DWORD copy = (static_cast<DWORD>(n) + 1 <= userNameLen) ? n : static_cast<DWORD>(userNameLen - 1);
        // Never read past the bytes the caller vouches for.
        const DWORD available = static_cast<DWORD>(srcLen - kHead);
        if (copy > available)
            copy = available;
        userNameLen = static_cast<WORD>(copy);
        std::memcpy(userName, src + kHead, copy);
        userName[copy] = '\0';
    }
    return TRUE;
}
