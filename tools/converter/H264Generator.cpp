// Mode g: reads the span list and writes a filler pair per span.
#include "tools/converter/H264Generator.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "tools/converter/FilePtr.h"
#include "tools/converter/SVSGenerator.h"
#include "tools/converter/TextNumber.h"
#include "tools/converter/ToolLog.h"

namespace {

constexpr int kSpanLineMax = 1024;  // 1023 characters and the terminator

}  // namespace

void H264Generator::SetArgs(const char* sample, const char* confFile, const char* prefix)
{
    // A null argument becomes an empty string, because building a std::string from a null pointer
    // is undefined.
    m_strSample = sample ? sample : "";
    m_strConfFile = confFile ? confFile : "";
    m_strPrefix = prefix ? prefix : "";
}

int H264Generator::init()
{
    return 0;
}

int H264Generator::start()
{
    return Generate();
}

// The list is opened before the sample's state is looked at, so an unreadable list gives -1
// whatever the sample is. Skipped lines only warn and leave the status alone: a list with no valid
// span returns RVN_EXIT_OK even when the sample is unusable.
int H264Generator::Generate()
{
    SVSGenerator generator(m_strSample.c_str());
    generator.SetOutputPrefix(m_strPrefix.c_str());
    std::string why;
    rvntool::CFilePtr list = rvntool::OpenInputFile(m_strConfFile, &why);
    if (!list) {
        rvntool::FailLine("span list " + m_strConfFile + " cannot be opened: " + why + ".");
        return -1;
    }
    struct stat info;
    // The size serves only the progress display, so a failed fstat gives 0 and the run goes on.
    const double listSize = fstat(fileno(list.get()), &info) == 0 ? static_cast<double>(info.st_size) : 0.0;
    double listRead = 0;
    rvntool::CProgress progress;
    char line[kSpanLineMax];
    int spans = 0;
    int lines = 0;
    int failed = 0;
    // A line longer than the buffer comes in pieces, each read as a line.
    while (std::fgets(line, sizeof(line), list.get())) {
        // Counted before the line end is trimmed, so that the sum can reach the file's size in
        // bytes.
        listRead += static_cast<double>(std::strlen(line));
        progress.Show(listRead, listSize);
        // Blank lines count too, which keeps the numbers in the warnings in step with the file.
        ++lines;
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos)
            continue;
        const auto skip = [&](const std::string& why) {
            rvntool::Warn("span list " + m_strConfFile + ", line " + std::to_string(lines) + " \"" + text +
                          "\": " + why + "; skipped.");
        };
        bool beginRead = false;
        const DWORD begin = rvntool::ReadUint32(line, nullptr, &beginRead);
        // Only a space separates the times, not a tab: in "1000 2500" the pointer lands on the
        // space and the end is read from "2500".
        const char* blank = std::strchr(line, ' ');
        if (!beginRead || !blank) {
            skip(!beginRead ? "no begin time (a number of milliseconds) at its start"
                            : "no blank between its begin and end times");
            continue;
        }
        bool endRead = false;
        const DWORD end = rvntool::ReadUint32(blank + 1, nullptr, &endRead);
        if (!endRead) {
            skip("no end time (a number of milliseconds) after the blank");
            continue;
        }
        // Equal times are refused as well: "500 500" is skipped, so the generator gets only spans
        // longer than zero.
        if (begin >= end) {
            skip("its begin is not before its end");
            continue;
        }
        // Counted before the sample is checked, since the test after the loop needs to know that a
        // valid span was asked for. With an unusable sample the loop still reads on and warns of
        // bad lines.
        ++spans;
        // The generator reported each pair it could not write; the run
        // stops at the first.
        if (generator.IsLoaded() && !generator.Generate(begin, end)) {
            ++failed;
            break;
        }
    }
    // Spans asked for and not written are a failure, not an empty success.
    if (spans > 0 && !generator.IsLoaded()) {
        rvntool::FailLine("filler sample " + m_strSample + " is not usable (" + generator.LoadFailure() +
                          "): no filler is written.");
        return RVN_EXIT_FAILED;
    }
    return failed > 0 ? RVN_EXIT_OUTPUT : RVN_EXIT_OK;
}
