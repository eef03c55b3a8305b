// Text boxes, rulers and paragraphs as the object factory creates them. The
// text box and the paragraph carry their record through unchanged until
// their bodies are read here.
#pragma once

#include "docshare/format/PDFormatObjects.h"

#include <memory>
#include <vector>

class CPDTextBox : public CPDCarriedObject {
public:
    CPDTextBox() { SetObjectType(90); }
};

class CPDParagraph : public CPDCarriedObject {
public:
    CPDParagraph() { SetObjectType(92); }
};

struct tagPDRuler {
    uint16_t RulerLevelNum;
    uint16_t TableStopNum;
    int16_t DefaultTabSpacing;  // twips
};

struct tagPDRulerLevel {
    int16_t FirstMargin;  // twips
    int16_t LeftMargin;
};

struct tagPDTabStop {
    uint8_t TabType;
    int16_t Position;  // twips
};

class CPDRulerLevel : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 16; }
    bool Compare(CPDObject* pObject) override;
    bool operator==(const CPDRulerLevel& o) const
    {
        return m_struRulerLevel.FirstMargin == o.m_struRulerLevel.FirstMargin &&
               m_struRulerLevel.LeftMargin == o.m_struRulerLevel.LeftMargin;
    }
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;

    tagPDRulerLevel m_struRulerLevel = {};
};

class CPDTabStop : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 15; }
    bool Compare(CPDObject* pObject) override;
    bool operator==(const CPDTabStop& o) const
    {
        return m_struTabStop.TabType == o.m_struTabStop.TabType && m_struTabStop.Position == o.m_struTabStop.Position;
    }
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;

    tagPDTabStop m_struTabStop = {};
};

// The indents of each outline level of a text box and its tab stops (type 91).
class CPDRuler : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDRuler() { SetObjectType(91); }

    const tagPDRuler& GetPDRulerStru() const { return m_struPDRuler; }
    void SetPDRulerStru(const tagPDRuler& rec) { m_struPDRuler = rec; }
    // Replaces the levels when pLevels is given and the tab stops when
    // pStops is given; the record's counts are the caller's.
    void SetExtraData(const tagPDRulerLevel* pLevels, DWORD nLevels, const tagPDTabStop* pStops, DWORD nStops);
    void ClearRulerLevelArray() { m_aRulerLevel.clear(); }
    void ClearTabStopArray() { m_aTabStop.clear(); }
    size_t GetRulerLevelCount() const { return m_aRulerLevel.size(); }
    size_t GetTabStopCount() const { return m_aTabStop.size(); }
    const tagPDRulerLevel& GetRulerLevel(size_t i) const { return m_aRulerLevel[i]->m_struRulerLevel; }
    const tagPDTabStop& GetTabStop(size_t i) const { return m_aTabStop[i]->m_struTabStop; }

    DWORD GetSerializeSize() override;
    bool IntializeIDObject(CPDDocument& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, CPDWbPage* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

private:
    // The counts written are those of the items held.
    void WriteRecord(CPDArchive& ar);
    template <typename T>
    bool ReadItems(PDBodyIn& in, std::vector<std::unique_ptr<T>>& items, uint16_t nCount, bool bEarly);

    tagPDRuler m_struPDRuler = {};
    std::vector<std::unique_ptr<CPDRulerLevel>> m_aRulerLevel;
    std::vector<std::unique_ptr<CPDTabStop>> m_aTabStop;
};
