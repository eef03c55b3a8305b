// The video modes' record parsers on records cut at every length: each
// refuses a record shorter than its fields, reads nothing past the record
// (every record here is a heap block of exactly its length) and leaves its
// output alone when it refuses.
#include "tools/converter/video/VideoRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace rvn_test {
namespace {

// The result of a parse of the first n bytes of a record.
using Parse = std::function<int(const BYTE* data, DWORD n)>;

// A record with its results by length: from each edge on (up to the next)
// the parse gives its result.
struct Edge
{
    DWORD from;
    int result;
};

void ExpectEdges(const std::vector<BYTE>& record, const std::vector<Edge>& edges, const Parse& parse)
{
    for (DWORD n = 0; n <= record.size(); ++n) {
        SCOPED_TRACE(n);
        int want = edges.front().result;
        for (const Edge& e : edges)
            if (n >= e.from)
                want = e.result;
        std::unique_ptr<BYTE[]> exact(new BYTE[n > 0 ? n : 1]);
        std::memcpy(exact.get(), record.data(), n);
        EXPECT_EQ(want, parse(exact.get(), n));
    }
}

// A record of the given head length whose big-endian length field, at
// head - 2, announces `announced` bytes, followed by `carried` bytes.
std::vector<BYTE> Record(BYTE first, DWORD head, DWORD announced, DWORD carried)
{
    std::vector<BYTE> r(head + carried, 0x5A);
    r[0] = first;
    r[head - 2] = static_cast<BYTE>(announced >> 8);
    r[head - 1] = static_cast<BYTE>(announced);
    for (DWORD i = 0; i < carried; ++i)
        r[head + i] = static_cast<BYTE>(0x80 + i);
    return r;
}

TEST(VideoRecordsTest, CameraRecordsCutAtEveryLength)
{
    struct Case
    {
        const char* name;
        BYTE form;
        DWORD head;
        DWORD announced;
        DWORD carried;
        std::vector<Edge> edges;
    } const kCases[] = {
        {"P, its packet whole", 'P', 27, 12, 12,
         {{0, RVN_RECORD_OTHER}, {1, RVN_RECORD_SHORT}, {27, RVN_RECORD_LONG_LENGTH}, {39, RVN_RECORD_OK}}},
        {"G, its packet whole", 'G', 28, 12, 12,
         {{0, RVN_RECORD_OTHER}, {1, RVN_RECORD_SHORT}, {28, RVN_RECORD_LONG_LENGTH}, {40, RVN_RECORD_OK}}},
        {"P, a length one past the record", 'P', 27, 13, 12,
         {{0, RVN_RECORD_OTHER}, {1, RVN_RECORD_SHORT}, {27, RVN_RECORD_LONG_LENGTH}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> record = Record(c.form, c.head, c.announced, c.carried);
        ExpectEdges(record, c.edges, [&](const BYTE* data, DWORD n) {
            CCameraRecord out = {0xEE, 0xEEEE, 0xEEEE, nullptr};
            const int result = ParseCameraRecord(const_cast<BYTE*>(data), n, out);
            if (result == RVN_RECORD_OK || result == RVN_RECORD_LONG_LENGTH) {
                EXPECT_EQ(out.dwHeader, c.head);
                EXPECT_EQ(out.pRtp, data + c.head);
                EXPECT_EQ(out.dwRtpLength, std::min(c.announced, n - c.head));
            } else {
                EXPECT_EQ(out.dwRtpLength, 0xEEEEu);
                EXPECT_EQ(out.pRtp, nullptr);
            }
            return result;
        });
    }
}

TEST(VideoRecordsTest, SharedScreenRecordsCutAtEveryLength)
{
    struct Case
    {
        const char* name;
        DWORD announced;
        DWORD carried;
        std::vector<Edge> edges;
    } const kCases[] = {
        {"its packet whole", 12, 12, {{0, RVN_RECORD_OTHER}, {1, RVN_RECORD_SHORT}, {39, RVN_RECORD_OK}}},
        {"a length one past the record", 13, 12, {{0, RVN_RECORD_OTHER}, {1, RVN_RECORD_SHORT}}},
        {"a packet without its payload type", 1, 1, {{0, RVN_RECORD_OTHER}, {1, RVN_RECORD_SHORT}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> record = Record(kSvsMediaMark, kSvsMediaHeader, c.announced, c.carried);
        ExpectEdges(record, c.edges, [&](const BYTE* data, DWORD n) {
            CSvsMediaRecord out = {0xEEEE, nullptr, -7};
            const int result = ParseSvsMediaRecord(const_cast<BYTE*>(data), n, out);
            if (result == RVN_RECORD_OK) {
                EXPECT_EQ(out.dwRtpLength, c.announced);
                EXPECT_EQ(out.pRtp, data + kSvsMediaHeader);
                EXPECT_EQ(out.nPayloadType, 0x81 & 0x7F);
            } else {
                EXPECT_EQ(out.dwRtpLength, 0xEEEEu);
                EXPECT_EQ(out.nPayloadType, -7);
            }
            return result;
        });
    }

    // An application record: its kind at 14; an action's flags at 35 and
    // the action itself at 47.
    std::vector<BYTE> action(51, 0);
    action[14] = kSvsAppAction;
    action[35] = 0x01;
    action[50] = SVS_ACTION_STOP;
    std::vector<BYTE> other = action;
    other[14] = 'X';
    struct AppCase
    {
        const char* name;
        const std::vector<BYTE>& record;
        std::vector<Edge> edges;
    } const kAppCases[] = {
        {"an action", action, {{0, RVN_RECORD_SHORT}, {51, RVN_RECORD_OK}}},
        {"another kind", other, {{0, RVN_RECORD_SHORT}, {15, RVN_RECORD_OK}}},
    };
    for (const AppCase& c : kAppCases) {
        SCOPED_TRACE(c.name);
        ExpectEdges(c.record, c.edges, [&](const BYTE* data, DWORD n) {
            CSvsAppRecord out = {0xEE, 0xEEEE, -7};
            const int result = ParseSvsAppRecord(data, n, out);
            if (result != RVN_RECORD_OK) {
                EXPECT_EQ(out.byKind, 0xEE);
                EXPECT_EQ(out.nAction, -7);
            } else if (c.record[14] == kSvsAppAction) {
                EXPECT_EQ(out.dwFlags, 1u);
                EXPECT_EQ(out.nAction, SVS_ACTION_STOP);
            } else {
                EXPECT_EQ(out.byKind, 'X');
                EXPECT_EQ(out.nAction, -1);
            }
            return result;
        });
    }
}

}  // namespace
}  // namespace rvn_test
