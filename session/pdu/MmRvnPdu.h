// Recording application PDUs: start (49), stop (50), status report (51),
// status (52), recording information (53), pause report (54), the report
// that the meeting controller stopped the recording (55) and the recording
// version (34), with the C builders of types 49 to 54.
//
// Each class has a builder (encodes at once) and a decoder from a block whose
// read position is at the type byte. Failure types: 48 for 49 to 54, 0 for
// 55, 16 for 34. Statuses, reasons, flags and time stamps pass unchanged.
#pragma once

#include "session/pdu/MmAppPduTypes.h"
#include "session/pdu/MmStreamDataPacket.h"

typedef struct tagCbToken
{
    DWORD dwCbTimeStamp = 0;
    // NUL-terminated.
    char* chCBIP = nullptr;
} CBTOKEN;

typedef struct tagRvnStartInfo
{
    CMmSID cmSenderId;
    CBTOKEN cbToken;
    DWORD dwRcdLocationLen = 0;
    LPBYTE lpRcdLocation = nullptr;
    BYTE byFlag = 0;
} RVNStartInfo;

typedef struct tagRvnRecordInfo
{
    CMmSID cmSenderId;
    BYTE byStatus = 0;
    DWORD dwCBTimeStamp = 0;
    CCmString cmCBIp;
    CCmString cmRcdLocation;
    CCmString cmPrimaryRcdLocat;
    CCmString cmBackupRcdLocat;
    CMmSID cmRecorderDummyId;
    CMmSID cmPresenterId;
    BYTE byFlag = 0;
    DWORD dwReason = 0;
} RvnRecordInfo;

// Type 49, 16 + A + L bytes: sender, token time stamp, the token address
// (16-bit length below 1024, no terminator), the record location (32-bit
// length), flag. A decoder takes each text up to its first 0 byte; a length
// above 1023 marks the PDU, its text is not read and decoding goes on.
class CMmPduRVNStart : public IStreamDataPacket
{
public:
    // With a null start info, or a token address of 1024 bytes or more,
    // nothing is built.
    explicit CMmPduRVNStart(const RVNStartInfo* pStartInfo);
    explicit CMmPduRVNStart(CCmMessageBlock& aMb);

    static constexpr DWORD MAX_TEXT_LEN = 1023;

    CMmSID GetSenderId() const { return m_cmSenderId; }
    DWORD GetCBTimeStamp() const { return m_dwCBTimeStamp; }
    const CCmString& GetCbIp() const { return m_cmCBIp; }
    DWORD GetRecordLocationLen() const { return m_dwRcdLocationLen; }
    const CCmString& GetRecordLocation() const { return m_cmRcdLocation; }
    BYTE GetFlag() const { return m_byFlag; }

private:
    CMmSID m_cmSenderId;
    DWORD m_dwCBTimeStamp = 0;
    CCmString m_cmCBIp;
    DWORD m_dwRcdLocationLen = 0;
    CCmString m_cmRcdLocation;
    BYTE m_byFlag = 0;
};

// Type 50, 13 bytes: sender, reason, token time stamp. The older 9-byte form
// without the time stamp decodes with time stamp 0.
class CMmPduRVNStop : public IStreamDataPacket
{
public:
    CMmPduRVNStop(CMmSID cmSenderId, DWORD dwReason, DWORD dwCBTimeStamp);
    explicit CMmPduRVNStop(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_cmSenderId; }
    DWORD GetReason() const { return m_dwReason; }
    DWORD GetCBTimeStamp() const { return m_dwCBTimeStamp; }

private:
    CMmSID m_cmSenderId;
    DWORD m_dwReason = 0;
    DWORD m_dwCBTimeStamp = 0;
};

// Type 51, 9 bytes: sender, reason.
class CMmPduRVNStatusReport : public IStreamDataPacket
{
public:
    CMmPduRVNStatusReport(CMmSID cmSenderId, DWORD dwReason);
    explicit CMmPduRVNStatusReport(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_cmSenderId; }
    DWORD GetReason() const { return m_dwReason; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_cmSenderId, m_dwReason);
    }

    CMmSID m_cmSenderId;
    DWORD m_dwReason = 0;
};

// Type 52, 10 bytes: sender, status, reason.
class CMmPduRVNStatus : public IStreamDataPacket
{
public:
    CMmPduRVNStatus(CMmSID cmSenderId, BYTE byRVNStatus, DWORD dwReason);
    explicit CMmPduRVNStatus(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_cmSenderId; }
    BYTE GetRvnStatus() const { return m_byRVNStatus; }
    DWORD GetReason() const { return m_dwReason; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_cmSenderId, m_byRVNStatus, m_dwReason);
    }

    CMmSID m_cmSenderId;
    BYTE m_byRVNStatus = 0;
    DWORD m_dwReason = 0;
};

