// Key-frame and data-index tables of one recorded sharing session and the
// file ranges a play range needs.
#include "appshare/viewer/AsRvn2Session.h"

#include "appshare/protocol/tshapi/TsWire.h"

#include <algorithm>
#include <new>
#include <utility>

namespace appshare {

namespace {

// Appends an item and sorts the whole list again, so that it is in order
// whenever it is read.
template <typename Vec, typename T, typename Less>
void AppendSorted(Vec& v, T&& item, Less less)
{
    v.push_back(std::forward<T>(item));
    std::sort(v.begin(), v.end(), less);
}

template <typename List>
bool ListStartsBefore(const std::unique_ptr<List>& a, const std::unique_ptr<List>& b)
{
    return a->GetStartTime() < b->GetStartTime();
}

bool KeyFrameBefore(const tagKeyFrame& a, const tagKeyFrame& b)
{
    return a.timestamp < b.timestamp;
}

}  // namespace

void CASPDataIndexPerFile::AddASPDataIndex(std::unique_ptr<tagASPDataIndex> entry, bool bDummyIndexData)
{
    entry->index = uint32_t(m_vctASPDataIndex.size());
    if (m_vctASPDataIndex.empty())
        m_dwMinPduId = entry->PduId;
    else
        m_vctASPDataIndex.back()->next = entry.get();
    if (!bDummyIndexData)
        m_dwEndTime = entry->timestamp;
    m_dwMaxPduId = entry->PduId;
    entry->bDummy = bDummyIndexData;
    m_vctASPDataIndex.push_back(std::move(entry));
}

bool CASPKeyFramePerFile::AddASPKeyFrame(uint32_t dwTimestamp, const std::vector<uint32_t>& pduList)
{
    const size_t at = m_vCoded.size();
    const size_t frames = m_vKeyFrame.size();
    // Positions in the coded lists and in a list are 32 bits wide.
    if (at > UINT32_MAX - 3 * (pduList.size() + 1) || pduList.size() >= kLiteral)
        return false;
    try {
        bool whole = m_vKeyFrame.empty() || m_nSinceWhole + 1 >= kWholeEvery;
        if (!whole) {
            m_vCoded.push_back(0);
            uint32_t segments = 0;
            size_t literal = 0;  // where the open literal segment's count is, 0: none
            size_t i = 0;
            for (size_t j = 0; j < pduList.size();) {
                if (i < m_vLast.size() && m_vLast[i] == pduList[j]) {
                    const size_t from = i;
                    while (i < m_vLast.size() && j < pduList.size() && m_vLast[i] == pduList[j]) {
                        ++i;
                        ++j;
                    }
                    m_vCoded.push_back(uint32_t(from));
                    m_vCoded.push_back(uint32_t(i - from));
                    ++segments;
                    literal = 0;
                    continue;
                }
                size_t d = 1;
                while (d <= kLookAhead && !(i + d < m_vLast.size() && m_vLast[i + d] == pduList[j]))
                    ++d;
                if (d <= kLookAhead) {
                    i += d;
                    continue;
                }
                if (!literal) {
                    m_vCoded.push_back(kLiteral);
                    m_vCoded.push_back(0);
                    literal = m_vCoded.size() - 1;
                    ++segments;
                }
                m_vCoded.push_back(pduList[j++]);
                ++m_vCoded[literal];
            }
            m_vCoded[at] = segments;
            // Coded longer than whole: kept whole.
            if (m_vCoded.size() - at >= pduList.size() + 3) {
                m_vCoded.resize(at);
                whole = true;
            }
        }
        if (whole) {
            m_vCoded.insert(m_vCoded.end(), {1u, kLiteral, uint32_t(pduList.size())});
            m_vCoded.insert(m_vCoded.end(), pduList.begin(), pduList.end());
        }
        m_vKeyFrame.push_back({m_dwFileID, dwTimestamp, uint32_t(at)});
        m_vLast = pduList;
        m_nSinceWhole = whole ? 0 : m_nSinceWhole + 1;
    } catch (const std::bad_alloc&) {
        m_vCoded.resize(at);
        m_vKeyFrame.resize(frames);
        // The list coded against may be lost: the next one is kept whole.
        m_nSinceWhole = kWholeEvery;
        return false;
    }
    m_dwEndTime = dwTimestamp;
    return true;
}

bool CASPKeyFramePerFile::IsWhole(uint32_t n) const
{
    // No run copied from the list before.
    const uint32_t* c = m_vCoded.data() + m_vKeyFrame[n].codedAt;
    return c[0] == 0 || (c[0] == 1 && c[1] == kLiteral);
}

void CASPKeyFramePerFile::NextPduList(uint32_t n, std::vector<uint32_t>& list) const
{
    const uint32_t* c = m_vCoded.data() + m_vKeyFrame[n].codedAt;
    std::vector<uint32_t> next;
    size_t pos = 1;
    for (uint32_t s = 0; s < c[0]; ++s, pos += 2) {
        const uint32_t from = c[pos], count = c[pos + 1];
        if (from == kLiteral) {
            next.insert(next.end(), c + pos + 2, c + pos + 2 + count);
            pos += count;
        } else {
            next.insert(next.end(), list.begin() + long(from), list.begin() + long(from + count));
        }
    }
    list.swap(next);
}

void CASPKeyFramePerFile::Cleanup()
{
    m_vKeyFrame.clear();
    m_vCoded.clear();
    m_vLast.clear();
    m_nSinceWhole = 0;
}

std::vector<uint32_t> CASPKeyFramePerFile::PduListAt(uint32_t n) const
{
    std::vector<uint32_t> list;
    if (n >= m_vKeyFrame.size())
        return list;
    uint32_t k = n;
    while (k > 0 && !IsWhole(k))
        --k;
    for (; k <= n; ++k)
        NextPduList(k, list);
    return list;
}

void CASPKeyFramePerFile::AddedAt(uint32_t n, std::vector<uint32_t>& added) const
{
    added.clear();
    if (n >= m_vKeyFrame.size())
        return;
    const uint32_t* c = m_vCoded.data() + m_vKeyFrame[n].codedAt;
    size_t pos = 1;
    for (uint32_t s = 0; s < c[0]; ++s, pos += 2)
        if (c[pos] == kLiteral) {
            added.insert(added.end(), c + pos + 2, c + pos + 2 + c[pos + 1]);
            pos += c[pos + 1];
        }
}

tagASPDataIndex* CAsRvn2Session::SearchASPDataIndex(uint32_t dwPduId) const
{
    return m_ASPDataIndexMap.Find(dwPduId);
}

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
    auto take = [&](uint32_t dwTime) {
        if (dwTime > t && (!dwNext || dwTime < dwNext))
            dwNext = dwTime;
    };
    for (const tagKeyFrame& kf : m_vctKeyFrame)
        take(kf.timestamp);
    for (const auto& list : m_vctASPKeyFramePerFile)
        for (uint32_t n = 0; list && n < list->GetKeyFrameCount(); ++n)
            take(list->GetKeyFrameAt(n)->timestamp);
    return dwNext;
}

