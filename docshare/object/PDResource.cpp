// Record bodies, size widths, expected sizes and comparisons of the drawing
// resources of the early object form.
#include "docshare/object/PDResource.h"

#include <cstring>

namespace {

void WriteColor(CPDArchive& ar, const tagPDColor& c)
{
    // ReadColor takes the parts in this same order; the two must change together.
    ar << c.red << c.green << c.blue;
}

void ReadColor(CPDArchive& ar, tagPDColor& c)
{
    ar >> c.red >> c.green >> c.blue;
}

bool SameColor(const tagPDColor& a, const tagPDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool SameBytes(const unsigned char* a, DWORD nA, const unsigned char* b, DWORD nB)
{
    // Two empty buffers are equal whatever their pointers. With a length above 0 a null on either
    // side, or on both, counts as different.
    return nA == nB && (nA == 0 || (a && b && std::memcmp(a, b, nA) == 0));
}

// A buffer of n bytes read from the archive when the archive holds them;
// null (nothing consumed) otherwise.
unsigned char* ReadBuffer(CPDArchive& ar, DWORD n)
{
    // Testing the length against the archive first keeps a wrong length field from causing a huge
    // allocation. Null can also mean length 0 or lack of memory, and the buffer must go back
    // through PDFreeMem.
    if (n == 0 || n > ar.Remaining())
        return nullptr;
    auto* p = static_cast<unsigned char*>(PDAllocMem(n));
    if (p)
        ar.Read(p, n);
    return p;
}

// The format byte that leads a sound or video record.
uint8_t& MediaFormat(tagPDSound& s)
{
    // The two structs name this field differently; the overloads let the media template reach it
    // by one name. The reference serves reading as well as writing.
    return s.SoundFormat;
}

uint8_t& MediaFormat(tagPDVideo& v)
{
    return v.VideoFormat;
}

}  // namespace

bool CPDCoreObject::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // The lambda reads from the archive it is handed and not from arFile, so the Remaining() tests
    // of the body reader apply to that one. The early form uses the same body code.
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) { return ReadCoreData_Early(body); });
}

bool CPDCoreObject::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    // The size width comes from the fields as they stand before the body goes out, so GetSizeWidth
    // must need nothing that is known only after writing.
    SeekObjectHeader(arFile, GetSizeWidth());
    return WriteCoreData_Early(arFile);
}

bool CPDCoreObject::Do_Read_Early(CPDArchive& arFile)
{
    // A header that gives 0 stops the read before the body is touched.
    return m_oObjectHeader.ReadHeader_Early(arFile) != 0 && ReadCoreData_Early(arFile);
}

bool CPDCoreObject::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, GetSizeWidth(), [&] { return WriteCoreData_Early(arFile); });
}

CPDNullObject::CPDNullObject()
{
    SetObjectType(PD_OBJ_NULL);
    SetObjectID(PD_NO_OBJECT);
}

bool CPDNullObject::Do_Read(CPDArchive&, CPDDoc&, DWORD, IPDPageContext*)
{
    // There is no body, so success consumes nothing; the writer accordingly puts out a header
    // alone.
    return true;
}

bool CPDNullObject::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    return true;
}

bool CPDNullObject::Do_Read_Early(CPDArchive& arFile)
{
    // The header is still taken from the archive, but the result is false whatever it held. The
    // early writer refuses this object too.
    m_oObjectHeader.ReadHeader_Early(arFile);
    return false;
}

bool CPDNullObject::Do_Write_Early(CPDArchive&)
{
    return false;
}

CPDPen::CPDPen()
{
    SetObjectType(PD_OBJ_PEN);
}

CPDPen::~CPDPen()
{
    PDFreeMem(m_pUserDefineBuffer);
}

