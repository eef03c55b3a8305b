// The converter's single index object: one index table per VoIP index file,
// ordered by file id, and the table of telephone WAV inputs with the plan of
// their reads.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "audio/convert/IndexTable.h"
#include "toolkit/CmMutex.h"

// The RIFF WAVE format chunk's header and first 16 bytes.
struct WaveChunkFormat
{
    char subChunkID[4];
    DWORD subChunkSize;
    WORD wFormatTag;
    WORD wChannels;
    DWORD dwSamplesPerSec;
    DWORD dwAvgBytesPerSec;
    WORD wBlockAlign;
    WORD wBitsPerSample;
};

// One telephone file.
struct TelSessionFileInfo
{
    ::WaveChunkFormat WaveChunkFormat;
    DWORD dwFileID;
    DWORD dwStartTime;
    DWORD dwEndTime;
    DWORD dwWaveLen;
    WORD dwOffSet;  // data offset from the start of the file
};

// One file's time span as the caller knows it.
struct SessionInfo
{
    DWORD dwStartTime;
    DWORD dwEndTime;
};
typedef SessionInfo* PSessionInfo;

// Telephone table capacity before the caller announces its count.
constexpr int RVN_TEL_DEFAULT_CAPACITY = 10;

int CheckChunkType(const BYTE* chunkName);
DWORD GetCompareFileValue(TelSessionFileInfo info);
DWORD GetCompareSessionValue(SessionInfo info);

// Sorts the first count elements ascending by func; equal keys stay.
template <class T, class K>
void sort_index(T* info, int count, K (*func)(T))
{
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (func(info[j]) < func(info[i])) {
                const T t = info[i];
                info[i] = info[j];
                info[j] = t;
            }
        }
    }
}

class CIndexManager
{
public:
    CIndexManager();
    virtual ~CIndexManager();

    CIndexManager(const CIndexManager&) = delete;
    CIndexManager& operator=(const CIndexManager&) = delete;

    void Append(DWORD dwLen, const BYTE* pData, DWORD dwFileId);
    // Takes ownership of pTable.
    void Append(CIndexTable* pTable);
    void RemoveAll();
    // The caller presets the outputs; dwRealStartTime's preset decides the
    // fall-back to the first table.
    void GetOffset(DWORD dwTimeStamp, DWORD& dwOffset, DWORD& dwLen, DWORD& dwFileId, DWORD& dwRealStartTime,
                   DWORD& dwRealEndTime);
    DWORD GetNextFileTime(DWORD dwFileID);
    BOOL GetEncryptKey(Encrypt_Key*& key);
    BOOL GetMeetingUserInfo(DWORD userID, DWORD& nodeID, std::string& userName);

    // Telephone files.
    BOOL SetTelSessionFileInfoMaxCount(int count);
    BOOL DecodeWAVFile(DWORD fileHeadLen, const BYTE* fileHead, int fileID);
    BOOL CreateTelFileInfo(int& count, PSessionInfo sessionInfo, int meeting_endTime);
    BOOL RemoveAnInvalidSessionInfo(int& count, PSessionInfo sessionInfo);
    BOOL GetWAVInfo(const TelSessionFileInfo& fileInfo, DWORD& frameSize, DWORD& frequence, DWORD& codec);
    BOOL GetWAVInfo(DWORD& frameSize, DWORD& frequence, DWORD& codec);
    BOOL GetTelOffset(DWORD dwStartTimeStamp, DWORD dwEndTimeStamp, DWORD& dwRealStartTime, DWORD& dwRealEndTime,
                      DWORD& dwFileId1, DWORD& dwOffset1, DWORD& dwLen1, DWORD& dwFileId2, DWORD& dwOffset2,
                      DWORD& dwLen2);
    int GetTelSessionOffset(DWORD fileID);
    const TelSessionFileInfo* GetTelSessionFileInfo();
    BOOL GetTelSessionFileInfoCount(int& count);
    const TelSessionFileInfo* GetTelSession(int& count);

private:
    std::list<CIndexTable*> m_queue;
    CCmMutexThreadRecursive m_mutex;
    std::unique_ptr<TelSessionFileInfo[]> m_telSessionFileInfo;
    int m_telSessionFileInfoCount;
    int m_telSessionFileInfoMaxCount;
    BOOL m_telSessionInfoCreated;
};
