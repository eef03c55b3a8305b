// XPM data as lines: the completeness check, then libXpm's parser (no display
// is needed to build its image description).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <X11/xpm.h>

#include "video/platform/MvxImageUtil.h"

// libXpm loses a few bytes of its colour table when a parse fails part way
// (xpmParseColors); that leak is the library's, not this code's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libXpm.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() < 4096; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != '\0')
            lines.back().push_back(char(data[i]));
    }
    std::vector<char*> pointers;
    for (std::string& line : lines)
        pointers.push_back(line.data());
    if (MvxCheckXpmData(pointers.data(), pointers.size()) != MVX_S_OK)
        return 0;
    XpmImage image;
    if (XpmCreateXpmImageFromData(pointers.data(), &image, nullptr) == XpmSuccess)
        XpmFreeXpmImage(&image);
    return 0;
}
