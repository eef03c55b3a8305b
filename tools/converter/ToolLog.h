// How rvntool reports: located diagnostics and plain lines on standard
// output, the progress of a record loop on standard error.
#pragma once

// "[file:line] message\n"
#define RVN_DIAG(message) rvntool::Diag(__FILE__, __LINE__, message)
// "[file:line]" alone, for the messages that follow it as a line of their own.
#define RVN_LOCATION() rvntool::Location(__FILE__, __LINE__)

namespace rvntool {

void Diag(const char* file, int line, const char* message);
void Location(const char* file, int line);

// "progress %.2f%\r" for a loop that has done part of total; the line is only
// rewritten when its text changes, so long loops do not flood the terminal.
class CProgress
{
public:
    void Show(double done, double total);

private:
    int m_nLast = -1;  // last shown value in hundredths of a per cent
};

}  // namespace rvntool
