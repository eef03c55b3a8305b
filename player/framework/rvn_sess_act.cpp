// Session activity of a recording.
#include "player/framework/rvn_sess_act.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// Keeps a table of session-activity items, each a single heap block holding a head and its
// payload, and moves that table to and from a data stream. The pointer array owns the blocks, so
// each path that drops an item also frees it. The header runs alongside the array: its item count
// matches the array's, and its size is the 24 header bytes plus the sizes of the items. Adding,
// replacing and removing adjust both together, and SerializeTo refuses to write items once the two
// counts differ. Look-ups by session type are linear and stop at the first match.
tagRVNSessActItem* AllocItem(const tagRVNSessActItem& head, const uint8_t* pPayload, uint32_t dwLength)
{
    // The trailing parentheses zero the block, so an item made without a payload holds zeros until
    // its bytes are filled in.
    uint8_t* block = new (std::nothrow) uint8_t[RVN_SA_ITEM_HEAD_SIZE + size_t(dwLength)]();
    if (!block)
        return nullptr;
    tagRVNSessActItem* item = reinterpret_cast<tagRVNSessActItem*>(block);
    *item = head;
    // The size counts head and payload, whatever the head passed in said: 8 payload bytes give 20.
    item->dwSessActItemSize = RVN_SA_ITEM_HEAD_SIZE + dwLength;
    if (dwLength && pPayload)
        std::memcpy(block + RVN_SA_ITEM_HEAD_SIZE, pPayload, dwLength);
    return item;
}

void FreeItem(tagRVNSessActItem* p)
{
    // The block was allocated as a uint8_t array and has to be deleted as one; a null pointer does
    // nothing.
    delete[] reinterpret_cast<uint8_t*>(p);
}

}  // namespace

CRVNSessAct::CRVNSessAct()
{
    // InitHeader carries the base time over, so it needs a value before the first call.
    m_SessActHeader.dwBaseTime = 0;
    InitHeader();
}

CRVNSessAct::~CRVNSessAct()
{
    Cleanup();
}

void CRVNSessAct::InitHeader()
{
    uint32_t base = m_SessActHeader.dwBaseTime;
    m_SessActHeader = {RVN_SA_HEADER_SIZE, base, 0, 0, 0, RVN_SA_HEADER_SIZE};
}

// The base time outlives this call, while the meeting start and end go back to 0. Item pointers
// handed out earlier dangle afterwards.
void CRVNSessAct::Cleanup()
{
    for (size_t i = 0; i < m_SessActItemArray.GetCount(); ++i)
        FreeItem(static_cast<tagRVNSessActItem*>(m_SessActItemArray[i]));
    m_SessActItemArray.RemoveAll();
    InitHeader();
    m_bReady = false;
}

void CRVNSessAct::GetSessActMeetTime(uint32_t& dwBase, uint32_t& dwStart, uint32_t& dwEnd) const
{
    dwBase = m_SessActHeader.dwBaseTime;
    dwStart = m_SessActHeader.dwMeetStart;
    dwEnd = m_SessActHeader.dwMeetEnd;
}

void CRVNSessAct::SetMeetTime(uint32_t dwBase, uint32_t dwStart, uint32_t dwEnd)
{
    m_SessActHeader.dwBaseTime = dwBase;
    m_SessActHeader.dwMeetStart = dwStart;
    m_SessActHeader.dwMeetEnd = dwEnd;
}

tagRVNSessActItem* CRVNSessAct::GetSessActItem(uint32_t nIndex) const
{
    return static_cast<tagRVNSessActItem*>(m_SessActItemArray.Item(nIndex));
}

int CRVNSessAct::FindType(uint32_t dwSessionType) const
{
    for (size_t i = 0; i < m_SessActItemArray.GetCount(); ++i) {
        const tagRVNSessActItem* p = GetSessActItem(uint32_t(i));
        if (!p)
            break;
        if (p->dwSessionType == dwSessionType)
            return int(i);
    }
    return -1;
}

