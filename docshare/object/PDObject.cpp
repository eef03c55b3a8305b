// Record framing of the DKX format: header layouts, size patching, ids and
// the extra bytes kept in the document's unrecognised-data store.
#include "docshare/object/PDObject.h"

#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDDoc.h"
#include "docshare/object/PDUnrecog.h"

#include <algorithm>

// Reads and writes records made of a header, a body and any bytes the reader did not understand. A
// header's flag gives the widths of its size and id fields, and in the current layout of its type
// field; the early layout has a one-byte type and no header size. On writing, the header goes out
// first with a provisional size, then the body and the kept bytes, and FinishRecord measures the
// record and patches the header. On reading, the record's size bounds the body, and what the body
// reader leaves over goes into the document's store, to be written back later. Header and object
// each hold their own id of such bytes.
const char kPDObjectSizeError[] = "Object Size error or read object header error,must cancel the follow operation";
const wchar_t kPDObjectSizeLog[] = L"Object Size error or read object header error,must cancel the follow operation";
const wchar_t kPDObjectReadError[] = L"Object Do Read error";
const wchar_t kPDObjectOverrunError[] = L"Read data error,RealReadSize > nCanRead";

namespace {

// The largest value a field of 1 to 4 bytes holds.
uint64_t LargestOfWidth(uint8_t nWidth)
{
    // Shifted in 64 bits, since a width of 4 shifts by 32. Width 1 gives 255, width 2 gives 65535.
    return (uint64_t(1) << (8 * nWidth)) - 1;
}

// Widths 1 to 4 are stored as 0 to 3 so that they fit two bits of the flag.
uint8_t WidthCode(uint8_t nWidth)
{
    return static_cast<uint8_t>(nWidth - 1);
}

}  // namespace

void PDTraceError(const char* lpszText)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, lpszText);
}

uint8_t CPDObject::OnCommand(int, LPARAM)
{
    return false;
}

uint8_t CPDObject::HandleCommand(int, LPARAM)
{
    return false;
}

void CPDObject::Draw(PDGraphicContext*, IPDPageContext*) {}

void CPDObject::Draw(IPDRenderingContext& oRendering, IPDPageContext* pPage)
{
    Draw(oRendering.GetGraphicContext(), pPage);
}

DWORD CPDObject::GetSerializeSize()
{
    return 0;
}

void CPDObject::GetBound(tagPDRect&) {}

// Hands the next nNeedSaveSize bytes to the document's store and remembers their id. Without a
// store the id stays PD_NO_OBJECT and the bytes are merely skipped.
bool CPDObject::SerializeExtraFromArchive(CPDArchive& arFile, CPDDoc& oDoc, DWORD nNeedSaveSize)
{
    const int64_t nPos = arFile.Tell();
    m_nAuxObjectDataID = PD_NO_OBJECT;
    if (CPDUnrecogManager* pStore = oDoc.GetUnrecogManager())
        m_nAuxObjectDataID = pStore->AddObject(arFile, nNeedSaveSize);
    // The end is computed from the starting position, so the archive ends up behind the bytes
    // however far the store read.
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(std::min<int64_t>(nPos + nNeedSaveSize, INT32_MAX)));
    return true;
}

// False means that nothing was written, be it for want of kept bytes or of a store;
// PDWriteRecordByReadSize and WriteByReadSize then fill with zeros.
bool CPDObject::SerializeExtraToArchive(CPDArchive& arFile, CPDDoc& oDoc)
{
    if (m_nAuxObjectDataID == PD_NO_OBJECT)
        return false;
    CPDUnrecogManager* pStore = oDoc.GetUnrecogManager();
    if (!pStore)
        return false;
    DWORD nSize = 0;
    unsigned char* p = pStore->GetObjectData(m_nAuxObjectDataID, nSize);
    if (!p || nSize == 0)
        return false;
    arFile.Write(p, nSize);
    return true;
}