bool CAsRvn2Session::ParseKeyFrameData(uint32_t dwFileID, uint32_t dwFileOffset, uint32_t dwTimestamp,
                                       const uint8_t*, uint32_t)
{
    AddKeyFrame({dwFileID, dwFileOffset, dwTimestamp});
    return true;
}

bool CAsRvn2Session::ParseASPKeyFrameData(uint32_t dwFileID, uint32_t dwFileOffset, uint32_t dwTimestamp,
                                          const uint8_t* lpData, uint32_t dwDataLen, uint32_t wParam, uint32_t)
{
    // u16 count, then count u32 PDU ids.
    if (!lpData || dwDataLen < 2)
        return false;
    const uint16_t wCount = TSLoadWORD(lpData);
    if (wCount == 0 || uint64_t(dwDataLen) < 2 + 4 * uint64_t(wCount))
        return false;

    auto own = std::make_unique<tagASPDataIndex>();
    own->fileid = dwFileID;
    own->fileoffset = dwFileOffset;
    own->PduId = wParam;
    own->dwEventType = EVENT_AS_ASPDATAINDEX;
    own->timestamp = dwTimestamp;
    AddASPDataIndex(std::move(own), false);

    try {
        m_vPduIds.resize(wCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < wCount; ++i)
        m_vPduIds[i] = TSLoadDWORD(lpData + 2 + 4 * i);
    return AddASPKeyFrame(dwFileID, dwTimestamp, m_vPduIds);
}

bool CAsRvn2Session::ParseASPDataIndexData(uint32_t dwEventType, uint32_t dwFileID, uint32_t dwFileOffset,
                                           uint32_t dwTimestamp, const uint8_t* lpData, uint32_t dwDataLen,
                                           bool bDummyIndexData)
{
    // u32 PDU id, u16 cache count, then the cache ids.
    if (!lpData || dwDataLen < 6)
        return false;
    const uint16_t wCount = TSLoadWORD(lpData + 4);
    if (uint64_t(dwDataLen) < 6 + 4 * uint64_t(wCount))
        return false;
    auto entry = std::make_unique<tagASPDataIndex>();
    entry->fileid = dwFileID;
    entry->fileoffset = dwFileOffset;
    entry->PduId = TSLoadDWORD(lpData);
    entry->dwEventType = dwEventType;
    entry->timestamp = dwTimestamp;
    entry->cacheIds.resize(wCount);
    for (uint32_t i = 0; i < wCount; ++i)
        entry->cacheIds[i] = TSLoadDWORD(lpData + 6 + 4 * i);
    return AddASPDataIndex(std::move(entry), bDummyIndexData);
}

bool CAsRvn2Session::AddASPKeyFrame(uint32_t dwFileId, uint32_t dwTimestamp, const std::vector<uint32_t>& pduList)
{
    CASPKeyFramePerFile* pList = FindKeyFrameList(dwFileId);
    if (!pList) {
        auto list = std::make_unique<CASPKeyFramePerFile>(dwFileId, dwTimestamp);
        pList = list.get();
        AppendSorted(m_vctASPKeyFramePerFile, std::move(list), ListStartsBefore<CASPKeyFramePerFile>);
    }
    return pList->AddASPKeyFrame(dwTimestamp, pduList);
}

bool CAsRvn2Session::AddASPDataIndex(std::unique_ptr<tagASPDataIndex> entry, bool bDummyIndexData)
{
    CASPDataIndexPerFile* pList = FindDataIndexList(entry->fileid);
    if (pList && pList->GetDataIndexCount() > 0 &&
        pList->GetDataIndexAt(pList->GetDataIndexCount() - 1)->fileoffset == entry->fileoffset)
        return false;  // a repeat of the last entry of its file
    if (!pList) {
        auto list = std::make_unique<CASPDataIndexPerFile>(entry->fileid, entry->timestamp);
        pList = list.get();
        AppendSorted(m_vctASPDataIndexPerFile, std::move(list), ListStartsBefore<CASPDataIndexPerFile>);
    }
    m_ASPDataIndexMap.Add(entry->PduId, entry.get());
    pList->AddASPDataIndex(std::move(entry), bDummyIndexData);
    return true;
}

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

bool CAsRvn2Session::RequestKeyFrames(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi, bool bSkip)
{
    if (m_vctKeyFrame.empty())
        return false;
    uint32_t n = 0;
    const uint32_t count = CalcRequestedKeyFrame(dwStartTime, dwEndTime, n, bSkip);
    if (count == 0 || CalcRequestedFileInfo(n, count, vctRfi) == 0)
        return false;
    dwStartTime = m_vctKeyFrame[n].timestamp;
    if (n + count < m_vctKeyFrame.size())
        dwEndTime = m_vctKeyFrame[n + count].timestamp - 1;
    else
        dwEndTime = m_dwASPStartTime ? m_dwASPStartTime - 1 : m_dwEndTime;
    return true;
}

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
    for (; i < n; ++i)
        if (m_vctKeyFrame[i].timestamp > dwEndTime)
            return i - nStart;
    return n - nStart;
}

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

