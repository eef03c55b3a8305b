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
    // 72-byte header is passed over. Key records and records too short for their
    // event are passed over; a length that runs past the bytes or is below
    // the head ends the walk. Returns the number of points taken.
    uint32_t Append(uint32_t dwFileId, const uint8_t* pData, uint32_t dwLen);
    void Clear() { m_files.clear(); }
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
    // Points per file, ordered by file id; within a file in time order.
    std::map<uint32_t, std::vector<Point>> m_files;
};
