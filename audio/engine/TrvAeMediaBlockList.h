// A first-in-first-out queue of media blocks read as one byte stream, in
// pieces of any length; a piece is joined by copying only when no single
// block can supply it.
#pragma once

#include <list>

#include "audio/engine/TrvAeMediaBlock.h"

class CTrvAeMediaBlockList
{
public:
    CTrvAeMediaBlockList();
    ~CTrvAeMediaBlockList();

    // Takes its own reference on the block; the caller keeps its own.
    AeResult PushBack(CTrvAeMediaBlock* pMediaBlock);
    // Hands out exactly length bytes at pSrc with a block the caller must
    // release; both outputs stay null while fewer bytes are queued.
    AeResult GetDataPtr(const BYTE*& pSrc, DWORD length, CTrvAeMediaBlock*& pMediaBlock);
    DWORD GetDataLen() const { return m_dwTotalLen; }
    // Drops the rest of a partly read head block.
    AeResult AlignFirst();
    void CleanList();

    CTrvAeMediaBlockList(const CTrvAeMediaBlockList&) = delete;
    CTrvAeMediaBlockList& operator=(const CTrvAeMediaBlockList&) = delete;

private:
    std::list<CTrvAeMediaBlock*> m_CaptureDataList;
    DWORD m_dwTotalLen;
};
