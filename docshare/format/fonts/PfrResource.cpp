/*
 * Reads a PFR resource from bytes, merges another resource's characters into it and writes it back
 * with recomputed sizes and offsets. Reading walks the sections in file order (header, directory,
 * first logical font, physical font, bitmap tables, glyphs, trailer), and each step starts where
 * the previous one stopped. Writing builds the glyph section first, then the font record and
 * tables, and the header after them, because it carries their sizes. The physical font and its
 * characters share one glyph list owned by CPfr, whose written flags are cleared before each
 * writing pass. Functions return 0 or a PFR_ERR code, and a failed read keeps the parts already
 * taken.
 */
#include "docshare/format/fonts/PfrResource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One header field: its width and whether the version and size carry it.
struct HeaderField {
    int width;
    int minVersion;  // present when the version is above this
    int minSize;     // and the header size above this
};

// Fields from offset 8 in file order; the stored values are kept in an
// array parallel to this table while reading and writing.
const HeaderField kHeaderFields[] = {
    {2, -1, -1}, {2, -1, -1}, {2, -1, -1}, {2, -1, -1}, {3, -1, -1}, {3, -1, -1}, {2, -1, -1}, {3, -1, -1},
    {3, -1, -1}, {2, -1, -1}, {3, -1, -1}, {3, -1, -1}, {1, -1, -1}, {1, -1, -1}, {1, -1, -1}, {1, -1, -1},
    {1, -1, -1}, {3, 2, -1},  {3, 2, -1},  {3, 2, -1},  {2, 2, -1},  {1, 2, 55},  {1, 2, 55},  {2, 3, -1},
};
// The 17 unconditional fields take 35 bytes after the 8-byte signature, so the shortest header is
// 43 bytes. A version above 2 adds 11 bytes (54), the two stem snap counts add 2 (56), and a
// version above 3 adds 2 more (58).
constexpr int kHeaderFieldCount = sizeof(kHeaderFields) / sizeof(kHeaderFields[0]);

// Lays the header out in the order of kHeaderFields. Entry i here, entry i of the table and v[i]
// in FromFields must describe the same field, so a new field has to be added in all three places.
void ToFields(const PfrHeader_tag& h, uint32_t v[kHeaderFieldCount])
{
    // The cast on m_OffsetToLogicalFontDir stops sign extension: -2 becomes 0xFFFE, not
    // 0xFFFFFFFE. The physical record size gives only its low 16 bits here; its third byte travels
    // separately in m_ExtraByteOfMaxPhysicalFontSize, so whoever changes the size must set both
    // members.
    const uint32_t a[kHeaderFieldCount] = {
        h.m_HeaderSize, h.m_LogicalFontDirSize, static_cast<uint16_t>(h.m_OffsetToLogicalFontDir),
        h.m_MaxSizeOfAnyLogicalFontRecord, h.m_TotalSizeOfAllLogicalFontRecord, h.m_OffsetToFirstLogicalFontRecord,
        h.m_MaxSizeOfAnyPhysicalFontRecord & 0xFFFF, h.m_TotalSizeOfAllPhysicalFontRecords,
        h.m_OffsetToFirstPhysicalFontRecord, h.m_MaxSizeOfAnyGlyphProgramString, h.m_TotalSizeOfAllGlyphProgramString,
        h.m_OffsetToFirstGlyphProgramString, h.m_MaxNumberOfBlueValues, h.m_MaxNumberOfControlledXCoordinates,
        h.m_MaxNumberOfControlledYCoordinates, h.m_ExtraByteOfMaxPhysicalFontSize, h.m_BitmapFlags,
        h.m_MaxSizeOfAnyBitmapCharTable, h.m_MaxSizeOfAnySetOfBitmapCharTables, h.m_MaxSizeOfAnyPhysicalFont,
        h.m_NumberOfPhysicalFontRecords, h.m_MaxNumberOfStemSnapVValues, h.m_MaxNumberOfStemSnapHValues,
        h.m_MaxNumberOfCharsInAnyFont};
    std::memcpy(v, a, sizeof(a));
}

