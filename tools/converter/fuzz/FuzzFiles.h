// Files for the converter's fuzz targets: the input as a file the readers
// can open by name (kept in memory), a private directory for side files
// and outputs, and a quiet standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rvn_fuzz {

// A name under which the bytes can be opened; valid until the next call.
std::string InputFile(const uint8_t* data, size_t size);
// A private directory, made once per process.
const std::string& WorkDir();
// Sends the readers' messages to /dev/null (once per process).
void QuietStdout();
// Removes everything in dir.
void EmptyDir(const std::string& dir);

}  // namespace rvn_fuzz
