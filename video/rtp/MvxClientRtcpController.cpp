// The client RTCP controller: received feedback to engine actions, and the
// key-frame, LTR, SDES and BYE packets the engine sends.
#include "video/rtp/MvxClientRtcpController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "video/platform/MvxTrace.h"

namespace {

// Buffers the packets are built in.
const int kFeedbackBufferSize = 2048;
const int kReportBufferSize = 1024;
// At most this many report blocks, SDES items and BYE sources are read.
const int kMaxReportBlocks = 8;
const int kMaxSdesItems = 16;
const int kMaxByeSources = 16;
// Longest SDES text traced; an SDES item holds at most 255 bytes.
const size_t kMaxTracedCname = 254;
const size_t kMaxSdesText = 255;
// A congestion feedback whose send time plus delay lies less than this
// before the last one taken is a late copy.
const uint32_t kOlderFeedbackWindowMs = 9999;
const unsigned char kSdesCname = 1;

}  // namespace

// Writes *ppController only on success, so after an error the caller's pointer keeps its old
// value. A missing RTCP stack does not fail the call: the controller is handed out all the same,
// and its operations return MVX_E_POINTER until Initialize succeeds.
int32_t MvxCreateClientRtcpController(IMvxClientRtcpController** ppController, IMvxEngine* pEngine)
{
    MVX_ASSERTE_RETURN(ppController, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(pEngine, MVX_E_INVALIDARG);
    CMvxClientRtcpController* controller = new (std::nothrow) CMvxClientRtcpController(pEngine);
    if (!controller)
        return MVX_E_POINTER;
    controller->AddRef();
    *ppController = controller;
    return MVX_S_OK;
}

// A constructor returns no result, so failures stay behind as null pointers: the LTR structs are
// checked before a received message is stored in them, and m_pRtcpStack on entry to each
// operation. m_pRtcpStack has to be null before Initialize runs, or no stack would be created.
CMvxClientRtcpController::CMvxClientRtcpController(IMvxEngine* pEngine)
    : m_pRtcpStack(nullptr),
      m_pEngine(pEngine),
      m_ulUserId(0),
      m_chUserInfo(),
      m_nUserInfoLen(0),
      m_ulPrevReportTimestamp(0),
      m_dwCaledRTT(0),
      m_bLaunched(FALSE),
      m_pLTR_Recover_Request(new (std::nothrow) LTR_Recover_Request_s()),
      m_pLTR_Marking_Feedback(new (std::nothrow) LTR_Marking_Feedback_s()),
      m_dwRecvTime(0),
      m_pClock(mvx_tick_clock_ms)
{
    Initialize();
}

// The LTR structs live as long as the controller. Uninitialize leaves them alone, so they can
// still be filled after a later Initialize.
CMvxClientRtcpController::~CMvxClientRtcpController()
{
    delete m_pLTR_Recover_Request;
    m_pLTR_Recover_Request = nullptr;
    delete m_pLTR_Marking_Feedback;
    m_pLTR_Marking_Feedback = nullptr;
    Uninitialize();
}

// A second call keeps the existing stack; after Uninitialize it makes a new one. Success is judged
// by the pointer, not by the result of CreateMvxRTCPStack.
int32_t CMvxClientRtcpController::Initialize()
{
    if (!m_pRtcpStack)
        CreateMvxRTCPStack(&m_pRtcpStack);
    return m_pRtcpStack ? MVX_S_OK : MVX_E_OUTOFMEMORY;
}

int32_t CMvxClientRtcpController::Uninitialize()
{
    // The check and the reset to null let this run twice, as when the destructor follows an
    // explicit call.
    if (m_pRtcpStack) {
        DestroyMvxRTCPStack(m_pRtcpStack);
        m_pRtcpStack = nullptr;
    }
    // The next congestion feedback is again compared with 0, as after construction.
    m_ulPrevReportTimestamp = 0;
    m_dwCaledRTT = 0;
    m_bLaunched = FALSE;
    return 0;
}

// Receiving ---------------------------------------------------------------------------

int32_t CMvxClientRtcpController::InputRtcpPacket(BYTE* data, int len, uint32_t dwRecvTime)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    m_dwRecvTime = dwRecvTime;
    // The stack hands the packets it finds back through the sink interface, to
    // OnReceivedSingleRtcpData of this same object.
    return m_pRtcpStack->InputReceivedRtcpData(static_cast<IMvxRTCPStackSink*>(this), data, len);
}