// Inverse of ToFields. Fields the header did not carry arrive as 0 and overwrite whatever the
// structure held.
void FromFields(PfrHeader_tag& h, const uint32_t v[kHeaderFieldCount])
{
    h.m_HeaderSize = static_cast<uint16_t>(v[0]);
    h.m_LogicalFontDirSize = static_cast<uint16_t>(v[1]);
    h.m_OffsetToLogicalFontDir = static_cast<int16_t>(v[2]);
    h.m_MaxSizeOfAnyLogicalFontRecord = static_cast<uint16_t>(v[3]);
    h.m_TotalSizeOfAllLogicalFontRecord = v[4];
    h.m_OffsetToFirstLogicalFontRecord = v[5];
    h.m_TotalSizeOfAllPhysicalFontRecords = v[7];
    h.m_OffsetToFirstPhysicalFontRecord = v[8];
    h.m_MaxSizeOfAnyGlyphProgramString = static_cast<uint16_t>(v[9]);
    h.m_TotalSizeOfAllGlyphProgramString = v[10];
    h.m_OffsetToFirstGlyphProgramString = v[11];
    h.m_MaxNumberOfBlueValues = static_cast<uint8_t>(v[12]);
    h.m_MaxNumberOfControlledXCoordinates = static_cast<uint8_t>(v[13]);
    h.m_MaxNumberOfControlledYCoordinates = static_cast<uint8_t>(v[14]);
    h.m_ExtraByteOfMaxPhysicalFontSize = static_cast<uint8_t>(v[15]);
    // Joins the low word with the extra byte stored later in the header: v[15] = 1 and v[6] =
    // 0x86A0 give 0x186A0, which is 100000.
    h.m_MaxSizeOfAnyPhysicalFontRecord = (v[15] << 16) | v[6];
    h.m_BitmapFlags = static_cast<uint8_t>(v[16]);
    h.m_MaxSizeOfAnyBitmapCharTable = v[17];
    h.m_MaxSizeOfAnySetOfBitmapCharTables = v[18];
    h.m_MaxSizeOfAnyPhysicalFont = v[19];
    h.m_NumberOfPhysicalFontRecords = static_cast<uint16_t>(v[20]);
    h.m_MaxNumberOfStemSnapVValues = static_cast<uint8_t>(v[21]);
    h.m_MaxNumberOfStemSnapHValues = static_cast<uint8_t>(v[22]);
    h.m_MaxNumberOfCharsInAnyFont = static_cast<uint16_t>(v[23]);
}

// Depends on m_Version and m_HeaderSize alone, so both must be set before the first call. A limit
// of -1 always passes because neither value can be negative.
bool FieldPresent(const HeaderField& f, const PfrHeader_tag& h)
{
    return h.m_Version > f.minVersion && h.m_HeaderSize > f.minSize;
}

}  // namespace

CPfrHeader::CPfrHeader() { std::memset(&m_PfrHeaderStruc, 0, sizeof(m_PfrHeaderStruc)); }

int CPfrHeader::ReadHeader(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    PfrCursor c{p, p + nAvail};
    // Ten bytes cover the signature and the size word, which are read below without further
    // checks.
    if (!c.Has(10))
        return PFR_ERR_NO_HEADER;  // the header is taken by its fields; finding one is the scan's task
    PfrHeader_tag& h = m_PfrHeaderStruc;
    std::memcpy(h.m_HeaderFormat, p, 8);
    h.m_Version = p[5];
    c.p += 8;
    // Looks at the size ahead of the loop because FieldPresent needs it. The cursor stays put, so
    // the loop takes the same two bytes again as field 0.
    h.m_HeaderSize = ReadWord(c.p);
    uint32_t v[kHeaderFieldCount] = {};
    for (int i = 0; i < kHeaderFieldCount; ++i)
        if (FieldPresent(kHeaderFields[i], h) && !PfrTake(c, kHeaderFields[i].width, v[i]))
            return PFR_ERR_NO_HEADER;
    FromFields(h, v);
    // Counts the bytes of the fields actually taken, which is not necessarily m_HeaderSize.
    nRead = static_cast<uint32_t>(c.p - p);
    return 0;
}

