// A file name as one line of a text record (a run's lock, say): every name a
// folder may hold, also one with a line feed in it, written so that the
// record still holds one name a line. A line feed is written "%0A" and a
// per cent sign "%25"; any other byte stands as it is, so a record of names
// without either reads as before.
#pragma once

#include <string>

inline std::string NameLineEncode(const std::string& name)
{
    std::string line;
    line.reserve(name.size());
    for (const char c : name) {
        if (c == '\n')
            line += "%0A";
        else if (c == '%')
            line += "%25";
        else
            line += c;
    }
    return line;
}

// The name a line holds; a per cent sign not followed by "0A" or "25" is
// itself.
inline std::string NameLineDecode(const std::string& line)
{
    std::string name;
    name.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '%' && line.compare(i + 1, 2, "0A") == 0) {
            name += '\n';
            i += 2;
        } else if (line[i] == '%' && line.compare(i + 1, 2, "25") == 0) {
            name += '%';
            i += 2;
        } else {
            name += line[i];
        }
    }
    return name;
}
