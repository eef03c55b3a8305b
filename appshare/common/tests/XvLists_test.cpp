// The viewer's region cache (hits, order, replacement by hit time), the
// serialised application and program lists read back and read cut short,
// the users, and the capability block against Python's struct packing.
// gtest first: Xlib's macros would rename its identifiers.
#include <gtest/gtest.h>

#include "appshare/common/XvLists.h"

#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/tests/ViewerX11.h"
#include "testing/CmAllocationCounter.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace appshare;
typedef std::vector<uint8_t> Bytes;

uint32_t g_now = 1000;
uint32_t Now()
{
    return g_now;
}

struct Clock {
    Clock() { XAsSetTickSource(Now); }
    ~Clock() { XAsSetTickSource(nullptr); }
};

TEST(XvRegionMgr, HitsNeedTheSameRectanglesInTheSameOrder)
{
    Clock clock;
    CXvRegionMgr mgr;
    const tagTSRect16 ab[] = {{0, 0, 10, 10}, {20, 0, 30, 5}};
    const tagTSRect16 ba[] = {{20, 0, 30, 5}, {0, 0, 10, 10}};
    Region r1 = mgr.CreateRegion(2, ab);
    ASSERT_NE(nullptr, r1);
    EXPECT_TRUE(XPointInRegion(r1, 25, 4));
    EXPECT_FALSE(XPointInRegion(r1, 25, 5)) << "bottom edge is outside";
    g_now = 2000;
    EXPECT_EQ(r1, mgr.CreateRegion(2, ab));
    EXPECT_EQ(2000u, mgr.m_dwHitTime[0]);
    Region r2 = mgr.CreateRegion(2, ba);
    EXPECT_NE(r1, r2) << "another order is a miss";
    EXPECT_TRUE(XEqualRegion(r1, r2));
    Region none = mgr.CreateRegion(0, nullptr);
    ASSERT_NE(nullptr, none);
    EXPECT_TRUE(XEmptyRegion(none));
    const tagTSRect16 inverted[] = {{10, 10, 0, 0}};
    Region inv = mgr.CreateRegion(1, inverted);
    ASSERT_NE(nullptr, inv);
    EXPECT_TRUE(XEmptyRegion(inv)) << "an inverted rectangle adds nothing";
    // A negative count, or rectangles counted but not given, make none.
    EXPECT_EQ(nullptr, mgr.CreateRegion(-1, ab));
    EXPECT_EQ(nullptr, mgr.CreateRegion(2, nullptr));
}

TEST(XvRegionMgr, AFullCacheReplacesTheSlotHitLongestAgo)
{
    Clock clock;
    CXvRegionMgr mgr;
    tagTSRect16 r[12];
    for (int i = 0; i < 12; ++i)
        r[i] = {int16_t(i), 0, int16_t(i + 1), 1};
    g_now = 50;
    for (int i = 0; i < 10; ++i)
        mgr.CreateRegion(1, &r[i]);
    // All hit at the same time: the lowest slot goes first.
    g_now = 60;
    mgr.CreateRegion(1, &r[0]);  // slot 0 is now the newest
    mgr.CreateRegion(1, &r[10]);
    EXPECT_EQ(10, mgr.m_items[1].rectList[0].left) << "slot 1 replaced";
    g_now = 70;
    mgr.CreateRegion(1, &r[11]);
    EXPECT_EQ(11, mgr.m_items[2].rectList[0].left);
    EXPECT_EQ(0, mgr.m_items[0].rectList[0].left);
    mgr.ClearAll();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(nullptr, mgr.m_items[i].rgn);
        EXPECT_EQ(0u, mgr.m_dwHitTime[i]);
    }
}

