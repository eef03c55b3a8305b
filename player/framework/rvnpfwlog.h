// The framework's trace log "rvn2.log" (module "Pfw"), its log hooks, and
// the converter's progress text on standard output.
#pragma once

#include <cstdint>

// Formats with GLib's printf rules and writes the text at level 1
// ("Information"); a null format writes nothing and raises GLib's
// precondition warning.
void RVNPFWLOG(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A log hook of the engine and UI controls that records nothing.
void RVNLog(const char* lpszFilter, uint32_t dwLevel, const char* format, ...);

// The converter's progress text is written over itself with "\r" and no
// newline: RVNProgressTextOpened marks it open (after writing it), and
// RVNEndProgressText writes the one "\n" that closes an open text and
// nothing otherwise. Every other standard-output line calls it first, so
// that it starts on a line of its own; the run's end calls it too.
void RVNProgressTextOpened();
void RVNEndProgressText();