// Type 53, 31 + S1 + S2 + S3 + S4 bytes: sender, status, token time stamp,
// four strings (token address, record location, primary and backup record
// locations), recorder dummy id, presenter id, flag, reason. A decoder takes
// each string up to its first 0 byte; a length above 511 marks the PDU, the
// string is not read and decoding goes on.
class CMmPduRVNInfo : public IStreamDataPacket
{
public:
    explicit CMmPduRVNInfo(const RvnRecordInfo& recInfo);
    explicit CMmPduRVNInfo(CCmMessageBlock& aMb);

    static constexpr WORD MAX_TEXT_LEN = 511;

    CMmSID GetSenderId() const { return m_cmSenderId; }
    BYTE GetRvnStatus() const { return m_byRVNStatus; }
    DWORD GetCbTimeStamp() const { return m_dwCBTimeStamp; }
    const CCmString& GetCbIp() const { return m_cmCBIp; }
    const CCmString& GetRecordLocation() const { return m_cmRcdLocation; }
    const CCmString& GetPrimaryLocat() const { return m_cmPrimaryRcdLocat; }
    const CCmString& GetBackupLocat() const { return m_cmBackupRcdLocat; }
    CMmSID GetRecorderDummyId() const { return m_cmRecorderDummyId; }
    CMmSID GetPresenterId() const { return m_cmPresenterId; }
    DWORD GetReason() const { return m_dwReason; }
    BYTE GetFlag() const { return m_byFlag; }

private:
    CMmSID m_cmSenderId;
    BYTE m_byRVNStatus = 0;
    DWORD m_dwCBTimeStamp = 0;
    CCmString m_cmCBIp;
    CCmString m_cmRcdLocation;
    CCmString m_cmPrimaryRcdLocat;
    CCmString m_cmBackupRcdLocat;
    CMmSID m_cmPresenterId;
    CMmSID m_cmRecorderDummyId;
    DWORD m_dwReason = 0;
    BYTE m_byFlag = 0;
};

// Type 54, 10 bytes: sender, pause status, reason.
class CMmPduRVNPauseReport : public IStreamDataPacket
{
public:
    CMmPduRVNPauseReport(CMmSID cmSenderId, BYTE byRVNPauseStatus, DWORD dwReason);
    explicit CMmPduRVNPauseReport(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_cmSenderId; }
    BYTE GetRvnPauseStatus() const { return m_byRVNPauseStatus; }
    DWORD GetReason() const { return m_dwReason; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_cmSenderId, m_byRVNPauseStatus, m_dwReason);
    }

    CMmSID m_cmSenderId;
    BYTE m_byRVNPauseStatus = 0;
    DWORD m_dwReason = 0;
};

// Type 55, 9 bytes: the sender as a plain number, reason. Failure type 0.
class CMmPduRVNStopByKDTReport : public IStreamDataPacket
{
public:
    CMmPduRVNStopByKDTReport(DWORD dwSenderID, DWORD dwReason);
    explicit CMmPduRVNStopByKDTReport(CCmMessageBlock& aMb);

    DWORD GetSenderId() const { return m_dwSenderID; }
    DWORD GetReason() const { return m_dwReason; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderID, m_dwReason);
    }

    DWORD m_dwSenderID = 0;
    DWORD m_dwReason = 0;
};

// Type 34, 9 bytes: sender, version. Failure type 16.
class CMmRvnVersion : public IStreamDataPacket
{
public:
    CMmRvnVersion(CMmSID dwSenderId, DWORD dwRVNVersion);
    explicit CMmRvnVersion(CCmMessageBlock& aMb);

    CMmSID GetSenderId() const { return m_dwSenderId; }
    DWORD GetRVNVersion() const { return m_dwRVNVersion; }

private:
    template <class Io>
    void Fields(Io& io)
    {
        io(m_dwSenderId, m_dwRVNVersion);
    }

    CMmSID m_dwSenderId;
    DWORD m_dwRVNVersion = 0;
};

// A new PDU of a recording type (49 to 55) decoded from aMb; null for any
// other type and without memory.
IStreamDataPacket* MmNewRvnPdu(BYTE aType, CCmMessageBlock& aMb);

// C builders for callers that do not use the video PDU creator; the caller
// deletes the PDU.
extern "C" {
CM_OS_EXPORT CMmPduRVNStart* NewRVNStartPdu(RVNStartInfo* pStartInfo);
// The token time stamp is 0.
CM_OS_EXPORT CMmPduRVNStop* NewRVNStopPdu(CMmSID cmSenderId, DWORD dwReason);
CM_OS_EXPORT CMmPduRVNStatusReport* NewRVNStatusReportPdu(CMmSID cmSenderId, DWORD dwReason);
CM_OS_EXPORT CMmPduRVNStatus* NewRVNStatusPdu(CMmSID cmSenderId, BYTE byRVNStatus, DWORD dwReason);
CM_OS_EXPORT CMmPduRVNInfo* NewRVNInfoPdu(const RvnRecordInfo& recInfo);
CM_OS_EXPORT CMmPduRVNPauseReport* NewRVNPauseReportPdu(CMmSID cmSenderId, BYTE byRVNPauseStatus, DWORD dwReason);
}
