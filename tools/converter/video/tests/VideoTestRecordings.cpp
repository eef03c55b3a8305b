// Scoped test guards and output-pair readers of the video modes' tests.
#include "tools/converter/video/tests/VideoTestRecordings.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/converter/FilePtr.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {

// Lets a test run a mode's handler in a chosen directory and then judge the files it left there.
// ScopedCwd moves the process into the directory and its destructor moves it back, so relative
// paths hold only within its scope. RunHandler drives the handler, and ListPairs, built on
// ListFiles and the two parsers, turns the names and ".off" texts into numbers a test can compare.
// PsnrY and the ffprobe readers judge the pictures themselves, while FakeConfigFor prepares the
// stream data that a fake engine works from.
ScopedCwd::ScopedCwd(const std::string& dir) : m_old(std::filesystem::current_path().string())
{
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd()
{
    std::filesystem::current_path(m_old);
}

// start runs only when init returned 0, so the result is init's code if that failed and start's
// otherwise. The captured text is copied after Stop, and also on failure.
int RunHandler(IDataHandler& handler, std::string* out)
{
    rvntool::ForgetRunFiles();
    CapturedOutput output;
    output.Start();
    int rv = handler.init();
    if (rv == 0)
        rv = handler.start();
    output.Stop();
    if (out)
        *out = output.out();
    return rv;
}

// Looks at dir itself, not below it, and subdirectories with a matching name are listed too. The
// sort is needed because directory iteration has no defined order.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& start)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(start, 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Directories found on the way are in the set as well as the files within them.
std::set<std::string> FilesUnder(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.insert(std::filesystem::relative(entry.path(), dir).string());
    return names;
}

namespace {

// Digits only, at least one; false for anything else.
bool ReadNumber(const std::string& text, uint32_t& value)
{
    // Ten digits is the length of the largest 32-bit value, 4294967295. The digit test also
    // refuses the signs and leading blanks that stoul would accept.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<uint32_t>(std::stoul(text));
    return true;
}

// "%u\t\t%u\t%u" exactly.
bool ParseOffLine(const std::string& text, OffLine& line)
{
    // For "40\t\t3600\t512" tabs is 2 and tab is 8, which gives 40, 3600 and 512. A further tab
    // ends up in the last field and fails its digit test.
    const size_t tabs = text.find("\t\t");
    const size_t tab = tabs == std::string::npos ? tabs : text.find('\t', tabs + 2);
    return tab != std::string::npos && ReadNumber(text.substr(0, tabs), line.time) &&
           ReadNumber(text.substr(tabs + 2, tab - tabs - 2), line.stamp) && ReadNumber(text.substr(tab + 1), line.size);
}

}  // namespace

std::vector<OutputPair> ListPairs(const std::string& dir, const std::string& name)
{
    std::vector<OutputPair> pairs;
    for (const std::string& file : ListFiles(dir, name + "_")) {
        // "<name>_<first>_<last>.avc"
        const std::string rest = file.substr(name.size() + 1);
        // With name "cam", "cam_100_250.avc" leaves "100_250.avc": sep is 3, first is 100 and last
        // is 250. A file of the longer prefix "cam_a" leaves "a_100_250.avc", whose first field is
        // no number, so it is skipped.
        const size_t sep = rest.find('_');
        if (rest.size() < 4 || rest.compare(rest.size() - 4, 4, ".avc") != 0 || sep == std::string::npos)
            continue;
        OutputPair pair;
        if (!ReadNumber(rest.substr(0, sep), pair.first) ||
            !ReadNumber(rest.substr(sep + 1, rest.size() - 4 - sep - 1), pair.last))
            continue;
        pair.avc = dir + "/" + file;
        pair.off = pair.avc.substr(0, pair.avc.size() - 4) + ".off";
        const std::string text = ReadFile(pair.off);
        // getline drops the line ends, so a last line without its newline has to be noticed here.
        // A bad line below clears the flag too, but the good lines around it are kept.
        pair.wellFormed = text.empty() || text.back() == '\n';
        std::istringstream in(text);
        std::string lineText;
        while (std::getline(in, lineText)) {
            OffLine line;
            if (ParseOffLine(lineText, line))
                pair.lines.push_back(line);
            else
                pair.wellFormed = false;
        }
        pairs.push_back(pair);
    }
    // Orders by number, since the name order of ListFiles puts 1000 before 200.
    std::sort(pairs.begin(), pairs.end(),
              [](const OutputPair& a, const OutputPair& b) { return a.first < b.first; });
    return pairs;
}

// Only the first width * height bytes are compared, as the luma plane comes first in I420. A
// picture shorter than that gives 0, the same as a very bad match. A difference of 1 in every
// pixel gives an mse of 1 and about 48.1 dB.
double PsnrY(const std::string& a, const std::string& b, int width, int height)
{
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (a.size() < n || b.size() < n)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(n);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

int FfprobeFrameCount(const std::string& path)
{
    std::string out;
    const int status = RunTool("ffprobe -v error -f h264 -count_frames -select_streams v:0 -show_entries "
                               "stream=nb_read_frames -of csv=p=0 '" + path + "'",
                               &out);
    // No output counts as a failure too, so that it isn't read as a count of 0.
    if (status != 0 || out.empty())
        return -1;
    return std::atoi(out.c_str());
}

std::string FfprobePictureTypes(const std::string& path)
{
    std::string out;
    if (RunTool("ffprobe -v error -f h264 -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 '" +
                    path + "'",
                &out) != 0)
        return std::string();
    std::string types;
    // Keeps capital letters only, which drops the line ends and separators: "I\nP\nP\n" becomes
    // "IPP".
    for (char c : out) {
        if (c >= 'A' && c <= 'Z')
            types += c;
    }
    return types;
}

namespace {

std::string FirstSps(const std::string& stream)
{
    for (const std::string& nal : SplitAnnexB(stream)) {
        // The low five bits of the first byte are the H.264 NAL unit type and 7 is an SPS, so 0x67
        // matches. This relies on the units coming without their start codes.
        if ((static_cast<uint8_t>(nal[0]) & 0x1F) == 7)
            return nal;
    }
    return std::string();
}

}  // namespace

FakeEngineConfig FakeConfigFor(const std::string& stream, uint32_t width, uint32_t height)
{
    FakeEngineConfig config;
    config.accessUnits = SplitAccessUnits(stream);
    AddFakeSize(config, stream, width, height);
    return config;
}

// A stream without an SPS still adds an entry, with an empty SPS string.
void AddFakeSize(FakeEngineConfig& config, const std::string& stream, uint32_t width, uint32_t height)
{
    config.sizes.push_back({FirstSps(stream), width, height});
}

}  // namespace rvn_test