DWORD CPDObject::GetExtraSize(CPDDoc& oDoc)
{
    if (m_nAuxObjectDataID == PD_NO_OBJECT)
        return 0;
    CPDUnrecogManager* pStore = oDoc.GetUnrecogManager();
    DWORD nSize = 0;
    if (!pStore || !pStore->GetObjectData(m_nAuxObjectDataID, nSize))
        return 0;
    return nSize;
}

// The fewest bytes that hold the value: 0 and 0xFF take one, 0x100 takes two, 0x10000 three and
// 0x1000000 four.
uint8_t CPDObjectHeader::WidthOfValue(uint32_t dwValue)
{
    if (dwValue < 0x100)
        return 1;
    if (dwValue < 0x10000)
        return 2;
    if (dwValue <= 0xFFFFFF)
        return 3;
    return 4;
}

bool CPDObjectHeader::IsEarlyLayout(CPDDoc& oDoc, uint8_t nPolicy)
{
    if (nPolicy == PD_POLICY_EARLY)
        return true;
    // Only the document policy asks the version; a policy other than these two means the current
    // layout, whatever the version.
    return nPolicy == PD_POLICY_DOCUMENT && oDoc.GetVersion() < PD_CURRENT_LAYOUT_VERSION;
}

// Settles the field widths and the header length before the header is written. The id gets the
// narrowest width that holds it, and a size width outside 1 to 3 counts as 4.
uint8_t CPDObjectHeader::SetHeaderFlag(uint8_t nObjectSizeBytes)
{
    const uint8_t nSize = nObjectSizeBytes >= 1 && nObjectSizeBytes <= 3 ? nObjectSizeBytes : 4;
    const uint8_t nID = WidthOfValue(m_struHeader.ObjectID);
    uint8_t nFlag = m_struHeader.Flag & static_cast<uint8_t>(~(PD_HDR_SIZE_WIDTH | PD_HDR_ID_WIDTH | PD_HDR_WIDE_TYPE));
    // Size width in bits 0 and 1, id width in bits 2 and 3: two bytes each give 1 and 4, so 5 is
    // added to the flag.
    nFlag |= WidthCode(nSize) | static_cast<uint8_t>(WidthCode(nID) << 2);
    if (m_struHeader.ObjectType > 0xFF)
        nFlag |= PD_HDR_WIDE_TYPE;
    m_struHeader.Flag = nFlag;
    // The 2 stands for the header size and flag bytes. With a one-byte type, a two-byte size and a
    // two-byte id the length is 2 + 1 + 2 + 2 = 7, plus the extra header bytes kept from reading.
    unsigned nLength = 2u + TypeWidth(nFlag) + nSize + nID;
    if (m_nAuxObjectDataID != PD_NO_OBJECT)
        nLength += m_nAuxHeaderDataSize;
    m_struHeader.HeaderSize = static_cast<uint8_t>(std::min(nLength, 255u));
    return m_struHeader.HeaderSize;
}

// Writes type, flag, size and id in that order and returns their length. The layout has one byte
// for the type, so a type above 0xFF goes out as 0.
int CPDObjectHeader::WriteHeader_Early(CPDArchive& arFile, uint8_t ByteSizeOfObjectSize)
{
    const uint8_t nSize = ByteSizeOfObjectSize >= 1 && ByteSizeOfObjectSize <= 3 ? ByteSizeOfObjectSize : 4;
    const uint8_t nID = WidthOfValue(m_struHeader.ObjectID);
    m_struHeader.Flag = static_cast<uint8_t>((m_struHeader.Flag & ~(PD_HDR_SIZE_WIDTH | PD_HDR_ID_WIDTH)) |
                                             WidthCode(nSize) | (WidthCode(nID) << 2));
    const uint8_t nType = m_struHeader.ObjectType > 0xFF ? 0 : static_cast<uint8_t>(m_struHeader.ObjectType);
    CPDArchiveWriter fields(arFile);
    fields << nType << m_struHeader.Flag;
    WriteValue(fields, m_struHeader.ObjectSize, nSize);
    WriteValue(fields, m_struHeader.ObjectID, nID);
    return 2 + nSize + nID;
}

