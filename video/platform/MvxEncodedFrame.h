// Assembly of received encoded pictures: each picture (one RTP timestamp)
// gathers its pieces in sequence order, whatever order they arrive in, and is
// popped back to back into one buffer for the decoder.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <vector>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxSample.h"

// What a frame needs of the channel that owns it: buffers for its pieces and
// the source id its traces name. The receiving channel implements it.
class IMvxEncodedFrameOwner
{
public:
    // A sample of the channel's pool holding one reference, or null.
    virtual CMvxSample* GetSample(uint32_t dwSize) = 0;
    virtual uint32_t GetSourceID() = 0;

protected:
    ~IMvxEncodedFrameOwner() = default;
};

// One picture being assembled. Takes no lock: it is used by whichever
// channel thread holds the frame list.
class CEncodedFrame
{
public:
    // One received piece, copied into a sample of the owner channel's pool.
    class CEncodedLayer
    {
    public:
        // A null pData or owner, a zero length or no buffer leaves the layer
        // without data (GetData() null), with an assertion trace.
        CEncodedLayer(CEncodedFrame* pOwner, const unsigned char* pData, uint32_t dwLen);
        virtual ~CEncodedLayer();

        CEncodedLayer(const CEncodedLayer&) = delete;
        CEncodedLayer& operator=(const CEncodedLayer&) = delete;

        uint32_t Size() const { return m_dwLen; }
        unsigned char* GetData() const;
        void SetSeqId(uint16_t usSeqId) { m_usSeqId = usSeqId; }
        uint16_t GetSeqId() const { return m_usSeqId; }

    private:
        CEncodedFrame* m_pOwner;
        CMvxSample* m_pSample; // one reference, or null
        uint32_t m_dwLen;
        uint16_t m_usSeqId;
    };

    // Largest picture a frame assembles: 16 MiB. A frame that would grow
    // beyond it lets go of its pieces, takes no more and is refused whole.
    static constexpr uint32_t kMaxLength = 16u << 20;

    // The arrival time is taken now (engine clock, ms).
    CEncodedFrame(IMvxEncodedFrameOwner* pOwner, uint32_t dwTimeStamp, uint16_t usSeq);
    ~CEncodedFrame();

    CEncodedFrame(const CEncodedFrame&) = delete;
    CEncodedFrame& operator=(const CEncodedFrame&) = delete;

    // Adds one piece in ascending sequence order (modulo 2^16). MVX_S_OK when
    // cached; MVX_S_FALSE when an identical piece (same sequence number and
    // bytes) is already held, which is then not kept a second time;
    // MVX_E_INVALIDARG for a null piece, one of 4 bytes or less, or a frame
    // without owner; MVX_E_OUTOFMEMORY when no layer can be made;
    // MVX_E_NOTENOUGHMEMORY when the frame is or would be over kMaxLength.
    int32_t Cache(const unsigned char* pData, uint32_t dwLen, uint16_t uiSeq);

    // Writes every piece back to back into pOut, whose capacity comes in
    // dwLen; on MVX_S_OK dwLen holds the bytes written. Every piece copied or
    // dropped is let go at once, so after a failure only the pieces not yet
    // reached are held. MVX_E_FAIL (dwLen 0) without pieces; MVX_E_POINTER
    // for a piece without data, a null pOut or no owner; MVX_E_OUTOFMEMORY
    // when the pieces do not fit (dwLen untouched); MVX_E_INVALID_CHANNEL for
    // a zero capacity.
    int32_t PopFrame(unsigned char* pOut, uint32_t& dwLen);

    // A sample of the owner's pool; null without owner.
    CMvxSample* GetSample(uint32_t dwSize);

    // The engine clock in milliseconds, 32 bits (the channel's Now).
    static uint32_t now();

    bool IsPlayTimeSet() const { return m_bPlayTimeSet; }
    uint32_t GetPlayTime() const { return m_dwPlayTime; }
    void SetPlayTime(uint32_t dwPlayTime)
    {
        m_dwPlayTime = dwPlayTime;
        m_bPlayTimeSet = true;
    }
    uint32_t GetTimeStamp() const { return m_dwTimeStamp; }
    uint32_t GetArriveTime() const { return m_dwArriveTime; }
    uint16_t GetFirstSeq() const { return m_ulSeq; }
    // Sum of the sizes of the pieces cached so far.
    uint32_t GetLength() const { return m_dwLen; }
    // The frame outgrew kMaxLength and holds nothing.
    bool IsOversize() const { return m_bOversize; }
    // The highest sequence number among the pieces cached so far.
    uint16_t GetLastSeq() const { return m_usLastSeq; }
    size_t GetLayerCount() const { return m_lstLayers.size(); }

    // Whether the piece that created this frame precedes usSeq, wrap-aware.
    bool IsOlderThan(uint16_t usSeq) const { return static_cast<int16_t>(m_ulSeq - usSeq) < 0; }

