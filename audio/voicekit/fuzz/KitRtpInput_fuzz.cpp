// Outside bytes as RTP packets into a playing kit channel, with pulls of the
// mix between them: the first byte picks the channel (one of two, or none).
#include <cstddef>
#include <cstdint>

#include "audio/voicekit/GIPSVoiceEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GIPSVoiceEngine* engine = [] {
        GIPSVoiceEngine* e = GIPSVoiceEngine::CreateWithoutDevice();
        GIPSVEBase* base = GIPSVEBase::GIPSVE_GetInterface(e);
        base->GIPSVE_Init(0, 0, 0, false, 1);
        for (int i = 0; i < 2; ++i)
            base->GIPSVE_StartPlayout(base->GIPSVE_CreateChannel());
        return e;
    }();
    static GIPSVENetwork* net = GIPSVENetwork::GetInterface(engine);
    static GIPSVEHardware* hw = GIPSVEHardware::GetInterface(engine);
    if (size == 0)
        return 0;
    const int ch = data[0] % 3;
    net->GIPSVE_ReceivedRTPPacket(ch == 2 ? 7 : ch, data + 1, static_cast<int>(size - 1));
    int16_t pcm[480];
    int n = 0;
    hw->GIPSVE_NeedMorePlayData(pcm, 16000, 0, 0, n);
    return 0;
}