// Returns the header's length, or 0 when the archive is too short. The first two bytes must be
// read before the rest, as the flag tells how much more is needed.
int CPDObjectHeader::ReadHeader_Early(CPDArchive& arFile)
{
    if (arFile.Remaining() < 2)
        return 0;
    uint8_t nType = 0;
    CPDArchiveReader(arFile) >> nType >> m_struHeader.Flag;
    m_struHeader.ObjectType = nType;
    const uint8_t nSize = SizeWidth(m_struHeader.Flag);
    const uint8_t nID = IDWidth(m_struHeader.Flag);
    if (arFile.Remaining() < static_cast<DWORD>(nSize + nID))
        return 0;
    CPDArchiveReader fields(arFile);
    m_struHeader.ObjectSize = ReadValue(fields, nSize);
    m_struHeader.ObjectID = ReadValue(fields, nID);
    return 2 + nSize + nID;
}

// Returns the length of the fields it knows. This may be less than HeaderSize, and comparing the
// two is left to the callers.
int CPDObjectHeader::ReadCurHeader(CPDArchive& arFile)
{
    if (arFile.Remaining() < 2)
        return 0;
    CPDArchiveReader(arFile) >> m_struHeader.HeaderSize >> m_struHeader.Flag;
    const uint8_t nType = TypeWidth(m_struHeader.Flag);
    const uint8_t nSize = SizeWidth(m_struHeader.Flag);
    const uint8_t nID = IDWidth(m_struHeader.Flag);
    if (arFile.Remaining() < static_cast<DWORD>(nType + nSize + nID))
        return 0;
    CPDArchiveReader fields(arFile);
    m_struHeader.ObjectType = static_cast<uint16_t>(ReadValue(fields, nType));
    m_struHeader.ObjectSize = ReadValue(fields, nSize);
    m_struHeader.ObjectID = ReadValue(fields, nID);
    return 2 + nType + nSize + nID;
}

int CPDObjectHeader::ReadObjHeaderFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy)
{
    if (IsEarlyLayout(oDoc, nReadPolicy))
        return ReadHeader_Early(arFile);
    const int32_t nStart = arFile.Tell();
    const int nRead = ReadCurHeader(arFile);
    // A header size smaller than the fields just read contradicts itself, and one that reaches
    // past the archive is cut; both give 0.
    if (nRead == 0 || m_struHeader.HeaderSize < nRead || arFile.Remaining() < DWORD(m_struHeader.HeaderSize - nRead))
        return 0;
    // Header bytes behind the known fields are skipped here and not kept: with a header size of 10
    // and 7 bytes of fields, 3 are passed over. SerializeFromArchive is the one that stores them.
    arFile.Seek(PDSEEK_BEGIN, nStart + m_struHeader.HeaderSize);
    return m_struHeader.HeaderSize;
}

// Looks ahead at the type and puts the archive back at the record's first byte, so the record can
// then be read in full. In the current layout, 0 is returned when the archive is too short to hold
// the type.
uint16_t CPDObjectHeader::GetObjectTypeFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy)
{
    const int32_t nStart = arFile.Tell();
    uint16_t nType = 0;
    if (IsEarlyLayout(oDoc, nReadPolicy)) {
        uint8_t n = 0;
        arFile >> n;
        nType = n;
    } else if (arFile.Remaining() >= 3) {
        uint8_t nHeaderSize = 0, nFlag = 0;
        arFile >> nHeaderSize >> nFlag;
        if (arFile.Remaining() >= TypeWidth(nFlag))
            nType = static_cast<uint16_t>(ReadValue(arFile, TypeWidth(nFlag)));
    }
    arFile.Seek(PDSEEK_BEGIN, nStart);
    return nType;
}