void CPDPen::SetPDPenExtraData(unsigned char* pUserDefineBuffer, DWORD dwUserDefineBufferSize)
{
    // The pen takes over the buffer, which must come from PDAllocMem. Passing the pointer already
    // held only changes the size, without freeing what is still in use.
    if (pUserDefineBuffer != m_pUserDefineBuffer)
        PDFreeMem(m_pUserDefineBuffer);
    m_pUserDefineBuffer = pUserDefineBuffer;
    m_dwUserDefineBufferSize = dwUserDefineBufferSize;
}

DWORD CPDPen::GetSerializeSize()
{
    // Dashes count with their size in memory, 4 bytes each: a user-defined pen with 3 dashes gives
    // 22 + 12 = 34. Other styles add nothing.
    return 22 + (m_struPDPen.PenStyle == PD_PEN_USER_DEFINED ? m_dwUserDefineBufferSize : 0);
}

uint8_t CPDPen::GetSizeWidth()
{
    // Depends on the stored length field and not on the buffer: 31 still gives 1, 32 gives 2.
    return m_struPDPen.UserDefineLength < 32 ? 1 : 2;
}

bool CPDPen::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 8)
        return false;
    ar >> m_struPDPen.PenStyle >> m_struPDPen.PenWidth;
    ReadColor(ar, m_struPDPen.PenColor);
    ar >> m_struPDPen.EndCapAndJoinStyle >> m_struPDPen.UserDefineLength;
    // A user-defined style has room for its dashes, held or not: the
    // entries are read only where the body has them and memory allows.
    const DWORD nCount = m_struPDPen.PenStyle == PD_PEN_USER_DEFINED ? m_struPDPen.UserDefineLength : 0;
    // Drops the dashes of an earlier read and can leave a size above 0 beside a null pointer, so
    // the pointer, and not the size, tells whether dashes are held.
    SetPDPenExtraData(nullptr, nCount * 4);
    // A dash takes 2 bytes in the body and 4 in memory: 3 dashes need 6 bytes here and fill a
    // buffer of 12. A body too short for them still gives a valid pen.
    if (nCount == 0 || nCount * 2 > ar.Remaining())
        return true;
    auto* pDashes = static_cast<int32_t*>(PDAllocMem(nCount * 4));
    if (!pDashes)
        return true;
    for (DWORD i = 0; i < nCount; ++i) {
        // Read as a signed value so that the sign survives the widening to 32 bits.
        int16_t nDash = 0;
        ar >> nDash;
        pDashes[i] = nDash;
    }
    SetPDPenExtraData(reinterpret_cast<unsigned char*>(pDashes), nCount * 4);
    return true;
}

bool CPDPen::WriteCoreData_Early(CPDArchive& ar)
{
    ar << m_struPDPen.PenStyle << m_struPDPen.PenWidth;
    WriteColor(ar, m_struPDPen.PenColor);
    ar << m_struPDPen.EndCapAndJoinStyle << m_struPDPen.UserDefineLength;
    if (m_pUserDefineBuffer) {
        // Never more entries than the buffer holds.
        const DWORD nCount = std::min<DWORD>(m_struPDPen.UserDefineLength, m_dwUserDefineBufferSize / 4);
        for (DWORD i = 0; i < nCount; ++i) {
            int32_t nDash;
            // Copied bytewise because the buffer is held as plain bytes, and a cast would assume
            // that it is aligned for int32_t.
            std::memcpy(&nDash, m_pUserDefineBuffer + 4 * i, 4);
            ar << static_cast<int16_t>(nDash);
        }
    }
    return true;
}

bool CPDPen::Compare(CPDObject* pObject)
{
    // The cast also gives null for a null pointer, so comparing with nothing is simply false.
    auto* pOther = dynamic_cast<CPDPen*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDPen& a = m_struPDPen;
    const tagPDPen& b = pOther->m_struPDPen;
    if (a.PenStyle != b.PenStyle || a.PenWidth != b.PenWidth || !SameColor(a.PenColor, b.PenColor) ||
        a.EndCapAndJoinStyle != b.EndCapAndJoinStyle || a.UserDefineLength != b.UserDefineLength)
        return false;
    if (!m_pUserDefineBuffer)
        return true;
    return SameBytes(m_pUserDefineBuffer, m_dwUserDefineBufferSize, pOther->m_pUserDefineBuffer,
                     pOther->m_dwUserDefineBufferSize);
}

