// The VoIP half of the index manager: the tables of the index files in
// file-id order and the queries across them.
#include "audio/convert/IndexManager.h"

#include "audio/convert/AudioConvert.h"

typedef CCmMutexGuardT<CCmMutexThreadRecursive> CIndexGuard;

CIndexManager::CIndexManager()
    : m_telSessionFileInfo(new TelSessionFileInfo[RVN_TEL_DEFAULT_CAPACITY]()),
      m_telSessionFileInfoCount(0),
      m_telSessionFileInfoMaxCount(RVN_TEL_DEFAULT_CAPACITY),
      m_telSessionInfoCreated(0)
{
    OX_TRACE(3, "CIndexManager:CIndexManager");
}

CIndexManager::~CIndexManager()
{
    OX_TRACE(3, "CIndexManager:~CIndexManager");
    m_telSessionFileInfo.reset();
    RemoveAll();
}

void CIndexManager::Append(DWORD dwLen, const BYTE* pData, DWORD dwFileId)
{
    OX_TRACE(3, "CIndexManager:Append");
    CIndexGuard guard(m_mutex);
    for (CIndexTable* table : m_queue) {
        if (table->GetFileId() == dwFileId) {
            table->Append(dwLen, pData);
            return;
        }
    }
    auto* table = new CIndexTable(dwFileId);
    table->Append(dwLen, pData);
    Append(table);
}

void CIndexManager::Append(CIndexTable* pTable)
{
    OX_TRACE(3, "CIndexManager:Append");
    if (!pTable) {
        OX_TRACE(0, "CIndexManager: bad Param");
        return;
    }
    CIndexGuard guard(m_mutex);
    const DWORD id = pTable->GetFileId();
    auto it = m_queue.begin();
    while (it != m_queue.end() && (*it)->GetFileId() <= id)
        ++it;
    m_queue.insert(it, pTable);
}

void CIndexManager::RemoveAll()
{
    OX_TRACE(3, "CIndexManager:RemoveAll");
    CIndexGuard guard(m_mutex);
    while (!m_queue.empty()) {
        delete m_queue.front();
        m_queue.pop_front();
    }
}

void CIndexManager::GetOffset(DWORD dwTimeStamp, DWORD& dwOffset, DWORD& dwLen, DWORD& dwFileId,
                              DWORD& dwRealStartTime, DWORD& dwRealEndTime)
{
    OX_TRACE(3, "CIndexManager:GetOffset");
    if (m_queue.empty())
        return;
    CIndexGuard guard(m_mutex);
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) {
        if ((*it)->GetFirstTime() <= dwTimeStamp) {
            (*it)->GetOffset(dwTimeStamp, dwOffset, dwLen, dwRealStartTime, dwRealEndTime);
            dwFileId = (*it)->GetFileId();
            break;
        }
    }
    CIndexTable* first = m_queue.front();
    const DWORD firstTime = first->GetFirstTime();
    if (dwRealStartTime < firstTime) {
        first->GetOffset(firstTime, dwOffset, dwLen, dwRealStartTime, dwRealEndTime);
        dwFileId = first->GetFileId();
    }
}

DWORD CIndexManager::GetNextFileTime(DWORD dwFileID)
{
    for (CIndexTable* table : m_queue) {
        if (table->GetFileId() > dwFileID)
            return table->GetFirstTime();
    }
    return 0;
}

BOOL CIndexManager::GetEncryptKey(Encrypt_Key*& key)
{
    CIndexGuard guard(m_mutex);
    for (CIndexTable* table : m_queue) {
        if (table->GetEncryptKey(key))
            return 1;
    }
    return 0;
}

BOOL CIndexManager::GetMeetingUserInfo(DWORD userID, DWORD& nodeID, std::string& userName)
{
    CIndexGuard guard(m_mutex);
    for (CIndexTable* table : m_queue) {
        if (table->GetMeetingUserInfo(userID, nodeID, userName))
            return 1;
    }
    return 0;
}
