// What the converter learns from one VoIP index file: its records as
// time-to-offset points, its key description and its meeting user records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "audio/convert/IndexItem.h"
#include "toolkit/CmMutex.h"

class CIndexTable
{
public:
    CIndexTable();
    explicit CIndexTable(DWORD dwFileId);
    virtual ~CIndexTable();

    CIndexTable(const CIndexTable&) = delete;
    CIndexTable& operator=(const CIndexTable&) = delete;

    // Walks dwLen bytes of index records and takes them in.
    void Append(DWORD dwLen, const BYTE* pData);
    void RemoveAll();
    DWORD GetFirstTime();
    // The data-file range of the point that covers dwTimeStamp; writes
    // nothing when the table is empty or the time is before every point.
    void GetOffset(DWORD dwTimeStamp, DWORD& dwOffset, DWORD& dwLen, DWORD& dwRealStartTime,
                   DWORD& dwRealEndTime);
    DWORD GetFileId();
    BOOL GetEncryptKey(Encrypt_Key*& result);
    BOOL GetMeetingUserInfo(DWORD userID, DWORD& nodeID, std::string& userName);

private:
    void TakeRecord(DWORD dwItemLen, const BYTE* pRecord);

    std::vector<CIndexItem*> m_table;
    std::vector<tagMeetingUserInfo*> m_tableUserInfo;
    CCmMutexThreadRecursive m_mutex;
    DWORD m_dwFileId;
    // The key description, made when a key record is met: an index without
    // one (a session whose key another index gave) carries none.
    tagEncrypt_key& KeyInfo();
    std::unique_ptr<tagEncrypt_key> m_pKeyInfo;
    BOOL m_bKeyInfoValid;
};
