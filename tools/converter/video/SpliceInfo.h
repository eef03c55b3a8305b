// What the video modes share about one conversion split across several runs
// of the tool: the run's number, its byte slice of the data file, and the
// empty flag files through which the runs tell each other where they begin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/CmDef.h"

class RawDataReader;

namespace rvntool {

// The directory part of an output prefix (everything before its last "/"),
// or "." when the prefix has none.
std::string PrefixDir(const char* prefix);

// An environment variable read as a decimal integer; 0 when unset.
int32_t EnvNumber(const char* name);

// SPLICE_NUM, this run's number (1-based), and TOTAL_SPLICE, the number of
// runs; both 0 when unset.
int32_t SpliceNum();
int32_t SpliceTotal();

// This run's number and the number of runs, read from the environment once
// when a handler sets up a pass rather than for every record.
struct CSpliceRun
{
    int32_t n = 0;
    int32_t total = 0;

    static CSpliceRun FromEnv() { return CSpliceRun{SpliceNum(), SpliceTotal()}; }
    // Whether this run is one of a conversion split across several runs.
    bool Splits() const { return total >= 2 && n >= 1 && n <= total; }
};

// Milliseconds between two looks for the other runs' flag files (the
// setting RVNTOOL_SPLICE_POLL_MS, default 1000, at most 60000).
uint32_t SplicePollMs();

enum class SpliceSlice
{
    None,     // no splicing: the record is this run's
    Earlier,  // the record lies in an earlier run's slice
    Own,      // the record lies in this run's slice (the last run takes the rest)
    Beyond,   // the record lies past this run's slice
};

// Where the record that ends at file offset pos lies, for run n of total over
// a data file of size bytes.
SpliceSlice ClassifySplice(int64_t size, int64_t pos, int32_t n, int32_t total);

// Whether the record the reader just read lies outside splicing, in an
// earlier run's slice or in this run's own: then skip tells whether this run
// leaves it out. False for a record beyond this run's slice, where the other
// runs' flag files decide.
bool SpliceDecidedBySlice(const RawDataReader* reader, const CSpliceRun& run, bool& skip);

// The times of the flag files "<flag>-<time>" in dir, sorted ascending; the
// time is the decimal number after the name's last "-" (0 without digits).
// False, with times emptied, when the directory cannot be read.
bool ListFlagTimes(const std::string& dir, const char* flag, std::vector<DWORD>& times);

// The splice test of a handler whose runs leave flag files named flag beside
// prefix: true when this run must leave out the record at recording time t
// that the reader just read. Beyond this run's slice it waits (polling the
// flag files into times) until every run has left its flag, and gives up for
// good (gaveUp) after about three minutes; then the record is this run's
// unless the next run's output begins at or before t. Before it waits it
// calls beforeWaiting (when set): the others wait for this run's flag too,
// which the run writes with its first frame out.
bool SpliceCheckSkip(const RawDataReader* reader, const CSpliceRun& run, const std::string& prefix, const char* flag,
                     DWORD t, std::vector<DWORD>& times, bool& gaveUp,
                     const std::function<void()>& beforeWaiting = std::function<void()>());

}  // namespace rvntool