bool CPDObjectHeader::SerializeFromArchive(CPDArchive& arFile, CPDDoc& oDoc)
{
    // Reset first, so a header object that is read again does not write out the extra bytes of its
    // earlier record.
    m_nAuxHeaderDataSize = 0;
    m_nAuxObjectDataID = PD_NO_OBJECT;
    const int nRead = ReadCurHeader(arFile);
    if (nRead == 0 || m_struHeader.HeaderSize < nRead)
        return false;
    const DWORD nExtra = static_cast<DWORD>(m_struHeader.HeaderSize - nRead);
    if (nExtra > 0) {
        if (arFile.Remaining() < nExtra)
            return false;
        SerializeExtraFromArchive(arFile, oDoc, nExtra);
        // SetHeaderFlag adds this count, so a header written later leaves room for the bytes it
        // carries along. It fits a byte because HeaderSize does.
        m_nAuxHeaderDataSize = static_cast<uint8_t>(nExtra);
    }
    return true;
}

void CPDObjectHeader::WriteFields(CPDArchive& arFile)
{
    // The flag keeps the widths a record was read with while its values fit them.
    const uint8_t nID = std::max(IDWidth(m_struHeader.Flag), WidthOfValue(m_struHeader.ObjectID));
    uint8_t nFlag = static_cast<uint8_t>((m_struHeader.Flag & ~PD_HDR_ID_WIDTH) | (WidthCode(nID) << 2));
    if (m_struHeader.ObjectType > 0xFF)
        nFlag |= PD_HDR_WIDE_TYPE;
    m_struHeader.Flag = nFlag;
    CPDArchiveWriter fields(arFile);
    fields << m_struHeader.HeaderSize << m_struHeader.Flag;
    WriteValue(fields, m_struHeader.ObjectType, TypeWidth(nFlag));
    WriteValue(fields, m_struHeader.ObjectSize, SizeWidth(nFlag));
    WriteValue(fields, m_struHeader.ObjectID, nID);
}

bool CPDObjectHeader::SerializeToArchive(CPDArchive& arFile, CPDDoc* pDoc)
{
    const int32_t nStart = arFile.Tell();
    WriteFields(arFile);
    if (m_nAuxObjectDataID != PD_NO_OBJECT && pDoc)
        SerializeExtraToArchive(arFile, *pDoc);
    const int32_t nEnd = arFile.Tell();
    const int32_t nWritten = nEnd - nStart;
    // The length may differ from the one announced, for instance when the kept bytes could not be
    // fetched: 10 announced and 7 written makes the byte 7. A stale value would send a reader to
    // the wrong start of the body.
    if (nWritten != m_struHeader.HeaderSize) {
        m_struHeader.HeaderSize = static_cast<uint8_t>(nWritten);
        // HeaderSize is the record's first byte, so it alone is rewritten and the archive returns
        // to the header's end.
        arFile.Seek(PDSEEK_BEGIN, nStart);
        arFile << m_struHeader.HeaderSize;
        arFile.Seek(PDSEEK_BEGIN, nEnd);
    }
    return true;
}

// Keeps the header size as it was read instead of patching it, so the body starts at its old
// offset. A size of 10 with 7 bytes of fields and nothing kept gets 3 zero bytes.
bool CPDObjectHeader::WriteByReadSize(CPDArchive& arFile, CPDDoc& oDoc)
{
    const int32_t nStart = arFile.Tell();
    WriteFields(arFile);
    if (m_nAuxObjectDataID == PD_NO_OBJECT || !SerializeExtraToArchive(arFile, oDoc)) {
        // A memory archive cannot be seeked past its end: the gap is filled.
        const uint8_t achZero[255] = {};
        const int32_t nGap = nStart + m_struHeader.HeaderSize - arFile.Tell();
        if (nGap > 0)
            arFile.Write(achZero, static_cast<DWORD>(nGap));
    }
    return true;
}

bool CPDIDObject::IntializeIDObject(CPDDoc&)
{
    return true;
}

bool CPDIDObject::Do_Read(CPDArchive&, DWORD)
{
    return true;
}

bool CPDIDObject::Do_Write(CPDArchive&)
{
    return true;
}

