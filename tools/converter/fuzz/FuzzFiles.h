// Files for the converter's fuzz targets: the input as a file the readers
// can open by name (kept in memory), a private directory for side files
// and outputs, and a quiet standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rvn_fuzz {

// A name under which the bytes can be opened; valid until the next call.
std::string InputFile(const uint8_t* data, size_t size);
// A private directory, made once per process and removed as it ends.
const std::string& WorkDir();
// Sends the readers' messages to /dev/null (once per process).
void QuietStdout();
// Sends what the code under test writes through the stdio stream stderr
// (the converter's progress and end lines) to /dev/null. The fuzzer and the
// sanitizers write to descriptor 2 themselves, so their reports still show.
void QuietStderr();
// Removes everything in dir.
void EmptyDir(const std::string& dir);
// Writes bytes as the file path (replacing it).
void WriteFile(const std::string& path, const std::string& bytes);
// The input as count parts: each but the last a little-endian 32-bit length
// and that many bytes (cut at the input's end), the last the rest.
std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t count);

}  // namespace rvn_fuzz
