// Reads the locations of cmake/TestPaths.h from the file the build wrote
// beside the running program: one NAME=value line each.
#include "cmake/TestPaths.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

std::string PathsFile()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) {
        std::fprintf(stderr, "rvn_test_path: cannot read /proc/self/exe\n");
        std::abort();
    }
    return std::string(exe, static_cast<size_t>(n)) + ".paths";
}

const std::map<std::string, std::string>& Paths()
{
    // Never freed, so that static objects can still ask while the program ends.
    static const std::map<std::string, std::string>* const s_paths = [] {
        auto* paths = new std::map<std::string, std::string>;
        const std::string file = PathsFile();
        std::ifstream in(file);
        if (!in) {
            std::fprintf(stderr, "rvn_test_path: cannot read %s\n", file.c_str());
            std::abort();
        }
        std::string line;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                (*paths)[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return paths;
    }();
    return *s_paths;
}

}  // namespace

const char* rvn_test_path(const char* name)
{
    const auto& paths = Paths();
    const auto it = paths.find(name);
    if (it == paths.end()) {
        std::fprintf(stderr, "rvn_test_path: %s is not in %s\n", name, PathsFile().c_str());
        std::abort();
    }
    return it->second.c_str();
}
