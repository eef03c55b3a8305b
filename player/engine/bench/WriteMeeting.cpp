// Writes the meeting writer's container with the recording ending at the
// given record time (ms, at least 60000), for the start-to-contents timing.
// usage: pse_meeting_writer OUT.svk END_MS
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "player/engine/tests/PseMeetingContainer.h"
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: pse_meeting_writer OUT.svk END_MS (END_MS at least 60000)\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    char* rest = nullptr;
    const unsigned long end = argc == 3 ? strtoul(argv[2], &rest, 10) : 0;
    if (argc != 3 || !rest || *rest || end < 60000 || end > 0xffffffffUL) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << pse_meeting::MeetingContainer(uint32_t(end));
    out.close();
    if (!out) {
        fprintf(stderr, "pse_meeting_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