uint32_t CAsRvn2Session::CalcRequestedFileInfo(uint32_t nStart, uint32_t nCount, ReqFileList& vctRfi) const
{
    const size_t first = vctRfi.size();
    const uint32_t nLast = uint32_t(m_vctKeyFrame.size()) - 1;
    for (uint32_t k = nStart; k < nStart + nCount && k <= nLast; ++k) {
        const tagKeyFrame& kf = m_vctKeyFrame[k];
        size_t at = vctRfi.size();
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
                    if (rfi.dwLength == 0)
                        vctRfi.erase(vctRfi.begin() + std::ptrdiff_t(at));
                } else {
                    rfi.dwLength = 0;
                }
            } else if (m_vctKeyFrame[k + 1].fileid == kf.fileid && rfi.dwLength != 0 &&
                       m_vctKeyFrame[k + 1].fileoffset > kf.fileoffset) {
                rfi.dwLength += m_vctKeyFrame[k + 1].fileoffset - kf.fileoffset;
            } else {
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

void CAsRvn2Session::NotifyRequestDataASP(uint32_t& dwStartTime, uint32_t& dwEndTime, ReqFileList& vctRfi,
                                          bool bSkip, uint32_t dwSkipTime, bool bOnlineDownload,
                                          bool bOnlineDownloadCheckCache)
{
    if (m_vctASPKeyFramePerFile.empty() || m_vctASPDataIndexPerFile.empty())
        return;
    if (bSkip && dwStartTime == dwSkipTime) {
        const tagASPKeyFrame* kf = CalcPreviousKeyFrameASP(dwStartTime, dwEndTime);
        if (kf) {
            dwStartTime = kf->timestamp;
            CalcRequestedFileInfoASPByKeyFrame(kf, vctRfi, bOnlineDownload);
        } else {
            dwStartTime = m_dwStartTime;
        }
    }
    if (bOnlineDownload && !bOnlineDownloadCheckCache)
        CalcRequestedFileInfoASPForOnlineDownload(dwStartTime, dwEndTime, vctRfi);
    else
        CalcRequestedFileInfoASP(dwStartTime, dwEndTime, vctRfi, bOnlineDownload);
}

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
    uint32_t dwFirstEnd = a - 1;
    if (RequestKeyFrames(dwFirstStart, dwFirstEnd, vctRfi, bSkip))
        dwStartTime = dwFirstStart;
    // The second-format part starts at the session's own A; A itself stays.
    uint32_t dwAspStart = a;
    NotifyRequestDataASP(dwAspStart, dwEndTime, vctRfi, bSkip, dwSkipTime, bOnlineDownload,
                         bOnlineDownloadCheckCache);
}

