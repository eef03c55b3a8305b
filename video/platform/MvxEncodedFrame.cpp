// Received picture assembly: pieces kept in sequence order per picture, and
// the channel's newest-first list of pictures.
#include "video/platform/MvxEncodedFrame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "video/platform/MvxTickClock.h"
#include "video/platform/MvxTrace.h"

namespace {

// A piece must hold more than its 4-byte start code.
const uint32_t kMinPieceLen = 4;

} // namespace

// Copies one piece into a sample obtained through the owning frame. A constructor cannot return a
// code, so every failure leaves m_pSample null, which GetData reports as a null pointer and the
// destructor skips.
CEncodedFrame::CEncodedLayer::CEncodedLayer(CEncodedFrame* pOwner, const unsigned char* pData, uint32_t dwLen)
    : m_pOwner(pOwner), m_pSample(nullptr), m_dwLen(dwLen), m_usSeqId(0)
{
    MVX_ASSERTE_RETURN_VOID(pData);
    MVX_ASSERTE_RETURN_VOID(m_pOwner);
    MVX_ASSERTE_RETURN_VOID((dwLen > 0));
    m_pSample = m_pOwner->GetSample(dwLen);
    MVX_ASSERTE_RETURN_VOID(m_pSample);
    unsigned char* pCur = m_pSample->GetPointer();
    if (!pCur || m_pSample->GetSize() < dwLen) {
        MVX_ASSERT_FAILED("(pCur)");
        // The pointer is cleared along with the release, or the destructor would release the
        // sample a second time.
        m_pSample->Release();
        m_pSample = nullptr;
        return;
    }
    memcpy(pCur, pData, dwLen);
}

CEncodedFrame::CEncodedLayer::~CEncodedLayer()
{
    if (m_pSample)
        m_pSample->Release();
}

unsigned char* CEncodedFrame::CEncodedLayer::GetData() const
{
    return m_pSample ? m_pSample->GetPointer() : nullptr;
}

CEncodedFrame::CEncodedFrame(IMvxEncodedFrameOwner* pOwner, uint32_t dwTimeStamp, uint16_t usSeq)
    : m_dwArriveTime(now()),
      m_dwTimeStamp(dwTimeStamp),
      m_ulSeq(usSeq),
      m_dwLen(0),
      m_pOwner(pOwner),
      m_dwPlayTime(0),
      m_bPlayTimeSet(false),
      m_bOversize(false),
      m_usLastSeq(usSeq),
      m_nPackets(0),
      m_usLowestPacket(usSeq),
      m_usHighestPacket(usSeq),
      m_bHoldsKey(false)
{
}

// Records the packet numbers for IsGapFree and moves the frame's last number forward. Numbers are
// compared by the sign of their 16-bit difference, so order survives the wrap: with a highest of
// 65534, packet 1 gives 3 and becomes the new highest.
void CEncodedFrame::NotePacket(uint32_t dwRtpTimeStamp, uint16_t usSeq)
{
    // A frame has one time stamp; two only where two fall into one
    // millisecond.
    if (std::find(m_vecRtpTimeStamps.begin(), m_vecRtpTimeStamps.end(), dwRtpTimeStamp) == m_vecRtpTimeStamps.end())
        m_vecRtpTimeStamps.push_back(dwRtpTimeStamp);
    if (m_nPackets == 0) {
        m_usLowestPacket = m_usHighestPacket = usSeq;
    } else {
        if (static_cast<int16_t>(usSeq - m_usLowestPacket) < 0)
            m_usLowestPacket = usSeq;
        if (static_cast<int16_t>(usSeq - m_usHighestPacket) > 0)
            m_usHighestPacket = usSeq;
    }
    ++m_nPackets;
    if (static_cast<int16_t>(usSeq - m_usLastSeq) > 0)
        m_usLastSeq = usSeq;
}

// Packets 65534 to 1 span 3, so at least four must have been counted; with no packet counted the
// answer is false.
bool CEncodedFrame::IsGapFree() const
{
    // A packet the recorder wrote twice counts twice: never fewer packets
    // than numbers when none is missing.
    const uint32_t span = static_cast<uint16_t>(m_usHighestPacket - m_usLowestPacket);
    return m_nPackets > 0 && m_nPackets >= span + 1;
}

CEncodedFrame::~CEncodedFrame() = default;

uint32_t CEncodedFrame::now()
{
    return mvx_tick_clock_ms();
}

CMvxSample* CEncodedFrame::GetSample(uint32_t dwSize)
{
    return m_pOwner ? m_pOwner->GetSample(dwSize) : nullptr;
}

