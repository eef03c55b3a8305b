// The meeting writer's recording packed into a saved-recording container
// with the converter tests' container and file-header writers: the
// conference file (type 100), the audio and video index and data files and
// the document index file, each behind its 72-byte header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/engine/tests/PseMeetingWriter.h"
#include "tools/converter/tests/RecordingWriter.h"

namespace pse_meeting {

// A meeting's files, each behind its 72-byte header, in a container; the
// conference file's format version is given (the saved-recording provider
// plays versions up to 0x10000).
inline std::string PackMeeting(const Meeting& m, uint32_t conferenceVersion = 0x10001)
{
    auto str = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    const std::string header = rvn_test::RecordingFileHeader(0x10000, 0);
    rvn_test::SvkWriter w;
    w.File(0x112, 0, rvn_test::RecordingFileHeader(conferenceVersion, 1000) + str(m.conference))
        .File(0x10f, 0, header + str(m.audioIndex))
        .File(0x10e, 0, header + str(m.voip))
        .File(0x111, 0, header + str(m.videoIndex))
        .File(0x110, 0, header + str(m.camera))
        .File(0x115, 0, header + str(m.documentIndex));
    return w.Build();
}

inline std::string MeetingContainer(uint32_t end = 60000)
{
    return PackMeeting(Meeting(end));
}

// The meeting with media that plays: the camera as RTP packets of an
// H.264 stream (Annex-B, starting with a key picture) at 15 pictures a
// second from 4000 on, the stream repeated as long as the camera lasts, and
// the voice as 20 ms µ-law frames of the given 8 kHz speech, repeated, from
// 3000 on, 300 ms to a record. Neither is recorded in the pause (20000 to
// 25000); both stop 10 s before the recording ends (at 50000 for the
// one-minute meeting), where the camera's session closes. Each camera
// picture has an index point at its first record, each voice record one at
// its record.
struct MediaMeeting : Meeting {
    static constexpr uint32_t kFirstPicture = 4000;
    static constexpr uint32_t kFirstVoice = 3000;
    // The record time of picture i of the stream.
    static uint32_t PictureTime(uint32_t i) { return kFirstPicture + uint32_t(uint64_t(i) * 200 / 3); }
    static bool InPause(uint32_t t) { return t >= 20000 && t < 25000; }

    MediaMeeting(const std::string& annexB, const std::vector<int16_t>& speech, uint32_t end = 60000)
        : Meeting(end, end - 10000)
    {
        const uint32_t mediaEnd = end - 10000;
        camera.clear();
        videoIndex.clear();
        rvn_test::RtpPacketizer rtp(98, 0x0CA3E7A5);
        const std::vector<std::vector<std::string>> frames = rvn_test::SplitFrames(annexB);
        for (uint32_t i = 0; !frames.empty(); ++i) {
            const uint32_t t = PictureTime(i);
            if (t >= mediaEnd)
                break;
            if (InPause(t))
                continue;
            const std::vector<std::string>& frame = frames[i % frames.size()];
            Append(videoIndex, CameraIndexPoint(t, 72 + uint32_t(camera.size())));
            for (size_t u = 0; u < frame.size(); ++u)
                for (const std::string& p : rtp.Packetize(frame[u], 90000 + t * 90, u + 1 == frame.size()))
                    Append(camera, PseRecord(CameraPacket(Bytes(p.begin(), p.end())), t));
        }
        voip.clear();
        audioIndex.clear();
        const size_t n = speech.size();
        uint32_t frame = 0;
        for (uint32_t t = kFirstVoice; n && t < mediaEnd; t += 300) {
            if (InPause(t))
                continue;
            Append(audioIndex, VoipIndexPoint(t, 72 + uint32_t(voip.size())));
            const Bytes block = VoiceBlockOf(frame, 15, [&](uint32_t s) { return int(speech[s % n]); });
            Append(voip, PseRecord(VoipPackets({block}), t, 0x40));
            frame += 15;
        }
        Append(audioIndex, VoipIndexPoint(mediaEnd, 72 + uint32_t(voip.size())));
    }

private:
    static void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
};

// The media meeting, as the player opens it.
inline std::string MediaMeetingContainer(const std::string& annexB, const std::vector<int16_t>& speech,
                                         uint32_t end = 60000)
{
    return PackMeeting(MediaMeeting(annexB, speech, end), 0x10000);
}

}  // namespace pse_meeting
