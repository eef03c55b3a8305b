// Table of contents of a recording.
#include "player/framework/rvn_toc_info.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace {

// Builds a recording's table of contents: events come in as heads with an extra string, get a
// display text and are kept as single blocks of head plus text, roughly in time order between the
// meeting's begin and end. AddTOCItem drives this through MergeTocInfo, which picks the text
// builder, and CalPos, which picks the place. Text building has side effects, since sharing starts
// and whiteboards are numbered in the order they are met, so the order of calls matters. Once the
// items are in, SetOption followed by ReallocOptionEvents trims the table to a time window, and
// ReallocWbEvents writes the sharing numbers into pause and resume texts. The table also goes to
// and from a data stream, where reading appends to what is held.
constexpr uint32_t kSessMeeting = 100;
constexpr uint32_t kSessAS = 4;
constexpr uint32_t kSessPD = 6;
// Event times are in milliseconds and are divided by this first; the two units below count
// seconds.
constexpr uint32_t SECOND_UNIT = 1000;
constexpr uint32_t MIN_UNIT = 60;
constexpr uint32_t HOUR_UNIT = 3600;

bool IsMeeting(const tagRVNTOCItem* p, uint32_t event)
{
    return p->dwSessionType == kSessMeeting && p->dwEventType == event;
}

// Keeps a built text within the table's text capacity.
uint32_t Bounded(TRVString& out, uint32_t nSize)
{
    if (nSize && out.Len() > nSize - 1)
        out = out.SubString(0, nSize - 2);
    return uint32_t(out.Len());
}

}  // namespace

// The caller owns the block until it is put into the table, and RVNFreeTocItem has to release it.
// Null means no memory.
tagRVNTOCItem* RVNAllocTocItem(const tagRVNTOCItem& head, const char* lpszText, uint32_t dwTextLen)
{
    // The block is zeroed and one byte longer than the text, so the text ends in a zero without
    // one being written.
    uint8_t* block = new (std::nothrow) uint8_t[RVN_TOC_ITEM_HEAD_SIZE + size_t(dwTextLen) + 1]();
    if (!block)
        return nullptr;
    tagRVNTOCItem* item = reinterpret_cast<tagRVNTOCItem*>(block);
    *item = head;
    // The terminator counts as part of the item: a 5-character text adds 6 to the head size.
    item->dwTOCItemSize = RVN_TOC_ITEM_HEAD_SIZE + dwTextLen + 1;
    if (dwTextLen)
        std::memcpy(block + RVN_TOC_ITEM_HEAD_SIZE, lpszText, dwTextLen);
    return item;
}

void RVNFreeTocItem(tagRVNTOCItem* pItem)
{
    delete[] reinterpret_cast<uint8_t*>(pItem);
}

CRVNTocInfo::CRVNTocInfo() : m_pResModule(new CRVNResModule())
{
    // InitHeader reads the base time back before it rebuilds the header, so it must be set first.
    m_tocHeader.dwTOCBaseTime = 0;
    InitHeader();
}

CRVNTocInfo::~CRVNTocInfo()
{
    Cleanup();
    delete m_pResModule;
}

void CRVNTocInfo::InitHeader()
{
    uint32_t base = m_tocHeader.dwTOCBaseTime;
    m_tocHeader = {RVN_TOC_HEADER_SIZE, RVN2_TOC_VERSION, base, 0, 0, RVN_TOC_HEADER_SIZE};
}

// Frees the items and the separately allocated whiteboard ids, and restarts both numberings. The
// base time is cleared before InitHeader, which would otherwise carry it over.
void CRVNTocInfo::Cleanup()
{
    for (size_t i = 0; i < m_TOCItemArray.GetCount(); ++i)
        RVNFreeTocItem(static_cast<tagRVNTOCItem*>(m_TOCItemArray[i]));
    m_TOCItemArray.RemoveAll();
    for (size_t i = 0; i < m_WBIDArray.GetCount(); ++i)
        delete static_cast<uint32_t*>(m_WBIDArray[i]);
    m_WBIDArray.RemoveAll();
    m_tocHeader.dwTOCBaseTime = 0;
    InitHeader();
    m_dwOptionBegin = m_dwOptionEnd = 0;
    m_dwASCount = 0;
    m_bReady = false;
}

