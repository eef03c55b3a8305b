// Tags and the quick-start controls they build: parsing the marker-delimited
// parameters, the controls' properties and events with the notices they send
// up to the shape group, and the tag records.
#include "docshare/model/PDTags.h"

#include "docshare/model/PDDocument.h"
#include "docshare/object/PDResource.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

// A tag value holds its parameters between these markers: begin, first parameter, separator,
// second parameter, separator, third parameter, end. ParseTagValue matches them with their exact
// case.
const wchar_t kPDZpRunBegin[] = L"%TRVZP_RUN_BGN%";
const wchar_t kPDZpRunSeparator[] = L"%TRVZP_RUN_SPR%";
const wchar_t kPDZpRunEnd[] = L"%TRVZP_RUN_END%";

namespace {

// Tag names that select a control. Kind compares them without regard to case and turns them into 1
// to 4, which InitTagAction uses to pick the class to build.
const wchar_t kNameImageButton[] = L"Torva ZP Image Button";
const wchar_t kNameTextButton[] = L"Torva ZP Text Button";
const wchar_t kNameHyperlink[] = L"Torva ZP Hyperlink";
const wchar_t kNameCheckBox[] = L"Torva ZP Checkbox";

// Colours the controls send with their notices.
constexpr PDColor kCheckBoxGrey = {0, 102, 206};
constexpr PDColor kLinkHover = {0, 0, 255};
constexpr PDColor kLinkVisited = {128, 0, 128};

// A null b matches nothing, not even an empty string.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b)
{
    return b && wcscasecmp(a.c_str(), b) == 0;
}

bool EndsWithNoCase(const std::wstring& s, const wchar_t* tail)
{
    const size_t n = wcslen(tail);
    // The length test comes first so that the pointer arithmetic cannot start before the beginning
    // of a short string.
    return s.size() >= n && wcscasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Null and empty both come back as an empty string, so callers that must tell them apart keep a
// separate flag, such as m_bHasCtrlID or m_bHasParam.
std::wstring Copy(const wchar_t* p)
{
    return p ? std::wstring(p) : std::wstring();
}

// Flag properties arrive as a pointer to one byte. Null counts as 0, so setting a status or
// visibility with a null value turns it off.
uint8_t FlagOf(void* pValue)
{
    return pValue ? *static_cast<const uint8_t*>(pValue) : 0;
}

// For flags the caller's void** is really the address of a single byte, not of a pointer slot.
// Exactly one byte is written there, and a null address is skipped.
void PutFlag(void** pValue, uint8_t b)
{
    if (pValue)
        *reinterpret_cast<uint8_t*>(pValue) = b;
}

// A non-empty text replaces the held one; empty or null is accepted and ignored.
bool TakeText(std::wstring& held, void* pValue)
{
    const wchar_t* p = static_cast<const wchar_t*>(pValue);
    if (p && *p)
        held = p;
    return true;
}

// The notice carries a pointer into the held string, valid only until that string is changed or
// destroyed. A receiver that needs the text longer has to copy it.
LPARAM Text(const std::wstring& s)
{
    return reinterpret_cast<LPARAM>(s.c_str());
}

// A parameter that was not given is handed on as null.
LPARAM Text(const std::wstring& s, bool bGiven)
{
    return bGiven ? Text(s) : 0;
}

}  // namespace

// ---------------------------------------------------------------- tool tip

CPDToolTip::~CPDToolTip()
{
    delete[] m_pszTipText;
}

// Takes its own copy of the text. The old copy is freed before the new text is read, so lpszText
// must not point into the text already held. Null clears the tip and returns false.
bool CPDToolTip::SetTipText(const wchar_t* lpszText)
{
    delete[] m_pszTipText;
    m_pszTipText = nullptr;
    if (!lpszText)
        return false;
    // The extra character is the terminator, which wmemcpy copies along with the text: "Play"
    // needs 5 characters.
    const size_t n = wcslen(lpszText);
    m_pszTipText = new (std::nothrow) wchar_t[n + 1];
    if (m_pszTipText)
        wmemcpy(m_pszTipText, lpszText, n + 1);
    return true;
}

// ---------------------------------------------------------------- container

CPDTagsContainer::~CPDTagsContainer()
{
    delete m_pToolTip;
}

bool CPDTagsContainer::OnEvent(CPDTags* pTags, unsigned long nEventID, WPARAM wParam, LPARAM lParam)
{
    return pTags && pTags->OnEvent(nEventID, wParam, lParam);
}

bool CPDTagsContainer::IsHighLightZPCtrl(CPDTags* pTags)
{
    return pTags && pTags->IsHighLightZPCtrl();
}

const wchar_t* CPDTagsContainer::GetIDForHL(CPDTags* pTags)
{
    return pTags ? pTags->GetIDForHL() : nullptr;
}

// The tip is created on first use and then kept until the container's destructor deletes it. If
// allocation fails the pointer stays null and the next call tries again.
void CPDTagsContainer::InitTooltip()
{
    if (!m_pToolTip) {
        m_pToolTip = new (std::nothrow) CPDToolTip;
        if (m_pToolTip)
            m_pToolTip->Create();
    }
}

void CPDTagsContainer::ShowToolTip(unsigned long, const wchar_t* lpszText, PDPoint*)
{
    // Empty or null text leaves a tip that is already showing as it is; taking it down is the job
    // of HideToolTip.
    if (!lpszText || !*lpszText)
        return;
    InitTooltip();
    if (!m_pToolTip)
        return;
    m_pToolTip->SetTipText(lpszText);
    m_pToolTip->Show();
}

void CPDTagsContainer::HideToolTip(unsigned long)
{
    if (m_pToolTip)
        m_pToolTip->Hide();
}

// ---------------------------------------------------------------- controls

bool CPDTagAction::Send(unsigned long nNfc, LPARAM lParam1, LPARAM lParam2)
{
    // Notices climb from the control to its tag, then to the tag's container and on to the
    // container above that. A control without a tag drops the notice and returns false.
    return m_pTag && m_pTag->Notify(nNfc, reinterpret_cast<unsigned long>(GetCtrlID()), lParam1, lParam2);
}

// Records whether an identifier was given at all, since IsForMe refuses every request to a control
// without one, while an empty identifier still counts as given.
void CPDTagAction::TakeCtrlID(const wchar_t* p)
{
    m_strCtrlID = Copy(p);
    m_bHasCtrlID = p != nullptr;
}

bool CPDTagAction::IsForMe(const wchar_t* lpCtrlID, bool bIdOptional) const
{
    if (!m_bHasCtrlID)
        return false;
    // With bIdOptional a null identifier addresses whichever control is asked. The SetProperty
    // methods allow this only for the status option.
    if (!lpCtrlID)
        return bIdOptional;
    return EqualsNoCase(m_strCtrlID, lpCtrlID);
}

// Shared reader behind the controls' GetProperty. Status and visibility are written as a byte,
// while the one text option the caller names is returned as a pointer. Controls without a text
// property pass a null pText, which makes eTextOption irrelevant.
bool CPDTagAction::GetFlagOrText(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue, PDZpOption eTextOption,
                                 const std::wstring* pText)
{
    if (!lpCtrlID || !IsForMe(lpCtrlID, false))
        return false;
    if (eOption == PD_ZP_OPTION_STATUS || eOption == PD_ZP_OPTION_VISIBLE) {
        PutFlag(pValue, eOption == PD_ZP_OPTION_STATUS ? m_bEnabled : m_bVisible);
        return true;
    }
    if (pText && eOption == eTextOption) {
        // The caller receives a pointer to the control's own string, must not free or write to it,
        // and loses it once the property changes.
        if (pValue)
            *pValue = const_cast<wchar_t*>(pText->c_str());
        return true;
    }
    return false;
}

// Sends notice 1 only on a real change, and stores the new state first, so a receiver that reads
// the status back during the notice sees the new value.
bool CPDTagAction::SetEnabled(uint8_t bEnabled)
{
    if (bEnabled != m_bEnabled) {
        m_bEnabled = bEnabled;
        Send(1, bEnabled, 0);
    }
    return true;
}

bool CPDTagAction::SetVisible(uint8_t bVisible, LPARAM lExtra)
{
    if (bVisible == m_bVisible)
        return true;
    m_bVisible = bVisible;
    // The second parameter packs the control's state: 16 when the mouse is over it, plus lExtra. A
    // checked check box passes 1, so it sends 17 under the mouse and 1 otherwise.
    Send(2, bVisible, (m_bMouseOn ? 16 : 0) + lExtra);
    return true;
}

bool CPDZpImageButton::SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3)
{
    TakeCtrlID(p1);
    // The highlight identifier is the control identifier without its last four characters: an
    // eight-character identifier keeps its first four. With four characters or fewer nothing would
    // remain, so it is left empty.
    m_strIDForHL = m_strCtrlID.size() > 4 ? m_strCtrlID.substr(0, m_strCtrlID.size() - 4) : std::wstring();
    if (p2)
        m_strTooltip = p2;
    // The text and the flag are kept apart because a click hands on null for a parameter that was
    // not given, but an empty string for one that was given empty.
    m_strParam = Copy(p3);
    m_bHasParam = p3 != nullptr;
    return true;
}

