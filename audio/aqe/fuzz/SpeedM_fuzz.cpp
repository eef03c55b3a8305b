// Fuzzes the play-speed object with a run of operations, each an opcode byte
// and three argument bytes: Process and PLC_Mix with lengths up to 2500
// samples, speeds from a table (NaN, infinities, slow, fast) and voice flags,
// reads, concealment, resets, rate changes and region sizes. Results and
// reported lengths are checked against their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "audio/aqe/SpeedM.h"

namespace {

const float kSpeeds[] = {1.0f, 1.05f, 1.1f, 1.2f, 1.5f, 2.0f, 0.9f, 0.6f, 0.49f, 0.48f, 0.3f, -1.0f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
const int kResetRates[] = {16000, 8000, 48000, 44100, 32000, 7999, 0, 96001};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ISpeedM* s = CreateISpeedMInst(16000);
    if (!s)
        __builtin_trap();
    int rate = 16000;
    uint32_t seed = 1;
    for (size_t pos = 0; pos + 4 <= size; pos += 4) {
        const uint8_t op = data[pos];
        const int len = (data[pos + 1] << 8 | data[pos + 2]) % 2501;
        const uint8_t arg = data[pos + 3];
        // Exact-size input: a voiced-sounding tone with some noise.
        std::vector<short> in(len);
        for (int i = 0; i < len; i++) {
            seed = seed * 1103515245u + 12345u;
            in[i] = (short)(8000.0 * std::sin(i * 0.0785) + (int)(seed >> 22) - 512);
        }
        switch (op % 8) {
        case 0:
        case 1:
        case 2: {
            const int r = s->Process(in.data(), len, kSpeeds[arg % 14], arg / 14 % 3);
            if (r < 0 || r > 3)
                __builtin_trap();
            break;
        }
        case 3: {
            const int ms = arg % 70;
            std::vector<short> out((size_t)rate * ms / 1000);
            const int n = s->GetData(out.data(), ms);
            if (n < 0 || n > (int)out.size())
                __builtin_trap();
            break;
        }
        case 4:
            if (s->PLC(arg % 120) < 0)
                __builtin_trap();
            break;
        case 5: {
            const int r = s->PLC_Mix(in.data(), len, arg & 1, (arg >> 1) % 3);
            if (r != 0 && r != 1 && r != 3)
                __builtin_trap();
            break;
        }
        case 6:
            switch (arg % 6) {
            case 0: s->Reset(); break;
            case 1:
                if (s->ResetTSM(kResetRates[len % 8]) == 0)
                    rate = kResetRates[len % 8];
                break;
            case 2: s->SetInsideVAD(len & 1); break;
            case 3: s->SetInBufferLen(len * 4 - 2000); break;
            case 4: s->SetOutBufferLen(len * 4 - 2000); break;
            default: s->PLC_reset();
            }
            break;
        default:
            if (s->GetOutDataLen_Byte() < 0 || s->GetOutPLCLen() < 0)
                __builtin_trap();
            s->GetOutDataLen();
        }
    }
    DeleteISpeedMInst(s);
    return 0;
}
