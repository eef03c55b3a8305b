// rvntool's tool object: the mode picked by the command line's first letter,
// the mode's argument parser, the handler it builds, and running it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/converter/DataHandler.h"
#include "tools/converter/PauseTime.h"
#include "tools/converter/audio/AudioConfig.h"

// Modes, numbered as the mode letters map to them.
enum
{
    RVN_MODE_NONE = 0,
    RVN_MODE_AUDIO = 1,         // a
    RVN_MODE_CAMERA = 2,        // v
    RVN_MODE_SVS = 3,           // s
    RVN_MODE_MIXER = 4,         // m
    RVN_MODE_RL = 5,            // t
    RVN_MODE_GENERATE = 6,      // g
    RVN_MODE_SPLIT_CAMERA = 7,  // p
};

constexpr size_t RVN_PATH_MAX = 4096;

// The usage text, on standard output.
void printUsage();

class RVNTool
{
public:
    explicit RVNTool(int mode);
    virtual ~RVNTool();

    RVNTool(const RVNTool&) = delete;
    RVNTool& operator=(const RVNTool&) = delete;

    // The mode of a command line's first letter; RVN_MODE_NONE for others.
    static int modeFromLetter(char letter);

    // The arguments after the mode letter; true when the mode's parser took
    // them.
    bool parse_args(int count, char** args);
    // Runs the handler: init, then start; the result is the exit status.
    int process();
    // src made absolute against the working directory into dst (dstSize
    // bytes); false for a null src, an unreadable working directory or a
    // result that does not fit.
    bool unifyPath(char* dst, const char* src, size_t dstSize = RVN_PATH_MAX);
    // Reads the audio mode's configuration file into record, WAV starts on
    // the pause-free time line when has_pause is set. False, with a message
    // and errno set, for a file that cannot be read or is no JSON object, a
    // time that is missing or no number of milliseconds, a recording whose
    // end does not lie after its start or more than
    // RVN_AUDIO_MAX_SPAN_MS after it, a WAV file starting before the
    // recording or a path that is too long; jsonError then names the value
    // to blame, when one is.
    bool parseJson(const char* path, rvn_audio_rawdata_s& record);

    // The pause intervals beside the audio mode's output prefix.
    CPauseTime pause;
    bool has_pause = false;
    std::string jsonError;

private:
    // name as given when it begins with "/", else joined to dir and made
    // absolute; false when a result exceeds RVN_PATH_MAX.
    bool resolveConfigPath(const std::string& dir, const std::string& name, std::string& out);
    bool parse_args_audio(int count, char** args);
    bool parse_args_camera(int count, char** args);
    bool parse_args_svs(int count, char** args);
    bool parse_args_mixer(int count, char** args);
    bool parse_args_rl(int count, char** args);
    bool parse_args_gen(int count, char** args);
    bool parse_split_camera(int count, char** args);
    // Whether an input was refused as no regular file; its line is then
    // noted as the cause of the failure.
    bool refusedInput() const;
    // The output folder and the names there the mode writes, checked before
    // anything is read or written; false (the run ends with status 4 and
    // the cause noted) when the run may not write there, or when even the
    // shortest name it writes there (shortestName, empty for none that the
    // prefix names) is too long for the folder's file system.
    bool checkOutputs(const std::string& prefix, const std::function<bool(const std::string&)>& isOutput,
                      const std::string& shortestName, bool removeDeadRuns = true);

    std::unique_ptr<IDataHandler> handler;
    int mode;
    // The exit status of a run whose parser found that it cannot go on (its
    // outputs cannot be written), or -1.
    int exitNow = -1;
    // The silent audio output of a configuration without sources, written
    // instead of running a handler: its prefix and length in ms.
    bool silentAudio = false;
    std::string silentAudioPrefix;
    int64_t silentAudioMs = 0;
    char cwd[RVN_PATH_MAX];
};