// Stores a copy of one piece at its place in sequence order. MVX_S_FALSE means that an exact
// duplicate was dropped.
int32_t CEncodedFrame::Cache(const unsigned char* pData, uint32_t dwLen, uint16_t uiSeq)
{
    MVX_ASSERTE_RETURN(pData, MVX_E_INVALIDARG);
    // This check also makes the read of pData[4] below valid.
    MVX_ASSERTE_RETURN(dwLen>4, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_pOwner, MVX_E_INVALIDARG);
    if (m_bOversize)
        return MVX_E_NOTENOUGHMEMORY;
    // Subtracting from the limit avoids a sum that a huge dwLen could wrap; this check keeps
    // m_dwLen at or below kMaxLength.
    if (dwLen > kMaxLength - m_dwLen) {
        m_bOversize = true;
        // The pieces are freed at once, but the flag stays set, so later pieces are refused
        // instead of building a frame without its start.
        m_lstLayers.clear();
        m_dwLen = 0;
        return MVX_E_NOTENOUGHMEMORY;
    }

    // Find the place first: a piece the RTP session hands over twice is not
    // copied, and would corrupt the stream if the decoder saw it twice. Pieces
    // of one aggregation packet share a sequence number but differ in bytes.
    LayerList::iterator pos = m_lstLayers.begin();
    for (; pos != m_lstLayers.end(); ++pos) {
        CEncodedLayer* pCurrent = pos->get();
        uint16_t d = static_cast<uint16_t>(uiSeq - pCurrent->GetSeqId());
        // A difference above 32768 means uiSeq comes before the current piece: 5 against 7 gives
        // 65534 and stops here, 2 against 65534 gives 4 and goes on. Equal numbers also go on, so
        // pieces of one packet keep their arrival order.
        if (d > 32768)
            break;
        if (d == 0 && pCurrent->Size() == dwLen && pCurrent->GetData() &&
            memcmp(pCurrent->GetData(), pData, dwLen) == 0) {
            MVX_STATE_TRACE("CEncodedFrame::Cache, duplicate piece dropped, seq=" << uiSeq << ", len=" << dwLen
                                                                                  << ",this=" << (void*)this);
            return MVX_S_FALSE;
        }
    }

    std::unique_ptr<CEncodedLayer> pLayer(new (std::nothrow) CEncodedLayer(this, pData, dwLen));
    MVX_ASSERTE_RETURN(pLayer, MVX_E_OUTOFMEMORY);
    pLayer->SetSeqId(uiSeq);
    m_lstLayers.insert(pos, std::move(pLayer));
    // Start code, then the NAL header.
    if ((pData[4] & 0x1F) == 5)
        m_bHoldsKey = true;
    m_dwLen += dwLen;
    if (static_cast<int16_t>(uiSeq - m_usLastSeq) > 0)
        m_usLastSeq = uiSeq;
    return MVX_S_OK;
}

