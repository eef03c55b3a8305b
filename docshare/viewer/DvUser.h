// A participant of the document-share session as the conference roster
// carries it: a fixed 46-byte little-endian record.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObject.h"
#include "t120/ArmUser.h"

#include <cstdint>

enum DvOsType : uint32_t {
    DvOsUnknown = 0,
    DvOsWin95 = 1,
    DvOsWinNT = 2,
    DvOsMacOs = 3,
    DvOsJava = 100,
};

// The record: size u32 (46), version u16 (256), then ten u32/i32 fields.
constexpr uint32_t DV_USER_RECORD_SIZE = 46;
constexpr uint16_t DV_USER_RECORD_VERSION = 256;

// The document share's participant: the conference's record (t120/ArmUser.h)
// with the conference client id, as a document object.
class CDvUser : public CPDObject, public CArmUserRecord<DvOsType> {
    typedef CArmUserRecord<DvOsType> Record;

public:
    CDvUser();

    // Virtual, so that the record a kind of user writes is what its own
    // getters answer.
    virtual void SetUserType(uint32_t n) { Record::SetUserType(n); }
    virtual uint32_t GetUserType() const { return Record::GetUserType(); }
    virtual void SetNodeID(uint32_t n) { Record::SetNodeID(n); }
    virtual uint32_t GetNodeID() const { return Record::GetNodeID(); }
    virtual void SetUserID(uint32_t n) { Record::SetUserID(n); }
    virtual uint32_t GetUserID() const { return Record::GetUserID(); }
    virtual void SetOsType(DvOsType n) { Record::SetOsType(n); }
    virtual DvOsType GetOsType() const { return Record::GetOsType(); }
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
    virtual void SetClientID(uint32_t n) { m_armClientID = n; }
    virtual uint32_t GetClientID() const { return m_armClientID; }
    // The 46-byte record through the getters; the client id is not in it.
    virtual bool SerializeToArchive(CPDArchive& ar);
    // False, after its first six bytes, for a record of another size or
    // version, or one the archive does not hold whole (nothing is then
    // changed).
    virtual bool SerializeFromArchive(CPDArchive& ar);

    bool operator==(const CDvUser& o) const { return SameRecord(o); }

protected:
    uint32_t m_armClientID = 0;
};

// The kind a desktop client publishes for itself.
class CDvWinUser : public CDvUser {};

// Reverses the order of size bytes in place.
void DvSwap(void* pData, int size);
