// Recorded PDU streams through the viewer application as the module entry
// builds it, replaying: records {u8 sender (0 the recording, 1 the server
// id, 2 someone else), u16 length, the bytes}, each handed to
// RVN_OnDataIndication and followed by a pump whose requests the node
// controller answers with the record's bytes. After every record the output
// is unlocked, the answer is -1 or 0, and the active document exists.
#include "docshare/model/PDDocument.h"
#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/viewer/DvApp.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class AnsweringController : public C_IArmNodeController {
public:
    int32_t ApeRequestSharedData(ArmHandle, uint32_t dwID, IArmSharedDataSink* pSink) override
    {
        if (!pSink || m_answer.empty())
            return 0;
        OXMemHandle hMem = 0;
        if (OXMemoryAlloc(static_cast<DWORD>(m_answer.size()), &hMem) != OXMEM_OK)
            return 0;
        DWORD n = static_cast<DWORD>(m_answer.size());
        OXMemoryWrite(hMem, 0, m_answer.data(), &n);
        pSink->SharedDataReceived(0, dwID, hMem, 0);
        OXMemoryRelease(hMem);
        return 0;
    }
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t) override { return 0; }
    std::vector<uint8_t> m_answer;
};

class ReplaySink : public IRVNPlaySink {
public:
    explicit ReplaySink(IArmNodeController& arm) : m_arm(arm) {}
    uint8_t AttachDocView(IRVNDocView& view) override
    {
        view.RVN_OnInitArm(&m_arm);
        return 1;
    }

private:
    IArmNodeController& m_arm;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kSenders[] = {DV_SENDER_RECORDING, DV_NO_SERVER_ID, 12};
    AnsweringController arm;
    ReplaySink sink(arm);
    CDvApp app(0);
    app.RVN2_Initialize(&sink);
    IRVNDocView& view = *app.GetDocView();
    size_t pos = 0;
    while (size - pos >= 3) {
        const uint32_t dwSender = kSenders[data[pos] % 3];
        size_t n = size_t(data[pos + 1]) | size_t(data[pos + 2]) << 8;
        pos += 3;
        if (n > size - pos)
            n = size - pos;
        std::vector<uint8_t> bytes(data + pos, data + pos + n);
        pos += n;
        const int nResult = view.RVN_OnDataIndication(0, bytes.empty() ? nullptr : bytes.data(), bytes.size(), dwSender);
        if (nResult != 0 && nResult != -1)
            abort();
        if (app.GetRemoteView()->GetOutputLockCount() != 0)
            abort();
        const uintptr_t nActive = view.RVN_GetActiveDocID();
        if (nActive != 0xFFFFFFFF && !view.RVN_IsDocExist(static_cast<DWORD>(nActive)))
            abort();
        arm.m_answer = bytes;
        app.GetRemoteLink()->Crack(0);
    }
    return 0;
}
