// Action settings (type 84), animation settings (type 85) and the text and
// chart animation records inside the animation settings.
#include "docshare/format/PDFormatObjects.h"

#include <new>

using pdformat::WriteColor;

namespace {

// The sound's five bytes inside an early body.
void ReadSound(CPDSoundEffect& oSound, PDBodyIn& in)
{
    if (in.Room(5))
        oSound.ReadCoreData_Early(in.Archive());
}

}  // namespace

// ---------------------------------------------------------------- actions

void CPDActionSetting::WriteFields(CPDArchive& ar)
{
    const tagPDActionSetting& r = m_struActionSetting;
    ar << r.ActionType << r.HyperLinkURL << r.extraAction << r.Param << r.Reserved;
}

void CPDActionSetting::ReadFields(PDBodyIn& in)
{
    tagPDActionSetting& r = m_struActionSetting;
    in >> r.ActionType >> r.HyperLinkURL >> r.extraAction >> r.Param >> r.Reserved;
}

void CPDActionSetting::WriteCore(CPDArchive& ar)
{
    WriteFields(ar);
    m_oSoundEffect.WriteCoreData_Early(ar);
}

void CPDActionSetting::ReadCore(PDBodyIn& in)
{
    ReadFields(in);
    ReadSound(m_oSoundEffect, in);
}

bool CPDActionSetting::IntializeIDObject(CPDDoc& oDoc)
{
    m_oSoundEffect.SetPDDocument(&oDoc);
    return true;
}

bool CPDActionSetting::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    WriteFields(arFile);
    return pdformat::WriteEmbedded(m_oSoundEffect, GetPDDocument(), arFile);
}

bool CPDActionSetting::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    ReadFields(in);
    return in.Ok() && pdformat::ReadEmbedded(m_oSoundEffect, GetPDDocument(), in);
}

bool CPDActionSetting::operator==(const CPDActionSetting& o) const
{
    const tagPDActionSetting &a = m_struActionSetting, &b = o.m_struActionSetting;
    return a.ActionType == b.ActionType && a.HyperLinkURL == b.HyperLinkURL && a.extraAction == b.extraAction &&
           a.Param == b.Param && a.Reserved == b.Reserved &&
           a.SoundEffect.SoundEffectType == b.SoundEffect.SoundEffectType && a.SoundEffect.Sound == b.SoundEffect.Sound;
}

void CPDActionSettings::SetPDActionSettingsStru(const tagPDActionSettings& rec)
{
    m_oMouseClickAction.m_struActionSetting = rec.ActionForMouseClick;
    m_oMouseOverAction.m_struActionSetting = rec.ActionForMouseOver;
}

bool CPDActionSettings::IntializeIDObject(CPDDoc& oDoc)
{
    m_oMouseClickAction.SetPDDocument(&oDoc);
    m_oMouseOverAction.SetPDDocument(&oDoc);
    return true;
}

bool CPDActionSettings::Compare(CPDObject* pObject)
{
    CPDActionSettings* pOther = dynamic_cast<CPDActionSettings*>(pObject);
    return pOther && pOther->GetObjectType() == GetObjectType() &&
           m_oMouseClickAction == pOther->m_oMouseClickAction && m_oMouseOverAction == pOther->m_oMouseOverAction;
}

bool CPDActionSettings::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    return pdformat::WriteEmbedded(m_oMouseClickAction, GetPDDocument(), arFile) &&
           pdformat::WriteEmbedded(m_oMouseOverAction, GetPDDocument(), arFile);
}

bool CPDActionSettings::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    return pdformat::ReadEmbedded(m_oMouseClickAction, GetPDDocument(), in) &&
           pdformat::ReadEmbedded(m_oMouseOverAction, GetPDDocument(), in);
}

bool CPDActionSettings::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, 1, [&] {
        m_oMouseClickAction.WriteCore(arFile);
        m_oMouseOverAction.WriteCore(arFile);
        return true;
    });
}

bool CPDActionSettings::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    m_oMouseClickAction.ReadEarly(in);
    m_oMouseOverAction.ReadEarly(in);
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return in.Ok();
}

// ---------------------------------------------------------------- text build

void CPDTextAnimation::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDTextAnimation& r = m_oAnimationSeetings.GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect;
    ar << r.TextLevelEffect << r.TextUnitEffect << r.AnimateTextInReverse << r.AnimateBackground;
}

void CPDTextAnimation::ReadCore(PDBodyIn& in)
{
    tagPDTextAnimation& r = m_oAnimationSeetings.GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect;
    in >> r.TextLevelEffect >> r.TextUnitEffect >> r.AnimateTextInReverse >> r.AnimateBackground;
}

void CPDCharAnimation::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDChartAnimation& r =
        m_oAnimationSeetings.GetPDAnimationSettingsStru().AdditionalAnimation.ChartAnimation;
    ar << r.ChartUnitEffect << r.AnimateGrid;
}

void CPDCharAnimation::ReadCore(PDBodyIn& in)
{
    tagPDChartAnimation& r = m_oAnimationSeetings.GetPDAnimationSettingsStru().AdditionalAnimation.ChartAnimation;
    in >> r.ChartUnitEffect >> r.AnimateGrid;
}