bool CPDZpImageButton::GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue)
{
    return GetFlagOrText(lpCtrlID, eOption, pValue, PD_ZP_OPTION_TOOLTIP, &m_strTooltip);
}

bool CPDZpImageButton::SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue)
{
    if (!IsForMe(lpCtrlID, eOption == PD_ZP_OPTION_STATUS))
        return false;
    const uint8_t b = FlagOf(pValue);
    switch (eOption) {
    case PD_ZP_OPTION_STATUS: return SetEnabled(b);
    case PD_ZP_OPTION_VISIBLE: return SetVisible(b, 0);
    case PD_ZP_OPTION_TOOLTIP: return TakeText(m_strTooltip, pValue);
    case PD_ZP_OPTION_HIGHLIGHT:
        // A hidden button accepts the request but sends nothing and keeps its mouse state.
        if (!m_bVisible)
            return true;
        if (b == 0) {
            // Switching the highlight imitates the mouse leaving or entering: the same notices 7
            // and 6, or 7 and 5, go out as from OnEvent. Notice 7 is limited to enabled buttons,
            // while 5 and 6 are sent regardless.
            m_bMouseOn = 0;
            if (m_bEnabled)
                Send(7, 1, 0);
            Send(6, 0, 0);
        } else {
            m_bMouseOn = 1;
            if (m_bEnabled)
                Send(7, 0, 0);
            Send(5, Text(m_strTooltip), 0);
        }
        return true;
    default: return false;
    }
}

