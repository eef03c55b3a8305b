/*
 * Turns vector paths and regions into archive bytes and back. A region writes its units and then
 * their combine actions; a unit writes a kind byte and, for rectangles or a path, that object; a
 * path writes a flag byte and passes its point data the coding that bit 1 of the flag names. Sizes
 * are found before a body is written, since the width of the record's size field depends on them.
 * Units and paths are held by raw pointers that their holder deletes, and a read first drops the
 * old contents.
 */
#include "docshare/format/data/PDPathRegion.h"

#include "common/LittleEndian.h"
#include "docshare/format/data/PDRenderingTarget.h"
#include "docshare/object/PDDoc.h"

#include <cstring>
#include <new>

namespace {

// Flag bits of a point-type byte and their two-bit field in a run code.
uint8_t FlagField(uint8_t t)
{
    // The high four bits are matched as one value, so a mix such as 0x90 gives 0 just as no flag
    // does. FitsRLE tells the two apart by looking at the high bits again.
    switch (t & 0xF0) {
    case 0x10: return 1;
    case 0x20: return 2;
    case 0x80: return 3;
    default: return 0;
    }
}

// Inverse of FlagField, indexed by the field. Type 0x81 has field 3 and gives a code with the low
// bits 0x0D, which the reader turns back into 0x80 | 1.
const uint8_t kFlagOfField[4] = {0x00, 0x10, 0x20, 0x80};

bool FitsByte(int64_t v)
{
    return v >= -128 && v <= 127;
}

// Bytes of point data a code announces.
DWORD DataBytes(uint8_t code)
{
    // Form 3 for x packs both steps into one byte, and the y field does not count then. Otherwise
    // form 0 takes two bytes and forms 1 and 2 take one; form 3 for y alone takes none. Code 0xA0
    // announces 1 + 1 = 2 bytes. The result must match what SerializeFromArchiveRLE consumes for
    // the code, because its data buffer is sized from these counts.
    const uint8_t xf = (code >> 4) & 3;
    if (xf == 3)
        return 1;
    const uint8_t yf = (code >> 6) & 3;
    return (xf == 0 ? 2 : 1) + (yf == 0 ? 2 : (yf == 3 ? 0 : 1));
}

int32_t Signed16(int32_t v)
{
    // 40000 becomes -25536 and 65336 becomes -200; values from -32768 to 32767 stay as they are.
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

// The coordinate the run-length reader rebuilds for v after a coordinate it
// rebuilt as prev: v itself where a byte, a byte step from prev taken as a
// signed 16-bit value or the unsigned 16-bit form holds it, else its low 16
// bits. A first point has no step.
int32_t ReachableRLE(int32_t v, int32_t prev, bool bFirst)
{
    // A value of 70000 with no near neighbour becomes 4464. After -100 the value -200 is kept,
    // being a step of -100, but as a first coordinate it becomes 65336. The step is formed in 64
    // bits because v may lie near the limits of int32_t, where the subtraction would overflow.
    if (FitsByte(v) || (v >= 0 && v <= 0xFFFF) || (!bFirst && FitsByte(static_cast<int64_t>(v) - Signed16(prev))))
        return v;
    return v & 0xFFFF;
}

// Writes a coordinate that ReachableRLE gave in the first form that holds
// it and returns the form. A first point takes the 16-bit form, or the byte
// form for a value below 0.
uint8_t PutCoordRLE(CPDMemArchive& data, int32_t v, int32_t prev, bool bFirst)
{
    const int64_t d = static_cast<int64_t>(v) - Signed16(prev);
    // Relies on ReachableRLE having run: a first value below 0 is then at least -128, so one byte
    // holds it. A first point never gets form 2, which the reader takes as an unsigned byte there
    // and not as a step.
    if (bFirst ? v < 0 : FitsByte(v)) {
        data << static_cast<uint8_t>(v & 0xFF);
        return 1;
    }
    if (!bFirst && FitsByte(d)) {
        data << static_cast<uint8_t>(d & 0xFF);
        return 2;
    }
    data << static_cast<uint16_t>(v & 0xFFFF);
    return 0;
}

} // namespace

// --- Path data --------------------------------------------------------------

CPDPathData::~CPDPathData()
{
    Free();
}

// Restores the empty state that the other methods test for: both arrays null and a count of 0.
// Alloc and ReadPlain also use it to undo a half-made pair of arrays.
void CPDPathData::Free()
{
    PDFreeMem(m_pTypes);
    PDFreeMem(m_pPoints);
    m_pTypes = nullptr;
    m_pPoints = nullptr;
    m_nCount = 0;
}

bool CPDPathData::Alloc(uint32_t nCount)
{
    Free();
    // Both arrays are made or neither is, and the count is set last, so a count above 0 goes with
    // two arrays. The callers then fill all entries.
    m_pPoints = CPDPointList::AllocPoints(nCount);
    m_pTypes = m_pPoints ? static_cast<uint8_t*>(PDAllocMem(nCount)) : nullptr;
    if (!m_pTypes) {
        Free();
        return false;
    }
    m_nCount = nCount;
    return true;
}

bool CPDPathData::SetPoints(uint32_t nCount, const tagPDPoint* pPoints, const uint8_t* pTypes)
{
    // The old arrays are released before the copy, so pPoints and pTypes must not be the pointers
    // that GetPoints and GetTypes gave for this same object.
    Free();
    if (nCount == 0 || !pPoints || !pTypes)
        return true;
    if (!Alloc(nCount))
        return false;
    std::memcpy(m_pPoints, pPoints, static_cast<size_t>(nCount) * sizeof(tagPDPoint));
    std::memcpy(m_pTypes, pTypes, nCount);
    return true;
}

DWORD CPDPathData::GetSerializeSize()
{
    // Runs the real writer for the coding in m_uEncodingMethod, so that field has to be set before
    // the size is asked for. Each call costs a full encoding.
    CPDMemArchive scratch;
    if (m_uEncodingMethod == PD_PATH_RLE)
        SerializeToArchiveRLE(scratch);
    else
        WritePlain(scratch);
    return scratch.GetArchiveSize();
}

bool CPDPathData::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    if (m_uEncodingMethod == PD_PATH_RLE)
        return SerializeToArchiveRLE(ar);
    WritePlain(ar);
    return true;
}