tagRVNTOCItem* CRVNTocInfo::GetTocInfoItem(uint32_t nIndex) const
{
    return static_cast<tagRVNTOCItem*>(m_TOCItemArray.Item(nIndex));
}

// Returns the text length; 0 means the session type has no start text, and AddTOCItem then adds no
// item.
uint32_t CRVNTocInfo::GetCCStartString(const tagRVNTOCItem& head, TRVString& out)
{
    uint32_t id = 0;
    switch (head.dwSessionType) {
    case 1: id = 1600; break;
    case 3: id = 1602; break;
    case 4:
        // Building the text is what counts the sharing, so this must run once per start event: the
        // second start gets number 2.
        ++m_dwASCount;
        out.Printf(LoadString(1604), int(m_dwASCount));
        return uint32_t(out.Len());
    case 5: id = IsHybridMeeting() ? 1696 : 1618; break;
    case 8: id = 1608; break;
    case 10: id = 1610; break;
    case 16: id = 1612; break;
    case 20: id = 1616; break;
    case 21: id = 1614; break;
    default: return 0;
    }
    out = LoadString(id);
    return uint32_t(out.Len());
}

// Leaves the sharing count alone, so an end carries the number of the latest start processed
// before it.
uint32_t CRVNTocInfo::GetCCEndString(const tagRVNTOCItem& head, TRVString& out)
{
    uint32_t id = 0;
    switch (head.dwSessionType) {
    case 1: id = 1601; break;
    case 3: id = 1603; break;
    case 4:
        out.Printf(LoadString(1605), int(m_dwASCount));
        return uint32_t(out.Len());
    case 5: id = IsHybridMeeting() ? 1697 : 1619; break;
    case 8: id = 1609; break;
    case 10: id = 1611; break;
    case 16: id = 1613; break;
    case 20: id = 1617; break;
    case 21: id = 1615; break;
    default: return 0;
    }
    out = LoadString(id);
    return uint32_t(out.Len());
}

uint32_t CRVNTocInfo::GetMeetingString(const tagRVNTOCItem& head, TRVString& out)
{
    switch (head.dwEventType) {
    case RVN2_EVENT_MEETING_BEGIN:
        out = LoadString(1598);
        break;
    case RVN2_EVENT_MEETING_END:
        out = LoadString(1599);
        break;
    case RVN2_EVENT_MEETING_PAUSE: {
        // For a pause this field holds its length in milliseconds. 3725000 gives 1 hour, 62 % 60 =
        // 2 minutes and 5000 / 1000 = 5 seconds.
        uint32_t len = head.dwReserved;
        uint32_t hours = (len / 3600000u) % 99u;
        uint32_t minutes = (len / 60000u) % 60u;
        uint32_t seconds = (len % 60000u) / 1000u;
        TRVString duration, part;
        if (hours) {
            part.Printf(LoadString(1265), int(hours));
            duration += part;
        }
        // Minutes appear after hours even when they are 0, so a pause of exactly one hour reads as
        // 1 hour, 0 minutes, 0 seconds. The seconds part is added in every case.
        if (minutes || hours) {
            part.Printf(LoadString(1266), int(minutes));
            duration += part;
        }
        part.Printf(LoadString(1267), int(seconds));
        duration += part;
        out.Printf(LoadString(1698), duration.c_str());
        break;
    }
    default:
        return 0;
    }
    return uint32_t(out.Len());
}

uint32_t CRVNTocInfo::GetASString(const tagRVNTOCItem& head, TRVString& out)
{
    // The sharing number is filled in by ReallocWbEvents once every start
    // is known.
    if (head.dwEventType == EVENT_AS_PAUSE)
        out = LoadString(1640);
    else if (head.dwEventType == EVENT_AS_RESUME)
        out = LoadString(1641);
    else
        return 0;
    return uint32_t(out.Len());
}

