// One recorded sharing session (one range of the session activity): its
// key-frame and data-index tables, filled from the recorded index records,
// and the rules that turn a time range about to be played into the file
// ranges that must be asked for.
#pragma once

#include "player/engine/rvn_pse_pdu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace appshare {

// Index record event types.
enum RVN2_EVENT_AS_TYPE : uint32_t {
    EVENT_AS_KEYFRAME = 16,
    EVENT_AS_PAUSE = 17,
    EVENT_AS_RESUME = 18,
    EVENT_AS_ASPKEYFRAME = 19,
    EVENT_AS_ASPDATAINDEX = 20,
    EVENT_AS_SESSIONBEGIN = 21,
    EVENT_AS_SESSIONEND = 22,
    EVENT_AS_ASPCACHE = 23,
    EVENT_AS_VERSION = 24,
};

// A key frame of the first recording format.
struct tagKeyFrame {
    uint32_t fileid = 0;
    uint32_t fileoffset = 0;
    uint32_t timestamp = 0;
};

// One PDU (event type 20) or cache PDU (23) of the second format.
struct tagASPDataIndex {
    uint32_t fileid = 0;
    uint32_t fileoffset = 0;
    uint32_t PduId = 0;
    std::unique_ptr<uint32_t[]> pCacheId;  // CacheCount caches this PDU depends on
    uint16_t CacheCount = 0;
    uint32_t dwEventType = 0;
    uint32_t timestamp = 0;
    uint32_t index = 0;  // position in its file's list
    bool bDummy = false;  // placeholder taken over from the following session
    tagASPDataIndex* next = nullptr;  // the following entry of the same file
};

// A key frame of the second format: the PDUs that rebuild the picture, by
// id, and the entries they resolve to (looked up when first asked for).
struct tagASPKeyFrame {
    uint32_t fileid = 0;
    uint16_t ASPDataIndexCount = 0;
    // ASPDataIndexCount entries, made and filled when first asked for.
    std::unique_ptr<tagASPDataIndex*[]> ppASPDataIndex;
    uint32_t timestamp = 0;
    std::unique_ptr<uint32_t[]> pPduList;  // ASPDataIndexCount PDU ids
};

class CDataPerFile {
public:
    CDataPerFile(uint32_t dwFileId, uint32_t dwTime) : m_dwEndTime(dwTime), m_dwStartTime(dwTime), m_dwFileID(dwFileId) {}
    virtual ~CDataPerFile() = default;
    uint32_t GetFileID() const { return m_dwFileID; }
    uint32_t GetStartTime() const { return m_dwStartTime; }
    void SetStartTime(uint32_t t) { m_dwStartTime = t; }
    uint32_t GetEndTime() const { return m_dwEndTime; }
    void SetEndTime(uint32_t t) { m_dwEndTime = t; }

protected:
    uint32_t m_dwEndTime;
    uint32_t m_dwStartTime;
    uint32_t m_dwFileID;
};

class CASPDataIndexPerFile : public CDataPerFile {
public:
    using CDataPerFile::CDataPerFile;
    void AddASPDataIndex(std::unique_ptr<tagASPDataIndex> entry, bool bDummyIndexData);
    uint32_t GetDataIndexCount() const { return uint32_t(m_vctASPDataIndex.size()); }
    tagASPDataIndex* GetDataIndexAt(uint32_t n) const
    {
        return n < m_vctASPDataIndex.size() ? m_vctASPDataIndex[n].get() : nullptr;
    }
    // Frees every entry with its cache ids.
    void Cleanup() { m_vctASPDataIndex.clear(); }

private:
    uint32_t m_dwMaxPduId = 0;
    uint32_t m_dwMinPduId = 0;
    std::vector<std::unique_ptr<tagASPDataIndex>> m_vctASPDataIndex;
};

// The key frames of one file in arrival order.
class CASPKeyFramePerFile : public CDataPerFile {
public:
    using CDataPerFile::CDataPerFile;
    // The end time becomes the key frame's time. False when memory runs
    // out (the key frame is not kept).
    bool AddASPKeyFrame(std::unique_ptr<tagASPKeyFrame> kf);
    uint32_t GetKeyFrameCount() const { return uint32_t(m_vctASPKeyFrame.size()); }
    tagASPKeyFrame* GetKeyFrameAt(uint32_t n) const
    {
        return n < m_vctASPKeyFrame.size() ? m_vctASPKeyFrame[n].get() : nullptr;
    }
    // Frees every key frame with its arrays.
    void Cleanup() { m_vctASPKeyFrame.clear(); }

private:
    std::vector<std::unique_ptr<tagASPKeyFrame>> m_vctASPKeyFrame;
};