    // A recorded RTP packet of this frame came in (a synchronous transcoding
    // channel notes each before its units are rebuilt): its 90 kHz time
    // stamp and sequence number. Tells which time stamps the frame's units
    // carry and which packet numbers it spans.
    void NotePacket(uint32_t dwRtpTimeStamp, uint16_t usSeq);

    const std::vector<uint32_t>& GetRtpTimeStamps() const { return m_vecRtpTimeStamps; }
    // Whether packets were noted, and the lowest one.
    bool HasPackets() const { return m_nPackets > 0; }
    uint16_t GetLowestPacketSeq() const { return m_usLowestPacket; }
    uint16_t GetHighestPacketSeq() const { return m_usHighestPacket; }
    // Every number from the lowest to the highest packet noted arrived.
    bool IsGapFree() const;
    // A piece of an IDR picture was cached.
    bool HoldsKey() const { return m_bHoldsKey; }

private:
    typedef std::list<std::unique_ptr<CEncodedLayer>> LayerList;

    uint32_t m_dwArriveTime;
    uint32_t m_dwTimeStamp;
    uint16_t m_ulSeq;
    uint32_t m_dwLen;
    LayerList m_lstLayers;
    IMvxEncodedFrameOwner* m_pOwner;
    uint32_t m_dwPlayTime;
    bool m_bPlayTimeSet;
    bool m_bOversize;
    uint16_t m_usLastSeq;
    std::vector<uint32_t> m_vecRtpTimeStamps;
    uint32_t m_nPackets;
    uint16_t m_usLowestPacket;
    uint16_t m_usHighestPacket;
    bool m_bHoldsKey;
};

// A channel's frames being assembled, newest first: a frame stands in front
// of every frame whose first piece precedes its own (wrap-aware), so the
// oldest frame is the last. Remembers the timestamps of the frames most
// recently handed on, so that a late piece of one of them is dropped instead
// of starting a stray frame with an old timestamp; and the last sequence
// number handed on, so that a frame all of whose pieces come after a later
// frame was handed on is dropped rather than decoded out of order.
class CEncodedFrameList
{
public:
    typedef std::list<std::unique_ptr<CEncodedFrame>> FrameList;
    typedef FrameList::iterator iterator;

    // How many handed-on timestamps are remembered.
    enum { kHandedOnMemory = 16 };
    // How far back (in sequence numbers) a new frame counts as overtaken;
    // further back it is taken for a restarted sender.
    enum { kOvertakenWindow = 1024 };

    CEncodedFrameList();

    CEncodedFrameList(const CEncodedFrameList&) = delete;
    CEncodedFrameList& operator=(const CEncodedFrameList&) = delete;

    // The first frame in list order with that timestamp, or null.
    CEncodedFrame* Find(uint32_t dwTimeStamp);
    // Puts the frame in front of the first frame older than its first piece
    // (at the end when none is); returns it. Null is refused.
    CEncodedFrame* Insert(std::unique_ptr<CEncodedFrame> pFrame);

    // One received piece of the picture with timestamp dwTimeStamp: cached in
    // its frame, which is created for a new timestamp. The results of
    // CEncodedFrame::Cache; MVX_S_FALSE also for a late piece of a frame
    // already handed on, or the first piece of a frame that a later frame
    // has overtaken (both dropped with a warning trace); MVX_E_OUTOFMEMORY
    // when no frame can be made.
    int32_t CachePiece(IMvxEncodedFrameOwner* pOwner, uint32_t dwTimeStamp, const unsigned char* pData,
                       uint32_t dwLen, uint16_t usSeq);

    // The last frame, or null.
    CEncodedFrame* Oldest();
    // Destroys the frame; bHandedOn remembers its timestamp as handed on.
    // False when the frame is not in the list.
    bool Remove(CEncodedFrame* pFrame, bool bHandedOn);
    iterator Erase(iterator it) { return m_list.erase(it); }
    bool WasHandedOn(uint32_t dwTimeStamp) const;
    // The highest sequence number handed on; false when nothing was.
    bool HandedOnSeq(uint16_t& usSeq) const
    {
        usSeq = m_usHandedOnSeq;
        return m_bHandedOnSeq;
    }
    // Whether a frame whose first piece or packet is usSeq comes too late:
    // a later frame was handed on before it.
    bool IsOvertaken(uint16_t usSeq) const;
    // Destroys every frame and forgets what was handed on (a new source).
    void Clear();

    iterator begin() { return m_list.begin(); }
    iterator end() { return m_list.end(); }
    size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }

private:
    void RememberHandedOn(uint32_t dwTimeStamp);

    FrameList m_list;
    bool m_bHandedOnSeq;
    uint16_t m_usHandedOnSeq; // highest sequence number handed on
    uint32_t m_adwHandedOn[kHandedOnMemory];
    size_t m_nHandedOn; // entries in use
    size_t m_nNext;     // slot the next one overwrites
};
