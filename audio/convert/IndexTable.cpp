// The index table of one VoIP index file: record walk, key and user records,
// and the binary search from a play time to a data-file range.
#include "audio/convert/IndexTable.h"

#include <algorithm>

#include "audio/convert/AudioConvert.h"

namespace {

// Offset and length of a record's fixed fields up to and including its type.
constexpr DWORD kRecordMinLen = RVN_INDEX_TYPE_OFFSET + 1;
constexpr WORD kUserNameCapacity = 255;

}  // namespace

CIndexTable::CIndexTable() : CIndexTable(0) {}

CIndexTable::CIndexTable(DWORD dwFileId) : m_dwFileId(dwFileId), m_bKeyInfoValid(0)
{
    OX_TRACE(3, "CIndexTable:CIndexTable");
}

tagEncrypt_key& CIndexTable::KeyInfo()
{
    if (!m_pKeyInfo) {
        m_pKeyInfo.reset(new tagEncrypt_key());
        m_pKeyInfo->dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
        m_pKeyInfo->byVersion = 1;
        m_pKeyInfo->dwIVLen = ENCRYPT_INFO_IV_LEN;
    }
    return *m_pKeyInfo;
}

CIndexTable::~CIndexTable()
{
    OX_TRACE(3, "CIndexTable:~CIndexTable");
    RemoveAll();
}

void CIndexTable::Append(DWORD dwLen, const BYTE* pData)
{
    OX_TRACE(3, "CIndexTable:Append");
    if (!pData)
        return;
    uint64_t total = 0;
    while (total + 4 <= dwLen) {
        const BYTE* record = pData + total;
        const DWORD itemLen = ReadDword(record);
        if (total + itemLen > dwLen)
            break;
        // A record too short to carry its type would never advance the walk
        // (length 0) or be read past its end: the rest of the block is not
        // trusted.
        if (itemLen < kRecordMinLen) {
            OX_TRACE(0, "CIndexTable::Append bad index record length %u at %u, rest of the index skipped", itemLen,
                     static_cast<DWORD>(total));
            break;
        }
        TakeRecord(itemLen, record);
        total += itemLen;
    }
}

void CIndexTable::TakeRecord(DWORD dwItemLen, const BYTE* pRecord)
{
    auto* item = new CIndexItem(dwItemLen, pRecord);
    OX_TRACE(-1, "append Index,timestamp=%d ,offset=%d", item->GetTimeStamp(), item->GetOffset());
    const BYTE type = ReadByte(pRecord + RVN_INDEX_TYPE_OFFSET);
    // The info block is only what the record really holds.
    int infoLen = 0;
    const BYTE* info = pRecord + RVN_INDEX_INFO_OFFSET;
    if (dwItemLen >= RVN_INDEX_INFO_OFFSET) {
        const DWORD declared = ReadDword(pRecord + RVN_INDEX_INFO_SIZE_OFFSET);
        infoLen = static_cast<int>(std::min(declared, dwItemLen - RVN_INDEX_INFO_OFFSET));
    }
    const bool hasInfo = dwItemLen >= RVN_INDEX_INFO_OFFSET;
    if (type == RVN_INDEX_KEY && hasInfo) {
        tagEncrypt_key& key = KeyInfo();
        if (CEncrypt_info::decode_encrypt_info(info, infoLen, key.bEncryption, key.dwMeetingKey,
                                               key.dwSiteID, key.dwConfID, key.dwRandomNumLen,
                                               key.pRandomNum)) {
            OX_TRACE(0,
                     "CIndexTable::Append m_keyInfo.bEncryption %d,m_keyInfo.dwSiteID %d, \t\t\t\tm_keyInfo.dwConfID "
                     "%u,m_keyInfo.dwRandomNumLen %d",
                     key.bEncryption, key.dwSiteID, key.dwConfID, key.dwRandomNumLen);
            m_bKeyInfoValid = 1;
        }
    } else if (type == RVN_INDEX_KEY_IV && hasInfo) {
        tagEncrypt_key& key = KeyInfo();
        if (CEncrypt_info::decode_encrypt_IV_info(info, infoLen, key.bEncryption, key.dwMeetingKey,
                                                  key.dwSiteID, key.dwConfID, key.dwRandomNumLen,
                                                  key.pRandomNum, key.dwIVLen, key.pIV)) {
            OX_TRACE(0,
                     "CIndexTable::Append m_keyInfo.bEncryption %d,m_keyInfo.dwSiteID %d, \t\t\t\t\t\t\t   "
                     "m_keyInfo.dwConfID %u,m_keyInfo.dwRandomNumLen %d m_keyInfo.dwIVLen %d",
                     key.bEncryption, key.dwSiteID, key.dwConfID, key.dwRandomNumLen,
                     key.dwIVLen);
            m_bKeyInfoValid = 1;
            key.byVersion = 2;
        }
    } else if (type == RVN_INDEX_USER && hasInfo) {
        auto* user = new tagMeetingUserInfo();
        char name[kUserNameCapacity];
        WORD nameLen = kUserNameCapacity;
        if (CAudioUserinfoRVNIndex::decode_user_info(info, infoLen, user->nodeID, user->userID, nameLen, name)) {
            user->userName = name;
            CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
            m_tableUserInfo.push_back(user);
        } else {
            delete user;
        }
    }
    if (type == RVN_INDEX_USER || static_cast<int32_t>(item->GetTimeStamp()) < 0) {
        delete item;
        return;
    }
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    m_table.push_back(item);
}