bool CPDIDObject::Do_Read(CPDArchive&, CPDDoc&, DWORD, IPDPageContext*)
{
    return true;
}

bool CPDIDObject::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    // The default record is a header without a body, in the size width the flag already has.
    SeekObjectHeader(arFile, CPDObjectHeader::SizeWidth(GetObjectFlag()));
    return true;
}

bool CPDIDObject::Do_Read_Early(CPDArchive&)
{
    return true;
}

bool CPDIDObject::Do_Write_Early(CPDArchive&)
{
    return true;
}

bool CPDIDObject::WriteEarlyHeaderRecord(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, CPDObjectHeader::SizeWidth(GetObjectFlag()), [] { return true; });
}

bool CPDIDObject::ReadEarlyHeaderRecord(CPDArchive& arFile)
{
    return m_oObjectHeader.ReadHeader_Early(arFile) != 0;
}

DWORD CPDIDObject::FormObjectID(DWORD dwObjectTableIndex, DWORD dwObjectIndex, uint8_t bGlobal, uint8_t bLarge)
{
    // The table index starts at bit 18, so an object index has to stay below 0x40000 to keep out
    // of it. Table 1 and object 5 give 0x40005, as a global id 0x80040005 and as a large global
    // one 0xC0040005. Without bGlobal, bLarge has no effect.
    DWORD dwID = (dwObjectTableIndex << 18) | dwObjectIndex;
    if (!bGlobal)
        dwID &= 0x7FFFFFFF;
    else if (bLarge)
        dwID |= 0xC0000000;
    else
        dwID |= 0x80000000;
    return dwID;
}

bool CPDIDObject::HitTest(int32_t, int32_t, DWORD)
{
    return true;
}

bool CPDIDObject::Compare(CPDObject*)
{
    return false;
}

bool CPDIDObject::IsUnknownObject()
{
    return false;
}

void CPDIDObject::SetDrawFactors(double, double) {}

void CPDIDObject::SetPDDocument(CPDDoc* pDoc)
{
    m_pPDDocument = pDoc;
    if (pDoc)
        IntializeIDObject(*pDoc);
}

// Writes the header with the size known so far and leaves the archive where the body begins. The
// size is put right by FinishRecord once the body is written.
int CPDIDObject::SeekObjectHeader(CPDArchive& arFile, uint8_t nByteSizeOfObjectSize)
{
    m_oObjectHeader.SetHeaderFlag(nByteSizeOfObjectSize);
    m_oObjectHeader.SerializeToArchive(arFile, GetDoc());
    return m_oObjectHeader.Get_ObjectHeaderSize();
}