// The number is the id's position counted from 1. It holds until Cleanup, as removing items from
// the table leaves the ids in place.
uint32_t CRVNTocInfo::RememberWhiteboard(uint32_t dwID)
{
    // Memory running out throws, for AddTOCItem to answer as its failure:
    // an item given no number would be left out as one without a text.
    std::unique_ptr<uint32_t> id(new uint32_t(dwID));
    // The pointer is released only after Add has succeeded; if Add throws, the unique_ptr still
    // frees the id.
    m_WBIDArray.Add(id.get(), 1);
    id.release();
    return uint32_t(m_WBIDArray.GetCount());
}

// Returns the number RememberWhiteboard gave, or 0 for an id not met so far; real numbers start at
// 1, so the two cannot be confused.
uint32_t CRVNTocInfo::FindWhiteboard(uint32_t dwID) const
{
    for (size_t i = 0; i < m_WBIDArray.GetCount(); ++i) {
        if (*static_cast<uint32_t*>(m_WBIDArray[i]) == dwID)
            return uint32_t(i + 1);
    }
    return 0;
}

uint32_t CRVNTocInfo::GetPDString(const tagRVNTOCItem& head, TRVString& ext, TRVString& out)
{
    uint32_t id = 0;
    // Meant for the whiteboard events, where the extra string is an id; the document events use
    // the string itself and ignore the result.
    ext.ToULong(&id, 10);
    switch (head.dwEventType) {
    case EVENT_PD_OPEN_WB:
    case EVENT_PD_REGISTER_WB: {
        // A whiteboard already numbered gives no text, so opening it again adds no item.
        if (FindWhiteboard(id))
            return 0;
        uint32_t number = RememberWhiteboard(id);
        // Registering reserves the number without putting an item in the table.
        if (head.dwEventType == EVENT_PD_REGISTER_WB || !number)
            return 0;
        out.Printf(LoadString(1630), int(number));
        break;
    }
    case EVENT_PD_CLOSE_WB:
    case EVENT_PD_SHARE_WB: {
        uint32_t number = 0;
        // Closing or sharing a whiteboard not met before numbers it now. Without an id the text
        // shows 0 and nothing is remembered.
        if (!ext.IsEmpty()) {
            number = FindWhiteboard(id);
            if (!number)
                number = RememberWhiteboard(id);
        }
        out.Printf(LoadString(head.dwEventType == EVENT_PD_CLOSE_WB ? 1645 : 1647), int(number));
        break;
    }
    case EVENT_PD_OPEN_PPT:
    case EVENT_PD_OPEN_DOC:
    case EVENT_PD_CLOSE_DOC:
    case EVENT_PD_SHARE_DOC:
    case EVENT_PD_DOC_TEXT: {
        uint32_t fmt = head.dwEventType == EVENT_PD_OPEN_PPT    ? 1631
                       : head.dwEventType == EVENT_PD_OPEN_DOC  ? 1632
                       : head.dwEventType == EVENT_PD_CLOSE_DOC ? 1633
                       : head.dwEventType == EVENT_PD_SHARE_DOC ? 1646
                                                                : 1636;
        if (!ext.IsEmpty())
            out.Printf(LoadString(fmt), ext.c_str());
        else
            out = TRVString(LoadString(fmt)).BeforeLast(':');
        // With no name to show, the text is cut before the format's last colon, which drops the
        // placeholder after it.
        break;
    }
    default:
        return 0;
    }
    return uint32_t(out.Len());
}

// Returns the length of the text, 0 when the event has none, and writes the matching item size
// into the caller's head.
uint32_t CRVNTocInfo::MergeTocInfo(tagRVNTOCItem& head, TRVString& ext, uint32_t nSize, TRVString& out)
{
    out.Empty();
    uint32_t len = 0;
    // The begin and end events are tested before the session type, so a sharing start goes to
    // GetCCStartString and GetASString is left with the other sharing events.
    if (head.dwEventType == RVN2_EVENT_CC_BEGIN)
        len = GetCCStartString(head, out);
    else if (head.dwEventType == RVN2_EVENT_CC_END)
        len = GetCCEndString(head, out);
    else if (head.dwSessionType == kSessMeeting)
        len = GetMeetingString(head, out);
    else if (head.dwSessionType == kSessPD)
        len = GetPDString(head, ext, out);
    else if (head.dwSessionType == kSessAS)
        len = GetASString(head, out);
    if (len)
        len = Bounded(out, nSize);
    head.dwTOCItemSize = len + RVN_TOC_ITEM_HEAD_SIZE + 1;
    return len;
}

