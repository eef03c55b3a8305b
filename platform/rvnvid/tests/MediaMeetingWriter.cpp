// Writes the meeting writer's meeting with media that plays: the camera from
// an H.264 stream and the voice from 8 kHz speech, for the player demo and
// the panel's end-to-end test.
// usage: rvnvid_meeting_writer OUT.svk CAMERA.h264 SPEECH.s16 [END_MS]
//   CAMERA.h264: an Annex-B stream of 15 pictures a second (one slice each),
//   starting with a key picture; repeated as long as the camera lasts;
//   SPEECH.s16: 16-bit little-endian mono samples at 8 kHz;
//   END_MS: the recording's end (at least 60000, the default; camera and
//   voice stop 10 s before it).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "player/engine/tests/PseMeetingContainer.h"

namespace {

bool ReadFile(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return bool(in) || in.eof();
}

}  // namespace

int main(int argc, char** argv)
{
    char* rest = nullptr;
    const unsigned long end = argc == 5 ? strtoul(argv[4], &rest, 10) : 60000;
    if ((argc != 4 && argc != 5) || (rest && *rest) || end < 60000 || end > 0x7fffffffUL) {
        fprintf(stderr, "usage: rvnvid_meeting_writer OUT.svk CAMERA.h264 SPEECH.s16 [END_MS (at least 60000)]\n");
        return 2;
    }
    std::string annexB, raw;
    if (!ReadFile(argv[2], annexB) || !ReadFile(argv[3], raw)) {
        fprintf(stderr, "rvnvid_meeting_writer: cannot read %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    std::vector<int16_t> speech(raw.size() / 2);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] = int16_t(uint16_t(uint8_t(raw[2 * i])) | uint16_t(uint8_t(raw[2 * i + 1])) << 8);
    if (annexB.empty() || speech.empty()) {
        fprintf(stderr, "rvnvid_meeting_writer: no pictures or no speech\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << pse_meeting::MediaMeetingContainer(annexB, speech, uint32_t(end));
    out.close();
    if (!out) {
        fprintf(stderr, "rvnvid_meeting_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
