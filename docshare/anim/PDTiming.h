// The part objects that serialise an effect's or behaviour's timing,
// parameters and information in place (type 0, id 0, a 1-byte size field in
// the current layout; the plain fields in the early one), and the id lists
// through which timelines, sequences and effects name their children.
#pragma once

#include "docshare/anim/PDAnimRecords.h"
#include "docshare/format/PDFormatObjects.h"

#include <cstdint>
#include <memory>

class CPDTiming : public CPDFormatPart {
public:
    explicit CPDTiming(tagPDTiming& struTiming) : m_struTiming(struTiming) {}
    DWORD GetSerializeSize() override { return 46; }
    void WriteCore(CPDArchive& ar) override { pdanim::WriteTiming(ar, m_struTiming); }
    void ReadCore(PDBodyIn& in) override { pdanim::ReadTiming(in, m_struTiming); }

    tagPDTiming& m_struTiming;
};

class CPDEffectParameters : public CPDFormatPart {
public:
    explicit CPDEffectParameters(tagPDEffectParameters& struParameters) : m_struParameters(struParameters) {}
    void WriteCore(CPDArchive& ar) override { pdanim::WriteParameters(ar, m_struParameters); }
    void ReadCore(PDBodyIn& in) override { pdanim::ReadParameters(in, m_struParameters); }

    tagPDEffectParameters& m_struParameters;
};

class CPDEffectInformation : public CPDFormatPart {
public:
    explicit CPDEffectInformation(tagPDEffectInformation& struInformation) : m_struInformation(struInformation) {}
    void WriteCore(CPDArchive& ar) override { pdanim::WriteInformation(ar, m_struInformation); }
    void ReadCore(PDBodyIn& in) override { pdanim::ReadInformation(in, m_struInformation); }

    tagPDEffectInformation& m_struInformation;
};

// The object ids of a parent's children. A parent owns the children it
// holds only while it has no id list.
class CPDAnimIDList {
public:
    bool IsPresent() const { return m_bPresent; }
    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetAt(uint32_t i) const { return i < m_nCount ? m_pIDs[i] : PD_ANIM_NO_ID; }
    void SetAt(uint32_t i, uint32_t nID)
    {
        if (i < m_nCount)
            m_pIDs[i] = nID;
    }
    // A list of n ids, all PD_ANIM_NO_ID; false (and absent) when memory runs out.
    bool Allocate(uint32_t n);
    // A copy of the ids; false for null ids or when memory runs out.
    bool Set(const uint32_t* pIDs, uint32_t n);
    void Clear();
    // n ids of the body; false, with the list absent, when they pass its end.
    bool Read(PDBodyIn& in, uint32_t n);
    void Write(CPDArchive& ar) const;

private:
    bool m_bPresent = false;
    uint32_t m_nCount = 0;
    std::unique_ptr<uint32_t[]> m_pIDs;
};
