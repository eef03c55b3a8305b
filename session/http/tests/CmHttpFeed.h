// Drives the response parser over a whole response cut into received chains,
// as a client channel would, and reports what it delivered.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "session/http/CmHttpParser.h"
#include "session/transport/tests/CmTransportTestUtil.h"

// The block lengths of the chain of each Analyse call.
typedef std::vector<std::vector<size_t>> CmHttpCuts;

inline CmHttpCuts CmHttpWhole(size_t aLen)
{
    return {{aLen}};
}

inline CmHttpCuts CmHttpByteByByte(size_t aLen)
{
    return CmHttpCuts(aLen, std::vector<size_t>{1});
}

// Pieces of 1 to aMaxPiece bytes, one to three blocks per call.
inline CmHttpCuts CmHttpRandomCuts(size_t aLen, unsigned aSeed, size_t aMaxPiece = 3000)
{
    std::mt19937 rng(aSeed);
    std::uniform_int_distribution<size_t> piece(1, aMaxPiece);
    std::uniform_int_distribution<int> blocks(1, 3);
    CmHttpCuts cuts;
    for (size_t done = 0; done < aLen;) {
        std::vector<size_t> call;
        for (int b = blocks(rng); b > 0 && done < aLen; --b) {
            const size_t n = std::min(piece(rng), aLen - done);
            call.push_back(n);
            done += n;
        }
        cuts.push_back(call);
    }
    return cuts;
}

// Equal blocks of aEach bytes, one per call.
inline CmHttpCuts CmHttpBlocksOf(size_t aLen, size_t aEach)
{
    CmHttpCuts cuts;
    for (size_t done = 0; done < aLen; done += aEach)
        cuts.push_back({std::min(aEach, aLen - done)});
    return cuts;
}

struct CmHttpFeedResult
{
    CmResult nResult = -1;       // of the last Analyse
    bool bFinished = false;
    std::string strBody;         // everything delivered to the sink
    int nDeliveries = 0;
    std::string strLeftover;     // bytes after the response, unconsumed
    size_t nCalls = 0;           // Analyse calls made
};

// Feeds aRaw in the given cuts until the response completes or fails.
// In skip mode every CM_OK of an unfinished chunked body is delivered too.
// aConnect: the response answers a CONNECT.
inline CmHttpFeedResult CmHttpFeed(const std::string& aRaw, const CmHttpCuts& aCuts, BOOL aSkip = FALSE,
                                   CCmHttpResponseHead* aHead = nullptr, BOOL aConnect = FALSE)
{
    CCmHttpResponseHead head;
    CCmHttpResponseHead& rHead = aHead ? *aHead : head;
    CCmHttpParserT<CCmHttpResponseHead> parser(rHead);
    parser.m_bSkipContentLength = aSkip;
    parser.m_bAnswersConnect = aConnect;
    CRecordingSink sink;
    CmHttpFeedResult out;
    size_t pos = 0;
    for (const std::vector<size_t>& call : aCuts) {
        std::vector<std::unique_ptr<CCmMessageBlock>> blocks;
        for (size_t len : call) {
            blocks.emplace_back(new CCmMessageBlock(static_cast<DWORD>(len), aRaw.data() + pos,
                                                    CCmMessageBlock::DONT_DELETE, static_cast<DWORD>(len)));
            pos += len;
            if (blocks.size() > 1)
                blocks.front()->Append(blocks.back().get());
        }
        ++out.nCalls;
        out.nResult = parser.Analyse(*blocks.front());
        if (out.nResult == CM_OK)
            parser.OnReceiveAfterAnalyse(&sink, nullptr);
        if (out.nResult != CM_OK && out.nResult != CM_ERROR_PARTIAL_DATA)
            break;
        if (parser.IsFinished()) {
            out.bFinished = true;
            out.strLeftover = blocks.front()->FlattenChained() + aRaw.substr(pos);
            break;
        }
    }
    out.strBody = sink.Received();
    out.nDeliveries = sink.m_nReceives;
    if (!out.bFinished && out.nResult == CM_ERROR_PARTIAL_DATA) {
        CCmString rest;
        if (parser.GetNoContextLengthData(rest))
            out.strBody = rest;
    }
    return out;
}