bool CPDPathData::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    if (m_uEncodingMethod == PD_PATH_RLE)
        return SerializeFromArchiveRLE(ar);
    ReadPlain(ar);
    return true;
}

void CPDPathData::WritePlain(CPDArchive& ar)
{
    const uint32_t n = (m_pPoints && m_pTypes) ? m_nCount : 0;
    CPDUInt32::Write(ar, n);
    if (n == 0)
        return;
    // All types come first and the x, y pairs after them; ReadPlain depends on this order.
    ar.Write(m_pTypes, n);
    for (uint32_t i = 0; i < n; ++i) {
        CPDInt32::Write(ar, m_pPoints[i].x);
        CPDInt32::Write(ar, m_pPoints[i].y);
    }
}

void CPDPathData::ReadPlain(CPDArchive& ar)
{
    Free();
    const uint32_t n = CPDUInt32::Read(ar);
    // A type byte and two coordinate bytes at least per point.
    if (n == 0 || static_cast<uint64_t>(n) * 3 > ar.Remaining())
        return;
    m_pTypes = static_cast<uint8_t*>(PDAllocMem(n));
    if (!m_pTypes)
        return;
    ar.Read(m_pTypes, n);
    m_pPoints = CPDPointList::AllocPoints(n);
    if (!m_pPoints) {
        Free();
        return;
    }
    // Set only once both arrays exist, so each early return above leaves a count of 0.
    m_nCount = n;
    for (uint32_t i = 0; i < n; ++i) {
        m_pPoints[i].x = CPDInt32::Read(ar);
        m_pPoints[i].y = CPDInt32::Read(ar);
    }
}

bool CPDPathData::FitsRLE() const
{
    for (uint32_t i = 0; m_pTypes && i < m_nCount; ++i) {
        const uint8_t t = m_pTypes[i];
        // Bits 0x0C have no room in a code, whose bits 2 and 3 carry the flag field. 0x81 passes;
        // 0x91 fails, as its high bits are set but match no single flag. Data without types
        // passes.
        if ((t & 0x0C) != 0 || (FlagField(t) == 0 && (t & 0xF0) != 0))
            return false;
    }
    return true;
}

