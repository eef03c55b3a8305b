// Typed values and the shared record bodies of the animation engine, field
// by field in little-endian order.
#include "docshare/anim/PDAnimRecords.h"

#include "common/LittleEndian.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/object/PDArchive.h"

#include <cstring>

uint8_t PDVariantValueBytes(uint8_t vt)
{
    switch (vt) {
    case PD_VT_BOOL:
    case PD_VT_BYTE:
        return 1;
    case PD_VT_LONG:
    case PD_VT_FLOAT:
    case PD_VT_FORMULA:
    case PD_VT_STRING:
        return 4;
    case PD_VT_COLOR:
        return 3;
    case PD_VT_WORD:
        return 2;
    default:
        return 0;
    }
}

uint32_t sizeofPDVariant(const tagPDVariant& v)
{
    return 1u + PDVariantValueBytes(v.vt);
}

float GetFloatFromPDVariant(const tagPDVariant& v)
{
    switch (v.vt) {
    case PD_VT_BOOL:
    case PD_VT_BYTE:
        return v.Value[0];
    case PD_VT_LONG:
        return static_cast<float>(static_cast<int32_t>(GetPDVariantWord(v)));
    case PD_VT_FLOAT:
        return GetPDVariantFloatBits(v);
    case PD_VT_WORD:
        return GetWordFromPDVariant(v);
    default:
        return 0.0f;
    }
}

int32_t GetLongFromPDVariant(const tagPDVariant& v)
{
    switch (v.vt) {
    case PD_VT_BOOL:
    case PD_VT_BYTE:
        return v.Value[0];
    case PD_VT_LONG:
        return static_cast<int32_t>(GetPDVariantWord(v));
    case PD_VT_FLOAT:
        return PDTruncFloat(GetPDVariantFloatBits(v));
    case PD_VT_WORD:
        return LeRead16(v.Value);
    default:
        return 0;
    }
}

uint8_t GetByteFromPDVariant(const tagPDVariant& v)
{
    switch (v.vt) {
    case PD_VT_BOOL:
    case PD_VT_LONG:
    case PD_VT_BYTE:
    case PD_VT_WORD:
        return v.Value[0];
    case PD_VT_FLOAT:
        return static_cast<uint8_t>(PDTruncFloat(GetPDVariantFloatBits(v)));
    default:
        return 0;
    }
}

uint8_t GetBoolFromPDVariant(const tagPDVariant& v)
{
    return GetByteFromPDVariant(v);
}

uint16_t GetWordFromPDVariant(const tagPDVariant& v)
{
    switch (v.vt) {
    case PD_VT_BOOL:
    case PD_VT_BYTE:
        return v.Value[0];
    case PD_VT_LONG:
    case PD_VT_WORD:
        return LeRead16(v.Value);
    case PD_VT_FLOAT:
        return static_cast<uint16_t>(PDTruncFloat(GetPDVariantFloatBits(v)));
    default:
        return 0;
    }
}

bool PDVariantEqual(const tagPDVariant& a, const tagPDVariant& b)
{
    return a.vt == b.vt && GetPDVariantWord(a) == GetPDVariantWord(b);
}

bool SerializePDVariantFromArchive(tagPDVariant& v, PDBodyIn& in)
{
    uint8_t vt = 0;
    in >> vt;
    const uint8_t n = PDVariantValueBytes(vt);
    if (!in.Room(n))
        return false;
    tagPDVariant read = {vt, {}};
    if (n > 0 && in.Archive().Read(read.Value, n) != n) {
        in.Fail();
        return false;
    }
    v = read;
    return in.Ok();
}

void SerializePDVariantToArchive(const tagPDVariant& v, CPDArchive& ar)
{
    ar << v.vt;
    const uint8_t n = PDVariantValueBytes(v.vt);
    if (n > 0)
        ar.Write(v.Value, n);
}

