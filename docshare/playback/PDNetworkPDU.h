// The document-share PDU: the common header in its current (16 bytes and
// more) and early (7 bytes) forms, the framing that lets a reader skip what
// it does not understand, and the field exchange through which every PDU
// class reads, writes and shows its body.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObject.h"

#include <cstdint>
#include <memory>

class CPDAnimContext;
class CPDDataBlock;

// Header versions: the early form up to 4, the current form from 5; the
// encryption flag is read from version 7 on.
constexpr uint8_t PD_PDU_VERSION = 7;
constexpr uint8_t PD_PDU_EARLY_VERSION = 3;
constexpr uint8_t PD_PDU_LAST_EARLY_VERSION = 4;
constexpr uint8_t PD_PDU_FIRST_CURRENT_VERSION = 5;
constexpr uint8_t PD_PDU_FIRST_FLAG_VERSION = 7;
constexpr uint8_t PD_PDU_HEADER_SIZE = 16;
constexpr uint8_t PD_PDU_EARLY_HEADER_SIZE = 7;
// Bytes of the current header up to and including PDUSize.
constexpr uint8_t PD_PDU_HEADER_MIN = 8;
// Encryption bit 0: the body is enciphered as a whole.
constexpr uint32_t PD_PDU_BODY_ENCIPHERED = 1;

// Results of reading a PDU.
constexpr int PD_PDU_OK = 0;
// The archive ends inside the header or the body.
constexpr int PD_PDU_TRUNCATED = 1;
// A HeaderSize below 8 or a PDUSize below the header.
constexpr int PD_PDU_BAD_HEADER = 2;
// A counted length or an embedded record that does not fit the body.
constexpr int PD_PDU_BAD_BODY = 3;
// An enciphered body that could not be deciphered; its bytes are consumed.
constexpr int PD_PDU_NOT_DECIPHERED = 4;
// Memory for a counted part could not be had.
constexpr int PD_PDU_NO_MEMORY = 5;

// Owned bytes of a counted part (arrays of ids or units, texts, buffers),
// from the program's heap or, for a buffer made with bModuleHeap, from the
// module's (PDAllocMem, which refuses 2 GiB and more).
class CPDPduBuffer {
public:
    explicit CPDPduBuffer(bool bModuleHeap = false) : m_p(nullptr, Deleter{bModuleHeap}) {}
    // Copies n bytes (none for 0); false when memory runs out.
    bool Assign(const uint8_t* p, uint32_t n);
    // n bytes, zeroed; false when memory runs out.
    bool Resize(uint32_t n);
    void Clear()
    {
        m_p.reset();
        m_n = 0;
    }
    const uint8_t* Data() const { return m_p.get(); }
    uint8_t* Data() { return m_p.get(); }
    uint32_t Size() const { return m_n; }

private:
    struct Deleter {
        bool bModuleHeap;
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Deleter> m_p;
    uint32_t m_n = 0;
};

// The body fields of a PDU class in wire order, as one walk that reads them
// from an archive, writes them, or shows and takes them by name (the PDU
// tool's JSON). Each class lists its fields once in Exchange.
class IPDFieldIO {
public:
    virtual ~IPDFieldIO() = default;
    // True while fields are taken into the object (reading an archive or a
    // description); false while they are given out.
    virtual bool IsLoading() const = 0;
    virtual void U8(const char* name, uint8_t& v) = 0;
    virtual void U16(const char* name, uint16_t& v) = 0;
    virtual void I16(const char* name, int16_t& v) = 0;
    virtual void U32(const char* name, uint32_t& v) = 0;
    virtual void I32(const char* name, int32_t& v) = 0;
    // Whether the optional trailing group that follows is transferred:
    // reading only while the body has bytes left, writing in the current
    // form only; a group is never transferred in part.
    virtual bool Group() = 0;
    // nCount units of nUnit bytes each (1, 2 or 4), little-endian; loading
    // checks the count against the bytes left before allocating.
    virtual void Units(const char* name, uint32_t nCount, uint8_t nUnit, CPDPduBuffer& buf) = 0;
    // A UTF-16 text as its byte count (i32) and code units.
    virtual void WideText(const char* name, std::u16string& s) = 0;
    // An animation context; writing passes over a missing one.
    virtual void AnimContext(const char* name, std::unique_ptr<CPDAnimContext>& p) = 0;
    // A data block: u32 size, then the bytes (size 0: no block).
    virtual void DataBlock(const char* name, CPDDataBlock& block) = 0;
    // The first failure met (a PD_PDU_* code), PD_PDU_OK while none.
    virtual int Result() const = 0;
};

struct tagPDNetworkPDU {
    uint8_t ProtocolVersion;
    uint8_t HeaderSize;
    uint8_t Application;
    uint8_t PDUType;
    uint32_t PDUSize;
    uint32_t Time;
    uint32_t EncryptionFlag;
};
typedef tagPDNetworkPDU PDNetworkPDU;

class CPDNetworkPDU : public CPDObject {
public:
    CPDNetworkPDU();
    ~CPDNetworkPDU() override = default;
    CPDNetworkPDU(const CPDNetworkPDU&) = delete;
    CPDNetworkPDU& operator=(const CPDNetworkPDU&) = delete;

