// Text runs: the record with its colour pair and advances, the string and
// font objects resolved on the page, font changes on a private descriptor,
// dimming and grey scale, measuring through the font space, and copies of
// the whole run or a slice of it.
#include "docshare/model/PDText.h"
#include "docshare/format/data/PDVector.h"

#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Documents above this version carry the usage byte.
constexpr uint8_t kLastVersionWithoutUsage = 12;
constexpr uint8_t kStyleItalic = 0x01;

// An all-zero rectangle stands for "not worked out yet" in the cached m_struBoundRect and
// m_struTextRect, which is why ClearRects zeroes them. A run whose box really is all zero is
// simply measured again on each request.
bool IsZero(const PDRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// A UTF-16 string object (Unicode 1) of the wide characters; null when it
// cannot be made.
CPDStringObject* NewUTF16StringObject(const wchar_t* p, size_t n, CPDDocument* pDoc)
{
    // Characters beyond the first plane take two units.
    uint64_t nUnits = 0;
    // The units are counted before anything is allocated, so the buffer fits exactly. This test
    // and the one in the writing loop below must stay the same, or the writes would no longer
    // match the size.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(p[i]);
        nUnits += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
    }
    // The byte count is kept within 31 bits, so the casts to 32 bits below lose nothing.
    if (nUnits * 2 > 0x7FFFFFFF)
        return nullptr;
    // The buffer is freed on every way out. For zero units none is allocated and the result is a
    // string object of length 0, not null.
    std::unique_ptr<uint8_t, decltype(&PDFreeMem)> bytes(
        static_cast<uint8_t*>(nUnits ? PDAllocMem(static_cast<DWORD>(nUnits * 2)) : nullptr), &PDFreeMem);
    if (nUnits && !bytes)
        return nullptr;
    uint8_t* q = bytes.get();
    // Writes one unit low byte first: 0x20AC goes out as AC 20.
    auto put = [&q](uint32_t u) {
        *q++ = static_cast<uint8_t>(u);
        *q++ = static_cast<uint8_t>(u >> 8);
    };
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = static_cast<uint32_t>(p[i]);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Splits the character into a surrogate pair. For U+1F600 the remainder is 0xF600; its
            // upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            // A value above 0x10FFFF also lands here and keeps its low 16 bits; the counting loop
            // allowed one unit for it.
            put(c & 0xFFFF);
        }
    }
    CPDStringObject* pObject = new (std::nothrow) CPDStringObject;
    if (!pObject)
        return nullptr;
    pObject->SetPDDocument(pDoc);
    pObject->SetPDStringObjectStru({1, static_cast<uint32_t>(nUnits)});
    pObject->SetPDStringObjectExtraData(bytes.get(), 1, static_cast<uint32_t>(nUnits));
    return pObject;
}

}  // namespace

CPDText::CPDText()
{
    SetObjectType(5);
}

// Frees only what the run owns: its advances, a string object given through SetStringObject, a
// descriptor that differs from the original one, and the tag name. A string object or descriptor
// looked up on a page is left alone.
CPDText::~CPDText()
{
    PDFreeMem(m_pDeltaBuffer);
    if (m_bIsStringObjectSet)
        delete m_pStringObject;
    if (m_pFontDescriptor != m_pFontDescriptorOrg)
        delete m_pFontDescriptor;
    PDFreeMem(m_lpszTagName);
}

// Gives the bytes used for the size, chosen by character count: 31 characters give 1, 32 to 4999
// give 2, and 5000 or more give 4.
uint8_t CPDText::GetSizeWidth()
{
    if (m_struPDText.CharCount <= 31)
        return 1;
    return m_struPDText.CharCount < 5000 ? 2 : 4;
}

