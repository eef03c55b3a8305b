// The tool object: mode table, argument parsers, running the handler, the
// usage text and the path helper.
#include "tools/converter/RVNTool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "tools/converter/AudioMixer.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/H264Generator.h"
#include "tools/converter/TextNumber.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/audio/AudioConverter.h"
#include "tools/converter/rl/RlRawHandler.h"
#include "tools/converter/video/SVSRawHandler.h"
#include "tools/converter/video/SpliceInfo.h"
#include "tools/converter/video/VideoRawHandler.h"

namespace {

#define RVN_WHITE(text) "\x1b[1m\x1b[37m" text "\x1b[0m"
#define RVN_GREEN(text) "\x1b[1m\x1b[32m" text "\x1b[0m"

const char kUsage[] =
    RVN_WHITE("Usage") RVN_GREEN(": rvntool (a|v|s|m) args...") "\n"
    "\t-'v': convert RVN SVC raw data to AVC stream file.\n"
    "\t-'a': convert RVN VOIP/Tel raw data to 16kHz 16bit mono PCM file.\n"
    "\t-'s': convert RVN SVS raw data to several AVC stream files and several 16kHz 16bit mono PCM files,\n"
    "\t      depending on 'pause' event and channel switch.\n"
    "\t-'m': mix several 16kHz 16bit mono PCM file into one.\n"
    "\t-'t': convert RVN RL raw data to H264 stream file.\n"
    "\t-'g': generate H264 stream file.\n"
    "\n"
    RVN_WHITE("args description:\n")
    "\t-args for a:" RVN_GREEN(" path_of_audiocfg.json output_path_prefix\n")
    "\t-args for v:" RVN_GREEN(" idx_filepath dat_filepath output_path_prefix\n")
    "\t-args for t:" RVN_GREEN(" idx_filepath dat_filepath output_path_prefix resolution \n")
    "\t-args for t:" RVN_GREEN(" idx_filepath dat_filepath output_path_prefix getdata hight width \n")
    "\t-args for g:" RVN_GREEN(" sample_name conf_file output_path_prefix\n")
    "\t-args for s:" RVN_GREEN(" idx_filepath dat_filepath outputpath_prefix output_width output_height\n")
    "\t-args for m:" RVN_GREEN(" output_path_prefix pcmfile1 pcmfile2 pcmfile3 ....\n")
    "\t\t     //The pcm file should be 16kHz 16bit mono and its name should match the style of "
    "'*_{offset_time}.pcm'. e.g output_svs_4098.pcm, testout_1232.pcm\n"
    "\n"
    RVN_WHITE("APPENDIX") ": The audiocfg.json's format should follow:\n"
    "\t{\n"
    "\t  \"recording_starttime\": \"1342158344000\",\n"
    "\t  \"recording_endtime\": \"1342159618859\",\n"
    "\t  \"wav_files\":[\n"
    "\t    {\n"
    "\t      \"filename\":\"1.wav\",\n"
    "\t      \"starttime\":\"1342158382918\"\n"
    "\t    }\n"
    "\t  ],\n"
    "\t  \"voip_files\":[\n"
    "\t    {\n"
    "\t      \"idx_filename\":\"/home/user/rvn/voip.qmv.20.idx_0\",\n"
    "\t      \"dat_filename\":\"/home/user/rvn/voip.qmv.20.dat_0\"\n"
    "\t    }\n"
    "\t  ]\n"
    "\t}\n";

#undef RVN_WHITE
#undef RVN_GREEN

}  // namespace

void printUsage()
{
    std::fputs(kUsage, stdout);
}

namespace {

// A usage error that the usage text alone does not explain: one line on
// standard error naming the argument (the usage text follows on standard
// output).
bool RefuseArgument(const std::string& why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "rvntool: %s\n", why.c_str());
    return false;
}

// The last part of an output prefix, which the names of its outputs begin
// with.
std::string PrefixBase(const std::string& prefix)
{
    const size_t slash = prefix.rfind('/');
    return slash == std::string::npos ? prefix : prefix.substr(slash + 1);
}

// Whether text from at on is one or more decimal numbers, each maybe
// negative, joined by "_", and then tail.
bool NumbersThen(const std::string& text, size_t at, const char* tail)
{
    const size_t tailLength = std::strlen(tail);
    if (text.size() < at + tailLength || text.compare(text.size() - tailLength, tailLength, tail) != 0)
        return false;
    const size_t end = text.size() - tailLength;
    bool digit = false;
    for (size_t i = at; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '_' && digit) {
            digit = false;
        } else if (!(c == '-' && (i == at || text[i - 1] == '_'))) {
            return false;
        }
    }
    return digit;
}

