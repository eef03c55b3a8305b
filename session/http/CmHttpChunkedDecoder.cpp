// The chunked-body state machine. Bytes are read in place; only a chunk that
// is cut by the end of a piece, or a cut line, is copied aside.
#include "session/http/CmHttpChunkedDecoder.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "toolkit/CmTrace.h"

namespace {

// What a trace may show of the bytes at hand: the value of the first one and
// how many are pending, never the bytes themselves (a body may carry a
// ticket or a password).
CCmString ByteForTrace(const char* aBuf, const char* aEnd)
{
    char szText[48];
    const unsigned nByte = static_cast<unsigned char>(*aBuf);
    std::snprintf(szText, sizeof(szText), "0x%02x, pending=%zu", nByte, static_cast<size_t>(aEnd - aBuf));
    return CCmString(szText);
}

// A hexadecimal chunk size before any extension, read as "%lx" reads it:
// white space, one sign, an optional "0x", then digits up to the first other
// character; a line with nothing in it is size 0. FALSE without any digit or
// beyond 32 bits; a negative size wraps as it does in a 32-bit field.
BOOL ReadChunkSize(const CCmString& aLine, DWORD& aSize, BOOL& aOverflow)
{
    aOverflow = FALSE;
    size_t i = 0;
    while (i < aLine.size() && isspace(static_cast<unsigned char>(aLine[i])))
        ++i;
    if (i == aLine.size()) {
        aSize = 0;
        return TRUE;
    }
    const bool bNegative = aLine[i] == '-';
    if (aLine[i] == '+' || aLine[i] == '-')
        ++i;
    if (i + 2 < aLine.size() && aLine[i] == '0' && (aLine[i + 1] | 0x20) == 'x' &&
        isxdigit(static_cast<unsigned char>(aLine[i + 2])))
        i += 2;
    uint64_t nSize = 0;
    size_t nDigits = 0;
    for (; i < aLine.size() && isxdigit(static_cast<unsigned char>(aLine[i])); ++i, ++nDigits) {
        const char ch = aLine[i];
        const int nDigit = ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
        nSize = (nSize << 4) | static_cast<uint64_t>(nDigit);
        if (nSize > 0xFFFFFFFFu)
            aOverflow = TRUE;
    }
    if (nDigits == 0 || aOverflow)
        return FALSE;
    aSize = static_cast<DWORD>((bNegative ? 0 - nSize : nSize) & 0xFFFFFFFFu);
    return TRUE;
}

}  // namespace

CCmHttpChunkedDecoder::CCmHttpChunkedDecoder()
    : m_nState(StateChunkSize), m_uCurrentChunkSize(0), m_bHaveChunkDataCR(FALSE), m_dwTrailerBytes(0)
{
    m_strLineBuf.reserve(2024);
    m_strLatestPartialChunkContent.reserve(16200);
}

BOOL CCmHttpChunkedDecoder::HandleChunkedContent(const char* aBuf, DWORD aTotalLen, CCmString& aBufOut,
                                                 DWORD& aReadOut)
{
    return Decode(aBuf, aTotalLen, aReadOut, FALSE,
                  [&aBufOut](const char* aData, size_t aLen) { aBufOut.append(aData, aLen); });
}

BOOL CCmHttpChunkedDecoder::HandleEveryChunkedContent(const char* aBuf, DWORD aTotalLen,
                                                      std::vector<CCmString>& ChunkContentList, DWORD& aReadOut)
{
    return Decode(aBuf, aTotalLen, aReadOut, TRUE, [&ChunkContentList](const char* aData, size_t aLen) {
        ChunkContentList.emplace_back(aData, aLen);
    });
}

// The CR or LF after a chunk's data; the trace shows the offending byte's
// value and the length pending from it on.
BOOL CCmHttpChunkedDecoder::IsExpectedByte(const char* p, const char* pEnd, char aWanted, BOOL aEvery)
{
    if (*p == aWanted)
        return TRUE;
    const char szWanted[] = {aWanted, '\0'};
    CM_WARNING_TRACE_THIS("CCmHttpChunkedDecoder::HandleChunkedContent,*aBuf != '"
                          << szWanted << (aEvery ? "', *aBuf=" : "', aBuf=")
                          << ByteForTrace(p, pEnd));
    return FALSE;
}

