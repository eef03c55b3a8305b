// Fuzzes the module base's sample-type change and resampling: the data
// picks a block's format, fill and read position, then runs operations of
// a kind, a length in ms and a rate (type changes either way, ResampleEx to
// the module's rate, Resample between any two rates). Results and block
// positions are checked after every step.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/aqe/BaseModule.h"

namespace {

const uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};

class CFuzzModule : public CBaseModule
{
public:
    using CBaseModule::OnInputData;
};

// Reads past the end give 0 instead of failing, so an input of any length, even an empty one,
// decodes to a full setup.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool More() const { return pos < size; }
    uint32_t Byte() { return pos < size ? data[pos++] : 0; }
    uint32_t Word() { return Byte() << 8 | Byte(); }
    uint32_t Rate()
    {
        // Bytes 0 to 249 pick from the table, each entry equally often: 13 gives index 3, 16000
        // Hz. The other six take a further word and give 1 to 262141 Hz in steps of 4, mostly
        // rates outside the table.
        const uint32_t r = Byte();
        return r < 250 ? kRates[r % 10] : 1 + Word() * 4;
    }
};

void Check(bool ok)
{
    // A trap, unlike assert, also stops the run in builds with NDEBUG.
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size, 0};
    CCmComAutoPtr<CBaseModule> holder(new CFuzzModule());
    CBaseModule* m = holder.Get();
    CAeComAutoPtr<CTrvAeMediaBlock> block(new CTrvAeMediaBlock(12000));
    const bool isFloat = in.Byte() & 1;
    const uint16_t width = isFloat ? 4 : 2;
    const uint32_t rate = in.Rate();
    CBaseModule::SetWaveFormat(block->GetWaveFormat(), 20, 1, 1, rate, rate * width, width, width * 8);
    block->GetProperty()->dataType = isFloat ? AE_FLOAT_32_TYPE : AE_SHORT_16_TYPE;
    // At most the block's 12000 bytes. Odd values are kept, so the data may end in the middle of a
    // sample.
    const uint32_t fill = in.Word() % 12001;
    // Repeats the rest of the input as sample bytes without moving the reader, so the same bytes
    // also drive the steps below. With nothing left it counts upwards, which also avoids a modulo
    // by zero.
    for (uint32_t i = 0; i < fill; i++)
        block->GetWritePtr()[i] = (BYTE)(in.pos < size ? data[in.pos + i % (size - in.pos)] : i);
    block->AdvanceWritePtr(fill);
    block->AdvanceReadPtr(in.Word() % (fill + 1));

    // The block carries over from step to step, so later operations meet the type and positions
    // earlier ones left.
    for (int step = 0; step < 32 && in.More(); step++) {
        const uint32_t kind = in.Byte() % 4;
        const int lenMs = (int)(in.Byte() % 40);
        const DWORD readBefore = (DWORD)(block->GetReadPtr() - block->GetBeginePtr());
        const DWORD writeBefore = (DWORD)(block->GetWritePtr() - block->GetBeginePtr());
        const TRVAE_DATA_TYPE typeBefore = block->GetProperty()->dataType;
        if (kind == 0 || kind == 1) {
            const TRVAE_DATA_TYPE to = kind == 0 ? AE_FLOAT_32_TYPE : AE_SHORT_16_TYPE;
            const AeResult rv = m->ChangeDataType(block.Get(), to);
            if (rv != 0) {
                // Refused: nothing changed.
                Check(block->GetProperty()->dataType == typeBefore);
                Check((DWORD)(block->GetWritePtr() - block->GetBeginePtr()) == writeBefore);
            } else if (typeBefore != to) {
                const DWORD write = (DWORD)(block->GetWritePtr() - block->GetBeginePtr());
                const DWORD read = (DWORD)(block->GetReadPtr() - block->GetBeginePtr());
                if (to == AE_FLOAT_32_TYPE) {
                    // Two-byte samples become four-byte ones and an odd last byte is dropped: a
                    // write offset of 641 becomes 2 * 640 = 1280.
                    Check(write == 2 * (writeBefore & ~1u) && read == 2 * (readBefore & ~1u));
                    Check(block->GetWaveFormat()->nBlockAlign == 4);
                } else {
                    // Dividing first drops a partial float: 1283 / 4 * 2 is 640.
                    Check(write == writeBefore / 4 * 2 && read == readBefore / 4 * 2);
                    Check(block->GetWaveFormat()->nBlockAlign == 2);
                }
            }
        } else {
            int32_t moduleRate = (int32_t)in.Rate();
            m->SetPara(SAMPLERATE, &moduleRate);
            CAeComAutoPtr<CTrvAeMediaBlock> dst(new CTrvAeMediaBlock(12000));
            // The destination starts anywhere from empty to full, so a call may find too little
            // room for its output.
            dst->AdvanceWritePtr(in.Word() % 12001);
            const DWORD dstBefore = dst->GetLeftLength();
            const DWORD leftBefore = block->GetLeftLength();
            AeResult rv;
            if (kind == 2)
                rv = m->ResampleEx(block.Get(), dst.Get(), lenMs);
            else
                rv = m->Resample(block.Get(), (int)in.Rate(), dst.Get(), moduleRate, lenMs);
            if (!AQE_VALID_LEN(lenMs))
                Check(rv != 0);
            if (rv == 0) {
                // Success has to mean progress on both sides: some input consumed and some output
                // appended.
                Check(block->GetLeftLength() < leftBefore);
                Check(dst->GetLeftLength() > dstBefore);
            } else if (rv == AQE_ERROR_LENGTH || rv == AQE_ERROR_NULL_ARG) {
                // These two errors must leave the source unread. Other errors are not held to
                // that.
                Check(block->GetLeftLength() == leftBefore);
            }
            Check(dst->GetWritePtr() <= dst->GetBeginePtr() + 12000);
        }
        Check(block->GetReadPtr() <= block->GetWritePtr());
        Check(block->GetWritePtr() <= block->GetBeginePtr() + 12000);
    }
    return 0;
}
