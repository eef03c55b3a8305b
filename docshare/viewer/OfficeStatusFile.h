// The exporter's status file "<folder>/<source name>.dat":
// "state|name|quality|pages|" then "TITLE<n>|<image path>|" per page done.
#pragma once

#include <string>

// Status files larger than this are not read.
constexpr long PD_STATUS_FILE_MAX = 1 << 20;

class CParseDestConfFile {
public:
    CParseDestConfFile(const char* source, const char* destDir) { SetConfigFilename(source, destDir); }

    void SetConfigFilename(const char* source, const char* destDir);
    // The state: 0 failed, 2 office suite not usable, other non-negative
    // values running or done; -1 not ready (missing, 9 bytes or less, no "|").
    int IsNormal();
    // The page count, -1 when not ready, not a number or negative.
    int GetFilePageCount();
    // The image of 0-based page n, or null: beyond the count, an entry
    // missing or cut, or a path that is not a file directly in the folder.
    const char* GetCurrentFilename(int n);
    void DeleteConfFile();
    const std::string& GetConfigFilename() const { return m_strConfigFilename; }
    // True for a path naming a file directly inside the folder.
    bool IsInFolder(const std::string& path) const;

private:
    bool Load(std::string& text) const;

    int m_bNormal = -1;
    // Kept at 0: the loader counts the pages itself.
    int m_nCurrentPageNO = 0;
    int m_nPageCount = -1;
    std::string m_strFolder; // with its final "/"
    std::string m_strConfigFilename;
    std::string m_strCurrentFilename;
};
