// rvntool's located diagnostics and progress line.
#include "tools/converter/ToolLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rvntool {

namespace {

const char* BaseName(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

std::string& FailureCause()
{
    static std::string s_cause;
    return s_cause;
}

// A recording damaged all through is not told stretch by stretch for ever.
constexpr size_t kMaxWarnings = 200;

std::vector<std::string>& Warnings()
{
    static std::vector<std::string> s_warnings;
    return s_warnings;
}

size_t& WarningsNotKept()
{
    static size_t s_count = 0;
    return s_count;
}

struct CLoss
{
    std::string file;
    std::string one;
    std::string many;
    std::string why;
    uint64_t count;
    uint32_t first;
    uint32_t last;
};

// In the order each kind was first met.
std::vector<CLoss>& Losses()
{
    static std::vector<CLoss> s_losses;
    return s_losses;
}

std::string LossLine(const CLoss& loss)
{
    std::string span = loss.first == loss.last
                           ? "at " + std::to_string(loss.first) + " ms"
                           : "from " + std::to_string(loss.first) + " ms to " + std::to_string(loss.last) + " ms";
    return loss.file + ": " + std::to_string(loss.count) + " " + (loss.count == 1 ? loss.one : loss.many) + " " +
           span + ": " + loss.why;
}

CLoss& LossOf(const std::string& file, const char* one, const char* many, const std::string& why)
{
    for (CLoss& loss : Losses()) {
        if (loss.file == file && loss.one == one && loss.why == why)
            return loss;
    }
    Losses().push_back(CLoss{file, one, many, why, 0, 0, 0});
    return Losses().back();
}

}  // namespace

void NoteFailure(const std::string& cause)
{
    if (FailureCause().empty())
        FailureCause() = cause;
}

const std::string& NotedFailure()
{
    return FailureCause();
}

void Warn(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    if (std::find(Warnings().begin(), Warnings().end(), text) != Warnings().end())
        return;
    if (Warnings().size() < kMaxWarnings)
        Warnings().push_back(text);
    else
        ++WarningsNotKept();
}


void NoteLoss(const std::string& file, const char* one, const char* many, const std::string& why, uint32_t timeMs,
              uint64_t count)
{
    if (count == 0)
        return;
    CLoss& loss = LossOf(file, one, many, why);
    loss.first = loss.count == 0 ? timeMs : std::min(loss.first, timeMs);
    loss.last = loss.count == 0 ? timeMs : std::max(loss.last, timeMs);
    loss.count += count;
}

void SetLoss(const std::string& file, const char* one, const char* many, const std::string& why, uint64_t count,
             uint32_t firstMs, uint32_t lastMs)
{
    CLoss& loss = LossOf(file, one, many, why);
    loss.count = count;
    loss.first = firstMs;
    loss.last = lastMs;
}

void ReportEnd(int status)
{
    // The summed losses join the warnings now that their counts are whole.
    for (const CLoss& loss : Losses()) {
        if (loss.count > 0)
            Warn(LossLine(loss) + ".");
    }
    Losses().clear();
    std::fflush(stdout);
    if (status == 0) {
        for (const std::string& warning : Warnings())
            std::fprintf(stderr, "rvntool: %s\n", warning.c_str());
        if (WarningsNotKept() > 0)
            std::fprintf(stderr, "rvntool: %zu more warnings (on standard output)\n", WarningsNotKept());
        return;
    }
    if (FailureCause().empty())
        std::fprintf(stderr, "rvntool: failed with status %d\n", status & 0xFF);
    else
        std::fprintf(stderr, "rvntool: %s\n", FailureCause().c_str());
}

void Diag(const char* file, int line, const char* message)
{
    std::printf("[%s:%d] %s\n", BaseName(file), line, message);
}

void Location(const char* file, int line)
{
    std::printf("[%s:%d]", BaseName(file), line);
}

void FailDiag(const char* file, int line, const std::string& message)
{
    Diag(file, line, message.c_str());
    NoteFailure(message);
}

void FailLine(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    NoteFailure(text);
}

CProgress::~CProgress()
{
    // The loop's last figure, when it was not written yet.
    if (m_nLast >= 0 && m_nLast != m_nWritten)
        write(m_nLast);
}

void CProgress::Show(double done, double total)
{
    const double percent = total > 0 ? done * 100.0 / total : 0.0;
    const int shown = static_cast<int>(std::lround(percent * 100.0));
    if (m_bEveryStep) {
        m_nLast = shown;
        write(shown);
        return;
    }
    if (shown == m_nLast)
        return;
    m_nLast = shown;
    if (m_nWritten < 0 || shown / 100 != m_nWritten / 100)
        write(shown);
}

void CProgress::write(int shown)
{
    m_nWritten = shown;
    char text[48];
    const int n = std::snprintf(text, sizeof(text), "progress %d.%02d%%\r", shown / 100, shown % 100);
    if (n > 0)
        std::fwrite(text, 1, static_cast<size_t>(n) < sizeof(text) ? static_cast<size_t>(n) : sizeof(text) - 1,
                    stderr);
}

}  // namespace rvntool
