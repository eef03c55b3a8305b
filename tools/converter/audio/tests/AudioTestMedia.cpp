// Making and measuring the audio mode's test media.
#include "tools/converter/audio/tests/AudioTestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"
#include "crypto/tests/CryptoTestUtil.h"

namespace rvn_audio_test {

namespace {

using crypto_test::ReadFile;
using crypto_test::RunTool;

// Folds the tool's stderr into the captured text, so a failed run shows its cause in the test log.
// The failure is recorded without stopping: the caller goes on and reads whatever files exist.
std::string MediaRun(const std::string& cmd)
{
    std::string out;
    const int rc = RunTool(cmd + " 2>&1", &out);
    EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    return out;
}

// The ffmpeg input of a source: a tone, or espeak-ng speech cut or padded.
std::string MediaInput(const std::string& dir, size_t n, const Source& s)
{
    // ffmpeg counts seconds, so 1200 ms becomes a duration of 1.2.
    if (s.hz > 0)
        return " -f lavfi -i sine=frequency=" + std::to_string(s.hz) + ":sample_rate=48000:duration=" +
               std::to_string(s.ms / 1000.0);
    // The source's number keeps the speech files of one run apart. The text is put between single
    // quotes on the command line, so it must hold none itself.
    const std::string wav = dir + "/speech" + std::to_string(n) + ".wav";
    MediaRun("espeak-ng -w " + wav + " '" + s.speech + "'");
    return " -i " + wav;
}

// Only whole frames are kept: 400 bytes cut by 160 give two frames, and the last 80 bytes are
// dropped.
std::vector<std::string> MediaCut(const std::string& bytes, size_t size)
{
    std::vector<std::string> frames;
    for (size_t at = 0; at + size <= bytes.size(); at += size)
        frames.push_back(bytes.substr(at, size));
    return frames;
}

std::string JoinFrames(const std::vector<std::string>& frames)
{
    std::string all;
    for (const std::string& f : frames)
        all += f;
    return all;
}

// The packets of an Ogg stream, its two Opus header packets left out.
std::vector<std::string> OggPackets(const std::string& ogg)
{
    std::vector<std::string> packets;
    std::string current;
    size_t at = 0;
    // An Ogg page has 27 fixed bytes, the last of them the segment count, then one length byte per
    // segment, then the body. The walk ends at the first position without the "OggS" mark.
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
        size_t body = at + 27 + segments;
        // The bound on body also covers the length table before it, and keeps substr from throwing
        // when a page is cut short.
        for (size_t i = 0; i < segments && body <= ogg.size(); ++i) {
            const size_t lace = static_cast<uint8_t>(ogg[at + 27 + i]);
            current += ogg.substr(body, lace);
            body += lace;
            // A length of 255 means the packet goes on: 300 bytes are stored as 255 + 45, and
            // exactly 255 as 255 + 0. As current outlives the page loop, a packet that spans two
            // pages is joined too.
            if (lace < 255) {
                packets.push_back(current);
                current.clear();
            }
        }
        at = body;
    }
    if (packets.size() >= 2)
        packets.erase(packets.begin(), packets.begin() + 2);
    return packets;
}

}  // namespace

// Entry i of specs is input i of both ffmpeg runs and entry i of the result, so each source must
// add exactly one input to each command.
std::vector<CodedAudio> MakeMedia(const std::string& dir, const std::vector<std::pair<Codec, Source>>& specs)
{
    std::string inputs, outputs, decode, decodeOut;
    std::vector<std::string> coded(specs.size()), refs(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        const Codec codec = specs[i].first;
        const Source& src = specs[i].second;
        const std::string n = std::to_string(i);
        inputs += MediaInput(dir, i, src);
        // apad adds silence without end and atrim cuts at the wanted length, so short speech is
        // filled and long speech cut. Without atrim the output would never finish.
        const std::string shape =
            " -map " + n + ":a -ac 1 -af apad,atrim=0:" + std::to_string(src.ms / 1000.0);
        // What ffmpeg writes for each codec: the file's extension and the
        // output's options (iLBC gets 8 kHz samples for our encoder).
        static const struct
        {
            const char* ext;
            const char* options;
        } kOutputs[] = {
            {"mulaw", " -ar 8000 -c:a pcm_mulaw -f mulaw "},
            {"alaw", " -ar 8000 -c:a pcm_alaw -f alaw "},
            {"g722", " -ar 16000 -c:a g722 -f g722 "},
            {"ogg", " -ar 48000 -c:a libopus -b:a 32k -vbr off -frame_duration 20 -application voip "},
            {"s16", " -ar 8000 -f s16le "},
        };
        // The enum value is the index, so the table must keep the order of Codec.
        const auto& o = kOutputs[static_cast<int>(codec)];
        coded[i] = dir + "/m" + n + "." + o.ext;
        outputs += shape + o.options + coded[i];
    }
    MediaRun("ffmpeg -y -loglevel error" + inputs + outputs);

    std::vector<CodedAudio> media(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        const std::string n = std::to_string(i);
        std::string input;
        switch (specs[i].first) {
        case Codec::MuLaw20:
        case Codec::ALaw10: {
            const bool mu = specs[i].first == Codec::MuLaw20;
            // At 8000 one-byte samples a second, 160 bytes are 20 ms and 80 bytes 10 ms.
            media[i].frames = MediaCut(ReadFile(coded[i]), mu ? 160 : 80);
            // Written back from the frames, so that the reference decodes exactly the bytes the
            // frames hold, without a dropped tail.
            crypto_test::WriteFile(coded[i], JoinFrames(media[i].frames));
            input = std::string(" -f ") + (mu ? "mulaw" : "alaw") + " -ar 8000 -ac 1 -i " + coded[i];
            break;
        }
        case Codec::G722:
            media[i].frames = MediaCut(ReadFile(coded[i]), 160);
            crypto_test::WriteFile(coded[i], JoinFrames(media[i].frames));
            input = " -f g722 -i " + coded[i];
            break;
        case Codec::Opus:
            media[i].frames = OggPackets(ReadFile(coded[i]));
            // The Ogg file is decoded as it is, since ffmpeg needs the two header packets that the
            // frames leave out.
            input = " -i " + coded[i];
            break;
        case Codec::Ilbc: {
            const std::string samples = ReadFile(coded[i]);
            iLBC_Enc_Inst_t encoder;
            // One encoder serves all blocks, because it carries state from each block to the next.
            initEncode(&encoder, 30);
            // Here at counts samples, not bytes: 240 are 30 ms at 8 kHz, so 1200 ms give 40
            // frames. An incomplete last block is left out.
            for (size_t at = 0; (at + 240) * 2 <= samples.size(); at += 240) {
                float block[240];
                for (size_t k = 0; k < 240; ++k) {
                    int16_t v = 0;
                    std::memcpy(&v, samples.data() + (at + k) * 2, 2);
                    block[k] = v;
                }
                unsigned char bytes[50];
                iLBC_encode(bytes, block, &encoder);
                media[i].frames.emplace_back(reinterpret_cast<char*>(bytes), sizeof(bytes));
            }
            const std::string lbc = dir + "/m" + n + ".lbc";
            // ffmpeg's iLBC reader knows the file, and its 30 ms mode of 50-byte frames, by this
            // first line.
            crypto_test::WriteFile(lbc, "#!iLBC30\n" + JoinFrames(media[i].frames));
            input = " -f ilbc -i " + lbc;
            break;
        }
        }
        refs[i] = dir + "/m" + n + ".ref.pcm";
        decode += input;
        decodeOut += " -map " + n + ":a -ar 16000 -ac 1 -f s16le " + refs[i];
    }
    MediaRun("ffmpeg -y -loglevel error" + decode + decodeOut);
    for (size_t i = 0; i < specs.size(); ++i)
        media[i].reference = ReadPcm(refs[i]);
    return media;
}

