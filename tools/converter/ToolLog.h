// How rvntool reports: located diagnostics and plain lines on standard
// output, the progress of a record loop on standard error, and the one line
// on standard error that names why a run failed.
#pragma once

#include <cstdint>
#include <string>

// "[file:line] message\n"
#define RVN_DIAG(message) rvntool::Diag(__FILE__, __LINE__, message)
// The same, and the message noted as the cause of the run's failure.
#define RVN_FAIL(message) rvntool::FailDiag(__FILE__, __LINE__, message)
// "[file:line]" alone, for the messages that follow it as a line of their own.
#define RVN_LOCATION() rvntool::Location(__FILE__, __LINE__)

namespace rvntool {

void Diag(const char* file, int line, const char* message);
void Location(const char* file, int line);
void FailDiag(const char* file, int line, const std::string& message);
// A plain line on standard output, noted as the cause of the run's failure.
void FailLine(const std::string& text);

// Notes why the run fails. The first cause noted is the one said: what goes
// wrong after a failure is most often its consequence.
void NoteFailure(const std::string& cause);
// The cause noted first; empty while there is none.
const std::string& NotedFailure();
// A warning that does not fail the run: a line on standard output now, and
// one on standard error when the run ends well (the first 200 different
// ones).
void Warn(const std::string& text);
// Damage a run played around that happens packet by packet is summed up,
// not told one line at a time: each kind (a file, what it lost, why) becomes
// one warning when the run ends, "<file>: <count> <what> <from A ms to B
// ms | at A ms>: <why>", the span running from the earliest time noted to
// the latest. one and many name what was lost ("record", "records"); why
// reads the same after one and many ("could not be deciphered; left out").
void NoteLoss(const std::string& file, const char* one, const char* many, const std::string& why, uint32_t timeMs,
              uint64_t count = 1);
// The same for a count its caller keeps (one that may go down again): the
// kind's count and span become these; a count of 0 says nothing.
void SetLoss(const std::string& file, const char* one, const char* many, const std::string& why, uint64_t count,
             uint32_t firstMs, uint32_t lastMs);
// The recording time the losses name of a time with the pause time before
// it left out (as the outputs' times are).
inline uint32_t RecordedTime(uint32_t time, uint32_t paused)
{
    return time > 0xFFFFFFFFu - paused ? 0xFFFFFFFFu : time + paused;
}
// Says on standard error how a run that ended with status went: for a
// failure one line with its cause (or the status when none was noted), for a
// success a line per warning, the summed losses last.
void ReportEnd(int status);

// "progress %.2f%\r" for a loop that has done part of total, each rewriting
// the one before on a terminal: written at every step for a record loop,
// otherwise when the whole per cent changes (and the last figure when the
// loop ends), about a hundred lines a loop.
class CProgress
{
public:
    explicit CProgress(bool bEveryStep = false) : m_bEveryStep(bEveryStep) {}
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void Show(double done, double total);

private:
    void write(int shown);

    bool m_bEveryStep;
    int m_nLast = -1;     // last figure given, in hundredths of a per cent
    int m_nWritten = -1;  // last figure written
};

}  // namespace rvntool