// Returns true only for a click on a visible button; the mouse events return false even though
// they were acted upon.
bool CPDZpImageButton::OnEvent(unsigned long nEventID, WPARAM, LPARAM lParam)
{
    if (!m_bVisible)
        return false;
    switch (nEventID) {
    case PD_ZP_EVENT_ENTER:
        // An lParam of 1 selects notice 4 with the enabled state, and any other value selects
        // notice 5 with the tooltip text. The two exclude each other.
        if (lParam == 1)
            Send(4, m_bEnabled, 0);
        m_bMouseOn = 1;
        if (m_bEnabled)
            Send(7, 0, 0);
        if (lParam != 1)
            Send(5, Text(m_strTooltip), lParam);
        return false;
    case PD_ZP_EVENT_LEAVE:
        // An lParam of 2 is not treated as really leaving: only notice 4 goes out and m_bMouseOn
        // stays set, which still shows in a later visibility notice.
        if (lParam == 2) {
            Send(4, m_bEnabled, 0);
            return false;
        }
        m_bMouseOn = 0;
        // Notice 7 needs an lParam of exactly 0 and an enabled button, whereas notice 6 follows
        // for every remaining value.
        if (lParam == 0 && m_bEnabled)
            Send(7, 1, 0);
        Send(6, 0, 0);
        return false;
    case PD_ZP_EVENT_MOVE:
        Send(4, m_bEnabled, 0);
        return false;
    case PD_ZP_EVENT_CLICK:
        Send(6, 0, 0);
        Send(3, Text(m_strParam, m_bHasParam), 0);
        return true;
    default: return false;
    }
}

// Takes ownership of pData when the type is 1. The array is released with delete[], so it must
// come from new PDColor[]. For other types false is returned and the caller still owns the data.
bool CPDZpColorSaver::OnInternalData(uint16_t nDataType, void* pData, unsigned long nDataSize)
{
    if (nDataType != 1)
        return false;
    delete[] m_pstruPreColors;
    m_pstruPreColors = static_cast<PDColor*>(pData);
    // A null array forces the count to 0 whatever size was passed, so count and pointer agree.
    m_nPreColorsCount = pData ? nDataSize : 0;
    return true;
}

