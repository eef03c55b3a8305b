// Makes a sample camera recording for trying the converter: a minute of
// ffmpeg's test picture encoded with libx264, recorded as an encrypted camera
// session (index and data file) with one pause interval.
//
//   rvn_sample_recording <folder> [seconds [keep-h264] [loss=PERCENT] [<width>x<height>] [screen|room]]
//
// Makes <folder> when it is not there (its parent must be) and writes
// <folder>/cam.idx, <folder>/cam.dat and <folder>/pause_time.txt; with
// "keep-h264" also keeps the recorded stream as <folder>/sample.h264 (Annex B),
// which the codec-loop benchmark decodes. "loss=1" leaves out one packet in a
// hundred (seeded, so every run makes the same recording), as a lossy network
// would; the first key frame is kept whole. The picture is 640x360 unless a
// size is given (the mutation sweep uses a small one).
//
// "screen" writes an encrypted shared-screen recording instead,
// <folder>/svs.idx and <folder>/svs.dat: one sharing from a start action to
// a stop, the picture as RTP video and a 440 Hz tone as G.722 audio (20 ms
// packets, made by ffmpeg) beside it, and no pause. "room" writes a
// room-video recording, <folder>/rl.idx and <folder>/rl.dat: each frame in
// one payload of MCS send-data PDUs of at most 1000 bytes. Neither takes
// "loss=".
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tools/converter/sample/RecordingWriter.h"
#include "common/HelperCommandLine.h"
#include "common/StandardStreams.h"

namespace {

const int kDefaultWidth = 640;
const int kDefaultHeight = 360;
const int kFps = 15;
const uint32_t kFirstMs = 1000;
const int kKeyFrameInterval = 60;
// G.722 at 64 kbit/s: 160 bytes in 20 ms.
const size_t kG722Packet = 160;
const uint32_t kG722PacketMs = 20;
const size_t kRoomSegment = 1000;

bool ReadAll(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return true;
}

// "<width>x<height>" with even sides from 16 to 1920.
bool ReadSize(const std::string& text, int& width, int& height)
{
    char x = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x')
        return false;
    return width >= 16 && width <= 1920 && height >= 16 && height <= 1920 && width % 2 == 0 && height % 2 == 0;
}

// The shared screen: the frames from a start action to a stop, a tone in
// G.722 packets of 20 ms from the start on.
int WriteScreen(const std::string& dir, const std::string& annexB, const std::vector<uint32_t>& times, int seconds)
{
    const std::string g722 = dir + "/tone.g722";
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=16000 -t " +
                            std::to_string(seconds) + " -c:a g722 -f g722 '" + g722 + "'";
    std::string audio;
    if (std::system(cmd.c_str()) != 0 || !ReadAll(g722, audio)) {
        std::fprintf(stderr, "ffmpeg could not make %s\n", g722.c_str());
        return 1;
    }
    std::remove(g722.c_str());
    rvn_test::SvsRecording rec(rvn_test::MakeKey(20, 16), std::string());
    const uint32_t start = times.front() - 100;
    rec.Action(start, 0);
    const std::vector<std::vector<std::string>> frames = rvn_test::SplitFrames(annexB);
    size_t frame = 0;
    uint16_t seq = 0;
    // The packets in recording order: a frame at its time, the audio packets
    // due by then before it.
    for (size_t at = 0; at + kG722Packet <= audio.size(); at += kG722Packet) {
        const uint32_t ms = start + static_cast<uint32_t>(at / kG722Packet) * kG722PacketMs;
        for (; frame < frames.size() && frame < times.size() && times[frame] <= ms; ++frame) {
            std::string unit;
            for (const std::string& nal : frames[frame])
                unit += std::string("\0\0\0\1", 4) + nal;
            rec.Video(times[frame], unit);
        }
        rec.Audio(ms, seq++, audio.substr(at, kG722Packet));
    }
    const uint32_t end = start + static_cast<uint32_t>(audio.size() / kG722Packet) * kG722PacketMs;
    rec.Action(end, 1);
    rec.Save(dir + "/svs.idx", dir + "/svs.dat");
    std::printf("%s/svs.idx, %s/svs.dat: %zu frames, %u audio packets, shared from %u to %u ms, encrypted\n",
                dir.c_str(), dir.c_str(), frame, static_cast<unsigned>(seq), start, end);
    return 0;
}

} // namespace

static const char kUsage[] =
    "usage: rvn_sample_recording <folder> [seconds [keep-h264] [loss=PERCENT] [<width>x<height>] [screen|room]]\n"
    "ffmpeg's test picture as an encrypted camera recording with a pause (screen: a\n"
    "shared-screen recording with a G.722 tone; room: a room-video recording), in\n"
    "<folder>, which is made when missing; seconds 10 to 3600 (60).\n";

