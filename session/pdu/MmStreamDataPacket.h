// What every application PDU shares (video, recording and audio): the base
// class with the type byte, the encoded length and the encoded block of a PDU
// built for sending; the four-part version number; the family failure types.
//
// Wire form: a type byte, then the fields back to back with no length prefix
// and no padding, big-endian except the bodies of the two index PDUs. A PDU
// built from fields encodes at once into a block of exactly its length and
// keeps that block only when every write succeeded. A decoder reads from the
// caller's block and, when the block falls short, puts its family's failure
// type into the type member instead of failing; it keeps copies of what it
// read and no reference to the input.
#pragma once

#include "session/pdu/MmSID.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"

typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;

// Failure types: the type member of a decoded PDU that ran out of data.
constexpr BYTE MM_PDU_TYPE_VIDEO_PACKET_BASE = 16;
constexpr BYTE MMMSG_TYPE_RVN_APP_BASE = 48;
constexpr BYTE MMMSG_TYPE_RVN_STOP_BY_KDT_FAILED = 0;
constexpr BYTE MMMSG_TYPE_AUDIO_BASE = 150;

// The session record of a user information record.
struct tagMediaSessionInfo
{
    WORD wVersion = 0;
    WORD wSessionType = 0;
    WORD wSessionID = 0;
};

class IStreamDataPacket
{
public:
    IStreamDataPacket() = default;
    virtual ~IStreamDataPacket();

    IStreamDataPacket(const IStreamDataPacket&) = delete;
    IStreamDataPacket& operator=(const IStreamDataPacket&) = delete;

    BYTE GetType() const { return m_type; }
    DWORD GetPDULength() const { return m_dwLength; }
    // The encoded bytes of a PDU built for sending; the PDU keeps them.
    CCmMessageBlock* GetPDUData() const { return m_pMessageBlock; }

protected:
    // Sets the length, writes the type byte and then the fields through
    // aFields (called with a writer) into a new block of exactly that many
    // bytes, and keeps the block when every write succeeded and filled it.
    // The length is kept in 32 bits as computed; one beyond them builds no
    // block, since no block of the kept length could hold the fields.
    template <class Writer, class Fields>
    void BuildBlock(BYTE cType, uint64_t qwLength, Fields aFields)
    {
        m_dwLength = static_cast<DWORD>(qwLength);
        if (qwLength > UINT32_MAX)
            return;
        CCmMessageBlock mb(m_dwLength);
        if (m_dwLength == 0 || mb.GetChainedSpace() != m_dwLength)
            return;
        Writer w(mb);
        w(cType);
        aFields(w);
        if (w.IsGood() && mb.GetChainedLength() == m_dwLength)
            m_pMessageBlock = mb.DuplicateChained();
    }

    // Reads the type byte and then the fields through aFields (called with a
    // reader); marks the PDU with cFailType when a read fell short or the
    // fields said so.
    template <class Reader, class Fields>
    void DecodeFields(CCmMessageBlock& aMb, BYTE cFailType, Fields aFields)
    {
        Reader r(aMb);
        r(m_type);
        aFields(r);
        if (!r.IsGood())
            m_type = cFailType;
    }

    BYTE m_type = 0;
    DWORD m_dwLength = 0;
    CCmMessageBlock* m_pMessageBlock = nullptr;
};

// A version number of four parts, most significant first; 4 bytes
// big-endian on the wire.
class CCmVersion
{
public:
    CCmVersion() = default;
    explicit CCmVersion(DWORD dwValue) : m_dwValue(dwValue) { IntToByteArr(dwValue, m_byteArr); }

    CmResult Encode(CCmMessageBlock& aMb) const;
    // Also splits the value into m_byteArr.
    CmResult Decode(CCmMessageBlock& aMb);

    // Byte i holds bits 31-8i down to 24-8i of val.
    static void IntToByteArr(DWORD val, BYTE* btArr);

    BYTE m_byteArr[4] = {0, 0, 0, 0};
    DWORD m_dwValue = 0;
};

// The text of aLen received bytes up to the first 0 byte among them.
inline CCmString MmTextUpToNul(const char* aData, DWORD aLen)
{
    DWORD n = 0;
    while (n < aLen && aData[n] != '\0')
        ++n;
    return CCmString(aData, n);
}