const tagASPKeyFrame* CAsRvn2Session::CalcPreviousKeyFrameASP(uint32_t dwStartTime, uint32_t dwEndTime) const
{
    const tagASPKeyFrame* found = nullptr;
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
            const tagASPKeyFrame* kf = list.GetKeyFrameAt(i);
            if (kf->timestamp > dwStartTime)
                return found;
            found = kf;
        }
    }
    return found;
}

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

void CAsRvn2Session::CalcRequestedFileInfoASPByKeyFrame(const tagASPKeyFrame* kf, ReqFileList& vctRfi,
                                                        bool bOnlineDownload)
{
    // A host's key frame keeps only the latest PDU of each kind and screen
    // position, so it can leave out one whose pixels still show (a pattern
    // fill of another area, say): the PDUs of the session's earlier key
    // frames are asked for too. They come before the later ones in the file,
    // and the play draws them in file order, so what a later PDU replaced is
    // drawn over again as it was in the recording.
    std::set<uint32_t> seen;
    std::vector<tagASPDataIndex*> entries;
    std::vector<uint32_t> ids;
    for (const auto& list : m_vctASPKeyFramePerFile) {
        // What a key frame copies of the one before, when that one was
        // taken too, is seen already: only its own ids are looked at.
        bool bBeforeTaken = false;
        for (uint32_t n = 0; n < list->GetKeyFrameCount(); ++n) {
            const tagASPKeyFrame* each = list->GetKeyFrameAt(n);
            const bool bTaken = each == kf || each->timestamp <= kf->timestamp;
            if (bTaken) {
                if (bBeforeTaken)
                    list->AddedAt(n, ids);
                else
                    ids = list->PduListAt(n);
                for (uint32_t id : ids)
                    if (tagASPDataIndex* entry = SearchASPDataIndex(id))
                        if (seen.insert(entry->PduId).second)
                            entries.push_back(entry);
            }
            bBeforeTaken = bTaken;
        }
    }
    for (tagASPDataIndex* entry : entries) {
        if (entry->dwEventType == EVENT_AS_ASPCACHE) {
            if (!IsASPCacheDownloaded(entry->PduId, bOnlineDownload))
                DownloadASPCache(entry->PduId, vctRfi, bOnlineDownload);
            continue;
        }
        CheckDependingCache(*entry, vctRfi, bOnlineDownload);
        vctRfi.push_back(RangeOf(*entry));
    }
}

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

