// The PDU header, its two forms, body framing and the enciphered body.
#include "docshare/playback/PDNetworkPDU.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/object/PDDoc.h"
#include "docshare/common/pdcommon/PDCrypto.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Documents of this version and older are written in the early form under
// policy 1.
constexpr uint8_t kLastEarlyDocVersion = 13;
// Used when no document is given. Being above kLastEarlyDocVersion, it makes the document policy
// choose the current form.
constexpr uint8_t kNoDocVersion = 15;

// The size shown is the header field as it stands. In SerializeToArchive the trace comes before
// PDUSize is computed, so it is not the size of the PDU being dropped.
void TracePdu(const char* lpszWhat, const CPDNetworkPDU& pdu)
{
    char achLine[160];
    std::snprintf(achLine, sizeof(achLine), "CPDNetworkPDU::%s, type=%u, size=%u", lpszWhat,
                  unsigned(pdu.GetPDUType()), unsigned(pdu.GetPDUSize()));
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, achLine);
}

}  // namespace

// p must not point into this buffer, because Resize lets the old bytes go before the copy. With n
// = 0 the buffer ends up empty, p is not touched and the result is true.
bool CPDPduBuffer::Assign(const uint8_t* p, uint32_t n)
{
    if (!Resize(n))
        return false;
    if (n)
        std::memcpy(m_p.get(), p, n);
    return true;
}

// The old contents are not kept, even when the size stays the same. The allocator is chosen by the
// flag in the deleter, which reset leaves in place, so the memory goes back to the heap it came
// from.
bool CPDPduBuffer::Resize(uint32_t n)
{
    Clear();
    if (n == 0)
        return true;
    if (m_p.get_deleter().bModuleHeap)
        m_p.reset(static_cast<uint8_t*>(PDAllocMem0(n)));
    else
        m_p.reset(new (std::nothrow) uint8_t[n]());
    if (!m_p)
        return false;
    m_n = n;
    return true;
}

void CPDPduBuffer::Deleter::operator()(uint8_t* p) const
{
    if (bModuleHeap)
        PDFreeMem(p);
    else
        delete[] p;
}

// Reading.

CPDFieldReader::CPDFieldReader(CPDArchive& ar, int32_t nCanRead)
    : m_ar(ar), m_nStart(ar.Tell()), m_nCanRead(nCanRead)
{
}

uint32_t CPDFieldReader::Consumed()
{
    const int32_t n = m_ar.Tell() - m_nStart;
    return n > 0 ? uint32_t(n) : 0;
}

// Gives the smaller of what the body and the archive still hold; a negative limit means that only
// the archive counts. With a limit of 10, 4 bytes consumed and 3 left in the archive the result is
// 3; with 12 consumed it is 0.
uint32_t CPDFieldReader::Left()
{
    const uint32_t nArchive = m_ar.Remaining();
    if (m_nCanRead < 0)
        return nArchive;
    const uint32_t nConsumed = Consumed();
    const uint32_t nBody = nConsumed < uint32_t(m_nCanRead) ? uint32_t(m_nCanRead) - nConsumed : 0;
    return nBody < nArchive ? nBody : nArchive;
}

// n may be at most 4, the size of the local buffer. The first failure sticks: later calls return
// at once and leave their targets unchanged, so a list of fields can be read without a check after
// each one.
void CPDFieldReader::Scalar(void* p, int n)
{
    if (m_nResult != PD_PDU_OK)
        return;
    if (Left() < uint32_t(n)) {
        Fail(PD_PDU_TRUNCATED);
        return;
    }
    unsigned char ab[4];
    m_ar.Read(ab, DWORD(n));
    m_ar.Swap(ab, n);
    std::memcpy(p, ab, size_t(n));
}

// True while a body of known length has unread bytes, so a shorter body can end before a group.
// Early-form reads pass -1 as the limit and get false here.
bool CPDFieldReader::Group()
{
    return m_nResult == PD_PDU_OK && m_nCanRead >= 0 && Consumed() < uint32_t(m_nCanRead);
}