// Finds where an item goes so that times keep rising; items with equal times stay in the order
// they were added. With a begin at 0, an item at 1000 and the end at 5000, a new item at 3000 goes
// to index 2, before the end.
uint32_t CRVNTocInfo::CalPos(const tagRVNTOCItem& head) const
{
    uint32_t count = uint32_t(m_TOCItemArray.GetCount());
    for (uint32_t i = 0; i < count; ++i) {
        const tagRVNTOCItem* p = GetTocInfoItem(i);
        // The meeting's begin is skipped even if its time is later, so that nothing is placed in
        // front of it on that account.
        if (p->dwEventTime > head.dwEventTime && !IsMeeting(p, RVN2_EVENT_MEETING_BEGIN))
            return i;
    }
    // Reached when nothing later was found. An event at 6000 after an end at 5000 still goes in
    // front of that end, which stays last.
    for (uint32_t i = count; i-- > 0;) {
        const tagRVNTOCItem* p = GetTocInfoItem(i);
        if (IsMeeting(p, RVN2_EVENT_MEETING_END) && p->dwEventTime <= head.dwEventTime)
            return i;
    }
    return count;
}

// False has two meanings, told apart by pbNoMemory: the event has no text, or memory ran out. The
// caller's head gets its item size either way once the text step has finished. On success the
// table owns the new item, and the head and extra string stay with the caller.
bool CRVNTocInfo::AddTOCItem(tagRVNTOCItem& head, TRVString& ext, bool* pbNoMemory)
{
    if (pbNoMemory)
        *pbNoMemory = false;
    tagRVNTOCItem* item = nullptr;
    try {
        TRVString text;
        uint32_t len = MergeTocInfo(head, ext, RVN_TOC_TEXT_CAPACITY, text);
        if (!len)
            return false;
        item = RVNAllocTocItem(head, text.c_str(), len);
        if (item) {
            uint32_t pos;
            // The meeting's begin and end take the two ends of the table whatever their times;
            // other events go through CalPos.
            if (IsMeeting(item, RVN2_EVENT_MEETING_BEGIN))
                pos = 0;
            else if (IsMeeting(item, RVN2_EVENT_MEETING_END))
                pos = uint32_t(m_TOCItemArray.GetCount());
            else
                pos = CalPos(*item);
            m_TOCItemArray.Insert(item, pos);
        }
    } catch (const std::bad_alloc&) {
        // If Insert threw, the item is still held here and is freed; if the text step threw, the
        // pointer is null and the call does nothing. The header is updated further down, after the
        // array, so it does not count a failed item.
        RVNFreeTocItem(item);
        item = nullptr;
    }
    if (!item) {
        if (pbNoMemory)
            *pbNoMemory = true;
        return false;
    }
    m_tocHeader.dwTOCFileSize += item->dwTOCItemSize;
    ++m_tocHeader.dwTOCItemNum;
    m_bReady = true;
    return true;
}

// Returns 0 when the table has no meeting begin, which makes GetEventGMString measure offsets from
// 0.
uint32_t CRVNTocInfo::GetBeginTime() const
{
    for (size_t i = 0; i < m_TOCItemArray.GetCount(); ++i) {
        const tagRVNTOCItem* p = GetTocInfoItem(uint32_t(i));
        if (IsMeeting(p, RVN2_EVENT_MEETING_BEGIN))
            return p->dwEventTime;
    }
    return 0;
}

uint32_t CRVNTocInfo::GetEndTime() const
{
    for (size_t i = 0; i < m_TOCItemArray.GetCount(); ++i) {
        const tagRVNTOCItem* p = GetTocInfoItem(uint32_t(i));
        if (IsMeeting(p, RVN2_EVENT_MEETING_END))
            return p->dwEventTime;
    }
    return 0;
}

