// Fuzzes the far-end buffer against a model queue of samples: the data is
// a series of operations (offer a block of 10, 20 or 30 ms with a level and
// flags, take 10, 20 or 30 ms whole or as a copy, switch keeping, clear).
// The model applies the admission rules and the 80 ms bound; every piece
// handed out must be the model's oldest samples, and the lengths must agree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>

#include "audio/aqe/Buffer_Module.h"

namespace {

void CheckBuffer(bool ok)
{
    if (!ok)
        __builtin_trap();
}

const int kSamplesPerMs = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCmComAutoPtr<CBaseModule> holder(new CBuffer_Module(POST_PROC_BEFORE_AEC));
    CBuffer_Module* buf = static_cast<CBuffer_Module*>(holder.Get());
    buf->Start();
    std::deque<int16_t> model;
    bool keep = true;
    int16_t counter = 0;

    for (size_t pos = 0; pos + 2 <= size; pos += 2) {
        const uint8_t op = data[pos];
        const uint8_t arg = data[pos + 1];
        const int lenMs = 10 * (1 + arg % 3);
        const int queued = (int)model.size() / kSamplesPerMs;
        switch (op % 5) {
        case 0:
        case 1: {
            const float energy = -100.0f * (float)(arg >> 2);  // 0 to -63 dB
            const BOOL vad = op & 0x20 ? 1 : 0;
            const BOOL zero = op & 0x40 ? 1 : 0;
            CAeComAutoPtr<CTrvAeMediaBlock> b(new CTrvAeMediaBlock(12000));
            CBaseModule::SetWaveFormat(b->GetWaveFormat(), 20, 1, 1, 16000, 32000, 2, 16);
            b->GetProperty()->dataType = AE_SHORT_16_TYPE;
            b->GetProperty()->dwEnerge = energy;
            b->GetProperty()->bVAD = vad;
            b->GetProperty()->bZero = zero;
            std::deque<int16_t> samples;
            int16_t* p = reinterpret_cast<int16_t*>(b->GetWritePtr());
            for (int i = 0; i < lenMs * kSamplesPerMs; i++) {
                p[i] = counter++;
                samples.push_back(p[i]);
            }
            b->AdvanceWritePtr(lenMs * kSamplesPerMs * 2);
            CheckBuffer(buf->OnInputData(b.Get(), lenMs) == 0);
            const float db = energy / 100;
            const bool drop = (queued >= 60 && (!vad || zero || db <= -45)) ||
                              (queued < 60 && queued >= 50 && db <= -65);
            if (!drop && keep) {
                model.insert(model.end(), samples.begin(), samples.end());
                while ((int)model.size() > 80 * kSamplesPerMs)
                    model.erase(model.begin(), model.begin() + 10 * kSamplesPerMs);
            }
            break;
        }
        case 2:
        case 3: {
            CAeComAutoPtr<CTrvAeMediaBlock> out;
            const bool copy = op % 5 == 3;
            const AeResult rv = copy ? buf->TakeData(out, lenMs) : buf->GetData(out, lenMs);
            if (queued < lenMs) {
                CheckBuffer(rv != 0 && !out.Get());
                break;
            }
            CheckBuffer(rv == 0 && out.Get());
            const DWORD bytes = (DWORD)lenMs * kSamplesPerMs * 2;
            CheckBuffer(out->GetLeftLength() >= bytes);
            const int16_t* p = reinterpret_cast<const int16_t*>(out->GetReadPtr());
            for (int i = 0; i < lenMs * kSamplesPerMs; i++)
                CheckBuffer(p[i] == model[(size_t)i]);
            model.erase(model.begin(), model.begin() + lenMs * kSamplesPerMs);
            // A block handed out whole stays queued: consume what was asked.
            if (!copy && out->GetLeftLength() > bytes)
                out->AdvanceReadPtr(bytes);
            break;
        }
        default:
            if (arg & 1) {
                keep = arg & 2;
                CheckBuffer(buf->EnableSaveData(keep) == 1);
                if (!keep)
                    model.clear();
            } else {
                CheckBuffer(buf->Clear() == 0);
                model.clear();
            }
            break;
        }
        CheckBuffer(buf->GetBufferLen() == (int)model.size() / kSamplesPerMs);
    }
    return 0;
}
