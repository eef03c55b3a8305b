// The record chains of the document's files: each record names the next
// by its offset from where the chain starts.
#pragma once

#include "docshare/object/PDArchive.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Walks a chain of records from nBase: the first at nBase, the next at nBase
// plus the offset each record gives, until -1, an offset outside the
// archive, or a record met before. read() reads the record at the position
// and gives the next offset; false stops the walk.
template <typename F>
void WalkChain(CPDArchive& ar, int32_t nBase, F&& read)
{
    const int64_t nSize = ar.GetArchiveSize();
    // Kept in order: a chain mostly runs forwards, each record appended.
    std::vector<int64_t> aSeen;
    auto firstVisit = [&aSeen](int64_t nAt) {
        if (aSeen.empty() || nAt > aSeen.back()) {
            aSeen.push_back(nAt);
            return true;
        }
        const auto it = std::lower_bound(aSeen.begin(), aSeen.end(), nAt);
        if (it != aSeen.end() && *it == nAt)
            return false;
        aSeen.insert(it, nAt);
        return true;
    };
    int64_t nPos = nBase;
    while (nPos >= 0 && nPos < nSize && firstVisit(nPos)) {
        ar.Seek(PDSEEK_BEGIN, int32_t(nPos));
        int32_t nNext = -1;
        if (!read(int32_t(nPos), nNext) || nNext == -1)
            return;
        nPos = int64_t(nBase) + nNext;
    }
}
