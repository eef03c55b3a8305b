// Mode m: name offsets, the track and split-point tables, and runs of the
// built rvntool whose output is checked against a mix done by python3.
#include "tools/converter/AudioMixer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audio/convert/tests/PyVector.h"
#include "tools/converter/tests/ConverterTestUtil.h"

namespace {

using rvn_test::NewTestDir;
using rvn_test::RunRvntool;

TEST(AudioMixer, NameOffsets)
{
    struct Case
    {
        const char* path;
        bool ok;
        DWORD offset;
        bool pastLimit;  // refused for an offset of more than 9 digits
    } const kCases[] = {
        {"testout_1232.pcm", true, 1232, false},
        {"out_svs_4098.pcm", true, 0, false},
        {"a_b_c.pcm", true, 0, false},
        {"/x_9/dir/p_77.pcm", true, 77, false},
        {"abc.pcm", false, 0, false},
        {"a_.pcm", false, 0, false},
        {"a_12", false, 0, false},
        {"a_123456789.pcm", true, 123456789, false},
        {"a_1234567890.pcm", false, 0, true},
        {"b_2147483647.pcm", false, 0, true},
        {"a_12x4_b", true, 12, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        DWORD offset = 0xEEEE;
        bool pastLimit = !c.pastLimit;
        EXPECT_EQ(ParsePcmNameOffset(c.path, offset, &pastLimit), c.ok);
        EXPECT_EQ(pastLimit, c.pastLimit);
        if (c.ok) {
            EXPECT_EQ(offset, c.offset);
        }
    }
}

void MakeFile(const std::string& path, off_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), size), 0);
    std::fclose(f);
}

TEST(AudioMixer, SplitPointsOfALongTrackAndTableLimits)
{
    const std::string dir = NewTestDir("mixer_tables");
    // Windows of 16,384,000 ms (500 MiB of PCM) from the track's start. The
    // longer track's 4.8 GB would pass for 505,032,704 bytes in 32 bits.
    struct Case
    {
        DWORD ms;
        std::vector<DWORD> points;
    } const kCases[] = {
        {20000000, {0, 16384000, 20000000}},
        {150000000,
         {0, 16384000, 32768000, 49152000, 65536000, 81920000, 98304000, 114688000, 131072000, 147456000,
          150000000}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ms);
        const std::string name = dir + "/long" + std::to_string(c.ms) + "_0.pcm";
        MakeFile(name, static_cast<off_t>(c.ms) * 32);  // sparse
        RVNAudioMixer mixer((dir + "/out").c_str());
        ASSERT_EQ(mixer.addTracker(name.c_str()), 0);
        std::vector<DWORD> points;
        for (int i = 0; i < mixer.pointCount(); ++i)
            points.push_back(mixer.point(i));
        EXPECT_EQ(points, c.points);
    }
    RVNAudioMixer mixer((dir + "/out").c_str());

    RVNAudioMixer full((dir + "/out2").c_str());
    for (int i = 0; i < RVN_MIXER_MAX_TRACKS; ++i) {
        const std::string name = dir + "/t_" + std::to_string(i) + ".pcm";
        MakeFile(name, 64);
        ASSERT_EQ(full.addTracker(name.c_str()), 0);
    }
    MakeFile(dir + "/t_500.pcm", 64);
    EXPECT_EQ(full.addTracker((dir + "/t_500.pcm").c_str()), -1);
    EXPECT_EQ(full.trackCount(), RVN_MIXER_MAX_TRACKS);

    MakeFile(dir + "/e_5.pcm", 0);
    EXPECT_EQ(mixer.addTracker((dir + "/e_5.pcm").c_str()), -1);
    EXPECT_EQ(mixer.addTracker((dir + "/missing_5.pcm").c_str()), -1);
}