uint32_t CAsRvn2Session::CalcRequestedFileInfoASPForOnlineDownload(uint32_t dwStartTime, uint32_t dwEndTime,
                                                                   ReqFileList& vctRfi) const
{
    const size_t first = vctRfi.size();
    ForEachEntryInRange(dwStartTime, dwEndTime, [&](const tagASPDataIndex& entry) {
        const tagReqFileInfo own = RangeOf(entry);
        if (vctRfi.size() == first || vctRfi.back().dwFileId != entry.fileid) {
            vctRfi.push_back(own);
            return;
        }
        tagReqFileInfo& last = vctRfi.back();
        if (own.dwLength == 0)
            last.dwLength = 0;
        else if (last.dwLength != 0)
            last.dwLength += own.dwLength;
    });
    return uint32_t(vctRfi.size() - first);
}

bool CAsRvn2Session::IsASPCacheDownloaded(uint32_t dwCacheId, bool bOnlineDownload) const
{
    if (bOnlineDownload)
        return m_ASPDownloadedCacheMap.Find(dwCacheId);
    return m_pASPPlaybackedCacheMap && m_pASPPlaybackedCacheMap->Find(dwCacheId);
}

void CAsRvn2Session::CheckDependingCache(const tagASPDataIndex& entry, ReqFileList& vctRfi, bool bOnlineDownload)
{
    for (uint32_t id : entry.cacheIds)
        if (!IsASPCacheDownloaded(id, bOnlineDownload))
            DownloadASPCache(id, vctRfi, bOnlineDownload);
}

bool CAsRvn2Session::DownloadASPCache(uint32_t dwCacheId, ReqFileList& vctRfi, bool bOnlineDownload)
{
    const tagASPDataIndex* entry = SearchASPDataIndex(dwCacheId);
    if (!entry)
        return false;
    vctRfi.push_back(RangeOf(*entry));
    if (bOnlineDownload)
        m_ASPDownloadedCacheMap.Add(dwCacheId, nullptr);
    else if (m_pASPPlaybackedCacheMap)
        m_pASPPlaybackedCacheMap->Add(dwCacheId, nullptr);
    return true;
}

bool CAsRvn2Session::IsLastDataIndexOfSameFile(uint32_t dwFileId, uint32_t dwIndex) const
{
    const CASPDataIndexPerFile* list = FindDataIndexList(dwFileId);
    return !list || uint64_t(dwIndex) + 1 >= list->GetDataIndexCount();
}

void CAsRvn2Session::Cleanup()
{
    m_vctKeyFrame.clear();
    m_ASPDataIndexMap.Cleanup();
    for (const auto& list : m_vctASPDataIndexPerFile)
        list->Cleanup();
    for (const auto& list : m_vctASPKeyFramePerFile)
        list->Cleanup();
    m_vctASPDataIndexPerFile.clear();
    m_vctASPKeyFramePerFile.clear();
}

}  // namespace appshare