bool CPDPathData::SerializeToArchiveRLE(CPDArchive& ar)
{
    const uint32_t n = (m_pPoints && m_pTypes) ? m_nCount : 0;
    CPDUInt32::Write(ar, n);
    if (n == 0)
        return true;
    // In a code, bits 0 and 1 are the point type, 2 and 3 the flag field, 4 and 5 the form of x, 6
    // and 7 the form of y. Codes and coordinate bytes are gathered apart because the run table and
    // its size precede the data in the stream.
    std::vector<uint8_t> codes(n);
    CPDMemArchive data;
    // Steps are taken from the previous point as the reader rebuilds it (its
    // low 16 bits, signed), and each coordinate is first brought to what the
    // forms can hold: what this writes reads back to points that write the
    // same bytes again.
    int32_t px = 0;
    int32_t py = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t t = m_pTypes[i];
        uint8_t code = static_cast<uint8_t>((FlagField(t) << 2) | (t & 3));
        const bool bFirst = i == 0;
        const int32_t x = ReachableRLE(m_pPoints[i].x, px, bFirst);
        const int32_t y = ReachableRLE(m_pPoints[i].y, py, bFirst);
        const int64_t dx = static_cast<int64_t>(x) - Signed16(px);
        const int64_t dy = static_cast<int64_t>(y) - Signed16(py);
        // Two steps from -8 to 7 share one byte, each raised by 8, with x in the high half. From
        // (95, 203) to (100, 200) the steps 5 and -3 become 13 and 5, so 0xD5. The first point is
        // kept out because the reader takes its halves without the offset.
        if (!bFirst && dx >= -8 && dx <= 7 && dy >= -8 && dy <= 7) {
            code |= 0xF0;
            data << static_cast<uint8_t>(((dx + 8) << 4) | (dy + 8));
        } else {
            // The x bytes must go out before the y bytes, as the reader takes them in that order.
            // From (200, 480) to (300, 500) both coordinates go as steps, the bytes 100 and 20,
            // and the two forms of 2 add 0xA0 to the code.
            code |= static_cast<uint8_t>(PutCoordRLE(data, x, px, bFirst) << 4);
            code |= static_cast<uint8_t>(PutCoordRLE(data, y, py, bFirst) << 6);
        }
        px = x;
        py = y;
        codes[i] = code;
    }
    CPDMemArchive runs;
    for (uint32_t i = 0; i < n;) {
        uint32_t j = i + 1;
        // A run length is stored in one byte, so 300 equal codes become two pairs with the lengths
        // 255 and 45.
        while (j < n && codes[j] == codes[i] && j - i < 255)
            ++j;
        runs << static_cast<uint8_t>(j - i) << codes[i];
        i = j;
    }
    // The table size counts bytes, not runs. With two bytes a run it is even, which the reader
    // checks.
    CPDInt32::Write(ar, static_cast<int32_t>(runs.GetArchiveSize()));
    ar.Write(runs.GetBuffer(), runs.GetArchiveSize());
    ar.Write(data.GetBuffer(), data.GetArchiveSize());
    return true;
}

