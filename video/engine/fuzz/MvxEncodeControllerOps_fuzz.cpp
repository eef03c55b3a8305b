// Sequences of operations on one encode controller with hostile values:
// subscription lists with any counts and sizes, enumeration values outside
// their ranges, bandwidths, FEC shares, filter reports and packets, on an
// injected clock. Each step is one operation byte and its arguments.
#include <vector>

#include "video/engine/MvxEncodeControllerImp.h"
#include "video/engine/tests/MvxEncodeControllerTestPeer.h"
#include "video/platform/fuzz/MvxFuzzInput.h"

namespace {

// The clock is a plain function without a context argument, so its time has to live in a global.
uint32_t g_nNowMs = 0;
uint32_t FuzzClock()
{
    return g_nNowMs;
}

void SetSubscriptions(CMvxEncodeController& c, CMvxFuzzInput& in)
{
    // The claimed count is read before the entries and may be anything, including negative.
    const int32_t nCount = in.I32();
    std::vector<MvxVideoSubscription> subs;
    // An entry takes five four-byte fields. A claim of 1000 with 60 bytes left builds 3 entries,
    // so the count cannot force a huge allocation.
    const size_t nAvailable = in.Left() / 20;
    const size_t nWanted = nCount > 0 ? std::min<size_t>(static_cast<size_t>(nCount), nAvailable) : 0;
    for (size_t i = 0; i < nWanted; ++i) {
        MvxVideoSubscription s;
        // The value is cast unchecked, so the controller also sees codec types outside the
        // enumeration.
        s.codec_type = static_cast<MvxVideoCodecType>(in.I32());
        s.width = in.I32();
        s.height = in.I32();
        s.frame_rate = in.F32();
        s.adaptation_mode = in.I32();
        subs.push_back(s);
    }
    // The list always holds as many entries as a positive count claims.
    const int nSubNum = nCount > 0 ? static_cast<int>(subs.size()) : nCount;
    // Zero and negative counts arrive with a null list, and so does a positive count when fewer
    // than 20 bytes are left.
    c.SetSubscription(nSubNum, subs.empty() ? nullptr : subs.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new controller for every input keeps one run's state out of the next, so a failing input
    // can be replayed alone.
    auto* c = static_cast<CMvxEncodeController*>(CreateEncodeController(EncodeController_V10));
    if (!c)
        return 0;
    // The global outlives a run, so it is set back before the controller can read it.
    g_nNowMs = 1000;
    CMvxEncodeControllerTestPeer::SetClock(*c, FuzzClock);
    CMvxFuzzInput in(data, size);
    while (in.Left() > 0) {
        // Taking the operation byte shortens the input on every pass, which ends the loop. The
        // remainder picks the step: 0x12 gives 2, and 15 falls to the default.
        switch (in.U8() % 16) {
        case 0: SetSubscriptions(*c, in); break;
        case 1: c->SetStaticPerformanceProfile(static_cast<MvxPerformanceProfileType>(in.I32())); break;
        case 2: c->SetMeetingVideoQuality(static_cast<MvxMeetingVideoQualityType>(in.I32())); break;
        case 3: c->SetHDVideoFlag(in.I32()); break;
        case 4: c->SetP2Pmode(in.U8() & 1); break;
        case 5: c->SetPerformanceStatus(in.I32()); break;
        case 6: {
            TUpLinkNetStat stat = {};
            stat.dwEvaluateBandwidth = in.U32();
            stat.nCongestStatus = in.U32();
            c->UpdateUpLinkStat(&stat, in.I32());
            break;
        }
        case 7: {
            // Two reads inside one call could happen in either order, so locals fix which bytes
            // become which argument.
            const float f = in.F32();
            const uint8_t flags = in.U8();
            c->SetFecRedunancy(f, flags & 1, flags & 2);
            break;
        }
        case 8: {
            MvxPaddingStat pad;
            pad.bPaddingFlag = in.U8() & 1;
            pad.cPaddingType = static_cast<MvxPaddingType>(in.I32());
            pad.dwTargetBandwidth = in.U32();
            c->SetPaddingStat(&pad);
            break;
        }
        case 9: {
            // The source id runs from -1 to 2: a byte of 4 gives -1 and 7 gives 2.
            const int32_t nSrcID = static_cast<int32_t>(in.U8() % 4) - 1;
            CMvxFilterInfo info;
            info.timestamp = g_nNowMs;
            info.BaseLostFlag = in.U8() % 3;
            info.inputBytes = in.U32();
            info.outputBytes = in.U32();
            info.estimatedBannwidth = in.U32();
            info.dataLossRate = in.U32();
            c->UpdateFilterInfo(nSrcID, &info);
            break;
        }
        case 10: {
            const auto type = static_cast<MvxFilterType>(in.U8() % 4);
            // Only the low 16 bits count and they are taken as signed, so 0xFFFF becomes a length
            // of -1.
            const int nLen = static_cast<int16_t>(in.U32());
            const uint8_t prio = in.U8();
            c->UpdateStat(g_nNowMs, type, nLen, prio, in.U8() & 1);
            break;
        }
        case 11: {
            MvxVideoFormat fmt = {};
            fmt.width = in.U32();
            fmt.height = in.U32();
            c->SetActualCaptureSize(fmt);
            break;
        }
        case 12: c->EnablePeriodicIntraCoding(in.U32()); break;
        case 13: {
            MvxVideoSourceInfoType info;
            info.nType = static_cast<MvxSourceType>(in.U8() % 5);
            // The sizes are narrowed the same way, so negative widths and heights occur too.
            info.nWidth = static_cast<int16_t>(in.U32());
            info.nHeight = static_cast<int16_t>(in.U32());
            info.nFrameRate = in.F32();
            c->SetSourceInfo(&info);
            break;
        }
        case 14: {
            // The queries can come at any point in the sequence, on whatever state the earlier
            // steps left.
            CMvxEncodeParam param;
            c->GetEncodeConfiguration(&param);
            uint32_t nMin = 0, nMax = 0;
            c->GetMinMaxLevelBitrate(nMin, nMax);
            bool b = false;
            c->IsReachMaxMode(b);
            c->IsReachMinMode(b);
            break;
        }
        // Time moves only here, by 0 to 65535 ms, so packets and filter reports between two such
        // steps share one timestamp.
        default: g_nNowMs += in.U32() & 0xFFFF; break;
        }
    }
    c->Release();
    return 0;
}
