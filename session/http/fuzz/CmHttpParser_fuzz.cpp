// Fuzzes the response parser: a response fed whole and fed in pieces (sizes
// drawn from the input, one to three blocks a call) must end the same way,
// with the same body and the same bytes left after it.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/http/CmHttpParser.h"

namespace {

class CCollectingSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        m_strData += aData.FlattenChained();
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult, ICmTransport*) override {}

    std::string m_strData;
};

struct ParseOutcome
{
    CmResult result = CM_ERROR_PARTIAL_DATA;
    bool finished = false;
    std::string body;
    std::string leftover;
};

ParseOutcome Feed(const std::string& aRaw, const uint8_t* aCuts, size_t aCutsLen, BOOL aSkip)
{
    CCmHttpResponseHead head;
    CCmHttpParserT<CCmHttpResponseHead> parser(head);
    parser.m_bSkipContentLength = aSkip;
    parser.SetMaxBodyLength(1 << 16);
    CCollectingSink sink;
    ParseOutcome out;
    size_t pos = 0;
    size_t cut = 0;
    while (pos < aRaw.size()) {
        std::vector<std::unique_ptr<CCmMessageBlock>> blocks;
        const size_t count = aCutsLen ? aCuts[cut % aCutsLen] % 3 + 1 : 1;
        for (size_t b = 0; b < count && pos < aRaw.size(); ++b) {
            size_t len = aCutsLen ? aCuts[cut++ % aCutsLen] % 97 + 1 : aRaw.size();
            len = len < aRaw.size() - pos ? len : aRaw.size() - pos;
            blocks.emplace_back(new CCmMessageBlock(static_cast<DWORD>(len), aRaw.data() + pos,
                                                    CCmMessageBlock::DONT_DELETE, static_cast<DWORD>(len)));
            pos += len;
            if (b > 0)
                blocks.front()->Append(blocks.back().get());
        }
        out.result = parser.Analyse(*blocks.front());
        if (out.result == CM_OK)
            parser.OnReceiveAfterAnalyse(&sink, nullptr);
        if (parser.IsFinished()) {
            out.finished = true;
            out.leftover = blocks.front()->FlattenChained() + aRaw.substr(pos);
            break;
        }
        if (out.result != CM_OK && out.result != CM_ERROR_PARTIAL_DATA)
            break;
    }
    CCmString rest;
    out.body = parser.GetNoContextLengthData(rest) ? std::string(rest) : sink.m_strData;
    return out;
}

}  // namespace

// Input: flags (1 byte: bit 0 skip mode, the rest the number of cut bytes),
// the cut bytes, then the response.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const BOOL skip = data[0] & 1;
    const size_t cutsLen = std::min<size_t>(data[0] >> 1, size - 1);
    const std::string raw(reinterpret_cast<const char*>(data + 1 + cutsLen), size - 1 - cutsLen);
    const ParseOutcome whole = Feed(raw, nullptr, 0, skip);
    const ParseOutcome pieces = Feed(raw, data + 1, cutsLen, skip);
    const bool failedWhole = whole.result != CM_OK && whole.result != CM_ERROR_PARTIAL_DATA;
    const bool failedPieces = pieces.result != CM_OK && pieces.result != CM_ERROR_PARTIAL_DATA;
    if (failedWhole != failedPieces)
        __builtin_trap();
    // A skip-mode chunked body that has not ended may stop on CM_OK in one
    // feed and on CM_ERROR_PARTIAL_DATA in the other; what was handed out is
    // the same.
    if (!failedWhole && (whole.finished != pieces.finished || whole.body != pieces.body ||
                         whole.leftover != pieces.leftover))
        __builtin_trap();
    return 0;
}