bool CPDPathData::SerializeFromArchiveRLE(CPDArchive& ar)
{
    Free();
    const uint32_t n = CPDUInt32::Read(ar);
    // The writer puts nothing after a count of 0, so there is no table to read. CPDGraphicsPath
    // ignores the false and keeps the empty data.
    if (n == 0)
        return false;
    const int32_t nTable = CPDInt32::Read(ar);
    // Whole pairs that the archive holds, and a point count that the bytes
    // can back (one data byte at least per point after the first).
    if (nTable <= 0 || (nTable & 1) || static_cast<DWORD>(nTable) > ar.Remaining() ||
        static_cast<uint64_t>(n) > static_cast<uint64_t>(ar.Remaining()) + 4)
        return false;
    std::vector<uint8_t> table(static_cast<size_t>(nTable));
    ar.Read(table.data(), static_cast<DWORD>(nTable));
    std::vector<uint8_t> codes;
    codes.reserve(n);
    uint64_t nData = 0;
    for (size_t k = 0; k + 1 < table.size(); k += 2) {
        const uint8_t len = table[k];
        // A run that would pass n is refused before it is inserted, and the test after the loop
        // refuses a table that falls short, so the lengths must add up to exactly n. A pair of
        // length 0 adds nothing.
        if (codes.size() + len > n)
            return false;
        codes.insert(codes.end(), len, table[k + 1]);
        nData += static_cast<uint64_t>(len) * DataBytes(table[k + 1]);
    }
    if (codes.size() != n || nData > ar.Remaining())
        return false;
    // The buffer holds exactly the bytes that the codes announce, and the loop below takes
    // DataBytes(code) of them for each point. This is why byteAt and wordAt need no bounds test of
    // their own.
    std::vector<uint8_t> data(static_cast<size_t>(nData));
    if (nData)
        ar.Read(data.data(), static_cast<DWORD>(nData));
    if (!Alloc(n))
        return false;
    size_t pos = 0;
    auto byteAt = [&]() { return data[pos++]; };
    auto wordAt = [&]() {
        const int32_t v = LeRead16(data.data() + pos);
        pos += 2;
        return v;
    };
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t code = codes[i];
        m_pTypes[i] = static_cast<uint8_t>(kFlagOfField[(code >> 2) & 3] | (code & 3));
        // The step starts from the point just rebuilt, cut to signed 16 bits as in the writer:
        // after an x of 65336 a step of 10 gives -190.
        const int32_t px = i ? Signed16(m_pPoints[i - 1].x) : 0;
        const int32_t py = i ? Signed16(m_pPoints[i - 1].y) : 0;
        const uint8_t xf = (code >> 4) & 3;
        int32_t x = 0;
        int32_t y = 0;
        if (xf == 3) {
            const uint8_t b = byteAt();
            // After (95, 203) the byte 0xD5 gives 95 + 13 - 8 = 100 and 203 + 5 - 8 = 200. For a
            // first point the halves are the coordinates themselves, 0 to 15.
            x = i ? px + (b >> 4) - 8 : (b >> 4);
            y = i ? py + (b & 0x0F) - 8 : (b & 0x0F);
        } else {
            if (xf == 0)
                x = wordAt();
            else if (xf == 1)
                x = static_cast<int8_t>(byteAt());
            else
                x = i ? px + static_cast<int8_t>(byteAt()) : byteAt();
            // Form 3 for y matches no branch here: y stays 0 and no byte is taken, in step with
            // DataBytes.
            const uint8_t yf = (code >> 6) & 3;
            if (yf == 0)
                y = wordAt();
            else if (yf == 1)
                y = static_cast<int8_t>(byteAt());
            else if (yf == 2)
                y = i ? py + static_cast<int8_t>(byteAt()) : byteAt();
        }
        m_pPoints[i].x = x;
        m_pPoints[i].y = y;
    }
    return true;
}

bool CPDPathData::Compare(const CPDPathData* p) const
{
    // Equal counts are settled first, so memcmp and the loop stay inside both arrays. The coding
    // is not compared here; the flag compared by CPDGraphicsPath carries it.
    if (!p || p->m_nCount != m_nCount || !m_pTypes != !p->m_pTypes || !m_pPoints != !p->m_pPoints)
        return false;
    if (m_pTypes && std::memcmp(m_pTypes, p->m_pTypes, m_nCount) != 0)
        return false;
    for (uint32_t i = 0; m_pPoints && i < m_nCount; ++i)
        if (m_pPoints[i].x != p->m_pPoints[i].x || m_pPoints[i].y != p->m_pPoints[i].y)
            return false;
    return true;
}

// --- Paths ----------------------------------------------------------------

void CPDGraphicsPath::SetPathData(CPDPathData* pData)
{
    // Setting the object already held must not free it. The data has to come from new, since it is
    // released with delete.
    if (pData != m_pData)
        delete m_pData;
    m_pData = pData;
}

uint8_t CPDGraphicsPath::FlagToWrite() const
{
    // Only the returned copy loses the run-length bit. m_bFlag keeps it, so the path goes back to
    // that coding once its data fits.
    if ((m_bFlag & 2) && m_pData && !m_pData->FitsRLE())
        return static_cast<uint8_t>(m_bFlag & ~2);
    return m_bFlag;
}

DWORD CPDGraphicsPath::GetSerializeSize()
{
    // The flag alone counts for a path without data.
    if (!m_pData)
        return 1;
    // Set before measuring because the size depends on the coding. The writer takes it from
    // FlagToWrite as well, so size and output use the same one.
    m_pData->m_uEncodingMethod = (FlagToWrite() >> 1) & 1;
    return 1 + m_pData->GetSerializeSize();
}

bool CPDGraphicsPath::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    const uint8_t bFlag = FlagToWrite();
    ar << bFlag;
    const uint8_t nMethod = (bFlag >> 1) & 1;
    if (!m_pData) {
        CPDPathData empty;
        empty.m_uEncodingMethod = nMethod;
        return empty.SerializeToArchive(ar, oDoc);
    }
    m_pData->m_uEncodingMethod = nMethod;
    m_pData->SerializeToArchive(ar, oDoc);
    return true;
}

