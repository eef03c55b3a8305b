// rvntool's entry: the mode letter, the tool object, the exit status.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/StandardStreams.h"
#include "toolkit/CmAtomicOperation.h"
#include "tools/converter/DataHandler.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/RVNTool.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/rl/T120ToolUtil.h"
#include "tools/converter/rl/T120Trace.h"

int main(int argc, char** argv)
{
    // Before any file is opened: none may take the place of a standard
    // stream and receive the tool's own lines.
    if (rvn_open_standard_streams() != 0)
        return RVN_EXIT_OUTPUT;
    // A new output pair sets up a new transcoder, whose picture buffers are
    // large. glibc would raise its mmap threshold when the old ones go and
    // serve the new ones from the heap, which it keeps: the memory of a
    // long conversion would grow with every pair. A fixed threshold keeps
    // large buffers mapped and given back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The modes print a line per record or frame: a full buffer writes them
    // out in a few large writes instead of one each, also to a terminal.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof(outBuffer));
    if (argc < 2) {
        printUsage();
        return 1;
    }
    // Before any object that counts references exists.
    CCmAtomicOperationT<CCmMutexThread>::init_functions();
    // Before the first output: mode p makes one with its arguments.
    rvntool::InstallStopHandlers();
    // The T.120 codecs report through the tool's own trace files, and its
    // timers keep the tool's ring.
    rvntool::InstallT120Trace();
    rvntool::InstallT120Timers();

    const int mode = RVNTool::modeFromLetter(argv[1][0]);
    if (mode == RVN_MODE_NONE) {
        printUsage();
        return 1;
    }
    int status = 1;
    bool ran = false;
    {
        RVNTool tool(mode);
        if (!tool.parse_args(argc - 2, argv + 2)) {
            printUsage();
        } else {
            status = tool.process();
            ran = true;
        }
    }
    // An output that would have gone over one of the inputs, or an input
    // that is no regular file, is the command line's fault however late the
    // run found it.
    if (status != 0 && (rvntool::OutputClashedWithInput() || !rvntool::InputRefusal().empty()))
        status = RVN_EXIT_FAILED;
    // An output that could not be written is the run's failure, whatever
    // the handler made of what followed from it.
    if (rvntool::OutputsFailed() && (status == 0 || rvntool::OutputFailureFirst()))
        status = RVN_EXIT_OUTPUT;
    rvntool::EndStopHandling();
    // The handler is gone, and with it every file it had open. What a failed
    // run wrote is removed, so that nothing named like a finished output is
    // left that is not one; a run that ended well puts what it wrote beside
    // an earlier run's files in their places.
    if (ran && status == 0) {
        const std::vector<std::string> failed = rvntool::CommitOutputs();
        if (!failed.empty()) {
            rvntool::NoteFailure("cannot replace an earlier output: " + failed.front());
            status = RVN_EXIT_OUTPUT;
        }
    } else {
        const std::vector<std::string> removed = rvntool::DiscardOutputs();
        if (!removed.empty()) {
            std::string names;
            for (const std::string& name : removed)
                names += (names.empty() ? "" : ", ") + name;
            std::printf("the run failed: removed the files it wrote: %s\n", names.c_str());
        }
    }
    rvntool::ReleaseRunLocks();
    if (ran)
        rvntool::ReportEnd(status);
    return status;
}
