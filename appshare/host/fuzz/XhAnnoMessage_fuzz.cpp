// The annotation helper's messages as the link reads them: any bytes cut
// into messages by their length fields and handed to the presenter's link,
// over a session that checks what reaches it.
#include "appshare/protocol/stream/XhStream.h"
#include "appshare/host/XhAnno.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace appshare;

class FuzzSession : public CXAsSession, public IXhAnnoPresenter {
public:
    FuzzSession() : CXAsSession(this, XmDesktopSharingSession, 0) {}
    void ChangeViewWindowTitle(char*) override {}
    void HandleJavaClearCache() override {}
    int Enroll(const char*, const char*, uint32_t, uint32_t, uint32_t) override { return 0; }
    void HilightAnnotation(unsigned long, void* pen, unsigned short n, void* points) override
    {
        // Every point handed on lies inside what was read.
        if (!pen || (n && !points))
            std::abort();
        const auto* p = static_cast<const XASPoint*>(points);
        int sum = 0;
        for (unsigned i = 0; i < n; ++i)
            sum += p[i].x + p[i].y;
        m_sum += sum;
    }
    void GrabKeyboardOfFocusWindow(int) override {}
    void OnAnnoPopupMenu() override {}
    int m_sum = 0;
};

class Feed : public IXhPacketSink {
public:
    explicit Feed(CXhAnnoContainer& c) : m_c(c) {}
    int OnPacket(const uint8_t* p, uint32_t n) override { return m_c.XcHandleXRelayPdu(p, n, 0); }

private:
    CXhAnnoContainer& m_c;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSession session;
    CXhAnnoContainer container(&session);
    container.SetPresenter(1);
    Feed feed(container);
    CXhPacketCutter cutter(4096);
    // In two pieces, as a socket may deliver them.
    const size_t half = size / 2;
    if (!cutter.Append(data, int32_t(half)) || cutter.Pack(&feed) < 0)
        return 0;
    if (cutter.Append(data + half, int32_t(size - half)))
        cutter.Pack(&feed);
    return 0;
}