void CPDFieldReader::Units(const char*, uint32_t nCount, uint8_t nUnit, CPDPduBuffer& buf)
{
    buf.Clear();
    if (m_nResult != PD_PDU_OK || nCount == 0)
        return;
    // The product is taken in 64 bits: 0x40000001 units of 4 bytes would wrap to 4 in 32 bits and
    // pass the check below. Once it is within Left, it fits the 32-bit casts.
    const uint64_t nBytes = uint64_t(nCount) * nUnit;
    if (nBytes > Left()) {
        Fail(PD_PDU_BAD_BODY);
        return;
    }
    // Without memory for them the part stays empty and its bytes are passed
    // over, so that what follows is read from its own place.
    if (!buf.Resize(uint32_t(nBytes))) {
        m_ar.Seek(PDSEEK_CUR, int32_t(nBytes));
        return;
    }
    m_ar.Read(buf.Data(), uint32_t(nBytes));
    for (uint32_t i = 0; i < nBytes; i += nUnit)
        m_ar.Swap(buf.Data() + i, nUnit);
}

void CPDFieldReader::WideText(const char*, std::u16string& s)
{
    int32_t nBytes = 0;
    I32(nullptr, nBytes);
    if (m_nResult != PD_PDU_OK)
        return;
    // The length counts bytes, so it must be even: 6 gives three units, 7 is refused. As the whole
    // text is known to be there, the reads in the loop cannot run short. On a refusal s keeps its
    // old value.
    if (nBytes < 0 || (nBytes & 1) || uint32_t(nBytes) > Left()) {
        Fail(PD_PDU_BAD_BODY);
        return;
    }
    s.clear();
    for (int32_t i = 0; i < nBytes / 2; ++i) {
        uint16_t u = 0;
        U16(nullptr, u);
        s.push_back(char16_t(u));
    }
}

void CPDFieldReader::AnimContext(const char*, std::unique_ptr<CPDAnimContext>& p)
{
    if (m_nResult != PD_PDU_OK)
        return;
    std::unique_ptr<CPDAnimContext> pRead(new (std::nothrow) CPDAnimContext);
    const uint32_t nLeft = Left();
    std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[nLeft ? nLeft : 1]);
    if (!pRead || !body) {
        Fail(PD_PDU_NO_MEMORY);
        return;
    }
    // The context's own reader checks its counts against its archive, which
    // holds what is left of the body and nothing beyond.
    const int32_t nAt = m_ar.Tell();
    m_ar.Read(body.get(), nLeft);
    CPDMemArchive ar(body.get(), nLeft, 0);
    const bool bRead = pRead->SerializeFromArchive(ar);
    // The context was parsed from a copy, so the real archive is moved by hand. From position 40
    // with 30 bytes left, a context that used 12 leaves it at 52; a failed one passes over the
    // rest and leaves it at 70. p is replaced only on success.
    m_ar.Seek(PDSEEK_BEGIN, nAt + (bRead ? ar.Tell() : int32_t(nLeft)));
    if (!bRead) {
        Fail(PD_PDU_BAD_BODY);
        return;
    }
    p = std::move(pRead);
}

void CPDFieldReader::DataBlock(const char*, CPDDataBlock& block)
{
    block.Release();
    if (m_nResult != PD_PDU_OK)
        return;
    uint32_t nSize = 0;
    const int32_t nAt = m_ar.Tell();
    U32(nullptr, nSize);
    if (m_nResult != PD_PDU_OK || nSize == 0)
        return;
    if (nSize > Left()) {
        Fail(PD_PDU_BAD_BODY);
        return;
    }
    // The length was read only to check it against the body. SerializeFrom starts at the length
    // itself, so the position goes back to it.
    m_ar.Seek(PDSEEK_BEGIN, nAt);
    if (!block.SerializeFrom(m_ar)) {
        m_ar.Seek(PDSEEK_BEGIN, nAt + 4 + int32_t(nSize));
        Fail(PD_PDU_NO_MEMORY);
    }
}

