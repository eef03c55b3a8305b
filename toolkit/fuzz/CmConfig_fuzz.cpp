// Fuzzes the configuration file readers over arbitrary file contents: the input
// becomes the home directory's torva.cfg, then several sections and keys are read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/CmConfig.h"
#include "toolkit/CmUtilExports.h"

namespace {

std::string g_home;

void RemoveHome()
{
    const std::string conf = g_home + "/conf";
    std::remove((conf + "/torva.cfg").c_str());
    rmdir(conf.c_str());
    rmdir(g_home.c_str());
}

// One private home per run, named to the readers through the environment.
const std::string& ConfigPath()
{
    static const std::string s_path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/cmconfig_fuzz.XXXXXX";
        if (!mkdtemp(&tmpl[0]))
            std::abort();
        g_home = tmpl;
        std::atexit(RemoveHome);
        setenv("TORVA_VDQ_HOME", g_home.c_str(), 1);
        mkdir((g_home + "/conf").c_str(), 0700);
        return g_home + "/conf/torva.cfg";
    }();
    return s_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ConfigPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    static const char* const kSections[] = {"Trace", "trace", "", "A", "[", "="};
    static const char* const kKeys[] = {"Enable", "FlushPerLines", "", "a", "k.Warning", "\""};
    for (const char* section : kSections) {
        for (const char* key : kKeys) {
            char value[16];
            get_string_param(section, key, value, sizeof(value));
            get_bool_param(section, key, 1);
            get_int_param(section, key);
            get_uint32_param(section, key);
            get_uint16_param(section, key);
            get_int_from_profile(section, key, 5, path.c_str());
            char small[2];
            get_string_from_profile(section, key, "default", small, sizeof(small), path.c_str());
        }
    }

    std::string line(reinterpret_cast<const char*>(data), size);
    is_comment_line(line.c_str());
    trim_string(&line[0]);
    return 0;
}
