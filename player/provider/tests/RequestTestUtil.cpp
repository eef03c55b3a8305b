// Shared helpers of the request manager's tests.
#include "player/provider/tests/RequestTestUtil.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "player/provider/tests/ProviderTestUtil.h"

namespace provider_test {

namespace {

// Builds little-endian requests, submits them to a request manager and turns what reaches the sink
// back into parsed responses that tests can compare as text. ServeTranscript shows the whole path:
// OpenLocal creates a manager around a RecordingReqSink, Append submits one request, TickUntilIdle
// runs it to a standstill, and whatever the sink gained becomes lines. Builders and parser share
// the byte order through PutLe and Le, so a change to a layout has to be made on both sides.
unsigned Le(const BYTE* p, int n)
{
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Appends the low n bytes, lowest first, and drops the rest: 0x0102 with n = 2 gives 02 01.
void PutLe(std::vector<BYTE>& out, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

}  // namespace

std::string Response::Line() const
{
    if (finished)
        return "finished";
    char line[160];
    std::snprintf(line, sizeof(line), "type=%u num=%u session=%u file=%u end=%u len=%zu", type, num, session, file,
                  end, data.size());
    return line;
}

// Mirrors the offsets the four-argument OnDataReady reads: 1 + 2 + 4 + 1 + 4 + 1 + 4 = 17 head
// bytes, then the data.
std::vector<BYTE> Response::Wire() const
{
    if (finished)
        return {1};
    std::vector<BYTE> out{BYTE(type)};
    PutLe(out, num, 2);
    PutLe(out, count, 4);
    out.push_back(BYTE(session));
    PutLe(out, file, 4);
    out.push_back(BYTE(end));
    PutLe(out, uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

int RecordingReqSink::OnDataReady(DWORD dwLength, const BYTE* pData)
{
    ++attempts;
    // A positive count runs down to 0 and deliveries are taken again; a negative one is left
    // alone, so it refuses for good. A refused delivery raises attempts but records no response.
    if (refuse != 0) {
        if (refuse > 0)
            --refuse;
        return 1;
    }
    EXPECT_EQ(dwLength, 1u);
    EXPECT_EQ(pData[0], 1);
    Response r;
    r.finished = true;
    responses.push_back(r);
    return 0;
}

int RecordingReqSink::OnDataReady(DWORD dwTotalLen, const BYTE* pHead, DWORD dwDataLen, const BYTE* pData)
{
    ++attempts;
    if (refuse != 0) {
        if (refuse > 0)
            --refuse;
        return 1;
    }
    EXPECT_EQ(dwTotalLen, 17 + dwDataLen);
    Response r;
    r.type = pHead[0];
    r.num = Le(pHead + 1, 2);
    r.count = Le(pHead + 3, 4);
    r.session = pHead[7];
    r.file = Le(pHead + 8, 4);
    r.end = pHead[12];
    EXPECT_EQ(Le(pHead + 13, 4), dwDataLen);
    EXPECT_EQ(r.count, 1u);
    // With no data pData is not touched, and the response keeps its empty string.
    if (dwDataLen)
        r.data.assign(reinterpret_cast<const char*>(pData), dwDataLen);
    largest = std::max<size_t>(largest, dwDataLen);
    responses.push_back(std::move(r));
    return 0;
}

std::vector<std::string> RecordingReqSink::Lines() const
{
    std::vector<std::string> lines;
    for (const Response& r : responses)
        lines.push_back(r.Line());
    return lines;
}

std::string IndexRecords(size_t count, uint32_t length)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // The fill letter tells neighbouring records apart and repeats after 26. With length 8 the
        // first record is 08 00 00 00 followed by "aaaa".
        std::string rec(length, static_cast<char>('a' + i % 26));
        // A record shorter than 4 bytes gets only as much of the length prefix as fits.
        for (int b = 0; b < 4 && b < static_cast<int>(length); ++b)
            rec[b] = static_cast<char>(length >> (8 * b));
        out += rec;
    }
    return out;
}

std::string DataRecord(uint16_t type, const std::string& payload)
{
    // The 10-byte head: payload length in bytes 0 to 3, the time stamp (fixed at 7) in 4 to 7, the
    // type in 8 and 9. The length does not count the head.
    std::string rec(10, '\0');
    const uint32_t len = static_cast<uint32_t>(payload.size());
    for (int b = 0; b < 4; ++b)
        rec[b] = static_cast<char>(len >> (8 * b));
    rec[4] = 7;
    rec[8] = static_cast<char>(type);
    rec[9] = static_cast<char>(type >> 8);
    return rec + payload;
}

// The cache home and the working folder are both read before chdir, so the destructor can put back
// the state from before the guard. The working folder belongs to the whole process, so guards must
// end in reverse order of their creation.
OnlineHomeGuard::OnlineHomeGuard() : m_home(CCacheFileManager::Instance()->GetTempHomeDir())
{
    char cwd[1024];
    m_cwd = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
    m_dir = FreshDir("online");
    EXPECT_EQ(chdir(m_dir.c_str()), 0);
}

OnlineHomeGuard::~OnlineHomeGuard()
{
    EXPECT_EQ(chdir(m_cwd.c_str()), 0);
    CCacheFileManager::Instance()->SetTempHomeDir(m_home);
}

std::vector<BYTE> InitRequest(WORD num)
{
    std::vector<BYTE> out{1};
    PutLe(out, num, 2);
    return out;
}

std::vector<BYTE> InitStatus(BYTE status)
{
    return {8, status, status};
}

// A 7-byte head (type, number, entry count) and 13 bytes per entry, so one entry makes 20 bytes.
std::vector<BYTE> RawRequest(WORD num, const std::vector<RawEntry>& entries)
{
    std::vector<BYTE> out{4};
    PutLe(out, num, 2);
    PutLe(out, static_cast<uint32_t>(entries.size()), 4);
    for (const RawEntry& e : entries) {
        out.push_back(e.session);
        PutLe(out, e.file, 4);
        PutLe(out, e.offset, 4);
        PutLe(out, e.length, 4);
    }
    return out;
}

// Each entry takes 4 bytes: the number to cancel, a fixed 1 and the session. CancelRequest(1, {{7,
// 20}}) gives 06 01 00 01 00 00 00 07 00 01 14.
std::vector<BYTE> CancelRequest(WORD num, const std::vector<std::pair<WORD, BYTE>>& entries)
{
    std::vector<BYTE> out{6};
    PutLe(out, num, 2);
    PutLe(out, static_cast<uint32_t>(entries.size()), 4);
    for (const auto& e : entries) {
        PutLe(out, e.first, 2);
        out.push_back(1);
        out.push_back(e.second);
    }
    return out;
}

int Append(CRequestManager& m, const std::vector<BYTE>& pdu)
{
    // The exact size lets a memory checker notice a read past the request's end, which spare
    // vector capacity could hide. The copy is freed on return, so the manager must not keep the
    // pointer. An empty request goes in as length 0 with a null pointer.
    std::unique_ptr<BYTE[]> copy(new BYTE[pdu.empty() ? 1 : pdu.size()]);
    if (!pdu.empty())
        std::memcpy(copy.get(), pdu.data(), pdu.size());
    return m.AppendReq(static_cast<DWORD>(pdu.size()), pdu.empty() ? nullptr : copy.get());
}

bool TickUntilIdle(CRequestManager& m)
{
    int quiet = 0;
    return TickUntil(m, [&]() {
        // Pending index and static counts matter only until the stream is ready. One busy look
        // resets quiet, so it takes four idle looks in a row to finish.
        const bool idle = m.GetReadsInFlight() == 0 && m.GetQueuedStreamCount() == 0 &&
                          (m.IsStreamReady() || (m.GetIndexPending() == 0 && m.GetStaticPending() == 0));
        quiet = idle ? quiet + 1 : 0;
        return quiet > 3;
    });
}

std::unique_ptr<CRequestManager> OpenLocal(const std::string& container, RecordingReqSink& sink, DWORD record)
{
    StartThreads();
    std::unique_ptr<CRequestManager> m(new CRequestManager(CRequestManager::Mode_Local, record, &sink, 1, nullptr));
    std::string path = container;
    // On failure the manager is destroyed here, but the statuses it reported stay in the caller's
    // sink, where ServeTranscript picks them up.
    if (m->SetCommand(CRequestManager::Cmd_OpenContainer, &path[0]) != 0)
        return nullptr;
    return m;
}

std::vector<std::string> ServeTranscript(const std::string& container, const std::vector<std::vector<BYTE>>& requests)
{
    // Declared before the manager, which holds its address, and so destroyed after it.
    RecordingReqSink sink;
    std::vector<std::string> lines;
    std::unique_ptr<CRequestManager> m = OpenLocal(container, sink);
    if (!m) {
        for (DWORD s : sink.statuses)
            lines.push_back("status=" + std::to_string(s));
        lines.push_back("open failed");
        return lines;
    }
    // These mark how far the sink has been printed, so each request adds only what is new.
    // Responses are printed before statuses, so the lines don't show how the two interleaved.
    size_t nShown = 0;
    size_t nStatuses = 0;
    for (const std::vector<BYTE>& pdu : requests) {
        const int rv = Append(*m, pdu);
        if (rv != 0)
            lines.push_back("refused=" + std::to_string(rv));
        // A refused or timed-out request does not end the transcript; the following ones are still
        // sent.
        if (!TickUntilIdle(*m))
            lines.push_back("timed out");
        for (; nShown < sink.responses.size(); ++nShown)
            lines.push_back(sink.responses[nShown].Line());
        for (; nStatuses < sink.statuses.size(); ++nStatuses)
            lines.push_back("status=" + std::to_string(sink.statuses[nStatuses]));
    }
    return lines;
}

}  // namespace provider_test