// Left is capped by the archive, so the seek stays inside it. A reader without a limit cannot tell
// where its body ends and skips nothing.
uint32_t CPDFieldReader::SkipRest()
{
    if (m_nCanRead < 0)
        return 0;
    const uint32_t nLeft = Left();
    if (nLeft)
        m_ar.Seek(PDSEEK_CUR, int32_t(nLeft));
    return nLeft;
}

// Writing.

void CPDFieldWriter::Units(const char*, uint32_t nCount, uint8_t nUnit, CPDPduBuffer& buf)
{
    const uint64_t nBytes = uint64_t(nCount) * nUnit;
    // A count that asks for more than the buffer holds writes nothing at all, so the count and the
    // buffer have to be kept in step.
    if (nBytes == 0 || nBytes > buf.Size())
        return;
    for (uint32_t i = 0; i < nBytes; i += nUnit) {
        unsigned char ab[4];
        // Each unit is swapped in a local copy, which leaves the PDU's own buffer unchanged and
        // lets the same PDU be written again. The copy limits nUnit to 4.
        std::memcpy(ab, buf.Data() + i, nUnit);
        m_ar.Swap(ab, nUnit);
        m_ar.Write(ab, nUnit);
    }
}

void CPDFieldWriter::WideText(const char*, std::u16string& s)
{
    // The length is in bytes, as the reader expects: three units are written as 6.
    m_ar << int32_t(s.size() * 2);
    for (char16_t c : s)
        m_ar << uint16_t(c);
}

void CPDFieldWriter::AnimContext(const char*, std::unique_ptr<CPDAnimContext>& p)
{
    if (p)
        p->SerializeToArchive(m_ar);
}

void CPDFieldWriter::DataBlock(const char*, CPDDataBlock& block)
{
    // An empty block adds no bytes to the body, not even a length of 0.
    if (!!block && block.GetSize() != 0)
        block.SerializeTo(m_ar);
}

// The PDU.

CPDNetworkPDU::CPDNetworkPDU()
{
    m_nAuxObjectDataID = PD_NO_OBJECT;
    std::memset(&m_struPDNetworkPDU, 0, sizeof(m_struPDNetworkPDU));
    m_struPDNetworkPDU.ProtocolVersion = PD_PDU_VERSION;
    m_struPDNetworkPDU.Application = 0;
}

// The base class has no body fields. One Exchange serves both directions, as the reader or writer
// passed in decides whether fields are filled or written, which keeps their order the same. The
// bool selects the early form.
void CPDNetworkPDU::Exchange(IPDFieldIO&, bool) {}

int CPDNetworkPDU::ReadBody(CPDArchive& arBody, int32_t nCanRead)
{
    CPDFieldReader reader(arBody, nCanRead);
    Exchange(reader, false);
    // Taken before SkipRest, which moves the archive on; otherwise skipped bytes would count as
    // read.
    m_nBodyRead = reader.Consumed();
    reader.SkipRest();
    m_nReadResult = reader.Result();
    return m_nReadResult;
}

// Do_Read only answers yes or no, so the reason is taken from m_nReadResult, reset beforehand so
// that no older result shows. A failure that left no reason becomes PD_PDU_BAD_BODY. For a body of
// 20 bytes of which 14 were read, m_nBodySkipped is 6.
int CPDNetworkPDU::ReadBodyThroughClass(CPDArchive& arBody, int32_t nCanRead)
{
    m_nBodyRead = 0;
    m_nReadResult = PD_PDU_OK;
    const bool bRead = Do_Read(arBody, nCanRead);
    m_nBodySkipped = nCanRead > 0 && uint32_t(nCanRead) > m_nBodyRead ? uint32_t(nCanRead) - m_nBodyRead : 0;
    if (bRead)
        return PD_PDU_OK;
    return m_nReadResult != PD_PDU_OK ? m_nReadResult : PD_PDU_BAD_BODY;
}

bool CPDNetworkPDU::ReadEarlyFields(CPDArchive& arFile)
{
    // The limit of -1 leaves the archive's end as the only bound on the fields.
    CPDFieldReader reader(arFile, -1);
    Exchange(reader, true);
    m_nBodyRead = reader.Consumed();
    m_nBodySkipped = 0;
    return reader.Result() == PD_PDU_OK;
}