    // The body in the current and the early form; nCanRead is the body
    // length the header announces. A class's reader leaves the archive at
    // the end of the body; the base, with no body of its own, reads and
    // writes nothing and answers true.
    virtual bool Do_Read(CPDArchive&, int32_t) { return true; }
    virtual bool Do_Read_Early(CPDArchive&) { return true; }
    virtual bool Do_Write(CPDArchive&) { return true; }
    virtual bool Do_Write_Early(CPDArchive&) { return true; }
    // The body fields in wire order (nothing in the base); bEarly selects the
    // early form's fields.
    virtual void Exchange(IPDFieldIO& io, bool bEarly);

    // Header and body from the archive's position: a PD_PDU_* result. A
    // current-form PDU leaves the archive behind its PDUSize whenever the
    // header could be read and the size lies inside the archive; an early one
    // behind what its body reader took.
    int ReadFromArchive(CPDArchive& arFile);
    // The header alone (the archive then stands at the body); for the current
    // form also whether the body lies inside the archive.
    int ReadHeaderOnly(CPDArchive& arFile);
    // ReadFromArchive's result as true (read whole) or false.
    uint8_t SerializeFromArchive(CPDArchive& arFile) { return ReadFromArchive(arFile) == PD_PDU_OK; }
    // Writes header and body: the early form for policy 2, or policy 1 with
    // a document of version 13 or lower; the current form otherwise (every
    // sender passes 3). False when an enciphered body could not be
    // enciphered: nothing of the PDU is then left in the archive.
    uint8_t SerializeToArchive(CPDArchive& arFile, CPDDoc* pDoc, uint8_t nWritePolicy);
    // The seven current-form header fields as held; returns 16.
    uint8_t SeekPDUHeader(CPDArchive& arFile);

    // Enciphers the body (Do_Write) into the archive; false, with nothing
    // written, when the cipher refuses it.
    bool EncryptPduDataToArchive(CPDArchive& arFile);
    // Reads nEncryptedLength enciphered bytes, deciphers them and reads the
    // body from the plain bytes; false when that cannot be done (the bytes
    // are consumed, except when a length below 1 or no memory for them
    // leaves them unread).
    bool DecryptPduDataFromArchive(CPDArchive& arFile, int32_t nEncryptedLength);

    uint8_t GetProtocolVersion() const { return m_struPDNetworkPDU.ProtocolVersion; }
    void SetProtocolVersion(uint8_t n) { m_struPDNetworkPDU.ProtocolVersion = n; }
    uint8_t GetHeaderSize() const { return m_struPDNetworkPDU.HeaderSize; }
    void SetHeaderSize(uint8_t n) { m_struPDNetworkPDU.HeaderSize = n; }
    uint8_t GetApplication() const { return m_struPDNetworkPDU.Application; }
    void SetApplication(uint8_t n) { m_struPDNetworkPDU.Application = n; }
    uint8_t GetPDUType() const { return m_struPDNetworkPDU.PDUType; }
    void SetPDUType(uint8_t n) { m_struPDNetworkPDU.PDUType = n; }
    uint32_t GetPDUSize() const { return m_struPDNetworkPDU.PDUSize; }
    void SetPDUSize(uint32_t n) { m_struPDNetworkPDU.PDUSize = n; }
    uint32_t GetTime() const { return m_struPDNetworkPDU.Time; }
    void SetTime(uint32_t n) { m_struPDNetworkPDU.Time = n; }
    uint32_t GetEncryptionFlag() const { return m_struPDNetworkPDU.EncryptionFlag; }
    // Adds bits; nothing clears them.
    void SetEncryptionFlag(uint32_t nFlag) { m_struPDNetworkPDU.EncryptionFlag |= nFlag; }
    bool IsEarlyForm() const { return m_struPDNetworkPDU.ProtocolVersion <= PD_PDU_LAST_EARLY_VERSION; }