void CIndexTable::RemoveAll()
{
    OX_TRACE(3, "CIndexTable:RemoveAll");
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (CIndexItem* item : m_table)
        delete item;
    m_table.clear();
    for (tagMeetingUserInfo* user : m_tableUserInfo)
        delete user;
    m_tableUserInfo.clear();
}

DWORD CIndexTable::GetFirstTime()
{
    OX_TRACE(3, "CIndexTable:GetFirstTime");
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    return m_table.empty() ? 0 : m_table.front()->GetTimeStamp();
}

void CIndexTable::GetOffset(DWORD dwTimeStamp, DWORD& dwOffset, DWORD& dwLen, DWORD& dwRealStartTime,
                            DWORD& dwRealEndTime)
{
    OX_TRACE(3, "CIndexTable:GetOffset");
    const int64_t n = static_cast<int64_t>(m_table.size());
    if (n == 0)
        return;
    dwOffset = 0xFFFFFFFF;
    int64_t low = 0;
    int64_t high = n - 1;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        const CIndexItem* at = m_table[static_cast<size_t>(mid)];
        if (mid == n - 1) {
            dwOffset = at->GetOffset();
            dwLen = 0;
            dwRealStartTime = at->GetTimeStamp();
            dwRealEndTime = 0;
            return;
        }
        const CIndexItem* next = m_table[static_cast<size_t>(mid + 1)];
        if (at->GetTimeStamp() <= dwTimeStamp && dwTimeStamp <= next->GetTimeStamp()) {
            dwOffset = at->GetOffset();
            dwLen = next->GetOffset() - at->GetOffset();
            dwRealStartTime = at->GetTimeStamp();
            dwRealEndTime = next->GetTimeStamp();
            return;
        }
        if (at->GetTimeStamp() < dwTimeStamp)
            low = mid + 1;
        else
            high = mid - 1;
    }
}

DWORD CIndexTable::GetFileId()
{
    OX_TRACE(3, "CIndexTable:GetFileId");
    return m_dwFileId;
}

BOOL CIndexTable::GetEncryptKey(Encrypt_Key*& result)
{
    if (!m_bKeyInfoValid)
        return 0;
    result = m_pKeyInfo.get();
    return 1;
}

BOOL CIndexTable::GetMeetingUserInfo(DWORD userID, DWORD& nodeID, std::string& userName)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_mutex);
    for (const tagMeetingUserInfo* user : m_tableUserInfo) {
        if (user->userID == userID) {
            nodeID = user->nodeID;
            userName = user->userName;
            return 1;
        }
    }
    return 0;
}