// ---------------------------------------------------------------- animation

CPDAnimationSettings::~CPDAnimationSettings()
{
    delete m_pAnimationSeting;
}

CPDTextAnimation* CPDAnimationSettings::NewTextAnimation()
{
    delete m_pAnimationSeting;
    CPDTextAnimation* pText = new (std::nothrow) CPDTextAnimation(*this);
    m_pAnimationSeting = pText;
    if (pText)
        pText->SetPDDocument(GetPDDocument());
    return pText;
}

void CPDAnimationSettings::SetPDAnimationSettingsStru(const tagPDAnimationSettings& rec)
{
    m_struPDAnimationSettings = rec;
    NewTextAnimation();
}

bool CPDAnimationSettings::IntializeIDObject(CPDDoc& oDoc)
{
    m_oSoundEffect.SetPDDocument(&oDoc);
    if (m_pAnimationSeting)
        m_pAnimationSeting->SetPDDocument(&oDoc);
    return true;
}

bool CPDAnimationSettings::Compare(CPDObject* pObject)
{
    CPDAnimationSettings* pOther = dynamic_cast<CPDAnimationSettings*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDAnimationSettings &a = m_struPDAnimationSettings, &b = pOther->m_struPDAnimationSettings;
    const tagPDTextAnimation &x = a.AdditionalAnimation.TextEffect, &y = b.AdditionalAnimation.TextEffect;
    return a.AnimationOrder == b.AnimationOrder && a.AdvanceMode == b.AdvanceMode &&
           a.AdvanceTime == b.AdvanceTime && a.EntryEffect == b.EntryEffect &&
           a.SoundEffect.SoundEffectType == b.SoundEffect.SoundEffectType &&
           a.SoundEffect.Sound == b.SoundEffect.Sound && a.PlaySettingsFlag == b.PlaySettingsFlag &&
           a.AfterEffect == b.AfterEffect && a.DimColor.red == b.DimColor.red &&
           a.DimColor.green == b.DimColor.green && a.DimColor.blue == b.DimColor.blue &&
           x.TextLevelEffect == y.TextLevelEffect && x.TextUnitEffect == y.TextUnitEffect &&
           x.AnimateTextInReverse == y.AnimateTextInReverse && x.AnimateBackground == y.AnimateBackground;
}

void CPDAnimationSettings::WriteLead(CPDArchive& ar)
{
    const tagPDAnimationSettings& r = m_struPDAnimationSettings;
    ar << r.AnimationOrder << r.AdvanceMode << r.AdvanceTime << r.EntryEffect;
}

void CPDAnimationSettings::ReadLead(PDBodyIn& in)
{
    tagPDAnimationSettings& r = m_struPDAnimationSettings;
    in >> r.AnimationOrder >> r.AdvanceMode >> r.AdvanceTime >> r.EntryEffect;
}

void CPDAnimationSettings::WriteTail(CPDArchive& ar)
{
    const tagPDAnimationSettings& r = m_struPDAnimationSettings;
    ar << r.PlaySettingsFlag << r.AfterEffect;
    WriteColor(ar, r.DimColor);
}

void CPDAnimationSettings::ReadTail(PDBodyIn& in)
{
    tagPDAnimationSettings& r = m_struPDAnimationSettings;
    in >> r.PlaySettingsFlag >> r.AfterEffect >> r.DimColor;
}

bool CPDAnimationSettings::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    WriteLead(arFile);
    if (!pdformat::WriteEmbedded(m_oSoundEffect, GetPDDocument(), arFile))
        return false;
    WriteTail(arFile);
    return !m_pAnimationSeting || pdformat::WriteEmbedded(*m_pAnimationSeting, GetPDDocument(), arFile);
}

bool CPDAnimationSettings::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    ReadLead(in);
    if (!in.Ok() || !pdformat::ReadEmbedded(m_oSoundEffect, GetPDDocument(), in))
        return false;
    ReadTail(in);
    if (!in.Ok() || in.AtEnd())
        return in.Ok();
    CPDTextAnimation* pText = NewTextAnimation();
    return pText && pdformat::ReadEmbedded(*pText, GetPDDocument(), in);
}

bool CPDAnimationSettings::Do_Write_Early(CPDArchive& arFile)
{
    // The early reader always expects the text build bytes: they are always written.
    if (!m_pAnimationSeting && !NewTextAnimation())
        return false;
    return WriteEarlyRecord(arFile, 1, [&] {
        WriteLead(arFile);
        m_oSoundEffect.WriteCoreData_Early(arFile);
        WriteTail(arFile);
        m_pAnimationSeting->WriteCore(arFile);
        return true;
    });
}

bool CPDAnimationSettings::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    ReadLead(in);
    ReadSound(m_oSoundEffect, in);
    ReadTail(in);
    CPDTextAnimation* pText = NewTextAnimation();
    // A body that ends before the text build keeps the build as it was.
    if (in.Ok() && !in.AtEnd() && pText)
        pText->ReadEarly(in);
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return in.Ok();
}
