// An owned stdio file that closes itself, and the one way the tool opens
// the files it writes.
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

// Opens an output file for writing, never through a symbolic link planted
// at its name. A working name (exclusive), which is renamed when its file is
// done, must not exist at all; any other name is created or emptied. Null,
// with errno telling why, when it cannot be opened: the caller reports it
// with the name.
CFilePtr OpenOutputFile(const std::string& name, bool exclusive);

// The files OpenOutputFile created or emptied for this run are remembered
// under their current names: a run that fails removes them (DiscardOutputs),
// so that a file named like a finished output always comes from a run that
// finished. MoveOutput renames one (false, with errno, when the rename
// fails) and RemoveOutput deletes one; both keep the record in step.
bool MoveOutput(const std::string& from, const std::string& to);
void RemoveOutput(const std::string& name);
// Removes every remembered file that is still there; the names removed.
std::vector<std::string> DiscardOutputs();

// An output that only appears once it is complete: written under a fresh
// working name beside it ("<name>.part" and six characters), remembered
// like any output, and renamed to its name by CommitWorkingFile. Until then
// whatever stands at the name (an earlier run's output) is left as it was,
// also when the run fails. Null, with errno, when the working file cannot be
// created, or when a symbolic link (ELOOP) or a directory (EISDIR) stands at
// the name: an output never replaces either.
CFilePtr OpenWorkingFile(const std::string& name, std::string& workingName);
// Closes fp and renames its working file to name; false, with errno, when
// the file cannot be written out (a full disk shows here), the name has
// since come to hold a link or a directory, or the rename fails. The working
// file stays remembered on failure, so that the failed run removes it.
bool CommitWorkingFile(CFilePtr& fp, const std::string& workingName, const std::string& name);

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