CPDBrush::CPDBrush()
{
    SetObjectType(PD_OBJ_BRUSH);
}

CPDBrush::CPDBrush(tagPDColor color) : CPDBrush()
{
    m_struPDBrush.BrushStyle = 0;
    m_struPDBrush.BrushColor = color;
    SetObjectID(PD_NO_OBJECT);
}

namespace {

// Bytes of the pattern part of a brush of the style.
DWORD BrushPatternBytes(uint8_t nStyle)
{
    // Reader and writer both take the length from here, which keeps them in step when a style is
    // added. A style not listed has no pattern bytes at all.
    switch (nStyle) {
    case 5:
    case 128:
        return 4;
    case 3:
        return 1;
    case 2:
        return 3;
    default:
        return 0;
    }
}

}  // namespace

bool CPDBrush::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 5)
        return false;
    ar >> m_struPDBrush.BrushStyle;
    ReadColor(ar, m_struPDBrush.BrushColor);
    ar >> m_struPDBrush.BrushHatch;
    // Needs the style just read. A brush of style 2 takes 5 + 3 = 8 bytes in all, one of style 5
    // takes 9.
    const DWORD nPattern = BrushPatternBytes(m_struPDBrush.BrushStyle);
    if (ar.Remaining() < nPattern)
        return false;
    // Four bytes are one number and go through the archive's operator; the 1-byte and 3-byte
    // patterns are raw bytes.
    if (nPattern == 4)
        ar >> m_struPDBrush.BrushPattern.Bitmap;
    else if (nPattern > 0)
        ar.Read(m_struPDBrush.BrushPattern.Pattern, nPattern);
    return true;
}

bool CPDBrush::WriteCoreData_Early(CPDArchive& ar)
{
    ar << m_struPDBrush.BrushStyle;
    WriteColor(ar, m_struPDBrush.BrushColor);
    ar << m_struPDBrush.BrushHatch;
    const DWORD nPattern = BrushPatternBytes(m_struPDBrush.BrushStyle);
    if (nPattern == 4)
        ar << m_struPDBrush.BrushPattern.Bitmap;
    else if (nPattern > 0)
        ar.Write(m_struPDBrush.BrushPattern.Pattern, nPattern);
    return true;
}

bool CPDBrush::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDBrush*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDBrush& a = m_struPDBrush;
    const tagPDBrush& b = pOther->m_struPDBrush;
    return a.BrushStyle == b.BrushStyle && SameColor(a.BrushColor, b.BrushColor) && a.BrushHatch == b.BrushHatch &&
           std::memcmp(a.BrushPattern.Pattern, b.BrushPattern.Pattern, 8) == 0;
}

CPDBitmap::CPDBitmap()
{
    SetObjectType(PD_OBJ_BITMAP);
}

CPDBitmap::~CPDBitmap()
{
    PDFreeMem(m_pBitmapColorTableBuffer);
    PDFreeMem(m_pBitmapBitsBuffer);
}

DWORD CPDBitmap::ColorTableSize(uint8_t nBitCount)
{
    // Three bytes for each of the 2^n colours: 4 bits give 48 bytes, 8 bits give 768. Deeper
    // bitmaps have no table.
    return nBitCount <= 8 ? 3u << nBitCount : 0;
}

void CPDBitmap::SetPDBitmapExtraData(unsigned char* pBitmapColorTableBuffer, DWORD dwBitmapColorTableBufferSize,
                                     unsigned char* pBitmapBitsBuffer, DWORD dwBitmapBitsBufferSize)
{
    // Both buffers pass to the bitmap. To replace just one, the caller hands back the current
    // pointer of the other, which is then not freed.
    if (pBitmapColorTableBuffer != m_pBitmapColorTableBuffer)
        PDFreeMem(m_pBitmapColorTableBuffer);
    if (pBitmapBitsBuffer != m_pBitmapBitsBuffer)
        PDFreeMem(m_pBitmapBitsBuffer);
    m_pBitmapColorTableBuffer = pBitmapColorTableBuffer;
    m_dwBitmapColorTableBufferSize = dwBitmapColorTableBufferSize;
    m_pBitmapBitsBuffer = pBitmapBitsBuffer;
    m_dwBitmapBitsBufferSize = dwBitmapBitsBufferSize;
}

