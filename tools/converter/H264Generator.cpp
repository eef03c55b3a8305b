// Mode g: reads the span list and writes a filler pair per span.
#include "tools/converter/H264Generator.h"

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
    if (!generator.IsLoaded())
        std::printf("filler sample %s is not usable: no filler is written.\n", m_strSample.c_str());

    char line[kSpanLineMax];
    int spans = 0;
    int failed = 0;
    while (std::fgets(line, sizeof(line), list.get())) {
        const DWORD begin = rvntool::ReadUint32(line);
        const char* blank = std::strchr(line, ' ');
        if (!blank)
            continue;
        const DWORD end = rvntool::ReadUint32(blank + 1);
        if (begin >= end)
            continue;
        ++spans;
        // The generator reported each pair it could not write.
        if (generator.IsLoaded() && !generator.Generate(begin, end))
            ++failed;
    }
    // Spans asked for and not written are a failure, not an empty success.
    if (spans > 0 && !generator.IsLoaded()) {
        rvntool::NoteFailure("filler sample " + m_strSample + " is not usable (" + generator.LoadFailure() +
                             "): no filler is written.");
        return RVN_EXIT_FAILED;
    }
    return failed > 0 ? RVN_EXIT_OUTPUT : RVN_EXIT_OK;
}