// Measures the record from nStart to the current position, so it must be called directly after the
// record's last byte. It then writes the header again with the true size, widening the size field
// if needed, and leaves the archive at the record's end.
bool CPDIDObject::FinishRecord(CPDArchive& arFile, int32_t nStart, bool bEarly)
{
    CPDDoc* pDoc = GetDoc();
    int32_t nEnd = arFile.Tell();
    const uint8_t nFlag = GetObjectFlag();
    const uint8_t nWidth = CPDObjectHeader::SizeWidth(nFlag);
    // End of the size field: behind type and flag in the early layout, behind header size, flag
    // and type in the current one.
    const int32_t nFieldEnd = nStart + 2 + (bEarly ? 0 : CPDObjectHeader::TypeWidth(nFlag)) + nWidth;
    // An archive that refused the header's own fields holds no record.
    if (nEnd < nFieldEnd)
        return false;
    uint8_t nWide = nWidth;
    // The size counts the record itself, including the bytes the wider field adds. From width 1, a
    // record of 260 bytes becomes 261 with width 2, while one of 65535 would become 65536 and so
    // takes width 3 and 65537.
    while (nWide < 4 && static_cast<uint64_t>(nEnd - nStart) + (nWide - nWidth) > LargestOfWidth(nWide))
        ++nWide;
    if (nWide != nWidth) {
        // The record outgrew its size field: everything behind the field
        // moves on so that the field can take the wider form.
        const int32_t nDelta = nWide - nWidth;
        // The header size is a single byte, so a header that would pass 255 cannot take the wider
        // field and the record fails.
        if (!bEarly && GetObjectHeaderSize() + nDelta > 255) {
            PDTraceError(kPDObjectSizeError);
            return false;
        }
        const DWORD nMove = static_cast<DWORD>(nEnd - nFieldEnd);
        unsigned char* pMove = nMove ? static_cast<unsigned char*>(PDAllocMem(nMove)) : nullptr;
        if (nMove && !pMove)
            return false;
        // The old and new places overlap, so the bytes pass through a buffer. They include the id
        // and any extra header bytes as well as the body.
        arFile.Seek(PDSEEK_BEGIN, nFieldEnd);
        const DWORD nRead = nMove ? arFile.Read(pMove, nMove) : 0;
        arFile.Seek(PDSEEK_BEGIN, nFieldEnd + nDelta);
        const DWORD nWritten = nMove ? arFile.Write(pMove, nMove) : 0;
        PDFreeMem(pMove);
        if (nRead != nMove || nWritten != nMove)
            return false;
        // The flag and the header size must be updated before the header is rewritten, since its
        // writer takes the field widths from the flag.
        SetObjectFlag(static_cast<uint8_t>((nFlag & ~PD_HDR_SIZE_WIDTH) | WidthCode(nWide)));
        if (!bEarly)
            SetObjectHeaderSize(static_cast<uint8_t>(GetObjectHeaderSize() + nDelta));
        nEnd += nDelta;
    }
    SetObjectSize(static_cast<uint32_t>(nEnd - nStart));
    arFile.Seek(PDSEEK_BEGIN, nStart);
    if (bEarly)
        m_oObjectHeader.WriteHeader_Early(arFile, nWide);
    else if (pDoc)
        m_oObjectHeader.SerializeToArchive(arFile, *pDoc);
    // The rewritten header ends where the body begins, so the position has to go back to the end
    // for the next record to follow.
    arFile.Seek(PDSEEK_BEGIN, nEnd);
    return arFile.Tell() == nEnd;
}

bool CPDIDObject::SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy)
{
    CPDDoc* pDoc = GetDoc();
    if (!pDoc)
        return false;
    // A write the archive refused anywhere in the record cuts it.
    const uint64_t nRefused = arFile.RefusedWrites();
    // The early writer frames its record by itself, so no extra bytes are added and FinishRecord
    // is not called from here.
    if (CPDObjectHeader::IsEarlyLayout(*pDoc, nWritePolicy))
        return Do_Write_Early(arFile) && arFile.RefusedWrites() == nRefused;
    const int32_t nStart = arFile.Tell();
    if (!Do_Write(arFile, *pDoc))
        return false;
    // The kept bytes follow the body and precede FinishRecord, so that the patched size covers
    // them. Having none is no failure, hence the ignored result.
    SerializeExtraToArchive(arFile, *pDoc);
    return FinishRecord(arFile, nStart, false) && arFile.RefusedWrites() == nRefused;
}