int main(int argc, char** argv)
{
    if (rvn_open_standard_streams() != 0)
        return 1;
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    bool keepStream = false;
    int lossPercent = 0;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    std::string kind = "camera";
    bool usage = argc < 2 || argc > 7;
    for (int i = 3; i < argc && !usage; ++i) {
        const std::string arg = argv[i];
        if (arg == "keep-h264") {
            keepStream = true;
        } else if (arg == "screen" || arg == "room") {
            kind = arg;
        } else if (arg.rfind("loss=", 0) == 0) {
            lossPercent = std::atoi(arg.c_str() + 5);
            usage = lossPercent < 0 || lossPercent > 50 || arg.find_first_not_of("0123456789", 5) != std::string::npos;
        } else {
            usage = !ReadSize(arg, width, height);
        }
    }
    usage = usage || (kind != "camera" && lossPercent > 0);
    if (usage) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const int seconds = argc >= 3 ? std::atoi(argv[2]) : 60;
    if (seconds < 10 || seconds > 7200) {
        std::fprintf(stderr, "seconds must lie between 10 and 7200\n");
        return 2;
    }
    if (dir.find('\'') != std::string::npos) {
        std::fprintf(stderr, "%s: a folder name with a quote is not taken\n", dir.c_str());
        return 1;
    }
    // The folder is made when it is not there yet (its parent must be).
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 && (errno != ENOENT || mkdir(dir.c_str(), 0755) != 0)) {
        std::fprintf(stderr, "%s: cannot make the folder: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: not a folder\n", dir.c_str());
        return 1;
    }
    const int frames = seconds * kFps;
    const std::string es = dir + "/sample.h264";
    // The folder name goes to the shell quoted; the other values are ours.
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                            std::to_string(height) + ":rate=" + std::to_string(kFps) + " -frames:v " +
                            std::to_string(frames) +
                            " -c:v libx264 -profile:v baseline -bf 0 -g " + std::to_string(kKeyFrameInterval) +
                            " -pix_fmt yuv420p -f h264 '" + es + "'";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s\n", es.c_str());
        return 1;
    }
    std::string annexB;
    if (!ReadAll(es, annexB)) {
        std::fprintf(stderr, "cannot read %s\n", es.c_str());
        return 1;
    }
    if (!keepStream)
        std::remove(es.c_str());

    std::vector<uint32_t> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(kFirstMs + static_cast<uint32_t>(i * 1000 / kFps));
    if (kind == "screen")
        return WriteScreen(dir, annexB, times, seconds);
    if (kind == "room") {
        const rvn_test::RlRecording rec = rvn_test::MakeRlRecording(annexB, times, kRoomSegment);
        rec.idx.Save(dir + "/rl.idx");
        rec.dat.Save(dir + "/rl.dat");
        std::printf("%s/rl.idx, %s/rl.dat: %d frames of %dx%d in %d records\n", dir.c_str(), dir.c_str(), rec.units,
                    width, height, rec.records);
        return 0;
    }
    // The meeting was paused a third of the way in, until the sender's next
    // key frame (the encoder's key frames come every 60 frames).
    const int pausedFrame = frames / 3;
    const int resumeFrame = (pausedFrame / kKeyFrameInterval + 1) * kKeyFrameInterval;
    const uint32_t pauseFrom = times[static_cast<size_t>(pausedFrame)];
    const uint32_t pauseTo = times[static_cast<size_t>(resumeFrame)];

    const rvn_test::KeyDescription key = rvn_test::MakeKey(16, 16);
    std::vector<rvn_test::CameraRecord> records = rvn_test::MakeCameraRecords(annexB, key, std::string(), 'G', times);
    const size_t sent = records.size();
    if (lossPercent > 0) {
        std::mt19937 random(1);
        std::uniform_int_distribution<int> percent(0, 99);
        std::vector<rvn_test::CameraRecord> kept;
        for (rvn_test::CameraRecord& r : records) {
            if (r.frame == 0 || percent(random) >= lossPercent)
                kept.push_back(std::move(r));
        }
        records.swap(kept);
    }
    const rvn_test::CameraRecording rec = rvn_test::WriteCameraRecording(records, key);
    rec.idx.Save(dir + "/cam.idx");
    rec.dat.Save(dir + "/cam.dat");
    rvn_test::WritePauseFile(dir, {{pauseFrom, pauseTo}});
    std::printf("%s/cam.idx, %s/cam.dat: %d frames of %dx%d, %d of %zu packets, encrypted; pause %u-%u ms\n",
                dir.c_str(), dir.c_str(), frames, width, height, rec.packets, sent, pauseFrom, pauseTo);
    return 0;
}
