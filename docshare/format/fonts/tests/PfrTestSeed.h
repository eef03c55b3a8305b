// The seed resources of the fuzz corpus, written by tests/pfr_fixture.py.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<uint8_t> PfrLoadSeed(const char* pszName)
{
    const std::string path = std::string(DOCSHARE_FONTS_SEED_DIR) + "/" + pszName;
    std::vector<uint8_t> b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF)
            b.push_back(static_cast<uint8_t>(ch));
        std::fclose(f);
    }
    return b;
}