std::vector<int16_t> ReadPcm(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    std::vector<int16_t> pcm(bytes.size() / 2);
    if (!pcm.empty())
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

std::vector<int16_t> Slice(const std::vector<int16_t>& pcm, int fromMs, int ms)
{
    // 16 samples make a millisecond: from 100 ms for 600 ms is samples 1600 to 11200. A negative
    // start moves to 0 without shortening the length, and a range past the end gives fewer samples
    // or none.
    const size_t from = std::min(pcm.size(), static_cast<size_t>(std::max(0, fromMs) * 16));
    const size_t to = std::min(pcm.size(), from + static_cast<size_t>(std::max(0, ms) * 16));
    return std::vector<int16_t>(pcm.begin() + static_cast<long>(from), pcm.begin() + static_cast<long>(to));
}

namespace {

// Goertzel: the power of one frequency in 16 kHz samples.
double PowerAt(const std::vector<int16_t>& pcm, double hz)
{
    const double w = 2 * M_PI * hz / 16000.0, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t x : pcm) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude, not divided by the length, so values compare only between frequencies
    // of the same samples.
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

}  // namespace

// A tone of 1504 Hz is first found at 1500, then at 1504 among 1490 to 1510. Empty or silent input
// has no power above 0 and gives 0.
double DominantHz(const std::vector<int16_t>& pcm)
{
    // 10 Hz steps first, then 1 Hz steps around the best of them.
    double best = 0, coarse = 0;
    for (int hz = 50; hz <= 7000; hz += 10) {
        const double p = PowerAt(pcm, hz);
        if (p > best) {
            best = p;
            coarse = hz;
        }
    }
    double fine = coarse;
    for (double hz = coarse - 10; hz <= coarse + 10; hz += 1) {
        const double p = PowerAt(pcm, hz);
        if (p > best) {
            best = p;
            fine = hz;
        }
    }
    return fine;
}

double Rms(const std::vector<int16_t>& pcm)
{
    double sum = 0;
    for (int16_t x : pcm)
        sum += static_cast<double>(x) * x;
    return pcm.empty() ? 0 : std::sqrt(sum / pcm.size());
}

// Dividing by both energies makes the result independent of loudness, from -1 to 1. A needle
// longer than hay leaves -1 and does not touch offset; equal peaks keep the earliest place.
double BestCorrelation(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, int* offset)
{
    double best = -1;
    double nn = 0;
    for (int16_t x : needle)
        nn += static_cast<double>(x) * x;
    // Each offset sums the whole needle again: 500 ms within 800 ms means 4801 offsets of 8000
    // products, so long inputs get slow.
    for (size_t at = 0; at + needle.size() <= hay.size(); ++at) {
        double dot = 0, hh = 0;
        for (size_t i = 0; i < needle.size(); ++i) {
            dot += static_cast<double>(hay[at + i]) * needle[i];
            hh += static_cast<double>(hay[at + i]) * hay[at + i];
        }
        // A silent window or needle counts as 0 instead of dividing by zero.
        const double c = hh > 0 && nn > 0 ? dot / std::sqrt(hh * nn) : 0;
        if (c > best) {
            best = c;
            if (offset)
                *offset = static_cast<int>(at);
        }
    }
    return best;
}

}  // namespace rvn_audio_test