// The item still belongs to the table; the pointer dies when that item is replaced or removed, or
// on Cleanup.
tagRVNSessActItem* CRVNSessAct::GetSpecSAItem(uint32_t dwSessionType) const
{
    int i = FindType(dwSessionType);
    return i < 0 ? nullptr : GetSessActItem(uint32_t(i));
}

bool CRVNSessAct::AddSessActItem(tagRVNSessActItem* pHead, uint32_t dwLength, const uint8_t* pPayload)
{
    // The upper limit on dwLength keeps head plus payload within 32 bits.
    if (!pHead || !pPayload || dwLength == 0 || pHead->dwSessActItemSize < RVN_SA_ITEM_HEAD_SIZE ||
        dwLength > UINT32_MAX - RVN_SA_ITEM_HEAD_SIZE)
        return false;
    // The caller's head is changed here even if the allocation below then fails.
    pHead->dwSessActItemSize = dwLength + RVN_SA_ITEM_HEAD_SIZE;
    tagRVNSessActItem* item = AllocItem(*pHead, pPayload, dwLength);
    if (!item)
        return false;
    try {
        m_SessActItemArray.Add(item, 1);
    } catch (const std::bad_alloc&) {
        // The array did not take the item, so it is freed here. The header is not touched yet and
        // still fits the array.
        FreeItem(item);
        return false;
    }
    m_SessActHeader.dwSessActSize += item->dwSessActItemSize;
    ++m_SessActHeader.dwSessActItemNum;
    m_bReady = true;
    return true;
}

// Needs a valid index: the item is read without a null check. It is freed last, as its size is
// still needed for the header.
void CRVNSessAct::RemoveAt(uint32_t nIndex)
{
    tagRVNSessActItem* p = GetSessActItem(nIndex);
    m_SessActItemArray.RemoveAt(nIndex, 1);
    uint32_t size = p->dwSessActItemSize;
    m_SessActHeader.dwSessActSize = m_SessActHeader.dwSessActSize > size ? m_SessActHeader.dwSessActSize - size : 0;
    if (m_SessActHeader.dwSessActItemNum)
        --m_SessActHeader.dwSessActItemNum;
    FreeItem(p);
}

// False covers three outcomes: no item of that type, the old item removed with nothing in its
// place, or no memory for the copy.
bool CRVNSessAct::ReplaceSpecSAItem(uint32_t dwSessionType, const tagRVNSessActItem* pNewItem)
{
    int i = FindType(dwSessionType);
    if (i < 0)
        return false;
    // No new item (or one shorter than its head): the old one goes all the
    // same.
    if (!pNewItem || pNewItem->dwSessActItemSize < RVN_SA_ITEM_HEAD_SIZE) {
        RemoveAt(uint32_t(i));
        return false;
    }
    // The copy is made first: a copy that cannot be made leaves the table
    // as it was.
    tagRVNSessActItem* item =
        AllocItem(*pNewItem, SessActPayload(pNewItem), pNewItem->dwSessActItemSize - RVN_SA_ITEM_HEAD_SIZE);
    if (!item)
        return false;
    // The new item takes the old one's index. With a total of 48, swapping a 24-byte item for one
    // of 32 gives 48 - 24 + 32 = 56.
    RemoveAt(uint32_t(i));
    m_SessActItemArray.Insert(item, uint32_t(i));
    m_SessActHeader.dwSessActSize += item->dwSessActItemSize;
    ++m_SessActHeader.dwSessActItemNum;
    return true;
}

bool CRVNSessAct::RemoveSpecSAItem(uint32_t dwSessionType)
{
    int i = FindType(dwSessionType);
    if (i < 0)
        return false;
    RemoveAt(uint32_t(i));
    return true;
}

