// Writes the meeting writer's meeting with media that plays: the camera from
// an H.264 stream and the voice from 8 kHz speech, for the player demo, the
// panel's end-to-end tests and its benchmark. The camera and voice records
// go to the output as they are made: an hour-long meeting is never held in
// memory, only its indexes are.
// usage: rvnvid_meeting_writer OUT.svk CAMERA.h264 SPEECH.s16 [END_MS [DOCS START STOP]]
//                              [--sharing PARTS]
//   CAMERA.h264: an Annex-B stream of 15 pictures a second (one slice each),
//   starting with a key picture; repeated as long as the camera lasts; an
//   empty file: the camera session sends no picture (the same meeting
//   without a camera, for the converter's benchmark);
//   SPEECH.s16: 16-bit little-endian mono samples at 8 kHz;
//   END_MS: the recording's end (at least 60000, the default; camera and
//   voice stop 10 s before it);
//   DOCS: a folder where the document-share scene writer wrote a scene
//   (docshare/playback/tests/meeting_scene.py), shared from START to STOP;
//   PARTS: a folder where appshare_meeting_writer wrote the parts of an
//   application-sharing meeting (index.bin, data.bin, sessions.txt), whose
//   sessions and records join this meeting at their own times.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "docshare/playback/tests/DvMeetingRecording.h"
#include "player/engine/tests/PseMeetingContainer.h"
#include "common/HelperCommandLine.h"

namespace {

using pse_meeting::Bytes;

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

// One data file written as its records come, to an unnamed temporary file;
// its length counts the 72-byte file header that leads it in the container.
class DataFile
{
public:
    DataFile() : m_file(std::tmpfile(), &std::fclose) {}
    bool Ok() const { return m_file && !std::ferror(m_file.get()); }
    // Where the next record starts in the contained file.
    uint32_t Offset() const { return 72 + m_dwBytes; }
    uint32_t Length() const { return 72 + m_dwBytes; }
    void Append(const Bytes& record)
    {
        if (m_file && std::fwrite(record.data(), 1, record.size(), m_file.get()) != record.size())
            m_bFailed = true;
        m_dwBytes += uint32_t(record.size());
    }
    // Its bytes after the header, to out.
    bool CopyTo(std::FILE* out)
    {
        if (!m_file || m_bFailed || std::fflush(m_file.get()) != 0 || std::fseek(m_file.get(), 0, SEEK_SET) != 0)
            return false;
        char buffer[1 << 16];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file.get())) > 0)
            if (std::fwrite(buffer, 1, n, out) != n)
                return false;
        return !std::ferror(m_file.get());
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
    uint32_t m_dwBytes = 0;
    bool m_bFailed = false;
};

void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

constexpr uint32_t kFirstPicture = 4000;
constexpr uint32_t kFirstVoice = 3000;

// The record time of picture i of the stream.
uint32_t PictureTime(uint32_t i)
{
    return kFirstPicture + uint32_t(uint64_t(i) * 200 / 3);
}

bool InPause(uint32_t t)
{
    return t >= 20000 && t < 25000;
}

// The camera as RTP packets of the stream, 15 pictures a second from 4000
// on, repeated as long as the camera lasts; each picture has an index point
// at its first record.
void WriteCamera(const std::string& annexB, uint32_t mediaEnd, DataFile& camera, Bytes& index)
{
    rvn_test::RtpPacketizer rtp(98, 0x0CA3E7A5);
    const std::vector<std::vector<std::string>> frames = rvn_test::SplitFrames(annexB);
    for (uint32_t i = 0; !frames.empty(); ++i) {
        const uint32_t t = PictureTime(i);
        if (t >= mediaEnd)
            break;
        if (InPause(t))
            continue;
        const std::vector<std::string>& frame = frames[i % frames.size()];
        Append(index, pse_meeting::CameraIndexPoint(t, camera.Offset()));
        for (size_t u = 0; u < frame.size(); ++u)
            for (const std::string& p : rtp.Packetize(frame[u], 90000 + t * 90, u + 1 == frame.size()))
                camera.Append(PseRecord(pse_meeting::CameraPacket(Bytes(p.begin(), p.end())), t));
    }
}

// The voice as 20 ms µ-law frames of the speech, repeated, from 3000 on,
// 300 ms to a record, each record with an index point and one more at the
// end.
void WriteVoice(const std::vector<int16_t>& speech, uint32_t mediaEnd, DataFile& voip, Bytes& index)
{
    const size_t n = speech.size();
    uint32_t frame = 0;
    for (uint32_t t = kFirstVoice; n && t < mediaEnd; t += 300) {
        if (InPause(t))
            continue;
        Append(index, pse_meeting::VoipIndexPoint(t, voip.Offset()));
        const Bytes block = pse_meeting::VoiceBlockOf(frame, 15, [&](uint32_t s) { return int(speech[s % n]); });
        voip.Append(PseRecord(pse_meeting::VoipPackets({block}), t, 0x40));
        frame += 15;
    }
    Append(index, pse_meeting::VoipIndexPoint(mediaEnd, voip.Offset()));
}

// Application sharing as appshare_meeting_writer's parts hold it: the
// sharing index (without its file header), the data file (with it) and the
// sessions' starts and ends.
struct AppSharing {
    std::string index, data;
    std::vector<std::pair<uint32_t, uint32_t>> sessions;
};

bool ReadAppSharing(const std::string& dir, uint32_t end, AppSharing& out)
{
    std::string sessions;
    if (!ReadFile((dir + "/index.bin").c_str(), out.index) || !ReadFile((dir + "/data.bin").c_str(), out.data) ||
        !ReadFile((dir + "/sessions.txt").c_str(), sessions) || out.data.size() < 72)
        return false;
    std::istringstream in(sessions);
    uint32_t start = 0, stop = 0;
    while (in >> start >> stop) {
        if (stop <= start || stop > end)
            return false;
        out.sessions.emplace_back(start, stop);
    }
    return in.eof() && !out.sessions.empty();
}