bool CPDNetworkPDU::WriteFields(CPDArchive& arFile)
{
    CPDFieldWriter writer(arFile, false);
    Exchange(writer, false);
    return true;
}

bool CPDNetworkPDU::WriteEarlyFields(CPDArchive& arFile)
{
    CPDFieldWriter writer(arFile, true);
    Exchange(writer, true);
    return true;
}

// nCanRead and m_nBodyLength are set only for a good header of the current form; an early header
// returns without touching them. A truncated header moves the archive to its end, so the cut-off
// tail is not taken for another PDU.
int CPDNetworkPDU::ReadHeader(CPDArchive& arFile, int32_t& nCanRead)
{
    tagPDNetworkPDU& h = m_struPDNetworkPDU;
    const int32_t nStart = arFile.Tell();
    auto truncated = [&] {
        arFile.Seek(PDSEEK_END, 0);
        return PD_PDU_TRUNCATED;
    };
    if (arFile.Remaining() < 1)
        return truncated();
    arFile >> h.ProtocolVersion;
    if (h.ProtocolVersion <= PD_PDU_LAST_EARLY_VERSION) {
        if (arFile.Remaining() < PD_PDU_EARLY_HEADER_SIZE - 1)
            return truncated();
        arFile >> h.Application >> h.PDUType >> h.PDUSize;
        return PD_PDU_OK;
    }
    if (arFile.Remaining() < PD_PDU_HEADER_MIN - 1)
        return truncated();
    arFile >> h.HeaderSize >> h.Application >> h.PDUType >> h.PDUSize;
    if (h.HeaderSize < PD_PDU_HEADER_MIN || h.PDUSize < h.HeaderSize)
        return PD_PDU_BAD_HEADER;
    // The fields the header reaches into are read whole.
    uint32_t nNeed = h.HeaderSize;
    // The check for remaining bytes has to cover whole fields: a header size of 10 reaches into
    // Time, so 12 bytes are needed.
    if (nNeed > PD_PDU_HEADER_MIN && nNeed < 12)
        nNeed = 12;
    if (h.ProtocolVersion >= PD_PDU_FIRST_FLAG_VERSION && nNeed > 12 && nNeed < PD_PDU_HEADER_SIZE)
        nNeed = PD_PDU_HEADER_SIZE;
    if (arFile.Remaining() < nNeed - PD_PDU_HEADER_MIN)
        return truncated();
    auto consumed = [&] { return uint32_t(arFile.Tell() - nStart); };
    // Time is read whole when the header reaches into it at all; a header of
    // 9 to 11 bytes then counts as 12.
    if (consumed() < h.HeaderSize)
        arFile >> h.Time;
    if (h.ProtocolVersion >= PD_PDU_FIRST_FLAG_VERSION && consumed() < h.HeaderSize)
        arFile >> h.EncryptionFlag;
    // A header longer than the fields known here is passed over up to its stated size, so the body
    // starts at the right place.
    if (consumed() < h.HeaderSize)
        arFile.Seek(PDSEEK_CUR, int32_t(h.HeaderSize - consumed()));
    // Reading Time whole can go past a small PDU: header size 9 and PDU size 10 consume 12 bytes.
    // Without this check the subtraction below would wrap.
    if (consumed() > h.PDUSize)
        return PD_PDU_BAD_HEADER;
    nCanRead = int32_t(h.PDUSize - consumed());
    m_nBodyLength = uint32_t(nCanRead);
    return PD_PDU_OK;
}

// On success the archive stands at the first body byte. For the current form the body must also be
// present in full; for the early form only the header is checked.
int CPDNetworkPDU::ReadHeaderOnly(CPDArchive& arFile)
{
    int32_t nCanRead = 0;
    const int nResult = ReadHeader(arFile, nCanRead);
    if (nResult == PD_PDU_OK && !IsEarlyForm() && uint32_t(nCanRead) > arFile.Remaining())
        return PD_PDU_TRUNCATED;
    return nResult;
}