DWORD CPDBitmap::GetSerializeSize()
{
    // Uses the sizes of the buffers held and not BitmapBitsSize, so bits that could not be read
    // are not counted.
    return 24 + m_dwBitmapColorTableBufferSize + m_dwBitmapBitsBufferSize;
}

uint8_t CPDBitmap::GetSizeWidth()
{
    // The limit leaves room for the rest of the body: 61439 bytes of bits with the 11 fixed bytes
    // and a full table of 768 make 62218, which fits 16 bits.
    return m_struPDBitmap.BitmapBitsSize < 61440 ? 2 : 4;
}

bool CPDBitmap::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 11)
        return false;
    tagPDBitmap& b = m_struPDBitmap;
    ar >> b.BitmapWidth >> b.BitmapHeight >> b.BitmapBitCount >> b.BitmapCompression >> b.BitmapColorNum >>
        b.BitmapBitsSize;
    // Frees the previous image first, so that its bits never stand beside the new width and
    // height.
    SetPDBitmapExtraData(nullptr, 0, nullptr, 0);
    // The table's length follows from the bit count; BitmapColorNum has no part in it.
    const DWORD nTable = ColorTableSize(b.BitmapBitCount);
    unsigned char* pTable = ReadBuffer(ar, nTable);
    // Bits stand behind a table that could not be read: they are left as well.
    unsigned char* pBits = (nTable == 0 || pTable) ? ReadBuffer(ar, b.BitmapBitsSize) : nullptr;
    // A buffer that is missing gets size 0, which keeps each pointer and its size in step for
    // writing and comparing. The read itself still succeeds.
    SetPDBitmapExtraData(pTable, pTable ? nTable : 0, pBits, pBits ? b.BitmapBitsSize : 0);
    return true;
}

bool CPDBitmap::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDBitmap& b = m_struPDBitmap;
    ar << b.BitmapWidth << b.BitmapHeight << b.BitmapBitCount << b.BitmapCompression << b.BitmapColorNum
       << b.BitmapBitsSize;
    // The table goes before the bits, as the reader expects them.
    if (m_pBitmapColorTableBuffer)
        ar.Write(m_pBitmapColorTableBuffer, m_dwBitmapColorTableBufferSize);
    if (m_pBitmapBitsBuffer)
        ar.Write(m_pBitmapBitsBuffer, m_dwBitmapBitsBufferSize);
    return true;
}

bool CPDBitmap::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDBitmap*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDBitmap& a = m_struPDBitmap;
    const tagPDBitmap& b = pOther->m_struPDBitmap;
    return a.BitmapWidth == b.BitmapWidth && a.BitmapHeight == b.BitmapHeight && a.BitmapBitCount == b.BitmapBitCount &&
           a.BitmapCompression == b.BitmapCompression && a.BitmapColorNum == b.BitmapColorNum &&
           a.BitmapBitsSize == b.BitmapBitsSize &&
           SameBytes(m_pBitmapColorTableBuffer, m_dwBitmapColorTableBufferSize, pOther->m_pBitmapColorTableBuffer,
                     pOther->m_dwBitmapColorTableBufferSize) &&
           SameBytes(m_pBitmapBitsBuffer, m_dwBitmapBitsBufferSize, pOther->m_pBitmapBitsBuffer,
                     pOther->m_dwBitmapBitsBufferSize);
}

CPDRegion::CPDRegion()
{
    SetObjectType(PD_OBJ_REGION);
}

CPDRegion::~CPDRegion()
{
    PDFreeMem(m_pRectListBuffer);
}

