// Reads the module trace back through the base runtime's trace reader.
#include "appshare/common/tests/ViewerTestSupport.h"

#include "base/OXTrace.h"
#include "base/tests/OXTestSupport.h"

#include <sstream>

namespace appshare {
namespace test {

namespace {

// Takes two digits per byte, so "4a" gives "J"; a single digit left at the end is dropped.
// std::stoi throws on a pair that does not start with a hex digit.
std::string FromHex(const std::string& hex)
{
    std::string s;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        s += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return s;
}

}  // namespace

std::vector<std::string> TraceFileTexts(const std::string& name)
{
    const std::string path = std::string(CTraceObj2::GetTraceDir()) + "/" + name;
    const std::string command = "python3 " + OXTestScript("trace_reader.py") + " " + path + " --key " +
                                kOXTestKeyHex + " --iv " + kOXTestIvHex + " --every 1";
    std::string out;
    std::vector<std::string> texts;
    // A failed reader run gives the same empty list as a trace without texts.
    if (OXTestRun(command, &out) != 0)
        return texts;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag, pid, sec, ms, len, module, text;
        fields >> tag;
        if (tag != "R")
            continue;
        // A line that ends before the text field is skipped, so indexes into the result count only
        // the texts that were read.
        if (fields >> pid >> sec >> ms >> len >> module >> text)
            texts.push_back(FromHex(text));
    }
    return texts;
}

std::vector<std::string> ModuleTraceTexts()
{
    return TraceFileTexts("rvn2as.log");
}

std::vector<std::string> ModuleTraceTextsSince(size_t from)
{
    std::vector<std::string> texts = ModuleTraceTexts();
    // This check also keeps begin() + from within the vector. With 5 texts and from 3, the texts
    // at 3 and 4 remain.
    if (texts.size() <= from)
        return {};
    texts.erase(texts.begin(), texts.begin() + long(from));
    return texts;
}

bool ModuleTraceHas(const std::string& needle, size_t from)
{
    const std::vector<std::string> texts = ModuleTraceTexts();
    // When from is at or past the end the loop does not run and the answer is false.
    for (size_t i = from; i < texts.size(); ++i)
        if (texts[i].find(needle) != std::string::npos)
            return true;
    return false;
}

}  // namespace test
}  // namespace appshare