// The meeting (its conference and document index as the engine tests'
// meeting, the camera and voice of the media, the application sharing given)
// as a saved-recording container whose conference file the player opens
// (version 0x10000).
bool WriteMeeting(const char* path, const std::string& annexB, const std::vector<int16_t>& speech, uint32_t end,
                  const pse_meeting::DocumentSharing* docs, const AppSharing& sharing)
{
    const uint32_t mediaEnd = end - 10000;
    const pse_meeting::Meeting meeting(end, mediaEnd, docs, sharing.sessions);
    DataFile voip, camera;
    Bytes audioIndex, videoIndex;
    WriteVoice(speech, mediaEnd, voip, audioIndex);
    WriteCamera(annexB, mediaEnd, camera, videoIndex);
    if (!voip.Ok() || !camera.Ok())
        return false;

    auto str = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    const std::string header = rvn_test::RecordingFileHeader(0x10000, 0);
    const std::string conference = rvn_test::RecordingFileHeader(0x10000, 1000) + str(meeting.conference);
    const std::string audio = header + str(audioIndex);
    const std::string video = header + str(videoIndex);
    const std::string documents = header + str(meeting.documentIndex);
    rvn_test::SvkWriter w;
    w.File(0x112, 0, conference)
        .File(0x10f, 0, audio)
        .Extent(0x10e, 0, voip.Length())
        .File(0x111, 0, video)
        .Extent(0x110, 0, camera.Length())
        .File(0x115, 0, documents);
    // The shared documents' cache: its index and the cache file.
    const std::string cacheIndex = header + str(meeting.documentCacheIndex);
    const std::string cache = header + str(meeting.documentCache);
    if (docs)
        w.File(0x10b, 0, cacheIndex).File(0x10a, 0, cache);
    const std::string sharingIndex = header + sharing.index;
    const bool shares = !sharing.sessions.empty();
    if (shares)
        w.File(0x10d, 0, sharingIndex).File(0x10c, 0, sharing.data);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path, "wb"), &std::fclose);
    auto put = [&](const std::string& s) { return std::fwrite(s.data(), 1, s.size(), out.get()) == s.size(); };
    bool ok = out && put(w.Head()) && put(conference) && put(audio) && put(header) && voip.CopyTo(out.get()) &&
              put(video) && put(header) && camera.CopyTo(out.get()) && put(documents);
    ok = ok && (!docs || (put(cacheIndex) && put(cache)));
    ok = ok && (!shares || (put(sharingIndex) && put(sharing.data)));
    ok = ok && std::fflush(out.get()) == 0;
    return ok && std::fclose(out.release()) == 0;
}

}  // namespace

static const char kUsage[] =
    "usage: rvnvid_meeting_writer OUT.svk CAMERA.h264 SPEECH.s16 [END_MS [DOCS START STOP]]\n"
    "                             [--sharing PARTS]\n"
    "Writes a meeting with a camera and a voice that play (END_MS at least 60000; an empty\n"
    "CAMERA.h264: no camera pictures).\n";

static const char* const kOptions[] = {"--sharing", nullptr};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    const char* sharingParts = nullptr;
    if (argc >= 3 && std::strcmp(argv[argc - 2], "--sharing") == 0) {
        sharingParts = argv[argc - 1];
        argc -= 2;
    }
    char* rest = nullptr;
    const unsigned long end = argc >= 5 ? strtoul(argv[4], &rest, 10) : 60000;
    char* restStart = nullptr;
    char* restStop = nullptr;
    const unsigned long docStart = argc == 8 ? strtoul(argv[6], &restStart, 10) : 0;
    const unsigned long docStop = argc == 8 ? strtoul(argv[7], &restStop, 10) : 0;
    if ((argc != 4 && argc != 5 && argc != 8) || (rest && *rest) || end < 60000 || end > 0x7fffffffUL ||
        (restStart && *restStart) || (restStop && *restStop) || (argc == 8 && (docStart < 1000 || docStop <= docStart ||
                                                                                  docStop > end))) {
        fputs(kUsage, stderr);
        return 2;
    }
    pse_meeting::DocumentSharing docs;
    if (argc == 8 && !dv_meeting::ReadDocumentSharing(argv[5], uint32_t(docStart), uint32_t(docStop), docs)) {
        fprintf(stderr, "rvnvid_meeting_writer: cannot read the document sharing in %s\n", argv[5]);
        return 1;
    }
    AppSharing sharing;
    if (sharingParts && !ReadAppSharing(sharingParts, uint32_t(end), sharing)) {
        fprintf(stderr, "rvnvid_meeting_writer: cannot read the application sharing in %s\n", sharingParts);
        return 1;
    }
    std::string annexB, raw;
    if (!ReadFile(argv[2], annexB) || !ReadFile(argv[3], raw)) {
        fprintf(stderr, "rvnvid_meeting_writer: cannot read %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    std::vector<int16_t> speech(raw.size() / 2);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] = int16_t(uint16_t(uint8_t(raw[2 * i])) | uint16_t(uint8_t(raw[2 * i + 1])) << 8);
    raw.clear();
    if (speech.empty()) {
        fprintf(stderr, "rvnvid_meeting_writer: no speech\n");
        return 1;
    }
    if (!WriteMeeting(argv[1], annexB, speech, uint32_t(end), argc == 8 ? &docs : nullptr, sharing)) {
        fprintf(stderr, "rvnvid_meeting_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