// Every second-format entry by PDU id; the entries are owned by their
// files' lists.
class CASPDataIndexMap {
public:
    virtual ~CASPDataIndexMap() = default;
    // The first entry under an id is kept.
    void Add(uint32_t dwPduId, tagASPDataIndex* entry) { m_mapDataIndex.emplace(dwPduId, entry); }
    tagASPDataIndex* Find(uint32_t dwPduId) const
    {
        auto it = m_mapDataIndex.find(dwPduId);
        return it == m_mapDataIndex.end() ? nullptr : it->second;
    }
    size_t Size() const { return m_mapDataIndex.size(); }
    void Cleanup() { m_mapDataIndex.clear(); }

private:
    std::map<uint32_t, tagASPDataIndex*> m_mapDataIndex;
};

// Ids of the caches already asked for, each under a pointer (null when
// the id alone is kept).
class CASPCacheMap {
public:
    virtual ~CASPCacheMap() = default;
    void Add(uint32_t dwCacheId, void* p) { m_mapCache.emplace(dwCacheId, p); }
    // True when the id is present; out, when given, takes its pointer.
    bool Find(uint32_t dwCacheId, void** out = nullptr) const
    {
        auto it = m_mapCache.find(dwCacheId);
        if (it == m_mapCache.end())
            return false;
        if (out)
            *out = it->second;
        return true;
    }
    size_t Size() const { return m_mapCache.size(); }
    void RemoveAll() { m_mapCache.clear(); }
    void Cleanup() { m_mapCache.clear(); }

private:
    std::map<uint32_t, void*> m_mapCache;
};

typedef std::vector<tagReqFileInfo> ReqFileList;

class CAsRvn2Session {
public:
    CAsRvn2Session(uint32_t dwStartTime, uint32_t dwEndTime) : m_dwEndTime(dwEndTime), m_dwStartTime(dwStartTime) {}
    virtual ~CAsRvn2Session() = default;
    CAsRvn2Session(const CAsRvn2Session&) = delete;
    CAsRvn2Session& operator=(const CAsRvn2Session&) = delete;

    void SetASPPlaybackedCacheMap(CASPCacheMap* pMap) { m_pASPPlaybackedCacheMap = pMap; }
    uint32_t GetStartTime() const { return m_dwStartTime; }
    uint32_t GetEndTime() const { return m_dwEndTime; }
    void SetEndTime(uint32_t t) { m_dwEndTime = t; }
    void SetASPMode(bool b) { m_bASPMode = b; }
    bool IsASPMode() const { return m_bASPMode; }
    // Kept only when the session already holds first-format key frames: the
    // session is then a mixed one.
    void SetASPStartTime(uint32_t t)
    {
        if (!m_vctKeyFrame.empty())
            m_dwASPStartTime = t;
    }
    uint32_t GetASPStartTime() const { return m_dwASPStartTime; }
    uint32_t GetIndexDataCount() const { return uint32_t(m_ASPDataIndexMap.Size()); }
    tagASPDataIndex* SearchASPDataIndex(uint32_t dwPduId) const;
    uint32_t GetKeyFrameCount() const { return uint32_t(m_vctKeyFrame.size()); }
    // The time of the first key frame (of either format) after t, or 0.
    uint32_t NextKeyFrameAfter(uint32_t t) const;

    // Record payloads (little-endian). False for a payload that is missing
    // or shorter than its counts say, and for a repeated entry.
    bool ParseKeyFrameData(uint32_t dwFileID, uint32_t dwFileOffset, uint32_t dwTimestamp, const uint8_t* lpData,
                           uint32_t dwDataLen);
    bool ParseASPKeyFrameData(uint32_t dwFileID, uint32_t dwFileOffset, uint32_t dwTimestamp, const uint8_t* lpData,
                              uint32_t dwDataLen, uint32_t wParam, uint32_t lParam);
    bool ParseASPDataIndexData(uint32_t dwEventType, uint32_t dwFileID, uint32_t dwFileOffset, uint32_t dwTimestamp,
                               const uint8_t* lpData, uint32_t dwDataLen, bool bDummyIndexData);