int CPfrHeader::WriteHeader(CEnhanceBuf& oOut, uint32_t& nWritten) const
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    const PfrHeader_tag& h = m_PfrHeaderStruc;
    uint32_t v[kHeaderFieldCount];
    ToFields(h, v);
    bool ok = oOut.AppendDataFromBuffer(h.m_HeaderFormat, 8);
    for (int i = 0; i < kHeaderFieldCount; ++i)
        if (FieldPresent(kHeaderFields[i], h))
            ok = ok && PfrPut(oOut, kHeaderFields[i].width, v[i]);
    if (!ok)
        return PFR_ERR_HEADER_SIZE;
    nWritten = oOut.GetCount() - nStart;
    // The offsets in the header assume its stated length, so any other length is an error. The
    // bytes are already in oOut by then, and the caller has to discard them.
    return nWritten == h.m_HeaderSize ? 0 : PFR_ERR_HEADER_SIZE;
}

int CLogicalFontDir::ReadDir(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    PfrCursor c{p, p + nAvail};
    uint32_t n = 0;
    // This one check covers the unchecked reads in the loop. At most 65535 records make 327675
    // bytes, so the product cannot overflow.
    if (!PfrTake(c, 2, n) || !c.Has(5 * n))
        return PFR_ERR_OUTSIDE;
    m_nLogicalFontNumbers = static_cast<uint16_t>(n);
    m_RecordList.clear();
    for (uint32_t i = 0; i < n; ++i) {
        CLogicalFontDirRecord r;
        // The index is the record's position; the file stores only size and offset, 5 bytes per
        // record.
        r.m_nLogicalFontIndex = static_cast<uint16_t>(i);
        r.m_nLogicalFontSize = ReadWordEx(c.p);
        r.m_nLogicalFontOffset = static_cast<int32_t>(Read3BytesEx(c.p));
        m_RecordList.push_back(r);
    }
    nRead = GetSize();
    return 0;
}

// Writes the stored count and then the list, so m_nLogicalFontNumbers must equal the list's
// length.
bool CLogicalFontDir::WriteDir(CEnhanceBuf& oOut) const
{
    bool ok = oOut.AppendWord(m_nLogicalFontNumbers);
    for (const auto& r : m_RecordList)
        ok = ok && oOut.AppendWord(r.m_nLogicalFontSize) && oOut.Append3Bytes(static_cast<uint32_t>(r.m_nLogicalFontOffset));
    return ok;
}

// The directory's size for the record bounds the cursor, and the fields must use it up exactly.
// With m_format 0 the record is 19 bytes: 12 for the matrix, 1 for the format and 6 for the
// physical font's size and offset.
int CLogicalFont::ReadLogicalFont(const uint8_t* p, uint32_t nAvail, uint16_t nSize, uint32_t nMaxPhysicalSize,
                                  uint32_t& nRead)
{
    nRead = 0;
    m_nLogFontSize = nSize;
    if (nAvail < nSize)
        return PFR_ERR_LOGICAL_FONT;
    PfrCursor c{p, p + nSize};
    uint32_t v = 0;
    for (int32_t& m : m_matrix) {
        if (!PfrTake(c, 3, v))
            return PFR_ERR_LOGICAL_FONT;
        m = static_cast<int32_t>(v);  // an unsigned 24-bit value
    }
    if (!PfrTake(c, 1, v))
        return PFR_ERR_LOGICAL_FONT;
    m_format = static_cast<uint8_t>(v);
    // Bit 0x04 selects stroke data and rules out the bold thickness, so 0x10 counts only without
    // it. Bits 0x08 and 0x20 widen the respective thickness to two bytes. The miter limit follows
    // only when the low two bits are zero: format 0x04 makes a 23-byte record.
    const bool stroked = (m_format & 0x04) != 0;
    if (stroked) {
        if (!PfrTake(c, (m_format & 0x08) ? 2 : 1, v))
            return PFR_ERR_LOGICAL_FONT;
        m_strokeThickness = static_cast<uint16_t>(v);
        if (!(m_format & 0x03)) {
            if (!PfrTake(c, 3, m_miterLimit))
                return PFR_ERR_LOGICAL_FONT;
        }
    } else if (m_format & 0x10) {
        if (!PfrTake(c, (m_format & 0x20) ? 2 : 1, v))
            return PFR_ERR_LOGICAL_FONT;
        m_boldThickness = static_cast<uint16_t>(v);
    }
    if (m_format & 0x40) {
        m_pLogExtraItem = std::make_unique<CExtraItem>();
        uint32_t n = 0;
        const int rc = m_pLogExtraItem->ReadBlockExtraItem(c.p, c.Left(), n);
        if (rc)
            return rc;
        c.p += n;
    }
    uint32_t low = 0, off = 0, high = 0;
    if (!PfrTake(c, 2, low) || !PfrTake(c, 3, off) || !PfrTake(c, 1, high))
        return PFR_ERR_LOGICAL_FONT;
    // The last byte is consumed in either case but used only when the header's maximum exceeds
    // 0xFFFF. Low word 0x0010 and high byte 2 give 0x20010 with such a maximum, otherwise 0x10.
    m_physicalFontSize = low | (nMaxPhysicalSize > 0xFFFF ? high << 16 : 0);
    m_physicalFontOffset = static_cast<int32_t>(off);
    nRead = static_cast<uint32_t>(c.p - p);
    return nRead == nSize ? 0 : PFR_ERR_LOGICAL_FONT;
}