bool CPDGraphicsPath::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    SetPathData(nullptr);
    m_bFlag = 0;
    ar >> m_bFlag;
    m_pData = new (std::nothrow) CPDPathData;
    if (!m_pData)
        return true;
    // The coding comes from the flag just read, so the flag has to be in before the data. Data
    // that refuses its stream stays empty, and the path still reports true.
    m_pData->m_uEncodingMethod = GetEncodingMethod();
    m_pData->SerializeFromArchive(ar, oDoc);
    return true;
}

bool CPDGraphicsPath::Compare(const CPDGraphicsPath* p) const
{
    if (!p || p->m_bFlag != m_bFlag || !m_pData != !p->m_pData)
        return false;
    return !m_pData || m_pData->Compare(p->m_pData);
}

// --- Region units -----------------------------------------------------------

CPDRegionUnit::~CPDRegionUnit()
{
    delete m_pRects;
    delete m_pPath;
}

// An object of the other kind stays held, since m_nType alone decides which one is written and
// compared. Null drops the rectangles but leaves the kind, so a unit of that kind then writes an
// empty list.
void CPDRegionUnit::SetRects(CPDRects* pRects)
{
    if (pRects != m_pRects)
        delete m_pRects;
    m_pRects = pRects;
    if (pRects)
        m_nType = PD_RGN_RECTS;
}

void CPDRegionUnit::SetPath(CPDGraphicsPath* pPath)
{
    if (pPath != m_pPath)
        delete m_pPath;
    m_pPath = pPath;
    if (pPath)
        m_nType = PD_RGN_PATH;
}

DWORD CPDRegionUnit::GetSerializeSize()
{
    if (m_nType == PD_RGN_RECTS)
        return 1 + (m_pRects ? m_pRects->GetSerializeSize() : 1);
    if (m_nType == PD_RGN_PATH)
        return m_pPath ? 1 + m_pPath->GetSerializeSize() : 3;
    return 1;
}

bool CPDRegionUnit::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    ar << m_nType;
    if (m_nType == PD_RGN_RECTS) {
        if (m_pRects)
            return m_pRects->SerializeToArchive(ar, oDoc);
        CPDRects empty;
        return empty.SerializeToArchive(ar, oDoc);
    }
    if (m_nType == PD_RGN_PATH) {
        if (m_pPath)
            return m_pPath->SerializeToArchive(ar, oDoc);
        CPDGraphicsPath empty;
        return empty.SerializeToArchive(ar, oDoc);
    }
    // Any other kind consists of its kind byte alone, and the reader takes nothing more for it
    // either.
    return true;
}

bool CPDRegionUnit::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    // The setters free the old objects but do not change the kind when given null, so the kind is
    // reset separately.
    SetRects(nullptr);
    SetPath(nullptr);
    m_nType = PD_RGN_EMPTY;
    ar >> m_nType;
    if (m_nType == PD_RGN_RECTS) {
        m_pRects = new (std::nothrow) CPDRects;
        if (m_pRects)
            m_pRects->SerializeFromArchive(ar, oDoc);
    } else if (m_nType == PD_RGN_PATH) {
        m_pPath = new (std::nothrow) CPDGraphicsPath;
        if (m_pPath)
            m_pPath->SerializeFromArchive(ar, oDoc);
    }
    return true;
}

bool CPDRegionUnit::Compare(const CPDRegionUnit* p) const
{
    if (!p || p->m_nType != m_nType)
        return false;
    if (m_nType == PD_RGN_RECTS)
        return !m_pRects == !p->m_pRects && (!m_pRects || m_pRects->Compare(p->m_pRects));
    if (m_nType == PD_RGN_PATH)
        return !m_pPath == !p->m_pPath && (!m_pPath || m_pPath->Compare(p->m_pPath));
    return true;
}

// --- Regions ----------------------------------------------------------------

uint8_t PDBytesForObjectSize(DWORD nEstimate)
{
    // The top value of each width already moves up: 254 takes one byte, 255 and 65534 take two,
    // 65535 takes three and 0xFFFFFF four.
    if (nEstimate < 255)
        return 1;
    if (nEstimate < 65535)
        return 2;
    return nEstimate < 0xFFFFFF ? 3 : 4;
}

void CPDDataObject::Draw(IPDRendering&, PDGraphicContext* pGC, IPDPageContext* pPage)
{
    Draw(pGC, pPage);
}

void CPDDataObject::Draw(IPDRenderingContext& oRendering, IPDPageContext* pPage)
{
    // The cast of a pointer gives null when the rendering is of another class, where a cast to a
    // reference would throw.
    if (auto* pRendering = dynamic_cast<IPDRendering*>(&oRendering))
        Draw(*pRendering, oRendering.GetGraphicContext(), pPage);
    else
        Draw(oRendering.GetGraphicContext(), pPage);
}