bool CPDIDObject::SerializeFromArchive(CPDArchive& arFile, uint8_t nReadPolicy, IPDPageContext* pPage)
{
    CPDDoc* pDoc = GetDoc();
    if (!pDoc)
        return false;
    // Forgets the bytes kept from an earlier read; otherwise a record read without a remainder
    // would be written with the old one.
    m_nAuxObjectDataID = PD_NO_OBJECT;
    if (CPDObjectHeader::IsEarlyLayout(*pDoc, nReadPolicy))
        return Do_Read_Early(arFile);
    const int64_t nStart = arFile.Tell();
    if (!m_oObjectHeader.SerializeFromArchive(arFile, *pDoc)) {
        PDLog::DebugInfo(kPDObjectSizeLog);
        return false;
    }
    const int64_t nBody = arFile.Tell();
    const int64_t nRecordEnd = nStart + GetObjectSize();
    // The object size counts the header too. A record at 100 with size 40 and a 7-byte header has
    // its body at 107, ends at 140 and leaves 33 bytes for Do_Read.
    const int64_t nAvailable = nRecordEnd - nBody;
    // A record that claims more than the archive holds is cut: nothing of it is taken.
    if (nAvailable < 0 || nRecordEnd > static_cast<int64_t>(arFile.GetArchiveSize())) {
        PDLog::DebugInfo(kPDObjectSizeLog);
        return false;
    }
    if (!Do_Read(arFile, *pDoc, static_cast<DWORD>(nAvailable), pPage)) {
        // The record's size still holds: the next record starts behind it.
        arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nRecordEnd));
        PDLog::DebugInfo(kPDObjectReadError);
        return false;
    }
    // Do_Read tells how much it understood by how far it moved the archive. If it used 30 of 33
    // bytes, the other 3 are stored below and the archive ends at the next record.
    const int64_t nUsed = arFile.Tell() - nBody;
    if (nUsed > nAvailable) {
        // Reading past the record would put the next one out of step, so the position returns to
        // the record's end even though this object fails.
        arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nRecordEnd));
        PDLog::DebugInfo(kPDObjectOverrunError);
        return false;
    }
    if (nUsed < nAvailable)
        SerializeExtraFromArchive(arFile, *pDoc, static_cast<DWORD>(nAvailable - nUsed));
    return true;
}

// Takes nothing on purpose: the caller then sees the whole body as left over and keeps it in the
// document's store.
bool CPDCarriedObject::Do_Read(CPDArchive&, CPDDoc&, DWORD, IPDPageContext*)
{
    return true;
}

bool CPDCarriedObject::Do_Write(CPDArchive& arFile, CPDDoc& oDoc)
{
    // Only the header is written; SerializeToArchive appends the stored body after it. The widths
    // in the flag stay as they were read unless the type or id needs more.
    return m_oObjectHeader.SerializeToArchive(arFile, oDoc);
}

// The early path in SerializeFromArchive returns without keeping a remainder, so there would be
// nothing to carry the body in, and the read is refused.
bool CPDCarriedObject::Do_Read_Early(CPDArchive&)
{
    return false;
}

bool CPDCarriedObject::Do_Write_Early(CPDArchive&)
{
    return false;
}

namespace {

// Fills the gap up to the size a record was read with (a memory archive
// cannot be seeked past its end).
void FillTo(CPDArchive& arFile, int64_t nEnd)
{
    static const unsigned char s_achZero[256] = {};
    while (arFile.Tell() < nEnd) {
        // Writes at most 256 zeros at a time; a gap of 600 takes 256, 256 and 88. A short write
        // ends the loop, which would otherwise never reach its end position.
        const DWORD n = static_cast<DWORD>(std::min<int64_t>(nEnd - arFile.Tell(), sizeof(s_achZero)));
        if (arFile.Write(s_achZero, n) != n)
            break;
    }
}

}  // namespace

// Writes a record back at the size it was read with, so what lies behind it keeps its offset. The
// size field is not patched afterwards, so writeBody has to stay within that size. Returns 0
// without a document or when the early writer fails.
int PDWriteRecordByReadSize(CPDIDObject& oObject, CPDArchive& arFile, const std::function<void()>& writeBody)
{
    CPDDoc* pDoc = oObject.GetPDDocument();
    if (!pDoc)
        return 0;
    if (pDoc->GetVersion() < PD_CURRENT_LAYOUT_VERSION)
        return oObject.Do_Write_Early(arFile) ? 1 : 0;
    const int64_t nStart = arFile.Tell();
    oObject.GetObjectHeader().WriteByReadSize(arFile, *pDoc);
    writeBody();
    const int64_t nEnd = nStart + oObject.GetObjectSize();
    // Room left behind the body takes the kept bytes, or zeros when there are none to write.
    if (arFile.Tell() < nEnd && !oObject.SerializeExtraToArchive(arFile, *pDoc))
        FillTo(arFile, nEnd);
    return 1;
}