// Must mirror the branches of ReadLogicalFont, since the result has to be m_nLogFontSize bytes
// long: the directory and the layout in WriteContent both rely on that size.
int CLogicalFont::WriteLogicalFont(CEnhanceBuf& oOut, uint32_t nMaxPhysicalSize, uint32_t& nWritten) const
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    bool ok = true;
    for (int32_t m : m_matrix)
        ok = ok && PfrPut(oOut, 3, static_cast<uint32_t>(m));
    ok = ok && oOut.AppendByte(m_format);
    const bool stroked = (m_format & 0x04) != 0;
    if (stroked) {
        ok = ok && PfrPut(oOut, (m_format & 0x08) ? 2 : 1, m_strokeThickness);
        if (!(m_format & 0x03))
            ok = ok && PfrPut(oOut, 3, m_miterLimit);
    } else if (m_format & 0x10) {
        ok = ok && PfrPut(oOut, (m_format & 0x20) ? 2 : 1, m_boldThickness);
    }
    if ((m_format & 0x40) && m_pLogExtraItem) {
        uint32_t n = 0;
        ok = ok && m_pLogExtraItem->WriteBlockExtraItem(oOut, n) == 0;
    }
    // The low word comes from m_physicalFontSize but the high byte from nMaxPhysicalSize. They
    // form one number only when both hold the same size, which WriteContent ensures by setting
    // them to S.
    ok = ok && oOut.AppendWord(static_cast<uint16_t>(m_physicalFontSize)) &&
         oOut.Append3Bytes(static_cast<uint32_t>(m_physicalFontOffset)) &&
         oOut.AppendByte(static_cast<uint8_t>(nMaxPhysicalSize > 0xFFFF ? nMaxPhysicalSize >> 16 : 0));
    if (!ok)
        return PFR_ERR_LOGICAL_FONT;
    nWritten = oOut.GetCount() - nStart;
    return nWritten == m_nLogFontSize ? 0 : PFR_ERR_LOGICAL_FONT;
}

// Hands the physical font the addresses of sibling members. These pointers hold only while the
// object stays where it is, so it cannot be copied member by member.
CPfr::CPfr()
{
    m_PhysicalFont.SetSharedCompoundGlyphList(&m_SharedCompoundGlyphList);
    m_PhysicalFont.SetLogicalFont(&m_LogicalFont);
}

// Delegates first so the shared list is connected before any glyph is read. A null path is treated
// like a file that cannot be opened.
CPfr::CPfr(const char* pszPath) : CPfr()
{
    FILE* f = pszPath ? std::fopen(pszPath, "rb") : nullptr;
    if (!f)
        return;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    // The size is tested after each read, so the buffer may pass the 32-bit limit by one chunk
    // before the loop ends; the check below then rejects it.
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0 && bytes.size() <= 0xFFFFFFFFu)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool bReadError = std::ferror(f) != 0;
    std::fclose(f);
    if (bReadError || bytes.size() > 0xFFFFFFFFu)
        return;  // bytes that cannot all be read leave the resource empty
    uint32_t nRead = 0;
    ReadContent(bytes.data(), static_cast<uint32_t>(bytes.size()), nRead);  // what was read stays
}