uint8_t CPDRegion::GetSizeWidth()
{
    // The early body takes 2 + 8 bytes per rectangle: 23 of them make 186 bytes, 999 make 7994.
    if (m_struPDRegion.RectNum <= 23)
        return 1;
    return m_struPDRegion.RectNum <= 999 ? 2 : 4;
}

void CPDRegion::SetPDRegionExtraData(unsigned char* pRectListBuffer, DWORD dwRectListBufferSize)
{
    // The region takes over the list. If the caller passes the list already held, it must survive
    // this point, since it is kept or thinned below.
    if (pRectListBuffer != m_pRectListBuffer)
        PDFreeMem(m_pRectListBuffer);
    m_pRectListBuffer = nullptr;
    m_dwRectListBufferSize = 0;
    // A rectangle takes 16 bytes in memory, twice what the early body uses.
    const DWORD n = dwRectListBufferSize / 16;
    // Without a list there is nothing to thin.
    if (n < 65535 || !pRectListBuffer) {
        m_pRectListBuffer = pRectListBuffer;
        m_dwRectListBufferSize = dwRectListBufferSize;
        return;
    }
    // Every step-th rectangle, the last one kept, so that the count fits 16 bits.
    DWORD nStep = (n + 32768) / 65535;
    // The first step is rounded and can be too small: 90000 rectangles give step 1, which would
    // keep all of them, so it rises to 2 and 45000 stay. As n is at least 65535 here, the step is
    // never 0.
    while (n / nStep > 65535)
        ++nStep;
    const DWORD nKept = n / nStep;
    auto* pSource = reinterpret_cast<const tagPDRect*>(pRectListBuffer);
    auto* pThin = static_cast<tagPDRect*>(PDAllocMem(nKept * 16));
    if (pThin) {
        for (DWORD i = 0; i < nKept; ++i)
            pThin[i] = pSource[i * nStep];
        // The stepping can miss the end: with 90000 and step 2 the last index taken is 89998, and
        // this puts 89999 in its place.
        pThin[nKept - 1] = pSource[n - 1];
        m_pRectListBuffer = reinterpret_cast<unsigned char*>(pThin);
        m_dwRectListBufferSize = nKept * 16;
        // RectNum is set here only when the list was thinned; for shorter lists the caller keeps
        // it right.
        m_struPDRegion.RectNum = static_cast<uint16_t>(nKept);
    } else {
        // Without memory for the thinned list the region becomes empty, so that the count does not
        // promise rectangles that are not held.
        m_struPDRegion.RectNum = 0;
    }
    // The source was taken over at the start, so it is freed whether or not the copy was made.
    PDFreeMem(pRectListBuffer);
}

bool CPDRegion::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 2)
        return false;
    ar >> m_struPDRegion.RectNum;
    SetPDRegionExtraData(nullptr, 0);
    const DWORD n = m_struPDRegion.RectNum;
    // The count is at most 65535, so neither product can overflow. If the body is too short, the
    // count stays as read, without a list.
    if (n == 0 || n * 8 > ar.Remaining())
        return true;
    auto* pRects = static_cast<tagPDRect*>(PDAllocMem(n * 16));
    if (!pRects)
        return true;
    for (DWORD i = 0; i < n; ++i) {
        int16_t v[4] = {};
        ar >> v[0] >> v[1] >> v[2] >> v[3];
        pRects[i] = {v[0], v[1], v[2], v[3]};
    }
    SetPDRegionExtraData(reinterpret_cast<unsigned char*>(pRects), n * 16);
    return true;
}

bool CPDRegion::WriteCoreData_Early(CPDArchive& ar)
{
    ar << m_struPDRegion.RectNum;
    if (m_pRectListBuffer) {
        // The smaller of count and buffer wins, so the loop never reads beyond the list.
        const DWORD n = std::min<DWORD>(m_struPDRegion.RectNum, m_dwRectListBufferSize / 16);
        const tagPDRect* pRects = GetRectList();
        for (DWORD i = 0; i < n; ++i)
            ar << static_cast<int16_t>(pRects[i].left) << static_cast<int16_t>(pRects[i].top)
               << static_cast<int16_t>(pRects[i].right) << static_cast<int16_t>(pRects[i].bottom);
    }
    return true;
}

