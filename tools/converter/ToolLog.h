// How rvntool reports: located diagnostics and plain lines on standard
// output, the progress of a record loop on standard error.
#pragma once

#include <string>

// "[file:line] message\n"
#define RVN_DIAG(message) rvntool::Diag(__FILE__, __LINE__, message)
// "[file:line]" alone, for the messages that follow it as a line of their own.
#define RVN_LOCATION() rvntool::Location(__FILE__, __LINE__)

namespace rvntool {

void Diag(const char* file, int line, const char* message);
void Location(const char* file, int line);

// "progress %.2f%\r" for a loop that has done part of total. The line is
// only rewritten when its figure changes, and the rewrites are written out
// together at each whole per cent and when the loop ends, so that a long loop
// makes about a hundred writes to the unbuffered standard error, not one per
// figure.
class CProgress
{
public:
    CProgress() = default;
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void Show(double done, double total);

private:
    void flush();

    int m_nLast = -1;  // last shown value in hundredths of a per cent
    std::string m_strPending;
};

}  // namespace rvntool