bool CPDText::ReadCoreData_Early(CPDArchive& ar)
{
    // Without a document the usage byte is expected. WriteCoreData_Early makes the same choice,
    // and the two must agree or every later field would shift.
    const bool bUsage = !m_pPDDocument || m_pPDDocument->GetVersion() > kLastVersionWithoutUsage;
    // Sums the fixed part of the record: position 4, the colour pair as the object flag sizes it,
    // the flag byte 1, extra space 2, the character count and three ids 16, alignment 1, and the
    // usage byte if there is one. Checking the sum once covers all the reads up to the advances.
    const DWORD nFixed = 4 + PDColorPairSize(GetObjectFlag()) + 1 + 2 + 16 + 1 + (bUsage ? 1 : 0);
    if (ar.Remaining() < nFixed)
        return false;
    PDText& r = m_struPDText;
    int16_t x = 0;
    int16_t y = 0;
    ar >> x >> y;
    r.Position = {x, y};
    ar.ReadBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag());
    ar >> r.MixAndUnicodeAndDeltaAndRtl >> r.ExtraSpace >> r.CharCount >> r.String >> r.FontDescriptor >> r.Font >>
        r.TextAlign;
    if (bUsage)
        ar >> r.Usage;
    // Advances from an earlier read go first, so a record without the delta flag, or a read that
    // fails below, leaves none behind.
    PDFreeMem(m_pDeltaBuffer);
    m_pDeltaBuffer = nullptr;
    m_dwDeltaBufferSize = 0;
    if ((r.MixAndUnicodeAndDeltaAndRtl & PD_TEXT_MIX_DELTA) && r.CharCount > 0) {
        // The advances must be in the record before any memory is taken for them.
        if (static_cast<uint64_t>(r.CharCount) * 2 > ar.Remaining())
            return false;
        // A size past what a 32-bit count holds is a failed allocation, never
        // a wrapped small block.
        const uint64_t nBytes = static_cast<uint64_t>(r.CharCount) * 4;
        if (nBytes <= UINT32_MAX)
            m_pDeltaBuffer = static_cast<int32_t*>(PDAllocMem(static_cast<DWORD>(nBytes)));
        if (m_pDeltaBuffer) {
            m_dwDeltaBufferSize = static_cast<DWORD>(nBytes);
            for (uint32_t i = 0; i < r.CharCount; ++i) {
                // Advances are signed 16-bit values in the record and 32-bit in memory, so
                // negative ones stay negative. A run of 100 characters takes 200 bytes in the
                // record and 400 here.
                int16_t d = 0;
                ar >> d;
                m_pDeltaBuffer[i] = d;
            }
        } else {
            // The text goes on without advances; the record's next field
            // still follows them.
            if (static_cast<uint64_t>(r.CharCount) * 2 > INT32_MAX)
                return false;
            ar.Seek(PDSEEK_CUR, static_cast<int32_t>(r.CharCount * 2));
        }
    }
    // Keeps the colour as read, for OnGrayScale and RestoreProperties to put back.
    m_crOrgTextColor = r.ForegroundColor;
    ClearRects();
    return true;
}

bool CPDText::WriteCoreData_Early(CPDArchive& ar)
{
    // Comes before any field is written, so that a run with saved properties is stored with its
    // saved position and original colour, not the current ones.
    RestoreProperties();
    PDText& r = m_struPDText;
    // The flag says whether advances follow, so it follows the buffer held.
    if (m_pDeltaBuffer)
        r.MixAndUnicodeAndDeltaAndRtl |= PD_TEXT_MIX_DELTA;
    else
        r.MixAndUnicodeAndDeltaAndRtl &= static_cast<uint8_t>(~PD_TEXT_MIX_DELTA);
    ar << static_cast<int16_t>(r.Position.x) << static_cast<int16_t>(r.Position.y);
    // Writing the colours may settle on another object flag. It is stored back because
    // ReadCoreData_Early uses the flag to tell the size and form of the pair.
    SetObjectFlag(ar.WriteBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag()));
    ar << r.MixAndUnicodeAndDeltaAndRtl << r.ExtraSpace << r.CharCount << r.String << r.FontDescriptor << r.Font
       << r.TextAlign;
    if (!m_pPDDocument || m_pPDDocument->GetVersion() > kLastVersionWithoutUsage)
        ar << r.Usage;
    if (m_pDeltaBuffer) {
        // Exactly CharCount advances are written, since the reader takes that many. If the buffer
        // holds 3 and the count is 5, the last two go out as 0.
        const uint32_t nHeld = m_dwDeltaBufferSize / 4;
        for (uint32_t i = 0; i < r.CharCount; ++i)
            ar << static_cast<int16_t>(i < nHeld ? m_pDeltaBuffer[i] : 0);
    }
    return true;
}

void CPDText::ClearRects()
{
    m_struBoundRect = {};
    m_struTextRect = {};
}

void CPDText::SetPDTextStru(const PDText& rec)
{
    m_struPDText = rec;
    SetObjectType(5);
    ClearRects();
}