int CPDNetworkPDU::ReadFromArchive(CPDArchive& arFile)
{
    m_nBodyRead = 0;
    m_nBodySkipped = 0;
    m_nBodyLength = 0;
    int32_t nCanRead = 0;
    int nResult = ReadHeader(arFile, nCanRead);
    if (nResult != PD_PDU_OK)
        return nResult;
    if (IsEarlyForm())
        return Do_Read_Early(arFile) ? PD_PDU_OK : PD_PDU_TRUNCATED;
    if (uint32_t(nCanRead) > arFile.Remaining()) {
        arFile.Seek(PDSEEK_END, 0);
        return PD_PDU_TRUNCATED;
    }
    // The body is read from an archive of its own bytes, so that no reader
    // takes bytes of the next PDU.
    const int32_t nBodyAt = arFile.Tell();
    auto* pMem = dynamic_cast<CPDMemArchive*>(&arFile);
    std::unique_ptr<uint8_t[]> copy;
    uint8_t* pBody = nullptr;
    // A memory archive lends its own bytes, so nothing is copied; for other archives the body is
    // copied first. With no body bytes there, pBody stays null.
    if (pMem && pMem->GetBuffer()) {
        pBody = pMem->GetBuffer() + nBodyAt;
    } else if (nCanRead > 0) {
        copy.reset(new (std::nothrow) uint8_t[size_t(nCanRead)]);
        if (!copy) {
            arFile.Seek(PDSEEK_CUR, nCanRead);
            return PD_PDU_NO_MEMORY;
        }
        arFile.Read(copy.get(), DWORD(nCanRead));
        pBody = copy.get();
    }
    CPDMemArchive body(pBody, DWORD(nCanRead), 0);
    if (m_struPDNetworkPDU.ProtocolVersion >= PD_PDU_FIRST_FLAG_VERSION &&
        (m_struPDNetworkPDU.EncryptionFlag & PD_PDU_BODY_ENCIPHERED)) {
        // Set beforehand as the reason for a failure before the body is parsed. Once deciphering
        // has worked, DecryptPduDataFromArchive replaces it with the result of the parse.
        m_nReadResult = PD_PDU_NOT_DECIPHERED;
        nResult = DecryptPduDataFromArchive(body, nCanRead) ? PD_PDU_OK : m_nReadResult;
    } else {
        nResult = ReadBodyThroughClass(body, nCanRead);
    }
    // The body was read through a separate archive, so this one is moved by the stated length,
    // whatever the result. A body of 40 bytes at 16 leaves it at 56, where the next PDU starts.
    arFile.Seek(PDSEEK_BEGIN, nBodyAt + nCanRead);
    return nResult;
}

// Writes the header at the current position with the fields as they stand; SerializeToArchive
// comes back to put in the final sizes.
uint8_t CPDNetworkPDU::SeekPDUHeader(CPDArchive& arFile)
{
    const tagPDNetworkPDU& h = m_struPDNetworkPDU;
    arFile << h.ProtocolVersion << h.HeaderSize << h.Application << h.PDUType << h.PDUSize << h.Time
           << h.EncryptionFlag;
    return PD_PDU_HEADER_SIZE;
}

