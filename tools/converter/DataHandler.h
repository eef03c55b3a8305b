// The two contracts between rvntool's entry, its recording readers and its
// modes: the handler a mode runs, and the consumer of data-file records.
#pragma once

#include "toolkit/CmDef.h"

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

// Takes the data-file records in file order. consume returns the bytes it
// used of the payload, or kSessionSplitHere.
class ISessionHandler
{
public:
    virtual DWORD consume(WORD type, DWORD timestamp, BYTE* data, DWORD length) = 0;
    virtual ~ISessionHandler() = default;
};
