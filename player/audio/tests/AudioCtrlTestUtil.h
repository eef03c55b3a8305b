// Shared by the control object's tests: a recording engine and framework,
// a control object on the kit double with the test's tick and the
// directory of the neighbour doubles, and the engine's records as bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/audio/AudioCtrl.h"
#include "player/audio/tests/GIPSKitDouble.h"
#include "player/audio/tests/PseRecordBytes.h"
#include "player/engine/rvn_pse_pdu.h"

namespace audio_ctrl_test {

// What the engine received from the module.
struct Request
{
    uint32_t id, session, start, end, code;
    std::vector<ReqFileInfo> files;  // decoded from the request's bytes
    bool empty;
};

class FakeEngine : public IRVNCCPSECtl
{
public:
    int32_t OnDataRequest(uint32_t id, uint32_t session, uint32_t start, uint32_t end, uint32_t code, uint32_t len,
                          const uint8_t* data) override
    {
        Request r{id, session, start, end, code, {}, len == 0 || !data};
        if (!r.empty) {
            CRequestPSERawPDU pdu;
            TRVMemoryInputStream in(data, len);
            TRVDataStream ds(in);
            if (pdu.SerializeFrom(ds))
                r.files.assign(pdu.GetFileInfo(), pdu.GetFileInfo() + pdu.GetFileCount());
        }
        requests.push_back(r);
        return 0;
    }
    uint32_t OnPlayReady(uint32_t session) override
    {
        ready.push_back(session);
        return 1;
    }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 0; }
    void SetTeleParam(uint32_t n, TelephoneFileInfo* info) override { tele.assign(info, info + n); }
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}

    std::vector<Request> requests;
    std::vector<uint32_t> ready;
    std::vector<TelephoneFileInfo> tele;
};

class FakeFramework : public IRVNPlayCCSink
{
public:
    RVNBOOL NotifyInfo(uint32_t n, const tagCCNotifyInfo* info) override
    {
        for (uint32_t i = 0; i < n; ++i)
            notices.push_back(info[i]);
        return 1;
    }
    std::vector<tagCCNotifyInfo> notices;
};

// The kit double, the test tick and the neighbour doubles' directory.
inline CAudioCtrlEnv TestEnv()
{
    static const TrvAudioGIPSKit kit = kit_double::Binding();
    CAudioCtrlEnv env;
    env.pKit = &kit;
    env.pfnTickCount = []() { return kit_double::Tick().load(); };
    env.pchLibraryDir = AUDIO_DOUBLES_DIR;
    return env;
}

// A control object on a fresh kit double, wired to a fake engine and
// framework.
struct Fixture
{
    Fixture() : ctrl((kit_double::Current() = &kit, nullptr), TestEnv()) { ctrl.SetSink(&engine, &framework); }
    ~Fixture() { kit_double::Current() = nullptr; }

    kit_double::Kit kit;
    FakeEngine engine;
    FakeFramework framework;
    CAudioCtrl ctrl;
};

inline std::string RawPDU(uint32_t session, uint32_t ts, uint16_t flag, const std::string& data)
{
    CPSESendRawPDU pdu;
    pdu.SetRawInfo(session, ts, flag);
    pdu.SetDataInfo(data.data(), static_cast<uint32_t>(data.size()));
    return PseRecordBytes(pdu);
}

inline uint32_t Deliver(CAudioCtrl& ctrl, uint32_t session, uint32_t ctl, uint32_t type, const std::string& bytes)
{
    return ctrl.OnDataIndication(session, ctl, type, static_cast<uint32_t>(bytes.size()),
                                 reinterpret_cast<const uint8_t*>(bytes.data()));
}

// The queued packets of a channel, front first, whether or not the queue
// has reached its fill (its gate is kept).
inline std::vector<std::string> Queued(CAudioCtrl& ctrl, int channel)
{
    std::vector<std::string> out;
    CTrvAudioQueue* q = ctrl.GetAudioQueue(channel);
    if (!q)
        return out;
    const int gate = q->IsMinCount();
    q->SetMinCount(q->GetMinCount(), 0);
    for (AUDIO_DATA* n = q->GetFirst(); n; n = q->GetNext(n))
        out.emplace_back(reinterpret_cast<const char*>(n->pData), n->dwLength);
    q->SetMinCount(q->GetMinCount(), gate);
    return out;
}

inline uint32_t BE32(const std::string& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}
inline uint16_t BE16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}

}  // namespace audio_ctrl_test
