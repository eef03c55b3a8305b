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