bool CPDRegion::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDRegion*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    return m_struPDRegion.RectNum == pOther->m_struPDRegion.RectNum &&
           SameBytes(m_pRectListBuffer, m_dwRectListBufferSize, pOther->m_pRectListBuffer,
                     pOther->m_dwRectListBufferSize);
}

template <typename T, uint16_t TYPE>
void CPDMediaObject<T, TYPE>::SetExtraData(unsigned char* pData, DWORD dwDataSize)
{
    // As with the pen, the object takes over the buffer, and the pointer already held is not
    // freed.
    if (pData != m_pData)
        PDFreeMem(m_pData);
    m_pData = pData;
    m_dwDataSize = dwDataSize;
}

template <typename T, uint16_t TYPE>
bool CPDMediaObject<T, TYPE>::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 9)
        return false;
    ar >> MediaFormat(m_struMedia) >> m_struMedia.TimeLength >> m_struMedia.DataSize;
    // The size is stored even when no buffer could be read, so m_dwDataSize alone does not show
    // that data is held.
    SetExtraData(ReadBuffer(ar, m_struMedia.DataSize), m_struMedia.DataSize);
    return true;
}

template <typename T, uint16_t TYPE>
bool CPDMediaObject<T, TYPE>::WriteCoreData_Early(CPDArchive& ar)
{
    ar << MediaFormat(m_struMedia) << m_struMedia.TimeLength << m_struMedia.DataSize;
    if (m_pData)
        ar.Write(m_pData, m_dwDataSize);
    return true;
}

template <typename T, uint16_t TYPE>
bool CPDMediaObject<T, TYPE>::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDMediaObject*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    // A missing buffer counts as length 0, so two records with equal fields whose data could not
    // be read compare as equal, while one with data and one without do not.
    return MediaFormat(m_struMedia) == MediaFormat(pOther->m_struMedia) && m_struMedia.TimeLength == pOther->m_struMedia.TimeLength &&
           m_struMedia.DataSize == pOther->m_struMedia.DataSize &&
           SameBytes(m_pData, m_pData ? m_dwDataSize : 0, pOther->m_pData, pOther->m_pData ? pOther->m_dwDataSize : 0);
}

// The template's members are defined in this source file, so other sources can link only against
// the types instantiated here. A further media type needs its own line and a MediaFormat overload.
template class CPDMediaObject<tagPDSound, PD_OBJ_SOUND>;
template class CPDMediaObject<tagPDVideo, PD_OBJ_VIDEO>;

namespace {

// The sound effect's type byte and sound id.
constexpr DWORD kSoundEffectBytes = 5;

}  // namespace

CPDSoundEffect::CPDSoundEffect(tagPDSoundEffect& struSound) : m_struSoundEffect(struSound)
{
    SetObjectType(0);
    SetObjectID(0);
}

bool CPDSoundEffect::ReadCoreData_Early(CPDArchive& arFile)
{
    // A short archive is refused before the first field, so the effect keeps its former values.
    if (arFile.Remaining() < kSoundEffectBytes)
        return false;
    CPDArchiveReader(arFile) >> m_struSoundEffect.SoundEffectType >> m_struSoundEffect.Sound;
    return true;
}

bool CPDSoundEffect::WriteCoreData_Early(CPDArchive& arFile)
{
    CPDArchiveWriter(arFile) << m_struSoundEffect.SoundEffectType << m_struSoundEffect.Sound;
    return true;
}

int CPDSoundEffect::WriteByReadSize(CPDArchive& arFile)
{
    // The body writer goes along as a callback and its result is dropped, which loses nothing, as
    // WriteCoreData_Early returns true on its only path.
    return PDWriteRecordByReadSize(*this, arFile, [&] { WriteCoreData_Early(arFile); });
}
