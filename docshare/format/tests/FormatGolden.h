// The golden records of format_golden.py, run once per test program.
#pragma once

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Runs the script on first use, keeps its output as bytes by name in one static map, and serves
// lookups from there.
inline const std::map<std::string, std::vector<uint8_t>>& FormatGoldenRecords()
{
    static std::map<std::string, std::vector<uint8_t>> s_golden;
    if (s_golden.empty()) {
        std::string out;
        EXPECT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_FORMAT_TEST_DIR) + "/format_golden.py", &out), 0)
            << "python3 is needed";
        std::istringstream lines(out);
        std::string name, hex;
        // Names and hex come as pairs split by white space, so neither may be empty or hold a
        // space.
        while (lines >> name >> hex)
            s_golden[name] = OXTestUnhex(hex);
    }
    return s_golden;
}

inline std::vector<uint8_t> FormatGolden(const std::string& name)
{
    const auto& golden = FormatGoldenRecords();
    auto it = golden.find(name);
    if (it == golden.end()) {
        // The failure is not fatal: the caller gets no bytes and runs on.
        ADD_FAILURE() << "no golden record " << name;
        return {};
    }
    return it->second;
}
