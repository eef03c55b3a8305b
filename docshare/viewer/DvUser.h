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
// with the conference client id, as a document object; its accessors are
// virtual, so that the record a kind of user writes is what its own getters
// answer.
class CDvUser : public CPDObject, public CArmUserVirtualRecord<DvOsType> {
public:
    CDvUser();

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
