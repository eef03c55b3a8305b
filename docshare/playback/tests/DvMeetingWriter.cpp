// Writes the meeting writer's meeting with document sharing as a saved
// recording the player opens: the engine tests' conference, voice and
// camera records, and the document sharing of a scene as the scene writer
// wrote it into a folder (meeting_scene.py SCENE FOLDER START), its blocks
// recorded as cache PDUs enciphered with the meeting's content key.
// usage: rvndv_meeting_writer OUT.svk FOLDER START END [RECORDING_END]
//   START, END: the document session's span in record time (the scene's
//   times were written from START on);
//   RECORDING_END: the recording's end (at least 60000, the default).
#include <cstdio>
#include <cstdlib>

#include "docshare/playback/tests/DvMeetingRecording.h"
#include "player/engine/tests/PseMeetingContainer.h"
#include "common/HelperCommandLine.h"

namespace {

bool Number(const char* s, unsigned long& v)
{
    char* rest = nullptr;
    v = strtoul(s, &rest, 10);
    return *s && rest && !*rest && v <= 0x7fffffffUL;
}

}  // namespace

static const char kUsage[] =
    "usage: rvndv_meeting_writer OUT.svk FOLDER START END [RECORDING_END (at least 60000)]\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    unsigned long start = 0, end = 0, recordingEnd = 60000;
    if ((argc != 5 && argc != 6) || !Number(argv[3], start) || !Number(argv[4], end) ||
        (argc == 6 && !Number(argv[5], recordingEnd)) || recordingEnd < 60000 || start < 1000 || end <= start ||
        end > recordingEnd) {
        fputs(kUsage, stderr);
        return 2;
    }
    pse_meeting::DocumentSharing docs;
    if (!dv_meeting::ReadDocumentSharing(argv[2], uint32_t(start), uint32_t(end), docs)) {
        fprintf(stderr, "rvndv_meeting_writer: cannot read the document sharing in %s\n", argv[2]);
        return 1;
    }
    const uint32_t dwEnd = uint32_t(recordingEnd);
    const pse_meeting::Meeting meeting(dwEnd, dwEnd - 10000, &docs);
    const std::string svk = pse_meeting::PackMeeting(meeting, 0x10000);
    std::FILE* out = std::fopen(argv[1], "wb");
    const bool ok = out && std::fwrite(svk.data(), 1, svk.size(), out) == svk.size();
    if (!out || std::fclose(out) != 0 || !ok) {
        fprintf(stderr, "rvndv_meeting_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