// The shortest name a pair of the video modes and of g can take after its
// prefix: "<base>_<first>_<last>.avc" with both times one digit.
constexpr const char kShortestPair[] = "_0_0.avc";

// The pairs, PCM files and filler pairs of a prefix: "<base>_<n>[_<m>]<ext>".
bool NumberedName(const std::string& name, const std::string& base, const char* ext)
{
    return name.compare(0, base.size() + 1, base + "_") == 0 && NumbersThen(name, base.size() + 1, ext);
}

// The flag files of a video mode: "<flag>-<time>".
bool FlagFileName(const std::string& name, const char* flag)
{
    return name.compare(0, std::strlen(flag) + 1, std::string(flag) + "-") == 0 &&
           NumbersThen(name, std::strlen(flag) + 1, "");
}

}  // namespace

RVNTool::RVNTool(int mode) : mode(mode), cwd() {}

RVNTool::~RVNTool() = default;

int RVNTool::modeFromLetter(char letter)
{
    switch (letter) {
    case 'a':
        return RVN_MODE_AUDIO;
    case 'v':
        return RVN_MODE_CAMERA;
    case 's':
        return RVN_MODE_SVS;
    case 'm':
        return RVN_MODE_MIXER;
    case 't':
        return RVN_MODE_RL;
    case 'g':
        return RVN_MODE_GENERATE;
    case 'p':
        return RVN_MODE_SPLIT_CAMERA;
    default:
        return RVN_MODE_NONE;
    }
}

bool RVNTool::parse_args(int count, char** args)
{
    switch (mode) {
    case RVN_MODE_AUDIO:
        return parse_args_audio(count, args);
    case RVN_MODE_CAMERA:
        return parse_args_camera(count, args);
    case RVN_MODE_SVS:
        return parse_args_svs(count, args);
    case RVN_MODE_MIXER:
        return parse_args_mixer(count, args);
    case RVN_MODE_RL:
        return parse_args_rl(count, args);
    case RVN_MODE_GENERATE:
        return parse_args_gen(count, args);
    case RVN_MODE_SPLIT_CAMERA:
        return parse_split_camera(count, args);
    default:
        return false;
    }
}

bool RVNTool::checkOutputs(const std::string& prefix, const std::function<bool(const std::string&)>& isOutput,
                           const std::string& shortestName, bool removeDeadRuns)
{
    if (rvntool::CheckOutputFolder(prefix, isOutput, shortestName, removeDeadRuns))
        return true;
    exitNow = RVN_EXIT_OUTPUT;
    return false;
}

int RVNTool::process()
{
    if (exitNow >= 0)
        return exitNow;
    if (silentAudio)
        return WriteSilentAudio(silentAudioPrefix, silentAudioMs) ? RVN_EXIT_OK : RVN_EXIT_OUTPUT;
    if (!handler) {
        std::printf("Handler is not ready!\n");
        return 1;
    }
    // The split mode's first output is created with its arguments.
    if (rvntool::OutputClashedWithInput())
        return RVN_EXIT_FAILED;
    // An input that is no regular file fails the run, however optional the
    // file (a side file beside the prefix, the filler sample).
    const int rv = handler->init();
    const bool refused = refusedInput();
    if (rv != 0 || refused)
        return rv != 0 ? rv : RVN_EXIT_FAILED;
    const int result = handler->start();
    // An output refused over an input on the way (a side file whose name is
    // an input through a hard link) fails the run: its line says which.
    if (result == RVN_EXIT_OK && rvntool::OutputClashedWithInput())
        return RVN_EXIT_FAILED;
    return refusedInput() ? RVN_EXIT_FAILED : result;
}

bool RVNTool::refusedInput() const
{
    const std::string& refusal = rvntool::InputRefusal();
    if (refusal.empty())
        return false;
    rvntool::NoteFailure(refusal);
    return true;
}

bool RVNTool::unifyPath(char* dst, const char* src, size_t dstSize)
{
    if (!dst || !src || !getcwd(cwd, sizeof(cwd)))
        return false;
    const int written = src[0] == '/' ? std::snprintf(dst, dstSize, "%s", src)
                                      : std::snprintf(dst, dstSize, "%s/%s", cwd, src);
    return written >= 0 && static_cast<size_t>(written) < dstSize;
}

bool RVNTool::parse_args_gen(int count, char** args)
{
    if (count != 3)
        return false;
    for (const std::string& input : {std::string(args[0]) + ".off", std::string(args[0]) + ".avc", std::string(args[1])})
        rvntool::DeclareInput(input);
    const std::string base = PrefixBase(args[2]);
    if (!checkOutputs(
            args[2],
            [&base](const std::string& name) {
                return NumberedName(name, base, ".avc") || NumberedName(name, base, ".off");
            },
            base + kShortestPair))
        return true;
    std::unique_ptr<H264Generator> generator(new H264Generator());
    generator->SetArgs(args[0], args[1], args[2]);
    handler = std::move(generator);
    return true;
}

