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
#include <cctype>
#include <cstring>

#include <nlohmann/json.hpp>

#include "tools/converter/FilePtr.h"
#include "tools/converter/RVNTool.h"
#include "tools/converter/TextNumber.h"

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

// A time's text: decimal milliseconds, an optional sign, blanks around it.
// More digits than any recording time has are out of range; so every
// difference of two times fits.
constexpr size_t kMaxTimeDigits = 16;

enum class CTimeText
{
    kGood,
    kNoNumber,
    kTooLong,
};

CTimeText ParseMillis(const std::string& text, int64_t& value)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t magnitude = 0;
    size_t digits = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
        if (digits < kMaxTimeDigits)
            magnitude = magnitude * 10 + (text[at] - '0');
    }
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (digits == 0 || at != text.size())
        return CTimeText::kNoNumber;
    if (digits > kMaxTimeDigits)
        return CTimeText::kTooLong;
    value = negative ? -magnitude : magnitude;
    return CTimeText::kGood;
}

// A time member of object as text and value; false with why filled in when
// it is missing, no JSON string or no number of milliseconds. A time read as
// 0 or as a part of its text would convert the wrong span, up to decades of
// silence.
bool Millis(const json& object, const char* key, const std::string& where, std::string& text, int64_t& value,
            std::string& why)
{
    const auto it = object.is_object() ? object.find(key) : object.end();
    const std::string name = "\"" + where + key + "\"";
    if (!object.is_object() || it == object.end()) {
        why = name + " is missing";
        return false;
    }
    if (!it->is_string()) {
        why = name + " is " + it->dump() + ", not a JSON string of decimal milliseconds";
        return false;
    }
    text = it->get<std::string>();
    switch (ParseMillis(text, value)) {
    case CTimeText::kGood:
        return true;
    case CTimeText::kNoNumber:
        why = name + " is \"" + text + "\", not a number of milliseconds";
        return false;
    case CTimeText::kTooLong:
        why = name + " is \"" + text + "\", more digits than a time in milliseconds has";
        return false;
    }
    return false;
}

}  // namespace

DWORD rvn_audio_voip_rawdata::getTimestamp() const
{
    const std::string& p = datPath;
    const size_t u = p.rfind('_');
    const size_t c = p.find_last_of(".dat");
    if (u == std::string::npos || u + 1 == p.size() || c == std::string::npos || c < 4 || u >= c - 4)
        return 0xFFFFFFFF;
    return rvntool::ReadDigits(p.c_str() + u + 1, c - 4);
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
    jsonError.clear();
    if (!path)
        return false;
    // A value of the file that cannot be right: said on standard output and
    // kept for the line on standard error.
    auto refuse = [&](const std::string& why) {
        jsonError = std::string(path) + ": " + why;
        std::printf("audio configuration %s.\n", jsonError.c_str());
        errno = EINVAL;
        return false;
    };
    // A file that cannot be read or parsed is refused: converting "nothing"
    // from it would write a silent output and report success.
    // The caller names the system's reason (errno) for a file that does
    // not open.
    std::string why;
    rvntool::CFilePtr in = rvntool::OpenInputFile(path, &why);
    if (!in) {
        const int saved = errno;
        if (saved == EISDIR || saved == EINVAL) {
            std::printf("audio configuration %s is %s\n", path, why.c_str());
            jsonError = std::string(path) + ": " + why;
        }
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
        jsonError = std::string(path) + (root.is_discarded() ? ": not JSON (it does not parse)"
                                                             : ": a JSON " + std::string(root.type_name()) +
                                                                   ", not the object of times and sources");
        errno = EINVAL;
        return false;
    }

    std::string dir = path;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos || slash == 0 ? std::string(".") : dir.substr(0, slash + 1);

    // The times come first: without a span nothing else is worth reading.
    std::string startText, endText;
    why.clear();
    if (!Millis(root, "recording_starttime", "", startText, record.recordingStart, why) ||
        !Millis(root, "recording_endtime", "", endText, record.recordingEnd, why))
        return refuse(why);
    if (record.recordingEnd <= record.recordingStart)
        return refuse("the recording's end (\"recording_endtime\" " + endText +
                      ") does not lie after its start (\"recording_starttime\" " + startText + ")");
    if (record.recordingEnd - record.recordingStart > RVN_AUDIO_MAX_SPAN_MS)
        return refuse("\"recording_endtime\" " + endText + " lies " +
                      std::to_string(record.recordingEnd - record.recordingStart) +
                      " ms after \"recording_starttime\" " + startText + ", more than the " +
                      std::to_string(RVN_AUDIO_MAX_SPAN_MS) + " ms (7 days) a recording may span");

    const json& wavFiles = Array(root, "wav_files");
    for (size_t i = 0; i < wavFiles.size(); ++i) {
        const json& entry = wavFiles[i];
        const std::string where = "wav_files[" + std::to_string(i) + "].";
        std::string wavStart;
        int64_t start = 0;
        if (!Millis(entry, "starttime", where, wavStart, start, why))
            return refuse(why);
        rvn_audio_wav_rawdata wav;
        if (!resolveConfigPath(dir, Text(entry, "filename"), wav.path)) {
            std::printf("wav file name too long in %s\n", path);
            errno = ENAMETOOLONG;
            return false;
        }
        if (record.recordingStart > start) {
            std::printf("ERROR! wav[%s] starttime[%s] < recording start time[%s]. Please check your audio.json.\n",
                        wav.path.c_str(), wavStart.c_str(), startText.c_str());
            jsonError = std::string(path) + ": \"" + where + "starttime\" " + wavStart +
                        " lies before the recording's start " + startText;
            errno = EINVAL;
            return false;
        }
        // The offset is a 32-bit time: a start further on would wrap into
        // the recording.
        if (start - record.recordingStart > RVN_AUDIO_MAX_SPAN_MS)
            return refuse("\"" + where + "starttime\" " + wavStart + " lies more than 7 days after the recording's start");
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