// A track whose end would pass the last millisecond of the 32-bit time line
// is refused, not wrapped to an end before its start; one that ends on that
// millisecond is taken. The tracks are sparse files of some 105 GB.
TEST(AudioMixer, TrackPastTheEndOfTheTimeLineIsRefused)
{
    const std::string dir = NewTestDir("mixer_time_line");
    constexpr uint64_t kLongest = 0xFFFFFFFFull - 999999999;  // ms a track at 999999999 can last
    struct Case
    {
        const char* name;
        const char* file;
        uint64_t ms;
        int result;
    } const kCases[] = {
        {"ends on the last millisecond", "/a_999999999.pcm", kLongest, 0},
        {"one millisecond further", "/b_999999999.pcm", kLongest + 1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir + c.file;
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const bool sparse = ftruncate(fd, static_cast<off_t>(c.ms * 32)) == 0;
        close(fd);
        if (!sparse)
            GTEST_SKIP() << "the file system refuses a sparse file of " << c.ms * 32 << " bytes";
        RVNAudioMixer mixer((dir + "/out").c_str());
        rvn_test::CapturedOutput output;
        output.Start();
        EXPECT_EQ(mixer.addTracker(name.c_str()), c.result);
        output.Stop();
        if (c.result == 0) {
            ASSERT_EQ(mixer.trackCount(), 1);
            EXPECT_EQ(mixer.point(mixer.pointCount() - 1), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(mixer.trackCount(), 0);
            EXPECT_EQ(mixer.pointCount(), 0);
            EXPECT_NE(output.out().find(name + " is too long for the time line,skipped."), std::string::npos)
                << output.out();
        }
    }
}

// Writes PCM made by python3 and checks rvntool's output against python3's
// own mix of the same files (limiter included).
const char* kPythonMix = R"PY(
import struct, sys, os, re
K = [0, 28672, 32256, 32704, 32760]
R = [3, 6, 9, 12, 15]
count = [100]
def s16(v):
    return ((v + 32768) & 0xFFFF) - 32768
def mix(a, b):
    out = []
    for i in range(len(a)):
        m = a[i] + (b[i] if b is not None else 0)
        sg = -1 if m < 0 else 1
        ab = m * sg
        o = s16(m)
        if ab > 30000:
            count[0] = 100
        if count[0] > 0:
            count[0] -= 1
            n = min(ab >> 15, 4)
            o = s16((K[n] + (((ab & 0x7FFF) * 7) >> R[n])) * sg)
        out.append(o)
    return out
def check(files, output):
    tracks = []
    for f in files:
        off = int(re.match(r'[^_]*_(\d*)', os.path.basename(f)).group(1) or 0)
        d = open(f, 'rb').read()
        ms = len(d) // 32
        tracks.append((off, off + ms, list(struct.unpack('<%dh' % (ms * 16), d[:ms * 32]))))
    tracks.sort(key=lambda t: t[0])
    pts = sorted(set([t[0] for t in tracks] + [t[1] for t in tracks]))
    res = []
    for p, q in zip(pts, pts[1:]):
        playing = [t[2][(p - t[0]) * 16:(q - t[0]) * 16] for t in tracks if t[0] <= p and q <= t[1]]
        if not playing:
            res += [0] * ((q - p) * 16)
            continue
        acc = playing[0] if len(playing) == 1 else None
        if len(playing) == 1:
            res += mix(acc, None)
            continue
        acc = mix(playing[0], playing[1])
        for more in playing[2:]:
            acc = mix(more, acc)
        res += acc
    got = open(output, 'rb').read()
    want = struct.pack('<%dh' % len(res), *res)
    return got == want
)PY";

std::string MakePcm(const std::string& path, int ms, int amplitude, int seed)
{
    const std::vector<uint8_t> done = rvn_test::PyBytes(
        "import random\nrandom.seed(" + std::to_string(seed) + ")\nd = b''.join(struct.pack('<h', random.randint(-" +
        std::to_string(amplitude) + ", " + std::to_string(amplitude) + ")) for _ in range(" +
        std::to_string(ms * 16) + "))\nopen('" + path + "', 'wb').write(d + b'\\x01\\x02\\x03')\nout = b'\\x01'");
    EXPECT_EQ(done.size(), 1u);
    return path;
}

bool PythonMixAgrees(const std::vector<std::string>& files, const std::string& output)
{
    std::string list;
    for (const std::string& f : files)
        list += "'" + f + "', ";
    const std::vector<uint8_t> r =
        rvn_test::PyBytes(std::string(kPythonMix) + "out = b'\\x01' if check([" + list + "], '" + output +
                          "') else b'\\x00'");
    return r.size() == 1 && r[0] == 1;
}

long FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : -1;
}

