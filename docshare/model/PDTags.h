// Tags (class codes 97 and 98) that turn a shape group into a quick-start
// control: each tag names a control kind and carries its parameters between
// markers in a string object; the controls answer mouse events and property
// requests with notices that travel back up to the group, which owns a tool
// tip through its container part.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/object/PDObject.h"

#include <vector>

class CPDStringObject;
class CPDTags;
class CPDTag;
class CPDWbPage;

enum PDZpOption : uint32_t {
    PD_ZP_OPTION_STATUS = 1,
    PD_ZP_OPTION_URL = 2,
    PD_ZP_OPTION_CHECK = 3,
    PD_ZP_OPTION_VISIBLE = 4,
    PD_ZP_OPTION_TOOLTIP = 5,
    PD_ZP_OPTION_HIGHLIGHT = 6,
};

// Events the page hands to the controls.
constexpr unsigned long PD_ZP_EVENT_CLICK = 1;
constexpr unsigned long PD_ZP_EVENT_ENTER = 3;
constexpr unsigned long PD_ZP_EVENT_LEAVE = 4;
constexpr unsigned long PD_ZP_EVENT_MOVE = 5;

extern const wchar_t kPDZpRunBegin[];
extern const wchar_t kPDZpRunSeparator[];
extern const wchar_t kPDZpRunEnd[];

class CPDToolTip {
public:
    virtual ~CPDToolTip();
    // False for null; true also when the copy cannot be made.
    bool SetTipText(const wchar_t* lpszText);
    const wchar_t* GetTipText() const { return m_pszTipText; }
    void Create() {}
    void Destroy() {}
    void Show() {}
    void Hide() {}

private:
    wchar_t* m_pszTipText = nullptr;
};

// The part of a shape group that receives the controls' notices.
class CPDTagsContainer {
public:
    CPDTagsContainer() = default;
    virtual ~CPDTagsContainer();
    CPDTagsContainer(const CPDTagsContainer&) = delete;
    CPDTagsContainer& operator=(const CPDTagsContainer&) = delete;
    virtual bool Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2) = 0;

    bool OnEvent(CPDTags* pTags, unsigned long nEventID, WPARAM wParam, LPARAM lParam);
    bool IsHighLightZPCtrl(CPDTags* pTags);
    const wchar_t* GetIDForHL(CPDTags* pTags);
    void ShowToolTip(unsigned long nCtrlID, const wchar_t* lpszText, PDPoint* pPoint);
    void HideToolTip(unsigned long nCtrlID);
    void InitTooltip();
    void OnNamedAction(unsigned long, LPARAM, LPARAM) {}
    void ShowHandCursor(uint8_t) {}
    CPDToolTip* GetToolTip() const { return m_pToolTip; }

    void* m_pCmdDistach = nullptr;

protected:
    CPDToolTip* m_pToolTip = nullptr;
    unsigned long hCur = 0;
};

// A control built from a tag. Texts handed in are copied.
class CPDTagAction {
public:
    virtual ~CPDTagAction() = default;
    virtual bool SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue) = 0;
    virtual bool GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue) = 0;
    virtual bool SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3) = 0;
    virtual bool OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam) = 0;
    // Takes colours (a new[] array of PDColor) for data type 1 where it keeps them.
    virtual bool OnInternalData(uint16_t nDataType, void* pData, unsigned long nDataSize) = 0;

    void SetTag(CPDTag* pTag) { m_pTag = pTag; }
    const wchar_t* GetCtrlID() const { return m_bHasCtrlID ? m_strCtrlID.c_str() : nullptr; }
    const wchar_t* GetIDForHL() const { return m_strIDForHL.empty() ? nullptr : m_strIDForHL.c_str(); }

protected:
    bool Send(unsigned long nNfc, LPARAM lParam1, LPARAM lParam2);
    // Keeps the control id as given; an empty id is an id, a missing one none.
    void TakeCtrlID(const wchar_t* p);
    // The control answers requests for its id (any case); without an id it
    // answers none.
    bool IsForMe(const wchar_t* lpCtrlID, bool bIdOptional) const;
    bool SetVisible(uint8_t bVisible, LPARAM lExtra);
    // Stores the flag and tells the group when it changed.
    bool SetEnabled(uint8_t bEnabled);
    // The enabled and visible flags, and the one text option the control
    // answers with a pointer to pText.
    bool GetFlagOrText(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue, PDZpOption eTextOption,
                       const std::wstring* pText);

    CPDTag* m_pTag = nullptr;
    std::wstring m_strCtrlID;
    bool m_bHasCtrlID = false;
    std::wstring m_strIDForHL;
    uint8_t m_bEnabled = 1;
    uint8_t m_bVisible = 1;
    uint8_t m_bMouseOn = 0;
};

class CPDZpImageButton : public CPDTagAction {
public:
    bool SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue) override;
    bool GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue) override;
    bool SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3) override;
    bool OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam) override;
    bool OnInternalData(uint16_t, void*, unsigned long) override { return true; }

private:
    std::wstring m_strParam;
    bool m_bHasParam = false;
    std::wstring m_strTooltip;
};

