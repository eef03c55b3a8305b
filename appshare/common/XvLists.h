// Small objects of the viewer: the cache of clip regions keyed by the
// orders' rectangle lists, the cache of the hatch bitmaps, the host's lists of shareable applications and
// startable programs with their serialised forms, the sharing users, and
// the viewer's capability block.
#pragma once

#include "appshare/protocol/stream/XhStream.h"
#include "docshare/gdi/x11/TsRecords.h"
#include "docshare/gdi/x11/XTimerBase.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace appshare {

class TSMemArchive;

struct tagXRegionCacheItem {
    Region rgn = nullptr;
    CXhArray<tagTSRect16, 16> rectList;
};

// Ten regions, the one hit longest ago replaced first.
class CXvRegionMgr {
public:
    CXvRegionMgr() = default;
    ~CXvRegionMgr() { ClearAll(); }
    CXvRegionMgr(const CXvRegionMgr&) = delete;
    CXvRegionMgr& operator=(const CXvRegionMgr&) = delete;

    // The region of the rectangles (the cache owns it), from the cache when
    // the same list in the same order was made before; null when no region
    // can be made. Rectangles whose right or bottom edge does not lie past
    // the left or top one add nothing.
    Region CreateRegion(int nRect, const tagTSRect16* lpRects);
    void Clear(int index);
    void ClearAll();

    static constexpr int kSlots = 10;
    uint32_t m_dwHitTime[kSlots] = {};
    tagXRegionCacheItem m_items[kSlots];
};

// The six 8 x 8 hatch bitmaps, each made on first use.
class CXvHatchBitmapMgr {
public:
    explicit CXvHatchBitmapMgr(Display* dpy);
    ~CXvHatchBitmapMgr() { Cleanup(); }
    CXvHatchBitmapMgr(const CXvHatchBitmapMgr&) = delete;
    CXvHatchBitmapMgr& operator=(const CXvHatchBitmapMgr&) = delete;

    // The bitmap of hatch style 0 to 5 (the cache owns it); 0 for another
    // style or when it cannot be made.
    Pixmap GetBitmap(Drawable d, int style);
    void Cleanup();

    Pixmap m_bitmapList[6] = {};
    Display* m_dpy;
};

class CXTsApplication {
public:
    CXTsApplication() = default;
    CXTsApplication(uint32_t id, uint32_t flag, const char* name);
    ~CXTsApplication();
    CXTsApplication(const CXTsApplication&) = delete;
    CXTsApplication& operator=(const CXTsApplication&) = delete;

    // False (the old name kept) when memory runs out.
    bool SetName(const char* name);
    void SetID(uint32_t id) { m_id = id; }
    uint32_t GetID() const { return m_id; }
    void SetFlag(uint32_t flag) { m_flag = flag; }
    uint32_t GetFlag() const { return m_flag; }
    const char* GetName() const { return m_lpName; }

    uint32_t m_id = 0;
    uint32_t m_flag = 0;
    char* m_lpName = nullptr;
};

// What both lists do with their entries, which each keeps in an array of
// its own and frees in its destructor (the array is gone by the time this
// base's destructor runs).
class CXTsEntryList {
public:
    virtual ~CXTsEntryList() = default;
    CXTsEntryList(const CXTsEntryList&) = delete;
    CXTsEntryList& operator=(const CXTsEntryList&) = delete;

    virtual CXTsApplication* operator[](int index);
    // The new count (the old one when memory runs out).
    int Add(uint32_t id, uint32_t flag, const char* name);
    void RemoveAll();
    int GetCount() const { return m_entries.GetCount(); }

protected:
    // The derived list's array, bound before it is made and used only after.
    explicit CXTsEntryList(CXhArray<CXTsApplication*, 32>& entries) : m_entries(entries) {}
    CXhArray<CXTsApplication*, 32>& m_entries;
};

// Serialised: u32 count, then per application u32 id, u32 flag and the
// name with its 0, little-endian.
class CXTsApplicationList : public CXTsEntryList {
public:
    CXTsApplicationList() : CXTsEntryList(m_appList) {}
    ~CXTsApplicationList() override { RemoveAll(); }
    int SerializeTo(CXhStream& stream);
    // Replaces the entries; reading stops at the end of the data. The
    // number of entries read.
    int SerializeFrom(CXhRStream& stream);

protected:
    // The host's shareable applications; the list owns them.
    CXhArray<CXTsApplication*, 32> m_appList;
};

// Serialised: each name with its 0, then an empty name. Ids are positions.
class CXTsProgramList : public CXTsEntryList {
public:
    CXTsProgramList() : CXTsEntryList(m_progList) {}
    ~CXTsProgramList() override { RemoveAll(); }
    int SerializeTo(CXhStream& stream);
    int SerializeFrom(CXhRStream& stream);

protected:
    // The host's startable programs; the list owns them.
    CXhArray<CXTsApplication*, 32> m_progList;
};

class CXrUser {
public:
    CXrUser(uint32_t id, uint32_t nodeId, const char* name);
    ~CXrUser();
    CXrUser(const CXrUser&) = delete;
    CXrUser& operator=(const CXrUser&) = delete;

    uint32_t GetId() const { return m_id; }
    uint32_t GetNodeId() const { return m_NodeId; }
    const char* GetName() const { return m_lpName ? m_lpName : ""; }
    void SetRemoteCtrl(int bCtrl) { m_bCtrl = bCtrl; }
    int GetRemoteCtrl() const { return m_bCtrl; }

    uint32_t m_id;
    uint32_t m_NodeId;
    char* m_lpName = nullptr;
    int m_bCtrl = 0;
    int m_bRequest = 0;
};

class CXrUserMgr {
public:
    CXrUserMgr() = default;
    ~CXrUserMgr();
    CXrUserMgr(const CXrUserMgr&) = delete;
    CXrUserMgr& operator=(const CXrUserMgr&) = delete;

    // The new user, appended; null when memory runs out.
    CXrUser* CreateUser(uint32_t id, uint32_t nodeId, const char* name);
    CXrUser* GetUserAt(int index);
    CXrUser* GetUserById(uint32_t id);
    CXrUser* GetUser(uint32_t nodeId);
    void DeleteUserAt(int index);
    // Deletes the last user of the node.
    void DeleteUser(uint32_t nodeId);
    void DisableAllUsersRemoteCtrl();
    void SetUserRemoteCtrl(uint32_t nodeId, int bCtrl);
    int GetUserNumber() const { return m_UserList.GetCount(); }

    CXhArray<void*, 16> m_UserList;
};

constexpr uint32_t kXUserCapibilitySize = 20512;

// The viewer's capability block (XFreeMem); null when memory runs out. The
// size of its records goes to *size.
uint8_t* XCreateUserCapibility(int flag, uint8_t userIdentify, uint32_t* size);
// Appends one font record per supported font (GetSupportFontNum(), or
// nFonts, at most the font name table's rows): the row's face name as up to
// 32 16-bit characters, its type, average width, height, aspect and
// character set, the signatures 0. The bytes written (whole records only).
uint32_t CalculateFontCapibility(TSMemArchive& ar);
uint32_t CalculateFontCapibility(TSMemArchive& ar, int nFonts);
int GetSupportFontNum();
void GetBitmapFontAspect(int& x, int& y);

}  // namespace appshare