// Replaces the advances with a copy of the given ones; the size is in bytes, four for each
// character. The old buffer is freed first, so the source must not be the run's own buffer. Null,
// a zero size or a failed allocation leaves the run without advances.
void CPDText::SetPDTextExtraData(const int32_t* pDeltaBuffer, DWORD dwDeltaBufferSize)
{
    PDFreeMem(m_pDeltaBuffer);
    m_pDeltaBuffer = nullptr;
    m_dwDeltaBufferSize = 0;
    if (!pDeltaBuffer || dwDeltaBufferSize == 0)
        return;
    m_pDeltaBuffer = static_cast<int32_t*>(PDAllocMem(dwDeltaBufferSize));
    if (!m_pDeltaBuffer)
        return;
    std::memcpy(m_pDeltaBuffer, pDeltaBuffer, dwDeltaBufferSize);
    m_dwDeltaBufferSize = dwDeltaBufferSize;
}

// ---------------------------------------------------------------- objects

CPDStringObject* CPDText::GetStringObject(CPDWbPage* pPage)
{
    // The first object found is kept, and from then on pPage no longer matters. A failed lookup is
    // not remembered, so the next call tries again.
    if (m_pStringObject)
        return m_pStringObject;
    if (!pPage && m_pPDDocument)
        pPage = PDModelDoc(m_pPDDocument)->GetCurrentPage();
    // An object found this way is only borrowed: m_bIsStringObjectSet stays 0, so the run does not
    // delete it.
    if (pPage)
        m_pStringObject = dynamic_cast<CPDStringObject*>(pPage->GetObjectByIDandType(m_struPDText.String, 48));
    return m_pStringObject;
}

CPDFontDescriptor* CPDText::GetFontDescriptor(CPDWbPage* pPage)
{
    if (m_pFontDescriptor)
        return m_pFontDescriptor;
    if (!pPage && m_pPDDocument)
        pPage = PDModelDoc(m_pPDDocument)->GetCurrentPage();
    if (pPage) {
        // Both pointers are set to the same object, and while they are equal the descriptor counts
        // as shared. PrivateDescriptor separates them, and the destructor deletes the current one
        // only when they differ.
        m_pFontDescriptorOrg =
            dynamic_cast<CPDFontDescriptor*>(pPage->GetObjectByIDandType(m_struPDText.FontDescriptor, 36));
        m_pFontDescriptor = m_pFontDescriptorOrg;
    }
    return m_pFontDescriptor;
}

CPDFontDescriptor* CPDText::GetFontDescriptorOrg(CPDWbPage* pPage)
{
    // Called for its effect: the first lookup is what fills m_pFontDescriptorOrg.
    GetFontDescriptor(pPage);
    return m_pFontDescriptorOrg;
}

const wchar_t* CPDText::GetString()
{
    CPDStringObject* p = GetStringObject(nullptr);
    return p ? p->GetPDString() : nullptr;
}

void CPDText::SetParagraph(CPDParagraphRecord* p)
{
    m_pCPDParagraph = static_cast<CPDParagraph*>(p);
}

// The run takes ownership of p and deletes the object it owned before, unless it is the same one.
// Null clears the ownership flag, and the next GetStringObject looks the text up by the record's
// id again.
void CPDText::SetStringObject(CPDStringObject* p)
{
    if (m_bIsStringObjectSet && m_pStringObject != p)
        delete m_pStringObject;
    m_pStringObject = p;
    m_bIsStringObjectSet = p ? 1 : 0;
}

// Drops a private copy and takes p as both original and current descriptor. As the two are equal,
// the run will not delete p.
void CPDText::SetFontDescriptor(CPDFontDescriptor* p)
{
    if (m_pFontDescriptor != m_pFontDescriptorOrg)
        delete m_pFontDescriptor;
    m_pFontDescriptorOrg = p;
    m_pFontDescriptor = p;
}

// Undoes changes made on a private copy by deleting it and going back to the original. With no
// private copy the assignment changes nothing.
void CPDText::RestoreFontDescriptor()
{
    if (m_pFontDescriptor != m_pFontDescriptorOrg)
        delete m_pFontDescriptor;
    m_pFontDescriptor = m_pFontDescriptorOrg;
}

void CPDText::SetString(const wchar_t* lpString, uint32_t nCharCount)
{
    // The new object is built before the old one is released, so lpString may point into the run's
    // present text. If it cannot be made, the text and its count stay as they were.
    CPDStringObject* p = NewUTF16StringObject(lpString ? lpString : L"", lpString ? nCharCount : 0, PDModelDoc(m_pPDDocument));
    if (!p)
        return;
    SetStringObject(p);
    m_struPDText.CharCount = nCharCount;
    ClearRects();
}