bool CPDZpTextButton::StringToColor(const wchar_t* pszText, PDColor& crColor)
{
    if (!pszText)
        return false;
    // The text is a decimal number with the first colour component in its lowest byte: "16711680"
    // is 0xFF0000 and gives {0, 0, 255}. Text without leading digits yields 0, hence {0, 0, 0}.
    // Null leaves crColor untouched.
    const long n = wcstol(pszText, nullptr, 10);
    crColor = {static_cast<uint8_t>(n & 255), static_cast<uint8_t>((n >> 8) & 255),
               static_cast<uint8_t>((n >> 16) & 255)};
    return true;
}

bool CPDZpTextButton::SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3)
{
    TakeCtrlID(p1);
    m_strIDForHL.clear();
    if (m_strCtrlID.size() > 4) {
        // Four characters are compared but five are removed, so that the T before "EXT2" goes too:
        // "btnTEXT2" becomes "btn". The extra size test leaves the result empty for an identifier
        // of just five characters.
        if (EndsWithNoCase(m_strCtrlID, L"EXT2")) {
            if (m_strCtrlID.size() > 5)
                m_strIDForHL = m_strCtrlID.substr(0, m_strCtrlID.size() - 5);
        } else if (EndsWithNoCase(m_strCtrlID, L"TEXT")) {
            // "btnTEXT" becomes "btn". Identifiers with neither ending get no highlight
            // identifier.
            m_strIDForHL = m_strCtrlID.substr(0, m_strCtrlID.size() - 4);
        }
    }
    m_strOverColor = Copy(p2);
    m_bHasOverColor = p2 != nullptr;
    m_strParam2 = Copy(p3);
    m_bHasParam2 = p3 != nullptr;
    return true;
}

void CPDZpTextButton::SendOverColor()
{
    if (!m_bHasOverColor)
        return;
    // The notice passes the address of m_crSend, a member, so the colour outlives this call. The
    // next colour notice overwrites it.
    StringToColor(m_strOverColor.c_str(), m_crSend);
    Send(8, reinterpret_cast<LPARAM>(&m_crSend), 0);
}

bool CPDZpTextButton::GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue)
{
    // No text option exists here, so only status and visibility can be read.
    return GetFlagOrText(lpCtrlID, eOption, pValue, PD_ZP_OPTION_STATUS, nullptr);
}

bool CPDZpTextButton::SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue)
{
    if (!IsForMe(lpCtrlID, eOption == PD_ZP_OPTION_STATUS))
        return false;
    const uint8_t b = FlagOf(pValue);
    switch (eOption) {
    case PD_ZP_OPTION_STATUS:
        if (b == m_bEnabled)
            return true;
        // The colour notice goes out before m_bEnabled changes, because its number depends on the
        // old state: 9 when an enabled button is being disabled, 17 when a disabled one is being
        // enabled. Without a third parameter, disabling falls back to SendSaved and enabling sends
        // no colour.
        if (m_bHasParam2) {
            StringToColor(m_strParam2.c_str(), m_crSend);
            Send(m_bEnabled ? 9 : 17, reinterpret_cast<LPARAM>(&m_crSend), 1);
        } else if (m_bEnabled) {
            SendSaved(9);
        }
        m_bEnabled = b;
        Send(1, b, 0);
        return true;
    case PD_ZP_OPTION_VISIBLE: return SetVisible(b, 0);
    case PD_ZP_OPTION_HIGHLIGHT:
        if (!m_bVisible)
            return true;
        if (b == 0) {
            // The mouse state follows the highlight even on a disabled button; only the colour
            // notice is held back.
            m_bMouseOn = 0;
            if (m_bEnabled)
                SendSaved(8);
        } else {
            m_bMouseOn = 1;
            if (m_bEnabled)
                SendOverColor();
        }
        return true;
    default: return false;
    }
}