// Colours a text button or hyperlink saved before it recoloured its text.
class CPDZpColorSaver : public CPDTagAction {
public:
    ~CPDZpColorSaver() override { delete[] m_pstruPreColors; }
    bool OnInternalData(uint16_t nDataType, void* pData, unsigned long nDataSize) override;

protected:
    bool SendSaved(unsigned long nNfc) { return Send(nNfc, reinterpret_cast<LPARAM>(m_pstruPreColors), m_nPreColorsCount); }
    PDColor* m_pstruPreColors = nullptr;
    unsigned long m_nPreColorsCount = 0;
    // Scratch colour handed with a notice.
    PDColor m_crSend = {};
};

class CPDZpTextButton : public CPDZpColorSaver {
public:
    bool SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue) override;
    bool GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue) override;
    bool SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3) override;
    bool OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam) override;
    static bool StringToColor(const wchar_t* pszText, PDColor& crColor);
    const wchar_t* GetParam2() const { return m_bHasParam2 ? m_strParam2.c_str() : nullptr; }

private:
    void SendOverColor();

    // A parameter given empty counts as given.
    std::wstring m_strOverColor;
    bool m_bHasOverColor = false;
    std::wstring m_strParam2;
    bool m_bHasParam2 = false;
};

class CPDZpHyperLink : public CPDZpColorSaver {
public:
    bool SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue) override;
    bool GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue) override;
    bool SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3) override;
    bool OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring m_strURL;
    std::wstring m_strTooltip;
};

class CPDZpCheckBox : public CPDTagAction {
public:
    bool SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue) override;
    bool GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue) override;
    bool SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3) override;
    bool OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam) override;
    bool OnInternalData(uint16_t, void*, unsigned long) override { return true; }

private:
    uint8_t m_bChecked = 0;
    PDColor m_crSend = {};
};

struct tagPDTag {
    uint32_t TagNameID;
    uint32_t TagValueID;
};
typedef tagPDTag PDTag;

struct tagPDTagValue {
    std::vector<std::wstring> aParams;
};
typedef tagPDTagValue PDTagValue;

class CPDTag : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDTag();
    ~CPDTag() override;

    DWORD GetSerializeSize() override { return 8; }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive&) override { return false; }
    bool Do_Write_Early(CPDArchive&) override { return false; }

    const PDTag& GetPDTagStru() const { return m_struPDTag; }
    void SetPDTagStru(const PDTag& rec) { m_struPDTag = rec; }
    void SetContainer(CPDTags* pTags) { m_pContainer = pTags; }
    bool InitalizeTag() { return InitTagAction(); }
    bool InitTagName();
    bool InitTagValue();
    bool InitTagAction();
    // The parameters between the markers; false for null.
    static bool ParseTagValue(const wchar_t* pszValue, PDTagValue& struValue);
    CPDStringObject* GetTagNameObj();
    CPDStringObject* GetTagValueObj();
    const wchar_t* GetTagName() const { return m_bHasName ? m_strTagName.c_str() : nullptr; }
    const PDTagValue& GetTagValue() const { return m_struTagValue; }
    CPDTagAction* GetTagAction() const { return m_pTagAction; }

    bool SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue);
    bool GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue);
    bool OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam);
    bool OnInternalData(uint16_t nDataType, void* pData, unsigned long nDataSize);
    bool Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2);
    const wchar_t* GetIDForGroup();
    const wchar_t* GetIDForHL();
    bool IsHighLightZPCtrl();
    bool operator==(const CPDTag& o) const
    {
        return m_struPDTag.TagNameID == o.m_struPDTag.TagNameID && m_struPDTag.TagValueID == o.m_struPDTag.TagValueID;
    }

private:
    // The control kind of the name: 1 image button, 2 text button,
    // 3 hyperlink, 4 check box, 0 none.
    int Kind() const;
    CPDStringObject* StringObject(uint32_t nID);

    PDTag m_struPDTag = {PD_NO_OBJECT, PD_NO_OBJECT};
    std::wstring m_strTagName;
    bool m_bHasName = false;
    PDTagValue m_struTagValue;
    CPDTags* m_pContainer = nullptr;
    CPDTagAction* m_pTagAction = nullptr;
};

struct tagPDTags {
    uint8_t TagCount;
};
typedef tagPDTags PDTags;

class CPDTags : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDTags();
    ~CPDTags() override;

    DWORD GetSerializeSize() override { return 4 + 8 * static_cast<DWORD>(m_aTag.size()); }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive&) override { return false; }
    bool Do_Write_Early(CPDArchive&) override { return false; }
    bool Compare(CPDObject*) override { return false; }

    // Takes the tag (allocated with new); false when it cannot be held.
    bool AddTag(CPDTag* pTag);
    size_t GetTagCount() const { return m_aTag.size(); }
    CPDTag* GetTagAt(size_t i) const { return i < m_aTag.size() ? m_aTag[i] : nullptr; }
    void SetContainer(CPDTagsContainer* p) { m_pContainer = p; }
    CPDTagsContainer* GetContainer() const { return m_pContainer; }

    void InitalizeTags();
    bool GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue);
    bool SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue);
    bool OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam);
    bool OnInternalData(uint16_t nDataType, void* pData, unsigned long nDataSize);
    const wchar_t* GetIDForGroup();
    const wchar_t* GetIDForHL();
    bool IsHighLightZPCtrl();
    bool Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2);

private:
    void DeleteAllTags();

    std::vector<CPDTag*> m_aTag;
    PDTags m_struPDTags = {};
    CPDTagsContainer* m_pContainer = nullptr;
};