// Gives the descriptor the run may change. The first call clones the shared one; later calls find
// the two pointers different and return the same copy. Null means there is no descriptor or no
// copy could be made, and callers then change nothing.
CPDFontDescriptor* CPDText::PrivateDescriptor()
{
    CPDFontDescriptor* p = GetFontDescriptor(nullptr);
    if (p && p == m_pFontDescriptorOrg) {
        // Without a copy there is nothing of the run's own to change: the
        // shared descriptor belongs to the table and every run using it.
        CPDFontDescriptor* pCopy = p->Clone();
        if (!pCopy)
            return nullptr;
        m_pFontDescriptor = pCopy;
    }
    return m_pFontDescriptor;
}

// ---------------------------------------------------------------- font

uint8_t CPDText::GetFontStyle(uint8_t Styles)
{
    // Reading also goes through PrivateDescriptor, so this call can create the run's own copy.
    // IsItalic looks at the style without doing that.
    CPDFontDescriptor* p = PrivateDescriptor();
    return p ? static_cast<uint8_t>(p->GetPDFontDescriptorStru().Style & Styles) : 0;
}

void CPDText::ResetFontStyle(uint8_t Value, uint8_t Styles)
{
    if (CPDFontDescriptor* p = PrivateDescriptor()) {
        tagPDFontDescriptor d = p->GetPDFontDescriptorStru();
        // Only the bits in Styles change, and they take their state from Value. With Style 0x03,
        // Styles 0x01 and Value 0 the result is 0x02.
        d.Style = static_cast<uint8_t>((d.Style & ~Styles) | (Value & Styles));
        p->SetPDFontDescriptorStru(d);
    }
}

uint16_t CPDText::GetFontWeight()
{
    CPDFontDescriptor* p = PrivateDescriptor();
    // 500 is the answer when there is no descriptor to ask.
    return p ? p->GetPDFontDescriptorStru().Weight : 500;
}

void CPDText::ResetFontWeight(uint16_t Weight)
{
    if (CPDFontDescriptor* p = PrivateDescriptor()) {
        tagPDFontDescriptor d = p->GetPDFontDescriptorStru();
        d.Weight = Weight;
        p->SetPDFontDescriptorStru(d);
    }
}

uint32_t CPDText::GetFontName()
{
    CPDFontDescriptor* p = PrivateDescriptor();
    return p ? p->GetPDFontDescriptorStru().FontName : PD_NO_OBJECT;
}

void CPDText::ResetFontCharSet(uint8_t nCharSet)
{
    if (CPDFontDescriptor* p = PrivateDescriptor()) {
        tagPDFontDescriptor d = p->GetPDFontDescriptorStru();
        d.CharSet = nCharSet;
        p->SetPDFontDescriptorStru(d);
    }
}

// Sets the face by the id of its name object; PD_NO_OBJECT leaves the font alone. Two weights move
// with the face, 400 to 500 and 700 to 800, while others such as 600 stay.
void CPDText::ResetFontName(uint32_t nFontName)
{
    if (nFontName == PD_NO_OBJECT)
        return;
    if (CPDFontDescriptor* p = PrivateDescriptor()) {
        tagPDFontDescriptor d = p->GetPDFontDescriptorStru();
        d.FontName = nFontName;
        if (d.Weight == 400)
            d.Weight = 500;
        else if (d.Weight == 700)
            d.Weight = 800;
        p->SetPDFontDescriptorStru(d);
    }
}

void CPDText::ResetFontName(const PDUTF16String& strName)
{
    // An empty name names no face: the font stays as it is.
    if (strName.empty() || !m_pPDDocument)
        return;
    CPDWbPage* pPage = PDModelDoc(m_pPDDocument)->GetCurrentPage();
    if (!pPage)
        return;
    CPDStringObject* pName = NewUTF16StringObject(strName.c_str(), strName.size(), PDModelDoc(m_pPDDocument));
    if (!pName)
        return;
    // The name has to be an object of the current page before the descriptor can refer to it by
    // id. With an id of 0 the name object is still this method's to delete.
    const DWORD nID = pPage->AddObject(pName, 3, 0);
    if (nID == 0) {
        delete pName;
        return;
    }
    if (nID != PD_NO_OBJECT)
        ResetFontName(nID);
}

void CPDText::ResetFontSize(PDSize szSize)
{
    if (CPDFontDescriptor* p = GetFontDescriptor(nullptr)) {
        tagPDFontDescriptor d = p->GetPDFontDescriptorStru();
        d.Height = static_cast<int16_t>(szSize.width);
        p->SetPDFontDescriptorStru(d);
    }
}