// The hatch bitmaps read back from an X server: rows of the six styles,
// leftmost pixel in the lowest bit as X bitmaps store them.
TEST(XvHatchBitmapMgr, BitmapsShowTheSixHatchesAndAreMadeOnce)
{
    mvxtest::XvfbServer xvfb;
    Display* dpy = test::OpenViewerDisplay(xvfb, 24);
    ASSERT_NE(nullptr, dpy);
    const Window root = DefaultRootWindow(dpy);
    {
        CXvHatchBitmapMgr none(nullptr);
        EXPECT_EQ(0u, none.GetBitmap(root, 0)) << "no display, no bitmap";
        CXvHatchBitmapMgr hatches(dpy);
        EXPECT_EQ(0u, hatches.GetBitmap(root, 6));
        EXPECT_EQ(0u, hatches.GetBitmap(root, -1));
        for (int style = 0; style < 6; ++style) {
            const Pixmap p = hatches.GetBitmap(root, style);
            ASSERT_NE(0u, p);
            EXPECT_EQ(p, hatches.GetBitmap(root, style)) << "made once";
            XImage* img = XGetImage(dpy, p, 0, 0, 8, 8, 1, XYPixmap);
            ASSERT_NE(nullptr, img);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ((test::kHatchRows[style][y] >> x) & 1, int(XGetPixel(img, x, y))) << style << ": " << x << "," << y;
            XDestroyImage(img);
        }
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

TEST(XTsLists, ApplicationListsReadBackAndStopAtTheDataEnd)
{
    CXTsApplicationList apps;
    apps.Add(0x11, 0, "xterm");
    apps.Add(0x22, 1, "");
    apps.Add(0x33, 0, "gimp");
    CXhWStream w(64);
    EXPECT_EQ(3, apps.SerializeTo(w));
    const Bytes wire(w.GetBuffer(), w.GetBuffer() + w.GetBufferSize());
    const Bytes want = {3, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 'x', 't', 'e', 'r', 'm', 0, 0x22, 0, 0, 0, 1, 0,
                        0,    0, 0, 0x33, 0, 0, 0, 0, 0, 0, 0, 'g', 'i', 'm', 'p', 0};
    EXPECT_EQ(want, wire);

    CXTsApplicationList back;
    CXhRStream r(wire.data(), int32_t(wire.size()));
    EXPECT_EQ(3, back.SerializeFrom(r));
    EXPECT_EQ(0x22u, back[1]->GetID());
    EXPECT_EQ(1u, back[1]->GetFlag());
    EXPECT_STREQ("gimp", back[2]->GetName());
    EXPECT_EQ(nullptr, back[3]);
    EXPECT_EQ(nullptr, back[-1]);

    // Cut inside the last name, and a count far past the data: what lies
    // whole in the data is read.
    for (size_t cut : {wire.size() - 1, size_t(20)}) {
        CXhRStream c(wire.data(), int32_t(cut));
        EXPECT_EQ(cut == 20 ? 1 : 2, back.SerializeFrom(c)) << cut;
    }
    Bytes lying = wire;
    lying[0] = 0xFF;
    lying[3] = 0xFF;
    CXhRStream l(lying.data(), int32_t(lying.size()));
    EXPECT_EQ(3, back.SerializeFrom(l));
    const Bytes zero = {0, 0, 0, 0};
    CXhRStream z(zero.data(), 4);
    EXPECT_EQ(0, back.SerializeFrom(z)) << "count 0 empties the list";
    EXPECT_EQ(0, back.GetCount());

    // An entry that finds no memory is not added, and ends the reading of
    // a list there, the entries read so far kept.
    int count = 0;
    const CmFailingRun run = CmCallWithOneAllocationFailingAfter(0, [&] { count = back.Add(8, 0, "x"); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(0, count);
    CXhRStream again(wire.data(), int32_t(wire.size()));
    int read = 0;
    CmCallWithOneAllocationFailingAfter(1, [&] { read = back.SerializeFrom(again); });
    EXPECT_EQ(1, read);
    EXPECT_STREQ("xterm", back[0]->GetName());
    back.RemoveAll();

    // A missing name is an empty one, for entries and users alike.
    EXPECT_EQ(1, back.Add(7, 0, nullptr));
    EXPECT_STREQ("", back[0]->GetName());
    CXrUserMgr users;
    users.CreateUser(4, 400, nullptr);
    ASSERT_NE(nullptr, users.GetUserById(4));
    EXPECT_STREQ("", users.GetUserById(4)->GetName());
}

TEST(XTsLists, ProgramListsNumberTheirEntries)
{
    const char two[] = "gedit\0xclock\0";
    CXTsProgramList progs;
    CXhRStream r(reinterpret_cast<const uint8_t*>(two), int32_t(sizeof(two)));
    ASSERT_EQ(2, progs.SerializeFrom(r));
    EXPECT_EQ(0u, progs[0]->GetID());
    EXPECT_EQ(1u, progs[1]->GetID());
    EXPECT_STREQ("xclock", progs[1]->GetName());
    EXPECT_EQ(0u, progs[1]->GetFlag());
    CXhWStream w(8);
    progs.SerializeTo(w);
    EXPECT_EQ(std::string(two, sizeof(two)), std::string(reinterpret_cast<char*>(w.GetBuffer()), size_t(w.GetBufferSize())));

    const uint8_t empty[] = {0};
    CXhRStream e(empty, 1);
    EXPECT_EQ(0, progs.SerializeFrom(e));
    const char unterminated[] = {'a', 'b', 0, 'c', 'd'};
    CXhRStream u(reinterpret_cast<const uint8_t*>(unterminated), 5);
    EXPECT_EQ(1, progs.SerializeFrom(u)) << "a name without its 0 is not read";
}

TEST(XrUserMgr, FindsDeletesAndHandsOverControl)
{
    CXrUserMgr users;
    users.CreateUser(1, 100, "ann");
    users.CreateUser(2, 200, "bob");
    users.CreateUser(3, 100, "ann again");
    EXPECT_EQ(3, users.GetUserNumber());
    EXPECT_STREQ("ann", users.GetUser(100)->GetName()) << "the first of the node";
    EXPECT_STREQ("bob", users.GetUserById(2)->GetName());
    EXPECT_EQ(nullptr, users.GetUserAt(3));
    EXPECT_EQ(nullptr, users.GetUserAt(-1));
    users.SetUserRemoteCtrl(100, 1);
    EXPECT_EQ(1, users.GetUserAt(0)->GetRemoteCtrl());
    EXPECT_EQ(0, users.GetUserAt(2)->GetRemoteCtrl());
    users.DeleteUser(100);
    ASSERT_EQ(2, users.GetUserNumber());
    EXPECT_STREQ("ann", users.GetUserAt(0)->GetName()) << "the last of the node went";
    users.DisableAllUsersRemoteCtrl();
    EXPECT_EQ(0, users.GetUserAt(0)->GetRemoteCtrl());
    users.DeleteUserAt(0);
    EXPECT_EQ(2u, users.GetUserAt(0)->GetId());
}

// What a Python program writes (hex digits), the program given as lines.
std::string PythonOutput(const std::string& program)
{
    const std::string path = testing::TempDir() + "capability_" + std::to_string(getpid()) + ".py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return "";
    std::fputs(program.c_str(), f);
    std::fclose(f);
    FILE* p = popen(("python3 " + path).c_str(), "r");
    std::string out;
    char chunk[4096];
    while (p && std::fgets(chunk, sizeof(chunk), p))
        out += chunk;
    if (p)
        pclose(p);
    std::remove(path.c_str());
    return out;
}

std::string Hex(const uint8_t* bytes, uint32_t n)
{
    std::string out;
    for (uint32_t i = 0; i < n; ++i) {
        char two[3];
        std::snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}

TEST(XUserCapibility, TheSystemRecordAsPythonPacksIt)
{
    uint32_t size = 0;
    uint8_t* block = XCreateUserCapibility(0, 0x5A, &size);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(PythonOutput("import struct, sys\n"
                           "sys.stdout.write(struct.pack('<BBBBHBBHBBHHHHHBBBHBBH', 0x43, 0x5A, 8, 1, 0x0506, 1, 1,"
                           " 0x0600, 1, 8, 1024, 768, 96, 96, 1252, 1, 0x0F, 1, 0, 0, 0, 0).hex())\n"),
              Hex(block, size));
    EXPECT_EQ(31u, size);
    bool zero = true;
    for (uint32_t i = size; i < kXUserCapibilitySize; ++i)
        zero = zero && block[i] == 0;
    EXPECT_TRUE(zero);
    XFreeMem(block);
    int x = 0, y = 0;
    GetBitmapFontAspect(x, y);
    EXPECT_EQ(96, x);
    EXPECT_EQ(96, y);
}

// The font records, one a row of the font name table, as Python packs the
// table's rows; whole records only where the block has no room for more.
TEST(XUserCapibility, FontRecordsFromTheFontNameTableAsPythonPacksThem)
{
    const std::string rows = "rows = [('MS Sans Serif', 2), ('Fixedsys', 1), ('MS Shell Dlg', 2), ('Marlett', 1),"
                             " ('Arial', 1), ('Courier', 1), ('Courier New', 1), ('MS Serif', 2), ('System', 2),"
                             " ('Times New Roman', 1)]\n";
    const std::string pack = "import struct, sys\n" + rows +
                             "for name, kind in rows:\n"
                             "    face = [ord(c) for c in name] + [0] * (32 - len(name))\n"
                             "    sys.stdout.write(struct.pack('<32HBHHHHBBBH', *face, kind, 0, 0, 96, 96, 0, 0, 0,"
                             " 0).hex())\n";
    std::vector<uint8_t> block(kXUserCapibilitySize, 0);
    TSMemArchive all(block.data(), uint32_t(block.size()));
    EXPECT_EQ(780u, CalculateFontCapibility(all, 10));
    EXPECT_EQ(PythonOutput(pack), Hex(block.data(), all.dwBufferSize));
    // More rows than the table has: the table's ten.
    TSMemArchive more(block.data(), uint32_t(block.size()));
    EXPECT_EQ(780u, CalculateFontCapibility(more, 25));
    // Room for one and a half records: one.
    TSMemArchive cut(block.data(), 78 + 39);
    EXPECT_EQ(78u, CalculateFontCapibility(cut, 3));
    EXPECT_EQ(78u, cut.dwBufferSize);
    // The viewer supports none, and announces none.
    TSMemArchive none(block.data(), uint32_t(block.size()));
    EXPECT_EQ(0u, CalculateFontCapibility(none));
    EXPECT_EQ(0, GetSupportFontNum());
    EXPECT_EQ(0u, CalculateFontCapibility(none, -1));
}

}  // namespace
