// The camera index of a recording as the video panel keeps it: the plain
// points of each index file (a frame's first record: its time and its offset
// in the data file), and the byte ranges of the data files that a window of
// recording time needs.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "player/engine/rvn_pse_pdu.h"

class CRvnVidIndex
{
public:
    struct Point
    {
        uint32_t dwTime;
        uint32_t dwOffset;
    };

    // The first key record of the index: its event (18, or 20 for the form
    // with an IV) and the key description it carries.
    struct Key
    {
        uint8_t byEvent = 0;
        std::vector<uint8_t> description;
    };

    // The ranges of one window and the recording times they cover.
    struct Request
    {
        std::vector<ReqFileInfo> entries;
        uint32_t dwRealStart = 0;
        uint32_t dwRealEnd = 0;
    };

    // Walks the records of one index file (little-endian: record length,
    // data offset, flag, time, then the tag with its event at byte 18) and
    // keeps its plain points; a point whose offset lies in the data file's
    // 72-byte header is passed over. The first key record's description is
    // kept; records too short for their event are passed over; a length
    // that runs past the bytes or is below the head ends the walk. Returns
    // the number of points taken.
    uint32_t Append(uint32_t dwFileId, const uint8_t* pData, uint32_t dwLen);
    void Clear()
    {
        m_files.clear();
        m_key = Key();
    }
    // False when no key record of version 2 or 4 carried a description.
    bool GetKey(Key& out) const;
    bool IsEmpty() const { return m_files.empty(); }
    size_t GetPointCount() const;

    // The data ranges for [dwStart, dwEnd]: from the point that covers
    // dwStart (the first point when dwStart lies before it) up to the first
    // point after dwEnd, which bounds the last range (else it runs to the end
    // of its file). Data files after the first are read from their 72-byte
    // header on. dwMeetingEnd ends a window that runs to the end of the
    // recording. False when no point lies at or before dwEnd.
    bool GetRequest(uint32_t dwStart, uint32_t dwEnd, uint32_t dwMeetingEnd, Request& out) const;

private:
    // A key record's description: a 32-bit length after the event byte,
    // then the description itself.
    void TakeKey(const uint8_t* record, uint32_t length);

    // Points per file, ordered by file id; within a file in time order.
    std::map<uint32_t, std::vector<Point>> m_files;
    Key m_key;
};
