// The audio mode's configuration ("audiocfg.json"): the recording's start
// and end, the telephone WAV files with their starts and the VoIP sessions,
// read into the records the audio converter works from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/CmDef.h"

// The longest span a recording's times may give: a week of meeting. Times
// further apart are a damaged configuration, whose conversion would fill the
// disk with silence.
constexpr int64_t RVN_AUDIO_MAX_SPAN_MS = 7LL * 24 * 3600 * 1000;

// One telephone WAV source.
struct rvn_audio_wav_rawdata
{
    // From the recording start to the file's start, pauses before it removed.
    DWORD offset = 0;
    DWORD reserved = 0xFFFFFFFF;
    std::string path;
};

// One VoIP session: its index and data file.
struct rvn_audio_voip_rawdata
{
    std::string idxPath;
    std::string datPath;

    // The number after the last "_" of the data file's name, the sort key;
    // all ones for names it cannot be read from.
    DWORD getTimestamp() const;
};

struct rvn_audio_rawdata_s
{
    int64_t recordingStart = 0;
    int64_t recordingEnd = 0;
    std::vector<rvn_audio_wav_rawdata> wavFiles;    // in offset order
    std::vector<rvn_audio_voip_rawdata> voipFiles;  // in getTimestamp order
};

bool sort_wav_info(const rvn_audio_wav_rawdata& a, const rvn_audio_wav_rawdata& b);
bool sort_voip_info(const rvn_audio_voip_rawdata& a, const rvn_audio_voip_rawdata& b);
