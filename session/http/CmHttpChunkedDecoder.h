// Decoder of a body sent with "Transfer-Encoding: chunked": takes the body cut
// at any byte boundary and hands out the data of every chunk once the whole
// chunk has arrived.
#pragma once

#include <vector>

#include "session/http/CmHttpHead.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

class CCmHttpChunkedDecoder
{
public:
    enum DecoderState
    {
        StateChunkSize = 0,
        StateChunkData = 1,
        StateTrailer = 2,
        StateEmptyLine = 3,
        StateEof = 4
    };

    CCmHttpChunkedDecoder();

    // Decodes the next aTotalLen bytes, appending the data of every chunk they
    // complete to aBufOut. aReadOut is aTotalLen, or, when the body ends
    // inside these bytes, the bytes up to its end (what follows is not part
    // of the body and is left to the caller). FALSE on a malformed body: a
    // size line without hexadecimal digits, longer than
    // CM_HTTP_MAX_CHUNK_SIZE_LINE or whose size needs more than 32 bits or
    // exceeds CM_HTTP_MAX_CHUNK, chunk data not followed by CR LF, or a
    // trailer beyond the head limits.
    BOOL HandleChunkedContent(const char* aBuf, DWORD aTotalLen, CCmString& aBufOut, DWORD& aReadOut);
    // The same, each completed chunk becoming a string of its own.
    BOOL HandleEveryChunkedContent(const char* aBuf, DWORD aTotalLen, std::vector<CCmString>& ChunkContentList,
                                   DWORD& aReadOut);

    BOOL ReachedEOF() const { return m_nState == StateEof; }

    // The trailer lines that followed the last chunk.
    CCmHttpHeaderArray& GetTrailer() { return m_HeaderArray; }

private:
    template <class Emit>
    BOOL Decode(const char* aBuf, DWORD aTotalLen, DWORD& aReadOut, BOOL aEvery, Emit aEmit);
    BOOL OnLine();
    BOOL IsExpectedByte(const char* p, const char* pEnd, char aWanted, BOOL aEvery);

    DecoderState m_nState;
    CCmString m_strLineBuf;
    // Size of the chunk being received; 0 once its data has been handed out.
    DWORD m_uCurrentChunkSize;
    BOOL m_bHaveChunkDataCR;
    CCmHttpHeaderArray m_HeaderArray;
    // The part of the current chunk received so far.
    CCmString m_strLatestPartialChunkContent;
    DWORD m_dwTrailerBytes;
};