    // Of the last read: the body bytes the class understood and the ones it
    // skipped (a newer peer's fields), and whether the body was enciphered
    // but could not be deciphered.
    uint32_t GetBodyBytesRead() const { return m_nBodyRead; }
    uint32_t GetBodyBytesSkipped() const { return m_nBodySkipped; }
    // The body length the last current-form header read announced.
    uint32_t GetBodyLength() const { return m_nBodyLength; }

    tagPDNetworkPDU m_struPDNetworkPDU;

protected:
    // Reads the current-form body from an archive holding exactly its bytes.
    int ReadBody(CPDArchive& arBody, int32_t nCanRead);
    // ReadBody as true (read whole) or false: the Do_Read of the classes
    // whose Exchange lists their fields.
    bool ReadFields(CPDArchive& arBody, int32_t nCanRead) { return ReadBody(arBody, nCanRead) == PD_PDU_OK; }
    // The early-form read and both writes of the fields Exchange lists:
    // the Do_Read_Early, Do_Write and Do_Write_Early of those classes. The
    // early read answers false for a body cut short.
    bool ReadEarlyFields(CPDArchive& arFile);
    bool WriteFields(CPDArchive& arFile);
    bool WriteEarlyFields(CPDArchive& arFile);
    // Do_Read of the class, with its result and the bytes it passed over.
    int ReadBodyThroughClass(CPDArchive& arBody, int32_t nCanRead);

private:
    int ReadHeader(CPDArchive& arFile, int32_t& nCanRead);

    uint32_t m_nBodyRead = 0;
    uint32_t m_nBodySkipped = 0;
    uint32_t m_nBodyLength = 0;
    int m_nReadResult = PD_PDU_OK;
};

// The IO that reads a body: nCanRead < 0 reads the early form (no groups,
// no final skip).
class CPDFieldReader : public IPDFieldIO {
public:
    CPDFieldReader(CPDArchive& ar, int32_t nCanRead);
    bool IsLoading() const override { return true; }
    void U8(const char*, uint8_t& v) override { Scalar(&v, 1); }
    void U16(const char*, uint16_t& v) override { Scalar(&v, 2); }
    void I16(const char*, int16_t& v) override { Scalar(&v, 2); }
    void U32(const char*, uint32_t& v) override { Scalar(&v, 4); }
    void I32(const char*, int32_t& v) override { Scalar(&v, 4); }
    bool Group() override;
    void Units(const char* name, uint32_t nCount, uint8_t nUnit, CPDPduBuffer& buf) override;
    void WideText(const char* name, std::u16string& s) override;
    void AnimContext(const char* name, std::unique_ptr<CPDAnimContext>& p) override;
    void DataBlock(const char* name, CPDDataBlock& block) override;
    int Result() const override { return m_nResult; }

    void Fail(int nResult)
    {
        if (m_nResult == PD_PDU_OK)
            m_nResult = nResult;
    }
    uint32_t Consumed();
    // Skips what is left of the current-form body; returns the bytes skipped.
    uint32_t SkipRest();

private:
    void Scalar(void* p, int n);
    uint32_t Left();

    CPDArchive& m_ar;
    int32_t m_nStart;
    int32_t m_nCanRead;
    int m_nResult = PD_PDU_OK;
};

// The IO that writes a body.
class CPDFieldWriter : public IPDFieldIO {
public:
    CPDFieldWriter(CPDArchive& ar, bool bEarly) : m_ar(ar), m_bEarly(bEarly) {}
    bool IsLoading() const override { return false; }
    void U8(const char*, uint8_t& v) override { m_ar << v; }
    void U16(const char*, uint16_t& v) override { m_ar << v; }
    void I16(const char*, int16_t& v) override { m_ar << v; }
    void U32(const char*, uint32_t& v) override { m_ar << v; }
    void I32(const char*, int32_t& v) override { m_ar << v; }
    bool Group() override { return !m_bEarly; }
    void Units(const char* name, uint32_t nCount, uint8_t nUnit, CPDPduBuffer& buf) override;
    void WideText(const char* name, std::u16string& s) override;
    void AnimContext(const char* name, std::unique_ptr<CPDAnimContext>& p) override;
    void DataBlock(const char* name, CPDDataBlock& block) override;
    int Result() const override { return PD_PDU_OK; }

private:
    CPDArchive& m_ar;
    bool m_bEarly;
};
