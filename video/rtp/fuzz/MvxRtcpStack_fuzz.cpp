// Feeds arbitrary bytes to the RTCP parser as a compound packet; every single
// packet handed on is read with every getter.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/rtp/MvxRtcpStack.h"

namespace {

class ReadingSink : public IMvxRTCPStackSink
{
public:
    explicit ReadingSink(IMvxRTCPStack* stack) : m_stack(stack) {}

    long OnReceivedSingleRtcpData(unsigned char* data, int len) override
    {
        // A copy of exactly the packet's length, so any read past it shows.
        std::vector<unsigned char> packet(data, data + len);
        unsigned char* buf = packet.data();
        volatile unsigned int sink = 0;
        sink += m_stack->GetRtcpPacketType(buf, len) + m_stack->GetRtcpPacketSsrc(buf, len);
        _ReportBlock blocks[31];
        int count = m_stack->GetReportBlockCount(buf, len);
        m_stack->GetReportBlock(buf, len, blocks, count);
        _SenderInfo info;
        m_stack->GetReportSenderInfo(buf, len, &info);
        unsigned char* ptr = nullptr;
        int ptrLen = 0;
        if (m_stack->GetReportExtension(buf, len, ptr, ptrLen) == 0 && ptrLen > 0)
            sink += ptr[ptrLen - 1];
        static _SdesItem items[31];
        count = m_stack->GetSdesItemCount(buf, len);
        m_stack->GetSdesItem(buf, len, items, count);
        unsigned int ssrcs[31];
        count = m_stack->GetByeSsrcCount(buf, len);
        m_stack->GetByeSsrc(buf, len, ssrcs, count);
        unsigned char name[4];
        m_stack->GetAppName(buf, len, name);
        sink += m_stack->GetAppSubType(buf, len);
        if (m_stack->GetAppData(buf, len, ptr, ptrLen) == 0 && ptrLen > 0)
            sink += ptr[ptrLen - 1];
        sink += m_stack->GetRTPFBSubType(buf, len) + m_stack->GetPSFBSubType(buf, len);
        unsigned int sender = 0, media = 0;
        m_stack->GetFBSsrc(buf, len, sender, media);
        if (m_stack->GetFBFCIData(buf, len, ptr, ptrLen) == 0 && ptrLen > 0)
            sink += ptr[ptrLen - 1];
        return 0;
    }

private:
    IMvxRTCPStack* m_stack;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IMvxRTCPStack* stack = nullptr;
    CreateMvxRTCPStack(&stack);
    std::vector<unsigned char> bytes(data, data + size);
    ReadingSink sink(stack);
    stack->InputReceivedRtcpData(&sink, bytes.data(), static_cast<int>(size));
    // The getters on the whole input as one packet, too.
    sink.OnReceivedSingleRtcpData(bytes.data(), static_cast<int>(size));
    DestroyMvxRTCPStack(stack);
    return 0;
}