namespace pdanim {

void ReadTiming(PDBodyIn& in, tagPDTiming& t)
{
    in >> t.Duration >> t.TriggerType >> t.TriggerDelayTime >> t.TriggerShape >> t.RepeatCount >> t.RepeatDuration >>
        t.Speed >> t.Accelerate >> t.Decelerate >> t.AutoReverse >> t.SmoothStart >> t.SmoothEnd >> t.RewindAtEnd >>
        t.Restart;
}

void WriteTiming(CPDArchive& ar, const tagPDTiming& t)
{
    ar << t.Duration << t.TriggerType << t.TriggerDelayTime << t.TriggerShape << t.RepeatCount << t.RepeatDuration
       << t.Speed << t.Accelerate << t.Decelerate << t.AutoReverse << t.SmoothStart << t.SmoothEnd << t.RewindAtEnd
       << t.Restart;
}

void ReadParameters(PDBodyIn& in, tagPDEffectParameters& p)
{
    in >> p.Direction >> p.Amount >> p.Size >> p.Color1 >> p.Color2 >> p.Relative >> p.Font;
}

void WriteParameters(CPDArchive& ar, const tagPDEffectParameters& p)
{
    ar << p.Direction << p.Amount << p.Size;
    pdformat::WriteColor(ar, p.Color1);
    pdformat::WriteColor(ar, p.Color2);
    ar << p.Relative << p.Font;
}

void ReadInformation(PDBodyIn& in, tagPDEffectInformation& i)
{
    in >> i.AfterEffect >> i.AnimateBackground >> i.AnimateTextInReverse >> i.BuildByLevelEffect >> i.Dim >>
        i.PlaySettings >> i.SoundEffect.SoundEffectType >> i.SoundEffect.Sound >> i.TextUnitEffect >> i.TextUnitDelay;
}

void WriteInformation(CPDArchive& ar, const tagPDEffectInformation& i)
{
    ar << i.AfterEffect << i.AnimateBackground << i.AnimateTextInReverse << i.BuildByLevelEffect;
    pdformat::WriteColor(ar, i.Dim);
    ar << i.PlaySettings << i.SoundEffect.SoundEffectType << i.SoundEffect.Sound << i.TextUnitEffect
       << i.TextUnitDelay;
}

bool ColorEqual(const tagPDColor& a, const tagPDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool TimingEqual(const tagPDTiming& a, const tagPDTiming& b)
{
    return a.Duration == b.Duration && a.TriggerType == b.TriggerType && a.TriggerDelayTime == b.TriggerDelayTime &&
           a.TriggerShape == b.TriggerShape && a.RepeatCount == b.RepeatCount &&
           a.RepeatDuration == b.RepeatDuration && a.Speed == b.Speed && a.Accelerate == b.Accelerate &&
           a.Decelerate == b.Decelerate && a.AutoReverse == b.AutoReverse && a.SmoothStart == b.SmoothStart &&
           a.SmoothEnd == b.SmoothEnd && a.RewindAtEnd == b.RewindAtEnd && a.Restart == b.Restart;
}

bool ParametersEqual(const tagPDEffectParameters& a, const tagPDEffectParameters& b)
{
    return a.Direction == b.Direction && a.Amount == b.Amount && a.Size == b.Size && ColorEqual(a.Color1, b.Color1) &&
           ColorEqual(a.Color2, b.Color2) && a.Relative == b.Relative && a.Font == b.Font;
}

bool InformationEqual(const tagPDEffectInformation& a, const tagPDEffectInformation& b)
{
    return a.AfterEffect == b.AfterEffect && a.AnimateBackground == b.AnimateBackground &&
           a.AnimateTextInReverse == b.AnimateTextInReverse && a.BuildByLevelEffect == b.BuildByLevelEffect &&
           ColorEqual(a.Dim, b.Dim) && a.PlaySettings == b.PlaySettings &&
           a.SoundEffect.SoundEffectType == b.SoundEffect.SoundEffectType &&
           a.SoundEffect.Sound == b.SoundEffect.Sound && a.TextUnitEffect == b.TextUnitEffect &&
           a.TextUnitDelay == b.TextUnitDelay;
}

}  // namespace pdanim
