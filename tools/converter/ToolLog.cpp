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

CProgress::~CProgress()
{
    flush();
}

void CProgress::Show(double done, double total)
{
    const double percent = total > 0 ? done * 100.0 / total : 0.0;
    const int shown = static_cast<int>(std::lround(percent * 100.0));
    if (shown == m_nLast)
        return;
    const bool wholeChanged = m_nLast < 0 || shown / 100 != m_nLast / 100;
    m_nLast = shown;
    char text[48];
    const int n = std::snprintf(text, sizeof(text), "progress %d.%02d%%\r", shown / 100, shown % 100);
    if (n > 0)
        m_strPending.append(text, static_cast<size_t>(n) < sizeof(text) ? static_cast<size_t>(n) : sizeof(text) - 1);
    if (wholeChanged)
        flush();
}

void CProgress::flush()
{
    if (m_strPending.empty())
        return;
    std::fwrite(m_strPending.data(), 1, m_strPending.size(), stderr);
    m_strPending.clear();
}

}  // namespace rvntool