bool CRVNTocInfo::GetEventGMString(uint32_t nIndex, TRVString& out) const
{
    const tagRVNTOCItem* p = GetTocInfoItem(nIndex);
    if (!p)
        return false;
    if (IsMeeting(p, RVN2_EVENT_MEETING_BEGIN) || IsMeeting(p, RVN2_EVENT_MEETING_END)) {
        // The base time is in seconds and the event time in milliseconds, hence the division. The
        // sum is shown as a clock time in the machine's local time zone.
        time_t t = time_t(m_tocHeader.dwTOCBaseTime) + time_t(p->dwEventTime / SECOND_UNIT);
        struct tm local;
        if (!localtime_r(&t, &local))
            return false;
        bool pm = false;
        const int hour = RVNTwelveHour(local.tm_hour, &pm);
        out.Printf(LoadString(pm ? 1642 : 1643), hour, local.tm_min);
        return true;
    }
    uint32_t begin = GetBeginTime();
    // An event before the meeting's begin counts as offset 0 rather than wrapping. With the begin
    // at 2000 and an event at 3727000 the offset is 3725 seconds, shown as 1, 2 and 5.
    uint32_t offset = (p->dwEventTime > begin ? p->dwEventTime - begin : 0) / SECOND_UNIT;
    out.Printf(LoadString(1644), int(offset / HOUR_UNIT), int(offset / MIN_UNIT % MIN_UNIT),
               int(offset % MIN_UNIT));
    return true;
}

// Needs a valid index. The item is taken from its slot before the slot is removed, and freed last
// because its size is still needed.
void CRVNTocInfo::RemoveItemAt(uint32_t nIndex)
{
    tagRVNTOCItem* p = GetTocInfoItem(nIndex);
    m_TOCItemArray.RemoveAt(nIndex, 1);
    m_tocHeader.dwTOCFileSize =
        m_tocHeader.dwTOCFileSize > p->dwTOCItemSize ? m_tocHeader.dwTOCFileSize - p->dwTOCItemSize : 0;
    if (m_tocHeader.dwTOCItemNum)
        --m_tocHeader.dwTOCItemNum;
    RVNFreeTocItem(p);
}