// ---------------------------------------------------------------- colour

void CPDText::Dim(const tagPDColor& crDimColor)
{
    // A second Dim is ignored; otherwise the dim colour itself would be saved and UnDim could not
    // bring the real one back.
    if (m_bIsDimed)
        return;
    m_crBeforeDimColor = m_struPDText.ForegroundColor;
    m_struPDText.ForegroundColor = crDimColor;
    m_bIsDimed = 1;
}

void CPDText::UnDim()
{
    // Without a Dim before it, m_crBeforeDimColor holds nothing worth restoring.
    if (!m_bIsDimed)
        return;
    m_struPDText.ForegroundColor = m_crBeforeDimColor;
    m_bIsDimed = 0;
}

PDColor CPDText::GrayScaleColor(PDColor crOrg)
{
    PDColor c = {};
    GrayScaleColor8(crOrg.red, crOrg.green, crOrg.blue, &c.red, &c.green, &c.blue);
    return c;
}

void CPDText::OnGrayScale(uint8_t bRestore)
{
    // Grey is worked out from the current colour, while restoring uses the colour kept in
    // m_crOrgTextColor, so it does not matter how often the run was greyed in between.
    m_struPDText.ForegroundColor = bRestore ? m_crOrgTextColor : GrayScaleColor(m_struPDText.ForegroundColor);
}

void CPDText::RestoreProperties()
{
    // Until properties have been saved the backup fields mean nothing. The flag stays set
    // afterwards, so the call can be repeated with the same result.
    if (!m_bIsPropertiesSaved)
        return;
    m_struPDText.Position = m_struBackupOrgPosition;
    m_nCurRotation = m_nOrgRotation;
    m_struPDText.ForegroundColor = m_crOrgTextColor;
}

// ---------------------------------------------------------------- location

void CPDText::RestoreTextLocation()
{
    // Relies on a position having been stored in m_struBackupOrgPosition beforehand; no flag is
    // tested here.
    m_struPDText.Position = m_struBackupOrgPosition;
    m_dXFactor = 1.0;
    m_dYFactor = 1.0;
}

void CPDText::AdjustZoomRatio(float fXFactor, float fYFactor)
{
    m_dXFactor = fXFactor;
    m_dYFactor = fYFactor;
}

void CPDText::ResetTextLocation(PDPoint newPoint)
{
    m_struPDText.Position = newPoint;
    // The cached boxes were built from the old position and would be returned unchanged if they
    // were not cleared.
    ClearRects();
}

void CPDText::AdjustPositionForReplaceText(const tagPDPoint& offPos)
{
    m_struPDText.Position.x += offPos.x;
    m_struPDText.Position.y += offPos.y;
    ClearRects();
}

// ---------------------------------------------------------------- measuring

int32_t CPDText::DeltaSum(uint32_t nFrom, uint32_t nTo) const
{
    int64_t s = 0;
    const uint32_t nHeld = m_dwDeltaBufferSize / 4;
    for (uint32_t i = nFrom; i < nTo && i < nHeld; ++i)
        s += m_pDeltaBuffer[i];
    return static_cast<int32_t>(s);
}

