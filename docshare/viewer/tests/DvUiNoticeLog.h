// The notices the module sends its user interface (DvSetUiNotify), kept in
// the order they came for the tests to look at.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace dv_test {

typedef std::vector<uint8_t> Bytes;

inline std::vector<std::pair<int, Bytes>>& UiLog()
{
    static std::vector<std::pair<int, Bytes>> log;
    return log;
}

// The handler to give DvSetUiNotify.
inline void LogUiNotice(int nCode, int nLength, uint8_t* pData)
{
    UiLog().push_back({nCode, pData ? Bytes(pData, pData + nLength) : Bytes()});
}

// The payloads of the notices of one code.
inline std::vector<Bytes> UiNotices(int nCode)
{
    std::vector<Bytes> out;
    for (auto& n : UiLog())
        if (n.first == nCode)
            out.push_back(n.second);
    return out;
}

} // namespace dv_test
