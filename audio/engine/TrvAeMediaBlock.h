// The reference-counted PCM block that carries audio through the engine, the
// reference counting of the engine's shared objects, and the process-wide
// pool of 12000-byte buffers the blocks take their memory from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/TrvAudioEngine.h"
#include "toolkit/CmMutex.h"

class ITRVReference
{
public:
    virtual ~ITRVReference() {}
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};

// Starts at 0: the creator's first AddRef is mandatory, and the release that
// brings the count back to 0 deletes the object.
class CMyReference : public ITRVReference
{
public:
    CMyReference() = default;
    ~CMyReference() override = default;

    uint32_t AddRef() override;
    uint32_t Release() override;

    CMyReference(const CMyReference&) = delete;
    CMyReference& operator=(const CMyReference&) = delete;

private:
    uint32_t m_uRef = 0;
    // Guards m_uRef.
    CCmMutexThreadRecursive m_Mutex;
};

enum TRVAE_DATA_TYPE
{
    AE_SHORT_16_TYPE = 16,
    AE_FLOAT_32_TYPE = 32
};

// The analysis record the quality engine fills and reads on every block.
struct TRVAEAudioProperty
{
    uint32_t dwSize;
    float dwEnerge;
    BOOL bZero;
    float fSNR;
    BOOL bSaturated;
    float fNoiseEnergy;
    float fResidualEchoEnergy;
    BOOL bVAD;
    BOOL bIsCapture;
    TRVAE_DATA_TYPE dataType;
    int32_t echo_flag;
    int32_t echo_indicator;
    float speech_probablilty;
    float fNoiseEnergyBefore;
};

// Buffers of one size kept on a last-in-first-out free list; grows by 10
// buffers when empty and gives nothing back before it is destroyed. Larger
// requests bypass it and go to the heap.
class CTrvMemPool
{
public:
    CTrvMemPool(DWORD dwMemSize, DWORD dwMaxBlockSize);
    ~CTrvMemPool();

    BYTE* Alloc(DWORD dwSize);
    AeResult Free(BYTE* pPointer, DWORD dwSize);
    AeResult AddMemPoolItem(DWORD dwItemNumber);
    AeResult CreateMemPool();
    AeResult DestroyMemPool();

    CTrvMemPool(const CTrvMemPool&) = delete;
    CTrvMemPool& operator=(const CTrvMemPool&) = delete;

private:
    friend struct CTrvMemPoolTestPeer;
    DWORD GetMemSize() const { return m_dwMemSize; }
    // Buffers the pool has created so far, and those now on its free list.
    DWORD GetMaxBlockSize();
    size_t GetFreeCount();

    CCmMutexThreadRecursive m_Mutex;
    std::vector<BYTE*> m_MemPool;
    const DWORD m_dwMemSize;
    DWORD m_dwMaxBlockSize;
};

// A PCM buffer with read and write pointers:
// begin <= read <= write <= end. Filled once from its start by its producer,
// then only read; never copied, shared by references.
class CTrvAeMediaBlock : public CMyReference
{
public:
    explicit CTrvAeMediaBlock(DWORD aSize);
    ~CTrvAeMediaBlock() override;

    const BYTE* GetBeginePtr() const { return m_pBeginPtr; }
    const BYTE* GetReadPtr() const { return m_pReadPtr; }
    BYTE* GetWritePtr() const { return m_pWritePtr; }

    // Each returns 10001 and moves nothing when the move would leave the invariant.
    AeResult AdvanceReadPtr(DWORD aStep);
    AeResult BackwardReadPtr(DWORD aStep);
    AeResult AdvanceWritePtr(DWORD aStep);
    AeResult BackwardWritePtr(DWORD aStep);

    DWORD GetLeftLength() const;
    DWORD GetWriteSpace() const;

    TRVWAVEFORMAT* GetWaveFormat() { return &m_waveFormat; }
    TRVAEAudioProperty* GetProperty() { return &m_property; }
    DWORD GetTimeStamp() const { return m_dwTimeStamp; }
    void SetTimeStamp(DWORD dwTimeStamp) { m_dwTimeStamp = dwTimeStamp; }

    CTrvAeMediaBlock(const CTrvAeMediaBlock&) = delete;
    CTrvAeMediaBlock& operator=(const CTrvAeMediaBlock&) = delete;

    // The one pool of the process: 100 buffers of 12000 bytes at load.
    static CTrvMemPool m_MemPool;

private:
    DWORD m_dwTimeStamp;
    TRVWAVEFORMAT m_waveFormat;
    TRVAEAudioProperty m_property;
    BYTE* m_pBeginPtr;
    BYTE* m_pReadPtr;
    BYTE* m_pWritePtr;
    BYTE* m_pEndPtr;
};
