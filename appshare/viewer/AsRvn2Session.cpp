// Key-frame and data-index tables of one recorded sharing session and the
// file ranges a play range needs.
#include "appshare/viewer/AsRvn2Session.h"

#include "appshare/protocol/tshapi/TsWire.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

namespace appshare {

namespace {

// Appends an item and sorts the whole list again, so that it is in order
// whenever it is read.
template <typename Vec, typename T, typename Less>
void AppendSorted(Vec& v, T&& item, Less less)
{
    v.push_back(std::forward<T>(item));
    // std::sort is not stable, so items with equal keys may end up in either order. Code that
    // reads these lists may rely on the key order alone.
    std::sort(v.begin(), v.end(), less);
}

template <typename List>
bool ListStartsBefore(const std::unique_ptr<List>& a, const std::unique_ptr<List>& b)
{
    // A list's start time is fixed when it is made, from its first entry, so later appends to a
    // list don't disturb this order.
    return a->GetStartTime() < b->GetStartTime();
}

bool KeyFrameBefore(const tagKeyFrame& a, const tagKeyFrame& b)
{
    return a.timestamp < b.timestamp;
}

}  // namespace

// Entries stay in arrival order here, each linked to the one after it. The links and the session's
// id map are plain pointers, which stay valid while the vector grows because it moves only the
// unique_ptrs.
void CASPDataIndexPerFile::AddASPDataIndex(std::unique_ptr<tagASPDataIndex> entry, bool bDummyIndexData)
{
    // Taken before the push, so it equals the slot the entry is about to get.
    // IsLastDataIndexOfSameFile compares it with the count later.
    entry->index = uint32_t(m_vctASPDataIndex.size());
    entry->bDummy = bDummyIndexData;
    tagASPDataIndex* const pEntry = entry.get();
    // Taken first: a list that runs out of memory links nothing to it.
    m_vctASPDataIndex.push_back(std::move(entry));
    if (m_vctASPDataIndex.size() == 1)
        m_dwMinPduId = pEntry->PduId;
    else
        m_vctASPDataIndex[m_vctASPDataIndex.size() - 2]->next = pEntry;
    // A dummy leaves the end time at the last real entry, yet it still counts as that entry's
    // next. With the last real entry at offset 100 and a dummy at 160, the real one gets a length
    // of 60 instead of an open end.
    if (!bDummyIndexData)
        m_dwEndTime = pEntry->timestamp;
    m_dwMaxPduId = pEntry->PduId;
}

bool CASPKeyFramePerFile::AddASPKeyFrame(std::unique_ptr<tagASPKeyFrame> kf)
{
    // If the push fails, the vector and the end time are as before, and the key frame is freed
    // with the parameter.
    try {
        m_vctASPKeyFrame.push_back(std::move(kf));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_dwEndTime = m_vctASPKeyFrame.back()->timestamp;
    return true;
}

tagASPDataIndex* CAsRvn2Session::SearchASPDataIndex(uint32_t dwPduId) const
{
    return m_ASPDataIndexMap.Find(dwPduId);
}

// The position holds only until another list is added, since that sorts the lists again.
int CAsRvn2Session::GetASPDataFileIndexById(uint32_t dwFileId) const
{
    for (size_t i = 0; i < m_vctASPDataIndexPerFile.size(); ++i)
        if (m_vctASPDataIndexPerFile[i]->GetFileID() == dwFileId)
            return int(i);
    return -1;
}

CASPDataIndexPerFile* CAsRvn2Session::FindDataIndexList(uint32_t dwFileId) const
{
    const int n = GetASPDataFileIndexById(dwFileId);
    // The sign is tested before the cast, because -1 as a size_t would index far past the end.
    return n < 0 ? nullptr : m_vctASPDataIndexPerFile[size_t(n)].get();
}

CASPKeyFramePerFile* CAsRvn2Session::FindKeyFrameList(uint32_t dwFileId) const
{
    for (const auto& list : m_vctASPKeyFramePerFile)
        if (list->GetFileID() == dwFileId)
            return list.get();
    return nullptr;
}

void CAsRvn2Session::AddKeyFrame(const tagKeyFrame& kf)
{
    AppendSorted(m_vctKeyFrame, kf, KeyFrameBefore);
}

uint32_t CAsRvn2Session::NextKeyFrameAfter(uint32_t t) const
{
    // The least time after t of either format's key frames.
    uint32_t dwNext = 0;
    // Zero doubles as "nothing found yet", which is why the first later time is accepted whatever
    // its size. With t = 50 and times 40, 70, 60, it skips 40, takes 70, then replaces it with 60.
    auto take = [&](uint32_t dwTime) {
        if (dwTime > t && (!dwNext || dwTime < dwNext))
            dwNext = dwTime;
    };
    for (const tagKeyFrame& kf : m_vctKeyFrame)
        take(kf.timestamp);
    // Key frames within a file are in arrival order, so every one is tried rather than stopping at
    // the first later time.
    for (const auto& list : m_vctASPKeyFramePerFile)
        for (uint32_t n = 0; list && n < list->GetKeyFrameCount(); ++n)
            take(list->GetKeyFrameAt(n)->timestamp);
    return dwNext;
}

// The payload is ignored: file, offset and time are all that a first-format key frame needs here.
bool CAsRvn2Session::ParseKeyFrameData(uint32_t dwFileID, uint32_t dwFileOffset, uint32_t dwTimestamp,
                                       const uint8_t*, uint32_t)
{
    // Memory running out loses the record, not the session.
    try {
        AddKeyFrame({dwFileID, dwFileOffset, dwTimestamp});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CAsRvn2Session::ParseASPKeyFrameData(uint32_t dwFileID, uint32_t dwFileOffset, uint32_t dwTimestamp,
                                          const uint8_t* lpData, uint32_t dwDataLen, uint32_t wParam, uint32_t)
{
    // u16 count, then count u32 PDU ids.
    if (!lpData || dwDataLen < 2)
        return false;
    const uint16_t wCount = TSLoadWORD(lpData);
    // A key frame without PDUs is refused, as it could rebuild nothing. The sum is done in 64
    // bits; a count of 3 needs 2 + 12 = 14 bytes.
    if (wCount == 0 || uint64_t(dwDataLen) < 2 + 4 * uint64_t(wCount))
        return false;

    // Memory running out loses the record, not the session.
    try {
        // The key frame record is also a PDU in the file, so it gets a data entry under the id in
        // wParam. Plain play then asks for it like other PDUs, and the entry before it ends at its
        // offset.
        auto own = std::make_unique<tagASPDataIndex>();
        own->fileid = dwFileID;
        own->fileoffset = dwFileOffset;
        own->PduId = wParam;
        own->dwEventType = EVENT_AS_ASPDATAINDEX;
        own->timestamp = dwTimestamp;
        // The result is not looked at: a repeated data entry is dropped, but the key frame itself
        // is still added. If memory runs out further down, the data entry stays listed.
        AddASPDataIndex(std::move(own), false);

        auto kf = std::make_unique<tagASPKeyFrame>();
        kf->fileid = dwFileID;
        kf->ASPDataIndexCount = wCount;
        kf->timestamp = dwTimestamp;
        // The ids are kept unresolved, because the PDUs they name are looked up only when a skip
        // needs them.
        kf->pPduList.reset(new uint32_t[wCount]);
        for (uint32_t i = 0; i < wCount; ++i)
            kf->pPduList[i] = TSLoadDWORD(lpData + 2 + 4 * i);
        return AddASPKeyFrame(std::move(kf));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CAsRvn2Session::ParseASPDataIndexData(uint32_t dwEventType, uint32_t dwFileID, uint32_t dwFileOffset,
                                           uint32_t dwTimestamp, const uint8_t* lpData, uint32_t dwDataLen,
                                           bool bDummyIndexData)
{
    // u32 PDU id, u16 cache count, then the cache ids.
    if (!lpData || dwDataLen < 6)
        return false;
    // The count sits behind the four-byte id. A count of 0 is valid and needs just 6 bytes; a
    // count of 2 needs 14.
    const uint16_t wCount = TSLoadWORD(lpData + 4);
    if (uint64_t(dwDataLen) < 6 + 4 * uint64_t(wCount))
        return false;
    // Memory running out loses the record, not the session.
    try {
        auto entry = std::make_unique<tagASPDataIndex>();
        entry->fileid = dwFileID;
        entry->fileoffset = dwFileOffset;
        entry->PduId = TSLoadDWORD(lpData);
        entry->dwEventType = dwEventType;
        entry->timestamp = dwTimestamp;
        entry->CacheCount = wCount;
        // Without caches pCacheId stays null. Readers must go by CacheCount, as
        // CheckDependingCache does.
        if (wCount) {
            entry->pCacheId.reset(new uint32_t[wCount]);
            for (uint32_t i = 0; i < wCount; ++i)
                entry->pCacheId[i] = TSLoadDWORD(lpData + 6 + 4 * i);
        }
        return AddASPDataIndex(std::move(entry), bDummyIndexData);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CAsRvn2Session::AddASPKeyFrame(std::unique_ptr<tagASPKeyFrame> kf)
{
    CASPKeyFramePerFile* pList = FindKeyFrameList(kf->fileid);
    if (!pList) {
        auto list = std::make_unique<CASPKeyFramePerFile>(kf->fileid, kf->timestamp);
        // The pointer is taken before the move and survives the sort, which reorders the owning
        // pointers and not the lists themselves.
        pList = list.get();
        AppendSorted(m_vctASPKeyFramePerFile, std::move(list), ListStartsBefore<CASPKeyFramePerFile>);
    }
    return pList->AddASPKeyFrame(std::move(kf));
}

bool CAsRvn2Session::AddASPDataIndex(std::unique_ptr<tagASPDataIndex> entry, bool bDummyIndexData)
{
    // Only the newest entry of the file is compared, and by offset alone, not by id. Two
    // neighbours at one offset would leave the first without a growing range, so RangeOf would
    // make it open-ended.
    CASPDataIndexPerFile* pList = FindDataIndexList(entry->fileid);
    if (pList && pList->GetDataIndexCount() > 0 &&
        pList->GetDataIndexAt(pList->GetDataIndexCount() - 1)->fileoffset == entry->fileoffset)
        return false;  // a repeat of the last entry of its file
    if (!pList) {
        auto list = std::make_unique<CASPDataIndexPerFile>(entry->fileid, entry->timestamp);
        pList = list.get();
        AppendSorted(m_vctASPDataIndexPerFile, std::move(list), ListStartsBefore<CASPDataIndexPerFile>);
    }
    // Listed first: the map never refers to an entry its list did not take.
    tagASPDataIndex* pEntry = entry.get();
    pList->AddASPDataIndex(std::move(entry), bDummyIndexData);
    // When the id is already known, the map keeps the older entry. The new one is still in its
    // file's list, so a walk over a time range finds it but a search by id does not.
    m_ASPDataIndexMap.Add(pEntry->PduId, pEntry);
    return true;
}

// Picks the rules by the session's kind. A nonzero second-format start time marks a mixed session
// and is tested first, so it wins over the mode flag.
uint32_t CAsRvn2Session::NotifyRequestData(uint32_t, uint32_t, uint32_t& dwStartTime, uint32_t& dwEndTime,
                                           ReqFileList& vctRfi, bool bSkip, uint32_t dwSkipTime,
                                           bool bOnlineDownload, bool bOnlineDownloadCheckCache)
{
    if (m_dwASPStartTime)
        NotifyRequestDataWithMixData(dwStartTime, dwEndTime, vctRfi, bSkip, dwSkipTime, bOnlineDownload,
                                     bOnlineDownloadCheckCache);
    else if (!m_bASPMode)
        RequestKeyFrames(dwStartTime, dwEndTime, vctRfi, bSkip);
    else
        NotifyRequestDataASP(dwStartTime, dwEndTime, vctRfi, bSkip, dwSkipTime, bOnlineDownload,
                             bOnlineDownloadCheckCache);
    return 0;
}

// The caller's times change only on success; on false both are untouched and no range was added.
bool CAsRvn2Session::RequestKeyFrames(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi, bool bSkip)
{
    if (m_vctKeyFrame.empty())
        return false;
    uint32_t n = 0;
    const uint32_t count = CalcRequestedKeyFrame(dwStartTime, dwEndTime, n, bSkip);
    if (count == 0 || CalcRequestedFileInfo(n, count, vctRfi) == 0)
        return false;
    // The range is widened or narrowed to whole key-frame spans. With key frames at 100, 200 and
    // 300 and a request for 150 to 250, a skip gives 100 to 299 and plain play gives 200 to 299.
    dwStartTime = m_vctKeyFrame[n].timestamp;
    if (n + count < m_vctKeyFrame.size())
        dwEndTime = m_vctKeyFrame[n + count].timestamp - 1;
    else
        dwEndTime = m_dwASPStartTime ? m_dwASPStartTime - 1 : m_dwEndTime;
    return true;
}

// Returns how many key frames to ask for and puts the first one's position in nStart. The list
// must be in time order. A skip needs the picture at the start time, so it begins with the key
// frame at or before it; plain play begins with the first one at or after it.
uint32_t CAsRvn2Session::CalcRequestedKeyFrame(uint32_t dwStartTime, uint32_t dwEndTime, uint32_t& nStart,
                                               bool bSkip) const
{
    const uint32_t n = uint32_t(m_vctKeyFrame.size());
    uint32_t i = 0;
    bool bFound = false;
    for (; i < n; ++i) {
        const uint32_t t = m_vctKeyFrame[i].timestamp;
        if (!bSkip && t >= dwStartTime) {
            nStart = i;
            bFound = true;
            break;
        }
        // The comparison is strict so that a key frame exactly at the start is chosen itself, not
        // the one before it. When even the first key frame is later, it is position 0.
        if (bSkip && t > dwStartTime) {
            nStart = i > 0 ? i - 1 : 0;
            bFound = true;
            break;
        }
        if (i == n - 1) {
            // The last key frame lies at or before the start.
            nStart = i;
            return 1;
        }
    }
    if (!bFound)
        return 0;
    // Counts up to the first key frame after the end. In plain play this can be 0: with key frames
    // at 100 and 400, a request for 150 to 200 picks 400 and then finds it too late.
    for (; i < n; ++i)
        if (m_vctKeyFrame[i].timestamp > dwEndTime)
            return i - nStart;
    return n - nStart;
}

// Tells whether the second-format data begins in the given file, and hands out its first entry.
// The lists are in start-time order, so the front one holds that entry. On false the out-pointer
// is left alone.
bool CAsRvn2Session::IsLastKeyFrameForMixMode(uint32_t dwFileId, const tagASPDataIndex*& entry) const
{
    if (!m_dwASPStartTime || m_vctASPDataIndexPerFile.empty())
        return false;
    const tagASPDataIndex* first = m_vctASPDataIndexPerFile.front()->GetDataIndexAt(0);
    if (!first || first->fileid != dwFileId)
        return false;
    entry = first;
    return true;
}

// Builds one range per file by joining the spans of its key frames, where a length of 0 means
// open-ended. The key-frame list must not be empty, or nLast would wrap; RequestKeyFrames checks
// that first.
uint32_t CAsRvn2Session::CalcRequestedFileInfo(uint32_t nStart, uint32_t nCount, ReqFileList& vctRfi) const
{
    const size_t first = vctRfi.size();
    const uint32_t nLast = uint32_t(m_vctKeyFrame.size()) - 1;
    for (uint32_t k = nStart; k < nStart + nCount && k <= nLast; ++k) {
        const tagKeyFrame& kf = m_vctKeyFrame[k];
        size_t at = vctRfi.size();
        // The search begins at this call's own entries, so ranges already in the list are not
        // stretched.
        for (size_t j = first; j < vctRfi.size(); ++j)
            if (vctRfi[j].dwFileId == kf.fileid) {
                at = j;
                break;
            }
        const tagASPDataIndex* mix = nullptr;
        const bool bMixEnd = k == nLast && IsLastKeyFrameForMixMode(kf.fileid, mix);
        if (at < vctRfi.size()) {
            tagReqFileInfo& rfi = vctRfi[at];
            if (k == nLast) {
                if (bMixEnd) {
                    // Up to where the second-format data begins.
                    rfi.dwLength = mix->fileoffset > rfi.dwOffset ? mix->fileoffset - rfi.dwOffset : 0;
                    // An empty range has to be removed, since its length of 0 would be read as the
                    // rest of the file.
                    if (rfi.dwLength == 0)
                        vctRfi.erase(vctRfi.begin() + std::ptrdiff_t(at));
                } else {
                    rfi.dwLength = 0;
                }
            } else if (m_vctKeyFrame[k + 1].fileid == kf.fileid && rfi.dwLength != 0 &&
                       m_vctKeyFrame[k + 1].fileoffset > kf.fileoffset) {
                // Adds the gap to the next key frame. For offsets 0, 500 and 1200 in one file, the
                // length is 500 after the first and 1200 after the second.
                rfi.dwLength += m_vctKeyFrame[k + 1].fileoffset - kf.fileoffset;
            } else {
                // The next key frame is in another file or its offset does not grow, or the range
                // is already open-ended; there is no end to compute, so it runs open-ended.
                rfi.dwLength = 0;
            }
            continue;
        }
        tagReqFileInfo rfi;
        rfi.dwFileId = kf.fileid;
        rfi.dwOffset = kf.fileoffset;
        if (k == nLast) {
            if (bMixEnd) {
                rfi.dwLength = mix->fileoffset > kf.fileoffset ? mix->fileoffset - kf.fileoffset : 0;
                if (rfi.dwLength == 0)
                    break;
            }
        } else if (m_vctKeyFrame[k + 1].fileid == kf.fileid && m_vctKeyFrame[k + 1].fileoffset > kf.fileoffset) {
            rfi.dwLength = m_vctKeyFrame[k + 1].fileoffset - kf.fileoffset;
        }
        vctRfi.push_back(rfi);
    }
    return uint32_t(vctRfi.size() - first);
}

// On a skip, the PDUs that rebuild the picture are asked for first, then the entries of the range.
// Nothing is asked for unless the session has both key frames and data entries.
void CAsRvn2Session::NotifyRequestDataASP(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi,
                                          bool bSkip, uint32_t dwSkipTime, bool bOnlineDownload,
                                          bool bOnlineDownloadCheckCache)
{
    if (m_vctASPKeyFramePerFile.empty() || m_vctASPDataIndexPerFile.empty())
        return;
    // Only the request that starts exactly at the skip time needs the picture rebuilt; later
    // requests of the same skip carry on from it.
    if (bSkip && dwStartTime == dwSkipTime) {
        tagASPKeyFrame* kf = CalcPreviousKeyFrameASP(dwStartTime, dwEndTime);
        if (kf) {
            dwStartTime = kf->timestamp;
            CalcRequestedFileInfoASPByKeyFrame(kf, vctRfi, bOnlineDownload);
        } else {
            // With no key frame to start from, the play has to run from the session's beginning.
            dwStartTime = m_dwStartTime;
        }
    }
    // An online download without the cache check takes the entries as joined file ranges and does
    // not look at the caches. Otherwise each entry is asked for along with the caches it depends
    // on.
    if (bOnlineDownload && !bOnlineDownloadCheckCache)
        CalcRequestedFileInfoASPForOnlineDownload(dwStartTime, dwEndTime, vctRfi);
    else
        CalcRequestedFileInfoASP(dwStartTime, dwEndTime, vctRfi, bOnlineDownload);
}

// Splits a range at the second format's start. With that start at 1000, a request for 800 to 1500
// becomes key frames for 800 to 999 and second-format entries for 1000 to 1500. A range ending
// exactly at 1000 goes to the first format alone.
void CAsRvn2Session::NotifyRequestDataWithMixData(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi,
                                                  bool bSkip, uint32_t dwSkipTime, bool bOnlineDownload,
                                                  bool bOnlineDownloadCheckCache)
{
    const uint32_t a = m_dwASPStartTime;
    if (dwEndTime <= a) {
        RequestKeyFrames(dwStartTime, dwEndTime, vctRfi, bSkip);
        return;
    }
    if (dwStartTime >= a) {
        NotifyRequestDataASP(dwStartTime, dwEndTime, vctRfi, bSkip, dwSkipTime, bOnlineDownload,
                             bOnlineDownloadCheckCache);
        return;
    }
    uint32_t dwFirstStart = dwStartTime;
    // This cannot wrap, because this method is reached only with a nonzero second-format start.
    uint32_t dwFirstEnd = a - 1;
    if (RequestKeyFrames(dwFirstStart, dwFirstEnd, vctRfi, bSkip))
        dwStartTime = dwFirstStart;
    // The second-format part starts at the session's own A; A itself stays.
    uint32_t dwAspStart = a;
    // The callee may move its start, so it gets a copy; the caller's start must stay with the
    // first-format part. The end is passed through.
    NotifyRequestDataASP(dwAspStart, dwEndTime, vctRfi, bSkip, dwSkipTime, bOnlineDownload,
                         bOnlineDownloadCheckCache);
}

tagASPKeyFrame* CAsRvn2Session::CalcPreviousKeyFrameASP(uint32_t dwStartTime, uint32_t dwEndTime) const
{
    tagASPKeyFrame* found = nullptr;
    for (size_t li = 0; li < m_vctASPKeyFramePerFile.size(); ++li) {
        const CASPKeyFramePerFile& list = *m_vctASPKeyFramePerFile[li];
        if (list.GetEndTime() < dwStartTime) {
            if (li + 1 == m_vctASPKeyFramePerFile.size())
                return list.GetKeyFrameCount() ? list.GetKeyFrameAt(list.GetKeyFrameCount() - 1) : nullptr;
            continue;
        }
        if (list.GetStartTime() > dwEndTime)
            break;
        for (uint32_t i = 0; i < list.GetKeyFrameCount(); ++i) {
            tagASPKeyFrame* kf = list.GetKeyFrameAt(i);
            // A key frame exactly at the start still counts. With times 100, 200 and 300 in one
            // file and a start of 250, the search stops at 300 and returns 200.
            if (kf->timestamp > dwStartTime)
                return found;
            found = kf;
        }
    }
    return found;
}

// An entry at offset 400 followed by one at 650 gives a length of 250. Dummies count as followers
// here, so they can close the last real entry.
tagReqFileInfo CAsRvn2Session::RangeOf(const tagASPDataIndex& entry) const
{
    tagReqFileInfo rfi;
    rfi.dwFileId = entry.fileid;
    rfi.dwOffset = entry.fileoffset;
    // An offset that does not grow gives an open-ended range rather than a
    // wrapped length.
    if (!IsLastDataIndexOfSameFile(entry.fileid, entry.index) && entry.next &&
        entry.next->fileoffset > entry.fileoffset)
        rfi.dwLength = entry.next->fileoffset - entry.fileoffset;
    return rfi;
}

void CAsRvn2Session::CalcRequestedFileInfoASPByKeyFrame(tagASPKeyFrame* kf, ReqFileList& vctRfi,
                                                        bool bOnlineDownload)
{
    // Its own PDUs, each resolved once into the key frame. The array is
    // made then: most key frames are never skipped to, and one made with
    // every key frame would double what a busy session's index holds.
    if (!kf->ppASPDataIndex)
        kf->ppASPDataIndex.reset(new tagASPDataIndex*[kf->ASPDataIndexCount]());
    // An id that is not found leaves its slot null, so a later skip tries it again once more index
    // records may have arrived. The slots start as null because the array is value-initialized.
    for (uint32_t i = 0; i < kf->ASPDataIndexCount; ++i)
        if (!kf->ppASPDataIndex[i])
            kf->ppASPDataIndex[i] = SearchASPDataIndex(kf->pPduList[i]);
    // A host's key frame keeps only the latest PDU of each kind and screen
    // position, so it can leave out one whose pixels still show (a pattern
    // fill of another area, say): the PDUs of the session's earlier key
    // frames are asked for too. They come before the later ones in the file,
    // and the play draws them in file order, so what a later PDU replaced is
    // drawn over again as it was in the recording.
    std::unordered_set<uint32_t> seen;
    std::vector<tagASPDataIndex*> entries;
    // The set only filters repeats by PDU id; the vector keeps the order in which entries were
    // found. Ids that resolved to nothing are dropped here.
    auto take = [&](tagASPDataIndex* entry) {
        if (entry && seen.insert(entry->PduId).second)
            entries.push_back(entry);
    };
    for (const auto& list : m_vctASPKeyFramePerFile)
        for (uint32_t n = 0; n < list->GetKeyFrameCount(); ++n) {
            const tagASPKeyFrame* each = list->GetKeyFrameAt(n);
            if (each == kf) {
                for (uint32_t i = 0; i < kf->ASPDataIndexCount; ++i)
                    take(kf->ppASPDataIndex[i]);
            } else if (each->timestamp <= kf->timestamp) {
                for (uint32_t i = 0; i < each->ASPDataIndexCount; ++i)
                    take(SearchASPDataIndex(each->pPduList[i]));
            }
        }
    // Cache records go through the record of caches already asked for, so one that an earlier PDU
    // pulled in is not requested again.
    for (tagASPDataIndex* entry : entries) {
        if (entry->dwEventType == EVENT_AS_ASPCACHE) {
            if (!IsASPCacheDownloaded(entry->PduId, bOnlineDownload))
                DownloadASPCache(entry->PduId, vctRfi, bOnlineDownload);
            continue;
        }
        // The caches come first, so that their ranges stand before the PDU that depends on them.
        CheckDependingCache(*entry, vctRfi, bOnlineDownload);
        vctRfi.push_back(RangeOf(*entry));
    }
}

// fn may change the cache maps, as its callers do, but must not add lists or entries, which could
// invalidate the walk.
template <typename Fn>
void CAsRvn2Session::ForEachEntryInRange(uint32_t dwStartTime, uint32_t dwEndTime, Fn fn) const
{
    for (const auto& list : m_vctASPDataIndexPerFile) {
        if (list->GetEndTime() < dwStartTime)
            continue;
        if (list->GetStartTime() >= dwEndTime)
            break;
        for (uint32_t i = 0; i < list->GetDataIndexCount(); ++i) {
            const tagASPDataIndex& entry = *list->GetDataIndexAt(i);
            // The first entry after the range ends the whole walk.
            if (entry.timestamp > dwEndTime)
                return;
            if (entry.timestamp >= dwStartTime && !entry.bDummy)
                fn(entry);
        }
    }
}

// A cache may be met through a PDU that depends on it or at its own place in the file. Whichever
// comes first requests it and notes it, and the other finds it noted.
uint32_t CAsRvn2Session::CalcRequestedFileInfoASP(uint32_t dwStartTime, uint32_t dwEndTime, ReqFileList& vctRfi,
                                                  bool bOnlineDownload)
{
    const size_t first = vctRfi.size();
    ForEachEntryInRange(dwStartTime, dwEndTime, [&](const tagASPDataIndex& entry) {
        if (entry.dwEventType == EVENT_AS_ASPCACHE) {
            if (!IsASPCacheDownloaded(entry.PduId, bOnlineDownload))
                DownloadASPCache(entry.PduId, vctRfi, bOnlineDownload);
            return;
        }
        CheckDependingCache(entry, vctRfi, bOnlineDownload);
        vctRfi.push_back(RangeOf(entry));
    });
    return uint32_t(vctRfi.size() - first);
}

// Joins neighbouring entries of one file by adding their lengths, which works because each length
// reaches to the next entry. Entries at 0, 300 and 500 with the next one at 900 give 300 + 200 +
// 400 = 900.
uint32_t CAsRvn2Session::CalcRequestedFileInfoASPForOnlineDownload(uint32_t dwStartTime, uint32_t dwEndTime,
                                                                   ReqFileList& vctRfi) const
{
    const size_t first = vctRfi.size();
    ForEachEntryInRange(dwStartTime, dwEndTime, [&](const tagASPDataIndex& entry) {
        const tagReqFileInfo own = RangeOf(entry);
        // The first entry opens a new range even if an older range in the list is for the same
        // file, and so does a change of file.
        if (vctRfi.size() == first || vctRfi.back().dwFileId != entry.fileid) {
            vctRfi.push_back(own);
            return;
        }
        tagReqFileInfo& last = vctRfi.back();
        // An open-ended entry makes the whole range open-ended, and once it is, later lengths are
        // not added, since that would cut it short.
        if (own.dwLength == 0)
            last.dwLength = 0;
        else if (last.dwLength != 0)
            last.dwLength += own.dwLength;
    });
    return uint32_t(vctRfi.size() - first);
}

// Downloading and playing keep separate records: the first belongs to this session, the second is
// borrowed through a pointer. Without that pointer no cache counts as asked for, so each use
// requests it again.
bool CAsRvn2Session::IsASPCacheDownloaded(uint32_t dwCacheId, bool bOnlineDownload) const
{
    if (bOnlineDownload)
        return m_ASPDownloadedCacheMap.Find(dwCacheId);
    return m_pASPPlaybackedCacheMap && m_pASPPlaybackedCacheMap->Find(dwCacheId);
}

void CAsRvn2Session::CheckDependingCache(const tagASPDataIndex& entry, ReqFileList& vctRfi, bool bOnlineDownload)
{
    for (uint32_t i = 0; i < entry.CacheCount; ++i)
        if (!IsASPCacheDownloaded(entry.pCacheId[i], bOnlineDownload))
            DownloadASPCache(entry.pCacheId[i], vctRfi, bOnlineDownload);
}

// Cache ids are searched in the same map as PDU ids. An unknown id is not noted, so it can still
// be requested once its index record is there.
bool CAsRvn2Session::DownloadASPCache(uint32_t dwCacheId, ReqFileList& vctRfi, bool bOnlineDownload)
{
    const tagASPDataIndex* entry = SearchASPDataIndex(dwCacheId);
    if (!entry)
        return false;
    vctRfi.push_back(RangeOf(*entry));
    // Noted when requested, not when the data arrives. The stored pointer is null because the
    // presence of the id is all that is read.
    if (bOnlineDownload)
        m_ASPDownloadedCacheMap.Add(dwCacheId, nullptr);
    else if (m_pASPPlaybackedCacheMap)
        m_pASPPlaybackedCacheMap->Add(dwCacheId, nullptr);
    return true;
}

// A file without a list counts as ended, which makes its range open-ended. The addition is done in
// 64 bits so that the largest index cannot wrap to 0; with 3 entries, index 2 is the last.
bool CAsRvn2Session::IsLastDataIndexOfSameFile(uint32_t dwFileId, uint32_t dwIndex) const
{
    const CASPDataIndexPerFile* list = FindDataIndexList(dwFileId);
    return !list || uint64_t(dwIndex) + 1 >= list->GetDataIndexCount();
}

// Frees the index tables only; the session's times, its mode and the cache records stay as they
// are.
void CAsRvn2Session::Cleanup()
{
    m_vctKeyFrame.clear();
    // The map goes before the lists, as it holds plain pointers to entries that the lists own. The
    // resolved pointers in the key frames are released within this same call.
    m_ASPDataIndexMap.Cleanup();
    for (const auto& list : m_vctASPDataIndexPerFile)
        list->Cleanup();
    for (const auto& list : m_vctASPKeyFramePerFile)
        list->Cleanup();
    m_vctASPDataIndexPerFile.clear();
    m_vctASPKeyFramePerFile.clear();
}

}  // namespace appshare
