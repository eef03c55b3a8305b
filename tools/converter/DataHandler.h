// The two contracts between rvntool's entry, its recording readers and its
// modes: the handler a mode runs, and the consumer of data-file records.
#pragma once

#include "toolkit/CmDef.h"

// Exit statuses of rvntool. Besides 0 and 1 the modes return -1 (status
// 255) when their session handler cannot be set up (the video engine or one
// of its modules does not start).
enum
{
    RVN_EXIT_OK = 0,
    // Usage error, no handler, an input file that cannot be opened, a data
    // pass that fails, or a set-up failure of the modes that report it so.
    RVN_EXIT_FAILED = 1,
    // The index file holds no usable key description, or the key deciphers
    // (almost) none of the recording's payloads.
    RVN_EXIT_NO_KEY = 2,
    // No picture: the statistics pass found none, or the output pass wrote
    // no frame from the payloads it gave the transcoder.
    RVN_EXIT_NO_PICTURE = 3,
    // An output file could not be created or written.
    RVN_EXIT_OUTPUT = 4,
    RVN_EXIT_SETUP = -1,
};

// One mode's work: init prepares it (0 when ready), start runs it and gives
// the process exit status.
class IDataHandler
{
public:
    virtual int init() = 0;
    virtual int start() = 0;
    virtual ~IDataHandler() = default;
};

// Asks the split-mode data reader to start the next split file.
constexpr DWORD kSessionSplitHere = static_cast<DWORD>(-1000);

// Asks the data reader to stop reading: the handler met a failure it
// reports itself (an output it cannot write), and the rest is not worth
// reading.
constexpr DWORD kSessionStop = static_cast<DWORD>(-1001);

// Takes the data-file records in file order. consume returns the bytes it
// used of the payload, kSessionSplitHere or kSessionStop.
class ISessionHandler
{
public:
    virtual DWORD consume(WORD type, DWORD timestamp, BYTE* data, DWORD length) = 0;
    virtual ~ISessionHandler() = default;
};