// Measures the first nCharCount characters of the run's own text. pString is only tested for null;
// the characters come from the string object. The result is 0 whenever the text, descriptor, face,
// document or font space is missing.
int32_t CPDText::GetTextExtent(const wchar_t* pString, uint32_t nCharCount, CPDWbPage* pPage)
{
    if (nCharCount == 0 || !pString)
        return 0;
    // Stored advances settle the width by themselves, so neither the font nor the font space is
    // needed.
    if (HasDeltas())
        return DeltaSum(0, nCharCount);
    CPDFontDescriptor* pDesc = GetFontDescriptor(pPage);
    CPDStringObject* pString0 = GetStringObject(pPage);
    if (!pDesc || !pString0 || !m_pPDDocument)
        return 0;
    const tagPDFontDescriptor& d = pDesc->GetPDFontDescriptorStru();
    CPDWbPage* pLookup = pPage ? pPage : PDModelDoc(m_pPDDocument)->GetCurrentPage();
    CPDStringObject* pFace =
        pLookup ? dynamic_cast<CPDStringObject*>(pLookup->GetObjectByIDandType(d.FontName, 48)) : nullptr;
    const wchar_t* pFaceName = pFace ? pFace->GetPDString() : nullptr;
    if (!pFace)
        return 0;
    CFFSpace* pSpace = PDModelDoc(m_pPDDocument)->GetFFSpace();
    if (!pSpace)
        return 0;
    const wchar_t* pText = pString0->GetPDString();
    if (!pText)
        return 0;
    // Measure no further than the run's own characters.
    const uint32_t nHave = static_cast<uint32_t>(wcslen(pText));
    nCharCount = std::min(nCharCount, nHave);
    // The measuring context draws for the document's application.
    const HDC hDC = CreateCompatibleDC(0, PDModelDoc(m_pPDDocument)->GetApp());
    // The font space comes from the document, not from this run, so its ratio, axis direction and
    // device context are set anew for each measurement.
    pSpace->FFSetAspectRatio(1.0);
    pSpace->SetYAxisDirection(-1);
    pSpace->FFSetDC(hDC);
    FFFontDesc_t fd = {};
    fd.escapementAngle = d.Orientation;
    // Width and height may be negative in the descriptor; the font is chosen by their size alone.
    fd.width = static_cast<int16_t>(std::abs(d.AveCharWidth));
    fd.height = static_cast<int16_t>(std::abs(d.Height));
    fd.weight = static_cast<int16_t>(d.Weight);
    fd.style = d.Style;
    fd.charset = d.CharSet;
    if (pFaceName)
        wcsncpy(fd.faceName, pFaceName, 32);
    fd.fXFactor = 1.0;
    fd.fYFactor = 1.0;
    // Stays 0 when the font cannot be selected.
    int32_t nExtent = 0;
    if (pSpace->FFSelectFont(&fd) == 0)
        nExtent = pSpace->FFGetTextExtent(pText, static_cast<int32_t>(nCharCount), nullptr);
    if (hDC)
        DeleteDC(hDC);
    return nExtent;
}

int32_t CPDText::LineHeight()
{
    CPDFontDescriptor* p = GetFontDescriptor(nullptr);
    const int32_t h = p ? p->GetPDFontDescriptorStru().Height : 0;
    // A line is the font height plus a quarter, rounded down: 20 gives 25 and 22 gives 27. A
    // negative height gives a negative line, which Order later turns into a proper box.
    return h + (h >> 2);
}

PDSize CPDText::GetOrgSize(CPDWbPage* pPage)
{
    // Measured once and then kept; ClearRects does not reset it. GetStringObject(pPage) in the
    // test also matters by itself: it resolves the text on the given page, so that GetString()
    // below does not go to the current page for it.
    if (m_struOrgTextSize.width == 0 && m_struOrgTextSize.height == 0 && GetStringObject(pPage)) {
        m_struOrgTextSize.width = GetTextExtent(GetString(), m_struPDText.CharCount, pPage);
        CPDFontDescriptor* p = GetFontDescriptorOrg(pPage);
        const int32_t h = p ? p->GetPDFontDescriptorStru().Height : 0;
        m_struOrgTextSize.height = h + (h >> 2);
    }
    return m_struOrgTextSize;
}

