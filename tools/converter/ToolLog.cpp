// rvntool's located diagnostics and progress line.
#include "tools/converter/ToolLog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace rvntool {

namespace {

const char* BaseName(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

}  // namespace

void Diag(const char* file, int line, const char* message)
{
    std::printf("[%s:%d] %s\n", BaseName(file), line, message);
}

void Location(const char* file, int line)
{
    std::printf("[%s:%d]", BaseName(file), line);
}

void CProgress::Show(double done, double total)
{
    const double percent = total > 0 ? done * 100.0 / total : 0.0;
    const int shown = static_cast<int>(std::lround(percent * 100.0));
    if (shown == m_nLast)
        return;
    m_nLast = shown;
    std::fprintf(stderr, "progress %.2f%%\r", percent);
}

}  // namespace rvntool
