// The layout the text trace files share: a 32-byte first line holding the
// decimal offset at which the next text goes, the text, and a marker after
// the newest line. These helpers open, lock and keep that header.
#pragma once

#include <cstdio>

constexpr long kTraceTextHeaderSize = 32;
extern const char kTraceTextMarker[];

// Opens (creating it owner-only) a regular file for reading and writing,
// never through a symbolic link; null when that cannot be done.
FILE* TraceTextOpen(const char* path);
// Takes (waiting, retried after interruptions) or releases an exclusive
// lock on the whole file, for writers in other processes.
void TraceTextLock(FILE* file, bool lock);
// The offset in the header; a damaged header gives the header's size.
long TraceTextReadOffset(FILE* file);
// Rewrites the header: the offset left-aligned in 31 characters and "\n".
void TraceTextWriteOffset(FILE* file, long offset);
