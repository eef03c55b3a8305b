// The viewer's region cache, lists, users and capability block.
#include "appshare/common/XvLists.h"

#include "appshare/protocol/util/Capibility.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XFont.h"
#include "base/OXTrace.h"
#include "docshare/gdi/x11/PenBrush.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

namespace appshare {

namespace {

// Caches X clip regions and hatch bitmaps, keeps the lists of applications, programs and users,
// and builds the capability block. The caches and lists own what they hold: a region, bitmap,
// entry or user handed out is a borrowed pointer or handle that ends when its owner clears,
// replaces or deletes it. Names are private malloc copies from CopyName, released with free by the
// object that holds them. The application and program lists share their storage code in
// CXTsEntryList and differ in their stream formats. The capability block is one fixed-size buffer,
// written through an archive as the system record followed by the font records.
constexpr char kUnit[] = "XvLists.cpp";

// A null name is copied as an empty string, so a null result can only mean that memory ran out;
// Add and SetName rely on that.
char* CopyName(const char* name)
{
    if (!name)
        name = "";
    const size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, name, n);
    return copy;
}

bool SameRects(const CXhArray<tagTSRect16, 16>& list, int n, const tagTSRect16* rects)
{
    if (list.GetCount() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        const tagTSRect16& a = list[i];
        const tagTSRect16& b = rects[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

// Shifts put the low byte first whatever the host's byte order: 0x0506 is written as 06 05 00 00.
int32_t WriteU32(CXhStream& s, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return s.Write(b, 4);
}

}  // namespace

// The returned region stays valid only while its slot does: a later call with a new list may
// destroy it, so callers use it at once and do not free it.
Region CXvRegionMgr::CreateRegion(int nRect, const tagTSRect16* lpRects)
{
    if (nRect < 0 || (nRect > 0 && !lpRects))
        return nullptr;
    for (int i = kSlots - 1; i >= 0; --i) {
        tagXRegionCacheItem& item = m_items[i];
        // The region test tells an unused slot from a cached empty list; both have no rectangles,
        // and without it a call with nRect 0 could match an unused slot and return null.
        if (item.rgn && SameRects(item.rectList, nRect, lpRects)) {
            m_dwHitTime[i] = XAsGetTick();
            return item.rgn;
        }
    }
    // Unused slots have hit time 0, so they are normally taken before a live region is dropped; on
    // equal times the lowest index wins.
    int slot = 0;
    for (int i = 1; i < kSlots; ++i)
        if (m_dwHitTime[i] < m_dwHitTime[slot])
            slot = i;
    Clear(slot);
    tagXRegionCacheItem& item = m_items[slot];
    Region rgn = XCreateRegion();
    // The list is stored as the slot's key exactly as given, including rectangles skipped below,
    // so the same call matches next time.
    if (!rgn || (nRect > 0 && item.rectList.Add(lpRects, nRect) != nRect)) {
        if (rgn)
            XDestroyRegion(rgn);
        // A partly copied key is dropped and the time stays 0, which leaves the slot as unused.
        item.rectList.RemoveAll();
        m_dwHitTime[slot] = 0;
        return nullptr;
    }
    for (int i = 0; i < nRect; ++i) {
        const tagTSRect16& r = lpRects[i];
        // Width and height are unsigned 16-bit in XRectangle: left 10 and right 5 would wrap to a
        // width of 65531. The widest valid span, -32768 to 32767, gives 65535 and still fits.
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        XRectangle xr = {r.left, r.top, uint16_t(r.right - r.left), uint16_t(r.bottom - r.top)};
        XUnionRectWithRegion(&xr, rgn, rgn);
    }
    item.rgn = rgn;
    m_dwHitTime[slot] = XAsGetTick();
    return rgn;
}

void CXvRegionMgr::Clear(int index)
{
    if (index < 0 || index >= kSlots)
        return;
    if (m_items[index].rgn)
        XDestroyRegion(m_items[index].rgn);
    m_items[index].rgn = nullptr;
    m_items[index].rectList.RemoveAll();
    m_dwHitTime[index] = 0;
}

void CXvRegionMgr::ClearAll()
{
    for (int i = 0; i < kSlots; ++i)
        Clear(i);
}

CXvHatchBitmapMgr::CXvHatchBitmapMgr(Display* dpy) : m_dpy(dpy)
{
    OX_ASSERT(kUnit, dpy != nullptr);
}

Pixmap CXvHatchBitmapMgr::GetBitmap(Drawable d, int style)
{
    if (style < 0 || style > 5 || !m_dpy)
        return 0;
    // A failed creation leaves 0 in the list, so the next call for that style tries again.
    if (!m_bitmapList[style])
        m_bitmapList[style] = XCreateBitmapFromData(
            m_dpy, d, reinterpret_cast<const char*>(g_HatchPattern[style].bits), 8, 8);
    return m_bitmapList[style];
}

// Needs the display still open, also when the destructor calls it. Zeroing each entry prevents a
// second free and lets GetBitmap make the bitmap anew.
void CXvHatchBitmapMgr::Cleanup()
{
    for (Pixmap& p : m_bitmapList) {
        if (p && m_dpy)
            XFreePixmap(m_dpy, p);
        p = 0;
    }
}

CXTsApplication::CXTsApplication(uint32_t id, uint32_t flag, const char* name)
    : m_id(id), m_flag(flag), m_lpName(CopyName(name))
{
}

CXTsApplication::~CXTsApplication()
{
    std::free(m_lpName);
}

bool CXTsApplication::SetName(const char* name)
{
    // Copying before freeing keeps the old name on failure and allows name to point into the
    // current one.
    char* copy = CopyName(name);
    if (!copy)
        return false;
    std::free(m_lpName);
    m_lpName = copy;
    return true;
}

CXTsApplication* CXTsEntryList::operator[](int index)
{
    if (index < 0 || index >= m_entries.GetCount())
        return nullptr;
    return m_entries[index];
}

int CXTsEntryList::Add(uint32_t id, uint32_t flag, const char* name)
{
    auto* entry = new (std::nothrow) CXTsApplication(id, flag, name);
    // An entry whose name could not be copied is refused, so the serialisers can call strlen on
    // the names of listed entries without a null test.
    if (!entry || !entry->GetName() || !m_entries.Add(entry)) {
        delete entry;
        // The unchanged count is the failure signal; both SerializeFrom methods compare it with
        // the count taken before the call.
        return m_entries.GetCount();
    }
    return m_entries.GetCount();
}

void CXTsEntryList::RemoveAll()
{
    for (int i = m_entries.GetCount() - 1; i >= 0; --i)
        delete m_entries[i];
    m_entries.RemoveAll();
}

int CXTsApplicationList::SerializeTo(CXhStream& stream)
{
    const int n = GetCount();
    WriteU32(stream, uint32_t(n));
    for (int i = 0; i < n; ++i) {
        const CXTsApplication* a = m_appList[i];
        WriteU32(stream, a->GetID());
        WriteU32(stream, a->GetFlag());
        // The length includes the closing 0, so a list holding one application named "abc" takes 4
        // + 4 + 4 + 4 = 16 bytes.
        stream.Write(a->GetName(), int32_t(std::strlen(a->GetName()) + 1));
    }
    return n;
}

int CXTsApplicationList::SerializeFrom(CXhRStream& stream)
{
    RemoveAll();
    uint32_t count = 0;
    if (!stream.ReadU32(count))
        return 0;
    // The count read is just an upper limit and reserves nothing: a count of 1000 followed by two
    // complete records gives two entries.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0, flag = 0;
        int32_t len = 0;
        if (!stream.ReadU32(id) || !stream.ReadU32(flag))
            break;
        const char* name = stream.PeekString(&len);
        if (!name)
            break;
        const int before = GetCount();
        if (Add(id, flag, name) == before)
            break;
        // PeekString leaves the position at the name, so the seek steps over its text and its 0: 4
        // bytes for "abc".
        stream.Seek(len + 1, 1);
    }
    return GetCount();
}

int CXTsProgramList::SerializeTo(CXhStream& stream)
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        stream.Write(m_progList[i]->GetName(), int32_t(std::strlen(m_progList[i]->GetName()) + 1));
    const uint8_t end = 0;
    stream.Write(&end, 1);
    return n;
}

int CXTsProgramList::SerializeFrom(CXhRStream& stream)
{
    RemoveAll();
    int32_t len = 0;
    // The empty name ends the list and is not stepped over, so its 0 is still unread when the loop
    // stops there.
    for (const char* name = stream.PeekString(&len); name && len > 0; name = stream.PeekString(&len)) {
        // The count before adding becomes the id, numbering the programs 0, 1, 2 in stream order;
        // flags are not in the format and are set to 0.
        const int before = GetCount();
        if (Add(uint32_t(before), 0, name) == before)
            break;
        stream.Seek(len + 1, 1);
    }
    return GetCount();
}

CXrUser::CXrUser(uint32_t id, uint32_t nodeId, const char* name) : m_id(id), m_NodeId(nodeId)
{
    OX_ASSERT(kUnit, id != 0);
    OX_ASSERT(kUnit, name != nullptr);
    m_lpName = CopyName(name);
}

CXrUser::~CXrUser()
{
    std::free(m_lpName);
}

CXrUserMgr::~CXrUserMgr()
{
    // The array holds void pointers, so the cast is needed for the user's destructor to run and
    // free its name.
    for (int i = 0; i < m_UserList.GetCount(); ++i)
        delete static_cast<CXrUser*>(m_UserList[i]);
    m_UserList.RemoveAll();
}

CXrUser* CXrUserMgr::CreateUser(uint32_t id, uint32_t nodeId, const char* name)
{
    auto* user = new (std::nothrow) CXrUser(id, nodeId, name);
    // The name is not checked here, unlike in the entry list: CXrUser::GetName gives an empty
    // string when the copy failed.
    if (!user || !m_UserList.Add(user)) {
        delete user;
        return nullptr;
    }
    return user;
}

CXrUser* CXrUserMgr::GetUserAt(int index)
{
    if (index < 0 || index >= m_UserList.GetCount())
        return nullptr;
    return static_cast<CXrUser*>(m_UserList[index]);
}

CXrUser* CXrUserMgr::GetUserById(uint32_t id)
{
    for (int i = 0; i < m_UserList.GetCount(); ++i)
        if (GetUserAt(i)->GetId() == id)
            return GetUserAt(i);
    return nullptr;
}

// Gives the first user of the node in order of creation, whereas DeleteUser searches from the end;
// with two users on one node, deleting leaves the one found here.
CXrUser* CXrUserMgr::GetUser(uint32_t nodeId)
{
    for (int i = 0; i < m_UserList.GetCount(); ++i)
        if (GetUserAt(i)->GetNodeId() == nodeId)
            return GetUserAt(i);
    return nullptr;
}

void CXrUserMgr::DeleteUserAt(int index)
{
    CXrUser* user = GetUserAt(index);
    if (!user)
        return;
    delete user;
    m_UserList.RemoveAt(index, 1);
}

void CXrUserMgr::DeleteUser(uint32_t nodeId)
{
    for (int i = m_UserList.GetCount() - 1; i >= 0; --i)
        if (GetUserAt(i)->GetNodeId() == nodeId) {
            DeleteUserAt(i);
            return;
        }
}

void CXrUserMgr::DisableAllUsersRemoteCtrl()
{
    for (int i = 0; i < m_UserList.GetCount(); ++i)
        GetUserAt(i)->SetRemoteCtrl(0);
}

// A node without a user changes nothing.
void CXrUserMgr::SetUserRemoteCtrl(uint32_t nodeId, int bCtrl)
{
    if (CXrUser* user = GetUser(nodeId))
        user->SetRemoteCtrl(bCtrl);
}

int GetSupportFontNum()
{
    return 0;
}

void GetBitmapFontAspect(int& x, int& y)
{
    x = 96;
    y = 96;
}

// Appends at the archive's current position, so records may already precede the fonts; a negative
// nFonts counts as 0.
uint32_t CalculateFontCapibility(TSMemArchive& ar, int nFonts)
{
    // The supported fonts are the first rows of the font name table.
    const int count = std::min(std::max(nFonts, 0), kXAsFontNameRows);
    const uint32_t start = ar.dwBufferSize;
    for (int i = 0; i < count; ++i) {
        // Whole records only.
        if (ar.dwArchiveSize - ar.dwBufferSize < FontCapibility::GetPDUSize())
            break;
        const XAsFontNameTable& row = g_xasFontnameTable[i];
        // Starting from zeros pads a short face name; one that fills FaceName has no closing 0.
        FontCapibility font{};
        XXStringToTsStringMemoryN(row.tsFontName, font.FaceName,
                                  int(std::min(std::strlen(row.tsFontName), std::size(font.FaceName))));
        font.FontType = row.FontType;
        font.AverageWidth = row.AverageWidth;
        font.Height = row.Height;
        font.AspectX = row.AspectX;
        font.AspectY = row.AspectY;
        font.CharSet = row.CharSet;
        font.SerializeTo(ar);
    }
    return ar.dwBufferSize - start;
}

uint32_t CalculateFontCapibility(TSMemArchive& ar)
{
    return CalculateFontCapibility(ar, GetSupportFontNum());
}

// The first parameter is ignored, and on failure *size is left untouched.
uint8_t* XCreateUserCapibility(int, uint8_t userIdentify, uint32_t* size)
{
    auto* block = static_cast<uint8_t*>(XAllocMem(int(kXUserCapibilitySize)));
    if (!block) {
        OXAssert("block", kUnit, __LINE__);
        return nullptr;
    }
    // Zeroes the whole block, so the bytes past the last record are defined.
    std::memset(block, 0, kXUserCapibilitySize);
    OSCapibility os{};
    os.Magic = 0x43;
    os.userIdentify = userIdentify;
    os.OSMajorType = 8;
    os.OSMinorType = 1;
    os.OSVersion = 0x0506;
    os.ProtocolType = 1;
    os.CompressionType = 1;
    os.JpegVersion = 0x0600;
    os.GraphicCapibility = 1;
    os.ColorBitCount = 8;
    os.DesktopWidth = 1024;
    os.DesktopHeight = 768;
    os.AspectX = 96;
    os.AspectY = 96;
    os.CodePage = 1252;
    os.UnicodeSupport = 1;
    os.FontTypeSupport = 0x0F;
    os.PathSupport = 1;
    // Comes from the same function that sets the number of font records below, so the two agree;
    // at present it is 0 and the reported size is that of the system record alone.
    os.FontNum = uint16_t(GetSupportFontNum());
    TSMemArchive ar(block, kXUserCapibilitySize);
    // Must come before the fonts, which are appended where this record ends.
    os.SerializeTo(ar);
    const uint32_t fonts = CalculateFontCapibility(ar);
    if (size)
        *size = OSCapibility::GetPDUSize() + fonts;
    return block;
}

}  // namespace appshare