// A session listed more than once is read and played once for each time:
// its voice sounds as often, which no recording means.
static void WarnDuplicateSessions(const char* file, const rvn_audio_rawdata_s& config)
{
    std::map<std::pair<std::string, std::string>, size_t> seen;
    for (const rvn_audio_voip_rawdata& voip : config.voipFiles)
        ++seen[{voip.idxPath, voip.datPath}];
    size_t sessions = 0;
    size_t copies = 0;
    const std::pair<std::string, std::string>* first = nullptr;
    for (const auto& entry : seen) {
        if (entry.second < 2)
            continue;
        if (!first)
            first = &entry.first;
        ++sessions;
        copies += entry.second - 1;
    }
    if (!first)
        return;
    rvntool::Warn(std::string(file) + " lists " + std::to_string(sessions) + " VoIP session" +
                  (sessions == 1 ? "" : "s") + " more than once (" + std::to_string(copies) + " more time" +
                  (copies == 1 ? "" : "s") + " in all, the first " + first->first + " and " + first->second +
                  "): each copy is read and played as a session of its own.");
}

// The third argument of a is taken and has no effect.
bool RVNTool::parse_args_audio(int count, char** args)
{
    if (count != 2 && count != 3)
        return false;
    has_pause = pause.load_pause_ts(args[1]) == 1;
    rvn_audio_rawdata_s config;
    if (!parseJson(args[0], config)) {
        const int saved = errno;
        std::fflush(stdout);
        std::fprintf(stderr, "bad input json!\n: %s\n", std::strerror(saved));
        // The file and what is wrong with it, on a line of its own.
        if (!jsonError.empty())
            std::fprintf(stderr, "%s\n", jsonError.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", args[0], std::strerror(saved));
        return false;
    }
    rvntool::DeclareInput(args[0]);
    WarnDuplicateSessions(args[0], config);
    for (const rvn_audio_wav_rawdata& wav : config.wavFiles)
        rvntool::DeclareInput(wav.path);
    for (const rvn_audio_voip_rawdata& voip : config.voipFiles) {
        rvntool::DeclareInput(voip.idxPath);
        rvntool::DeclareInput(voip.datPath);
    }
    const std::string base = PrefixBase(args[1]);
    if (!checkOutputs(
            args[1], [&base](const std::string& name) { return NumberedName(name, base, ".pcm"); }, base + "_0.pcm"))
        return true;
    if (has_pause && !config.voipFiles.empty()) {
        config.recordingEnd += pause.get_total_pause_time();
        if (config.recordingEnd - config.recordingStart > RVN_AUDIO_MAX_SPAN_MS) {
            const std::string why = "the pauses of pause_time.txt beside " + std::string(args[1]) + " (" +
                                    std::to_string(pause.get_total_pause_time()) +
                                    " ms) lengthen the recording beyond the " +
                                    std::to_string(RVN_AUDIO_MAX_SPAN_MS) + " ms (7 days) it may span";
            std::printf("%s.\n", why.c_str());
            std::fflush(stdout);
            std::fprintf(stderr, "rvntool: %s\n", why.c_str());
            return false;
        }
    }
    if (config.wavFiles.empty() && config.voipFiles.empty()) {
        const int64_t length =
            config.recordingEnd - config.recordingStart - (has_pause ? pause.get_total_pause_time() : 0);
        if (length <= 0)
            rvntool::Warn("the pauses cover the whole recording: the silent output is empty.");
        // Written by process, as any handler's output is.
        silentAudio = true;
        silentAudioPrefix = args[1];
        silentAudioMs = length;
        return true;
    }
    handler.reset(new AudioConverter(config, args[1]));
    return true;
}

// The index and data file of the video modes, the first two arguments.
static void DeclareRecording(char** args)
{
    rvntool::DeclareInput(args[0]);
    rvntool::DeclareInput(args[1]);
}

// The fourth argument of v and p is read and has no effect.
static int CameraFlag(int count, char** args)
{
    return count == 4 && rvntool::ReadInt32(args[3]) == 1 ? 1 : 0;
}

// The names a camera conversion writes: pairs under working and closed names,
// the picture size and the flag file.
static bool CameraOutputName(const std::string& name, const std::string& base)
{
    return NumberedName(name, base, ".avc") || NumberedName(name, base, ".off") || name == "camera_size.txt" ||
           FlagFileName(name, "S_V_C");
}

bool RVNTool::parse_args_camera(int count, char** args)
{
    if (count != 3 && count != 4)
        return false;
    DeclareRecording(args);
    const std::string base = PrefixBase(args[2]);
    if (!checkOutputs(
            args[2], [&base](const std::string& name) { return CameraOutputName(name, base); }, base + kShortestPair))
        return true;
    handler.reset(new VideoRawHandler(args[0], args[1], args[2], CameraFlag(count, args), -1));
    return true;
}

bool RVNTool::parse_split_camera(int count, char** args)
{
    if (count != 3 && count != 4)
        return false;
    DeclareRecording(args);
    // "<prefix>.dat", then "<prefix>.dat_<n>_.dat".
    const std::string first = PrefixBase(args[2]) + ".dat";
    if (!checkOutputs(
            args[2],
            [&first](const std::string& name) {
                return name == first || (name.compare(0, first.size() + 1, first + "_") == 0 &&
                                         NumbersThen(name, first.size() + 1, "_.dat"));
            },
            first))
        return true;
    handler.reset(new VideoRawHandler(args[0], args[1], args[2], CameraFlag(count, args), RVN_READER_SPLIT));
    return true;
}

// The output size of modes s and t: both sides must read as numbers of 2 or
// more. H.264's 4:2:0 pictures have even sides: an odd one is taken one
// less, with a warning, rather than given to an encoder that refuses it.
static bool ReadOutputSize(const char* widthText, const char* heightText, int& width, int& height)
{
    width = rvntool::ReadInt32(widthText);
    height = rvntool::ReadInt32(heightText);
    if (width < 2)
        return RefuseArgument(std::string("the output width \"") + widthText + "\" is no number of 2 or more.");
    if (height < 2)
        return RefuseArgument(std::string("the output height \"") + heightText + "\" is no number of 2 or more.");
    if (width % 2 != 0 || height % 2 != 0) {
        const std::string asked = std::to_string(width) + "x" + std::to_string(height);
        width &= ~1;
        height &= ~1;
        rvntool::Warn("the output size " + asked + " has an odd side: the pictures are " + std::to_string(width) +
                      "x" + std::to_string(height) + " (H.264 pictures have even sides).");
    }
    return true;
}

bool RVNTool::parse_args_svs(int count, char** args)
{
    if (count != 5)
        return false;
    int width = 0;
    int height = 0;
    if (!ReadOutputSize(args[3], args[4], width, height))
        return false;
    DeclareRecording(args);
    const std::string base = PrefixBase(args[2]);
    if (!checkOutputs(
            args[2],
            [&base](const std::string& name) {
                return NumberedName(name, base, ".avc") || NumberedName(name, base, ".off") ||
                       NumberedName(name, base, ".pcm") || FlagFileName(name, "S_V_S");
            },
            base + kShortestPair))
        return true;
    handler.reset(new SVSRawHandler(args[0], args[1], args[2], height, width));
    return true;
}

bool RVNTool::parse_args_mixer(int count, char** args)
{
    if (count < 2)
        return false;
    for (int i = 1; i < count; ++i)
        rvntool::DeclareInput(args[i]);
    // The folder first; the mix's name is known once the tracks are.
    if (!checkOutputs(args[0], [](const std::string&) { return false; }, std::string(), false))
        return true;
    std::unique_ptr<RVNAudioMixer> mixer(new RVNAudioMixer(args[0]));
    // A refused file is reported by addTracker and left out.
    for (int i = 1; i < count; ++i)
        mixer->addTracker(args[i]);
    const std::string mix = PrefixBase(mixer->outputName());
    if (!checkOutputs(args[0], [&mix](const std::string& name) { return name == mix; }, mix))
        return true;
    handler = std::move(mixer);
    return true;
}

bool RVNTool::parse_args_rl(int count, char** args)
{
    if (count != 4 && count != 6)
        return false;
    int height = 720;
    int width = 1280;
    if (count == 6 && !ReadOutputSize(args[5], args[4], width, height))
        return false;
    DeclareRecording(args);
    const std::string base = PrefixBase(args[2]);
    // The picture-size run writes only resolution_<w>_<h>, whatever the
    // prefix.
    const bool sizeOnly = count == 4 && args[3] == std::string(kRlResolutionWord);
    if (!checkOutputs(
            args[2],
            [&base](const std::string& name) {
                return NumberedName(name, base, ".avc") || NumberedName(name, base, ".off") ||
                       FlagFileName(name, "R_L") ||
                       (name.compare(0, 11, "resolution_") == 0 && NumbersThen(name, 11, ""));
            },
            sizeOnly ? std::string() : base + kShortestPair))
        return true;
    handler.reset(new RlRawHandler(args[0], args[1], args[2], args[3], height, width));
    return true;
}
