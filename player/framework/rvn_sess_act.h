// Session activity of a recording: per session type the intervals in which
// it was active, and its serialised form (init-data blob 5002).
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVPtrArr.h"
#include "platform/trvbase/TRVStream.h"

constexpr uint32_t RVN_SA_HEADER_SIZE = 24;
constexpr uint32_t RVN_SA_ITEM_HEAD_SIZE = 12;

struct tagRVNSessActHeader {
    uint32_t dwSessActSize;
    uint32_t dwBaseTime;
    uint32_t dwMeetStart;
    uint32_t dwMeetEnd;
    uint32_t dwSessActItemNum;
    uint32_t dwHeadOffset;
};

// The head of an item; its payload of u32 words follows it in the same
// allocation (SessActPayload).
struct tagRVNSessActItem {
    uint32_t dwSessActItemSize;
    uint32_t dwSessionType;
    uint32_t dwReserved;
};

inline const uint8_t* SessActPayload(const tagRVNSessActItem* pItem)
{
    return reinterpret_cast<const uint8_t*>(pItem + 1);
}

class CRVNSessAct {
public:
    CRVNSessAct();
    virtual ~CRVNSessAct();
    CRVNSessAct(const CRVNSessAct&) = delete;
    CRVNSessAct& operator=(const CRVNSessAct&) = delete;

    void InitHeader();
    void Cleanup();
    void GetSessActMeetTime(uint32_t& dwBase, uint32_t& dwStart, uint32_t& dwEnd) const;
    void SetMeetTime(uint32_t dwBase, uint32_t dwStart, uint32_t dwEnd);
    uint32_t GetSessActItemCount() const { return m_SessActHeader.dwSessActItemNum; }
    const tagRVNSessActHeader& GetHeader() const { return m_SessActHeader; }
    tagRVNSessActItem* GetSessActItem(uint32_t nIndex) const;
    tagRVNSessActItem* GetSpecSAItem(uint32_t dwSessionType) const;
    bool IsReady() const { return m_bReady; }

    // Sets pHead's size to dwLength + 12 and appends a copy of head and
    // payload; refuses a null head or payload, a zero length or a head whose
    // size is below 12.
    bool AddSessActItem(tagRVNSessActItem* pHead, uint32_t dwLength, const uint8_t* pPayload);
    // pNewItem is a whole item (head and payload, its size in its first word).
    bool ReplaceSpecSAItem(uint32_t dwSessionType, const tagRVNSessActItem* pNewItem);
    bool RemoveSpecSAItem(uint32_t dwSessionType);

    bool SerializeTo(TRVDataStream& stream) const;
    // Appends the items read; unchanged when the bytes are not a whole table.
    bool SerializeFrom(TRVDataStream& stream);

private:
    int FindType(uint32_t dwSessionType) const;
    void RemoveAt(uint32_t nIndex);

    tagRVNSessActHeader m_SessActHeader;
    TRVPtrArr m_SessActItemArray;
    bool m_bReady = false;
};
