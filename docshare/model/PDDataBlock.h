// A data block of the model: a handle on a block of shared-data memory (the
// pages and object tables of recorded documents travel in them), with its
// stream form of a 4-byte size and the bytes.
#pragma once

#include "docshare/object/PDObject.h"
#include "docshare/common/pdcommon/OXMemory.h"

class CPDDataBlock : public CPDObject {
public:
    CPDDataBlock() = default;
    // Allocates dwSize bytes.
    explicit CPDDataBlock(DWORD dwSize);
    ~CPDDataBlock() override;
    CPDDataBlock(const CPDDataBlock&) = delete;
    CPDDataBlock& operator=(const CPDDataBlock&) = delete;

    virtual bool SerializeTo(CPDArchive& ar);
    // Expects an empty block; false for size 0, a size the archive does not
    // hold, or memory that cannot be had.
    virtual bool SerializeFrom(CPDArchive& ar);

    bool operator!() const { return m_hMem == 0; }
    bool IsUniversal() const { return m_hMem != 0 && m_dwID != 0; }
    // Releases the memory held, then takes dwSize bytes; 0, or 1 on failure.
    int Alloc(DWORD dwSize);
    // Adopts the handle with a reference of its own.
    void FromHandle(OXMemHandle hMem);
    OXMemHandle GetHandle() const { return m_hMem; }
    int AddRef();
    int Release();
    DWORD GetSize() const;
    DWORD Read(DWORD dwOffset, void* lpData, DWORD dwSize);
    DWORD Write(DWORD dwOffset, const void* lpData, DWORD dwSize);

    uint8_t GetRVN2RecordFlag() const { return m_bRVN2Record; }
    void SetRVN2RecordFlag(uint8_t b) { m_bRVN2Record = b; }
    DWORD GetGroupID() const { return m_nGroupID; }
    void SetGroupID(DWORD n) { m_nGroupID = n; }
    DWORD GetID() const { return m_dwID; }
    void SetID(DWORD n) { m_dwID = n; }

private:
    uint8_t m_bRVN2Record = 0;
    DWORD m_nGroupID = 0;
    DWORD m_dwID = 0;
    OXMemHandle m_hMem = 0;
};
