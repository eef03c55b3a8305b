// Reading "audiocfg.json" with nlohmann-json: times as decimal strings,
// relative file names against the configuration's directory, WAV starts
// moved onto the pause-free time line, both source lists sorted (stably, so
// sources with equal keys keep their order in the file).
#include "tools/converter/audio/AudioConfig.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "tools/converter/FilePtr.h"
#include "tools/converter/RVNTool.h"

namespace {

using nlohmann::json;

// A member's text; missing members and other value kinds read as "".
std::string Text(const json& object, const char* key)
{
    if (!object.is_object())
        return std::string();
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The elements of an array member; missing members and other kinds read as
// no element.
const json& Array(const json& object, const char* key)
{
    static const json kEmpty = json::array();
    if (!object.is_object())
        return kEmpty;
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? *it : kEmpty;
}

// Signed decimal milliseconds; reading stops at the first non-digit.
int64_t Millis(const std::string& text)
{
    return static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

DWORD rvn_audio_voip_rawdata::getTimestamp() const
{
    const std::string& p = datPath;
    const size_t u = p.rfind('_');
    const size_t c = p.find_last_of(".dat");
    if (u == std::string::npos || u + 1 == p.size() || c == std::string::npos || c < 4 || u >= c - 4)
        return 0xFFFFFFFF;
    const std::string digits = p.substr(u + 1, c - 4);
    return static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 10));
}

bool sort_wav_info(const rvn_audio_wav_rawdata& a, const rvn_audio_wav_rawdata& b)
{
    return a.offset < b.offset;
}

bool sort_voip_info(const rvn_audio_voip_rawdata& a, const rvn_audio_voip_rawdata& b)
{
    return a.getTimestamp() < b.getTimestamp();
}

bool RVNTool::resolveConfigPath(const std::string& dir, const std::string& name, std::string& out)
{
    char joined[RVN_PATH_MAX];
    char absolute[RVN_PATH_MAX];
    if (!name.empty() && name[0] == '/') {
        if (name.size() >= RVN_PATH_MAX)
            return false;
        out = name;
        return true;
    }
    const int n = std::snprintf(joined, sizeof(joined), "%s/%s", dir.c_str(), name.c_str());
    if (n < 0 || static_cast<size_t>(n) >= sizeof(joined) || !unifyPath(absolute, joined))
        return false;
    out = absolute;
    return true;
}

bool RVNTool::parseJson(const char* path, rvn_audio_rawdata_s& record)
{
    record = rvn_audio_rawdata_s();
    if (!path)
        return false;
    // A file that cannot be read or parsed is refused: converting "nothing"
    // from it would write a silent output and report success.
    // The caller names the system's reason (errno) for a file that does
    // not open.
    std::string why;
    rvntool::CFilePtr in = rvntool::OpenInputFile(path, &why);
    if (!in) {
        const int saved = errno;
        if (saved == EISDIR || saved == EINVAL)
            std::printf("audio configuration %s is %s\n", path, why.c_str());
        errno = saved;
        return false;
    }
    json root;
    try {
        root = json::parse(in.get(), nullptr, false);
    } catch (const std::exception&) {
        // A read that fails midway (an I/O error) leaves nothing to parse.
        root = json(json::value_t::discarded);
    }
    if (root.is_discarded() || !root.is_object()) {
        std::printf("audio configuration %s is not a JSON object\n", path);
        errno = EINVAL;
        return false;
    }

    std::string dir = path;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos || slash == 0 ? std::string(".") : dir.substr(0, slash + 1);

    const std::string startText = Text(root, "recording_starttime");
    record.recordingStart = Millis(startText);
    record.recordingEnd = Millis(Text(root, "recording_endtime"));

    for (const json& entry : Array(root, "wav_files")) {
        const std::string wavStart = Text(entry, "starttime");
        rvn_audio_wav_rawdata wav;
        if (!resolveConfigPath(dir, Text(entry, "filename"), wav.path)) {
            std::printf("wav file name too long in %s\n", path);
            errno = ENAMETOOLONG;
            return false;
        }
        const int64_t start = Millis(wavStart);
        if (record.recordingStart > start) {
            std::printf("ERROR! wav[%s] starttime[%s] < recording start time[%s]. Please check your audio.json.\n",
                        wav.path.c_str(), wavStart.c_str(), startText.c_str());
            errno = EINVAL;
            return false;
        }
        wav.offset = static_cast<DWORD>(static_cast<uint64_t>(start - record.recordingStart));
        if (has_pause)
            wav.offset = pause.decrease_pause_time(wav.offset);
        record.wavFiles.push_back(wav);
    }
    std::stable_sort(record.wavFiles.begin(), record.wavFiles.end(), sort_wav_info);

    for (const json& entry : Array(root, "voip_files")) {
        rvn_audio_voip_rawdata voip;
        if (!resolveConfigPath(dir, Text(entry, "idx_filename"), voip.idxPath) ||
            !resolveConfigPath(dir, Text(entry, "dat_filename"), voip.datPath)) {
            std::printf("voip file name too long in %s\n", path);
            errno = ENAMETOOLONG;
            return false;
        }
        record.voipFiles.push_back(voip);
    }
    std::stable_sort(record.voipFiles.begin(), record.voipFiles.end(), sort_voip_info);
    return true;
}