// Dispatches one packet by type. Receiver reports, SDES and BYE are only traced; the two feedback
// types can reach the engine. A type without a case returns 0, so it does not count as an error,
// while a handler returns -1 for a packet it cannot read.
long CMvxClientRtcpController::OnReceivedSingleRtcpData(unsigned char* data, int len)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    unsigned char type = m_pRtcpStack->GetRtcpPacketType(data, len);
    uint32_t ssrc = m_pRtcpStack->GetRtcpPacketSsrc(data, len);
    switch (type) {
    case RTCP_PT_RR:
        return OnReceiverReport(data, len, ssrc);
    case RTCP_PT_SDES:
        return OnSdes(data, len);
    case RTCP_PT_BYE:
        return OnBye(data, len);
    case RTCP_PT_RTPFB:
        return OnTransportFeedback(data, len);
    case RTCP_PT_PSFB:
        return OnPayloadFeedback(data, len);
    default:
        MVX_WARNING_TRACE("[RTCP]Received a unexpected RTCP packet, rtcp type=" << type << "ssrc_id=" << ssrc);
        return 0;
    }
}

// Traces the first report block only. The loss rate counts in 256ths, so 64 is shown as 64 * 100 /
// 256 = 25 percent.
long CMvxClientRtcpController::OnReceiverReport(unsigned char* data, int len, uint32_t ssrc)
{
    int announced = m_pRtcpStack->GetReportBlockCount(data, len);
    ReportBlock blocks[kMaxReportBlocks] = {};
    // The array bounds what is read: a report announcing 20 blocks is read as 8, while the failure
    // trace still gives 20.
    int count = std::min(announced, kMaxReportBlocks);
    if (m_pRtcpStack->GetReportBlock(data, len, blocks, count) != 0) {
        MVX_WARNING_TRACE("CMvxClientRtcpController::onReceivedSingleRtcpData, failed to GetReportBlock, block_count="
                              << announced);
        return -1;
    }
    // A report without blocks traces zeros for the first one.
    MVX_INFO_TRACE("[RTCP] received a RTCP RR report receiver_id="
                       << ssrc << ",ssrc_id=" << blocks[0].ssrc << ",loss_rate=" << blocks[0].lost_rate * 100 / 256
                       << ",jitter=" << blocks[0].jitter);
    return 0;
}

long CMvxClientRtcpController::OnSdes(unsigned char* data, int len)
{
    SdesItem items[kMaxSdesItems] = {};
    int count = kMaxSdesItems;
    if (m_pRtcpStack->GetSdesItem(data, len, items, count) != 0) {
        MVX_WARNING_TRACE("[RTCP]CMvxClientRtcpController::onReceivedSingleRtcpData, failed to GetSdesItem");
        return -1;
    }
    // Only the first item is traced, whatever its type. The array starts zeroed, so an item the
    // stack did not fill gives an empty text.
    size_t length = items[0].length;
    if (length > kMaxTracedCname) {
        MVX_WARNING_TRACE("[RTCP]cname too long, truncate it, length=" << static_cast<unsigned int>(length));
        length = kMaxTracedCname;
    }
    // Built from pointer and length, so the text needs no terminating zero.
    std::string cname(reinterpret_cast<const char*>(items[0].data), length);
    MVX_INFO_TRACE("[RTCP]Received a RTCP SDES packet: " << cname);
    return 0;
}

// Traces the first source only. The engine is not told, so a BYE changes no state here.
long CMvxClientRtcpController::OnBye(unsigned char* data, int len)
{
    unsigned int sources[kMaxByeSources] = {};
    int count = kMaxByeSources;
    if (m_pRtcpStack->GetByeSsrc(data, len, sources, count) != 0) {
        MVX_WARNING_TRACE("[RTCP]CMvxClientRtcpController::onReceivedSingleRtcpData, failed to GetByeSsrc");
        return -1;
    }
    MVX_INFO_TRACE("[RTCP]Received a RTCP BYE packet, ssrc_id=" << sources[0]);
    return 0;
}

// The view may be used only after true. The sources are read first, and when that fails the FCI is
// not asked for.
bool CMvxClientRtcpController::ReadFeedback(const char* kind, unsigned char* data, int len, FeedbackView& view)
{
    if (m_pRtcpStack->GetFBSsrc(data, len, view.sender, view.media) != 0 ||
        m_pRtcpStack->GetFBFCIData(data, len, view.fci, view.fciLen) != 0) {
        MVX_WARNING_TRACE("[RTCP]" << kind << " packet too short, length=" << len);
        return false;
    }
    return true;
}