// A complete size or trailer line is in m_strLineBuf (without CR LF).
BOOL CCmHttpChunkedDecoder::OnLine()
{
    // Leading spaces go, all of them: a trailer line of spaces is the empty
    // line that ends the body.
    m_strLineBuf.erase(0, m_strLineBuf.find_first_not_of(' '));
    if (m_nState == StateChunkSize) {
        const CCmString::size_type nExt = m_strLineBuf.find(';');
        if (nExt != CCmString::npos)
            m_strLineBuf.resize(nExt);
        DWORD dwSize = 0;
        BOOL bOverflow = FALSE;
        if (!ReadChunkSize(m_strLineBuf, dwSize, bOverflow)) {
            if (bOverflow)
                CM_WARNING_TRACE_THIS("CCmHttpChunkedDecoder::HandleChunkedContent, chunk size beyond 32 bits, str="
                                      << m_strLineBuf);
            else
                CM_WARNING_TRACE_THIS("CCmHttpChunkedDecoder::HandleChunkedContent, sscanf() failed! str="
                                      << m_strLineBuf);
            return FALSE;
        }
        if (dwSize > CM_HTTP_MAX_CHUNK) {
            CM_WARNING_TRACE_THIS("CCmHttpChunkedDecoder::HandleChunkedContent, chunk of " << dwSize
                                                                                          << " bytes is too large");
            return FALSE;
        }
        m_uCurrentChunkSize = dwSize;
        m_nState = dwSize > 0 ? StateChunkData : StateTrailer;
        m_strLineBuf.clear();
        m_bHaveChunkDataCR = FALSE;
        return TRUE;
    }

    if (m_strLineBuf.empty()) {
        m_nState = StateEof;
        return TRUE;
    }
    if (!m_HeaderArray.ParseHeaderLine(m_strLineBuf.c_str(), nullptr, nullptr))
        return FALSE;
    m_strLineBuf.clear();
    return TRUE;
}

template <class Emit>
BOOL CCmHttpChunkedDecoder::Decode(const char* aBuf, DWORD aTotalLen, DWORD& aReadOut, BOOL aEvery, Emit aEmit)
{
    CM_ASSERTE_RETURN(aBuf, FALSE);
    const char* p = aBuf;
    const char* const pEnd = aBuf + aTotalLen;

    while (p < pEnd && m_nState != StateEof) {
        switch (m_nState) {
        case StateChunkSize:
        case StateTrailer: {
            const char* pLf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(pEnd - p)));
            const char* pStop = pLf ? pLf : pEnd;
            const size_t nLen = static_cast<size_t>(pStop - p);
            // One byte more for the CR before the LF.
            const size_t nMax = (m_nState == StateChunkSize ? CM_HTTP_MAX_CHUNK_SIZE_LINE : CM_HTTP_MAX_LINE) + 1;
            if (m_strLineBuf.size() + nLen > nMax) {
                CM_WARNING_TRACE_THIS("CCmHttpChunkedDecoder::HandleChunkedContent, line longer than "
                                      << nMax - 1 << " bytes, state=" << static_cast<int>(m_nState));
                return FALSE;
            }
            if (m_nState == StateTrailer) {
                m_dwTrailerBytes += static_cast<DWORD>(nLen + (pLf ? 1 : 0));
                if (m_dwTrailerBytes > CM_HTTP_MAX_HEAD) {
                    CM_WARNING_TRACE_THIS("CCmHttpChunkedDecoder::HandleChunkedContent, trailer longer than "
                                          << CM_HTTP_MAX_HEAD << " bytes");
                    return FALSE;
                }
            }
            m_strLineBuf.append(p, nLen);
            if (!pLf) {
                // A CR that ends the piece never enters the line (its LF may
                // start the next piece); the per-chunk form looks at the cut
                // line again as a whole, so it keeps the CR until then.
                if (!aEvery && nLen > 0 && pEnd[-1] == '\r')
                    m_strLineBuf.pop_back();
                p = pEnd;
                break;
            }
            // Less the CR directly before the LF: of this piece, or for the
            // per-chunk form of the line as a whole.
            const bool bCrBeforeLf = aEvery ? !m_strLineBuf.empty() && m_strLineBuf.back() == '\r'
                                            : nLen > 0 && pLf[-1] == '\r';
            p = pLf + 1;
            if (bCrBeforeLf)
                m_strLineBuf.pop_back();
            if (!OnLine())
                return FALSE;
            break;
        }
        case StateChunkData:
            if (m_uCurrentChunkSize > 0) {
                const size_t nHave = m_strLatestPartialChunkContent.size();
                const size_t nNeed = m_uCurrentChunkSize - nHave;
                const size_t nAvail = static_cast<size_t>(pEnd - p);
                if (nAvail < nNeed) {
                    m_strLatestPartialChunkContent.append(p, nAvail);
                    p = pEnd;
                    break;
                }
                if (nHave == 0) {
                    aEmit(p, nNeed);
                }
                else {
                    m_strLatestPartialChunkContent.append(p, nNeed);
                    aEmit(m_strLatestPartialChunkContent.data(), m_strLatestPartialChunkContent.size());
                    m_strLatestPartialChunkContent.clear();
                }
                p += nNeed;
                m_uCurrentChunkSize = 0;
                break;
            }
            if (!m_bHaveChunkDataCR) {
                if (!IsExpectedByte(p, pEnd, '\r', aEvery))
                    return FALSE;
                ++p;
                m_bHaveChunkDataCR = TRUE;
                break;
            }
            if (!IsExpectedByte(p, pEnd, '\n', aEvery))
                return FALSE;
            ++p;
            m_bHaveChunkDataCR = FALSE;
            m_nState = StateChunkSize;
            break;
        default:
            // No state but those above is ever entered; the piece is set
            // aside rather than looked at again for ever.
            CM_ASSERTE(FALSE);
            p = pEnd;
            break;
        }
    }
    aReadOut = m_nState == StateEof ? static_cast<DWORD>(p - aBuf) : aTotalLen;
    return TRUE;
}