bool CPDZpTextButton::OnEvent(unsigned long nEventID, WPARAM, LPARAM lParam)
{
    if (!m_bVisible)
        return false;
    switch (nEventID) {
    case PD_ZP_EVENT_ENTER:
        if (lParam == 1)
            Send(4, m_bEnabled, 0);
        m_bMouseOn = 1;
        if (m_bEnabled)
            SendOverColor();
        return false;
    case PD_ZP_EVENT_LEAVE:
        // As with the image button, 2 reports the state through notice 4 and leaves the mouse
        // state set.
        if (lParam == 2) {
            Send(4, m_bEnabled, 0);
            return false;
        }
        m_bMouseOn = 0;
        if (lParam == 0 && m_bEnabled)
            SendSaved(8);
        return false;
    case PD_ZP_EVENT_MOVE:
        Send(4, m_bEnabled, 0);
        return false;
    case PD_ZP_EVENT_CLICK:
        // The click goes out even when the button is disabled. Both parameters carry the same
        // text, or null when none was given.
        Send(3, Text(m_strParam2, m_bHasParam2), Text(m_strParam2, m_bHasParam2));
        return true;
    default: return false;
    }
}

bool CPDZpHyperLink::SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3)
{
    TakeCtrlID(p1);
    m_strURL = Copy(p2);
    // Without a third parameter the address doubles as the tooltip. A third parameter that is
    // present but empty keeps the tooltip empty.
    m_strTooltip = p3 ? std::wstring(p3) : m_strURL;
    return true;
}

bool CPDZpHyperLink::GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue)
{
    return GetFlagOrText(lpCtrlID, eOption, pValue, PD_ZP_OPTION_URL, &m_strURL);
}

bool CPDZpHyperLink::SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue)
{
    if (!IsForMe(lpCtrlID, eOption == PD_ZP_OPTION_STATUS))
        return false;
    const uint8_t b = FlagOf(pValue);
    switch (eOption) {
    case PD_ZP_OPTION_STATUS: return SetEnabled(b);
    case PD_ZP_OPTION_URL: return TakeText(m_strURL, pValue);
    case PD_ZP_OPTION_VISIBLE: return SetVisible(b, 0);
    default: return false;
    }
}

bool CPDZpHyperLink::OnEvent(unsigned long nEventID, WPARAM, LPARAM lParam)
{
    if (!m_bVisible)
        return false;
    switch (nEventID) {
    case PD_ZP_EVENT_ENTER:
        m_bMouseOn = 1;
        if (m_bEnabled) {
            m_crSend = kLinkHover;
            Send(9, reinterpret_cast<LPARAM>(&m_crSend), 0);
        }
        Send(5, Text(m_strTooltip), lParam);
        return false;
    case PD_ZP_EVENT_LEAVE:
        m_bMouseOn = 0;
        // The saved colour is sent only for an lParam of 0 on an enabled link, while m_bMouseOn is
        // cleared and notice 6 sent in every case.
        if (lParam == 0 && m_bEnabled)
            SendSaved(9);
        Send(6, 0, 0);
        return false;
    case PD_ZP_EVENT_MOVE:
        Send(4, m_bEnabled, 0);
        return false;
    case PD_ZP_EVENT_CLICK:
        // Only an enabled link changes to the visited colour. The 1 in the last parameter sets
        // this notice apart from the hover colour, which sends 0.
        if (m_bEnabled) {
            m_crSend = kLinkVisited;
            Send(9, reinterpret_cast<LPARAM>(&m_crSend), 1);
        }
        Send(6, 0, 0);
        Send(3, Text(m_strTooltip), 0);
        return true;
    default: return false;
    }
}

bool CPDZpCheckBox::SetParam(const wchar_t* p1, const wchar_t* p2, const wchar_t*)
{
    TakeCtrlID(p1);
    // Anything but "CHECKED", in whatever case, starts the box unchecked, including a missing
    // parameter.
    m_bChecked = p2 && wcscasecmp(p2, L"CHECKED") == 0 ? 1 : 0;
    return true;
}

bool CPDZpCheckBox::GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue)
{
    // The check state is handled here because the shared reader knows only status, visibility and
    // one text.
    if (eOption == PD_ZP_OPTION_CHECK && lpCtrlID && IsForMe(lpCtrlID, false)) {
        PutFlag(pValue, m_bChecked);
        return true;
    }
    return GetFlagOrText(lpCtrlID, eOption, pValue, PD_ZP_OPTION_STATUS, nullptr);
}