long CMvxClientRtcpController::OnTransportFeedback(unsigned char* data, int len)
{
    unsigned char fmt = m_pRtcpStack->GetRTPFBSubType(data, len);
    // The format is checked before the sources and FCI are read, so other transport feedback is
    // ignored with 0 rather than failing as too short.
    if (fmt != RTCP_RTPFB_FMT_GCCFB) {
        MVX_WARNING_TRACE("received a unexpected message, sub_type=" << fmt);
        return 0;
    }
    FeedbackView fb;
    if (!ReadFeedback("RTPFB", data, len, fb))
        return -1;
    return OnCongestionFeedback(fb.fci, fb.fciLen, fb.sender, fb.media);
}

// Turns one message into network statistics and passes them to the engine unless the message is
// old. m_dwCaledRTT is updated before that check, so a dropped message changes it too.
long CMvxClientRtcpController::OnCongestionFeedback(unsigned char* fci, int fciLen, uint32_t senderSsrc,
                                                    uint32_t mediaSsrc)
{
    CMvxFBMsgGCC msg;
    // A feedback of the wrong size carries no values to act on.
    if (fciLen < 0 || msg.Decode(fci, static_cast<uint32_t>(fciLen)) != MVX_S_OK) {
        MVX_WARNING_TRACE("[RTCP]GCCFB message of a wrong size, dropped, fci_len=" << fciLen);
        return -1;
    }
    uint32_t sent = msg.GetSendTimestamp() + msg.GetDelay();
    uint32_t now = m_pClock();
    // The send time must be on the scale of m_pClock. With send time 10000, delay 50 and clock
    // 10130, the result is 80 ms. A sum ahead of the clock would wrap to a huge unsigned value, so
    // 1 is used instead.
    m_dwCaledRTT = now >= sent ? now - sent : 1;

    TNetStat stat;
    // Converts 256ths to thousandths: 64 becomes 250. Multiplying first matters, since dividing
    // first would turn each value below 256 into 0.
    stat.loss_ratio = static_cast<uint32_t>(msg.GetLossEventRate()) * 1000 / 256;
    stat.delay = m_dwCaledRTT;
    stat.jitter = msg.GetJitter();
    // The rate arrives in units of 1024 bit/s; rates past 32 bits saturate.
    uint64_t rate = static_cast<uint64_t>(msg.GetDataRateAtTheReceiver()) * 1024;
    // The product needs 64 bits: 4194304 units make exactly 2^32 bit/s, one past the range, and
    // become UINT32_MAX.
    stat.recv_rate = static_cast<uint32_t>(std::min<uint64_t>(rate, UINT32_MAX));
    MVX_INFO_TRACE("[RTCP]received a GCCFB message from "
                       << senderSsrc << " to " << mediaSsrc << ", rtt=" << m_dwCaledRTT << ",jitter=" << stat.jitter
                       << ",recv_rate=" << stat.recv_rate << "bps, loss_ratio=" << stat.loss_ratio);

    // The unsigned difference wraps for newer messages. With 20000 stored, 20040 gives 4294967256
    // and is taken; 15000 gives 5000 and is dropped, as is a duplicate with 0. A sum 10000 ms or
    // more behind is taken again, so a sender whose clock jumped back is not shut out.
    if (static_cast<uint32_t>(m_ulPrevReportTimestamp - sent) > kOlderFeedbackWindowMs) {
        m_ulPrevReportTimestamp = sent;
        m_pEngine->UpdateNetStat(mediaSsrc, stat);
    } else {
        MVX_INFO_TRACE("[RTCP] This GCCFB message is an older message, drop it!");
    }
    return 0;
}

// Sources and FCI are read before the format is looked at, so a packet too short for them gives -1
// whatever its format. An unknown format is traced and returns 0.
long CMvxClientRtcpController::OnPayloadFeedback(unsigned char* data, int len)
{
    FeedbackView fb;
    if (!ReadFeedback("PSFB", data, len, fb))
        return -1;
    unsigned char fmt = m_pRtcpStack->GetPSFBSubType(data, len);
    MVX_INFO_TRACE("[RTCP]Received a RTCP PSFB packet, from " << fb.sender << " to " << fb.media);
    switch (fmt) {
    case RTCP_PSFB_FMT_PLI:
        MVX_INFO_TRACE("[RTCP]Receive a Picture Loss Indication (PLI) Message from " << fb.sender);
        // The engine is given the media source, the stream the loss is about, not the sender of
        // the message.
        m_pEngine->KeyFrameLostIndication(fb.media);
        return 0;
    case RTCP_PSFB_FMT_AFB:
        return OnApplicationFeedback(fb.fci, fb.fciLen, fb.media);
    default:
        MVX_WARNING_TRACE("[RTCP]received a unexpected message, sub_type=" << fmt);
        return 0;
    }
}

