/*
 * Formats trace lines and appends them to a size-limited log, with the threshold and the size
 * limit taken from a key/value settings file. A trace call reads the settings first, drops a line
 * above the threshold, then lets the log file reopen or restart itself before the text is printed.
 * The settings and the log are each one object per process, built on first use. Settings begin as
 * built-in defaults, which lines parsed from the file replace; a lookup of an absent key gives the
 * caller's fallback.
 */
#include "audio/convert/RtpTrace.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace {

const char kTraceFileName[] = "rtp.log";
const char kConfigFileName[] = "RtpConfig.ini";
// Keys and values are kept to the 255 characters of their fixed fields.
const size_t kFieldLimit = 255;

} // namespace

void rtp_trace(int level, const char* sourceFile, int line, const char* format, ...)
{
    CRTPConfig* config = CRTPConfig::getInstance(kConfigFileName);
    int threshold = config ? config->getInt("TraceLevel", 6) : 6;
    // The built-in "TraceLevel" is "0", so without a setting only levels of 0 and below pass. The
    // fallback of 6 counts only when the stored text does not begin with a number.
    if (level > threshold || format == nullptr)
        return;
    CRtpTraceFile* file = CRtpTraceFile::getInstance();
    // Must come before the print: it retries a log that could not be opened earlier and restarts
    // one that has grown too large.
    file->check();

    // Longer messages are cut to 2047 characters; the 256 bytes added to the line buffer below are
    // for the level, time and file name.
    char message[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    struct timeval now = {};
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    struct tm local = {};
    localtime_r(&seconds, &local);
    char timeText[64];
    strftime(timeText, sizeof(timeText), "%m-%d %H:%M:%S", &local);

    const char* name = sourceFile ? sourceFile : "";
    // The slash is looked for only when there is no backslash, so "C:\src\a.cpp" and "/src/a.cpp"
    // both become "a.cpp".
    const char* cut = std::strrchr(name, '\\');
    if (cut == nullptr)
        cut = std::strrchr(name, '/');
    if (cut != nullptr)
        name = cut + 1;

    char text[2048 + 256];
    snprintf(text, sizeof(text), "[%s][%s.%04u][%s:%d]: %s\n", CRtpTraceFile::getLevelDesc(level), timeText,
             static_cast<unsigned>(now.tv_usec / 1000), name, line, message);
    file->print(text);
}

CRtpTraceFile* CRtpTraceFile::getInstance()
{
    static CRtpTraceFile instance;
    return &instance;
}

CRtpTraceFile::CRtpTraceFile()
{
    open(false);
}

CRtpTraceFile::~CRtpTraceFile()
{
    if (m_fp != nullptr)
        std::fclose(m_fp);
}

bool CRtpTraceFile::open(bool truncate)
{
    // O_APPEND puts each write at the end of an existing log, and O_CLOEXEC keeps the descriptor
    // out of programs the process starts. The mode 0600 takes effect only when the file is
    // created.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    int fd = ::open(kTraceFileName, flags, 0600);
    if (fd < 0)
        return false;
    m_fp = fdopen(fd, truncate ? "w" : "a");
    // A failed fdopen leaves the descriptor open, so it is closed here; m_fp stays null and the
    // next check tries again.
    if (m_fp == nullptr) {
        ::close(fd);
        return false;
    }
    return true;
}

void CRtpTraceFile::check()
{
    if (m_fp == nullptr) {
        open(false);
        return;
    }
    CRTPConfig* config = CRTPConfig::getInstance(kConfigFileName);
    // MiB to bytes: the fallback 2 becomes 2 << 20 = 2097152. The built-in defaults have no entry
    // for this key, so the fallback holds until the settings file gives one.
    long limit = static_cast<long>(config ? config->getInt("MaxLogFileSize", 2) : 2) << 20;
    if (std::ftell(m_fp) > limit) {
        std::fclose(m_fp);
        // Cleared before reopening because a failed open may leave m_fp as it was, and print would
        // then write to a closed stream.
        m_fp = nullptr;
        open(true);
    }
}

void CRtpTraceFile::print(const char* text)
{
    if (m_fp == nullptr || text == nullptr)
        return;
    std::fputs(text, m_fp);
    // Flushed per line so that the text has left the process's buffer if it ends abnormally.
    std::fflush(m_fp);
}

const char* CRtpTraceFile::getLevelDesc(int level)
{
    static const char* const names[] = {"EMERG", "ALERT", "CRIT", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG"};
    return level >= 0 && level < 8 ? names[level] : "UNKNOWN";
}

bool CRTPConfig::keycompare::operator()(const std::string& a, const std::string& b) const
{
    // Ignoring case lets "tracelevel" in the settings file replace the default stored under
    // "TraceLevel".
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

CRTPConfig* CRTPConfig::getInstance(const char* path)
{
    // Every tracing thread asks: the mark of the made instance is atomic.
    static std::atomic<CRTPConfig*> instance{nullptr};
    CRTPConfig* made = instance.load(std::memory_order_acquire);
    if (made != nullptr || path == nullptr)
        return made;
    // Thread-safe first construction; later paths are not consulted.
    static CRTPConfig config(path);
    // Release pairs with the acquire load above: a thread that sees the pointer also sees the
    // filled map.
    instance.store(&config, std::memory_order_release);
    return &config;
}

CRTPConfig::CRTPConfig(const char* path)
{
    static const char* const defaults[][2] = {
        {"MinLostRate", "0.005"},   {"MaxLostRate", "0.4"},     {"CountOfHiNetQuality", "5"},
        {"BWIncrease", "0.05"},     {"DiscountOfBandwidth", "0.8"}, {"TraceLevel", "0"},
        {"MinRTPCountPerRTCP", "50"}, {"InitAvgPacketSize", "512"}, {"MinRtcpInterval", "10"}};
    for (const auto& entry : defaults)
        m_configs[entry[0]] = entry[1];
    if (path == nullptr)
        return;
    // Opened for update, as the settings file always was, but only read: one
    // that cannot be opened for writing leaves the defaults.
    std::FILE* fp = std::fopen(path, "r+");
    if (fp == nullptr)
        return;
    std::string text;
    char chunk[1024];
    while (std::fgets(chunk, sizeof(chunk), fp) != nullptr) {
        text = chunk;
        parse(text);
    }
    std::fclose(fp);
}

// Takes the first two words of a line as key and value, up to a '#'. "TraceLevel 4 # note" stores
// "4"; "TraceLevel=4" is a single word and is skipped; "TraceLevel = 4" stores "=", which getInt
// answers with its fallback.
void CRTPConfig::parse(const std::string& text)
{
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        // Advanced before the checks below, so that a skipped line cannot be read again.
        lineStart = lineEnd + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto isGap = [](char c) { return c == ' ' || c == '\t'; };
        auto isWord = [&](char c) { return c != '\0' && !isGap(c) && c != '#'; };
        size_t i = 0;
        while (i < line.size() && isGap(line[i]))
            ++i;
        size_t keyStart = i;
        while (i < line.size() && isWord(line[i]))
            ++i;
        size_t keyEnd = i;
        while (i < line.size() && isGap(line[i]))
            ++i;
        if (keyEnd == keyStart || i == keyEnd)
            continue;
        size_t valueStart = i;
        while (i < line.size() && isWord(line[i]))
            ++i;
        if (i == valueStart)
            continue;
        // A repeated key overwrites, so the last line wins.
        m_configs[line.substr(keyStart, std::min(keyEnd - keyStart, kFieldLimit))] =
            line.substr(valueStart, std::min(i - valueStart, kFieldLimit));
    }
}

const std::string* CRTPConfig::find(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    auto it = m_configs.find(key);
    return it == m_configs.end() ? nullptr : &it->second;
}

// The buffer's size is not passed: it must hold 256 bytes for a stored value, and the default with
// its terminator. With neither value nor default the buffer is left untouched.
void CRTPConfig::getString(const char* key, char* buffer, const char* defaultValue) const
{
    if (key == nullptr || buffer == nullptr)
        return;
    const std::string* value = find(key);
    if (value != nullptr)
        std::memcpy(buffer, value->c_str(), value->size() + 1);
    else if (defaultValue != nullptr)
        std::strcpy(buffer, defaultValue);
}

int CRTPConfig::getInt(const char* key, int defaultValue) const
{
    const std::string* value = find(key);
    int result = defaultValue;
    // A leading number is enough: "4x" gives 4.
    if (value != nullptr && sscanf(value->c_str(), "%d", &result) != 1)
        result = defaultValue;
    return result;
}

double CRTPConfig::getDouble(const char* key, double defaultValue) const
{
    const std::string* value = find(key);
    double result = defaultValue;
    if (value != nullptr && sscanf(value->c_str(), "%lf", &result) != 1)
        result = defaultValue;
    return result;
}

bool CRTPConfig::getBool(const char* key, bool defaultValue) const
{
    const std::string* value = find(key);
    // A stored value other than "true" is false, "1" and "yes" included, even when the default is
    // true.
    return value != nullptr ? strcasecmp(value->c_str(), "true") == 0 : defaultValue;
}
