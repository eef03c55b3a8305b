// The item reader and writer of the office loader's configuration files
// ("client.cfg" and the customer's "torvaimport.cfg" in the download
// directory): "[section]" lines and key=value entries taken as they stand.
#pragma once

#include <string>

class CClientCfgFile {
public:
    explicit CClientCfgFile(const char* filename) : m_strConfigFilename(filename != nullptr ? filename : "") {}

    // 0 and a new copy of the value (freed with delete[]) in *value, or -1
    // with *value null. The section begins at the first "[section]"
    // anywhere; only entries from the next line up to another section's
    // header count and the key must be the entry's whole name; the value is
    // taken as it stands, a carriage return ending it included.
    int ReadItem(const char* section, const char* key, char** value);
    // Replaces the entry's line or adds it right after its section header
    // (the first "[section]" that ends its line); the file (mode 0600) is
    // replaced whole. 0 written, or nothing written (the file cannot be
    // opened or read, none can be written, or a part holds a line break);
    // -1 the section was missing and only its header has been added.
    int WriteItem(const char* section, const char* key, const char* value, int);
    // The four-argument form again while it reports a section it has just
    // added, so that a missing section is made and then filled.
    int WriteItem(const char* section, const char* key, const char* value);
    // The first character after any leading line feeds and carriage returns.
    static unsigned char* TrimString(unsigned char* text);

private:
    std::string m_strConfigFilename;
};
