// What mode a hands the recorded-audio converter of a VoIP index file, read
// a record at a time: its key descriptions and meeting user records as they
// stand, and its points thinned to about one a second. The converter plans
// the windows from the points (each window of the tool spans a second), and
// the tool reads every session in file order whatever the plan says, so the
// points in between change nothing but the memory: neither the tool nor the
// converter holds a long recording's index.
#pragma once

#include <string>
#include <vector>

#include "toolkit/CmDef.h"

namespace rvntool {

// Points closer to the last one kept than this are left out.
constexpr DWORD kVoipIndexPointSpacingMs = 1000;

// What ReadVoipIndex found.
struct CVoipIndexDigest
{
    // The index records after the file's 72-byte header, for
    // IRVNAudioConvert::OnInitIndexVoIP.
    std::vector<BYTE> block;
    // Records read, and points among them kept.
    DWORD records = 0;
    DWORD keptPoints = 0;
    // The data offset and time of the first record that names one past the
    // data file's header (offset -1 without one).
    int64_t firstOffset = -1;
    DWORD firstTime = 0;
};

// Reads the index file at path. The first point, every point a second or
// more after the last one kept, and the file's last point are kept, in time
// order (a point earlier than one kept is left out); after the first point
// later than untilMs (the recording's length) no more points are. The walk
// ends where the converter's own would: at a record shorter than its head
// or one that runs past the end of the file. 0, or 1 with a line (noted as
// the run's failure) when the file cannot be opened, is not a regular file
// or cannot be read. Without withKeys, key descriptions count as points only:
// the converter takes the first key of the indexes it holds, so once one
// has given it a key the others' key records are only memory.
int ReadVoipIndex(const std::string& path, DWORD untilMs, bool withKeys, CVoipIndexDigest& digest);

}  // namespace rvntool
