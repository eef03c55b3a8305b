// The seed resources of the fuzz corpus, written by tests/pfr_fixture.py,
// and a bitmap size table with its strike's table and glyph bytes.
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

// One strike at 16 ppem, record format 0, two records ('A': 2 bytes at 0,
// 'B': 3 bytes at 2): the item, its bitmap character table, the glyph bytes.
constexpr uint8_t kPfrStrikeItem[] = {13, 1, 0, 0, 8, 0x00, 1, 16, 16, 0x00, 0, 8, 0, 0, 2};
constexpr uint8_t kPfrStrikeTable[] = {0x41, 2, 0, 0, 0x42, 3, 0, 2};
constexpr uint8_t kPfrStrikeGlyphs[] = {0xA0, 0xA1, 0xB0, 0xB1, 0xB2};
