// An owned stdio file that closes itself, and the one way the tool opens
// the files it reads and writes: inputs only when they are regular files,
// outputs never over an input, through a link or over a file that was there
// before the run until the run has ended well.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rvntool {

struct CFileCloser
{
    void operator()(FILE* fp) const { std::fclose(fp); }
};

using CFilePtr = std::unique_ptr<FILE, CFileCloser>;

// Opens an input of the run for reading. It is opened without blocking (a
// FIFO would wait for a writer for ever) and taken only when it is a regular
// file. Null when it cannot be opened, with errno set and why naming the
// reason ("No such file or directory", "not a regular file (a FIFO)"). A file
// that exists and is not a regular file is also recorded (InputRefusal), so
// that the run ends with status 1 however optional the file was. The file is
// remembered as an input of the run.
CFilePtr OpenInputFile(const std::string& path, std::string* why = nullptr);
// Names a file the run will read before anything is written, so that no
// output is opened over it even before it is opened itself.
void DeclareInput(const std::string& path);
// Whether name is (or would be, once created) one of the run's inputs: the
// same path, or an existing file with the same device and inode; input
// receives the input's name.
bool IsRunInput(const std::string& name, std::string* input = nullptr);
// True when name, as a path, is one of the run's inputs.
bool IsNamedInput(const std::string& name);
// The first input that existed but was not a regular file, said as the cause
// of a failure; empty when there was none.
const std::string& InputRefusal();
// Whether an output was refused because it would have written over an input.
bool OutputClashedWithInput();

// What an output's name is to the run.
enum class COutputKind
{
    // A finished output's name: a file there from an earlier run takes the
    // new bytes when the run ends well.
    Final,
    // Made only when nothing stands at the name (errno EEXIST then): an
    // earlier run's file is kept.
    OnlyWhenAbsent,
    // A name the output is known by while it is written, never one it is
    // left under: it takes its finished name through MoveOutput.
    Working,
    // A file that tells that the run's other outputs are there (a flag
    // file): as Final, but it takes its name only when the run ends well,
    // after all of them have theirs.
    Flag,
};

// Opens an output file for writing, never through a symbolic link planted
// at its name and never over one of the run's inputs (errno EEXIST, noted as
// the run's failure). Its bytes go to a file of the run's own beside the
// name (".rvntool-<pid>-<run>-<n>.part", which the folder's lock pairs with
// the name), which takes the name only
// when it is whole: when CloseOutput has written it out and flushed it to
// disk, or, where an earlier run's file stands at the name, when the run
// ends well (CommitOutputs), so that a run that fails or is killed leaves
// that file as it was. Null, with errno telling why, when it cannot be
// opened: the caller reports it with the name.
CFilePtr OpenOutputFile(const std::string& name, COutputKind kind = COutputKind::Final);

// The files OpenOutputFile created for this run are remembered under the
// names they are known by: a run that fails removes them (DiscardOutputs),
// so that a file named like a finished output always comes from a run that
// finished. MoveOutput gives one its finished name (false, with errno, when
// the name cannot be taken or is an input) and RemoveOutput deletes one;
// both keep the record in step. Neither touches a file the run did not
// create.
bool MoveOutput(const std::string& from, const std::string& to);
void RemoveOutput(const std::string& name);
// Removes every file the run created; the names removed.
std::vector<std::string> DiscardOutputs();
// Puts every output that has not its name yet in its place (each flushed to
// disk, renamed, its folder flushed): those that wait beside an earlier
// run's files, those closed without CloseOutput, and the flags. They take
// their names in an order a reader can trust, each step on disk before the
// next: the indexes and the side files, then the streams (".avc"), then
// the flags. The names that could
// not be (each with the reason), which stay as they were.
std::vector<std::string> CommitOutputs();
// Ends the run's hold on its output folders (below): called once its
// outputs are in place or gone.
void ReleaseRunLocks();

