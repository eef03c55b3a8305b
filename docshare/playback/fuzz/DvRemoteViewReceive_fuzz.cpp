// Recorded or live PDU streams through the remote view's receive entry: the
// first byte picks the sender (the recording, the presenter, someone else),
// the rest is cut into PDUs by the receive framing and each is handed over
// whole, cut short by one byte, and from its header on. The view's output is
// unlocked again after every PDU.
#include "docshare/model/PDDocument.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/PDPduFrames.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/model/DvSessionCtrlContext.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class FuzzView : public CDvRemoteViewImpl {
public:
    explicit FuzzView(CDvApp& app) : CDvRemoteViewImpl(app) {}
    bool RequestDocDataFirst(DWORD, uint16_t) override { return true; }
    int RVN2OnNewDocument(CPDDocument*, uint8_t) override { return 0; }
    int RVN2OnNewPage(CPDDocument*, uint32_t, uint8_t) override { return 0; }
    void OnNewDocument(DWORD) override {}
};

void Feed(FuzzView& view, const uint8_t* p, uint32_t n, uint32_t dwSender)
{
    view.DataIndication(0, p, n, dwSender);
    if (view.GetOutputLockCount() != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const uint32_t kSenders[] = {DV_SENDER_RECORDING, 77, 12};
    const uint32_t dwSender = kSenders[data[0] % 3];
    std::vector<uint8_t> bytes(data + 1, data + size);

    CDvApp app{0};
    CPDDocument doc(&app);
    doc.EnableDoc(1);
    FuzzView view(app);
    view.AddDoc(&doc);
    view.SetMasterDoc(&doc);
    view.SetUserId(5);
    view.AddUser(nullptr);
    auto pUser = std::make_unique<CDvWinUser>();
    pUser->SetUserID(77);
    view.AddUser(std::move(pUser));

    CPDPduFrames frames(bytes.data(), uint32_t(bytes.size()));
    tagPDPduFrame f;
    while (frames.Next(f)) {
        const uint8_t* p = bytes.data() + f.nStart;
        const uint32_t n = f.nEnd > f.nStart ? f.nEnd - f.nStart : uint32_t(bytes.size()) - f.nStart;
        Feed(view, p, n, dwSender);
        if (n > 1)
            Feed(view, p, n - 1, dwSender);
    }
    Feed(view, bytes.data(), uint32_t(bytes.size()), dwSender);
    view.RemoveDoc(&doc);
    CDvSessionCtrlContext::SetCanDo(0, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 1);
    return 0;
}
