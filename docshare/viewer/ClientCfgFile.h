// The item reader and writer of the office loader's configuration files
// ("client.cfg" and the customer's "torvaimport.cfg" in the download
// directory): "[section]" lines and key=value entries taken as they stand.
#pragma once

#include <string>

class CClientCfgFile {
public:
    explicit CClientCfgFile(const char* filename) : m_strConfigFilename(filename != nullptr ? filename : "") {}

    // 0 and a new copy of the value (freed with delete[]) in *value, or -1
    // with *value null. Only entries between "[section]" and the next
    // section header count, the key must be the entry's whole name, and a
    // carriage return ending the line is not part of the value.
    int ReadItem(const char* section, const char* key, char** value);
    // Replaces the entry's line or adds it right after its section header,
    // adding the section at the end when missing; the file (mode 0600) is
    // replaced whole. 0 written, -1 not (no file could be written, or the
    // value holds a line break).
    int WriteItem(const char* section, const char* key, const char* value, int);
    int WriteItem(const char* section, const char* key, const char* value) { return WriteItem(section, key, value, 0); }

private:
    std::string m_strConfigFilename;
};
