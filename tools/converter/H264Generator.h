// Mode g: one filler pair for each span of a span list.
#pragma once

#include <string>

#include "tools/converter/DataHandler.h"

// The span list holds one span a line: begin and end in milliseconds,
// separated by one blank.
class H264Generator : public IDataHandler
{
public:
    H264Generator() = default;

    void SetArgs(const char* sample, const char* confFile, const char* prefix);
    int init() override;
    // 0; -1 when the span list cannot be opened; 1 when it asks for spans and
    // the sample is not usable; RVN_EXIT_OUTPUT when a pair could not be
    // written.
    int start() override;
    int Generate();

private:
    std::string m_strSample;
    std::string m_strConfFile;
    std::string m_strPrefix;
};
