// Raw data for tests of the boundaries of the pieces the request manager
// reads raw data in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace provider_test {

// Raw data whose records fall on the piece boundaries: where a piece of the
// given size ends, a record begins 1, 2, ... 10 bytes before it, one case a
// boundary; then a record longer than a piece and two small ones. The next
// piece begins at the record the last one did not hold whole (download
// serving reads on from there) or at the boundary itself (paced serving
// joins what it holds to the next piece).
struct RecordBoundaryData {
    static constexpr size_t kHead = 10;

    std::string data;
    std::vector<size_t> starts;  // where each record begins

    RecordBoundaryData(size_t piece, bool bNextAtRecord)
    {
        size_t pieceStart = 0;
        uint32_t stamp = 1000;
        auto record = [&](size_t size) {
            starts.push_back(data.size());
            std::string r(size, '\0');
            const uint32_t payload = uint32_t(size - kHead);
            for (int b = 0; b < 4; ++b) {
                r[b] = char(payload >> (8 * b));
                r[4 + b] = char(stamp >> (8 * b));
            }
            r[8] = char(starts.size());
            for (size_t i = kHead; i < size; ++i)
                r[i] = char(starts.size() * 31 + i * 7);
            data += r;
            stamp += 40;
        };
        for (size_t k = 1; k <= kHead; ++k) {
            const size_t boundary = pieceStart + piece;
            size_t gap = boundary - k - data.size();
            for (; gap >= 120000; gap -= 60000)
                record(60000);
            record(gap / 2);
            record(gap - gap / 2);
            const size_t at = data.size();
            record(5000 + k);
            pieceStart = bNextAtRecord ? at : boundary;
        }
        record(piece + 4321);
        record(700);
        record(900);
    }
};

}  // namespace provider_test
