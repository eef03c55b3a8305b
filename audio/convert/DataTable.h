// The converter's queues of recorded data blocks: the caller's data
// indications are copied in at the back (or at their time's place) and the
// conversion loop takes them from the front.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"

// One queued block. The player's file provider has an address record of
// the same name, and the player links both: this one has a namespace of its
// own, and the converter's code names it DataInfo.
namespace rvnaudconv {

struct tagDataInfo
{
    char* data;     // the table's own copy of the block
    int dataLen;    // bytes in data, at least 1
    DWORD type;     // the caller's kind of block (0 VoIP data, 1 telephone frames)
    DWORD timeStamp; // the block's time, ms
};

// A copy of one queued block for its reader: the bytes, their count and the
// block's session (the kind the player's audio module queues it under). The
// reader frees the bytes with delete[], then the record with delete.
struct tagRvnData
{
    unsigned char* data; // null when length is 0
    int32_t length;
    DWORD sessionId;
};

} // namespace rvnaudconv

typedef rvnaudconv::tagDataInfo DataInfo;
typedef rvnaudconv::tagRvnData RVN_DATA;

class CAudioRVNDataTable
{
public:
    CAudioRVNDataTable() = default;
    virtual ~CAudioRVNDataTable();

    CAudioRVNDataTable(const CAudioRVNDataTable&) = delete;
    CAudioRVNDataTable& operator=(const CAudioRVNDataTable&) = delete;

    // Queues a copy of dataLen bytes; 0 when dataLen < 1, data is null or
    // no memory was had (nothing is queued then).
    BOOL Append(void* data, int dataLen, DWORD type, DWORD timestamp);
    BOOL Append(void* data, int dataLen, DWORD type) { return Append(data, dataLen, type, 0); }
    // The same, queued behind every block of its time or earlier and ahead of
    // the later ones: blocks read from several files, or out of order, still
    // leave in time order. A table is filled one way or the other (a block
    // appended counts as one of the time of the block ahead of it). Its
    // cost grows with the logarithm of the blocks queued, not with those of
    // a later time: the sessions of a meeting are read one after another, a
    // window at a time, so each session's blocks go in behind the later
    // ones of every session before it.
    BOOL InsertByTime(void* data, int dataLen, DWORD type, DWORD timestamp);

    // The front block, kept by the table until RemoveFirst; null when empty.
    DataInfo* First();
    // A copy of the front block taken under the table's lock, for a reader
    // on another thread than the one that empties the table; false when
    // the table is empty or no memory was had.
    BOOL CopyFirst(std::vector<unsigned char>& data, DWORD& type, DWORD& timeStamp);
    // The same as a new record the caller owns (see RVN_DATA), its session
    // the block's type; null when the table is empty or no memory was had.
    RVN_DATA* CopyFirst();
    BOOL IsEmpty();
    int Size();
    void RemoveFirst();
    void RemoveAll();

private:
    BOOL Queue(void* data, int dataLen, DWORD type, DWORD timestamp, bool byTime);
    // Both forms of CopyFirst: copy run on the front block under the
    // table's lock; false when the table is empty or copy fails.
    template <class Copy>
    bool CopyFront(Copy&& copy);

    // Ordered by the time each block was queued at; blocks of one time in
    // the order they came (a multimap keeps equal keys so). Nodes stay where
    // they are, so First's pointer holds until its block is removed.
    std::multimap<DWORD, DataInfo> m_buffer;
    CCmMutexThreadRecursive m_tableMutex;
};