TEST(AudioMixer, RunsCheckedAgainstAPythonMix)
{
    struct Case
    {
        const char* name;
        struct File
        {
            const char* name;
            int ms, amplitude;
        };
        std::vector<File> files;
        const char* output;  // output file name after the prefix
        long bytes;
    } const kCases[] = {
        {"gap between two tracks", {{"a_0.pcm", 1000, 8000}, {"b_2000.pcm", 1000, 8000}}, "mix_0.pcm", 3000 * 32},
        {"overlap driving the limiter", {{"a_0.pcm", 3000, 20000}, {"b_1000.pcm", 1000, 20000}}, "mix_0.pcm",
         3000 * 32},
        {"three tracks at once", {{"a_500.pcm", 400, 9000}, {"b_600.pcm", 200, 9000}, {"c_500.pcm", 300, 9000}},
         "mix_500.pcm", 400 * 32},
        {"refused names are left out", {{"noofset.pcm", 100, 100}, {"x_7.pcm", 3, 100}}, "mix_7.pcm", 3 * 32},
        // Windows longer than the mixer's blocks: the limiter's hold runs on
        // across block edges, and a long silence is written block by block.
        {"long loud overlap", {{"a_0.pcm", 2500, 20000}, {"b_0.pcm", 2500, 20000}}, "mix_0.pcm", 2500 * 32},
        {"three long tracks",
         {{"a_0.pcm", 2100, 9000}, {"b_0.pcm", 2100, 9000}, {"c_0.pcm", 2300, 9000}},
         "mix_0.pcm",
         2300 * 32},
        {"long gap", {{"a_0.pcm", 100, 8000}, {"b_5000.pcm", 100, 8000}}, "mix_0.pcm", 5100 * 32},
    };
    int seed = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = NewTestDir("mixer_run");
        std::vector<std::string> args = {"m", dir + "/mix"};
        std::vector<std::string> usable;
        for (const Case::File& f : c.files) {
            args.push_back(MakePcm(dir + "/" + f.name, f.ms, f.amplitude, seed++));
            DWORD offset;
            if (ParsePcmNameOffset(f.name, offset))
                usable.push_back(args.back());
        }
        const rvn_test::ToolRun run = RunRvntool(args, dir);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string output = dir + "/" + c.output;
        EXPECT_EQ(FileSize(output), c.bytes);
        EXPECT_TRUE(PythonMixAgrees(usable, output));
    }
}

// Under a limit of 16384 bytes on the files it writes (as on a full disk)
// the first block is written short: the mix says by how much, then the run
// fails with the output's own cause and leaves no output.
TEST(AudioMixer, ShortWriteIsSaidBeforeTheRunFails)
{
    const std::string dir = NewTestDir("mixer_full");
    const std::string tool = dir + "/limited-rvntool";
    rvn_test::WriteFile(tool, std::string("#!/bin/sh\nulimit -f 32\nexec env --default-signal=XFSZ '") +
                                  RVNTOOL_PATH + "' \"$@\"\n");
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    const std::string a = MakePcm(dir + "/a_0.pcm", 2000, 8000, 1);
    const std::string b = MakePcm(dir + "/b_0.pcm", 2000, 8000, 2);
    const rvn_test::ToolRun run = RunRvntool({"m", dir + "/mix", a, b}, dir, tool);
    EXPECT_EQ(run.status, 4) << run.out;
    const size_t said = run.out.find("mix error when write output file since 16384!=32768\n");
    ASSERT_NE(said, std::string::npos) << run.out;
    EXPECT_LT(said, run.out.find("mix_0.pcm failed: File too large")) << run.out;
    EXPECT_EQ(FileSize(dir + "/mix_0.pcm"), -1);
}

// Nothing to mix is a failure: no output, and one line that says so.
TEST(AudioMixer, FailsWithoutUsableTracks)
{
    const std::string dir = NewTestDir("mixer_none");
    rvn_test::ToolRun run = RunRvntool({"m", dir + "/mix"}, dir);
    EXPECT_EQ(run.status, 1);
    MakePcm(dir + "/abc.pcm", 10, 10, 3);
    MakePcm(dir + "/b_2147483647.pcm", 10, 10, 4);
    run = RunRvntool({"m", dir + "/mix", dir + "/abc.pcm", dir + "/gone_5.pcm", dir + "/b_2147483647.pcm"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("cannot be recognized"), std::string::npos);
    EXPECT_NE(run.out.find("cannot be read"), std::string::npos);
    // The one line says why each file was refused.
    EXPECT_EQ(run.err, "rvntool: no PCM file to mix: every file given was refused: " + dir +
                           "/abc.pcm (its name carries no offset (name_<offset>.pcm)), " + dir +
                           "/gone_5.pcm (it cannot be read: No such file or directory), " + dir +
                           "/b_2147483647.pcm (the offset in its name has more than 9 digits, past the limit of "
                           "999999999 ms that a track may start at).\n");
    EXPECT_EQ(FileSize(dir + "/mix_-1.pcm"), -1);
}

TEST(AudioMixer, SameFileTwiceIsMixedWithItself)
{
    const std::string dir = NewTestDir("mixer_twice");
    const std::string f = MakePcm(dir + "/s_40.pcm", 200, 12000, 9);
    const rvn_test::ToolRun run = RunRvntool({"m", dir + "/mix", f, f}, dir);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(FileSize(dir + "/mix_40.pcm"), 200 * 32);
    EXPECT_TRUE(PythonMixAgrees({f, f}, dir + "/mix_40.pcm"));
}

}  // namespace
