// A participant of the document-share session as the conference roster
// carries it: a fixed 46-byte little-endian record.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObject.h"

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

class CDvUser : public CPDObject {
public:
    CDvUser() { m_nAuxObjectDataID = PD_NO_OBJECT; }

    virtual void SetUserType(uint32_t n) { m_dwUserType = n; }
    virtual uint32_t GetUserType() const { return m_dwUserType; }
    virtual void SetNodeID(uint32_t n) { m_dwNodeId = n; }
    virtual uint32_t GetNodeID() const { return m_dwNodeId; }
    virtual void SetUserID(uint32_t n) { m_dwUserId = n; }
    virtual uint32_t GetUserID() const { return m_dwUserId; }
    virtual void SetOsType(DvOsType n) { m_osType = n; }
    virtual DvOsType GetOsType() const { return m_osType; }
    virtual void SetOsVersion(uint32_t n) { m_osVersion = n; }
    virtual uint32_t GetOsVersion() const { return m_osVersion; }
    virtual void SetDesktopResolution(int32_t nWidth, int32_t nHeight)
    {
        m_nDesktopXRes = nWidth;
        m_nDesktopYRes = nHeight;
    }
    virtual int32_t GetDesktopXResolution() const { return m_nDesktopXRes; }
    virtual int32_t GetDesktopYResolution() const { return m_nDesktopYRes; }
    virtual void SetDesktopSize(int32_t nWidth, int32_t nHeight)
    {
        m_nDesktopXSize = nWidth;
        m_nDesktopYSize = nHeight;
    }
    virtual int32_t GetDesktopXSize() const { return m_nDesktopXSize; }
    virtual int32_t GetDesktopYSize() const { return m_nDesktopYSize; }
    virtual void SetColorNumber(int32_t nBitCount) { m_nColorBitCount = nBitCount; }
    virtual int32_t GetColorNumber() const { return m_nColorBitCount; }
    virtual void SetClientID(uint32_t n) { m_armClientID = n; }
    virtual uint32_t GetClientID() const { return m_armClientID; }
    // The 46-byte record through the getters; the client id is not in it.
    virtual bool SerializeToArchive(CPDArchive& ar);
    // False, after its first six bytes, for a record of another size or
    // version, or one the archive does not hold whole (nothing is then
    // changed).
    virtual bool SerializeFromArchive(CPDArchive& ar);

    bool operator==(const CDvUser& o) const;

protected:
    uint32_t m_dwUserType = 8;
    uint32_t m_dwNodeId = 0;
    uint32_t m_dwUserId = 0;
    DvOsType m_osType = DvOsUnknown;
    uint32_t m_osVersion = 0;
    int32_t m_nDesktopXRes = 800;
    int32_t m_nDesktopYRes = 600;
    int32_t m_nDesktopXSize = 800;
    int32_t m_nDesktopYSize = 600;
    int32_t m_nColorBitCount = 16;
    uint32_t m_armClientID = 0;
};

// The kind a desktop client publishes for itself.
class CDvWinUser : public CDvUser {};

// Reverses the order of size bytes in place.
void DvSwap(void* pData, int size);
