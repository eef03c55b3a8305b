// Table of contents of a recording: one item per listed event with its
// display text, in time order, and its serialised form (init-data blob 5001).
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVPtrArr.h"
#include "platform/trvbase/TRVStream.h"
#include "platform/trvbase/TRVString.h"
#include "player/framework/rvn_unix_res.h"

constexpr uint32_t RVN2_TOC_VERSION = 16;
constexpr uint32_t RVN_TOC_HEADER_SIZE = 24;
constexpr uint32_t RVN_TOC_ITEM_HEAD_SIZE = 24;
constexpr uint32_t RVN_TOC_TEXT_CAPACITY = 1024;

enum {
    RVN2_EVENT_CC_BEGIN = 0,
    RVN2_EVENT_CC_END = 1,
    RVN2_EVENT_MEETING_BEGIN = 256,
    RVN2_EVENT_MEETING_PAUSE = 257,
    RVN2_EVENT_MEETING_RESUME = 258,
    RVN2_EVENT_MEETING_END = 259,
    EVENT_AS_KEYFRAME = 16,
    EVENT_AS_PAUSE = 17,
    EVENT_AS_RESUME = 18,
    EVENT_AS_PLAYER_KEYFRAME = 19,
    EVENT_AS_DATA_INDEX = 20,
    EVENT_AS_SESSION_BEGIN = 21,
    EVENT_AS_SESSION_END = 22,
    EVENT_AS_CACHE = 23,
    EVENT_AS_VERSION = 24,
    EVENT_PD_OPEN_WB = 16,
    EVENT_PD_OPEN_PPT = 17,
    EVENT_PD_OPEN_DOC = 18,
    EVENT_PD_CLOSE_DOC = 19,
    EVENT_PD_SHARE_DOC = 20,
    EVENT_PD_DOC_TEXT = 23,
    EVENT_PD_CLOSE_WB = 32,
    EVENT_PD_SHARE_WB = 33,
    EVENT_PD_REGISTER_WB = 159,
};

struct tagRVNTOCHeader {
    uint32_t dwTOCFileSize;
    uint32_t dwTOCVersion;
    uint32_t dwTOCBaseTime;
    uint32_t dwHybridFlag;
    uint32_t dwTOCItemNum;
    uint32_t dwHeadOffset;
};

// The head of an item; its text and terminating zero follow it in the same
// allocation (TocItemText).
struct tagRVNTOCItem {
    uint32_t dwTOCItemSize;
    uint32_t dwEventTime;
    uint32_t dwSessionType;
    uint32_t dwEventType;
    uint32_t dwUnicode;
    uint32_t dwReserved;
};

inline const char* TocItemText(const tagRVNTOCItem* pItem)
{
    return reinterpret_cast<const char*>(pItem + 1);
}

class CRVNTocInfo {
public:
    CRVNTocInfo();
    virtual ~CRVNTocInfo();
    CRVNTocInfo(const CRVNTocInfo&) = delete;
    CRVNTocInfo& operator=(const CRVNTocInfo&) = delete;

    void InitHeader();
    void Cleanup();
    void SetTOCBaseTime(uint32_t dwTime) { m_tocHeader.dwTOCBaseTime = dwTime; }
    uint32_t GetTOCBaseTime() const { return m_tocHeader.dwTOCBaseTime; }
    uint32_t GetTocInfoVersion() const { return m_tocHeader.dwTOCVersion; }
    uint32_t GetTocInfoItemCount() const { return m_tocHeader.dwTOCItemNum; }
    const tagRVNTOCHeader& GetHeader() const { return m_tocHeader; }
    tagRVNTOCItem* GetTocInfoItem(uint32_t nIndex) const;
    bool IsReady() const { return m_bReady; }

    // Builds the item's text from its event and ext (document name or
    // whiteboard id) and inserts it; false when the event has no text, or
    // when memory ran out (then *pbNoMemory is set, the table unchanged).
    bool AddTOCItem(tagRVNTOCItem& head, TRVString& ext, bool* pbNoMemory = nullptr);
    // The text into out (at most nSize - 1 characters); sets the head's
    // size to the length plus 25 and returns the length.
    uint32_t MergeTocInfo(tagRVNTOCItem& head, TRVString& ext, uint32_t nSize, TRVString& out);
    uint32_t GetCCStartString(const tagRVNTOCItem& head, TRVString& out);
    uint32_t GetCCEndString(const tagRVNTOCItem& head, TRVString& out);
    uint32_t GetMeetingString(const tagRVNTOCItem& head, TRVString& out);
    uint32_t GetASString(const tagRVNTOCItem& head, TRVString& out);
    uint32_t GetPDString(const tagRVNTOCItem& head, TRVString& ext, TRVString& out);

    bool GetEventGMString(uint32_t nIndex, TRVString& out) const;
    uint32_t GetBeginTime() const;
    // Event time of the meeting-end item, 0 when there is none.
    uint32_t GetEndTime() const;
    uint32_t CalPos(const tagRVNTOCItem& head) const;

    uint32_t RemoveSessTOC(uint32_t dwSessionType);
    uint32_t RemoveSpecTOCItem(uint32_t dwSessionType, uint32_t dwEventType);
    uint32_t FindWhiteboard(uint32_t dwID) const;

    void SetOption(uint32_t dwBegin, uint32_t dwEnd);
    void GetOption(uint32_t& dwBegin, uint32_t& dwEnd) const;
    void ReallocOptionEvents();
    void SetEventEnd() { ReallocWbEvents(); }
    void ReallocWbEvents();

    bool IsHybridMeeting() const { return m_tocHeader.dwHybridFlag == 1; }
    void SetHybridFlag() { m_tocHeader.dwHybridFlag = 1; }
    bool NeedShow(const tagRVNTOCItem* pItem, bool bDefaultView) const;

    bool SerializeTo(TRVDataStream& stream) const;
    // Appends the items read; the table is unchanged when the bytes are not
    // a whole table.
    bool SerializeFrom(TRVDataStream& stream);

private:
    void RemoveItemAt(uint32_t nIndex);
    uint32_t RememberWhiteboard(uint32_t dwID);

    tagRVNTOCHeader m_tocHeader;
    TRVPtrArr m_TOCItemArray;
    bool m_bReady = false;
    uint32_t m_dwASCount = 0;
    CRVNResModule* m_pResModule;
    TRVPtrArr m_WBIDArray;
    uint32_t m_dwOptionBegin = 0;
    uint32_t m_dwOptionEnd = 0;
};

// Allocation of an item with its text (shared with the engine's builders).
tagRVNTOCItem* RVNAllocTocItem(const tagRVNTOCItem& head, const char* lpszText, uint32_t dwTextLen);
void RVNFreeTocItem(tagRVNTOCItem* pItem);