    // Appends the file ranges the range needs; may move the range to
    // key-frame bounds. Returns 0.
    uint32_t NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t& dwStartTime,
                               uint32_t& dwEndTime, ReqFileList& vctRfi, bool bSkip, uint32_t dwSkipTime,
                               bool bOnlineDownload, bool bOnlineDownloadCheckCache);

    void Cleanup();

private:
    void AddKeyFrame(const tagKeyFrame& kf);
    bool AddASPKeyFrame(std::unique_ptr<tagASPKeyFrame> kf);
    bool AddASPDataIndex(std::unique_ptr<tagASPDataIndex> entry, bool bDummyIndexData);
    // Position of the file's data-index list, -1 when it has none.
    int GetASPDataFileIndexById(uint32_t dwFileId) const;
    CASPDataIndexPerFile* FindDataIndexList(uint32_t dwFileId) const;
    CASPKeyFramePerFile* FindKeyFrameList(uint32_t dwFileId) const;

    // First format: the run of key frames and its file ranges; true when
    // ranges were added (the range then moved to the run's bounds).
    bool RequestKeyFrames(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi, bool bSkip);
    uint32_t CalcRequestedKeyFrame(uint32_t dwStartTime, uint32_t dwEndTime, uint32_t& nStart, bool bSkip) const;
    uint32_t CalcRequestedFileInfo(uint32_t nStart, uint32_t nCount, ReqFileList& vctRfi) const;
    bool IsLastKeyFrameForMixMode(uint32_t dwFileId, const tagASPDataIndex*& entry) const;

    // Second format.
    void NotifyRequestDataASP(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi, bool bSkip,
                              uint32_t dwSkipTime, bool bOnlineDownload, bool bOnlineDownloadCheckCache);
    void NotifyRequestDataWithMixData(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi, bool bSkip,
                                      uint32_t dwSkipTime, bool bOnlineDownload, bool bOnlineDownloadCheckCache);
    tagASPKeyFrame* CalcPreviousKeyFrameASP(uint32_t dwStartTime, uint32_t dwEndTime) const;
    void CalcRequestedFileInfoASPByKeyFrame(tagASPKeyFrame* kf, ReqFileList& vctRfi, bool bOnlineDownload);
    uint32_t CalcRequestedFileInfoASP(uint32_t dwStartTime, uint32_t dwEndTime, ReqFileList& vctRfi,
                                      bool bOnlineDownload);
    uint32_t CalcRequestedFileInfoASPForOnlineDownload(uint32_t dwStartTime, uint32_t dwEndTime,
                                                       ReqFileList& vctRfi) const;
    // Calls fn for each real (not dummy) entry of the range, the lists in
    // start-time order, stopping at the first entry after the range.
    template <typename Fn>
    void ForEachEntryInRange(uint32_t dwStartTime, uint32_t dwEndTime, Fn fn) const;
    bool IsASPCacheDownloaded(uint32_t dwCacheId, bool bOnlineDownload) const;
    void CheckDependingCache(const tagASPDataIndex& entry, ReqFileList& vctRfi, bool bOnlineDownload);
    bool DownloadASPCache(uint32_t dwCacheId, ReqFileList& vctRfi, bool bOnlineDownload);
    bool IsLastDataIndexOfSameFile(uint32_t dwFileId, uint32_t dwIndex) const;
    // The entry's range: to the next entry of its file, open-ended (0) for
    // the last one.
    tagReqFileInfo RangeOf(const tagASPDataIndex& entry) const;

    uint32_t m_dwASPStartTime = 0;
    CASPCacheMap m_ASPDownloadedCacheMap;
    CASPCacheMap* m_pASPPlaybackedCacheMap = nullptr;
    // Per-file lists in start-time order, sorted again at each new list.
    std::vector<std::unique_ptr<CASPDataIndexPerFile>> m_vctASPDataIndexPerFile;
    std::vector<std::unique_ptr<CASPKeyFramePerFile>> m_vctASPKeyFramePerFile;
    std::vector<tagKeyFrame> m_vctKeyFrame;  // by timestamp, sorted again at each key frame
    CASPDataIndexMap m_ASPDataIndexMap;
    uint32_t m_dwEndTime;
    uint32_t m_dwStartTime;
    bool m_bASPMode = false;
};

}  // namespace appshare