uint32_t CRVNTocInfo::RemoveSessTOC(uint32_t dwSessionType)
{
    uint32_t removed = 0;
    for (uint32_t i = 0; i < m_TOCItemArray.GetCount();) {
        if (GetTocInfoItem(i)->dwSessionType == dwSessionType) {
            // The next item slides into index i, so i is not advanced here; stepping on would skip
            // the second of two neighbours of the same type.
            RemoveItemAt(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

// Like RemoveSessTOC, but both the session type and the event type must match; returns how many
// items went.
uint32_t CRVNTocInfo::RemoveSpecTOCItem(uint32_t dwSessionType, uint32_t dwEventType)
{
    uint32_t removed = 0;
    for (uint32_t i = 0; i < m_TOCItemArray.GetCount();) {
        const tagRVNTOCItem* p = GetTocInfoItem(i);
        if (p->dwSessionType == dwSessionType && p->dwEventType == dwEventType) {
            RemoveItemAt(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

void CRVNTocInfo::SetOption(uint32_t dwBegin, uint32_t dwEnd)
{
    m_dwOptionBegin = dwBegin;
    m_dwOptionEnd = dwEnd;
}

void CRVNTocInfo::GetOption(uint32_t& dwBegin, uint32_t& dwEnd) const
{
    dwBegin = m_dwOptionBegin;
    dwEnd = m_dwOptionEnd;
}

// Fits the table to the window given to SetOption, which must be called first: with both limits
// still 0, ordinary events later than time 0 are removed. The meeting's begin and end are moved to
// the limits instead of being dropped.
void CRVNTocInfo::ReallocOptionEvents()
{
    for (uint32_t i = 0; i < m_TOCItemArray.GetCount();) {
        tagRVNTOCItem* p = GetTocInfoItem(i);
        if (!p || p->dwTOCItemSize < RVN_TOC_ITEM_HEAD_SIZE)
            break;
        if (IsMeeting(p, RVN2_EVENT_MEETING_BEGIN)) {
            p->dwEventTime = m_dwOptionBegin;
        } else if (IsMeeting(p, RVN2_EVENT_MEETING_END)) {
            // Both limits belong to the window: for 1000 to 5000, an event at 5000 stays and one
            // at 5001 goes.
            p->dwEventTime = m_dwOptionEnd;
        } else if (p->dwEventTime < m_dwOptionBegin || p->dwEventTime > m_dwOptionEnd) {
            RemoveItemAt(i);
            continue;
        }
        ++i;
    }
}

// Walks the table in its present order and gives each sharing pause or resume the number of the
// last start before it. This waits until the items are in place, because a start added later can
// land in front of a pause already held. The text is built afresh from the format string, so
// running it again is harmless.
void CRVNTocInfo::ReallocWbEvents()
{
    m_dwASCount = 0;
    for (uint32_t i = 0; i < m_TOCItemArray.GetCount(); ++i) {
        tagRVNTOCItem* p = GetTocInfoItem(i);
        if (!p || p->dwTOCItemSize < RVN_TOC_ITEM_HEAD_SIZE)
            break;
        if (p->dwSessionType != kSessAS)
            continue;
        if (p->dwEventType == RVN2_EVENT_CC_BEGIN) {
            ++m_dwASCount;
            continue;
        }
        if (p->dwEventType != EVENT_AS_PAUSE && p->dwEventType != EVENT_AS_RESUME)
            continue;
        TRVString text;
        text.Printf(LoadString(p->dwEventType == EVENT_AS_PAUSE ? 1640 : 1641), int(m_dwASCount));
        // The new text may be longer than the old one and the block cannot grow, so a new item
        // replaces the old. Without memory the old item stays with its unnumbered text.
        tagRVNTOCItem* renamed = RVNAllocTocItem(*p, text.c_str(), uint32_t(text.Len()));
        if (!renamed)
            continue;
        // The header keeps its size; a reader counts the items it reads.
        m_TOCItemArray[i] = renamed;
        // Freed after the slot points to the new item, so the table does not hold a dead pointer.
        RVNFreeTocItem(p);
    }
}

// Decides whether an item is listed; the default view is the narrower one. Sharing pauses,
// whiteboard and document opens and closes, meeting pauses and the other session types are hidden
// there.
bool CRVNTocInfo::NeedShow(const tagRVNTOCItem* pItem, bool bDefaultView) const
{
    if (!pItem)
        return false;
    uint32_t e = pItem->dwEventType;
    switch (pItem->dwSessionType) {
    case kSessAS:
        if (e == 0 || e == 1)
            return true;
        return (e == EVENT_AS_PAUSE || e == EVENT_AS_RESUME) && !bDefaultView;
    case kSessPD:
        if (e == EVENT_PD_SHARE_DOC || e == EVENT_PD_DOC_TEXT || e == EVENT_PD_SHARE_WB)
            return true;
        // The range test relies on the numeric order of the event constants: any value between the
        // two ends is shown in the full view.
        return ((e >= EVENT_PD_OPEN_WB && e <= EVENT_PD_CLOSE_DOC) || e == EVENT_PD_CLOSE_WB) && !bDefaultView;
    case kSessMeeting:
        if (e == RVN2_EVENT_MEETING_BEGIN || e == RVN2_EVENT_MEETING_END)
            return true;
        return !bDefaultView;
    default:
        return (e == 0 || e == 1) && !bDefaultView;
    }
}

// The header is written before the count is compared, so on false the stream may already hold part
// of the table.
bool CRVNTocInfo::SerializeTo(TRVDataStream& stream) const
{
    if (!stream.IsOk())
        return false;
    const tagRVNTOCHeader& h = m_tocHeader;
    stream << h.dwTOCFileSize << h.dwTOCVersion << h.dwTOCBaseTime << h.dwHybridFlag << h.dwTOCItemNum
           << h.dwHeadOffset;
    // A reader relies on the count to know how many items follow, so a table whose array disagrees
    // with it is refused.
    if (m_TOCItemArray.GetCount() != h.dwTOCItemNum)
        return false;
    if (h.dwTOCFileSize == RVN_TOC_HEADER_SIZE)
        return stream.IsOk();
    for (uint32_t i = 0; i < h.dwTOCItemNum; ++i) {
        const tagRVNTOCItem* p = GetTocInfoItem(i);
        if (!p || p->dwTOCItemSize < RVN_TOC_ITEM_HEAD_SIZE)
            return false;
        stream << p->dwTOCItemSize << p->dwEventTime << p->dwSessionType << p->dwEventType << p->dwUnicode
               << p->dwReserved;
        // The length includes the text's terminator, as the item size does.
        stream.Write8(TocItemText(p), p->dwTOCItemSize - RVN_TOC_ITEM_HEAD_SIZE);
    }
    return stream.IsOk();
}

// Reads into a separate array first; a short or malformed stream frees those items and leaves the
// held table as it was.
bool CRVNTocInfo::SerializeFrom(TRVDataStream& stream)
{
    tagRVNTOCHeader h;
    stream >> h.dwTOCFileSize >> h.dwTOCVersion >> h.dwTOCBaseTime >> h.dwHybridFlag >> h.dwTOCItemNum >>
        h.dwHeadOffset;
    // The count is checked against the bytes left, at one head per item, so a huge count is
    // refused before any allocation.
    if (!stream.IsOk() || h.dwTOCItemNum > stream.GetRemaining() / RVN_TOC_ITEM_HEAD_SIZE)
        return false;
    TRVPtrArr read;
    bool ok = true;
    for (uint32_t i = 0; i < h.dwTOCItemNum && ok; ++i) {
        tagRVNTOCItem head;
        stream >> head.dwTOCItemSize >> head.dwEventTime >> head.dwSessionType >> head.dwEventType >>
            head.dwUnicode >> head.dwReserved;
        // Wraps when the size is below the head size; the test that follows rejects that case
        // before the length is used.
        uint32_t textLen = head.dwTOCItemSize - RVN_TOC_ITEM_HEAD_SIZE;
        if (!stream.IsOk() || head.dwTOCItemSize < RVN_TOC_ITEM_HEAD_SIZE || textLen > stream.GetRemaining()) {
            ok = false;
            break;
        }
        // The text keeps a terminating zero of its own whatever the bytes hold.
        uint8_t* block = new (std::nothrow) uint8_t[size_t(head.dwTOCItemSize) + 1]();
        if (!block) {
            ok = false;
            break;
        }
        tagRVNTOCItem* item = reinterpret_cast<tagRVNTOCItem*>(block);
        *item = head;
        stream.Read8(block + RVN_TOC_ITEM_HEAD_SIZE, textLen);
        read.Add(item, 1);
        ok = stream.IsOk();
    }
    if (!ok) {
        for (size_t i = 0; i < read.GetCount(); ++i)
            RVNFreeTocItem(static_cast<tagRVNTOCItem*>(read[i]));
        return false;
    }
    // The held size must be taken before the header is replaced. The version, base time and hybrid
    // flag then come from the stream, while size and count are worked out again from the held and
    // the read items.
    uint32_t heldSize = m_tocHeader.dwTOCFileSize - RVN_TOC_HEADER_SIZE;
    uint32_t heldCount = uint32_t(m_TOCItemArray.GetCount());
    m_tocHeader = h;
    m_tocHeader.dwTOCFileSize = RVN_TOC_HEADER_SIZE + heldSize;
    for (size_t i = 0; i < read.GetCount(); ++i) {
        // Items read go to the end in stream order, without CalPos, and the table owns them from
        // here.
        m_TOCItemArray.Add(read[i], 1);
        m_tocHeader.dwTOCFileSize += static_cast<tagRVNTOCItem*>(read[i])->dwTOCItemSize;
    }
    m_tocHeader.dwTOCItemNum = heldCount + uint32_t(read.GetCount());
    m_bReady = true;
    return true;
}
