// The framework's trace log "rvn2.log" (module "Pfw") and its log hooks.
#pragma once

#include <cstdint>

// Formats with GLib's printf rules and writes the text at level 1
// ("Information"); a null format writes nothing and raises GLib's
// precondition warning.
void RVNPFWLOG(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A log hook of the engine and UI controls that records nothing.
void RVNLog(const char* lpszFilter, uint32_t dwLevel, const char* format, ...);
