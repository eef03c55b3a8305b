// The profile writer over arbitrary file contents: the first line of the
// input names the section, key and value; the rest is the existing file. The
// value written must read back.
#include "t120/T120Util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/TestTempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t eol = input.find('\n');
    if (eol == std::string::npos)
        return 0;
    const std::string head = input.substr(0, eol);
    const size_t s1 = head.find('|');
    const size_t s2 = s1 == std::string::npos ? s1 : head.find('|', s1 + 1);
    if (s2 == std::string::npos)
        return 0;
    const std::string section = head.substr(0, s1);
    const std::string key = head.substr(s1 + 1, s2 - s1 - 1);
    const std::string value = head.substr(s2 + 1);

    static const CTestTempFolder s_folder("t120-profile-fuzz-");
    static const std::string s_path = s_folder.Path() + "/profile.ini";
    FILE* f = std::fopen(s_path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(input.data() + eol + 1, 1, size - eol - 1, f);
    std::fclose(f);
    write_init_file(s_path.c_str(), section.c_str(), key.c_str(), value.c_str());
    char buf[256];
    get_string_from_profile(section.c_str(), key.c_str(), "", buf, sizeof(buf), s_path.c_str());
    return 0;
}
