// A participant of a conference session as the sharing modules publish it
// in a roster's application-entity information (ARMApeRecord::ape_info): its
// type, node and user ids, operating system, desktop and colour depth. Each
// module writes it in its own form: the document share as a fixed 46-byte
// little-endian record (docshare/viewer/DvUser.h), the application share
// big-endian with the user's name (appshare/common/AsArmClient.h).
#pragma once

#include <cstdint>

// TOsType: the module's own type of the operating-system field (a 32-bit
// value on the wire either way).
template <typename TOsType>
class CArmUserRecord {
public:
    void SetUserType(uint32_t n) { m_dwUserType = n; }
    uint32_t GetUserType() const { return m_dwUserType; }
    void SetNodeID(uint32_t n) { m_dwNodeId = n; }
    uint32_t GetNodeID() const { return m_dwNodeId; }
    void SetUserID(uint32_t n) { m_dwUserId = n; }
    uint32_t GetUserID() const { return m_dwUserId; }
    void SetOsType(TOsType n) { m_osType = n; }
    TOsType GetOsType() const { return m_osType; }
    void SetOsVersion(uint32_t n) { m_osVersion = n; }
    uint32_t GetOsVersion() const { return m_osVersion; }
    void SetDesktopResolution(int32_t nWidth, int32_t nHeight)
    {
        m_nDesktopXRes = nWidth;
        m_nDesktopYRes = nHeight;
    }
    int32_t GetDesktopXResolution() const { return m_nDesktopXRes; }
    int32_t GetDesktopYResolution() const { return m_nDesktopYRes; }
    void SetDesktopSize(int32_t nWidth, int32_t nHeight)
    {
        m_nDesktopXSize = nWidth;
        m_nDesktopYSize = nHeight;
    }
    int32_t GetDesktopXSize() const { return m_nDesktopXSize; }
    int32_t GetDesktopYSize() const { return m_nDesktopYSize; }
    void SetColorNumber(int32_t nBitCount) { m_nColorBitCount = nBitCount; }
    int32_t GetColorNumber() const { return m_nColorBitCount; }

    // The record's ten fields, in the order both forms write them, are equal.
    bool SameRecord(const CArmUserRecord& o) const
    {
        return m_dwUserType == o.m_dwUserType && m_dwNodeId == o.m_dwNodeId && m_dwUserId == o.m_dwUserId &&
               m_osType == o.m_osType && m_osVersion == o.m_osVersion && m_nDesktopXRes == o.m_nDesktopXRes &&
               m_nDesktopYRes == o.m_nDesktopYRes && m_nDesktopXSize == o.m_nDesktopXSize &&
               m_nDesktopYSize == o.m_nDesktopYSize && m_nColorBitCount == o.m_nColorBitCount;
    }

protected:
    uint32_t m_dwUserType = 0;
    uint32_t m_dwNodeId = 0;
    uint32_t m_dwUserId = 0;
    TOsType m_osType = TOsType(0);
    uint32_t m_osVersion = 0;
    int32_t m_nDesktopXRes = 0;
    int32_t m_nDesktopYRes = 0;
    int32_t m_nDesktopXSize = 0;
    int32_t m_nDesktopYSize = 0;
    int32_t m_nColorBitCount = 0;
};

// The record with the operating system as a plain number.
typedef CArmUserRecord<uint32_t> CArmUser;

// The record with a virtual destructor and every accessor virtual, in the
// record's order, so that the record a kind of user writes is what its own
// getters answer.
template <typename TOsType>
class CArmUserVirtualRecord : public CArmUserRecord<TOsType> {
    typedef CArmUserRecord<TOsType> Record;

public:
    virtual ~CArmUserVirtualRecord() = default;
    virtual void SetUserType(uint32_t n) { Record::SetUserType(n); }
    virtual uint32_t GetUserType() const { return Record::GetUserType(); }
    virtual void SetNodeID(uint32_t n) { Record::SetNodeID(n); }
    virtual uint32_t GetNodeID() const { return Record::GetNodeID(); }
    virtual void SetUserID(uint32_t n) { Record::SetUserID(n); }
    virtual uint32_t GetUserID() const { return Record::GetUserID(); }
    virtual void SetOsType(TOsType n) { Record::SetOsType(n); }
    virtual TOsType GetOsType() const { return Record::GetOsType(); }
    virtual void SetOsVersion(uint32_t n) { Record::SetOsVersion(n); }
    virtual uint32_t GetOsVersion() const { return Record::GetOsVersion(); }
    virtual void SetDesktopResolution(int32_t nWidth, int32_t nHeight)
    {
        Record::SetDesktopResolution(nWidth, nHeight);
    }
    virtual int32_t GetDesktopXResolution() const { return Record::GetDesktopXResolution(); }
    virtual int32_t GetDesktopYResolution() const { return Record::GetDesktopYResolution(); }
    virtual void SetDesktopSize(int32_t nWidth, int32_t nHeight) { Record::SetDesktopSize(nWidth, nHeight); }
    virtual int32_t GetDesktopXSize() const { return Record::GetDesktopXSize(); }
    virtual int32_t GetDesktopYSize() const { return Record::GetDesktopYSize(); }
    virtual void SetColorNumber(int32_t nBitCount) { Record::SetColorNumber(nBitCount); }
    virtual int32_t GetColorNumber() const { return Record::GetColorNumber(); }
};
