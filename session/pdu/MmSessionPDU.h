// What every session PDU shares: the base classes with the type byte and the
// server's return code, the records that control PDUs are made of, and the
// encryption bit of the data PDUs' record flag.
//
// Wire form: one type byte, then the fields back to back, big-endian, with no
// padding and no length field; a string is a 16-bit length and its bytes.
// Encode writes the type byte and the fields; Decode starts after the type
// byte, which the receiver has read with the base Decode (or PeekType and
// then the base Decode). Every Encode and Decode returns 0 or 10001.
#pragma once

#include "session/pdu/MmSID.h"
#include "session/pdu/MmSessionPduTypes.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"

// Reserved information of the join and bind PDUs.
struct StMmRevedInfo
{
    DWORD m_dwReved1 = 0;
    DWORD m_dwReved2 = 0;
    CCmString m_strReved1;
    CCmString m_strReved2;

    DWORD GetLength() const
    {
        return static_cast<DWORD>(12 + m_strReved1.length() + m_strReved2.length());
    }
    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);
};

// One channel of a channel-change list: at least 15 bytes on the wire.
class CMmChannelInfo
{
public:
    static constexpr DWORD MIN_ENCODED_LENGTH = 15;

    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

    CMmSID m_SessionId;
    CMmSID m_ChannalId;
    CMmSID m_UserOwnerId;
    CCmString m_strDescription;
    MM_SESSION_TRAFFIC_TYPE m_TrafficType = 5;
};

// One user of a roster-change list: at least 22 bytes on the wire.
class CMmRosterInfo
{
public:
    static constexpr DWORD MIN_ENCODED_LENGTH = 22;

    // Takes the role and the user name only.
    void Update(const CMmRosterInfo& aOther);

    CmResult Encode(CCmMessageBlock& aMb) const;
    CmResult Decode(CCmMessageBlock& aMb);

    DWORD m_dwNodeId = 0;
    DWORD m_dwTicketUserId = 0;
    DWORD m_dwTicketSiteId = 0;
    CMmSID m_UserId;
    CCmString m_strUserName;
    DWORD m_dwRole = 0;
};

// Encode, Decode and GetLength are redefined by every PDU class and called on
// the object's own class; only the destructor is virtual.
class CMmSessionPDUBase
{
public:
    explicit CMmSessionPDUBase(BYTE cType = MM_SESSION_PDU_TYPE_BASE) : m_cType(cType) {}
    virtual ~CMmSessionPDUBase() = default;

    DWORD GetLength() const { return MM_SESSION_PDU_HEAD_TYPE_LENGTH; }
    CmResult Encode(CCmMessageBlock& aMb) const;
    // Reads and consumes the type byte.
    CmResult Decode(CCmMessageBlock& aMb);
    BYTE GetPDUType() const { return m_cType; }

    // The first unread byte, not consumed; on failure the block's read error
    // and cType as it was.
    static CmResult PeekType(const CCmMessageBlock& aMb, BYTE& cType);

protected:
    BYTE m_cType;
};

// Base of the server's responses that carry a return code.
class CMmSessionPDUResponse : public CMmSessionPDUBase
{
public:
    explicit CMmSessionPDUResponse(BYTE cType = MM_SESSION_PDU_TYPE_BASE) : CMmSessionPDUBase(cType) {}

    // Reads the signed 4-byte return code.
    CmResult Decode(CCmMessageBlock& aMb);
    CmResult GetReturnCode() const { return m_cmReturnCode; }

protected:
    // Not ready until decoded.
    CmResult m_cmReturnCode = CM_ERROR_NOT_INITIALIZED;
};

// Bit 0x100 of a data PDU's record flag marks an encrypted payload; the other
// bits belong to the sending application.
class DataEncyFlagOpt
{
public:
    static constexpr WORD ENCRYPTED = 0x100;

    static void SetEncyFlag(WORD& flag) { flag |= ENCRYPTED; }
    static WORD GetEncyFlag(WORD flag) { return flag & ENCRYPTED; }
};