bool CPDDataObject::Do_Write(CPDArchive& arFile)
{
    // This document lives only for the call, so WriteBody must not keep a reference to it.
    CPDDoc doc;
    return Do_Write(arFile, doc);
}

bool CPDDataObject::Do_Write(CPDArchive& arFile, CPDDoc& oDoc)
{
    // The width is fixed from the estimate before any byte of the body goes out.
    SeekObjectHeader(arFile, GetBytesUsedByObjectSize());
    return WriteBody(arFile, oDoc);
}

bool CPDDataObject::Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD, IPDPageContext*)
{
    // The framing measures what the body took against the record's size.
    ReadBody(arFile, oDoc);
    return true;
}

void CPDRegion2::Cleanup()
{
    for (CPDRegionUnit* p : m_units)
        delete p;
    m_units.clear();
    m_actions.clear();
    m_nCount = 0;
}

void CPDRegion2::AddUnit(CPDRegionUnit* pUnit, uint8_t nAction)
{
    if (!pUnit)
        return;
    // Units and actions grow together, so one index serves both lists.
    m_units.push_back(pUnit);
    m_actions.push_back(nAction);
    m_nCount = static_cast<uint32_t>(m_units.size());
}

bool CPDRegion2::GetUnit(uint32_t nIndex, CPDRegionUnit*& pUnit, uint8_t& nAction)
{
    if (nIndex >= m_nCount)
        return false;
    pUnit = m_units[nIndex];
    nAction = nIndex < m_actions.size() ? m_actions[nIndex] : 0;
    return true;
}

CPDRegionUnit* CPDRegion2::GetRegionUnitAt(uint32_t nIndex)
{
    return nIndex < m_units.size() ? m_units[nIndex] : nullptr;
}

uint8_t CPDRegion2::GetActionAt(uint32_t nIndex) const
{
    if (nIndex < m_actions.size())
        return m_actions[nIndex];
    // With three units, index 3 gives 0 and index 4 gives 255.
    return nIndex == m_nCount ? 0 : 255;
}

DWORD CPDRegion2::GetSerializeSize()
{
    // Summed in 64 bits so that the total cannot wrap; anything past 32 bits is capped, and the
    // size field is then four bytes wide. Each unit adds one byte for its action.
    uint64_t n = 12 + CPDUInt32::Estimate(m_nCount);
    for (CPDRegionUnit* p : m_units)
        n += p->GetSerializeSize() + 1;
    return n > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(n);
}

bool CPDRegion2::WriteBody(CPDArchive& ar, CPDDoc& oDoc)
{
    // All units precede all actions, so the reader can reach the actions only after it has read
    // the last unit.
    CPDUInt32::Write(ar, m_nCount);
    for (CPDRegionUnit* p : m_units)
        p->SerializeToArchive(ar, oDoc);
    for (uint32_t i = 0; i < m_nCount; ++i)
        ar << GetActionAt(i);
    return true;
}

void CPDRegion2::ReadBody(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    const uint32_t n = CPDUInt32::Read(ar);
    // Each unit takes its kind byte and its action byte at least.
    for (uint32_t i = 0; i < n && ar.Remaining() >= 2; ++i) {
        CPDRegionUnit* pUnit = new (std::nothrow) CPDRegionUnit;
        if (!pUnit)
            break;
        pUnit->SerializeFromArchive(ar, oDoc);
        m_units.push_back(pUnit);
    }
    // The count follows the units really read. If bytes or memory ran out before n units, only
    // that many action bytes are taken.
    m_nCount = static_cast<uint32_t>(m_units.size());
    for (uint32_t i = 0; i < m_nCount; ++i) {
        uint8_t b = 0;
        ar >> b;
        m_actions.push_back(b);
    }
}

bool CPDRegion2::Compare(CPDObject* pObject)
{
    // A null pObject also gives null here and so compares as different.
    CPDRegion2* p = dynamic_cast<CPDRegion2*>(pObject);
    if (!p || p->GetObjectType() != GetObjectType() || p->m_nCount != m_nCount)
        return false;
    for (uint32_t i = 0; i < m_nCount; ++i) {
        CPDRegionUnit* a = GetRegionUnitAt(i);
        CPDRegionUnit* b = p->GetRegionUnitAt(i);
        if (!a != !b || (a && !a->Compare(b)) || GetActionAt(i) != p->GetActionAt(i))
            return false;
    }
    return true;
}