bool CPDZpCheckBox::SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue)
{
    if (!IsForMe(lpCtrlID, eOption == PD_ZP_OPTION_STATUS))
        return false;
    const uint8_t b = FlagOf(pValue);
    switch (eOption) {
    case PD_ZP_OPTION_STATUS:
        if (b == m_bEnabled)
            return true;
        m_crSend = kCheckBoxGrey;
        // The number is chosen from the old state, so this must come before the assignment: 20
        // while the box is still enabled, 19 while it is still disabled.
        Send(m_bEnabled ? 20 : 19, reinterpret_cast<LPARAM>(&m_crSend), 1);
        m_bEnabled = b;
        Send(1, b, 0);
        return true;
    case PD_ZP_OPTION_CHECK:
        // Unlike status and visibility, notice 16 is sent even if the value has not changed.
        m_bChecked = b;
        Send(16, b, 0);
        return true;
    case PD_ZP_OPTION_VISIBLE: return SetVisible(b, m_bChecked ? 1 : 0);
    default: return false;
    }
}

bool CPDZpCheckBox::OnEvent(unsigned long nEventID, WPARAM, LPARAM)
{
    if (!m_bVisible)
        return false;
    switch (nEventID) {
    case PD_ZP_EVENT_ENTER: m_bMouseOn = 1; return false;
    case PD_ZP_EVENT_LEAVE: m_bMouseOn = 0; return false;
    case PD_ZP_EVENT_CLICK:
        // A disabled box does not flip, but the click is still reported through notice 3 with its
        // unchanged state. When enabled, the flip comes first, so both notices carry the new
        // state.
        if (m_bEnabled) {
            m_bChecked = m_bChecked ? 0 : 1;
            Send(16, m_bChecked, 0);
        }
        Send(3, m_bChecked, 0);
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- tag

CPDTag::CPDTag()
{
    SetObjectType(97);
}

CPDTag::~CPDTag()
{
    delete m_pTagAction;
}

bool CPDTag::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) {
        // Both identifiers are read only if eight bytes remain; a shorter body fails and leaves
        // the record untouched.
        if (body.Remaining() < 8)
            return false;
        body >> m_struPDTag.TagNameID >> m_struPDTag.TagValueID;
        return true;
    });
}

bool CPDTag::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    arFile << m_struPDTag.TagNameID << m_struPDTag.TagValueID;
    return true;
}

CPDStringObject* CPDTag::StringObject(uint32_t nID)
{
    // The lookup runs on the document's current page, so the page holding the strings must be
    // current when the tag is initialised. Without a document or page, or with an object that is
    // not a string object, the result is null.
    CPDWbPage* pPage = PDModelDoc(m_pPDDocument) ? PDModelDoc(m_pPDDocument)->GetCurrentPage() : nullptr;
    return pPage ? dynamic_cast<CPDStringObject*>(pPage->GetObjectByIDandType(nID, 48)) : nullptr;
}

CPDStringObject* CPDTag::GetTagNameObj()
{
    return StringObject(m_struPDTag.TagNameID);
}

CPDStringObject* CPDTag::GetTagValueObj()
{
    return StringObject(m_struPDTag.TagValueID);
}

bool CPDTag::InitTagName()
{
    m_strTagName.clear();
    m_bHasName = false;
    CPDStringObject* p = GetTagNameObj();
    if (!p || !p->GetStringData())
        return false;
    // An empty or non-Unicode name still counts as a successful read, but m_bHasName stays false,
    // which makes InitTagAction return false.
    if (p->GetPDStringObjectStru().Count == 0 || p->GetPDStringObjectStru().Unicode != 1)
        return true;
    if (const wchar_t* s = p->GetPDString()) {
        m_strTagName = s;
        m_bHasName = true;
    }
    return true;
}

bool CPDTag::InitTagValue()
{
    m_struTagValue.aParams.clear();
    CPDStringObject* p = GetTagValueObj();
    if (!p || !p->GetStringData())
        return false;
    const wchar_t* s = p->GetPDString();
    return s && ParseTagValue(s, m_struTagValue);
}