// Decodes an LTR message into the member struct of its kind and lends that to the engine. A
// negative fciLen becomes a huge size_t and fails the size check.
long CMvxClientRtcpController::OnApplicationFeedback(unsigned char* fci, int fciLen, uint32_t mediaSsrc)
{
    // The FCI's size tells the two LTR messages apart.
    size_t fci_len = static_cast<size_t>(fciLen);
    MVX_ASSERTE_RETURN(fci_len == sizeof(LTR_Marking_Feedback_s) || fci_len == sizeof(LTR_Recover_Request_s),
                       MVX_E_FAIL);
    // 12 bytes are a marking feedback, 16 a recovery request. The check above uses the struct
    // sizes and this branch FCI_SIZE, so the two must stay equal, and the two messages must keep
    // different sizes.
    if (fci_len == CMvxFBMsgLTRMark::FCI_SIZE) {
        MVX_ASSERTE_RETURN(m_pLTR_Marking_Feedback, MVX_E_OUTOFMEMORY);
        CMvxFBMsgLTRMark mark;
        mark.Decode(fci, CMvxFBMsgLTRMark::FCI_SIZE);
        m_pLTR_Marking_Feedback->nFeedback_type = mark.GetFeedback_type();
        m_pLTR_Marking_Feedback->nIDR_pic_id = mark.GetIDR_pic_id();
        m_pLTR_Marking_Feedback->nLTR_frame_num = mark.GetnLTR_frame_num();
        // The struct is refilled by the next message of this kind, so its values hold only until
        // then.
        m_pEngine->LTRMarkingFeedbackIndication(mediaSsrc, m_pLTR_Marking_Feedback);
    } else {
        MVX_ASSERTE_RETURN(m_pLTR_Recover_Request, MVX_E_OUTOFMEMORY);
        CMvxFBMsgLTRRequest request;
        request.Decode(fci, CMvxFBMsgLTRRequest::FCI_SIZE);
        m_pLTR_Recover_Request->nFeedback_type = request.GetFeedback_type();
        m_pLTR_Recover_Request->nIDR_pic_id = request.GetIDR_pic_id();
        m_pLTR_Recover_Request->nLast_correct_frame_num = request.GetLast_correct_frame_num();
        m_pLTR_Recover_Request->nCurrent_frame_num = request.GetCurrent_frame_num();
        m_pEngine->LTRRecoveryRequestIndication(mediaSsrc, m_pLTR_Recover_Request);
    }
    return 0;
}

// Sending -----------------------------------------------------------------------------

int32_t CMvxClientRtcpController::SendPacket(unsigned char* packet, int len, int32_t& sent)
{
    IMvxTransportSink* pTransport = m_pEngine->GetRtcpTransportSink();
    MVX_ASSERTE_RETURN(pTransport, MVX_E_POINTER);
    // The transport's own result goes to sent. MVX_S_OK from this method therefore only means that
    // a transport was there to take the packet.
    sent = pTransport->SendRtcpPacket(packet, len, true);
    return MVX_S_OK;
}

// Uses m_pRtcpStack and m_pEngine unchecked; callers must have tested both.
int32_t CMvxClientRtcpController::SendPayloadFeedback(const char* who, int iUserID, int iSrcID, unsigned char fmt,
                                                      void* fci, int fciLen, int32_t& sent)
{
    unsigned char packet[kFeedbackBufferSize];
    // Goes in as the buffer's capacity and comes back as the packet's length, which SendPacket
    // then uses.
    int len = sizeof(packet);
    int lret = m_pRtcpStack->CreatePSFBPacket(static_cast<unsigned int>(iUserID), static_cast<unsigned int>(iSrcID),
                                              fmt, static_cast<unsigned char*>(fci), fciLen, packet, len);
    if (lret != 0) {
        MVX_ERROR_TRACE("CMvxClientRtcpController::" << who << ",CreatePSFBPacket failed,lret=" << lret
                                                         << ",iSrcID=" << iSrcID);
        return lret;
    }
    return SendPacket(packet, len, sent);
}