// Writes to an output. The first write or close that fails (a full disk)
// is the run's failure, named with its own errno ("writing x_0.avc failed:
// No space left on device"); from then on OutputsFailed() holds, the data
// reader stops and the run ends with status 4 without writing more. False
// when this write failed or an earlier one had. onShortWrite, when given,
// is told the bytes written and asked for before the failure is reported.
bool WriteOutput(FILE* fp, const void* data, size_t size, const std::string& name,
                 void (*onShortWrite)(size_t written, size_t size) = nullptr);
bool PrintOutput(FILE* fp, const std::string& name, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Closes the output (its buffer written out first); false as above.
bool CloseOutput(CFilePtr& fp, const std::string& name);
// Notes that what was to be done with the output name failed with error
// (what: "writing", "creating", ...), once for the run.
void OutputFailed(const std::string& what, const std::string& name, int error);
// An output the run cannot write, said in line as it stands: the run's
// outputs have failed, as with OutputFailed.
void OutputRefused(const std::string& line);
// Why path cannot be made when it is too long, in bytes: "name <path> is
// ..." past the limit of its folder's file system, or "path <path> is ..."
// past the system's; empty when both fit.
std::string NameTooLong(const std::string& path);
bool OutputsFailed();
// Whether the cause the run will name is a failed output (status 4).
bool OutputFailureFirst();
// Why an output could not be created, written or renamed, for error.
std::string OutputErrorText(int error);

// Before any work: the folder the outputs go to (the part of prefix before
// its last "/", "." without one) must be a folder the run may write in, and
// no name there that the run may write (isOutput) may be taken by a symbolic
// link or by anything but a regular file. False, with the cause noted, when
// one does not hold. What a run of the tool that is no longer alive left
// there (its files beside outputs of this mode, and its lock) is removed,
// and one line on standard error says so: a run holds a lock on a file of
// its own in the folder ("rvntool-<pid>-<run>.lock") for as long as its
// files are there, so a file whose run's lock is gone or free is a dead
// run's, and one whose lock is held is a live run's and is left alone.
// A run that looks at its folder twice (mode m, before its output's name is
// known) removes nothing the first time (removeDeadRuns false).
// shortestName, the shortest name that a run of the mode that converts
// anything writes there, must fit the folder's file system (its names'
// limit named otherwise); the run's own working files have short names
// (".rvntool-<pid>-<run>-<n>.part") that fit wherever the output's does.
bool CheckOutputFolder(const std::string& prefix, const std::function<bool(const std::string&)>& isOutput,
                       const std::string& shortestName, bool removeDeadRuns = true);

// A stopped run leaves nothing it made: SIGINT, SIGTERM, SIGHUP and SIGPIPE
// remove every file the run created (by the names they have on disk, which
// never include a file that was there before), say so in one line on
// standard error naming the signal, and end the process by that signal (a
// shell's status 128 + its number). A write past the file size limit fails
// with EFBIG ("File too large") like any failed write rather than ending
// the process by SIGXFSZ. Installed by main before the run; from then on
// the run also holds its output folders' locks.
void InstallStopHandlers();
// The audio converter brings the toolkit up, whose thread manager sets
// SIGPIPE ignored for the whole process as it is made: called right after,
// this puts the handler back on every stop signal InstallStopHandlers gave
// it (a SIGPIPE in between is lost). Nothing before InstallStopHandlers.
void ReinstallStopHandlers();
// From here on a stop signal waits until the process ends (and is lost
// with it): the run is over and its outputs are being put in place. A stop
// that came just before is carried out first.
void EndStopHandling();

// Starts the record of the run's files afresh, for a process that runs
// several conversions one after another (the tests): the files made so far
// are the caller's, and an output that failed no longer stops the next.
void ForgetRunFiles();

// A large stdio buffer for a file read or written in long runs, so that it
// takes a few large system calls instead of one per 4 KiB. The buffer must
// outlive every file it is attached to: its owner declares it before the
// file's pointer and closes a file before attaching the next.
class CFileBuffer
{
public:
    static constexpr size_t kSize = 256 * 1024;

    // False (the file keeps its own buffer) when no memory is to be had.
    bool Attach(FILE* fp);

private:
    std::unique_ptr<char[]> m_buffer;
};

}  // namespace rvntool