namespace {

// Vertical text runs down from its origin: the box is turned a quarter.
void TurnVertical(PDRect& r)
{
    // Extent and line height swap roles, and the column lies to the left of the origin. {100, 200,
    // 150, 220} has w 50 and h 20 and becomes {80, 200, 100, 250}. The old left edge is kept aside
    // because r.left is overwritten first.
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    const int32_t left = r.left;
    r.left = left - h;
    r.right = left;
    r.bottom = r.top + w;
}

// Makes left and top the smaller edges, which a negative height or extent would otherwise upset.
void Order(PDRect& r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

}  // namespace

PDRect CPDText::GetBoundRect()
{
    if (!IsZero(m_struBoundRect))
        return m_struBoundRect;
    // The box is taken at the backed-up position if there is one, so it stays put while the run's
    // current position changes. A backup of (0, 0) counts as none.
    const PDPoint o = (m_struBackupOrgPosition.x == 0 && m_struBackupOrgPosition.y == 0) ? m_struPDText.Position
                                                                                         : m_struBackupOrgPosition;
    PDRect r = {o.x, o.y, o.x + GetTextExtent(GetString(), m_struPDText.CharCount, nullptr), o.y + LineHeight()};
    CPDFontDescriptor* p = GetFontDescriptor(nullptr);
    // Italic letters lean past the end of the run, so the box grows by 0.239 of its height: a
    // height of 25 adds 5. This must come before TurnVertical, which carries the longer extent
    // over to the bottom edge.
    if (p && (p->GetPDFontDescriptorStru().Style & kStyleItalic))
        r.right += static_cast<int32_t>((r.bottom - r.top) * 0.239);
    if (IsVertical())
        TurnVertical(r);
    Order(r);
    m_struBoundRect = r;
    return r;
}

// Unlike GetBoundRect, this box follows the current position and has no extra room for italics. It
// is cached separately, so anything that moves the run has to call ClearRects.
PDRect CPDText::GetTextRect()
{
    if (!IsZero(m_struTextRect))
        return m_struTextRect;
    const PDPoint o = m_struPDText.Position;
    const int32_t w = HasDeltas() ? DeltaSum(0, m_struPDText.CharCount)
                                  : GetTextExtent(GetString(), m_struPDText.CharCount, nullptr);
    PDRect r = {o.x, o.y, o.x + w, o.y + LineHeight()};
    if (IsVertical())
        TurnVertical(r);
    Order(r);
    m_struTextRect = r;
    return r;
}

PDPoint CPDText::GetOrgCentroid()
{
    // Saving comes first because the centre is worked out from the original position, not the
    // current one.
    SaveProperties(nullptr, 0);
    const PDSize s = GetOrgSize(nullptr);
    // Halves are kept until the final rounding, which goes away from zero: an original x of 100
    // and a width of 51 give 125.5 and so 126.
    return {static_cast<int32_t>(std::lround(m_struOrgTextPosition.x + s.width / 2.0)),
            static_cast<int32_t>(std::lround(m_struOrgTextPosition.y + s.height / 2.0))};
}

// ---------------------------------------------------------------- copies

CPDText* CPDText::Clone()
{
    CPDText* p = new (std::nothrow) CPDText;
    if (!p)
        return nullptr;
    p->SetPDDocument(m_pPDDocument);
    p->SetObjectFlag(GetObjectFlag());
    p->m_struPDText = m_struPDText;
    p->m_crOrgTextColor = m_crOrgTextColor;
    // The advances are copied, not shared, because each run frees its own buffer.
    p->SetPDTextExtraData(m_pDeltaBuffer, m_dwDeltaBufferSize);
    p->m_pCPDParagraph = m_pCPDParagraph;
    p->m_bIsVisible = m_bIsVisible;
    p->m_pFontDescriptorOrg = m_pFontDescriptor;
    p->m_pFontDescriptor = m_pFontDescriptor;
    return p;
}

CPDText* CPDText::Clone(uint32_t nCharIndexFrom, uint32_t nCharIndexTo)
{
    // Both indices are inclusive, so 2 to 4 is a slice of three characters. A reversed range, or
    // one that ends past the run, gives null.
    if (nCharIndexFrom > nCharIndexTo || nCharIndexTo >= m_struPDText.CharCount)
        return nullptr;
    const wchar_t* pText = GetString();
    // CharCount comes from the record and may exceed the text really held, so the string itself
    // must also reach the last index.
    if (!pText || wcslen(pText) <= nCharIndexTo)
        return nullptr;
    CPDText* p = new (std::nothrow) CPDText;
    if (!p)
        return nullptr;
    p->SetPDDocument(m_pPDDocument);
    p->SetObjectFlag(GetObjectFlag());
    p->m_struPDText = m_struPDText;
    p->m_crOrgTextColor = m_crOrgTextColor;
    const uint32_t n = nCharIndexTo - nCharIndexFrom + 1;
    p->m_struPDText.CharCount = n;
    // The slice gets advances only if the buffer covers its last character; a partly covered slice
    // goes without.
    if (HasDeltas() && m_dwDeltaBufferSize / 4 > nCharIndexTo)
        p->SetPDTextExtraData(m_pDeltaBuffer + nCharIndexFrom, n * 4);
    p->m_pFontDescriptorOrg = m_pFontDescriptor;
    p->m_pFontDescriptor = m_pFontDescriptor;
    // The slice needs a string object of its own, as the String id copied with the record still
    // names the whole text.
    p->SetStringObject(NewUTF16StringObject(pText + nCharIndexFrom, n, PDModelDoc(m_pPDDocument)));
    p->m_pCPDParagraph = m_pCPDParagraph;
    p->m_bIsVisible = m_bIsVisible;
    // The slice starts where its first character stood in the full run. With advances 10, 12 and 8
    // and a start at index 2, it moves by 22, downwards for vertical text and along x otherwise.
    const int32_t nShift =
        HasDeltas() ? DeltaSum(0, nCharIndexFrom) : GetTextExtent(pText, nCharIndexFrom, nullptr);
    if (IsVertical())
        p->m_struPDText.Position.y += nShift;
    else
        p->m_struPDText.Position.x += nShift;
    return p;
}

// Empties the run for reuse: text, advances and links to its unit go, while position, colours and
// font in the record stay. An owned string object is deleted and a borrowed one merely forgotten.
void CPDText::InializationText()
{
    m_struPDText.CharCount = 0;
    m_struPDText.String = PD_NO_OBJECT;
    if (m_bIsStringObjectSet)
        delete m_pStringObject;
    m_pStringObject = nullptr;
    m_bIsStringObjectSet = 0;
    PDFreeMem(m_pDeltaBuffer);
    m_pDeltaBuffer = nullptr;
    m_dwDeltaBufferSize = 0;
    m_struBoundRect = {};
    m_pCPDTextUnit = nullptr;
    // The backup belonged to the old text. With the flag cleared, RestoreProperties, and so
    // WriteCoreData_Early, will not bring its position back.
    m_bIsPropertiesSaved = 0;
}

// ---------------------------------------------------------------- unit text

static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide characters are 32 bits");

const uint32_t* CPDText::GetString(IPDPageContext* pPage)
{
    CPDStringObject* p = GetStringObject(PDModelPage(pPage));
    // The cast only changes the type of the pointer and depends on the size check above. The
    // characters still belong to the string object.
    return p ? reinterpret_cast<const uint32_t*>(p->GetPDString()) : nullptr;
}

int32_t CPDText::GetTextExtent(DWORD n, IPDPageContext* pPage)
{
    CPDStringObject* p = GetStringObject(PDModelPage(pPage));
    // The string is resolved on the given page first and then stays cached, so the measuring call
    // works on the same object.
    return GetTextExtent(p ? p->GetPDString() : nullptr, n, PDModelPage(pPage));
}

bool CPDText::IsItalic()
{
    CPDFontDescriptor* p = GetFontDescriptor(nullptr);
    return p && (p->GetPDFontDescriptorStru().Style & kStyleItalic);
}

void CPDText::DrawWhole(void* pGC, IPDPageContext* pPage)
{
    // pGC must really point to a PDGraphicContext, as the cast cannot check it. The same goes for
    // the other drawing calls below.
    Draw(static_cast<PDGraphicContext*>(pGC), pPage);
}

void CPDText::Draw(void* pGC, DWORD nFirst, DWORD nCount)
{
    Draw(static_cast<PDGraphicContext*>(pGC), nullptr, nFirst, nCount, nullptr);
}

void CPDText::DrawAt(void* pGC, const tagPDPoint& pt, DWORD nFirst, DWORD nCount)
{
    Draw(static_cast<PDGraphicContext*>(pGC), &pt, nFirst, nCount, nullptr);
}

void CPDText::Shadow(void* pGC, tagPDAnimObject* pAnimObject)
{
    Shadow(static_cast<PDGraphicContext*>(pGC), pAnimObject, nullptr);
}

int32_t CPDText::GetFontHeight()
{
    CPDFontDescriptor* p = GetFontDescriptor(nullptr);
    return p ? p->GetPDFontDescriptorStru().Height : 0;
}

// The pointer leads into the run's own buffer and is valid only until the advances are replaced or
// the run is emptied or deleted. Null means the run has none.
const uint32_t* CPDText::GetAdvances()
{
    // The advances are stored as 32-bit values; the text model reads their
    // low 16 bits.
    return HasDeltas() ? reinterpret_cast<const uint32_t*>(m_pDeltaBuffer) : nullptr;
}

void CPDText::SetTagName(const wchar_t*) {}

void CPDText::ReplaceTagText(const wchar_t*, const wchar_t*) {}

void CPDText::ReplaceText(const wchar_t*, uint32_t, int32_t, CPDWbPage*) {}

void CPDText::GetTelphoneText(PDUTF16String&) {}

void CPDText::CreateLinkText(const wchar_t*) {}

namespace {

// A vector read with a text kind holds a new run of this text.
const bool g_bVectorTextMaker =
    (CPDVector::SetTextMaker([]() -> CPDObject* { return new (std::nothrow) CPDText; }), true);

} // namespace

void CPDVector::SetText(CPDText* p)
{
    Set(PD_VEC_TEXT, p);
}

CPDText* CPDVector::GetText()
{
    // Null when the slot is empty or holds an object of another class.
    return dynamic_cast<CPDText*>(m_slots[PD_VEC_TEXT]);
}
