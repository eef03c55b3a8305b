// An owned stdio file that closes itself, and the one way the tool opens
// the files it reads and writes: inputs only when they are regular files,
// outputs never over an input, through a link or over a file that was there
// before the run until the run has ended well.
#pragma once

#include <cstdio>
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
// The first input that existed but was not a regular file, said as the cause
// of a failure; empty when there was none.
const std::string& InputRefusal();
// Whether an output was refused because it would have written over an input.
bool OutputClashedWithInput();

// Opens an output file for writing, never through a symbolic link planted
// at its name and never over one of the run's inputs (errno EEXIST, noted as
// the run's failure). A working name (exclusive), which is renamed when its
// file is done, must not exist at all. Any other name that does not exist is
// created; one that holds a regular file already (an earlier run's output)
// is not touched: the file is written beside it and takes its place when the
// run ends well (CommitOutputs), so that a run that fails leaves it as it
// was. Null, with errno telling why, when it cannot be opened: the caller
// reports it with the name.
CFilePtr OpenOutputFile(const std::string& name, bool exclusive);

// The files OpenOutputFile created for this run are remembered under the
// names they are known by: a run that fails removes them (DiscardOutputs),
// so that a file named like a finished output always comes from a run that
// finished. MoveOutput renames one (false, with errno, when the rename
// fails or its new name is an input) and RemoveOutput deletes one; both keep
// the record in step. Neither touches a file the run did not create.
bool MoveOutput(const std::string& from, const std::string& to);
void RemoveOutput(const std::string& name);
// Removes every file the run created; the names removed.
std::vector<std::string> DiscardOutputs();
// Puts the files written beside an earlier run's outputs in their places;
// the names that could not be (each with the reason), which stay as they
// were.
std::vector<std::string> CommitOutputs();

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