uint8_t CPDNetworkPDU::SerializeToArchive(CPDArchive& arFile, CPDDoc* pDoc, uint8_t nWritePolicy)
{
    tagPDNetworkPDU& h = m_struPDNetworkPDU;
    const uint8_t nDocVersion = pDoc ? uint8_t(pDoc->GetVersion()) : kNoDocVersion;
    // Under the document policy, version 13 gives the early form, while version 14 or no document
    // gives the current one.
    if (nWritePolicy == PD_POLICY_EARLY || (nWritePolicy == PD_POLICY_DOCUMENT && nDocVersion <= kLastEarlyDocVersion)) {
        // A class without an early body writes the header alone.
        arFile << PD_PDU_EARLY_VERSION << h.Application << h.PDUType << h.PDUSize;
        Do_Write_Early(arFile);
        return true;
    }
    // An enciphered body is made before anything is written: a body the
    // cipher refuses is never sent in the clear, and no part of the PDU is
    // left behind.
    std::unique_ptr<CPDMemArchive> pCipher;
    if (h.EncryptionFlag & PD_PDU_BODY_ENCIPHERED) {
        pCipher.reset(new (std::nothrow) CPDMemArchive);
        if (!pCipher || !EncryptPduDataToArchive(*pCipher)) {
            TracePdu("SerializeToArchive, body not enciphered, PDU dropped", *this);
            return false;
        }
    }
    const int32_t nStart = arFile.Tell();
    const uint8_t nHeader = SeekPDUHeader(arFile);
    if (h.EncryptionFlag & PD_PDU_BODY_ENCIPHERED) {
        if (pCipher->GetArchiveSize())
            arFile.Write(pCipher->GetBuffer(), pCipher->GetArchiveSize());
    } else {
        Do_Write(arFile);
    }
    // The size is known only after the body is out, so the header is written a second time over
    // the first. A PDU from 100 to 160 gets PDUSize 60. The fields and their order must match
    // SeekPDUHeader, or the second header would not cover the first exactly.
    const int32_t nEnd = arFile.Tell();
    h.HeaderSize = nHeader;
    h.PDUSize = uint32_t(nEnd - nStart);
    arFile.Seek(PDSEEK_BEGIN, nStart);
    // The version written is raised to at least the first current one; the member itself keeps its
    // value.
    const uint8_t nVersion = h.ProtocolVersion > PD_PDU_FIRST_CURRENT_VERSION ? h.ProtocolVersion
                                                                               : PD_PDU_FIRST_CURRENT_VERSION;
    arFile << nVersion << h.HeaderSize << h.Application << h.PDUType << h.PDUSize << h.Time << h.EncryptionFlag;
    // Back to the end, so that what is written next follows this PDU instead of overwriting its
    // body.
    arFile.Seek(PDSEEK_BEGIN, nEnd);
    return true;
}

// The body is first written in the clear to a memory archive of its own, and arFile gets bytes
// only after the cipher succeeded. EncryptData returns false for empty input, so a body without
// bytes fails here too. The cipher's buffer goes back through FreeData on both paths.
bool CPDNetworkPDU::EncryptPduDataToArchive(CPDArchive& arFile)
{
    CPDMemArchive plain;
    Do_Write(plain);
    unsigned char* pOut = nullptr;
    DWORD nOut = 0;
    if (!CPDCrypto::EncryptData(plain.GetBuffer(), plain.GetArchiveSize(), pOut, nOut) || !pOut || nOut == 0) {
        if (pOut)
            CPDCrypto::FreeData(pOut);
        return false;
    }
    arFile.Write(pOut, nOut);
    CPDCrypto::FreeData(pOut);
    return true;
}

bool CPDNetworkPDU::DecryptPduDataFromArchive(CPDArchive& arFile, int32_t nEncryptedLength)
{
    if (nEncryptedLength < 1)
        return false;
    // Without memory nothing is read; the caller passes over the body.
    std::unique_ptr<uint8_t[]> pIn(new (std::nothrow) uint8_t[size_t(nEncryptedLength)]);
    if (!pIn)
        return false;
    if (arFile.Read(pIn.get(), DWORD(nEncryptedLength)) != DWORD(nEncryptedLength))
        return false;
    unsigned char* pOut = nullptr;
    DWORD nOut = 0;
    const bool bDone = CPDCrypto::DecryptData(pIn.get(), DWORD(nEncryptedLength), pOut, nOut);
    // The length is passed on as int32_t, so a larger result is refused before the cast could make
    // it negative.
    if (!bDone || !pOut || nOut == 0 || nOut > 0x7FFFFFFF) {
        if (pOut)
            CPDCrypto::FreeData(pOut);
        return false;
    }
    CPDMemArchive plain(pOut, nOut, 0);
    const int nResult = ReadBodyThroughClass(plain, int32_t(nOut));
    // plain reads directly from pOut, so the buffer may be freed only after the body has been
    // parsed.
    CPDCrypto::FreeData(pOut);
    // A deciphered body that does not read says why.
    m_nReadResult = nResult;
    return nResult == PD_PDU_OK;
}