// Takes the sections back to back and does not seek by the header's offsets. Each reader must
// report no more than it was given, or nAvail - at would wrap.
int CPfr::ReadContent(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    uint32_t n = 0, at = 0;
    int rc = m_PfrHeader.ReadHeader(p, nAvail, n);
    if (rc)
        return rc;
    const PfrHeader_tag& h = m_PfrHeader.m_PfrHeaderStruc;
    if (h.m_TotalSizeOfAllLogicalFontRecord == 0)
        return PFR_ERR_NO_LOGICAL_FONTS;
    m_nPfrType = m_PfrHeader.GetPfrType();
    at = n;
    rc = m_LogicalFontDir.ReadDir(p + at, nAvail - at, n);
    if (rc)
        return rc;
    at += n;
    if (m_LogicalFontDir.m_RecordList.empty())
        return PFR_ERR_LOGICAL_FONT;
    // Only the first directory entry's record is read, and the physical font is expected right
    // behind it.
    rc = m_LogicalFont.ReadLogicalFont(p + at, nAvail - at, m_LogicalFontDir.m_RecordList[0].m_nLogicalFontSize,
                                       h.m_MaxSizeOfAnyPhysicalFontRecord, n);
    if (rc)
        return rc;
    at += n;
    m_PhysicalFont.SetPfrType(m_nPfrType);
    rc = m_PhysicalFont.ReadPhysicalFont(p + at, nAvail - at, n);
    if (rc)
        return rc;
    at += n;
    // The bitmap size table comes from the physical font's extra items, so this can only follow
    // ReadPhysicalFont.
    rc = ReadBitmapCharTable(p + at, nAvail - at, n);
    if (rc)
        return rc;
    at += n;
    const uint8_t* pSection = p + at;
    // The glyph section ends where the trailer begins.
    const uint32_t nGlyphs = h.m_TotalSizeOfAllGlyphProgramString;
    // Two subtractions instead of a sum, so nothing can wrap. With 100 bytes left and 95 of
    // glyphs, 5 remain, too few for the 8-byte trailer.
    if (nAvail - at < nGlyphs || nAvail - at - nGlyphs < 8)
        return PFR_ERR_OUTSIDE;
    rc = ReadBitmapCharGlyphProgString(pSection, nGlyphs, n);
    if (rc)
        return rc;
    for (auto& rec : m_PhysicalFont.m_charList) {
        rc = rec->ReadCharGlyphString(pSection, nGlyphs, n);
        if (rc)
            return rc;
    }
    std::memcpy(m_pTrailer, pSection + nGlyphs, 8);
    // The size is derived from the header's glyph offset, not from the position reached in
    // reading.
    const uint64_t nSize = static_cast<uint64_t>(h.m_OffsetToFirstGlyphProgramString) + nGlyphs + 8;
    nRead = nSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(nSize);
    return 0;
}

// Unlike ReadContent, this goes straight to the physical font and glyph sections by the header's
// offsets. Only the font's outline character records have their glyphs read. An error before
// MergedPhysicalFont leaves this resource's character list unchanged.
int CPfr::MergeExtractData2(const uint8_t* p, uint32_t nAvail, const CPfrCharArray*, uint32_t&)
{
    CPfrHeader other;
    uint32_t n = 0;
    int rc = other.ReadHeader(p, nAvail, n);
    if (rc)
        return rc;
    const PfrHeader_tag& oh = other.m_PfrHeaderStruc;
    const uint32_t nPhys = oh.m_OffsetToFirstPhysicalFontRecord;
    const uint32_t nGps = oh.m_OffsetToFirstGlyphProgramString;
    if (nPhys > nAvail || nGps > nAvail)
        return PFR_ERR_OUTSIDE;
    CPhysicalFont font;
    font.SetPfrType(other.GetPfrType());
    // The temporary font uses this resource's list, so the simple glyphs its records point at
    // outlive it.
    font.SetSharedCompoundGlyphList(&m_SharedCompoundGlyphList);
    rc = font.ReadPhysicalFont(p + nPhys, nAvail - nPhys, n);
    if (rc)
        return rc;
    // Glyphs are loaded before the merge because the header update below uses the sizes of the
    // merged glyphs.
    for (auto& rec : font.m_charList) {
        rc = rec->ReadCharGlyphString(p + nGps, nAvail - nGps, n);
        if (rc)
            return rc;
    }
    rc = m_PhysicalFont.MergedPhysicalFont(font);
    if (rc)
        return rc;
    PfrHeader_tag& h = m_PfrHeader.m_PfrHeaderStruc;
    h.m_MaxNumberOfCharsInAnyFont = static_cast<uint16_t>(m_PhysicalFont.m_charList.size());
    if (m_PhysicalFont.m_MaxSizeOfMergedGPS > h.m_MaxSizeOfAnyGlyphProgramString)
        h.m_MaxSizeOfAnyGlyphProgramString = static_cast<uint16_t>(m_PhysicalFont.m_MaxSizeOfMergedGPS);
    h.m_TotalSizeOfAllGlyphProgramString += m_PhysicalFont.m_TotalSizeOfMergedGPS;
    // The limits must cover the characters of both resources, so the larger one wins: 12 here and
    // 20 there give 20.
    if (oh.m_MaxNumberOfControlledXCoordinates > h.m_MaxNumberOfControlledXCoordinates)
        h.m_MaxNumberOfControlledXCoordinates = oh.m_MaxNumberOfControlledXCoordinates;
    if (oh.m_MaxNumberOfControlledYCoordinates > h.m_MaxNumberOfControlledYCoordinates)
        h.m_MaxNumberOfControlledYCoordinates = oh.m_MaxNumberOfControlledYCoordinates;
    return 0;
}