// The header goes out before the items are checked, so a false result can leave part of a table in
// the stream.
bool CRVNSessAct::SerializeTo(TRVDataStream& stream) const
{
    if (!stream.IsOk())
        return false;
    const tagRVNSessActHeader& h = m_SessActHeader;
    stream << h.dwSessActSize << h.dwBaseTime << h.dwMeetStart << h.dwMeetEnd << h.dwSessActItemNum
           << h.dwHeadOffset;
    if (m_SessActItemArray.GetCount() != h.dwSessActItemNum)
        return false;
    for (uint32_t i = 0; i < h.dwSessActItemNum; ++i) {
        const tagRVNSessActItem* p = GetSessActItem(i);
        if (!p || p->dwSessActItemSize < RVN_SA_ITEM_HEAD_SIZE)
            return false;
        stream << p->dwSessActItemSize << p->dwSessionType << p->dwReserved;
        stream.Write8(SessActPayload(p), p->dwSessActItemSize - RVN_SA_ITEM_HEAD_SIZE);
    }
    return stream.IsOk();
}

bool CRVNSessAct::SerializeFrom(TRVDataStream& stream)
{
    tagRVNSessActHeader h;
    stream >> h.dwSessActSize >> h.dwBaseTime >> h.dwMeetStart >> h.dwMeetEnd >> h.dwSessActItemNum >>
        h.dwHeadOffset;
    // An item takes at least 12 bytes, which bounds the count before anything is allocated: with
    // 30 bytes left, a count of 3 is refused.
    if (!stream.IsOk() || h.dwSessActItemNum > stream.GetRemaining() / RVN_SA_ITEM_HEAD_SIZE)
        return false;
    TRVPtrArr read;
    bool ok = true;
    for (uint32_t i = 0; i < h.dwSessActItemNum; ++i) {
        tagRVNSessActItem head;
        stream >> head.dwSessActItemSize >> head.dwSessionType >> head.dwReserved;
        // A size below 12 wraps to a huge length here; the size test on the next line rejects it
        // before the length is used.
        uint32_t len = head.dwSessActItemSize - RVN_SA_ITEM_HEAD_SIZE;
        if (!stream.IsOk() || head.dwSessActItemSize < RVN_SA_ITEM_HEAD_SIZE || len > stream.GetRemaining()) {
            ok = false;
            break;
        }
        tagRVNSessActItem* item = AllocItem(head, nullptr, len);
        if (!item) {
            ok = false;
            break;
        }
        stream.Read8(reinterpret_cast<uint8_t*>(item) + RVN_SA_ITEM_HEAD_SIZE, len);
        try {
            read.Add(item, 1);
        } catch (const std::bad_alloc&) {
            FreeItem(item);
            ok = false;
            break;
        }
        // The item is already in the read array, so the failure branch below frees it with the
        // others.
        if (!stream.IsOk()) {
            ok = false;
            break;
        }
    }
    // The items held and those read go together in a new array: one that
    // cannot be had leaves the table as it was.
    TRVPtrArr all;
    if (ok) {
        try {
            all = m_SessActItemArray;
            for (size_t i = 0; i < read.GetCount(); ++i)
                all.Add(read[i], 1);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        for (size_t i = 0; i < read.GetCount(); ++i)
            FreeItem(static_cast<tagRVNSessActItem*>(read[i]));
        return false;
    }
    // Taken before the header is overwritten. With 24 bytes of items held and two items of 20
    // read, the new total is 24 + 24 + 40 = 88. The size and count in the stream's header are not
    // kept, but its times replace the held ones.
    uint32_t heldSize = m_SessActHeader.dwSessActSize - RVN_SA_HEADER_SIZE;
    uint32_t heldCount = uint32_t(m_SessActItemArray.GetCount());
    m_SessActHeader = h;
    m_SessActHeader.dwSessActSize = RVN_SA_HEADER_SIZE + heldSize;
    for (size_t i = 0; i < read.GetCount(); ++i)
        m_SessActHeader.dwSessActSize += static_cast<tagRVNSessActItem*>(read[i])->dwSessActItemSize;
    // Ownership of the items read passes to the table here; nothing in the read array is freed on
    // this path.
    m_SessActItemArray = std::move(all);
    m_SessActHeader.dwSessActItemNum = heldCount + uint32_t(read.GetCount());
    m_bReady = true;
    return true;
}