// Splits the text into parameters. With "a" and "b" around one separator the result is two
// entries. A value that does not start with the begin marker succeeds with no parameters, and only
// null fails.
bool CPDTag::ParseTagValue(const wchar_t* pszValue, PDTagValue& struValue)
{
    struValue.aParams.clear();
    if (!pszValue)
        return false;
    const size_t nBegin = wcslen(kPDZpRunBegin);
    const size_t nSep = wcslen(kPDZpRunSeparator);
    const size_t nEnd = wcslen(kPDZpRunEnd);
    if (wcsncmp(pszValue, kPDZpRunBegin, nBegin) != 0)
        return true;
    const wchar_t* pStart = pszValue + nBegin;
    const wchar_t* p = pStart;
    // Stops at the end marker or at the end of the text, so without an end marker the rest becomes
    // the last parameter.
    while (*p && wcsncmp(p, kPDZpRunEnd, nEnd) != 0) {
        if (wcsncmp(p, kPDZpRunSeparator, nSep) == 0) {
            struValue.aParams.emplace_back(pStart, p);
            p += nSep;
            pStart = p;
        } else {
            ++p;
        }
    }
    // The piece after the last separator has none behind it and is added here. A begin marker
    // directly followed by the end marker therefore gives one empty parameter, not zero.
    struValue.aParams.emplace_back(pStart, p);
    return true;
}

int CPDTag::Kind() const
{
    if (!m_bHasName)
        return 0;
    if (EqualsNoCase(m_strTagName, kNameImageButton))
        return 1;
    if (EqualsNoCase(m_strTagName, kNameTextButton))
        return 2;
    if (EqualsNoCase(m_strTagName, kNameHyperlink))
        return 3;
    if (EqualsNoCase(m_strTagName, kNameCheckBox))
        return 4;
    return 0;
}

bool CPDTag::InitTagAction()
{
    // The old control is deleted first, so calling this again rebuilds it, and pointers obtained
    // from the previous control become invalid.
    delete m_pTagAction;
    m_pTagAction = nullptr;
    // Both reads run before either result is tested, so a failed name does not leave parameters
    // from an earlier value behind.
    const bool bName = InitTagName();
    const bool bValue = InitTagValue();
    if (!bName || !bValue || !m_bHasName)
        return false;
    switch (Kind()) {
    case 1: m_pTagAction = new (std::nothrow) CPDZpImageButton; break;
    case 2: m_pTagAction = new (std::nothrow) CPDZpTextButton; break;
    case 3: m_pTagAction = new (std::nothrow) CPDZpHyperLink; break;
    case 4: m_pTagAction = new (std::nothrow) CPDZpCheckBox; break;
    // A tag with an unknown name is not an error: it simply has no control, and its property and
    // event calls return false.
    default: return true;
    }
    if (!m_pTagAction)
        return false;
    m_pTagAction->SetTag(this);
    const auto& a = m_struTagValue.aParams;
    // Parameters that are absent are passed as null rather than empty, which the controls' "given"
    // flags depend on. Entries beyond the third are ignored.
    m_pTagAction->SetParam(a.size() > 0 ? a[0].c_str() : nullptr, a.size() > 1 ? a[1].c_str() : nullptr,
                           a.size() > 2 ? a[2].c_str() : nullptr);
    return true;
}

bool CPDTag::SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue)
{
    return m_pTagAction && m_pTagAction->SetProperty(lpCtrlID, eOption, pValue);
}

bool CPDTag::GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue)
{
    return m_pTagAction && m_pTagAction->GetProperty(lpCtrlID, eOption, pValue);
}

bool CPDTag::OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam)
{
    return m_pTagAction && m_pTagAction->OnEvent(nEventID, wParam, lParam);
}

bool CPDTag::OnInternalData(uint16_t nDataType, void* pData, unsigned long nDataSize)
{
    return m_pTagAction && m_pTagAction->OnInternalData(nDataType, pData, nDataSize);
}

bool CPDTag::Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2)
{
    return m_pContainer && m_pContainer->Notify(nNfc, nCtrlID, lParam1, lParam2);
}

const wchar_t* CPDTag::GetIDForGroup()
{
    if (!m_pTagAction)
        return nullptr;
    // The two button kinds group by the shortened identifier, so controls whose identifiers differ
    // only in the ending share a group; links and check boxes use their full identifier.
    const int k = Kind();
    if (k == 1 || k == 2)
        return m_pTagAction->GetIDForHL();
    return m_pTagAction->GetCtrlID();
}

const wchar_t* CPDTag::GetIDForHL()
{
    return m_pTagAction && IsHighLightZPCtrl() ? m_pTagAction->GetIDForHL() : nullptr;
}

bool CPDTag::IsHighLightZPCtrl()
{
    const int k = Kind();
    return m_pTagAction && (k == 1 || k == 2);
}

// ---------------------------------------------------------------- tags