int32_t CMvxClientRtcpController::RequestKeyFrame(int iUserID, int iSrcID)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    MVX_INFO_TRACE("Request key frame,iUserID=" << iUserID << ",iSrcID=" << iSrcID);
    int32_t sent = 0;
    // A PLI carries no FCI, hence the null pointer and length 0.
    int32_t lret = SendPayloadFeedback("RequestKeyFrame", iUserID, iSrcID, RTCP_PSFB_FMT_PLI, nullptr, 0, sent);
    // Once the packet was handed over, the caller gets the transport's result, unlike with the
    // LTR, SDES and BYE operations, which drop it.
    return lret != MVX_S_OK ? lret : sent;
}

int32_t CMvxClientRtcpController::RequestLTRrecovery(int iUserID, int iSrcID, void* sLTR_Recover_Request)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(sLTR_Recover_Request, MVX_E_POINTER);
    int32_t sent = 0;
    // The caller's bytes go into the packet as they are, so the buffer must hold all FCI_SIZE
    // bytes, already encoded.
    return SendPayloadFeedback("RequestLTRrecovery", iUserID, iSrcID, RTCP_PSFB_FMT_AFB, sLTR_Recover_Request,
                               CMvxFBMsgLTRRequest::FCI_SIZE, sent);
}

int32_t CMvxClientRtcpController::LTRMarkingFeedback(int iUserID, int iSrcID, void* sLTR_Marking_Feedback)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(sLTR_Marking_Feedback, MVX_E_POINTER);
    int32_t sent = 0;
    // Shares the application format with the recovery request; the receiver tells them apart by
    // FCI length, so exactly this size must be sent.
    return SendPayloadFeedback("LTRMarkingFeedback", iUserID, iSrcID, RTCP_PSFB_FMT_AFB, sLTR_Marking_Feedback,
                               CMvxFBMsgLTRMark::FCI_SIZE, sent);
}

// User "bob" with id 7 gives "user_name=bob@ssrc_id=7:media_type=VIDEO_CAMERA". The fixed parts
// take 43 bytes and the id up to 10, so a name of up to 202 bytes always fits; with a longer one
// the cut falls on the end of the text, the media type first.
int32_t CMvxClientRtcpController::SendSdesPacket(uint32_t ulUserID, char* pszUser, int iUserLen)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(pszUser, MVX_E_POINTER);
    // The name ends at its zero, and never past a length the caller gave.
    size_t userLen = iUserLen > 0 ? strnlen(pszUser, static_cast<size_t>(iUserLen)) : strlen(pszUser);
    // A 32-bit id has at most ten digits, so it fits with its zero.
    char id[16];
    snprintf(id, sizeof(id), "%u", ulUserID);
    std::string cname = "user_name=";
    cname.append(pszUser, userLen);
    cname += "@ssrc_id=";
    cname += id;
    cname += ":media_type=VIDEO_CAMERA";
    // One SDES item holds 255 bytes of text; a longer name is cut.
    cname.resize(std::min(cname.size(), kMaxSdesText));

    SdesItem item = {};
    item.ssrc = ulUserID;
    item.type = kSdesCname;
    // The cast to 8 bits loses nothing only because the text was cut to 255 bytes before.
    item.length = static_cast<uint8_t>(cname.size());
    // Copies no terminating zero; the length field alone marks the end.
    memcpy(item.data, cname.data(), cname.size());
    unsigned char packet[kReportBufferSize];
    int len = sizeof(packet);
    // One item of at most 255 bytes of text always fits the buffer.
    if (m_pRtcpStack->CreateSdesPacket(&item, 1, packet, len) != 0)
        return -1;
    int32_t sent = 0;
    return SendPacket(packet, len, sent);
}

// A failed build returns -1, and the stack's own code appears only in the trace. The transport's
// result is dropped.
int32_t CMvxClientRtcpController::SendByePacket(uint32_t ulUserID)
{
    MVX_ASSERTE_RETURN(m_pRtcpStack, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    unsigned int source = ulUserID;
    unsigned char packet[kReportBufferSize];
    int len = sizeof(packet);
    int lret = m_pRtcpStack->CreateByePacket(&source, 1, packet, len);
    if (lret != 0) {
        MVX_WARNING_TRACE("create bye packet failed,lret=" << lret);
        return -1;
    }
    int32_t sent = 0;
    return SendPacket(packet, len, sent);
}