CPfr::~CPfr()
{
    // From here until the members are destroyed, the records' pointers to shared glyphs are
    // dangling and must not be followed.
    m_SharedCompoundGlyphList.clear();
}

void CPfr::ResetSharedGlyphWrittenFlag()
{
    for (auto& g : m_SharedCompoundGlyphList)
        g->m_bWritten = 0;
}

// WriteContent uses this as a starting size for its buffers. Compound glyphs belong to their
// records and are not counted.
uint32_t CPfr::GetTotalGPSSize() const
{
    uint32_t nTotal = 0;
    for (const auto& g : m_SharedCompoundGlyphList)
        nTotal += g->m_GlyphData.m_nSize;
    return nTotal;
}

// Builds the whole glyph section: bitmap glyphs first, then the outlines of the selected
// characters. Both receive nStart, the section's beginning, as the base for positions in the
// buffer.
int CPfr::AdjustGlyphOffset(CEnhanceBuf& oGlyphs, const CPfrCharArray* pArray)
{
    const uint32_t nStart = oGlyphs.GetCount();
    uint32_t n = 0;
    int rc = WriteBitmapCharGlyphProgString(oGlyphs, nStart, pArray, n);
    if (rc)
        return rc;
    for (auto& rec : m_PhysicalFont.m_charList) {
        if (!PfrCharSelected(pArray, rec->m_charCode))
            continue;
        rc = rec->WriteCharGlyphString(oGlyphs, nStart, n);
        if (rc)
            return rc;
    }
    return 0;
}

