// The converter RTP library's own trace into "rtp.log" in the working
// directory, with syslog-style levels, and its configuration, read once per
// process from "RtpConfig.ini".
#pragma once

#include <cstdio>
#include <map>
#include <string>

// Writes one line when level is at most the configured "TraceLevel".
void rtp_trace(int level, const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

class CRtpTraceFile
{
public:
    static CRtpTraceFile* getInstance();
    // Opens the file when it is closed; starts it afresh once it has grown
    // beyond "MaxLogFileSize" MiB.
    void check();
    void print(const char* text);
    static const char* getLevelDesc(int level);
    ~CRtpTraceFile();

private:
    CRtpTraceFile();
    // The log is made owner-only and a link in its place is not followed.
    bool open(bool truncate);

    std::FILE* m_fp = nullptr;
};

class CRTPConfig
{
public:
    // The instance, built from path on the first call that gives one; null
    // before that when path is null.
    static CRTPConfig* getInstance(const char* path);

    void getString(const char* key, char* buffer, const char* defaultValue) const;
    int getInt(const char* key, int defaultValue) const;
    double getDouble(const char* key, double defaultValue) const;
    bool getBool(const char* key, bool defaultValue) const;

    // Reads key/value lines from a configuration text; exposed for tests.
    void parse(const std::string& text);
    explicit CRTPConfig(const char* path);

private:
    struct keycompare
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    const std::string* find(const char* key) const;

    std::map<std::string, std::string, keycompare> m_configs;
};
