// Helpers of the viewer tests: the texts of the module trace, read back by
// the base runtime's trace reader (which deciphers them with openssl).
#pragma once

#include <string>
#include <vector>

namespace appshare {
namespace test {

// Every text recorded so far in the trace file of that name (in the trace
// directory): "oxlog.log" holds the assertions.
std::vector<std::string> TraceFileTexts(const std::string& name);
// Every text recorded in "rvn2as.log" so far.
std::vector<std::string> ModuleTraceTexts();
// The texts recorded after the first `from` (a count ModuleTraceTexts gave
// earlier); none when the trace holds no more than that.
std::vector<std::string> ModuleTraceTextsSince(size_t from);
// Whether some text of the module trace since `from` texts contains needle.
bool ModuleTraceHas(const std::string& needle, size_t from = 0);

}  // namespace test
}  // namespace appshare