// Joins the pieces in sequence order into pOut. dwLen is the buffer's capacity on entry and the
// number of bytes written on success. Each piece is freed once copied, so calling again after a
// success returns MVX_E_FAIL with dwLen 0.
int32_t CEncodedFrame::PopFrame(unsigned char* pOut, uint32_t& dwLen)
{
    MVX_ASSERTE_RETURN(m_pOwner, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(pOut, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(dwLen>0, MVX_E_INVALID_CHANNEL);

    if (m_lstLayers.empty()) {
        dwLen = 0;
        MVX_INFO_TRACE("CEncodedFrame::PopFrame, no frame to pop yet, source id=" << m_pOwner->GetSourceID()
                                                                                  << ",this=" << (void*)this);
        return MVX_E_FAIL;
    }

    // Stays at or below dwLen, so the subtraction below cannot wrap: with room for 25 bytes, a
    // first piece of 10 leaves 15, and a following one of 20 is refused.
    uint32_t dwOutLen = 0;
    while (!m_lstLayers.empty()) {
        CEncodedLayer& layer = *m_lstLayers.front();
        const unsigned char* pSrc = layer.GetData();
        uint32_t SrcLen = layer.Size();
        MVX_ASSERTE_RETURN(pSrc, MVX_E_POINTER);
        if (SrcLen <= kMinPieceLen) {
            MVX_ASSERT_FAILED("SrcLen>4");
        } else {
            // Compared with what is left, so a huge piece cannot wrap the sum.
            if (SrcLen > dwLen - dwOutLen) {
                MVX_ASSERT_FAILED("(((SrcLen+dwOutLen) <= dwLen))");
                return MVX_E_OUTOFMEMORY;
            }
            memcpy(pOut + dwOutLen, pSrc, SrcLen);
            dwOutLen += SrcLen;
        }
        m_lstLayers.pop_front();
    }
    dwLen = dwOutLen;
    return MVX_S_OK;
}

CEncodedFrameList::CEncodedFrameList()
    : m_bHandedOnSeq(false), m_usHandedOnSeq(0), m_adwHandedOn(), m_nHandedOn(0), m_nNext(0)
{
}

CEncodedFrame* CEncodedFrameList::Find(uint32_t dwTimeStamp)
{
    for (const std::unique_ptr<CEncodedFrame>& pFrame : m_list) {
        if (pFrame->GetTimeStamp() == dwTimeStamp)
            return pFrame.get();
    }
    return nullptr;
}

// Keeps the list newest first by passing frames that are not older than the new one. The list owns
// the frame; the returned pointer only borrows it.
CEncodedFrame* CEncodedFrameList::Insert(std::unique_ptr<CEncodedFrame> pFrame)
{
    MVX_ASSERTE_RETURN(pFrame, nullptr);
    const uint16_t usSeq = pFrame->GetFirstSeq();
    iterator pos = m_list.begin();
    while (pos != m_list.end() && !(*pos)->IsOlderThan(usSeq))
        ++pos;
    return m_list.insert(pos, std::move(pFrame))->get();
}

// Routes a piece to the frame with its time stamp or opens a new one. The two lateness checks
// apply only when no such frame is listed, so a waiting frame still takes pieces after a later one
// was handed on.
int32_t CEncodedFrameList::CachePiece(IMvxEncodedFrameOwner* pOwner, uint32_t dwTimeStamp,
                                      const unsigned char* pData, uint32_t dwLen, uint16_t usSeq)
{
    CEncodedFrame* pFrame = Find(dwTimeStamp);
    if (!pFrame) {
        if (WasHandedOn(dwTimeStamp)) {
            MVX_WARNING_TRACE("CEncodedFrameList::CachePiece, late piece of a frame already handed on, dropped"
                              << ", time_stamp=" << dwTimeStamp << ", seq=" << usSeq << ", len=" << dwLen
                              << ",this=" << (void*)this);
            return MVX_S_FALSE;
        }
        if (IsOvertaken(usSeq)) {
            MVX_WARNING_TRACE("CEncodedFrameList::CachePiece, frame overtaken by a later frame already handed on, "
                              "dropped"
                              << ", time_stamp=" << dwTimeStamp << ", seq=" << usSeq << ", len=" << dwLen
                              << ",this=" << (void*)this);
            return MVX_S_FALSE;
        }
        std::unique_ptr<CEncodedFrame> pNew(new (std::nothrow) CEncodedFrame(pOwner, dwTimeStamp, usSeq));
        MVX_ASSERTE_RETURN(pNew, MVX_E_OUTOFMEMORY);
        pFrame = Insert(std::move(pNew));
        int32_t rc = pFrame->Cache(pData, dwLen, usSeq);
        // A refused first piece leaves no empty frame behind to be popped;
        // an oversize one stays, to be refused whole with its message.
        if (rc != MVX_S_OK && !pFrame->IsOversize())
            Remove(pFrame, false);
        return rc;
    }
    return pFrame->Cache(pData, dwLen, usSeq);
}

CEncodedFrame* CEncodedFrameList::Oldest()
{
    return m_list.empty() ? nullptr : m_list.back().get();
}

// Destroys the frame, so the caller's pointer is dead once true is returned. With bHandedOn set,
// its time stamp and last number are kept to reject late pieces.
bool CEncodedFrameList::Remove(CEncodedFrame* pFrame, bool bHandedOn)
{
    for (iterator it = m_list.begin(); it != m_list.end(); ++it) {
        if (it->get() == pFrame) {
            if (bHandedOn) {
                RememberHandedOn(pFrame->GetTimeStamp());
                const uint16_t last = pFrame->GetLastSeq();
                // The mark only moves forward, so handing on an older frame does not pull it back.
                // Going from 65530 to 3 counts as 9 ahead.
                if (!m_bHandedOnSeq || static_cast<int16_t>(last - m_usHandedOnSeq) > 0)
                    m_usHandedOnSeq = last;
                m_bHandedOnSeq = true;
            }
            m_list.erase(it);
            return true;
        }
    }
    return false;
}

// The unsigned distance tells late from early: with 100 handed on, 98 is 2 behind, while 103 wraps
// to 65533. The number 100 itself does not count as overtaken.
bool CEncodedFrameList::IsOvertaken(uint16_t usSeq) const
{
    const uint16_t behind = static_cast<uint16_t>(m_usHandedOnSeq - usSeq);
    return m_bHandedOnSeq && behind != 0 && behind < kOvertakenWindow;
}

// Only the first m_nHandedOn slots are searched; a time stamp of 0 would otherwise match a slot
// not yet written.
bool CEncodedFrameList::WasHandedOn(uint32_t dwTimeStamp) const
{
    for (size_t i = 0; i < m_nHandedOn; ++i) {
        if (m_adwHandedOn[i] == dwTimeStamp)
            return true;
    }
    return false;
}

// m_usHandedOnSeq needs no reset, as it is ignored while m_bHandedOnSeq is false.
void CEncodedFrameList::Clear()
{
    m_list.clear();
    m_nHandedOn = 0;
    m_nNext = 0;
    m_bHandedOnSeq = false;
}

// Works as a ring of kHandedOnMemory time stamps: once it is full, m_nNext points at the oldest
// entry, which the new stamp overwrites.
void CEncodedFrameList::RememberHandedOn(uint32_t dwTimeStamp)
{
    m_adwHandedOn[m_nNext] = dwTimeStamp;
    m_nNext = (m_nNext + 1) % kHandedOnMemory;
    if (m_nHandedOn < kHandedOnMemory)
        ++m_nHandedOn;
}