int CPfr::WriteContent(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten)
{
    nWritten = 0;
    CPfrHeader header;
    // Sizes and offsets are changed in a copy, so the resource's own header keeps its values.
    // m_LogicalFont is not copied and does take the new physical font size.
    header.m_PfrHeaderStruc = m_PfrHeader.m_PfrHeaderStruc;
    PfrHeader_tag& h = header.m_PfrHeaderStruc;
    const uint32_t nInit = GetTotalGPSSize() + 0x2000;
    CEnhanceBuf glyphs(nInit, 0x40000);
    ResetSharedGlyphWrittenFlag();
    // The glyph section is built before the font record, whose character records point into it.
    int rc = AdjustGlyphOffset(glyphs, pArray);
    if (rc)
        return rc;

    CEnhanceBuf font(nInit, 0x40000);
    ResetSharedGlyphWrittenFlag();
    uint32_t S = 0;
    rc = m_PhysicalFont.WritePhysicalFont(font, pArray, S);
    if (rc)
        return rc;
    // The size is stored as a 16-bit word plus one extra byte, so three bytes are the limit.
    if (S > 0xFFFFFF)
        return PFR_ERR_OUTSIDE;
    m_LogicalFont.SetPhysicalFontSize(S);
    h.m_MaxSizeOfAnyPhysicalFontRecord = S;
    h.m_ExtraByteOfMaxPhysicalFontSize = static_cast<uint8_t>(S >> 16);
    h.m_MaxNumberOfCharsInAnyFont = static_cast<uint16_t>(m_PhysicalFont.m_WriteMaxNumOfCharInAnyFont);
    uint32_t T = 0;
    rc = WriteBitmapCharTable(font, pArray, T);
    if (rc)
        return rc;
    h.m_MaxSizeOfAnyPhysicalFont = h.m_TotalSizeOfAllPhysicalFontRecords = S + T;
    // The header, directory and logical font keep their lengths, so only S and T move the glyphs.
    // With the logical font at 65 and 19 bytes long, S = 300 and T = 40 put the glyphs at 424.
    h.m_OffsetToFirstGlyphProgramString = h.m_OffsetToFirstLogicalFontRecord + m_LogicalFont.m_nLogFontSize + S + T;
    if (!font.AppendDataFromBuffer(glyphs.GetBuffer(), glyphs.GetCount()))
        return PFR_ERR_OUTSIDE;
    h.m_TotalSizeOfAllGlyphProgramString = glyphs.GetCount();

    // Nothing has been appended to oOut up to here, so earlier errors leave it untouched.
    // Measuring from nStart lets the resource follow other data in the same buffer.
    const uint32_t nStart = oOut.GetCount();
    uint32_t n = 0;
    rc = header.WriteHeader(oOut, n);
    if (rc)
        return rc;
    if (!m_LogicalFontDir.WriteDir(oOut))
        return PFR_ERR_OUTSIDE;
    rc = m_LogicalFont.WriteLogicalFont(oOut, h.m_MaxSizeOfAnyPhysicalFontRecord, n);
    if (rc)
        return rc;
    if (!oOut.AppendDataFromBuffer(font.GetBuffer(), font.GetCount()) || !oOut.AppendDataFromBuffer(m_pTrailer, 8))
        return PFR_ERR_OUTSIDE;
    // The first three trailer bytes receive the resource's total size, trailer included; the other
    // five stay as they were read.
    oOut.Set3Bytes(oOut.GetCount() - 8, oOut.GetCount() - nStart);
    nWritten = oOut.GetCount() - nStart;
    return 0;
}

// Without a size table this succeeds with 0 bytes, so ReadContent's position does not move.
int CPfr::ReadBitmapCharTable(const uint8_t* pTables, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    CPhysicalSubExtraItemType1* pBct = m_PhysicalFont.GetBctIndexTable();
    return pBct ? pBct->ReadBmpCharTable(pTables, nAvail, nRead) : 0;
}

int CPfr::WriteBitmapCharTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const
{
    nWritten = 0;
    const CPhysicalSubExtraItemType1* pBct = m_PhysicalFont.GetBctIndexTable();
    return pBct ? pBct->WriteBmpCharTable(oOut, pArray, nWritten) : 0;
}

int CPfr::ReadBitmapCharGlyphProgString(const uint8_t* pSection, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    CPhysicalSubExtraItemType1* pBct = m_PhysicalFont.GetBctIndexTable();
    return pBct ? pBct->ReadBmpGlyphData(pSection, nAvail, nRead) : 0;
}

// WriteContent reaches this through AdjustGlyphOffset, before it calls WriteBitmapCharTable.
int CPfr::WriteBitmapCharGlyphProgString(CEnhanceBuf& oOut, uint32_t nStart, const CPfrCharArray* pArray,
                                         uint32_t& nWritten)
{
    nWritten = 0;
    CPhysicalSubExtraItemType1* pBct = m_PhysicalFont.GetBctIndexTable();
    return pBct ? pBct->WriteBmpGlyphData(oOut, nStart, pArray, nWritten) : 0;
}

// Tries every start position and stops at the first match, keeping only the type. A match needs
// the letters, a type digit from 0 to 2, the CR LF pair and a header size of 43 to 60, high byte
// first.
int CPfr::FindHeader(const uint8_t* p, uint32_t nSize)
{
    // Testing nSize first keeps nSize - 10 from wrapping on short input.
    for (uint32_t i = 0; nSize >= 10 && i <= nSize - 10; ++i) {
        const uint8_t* q = p + i;
        if (q[0] != 'P' || q[1] != 'F' || q[2] != 'R' || q[6] != 0x0D || q[7] != 0x0A || q[8] != 0 || q[9] < 43 ||
            q[9] > 60)
            continue;
        if (q[3] < '0' || q[3] > '2')
            continue;
        m_nPfrType = static_cast<uint8_t>(q[3] - '0');
        return 0;
    }
    return PFR_ERR_NO_HEADER;
}