CPDTags::CPDTags()
{
    SetObjectType(98);
}

CPDTags::~CPDTags()
{
    DeleteAllTags();
}

void CPDTags::DeleteAllTags()
{
    // The list owns its tags, so pointers to them held elsewhere become invalid here.
    for (CPDTag* p : m_aTag)
        delete p;
    m_aTag.clear();
    m_struPDTags.TagCount = 0;
}

bool CPDTags::AddTag(CPDTag* pTag)
{
    // The limit is 255 because the count is stored in one byte. Ownership passes to the list only
    // when true is returned; otherwise the caller must delete the tag, as Do_Read does.
    if (!pTag || m_aTag.size() >= 255)
        return false;
    try {
        m_aTag.push_back(pTag);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Links the tag to this list so that its notices can climb further. A tag with no container
    // drops them.
    pTag->SetContainer(this);
    m_struPDTags.TagCount = static_cast<uint8_t>(m_aTag.size());
    return true;
}

bool CPDTags::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    DeleteAllTags();
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) {
        if (body.Remaining() < 1)
            return false;
        uint8_t nCount = 0;
        body >> nCount;
        // The byte counter cannot wrap: with the largest count, 255, the loop ends when i reaches
        // 255.
        for (uint8_t i = 0; i < nCount; ++i) {
            CPDTag* pTag = new (std::nothrow) CPDTag;
            if (!pTag)
                return false;
            // The document is set before reading because the tag later needs it to find its name
            // and value strings.
            pTag->SetPDDocument(m_pPDDocument);
            // A tag that cannot be read ends the whole read with false, but the tags added before
            // it stay in the list.
            if (!pTag->SerializeFromArchive(body, PD_POLICY_CURRENT, nullptr)) {
                delete pTag;
                return false;
            }
            if (!AddTag(pTag))
                delete pTag;
        }
        return true;
    });
}

bool CPDTags::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 4);
    arFile << static_cast<uint8_t>(m_aTag.size());
    for (CPDTag* p : m_aTag) {
        if (!p)
            return false;
        p->SerializeToArchive(arFile, PD_POLICY_CURRENT);
    }
    return true;
}

void CPDTags::InitalizeTags()
{
    for (CPDTag* p : m_aTag)
        p->InitalizeTag();
}

bool CPDTags::GetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void** pValue)
{
    for (CPDTag* p : m_aTag)
        if (p->GetProperty(lpCtrlID, eOption, pValue))
            return true;
    return false;
}

bool CPDTags::SetProperty(const wchar_t* lpCtrlID, PDZpOption eOption, void* pValue)
{
    // The first tag that accepts ends the search. A status change with a null identifier therefore
    // reaches only the first control that has an identifier of its own.
    for (CPDTag* p : m_aTag)
        if (p->SetProperty(lpCtrlID, eOption, pValue))
            return true;
    return false;
}

bool CPDTags::OnEvent(unsigned long nEventID, WPARAM wParam, LPARAM lParam)
{
    // Unlike the property calls, an event goes to every tag and the individual results are
    // dropped, so the caller gets true even if no control acted on it.
    for (CPDTag* p : m_aTag)
        p->OnEvent(nEventID, wParam, lParam);
    return true;
}

bool CPDTags::OnInternalData(uint16_t nDataType, void* pData, unsigned long nDataSize)
{
    // Stops at the first tag that accepts, which matters because that control takes ownership of
    // pData; offering it to a second one would give the array two owners.
    for (CPDTag* p : m_aTag)
        if (p->OnInternalData(nDataType, pData, nDataSize))
            return true;
    return false;
}

const wchar_t* CPDTags::GetIDForGroup()
{
    for (CPDTag* p : m_aTag)
        if (const wchar_t* s = p->GetIDForGroup())
            return s;
    return nullptr;
}

const wchar_t* CPDTags::GetIDForHL()
{
    for (CPDTag* p : m_aTag)
        if (const wchar_t* s = p->GetIDForHL())
            return s;
    return nullptr;
}

bool CPDTags::IsHighLightZPCtrl()
{
    for (CPDTag* p : m_aTag)
        if (p->IsHighLightZPCtrl())
            return true;
    return false;
}

bool CPDTags::Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2)
{
    return m_pContainer && m_pContainer->Notify(nNfc, nCtrlID, lParam1, lParam2);
}
