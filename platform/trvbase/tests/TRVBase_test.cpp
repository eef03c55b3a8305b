// Tests of the base class library: strings, data stream bytes against
// Python's struct, memory streams, pointer arrays, the mutex, the module
// loader, the GLib timer and the GTK file dialog under Xvfb.
#include <dlfcn.h>
#include <unistd.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/trvbase/TRVFileDLG.h"
#include "platform/trvbase/TRVGtkLeaks.h"
#include "platform/trvbase/TRVModule.h"
#include "platform/trvbase/TRVMutex.h"
#include "platform/trvbase/TRVPtrArr.h"
#include "platform/trvbase/TRVStream.h"
#include "platform/trvbase/TRVString.h"
#include "platform/trvbase/TRVTimer.h"
#include "testing/CmAllocationCounter.h"
#include "testing/MvxX11TestSupport.h"

namespace {

// Checks the base library against outside references where there are any: Python's struct for
// stream bytes, the dynamic loader for modules, a real GLib loop for timers and a GTK chooser on a
// virtual display. Hex and Python turn both sides of the byte comparison into the same hex text.
// Failure cases start from a recognisable old value, which shows whether a failed call left its
// target alone or cleared it. The timer and dialog tests depend on callbacks being armed before
// the loop or the modal call takes control.
std::string Hex(const uint8_t* p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// The code is wrapped in single quotes for the shell, so it must contain none itself; string
// literals in it use double quotes. A failed start or a nonzero exit is recorded as a test
// failure, yet the output gathered so far is still returned.
std::string Python(const std::string& code)
{
    std::string cmd = "python3 -c '" + code + "'";
    FILE* f = popen(cmd.c_str(), "r");
    EXPECT_NE(f, nullptr);
    std::string out;
    char buf[256];
    while (f && fgets(buf, sizeof buf, f))
        out += buf;
    int rc = f ? pclose(f) : -1;
    EXPECT_EQ(rc, 0) << cmd;
    // print ends its output with a newline, which would spoil the comparison with Hex.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace

TEST(TRVString, ParsesWholeDecimalsOnly)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    } const kCases[] = {
        {"0", true, 0},          {"443", true, 443},   {"4294967295", true, 4294967295u},
        {"4294967296", false, 7}, {"-1", false, 7},     {"", false, 7},
        {"12ab", false, 7},       {" 12", true, 12},    {"0x10", false, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // 7 is no valid result in the table, so finding it afterwards proves that a failed parse
        // did not touch the target.
        uint32_t v = 7;
        EXPECT_EQ(TRVString(c.text).ToULong(&v, 10), c.ok);
        EXPECT_EQ(v, c.value);
    }
    int32_t s = 0;
    EXPECT_TRUE(TRVString("-5").ToLong(&s, 10));
    EXPECT_EQ(s, -5);
    // One more than INT32_MAX, which fits the 64-bit parse and is refused only by the range check.
    EXPECT_FALSE(TRVString("2147483648").ToLong(&s, 10));
    double d = 0;
    EXPECT_TRUE(TRVString("2.5").ToDouble(&d));
    EXPECT_EQ(d, 2.5);
}

TEST(TRVString, SlicesAndFormats)
{
    TRVString s("Open Document: %s");
    EXPECT_STREQ(s.BeforeLast(':').c_str(), "Open Document");
    EXPECT_STREQ(s.AfterLast(':').c_str(), " %s");
    // Without a separator BeforeLast returns the whole text, while AfterLast would return an empty
    // one.
    EXPECT_STREQ(TRVString("%s").BeforeLast(':').c_str(), "%s");
    EXPECT_STREQ(TRVString("abcdef").SubString(1, 3).c_str(), "bcd");
    EXPECT_STREQ(TRVString("abc").SubString(1, 99).c_str(), "bc");
    EXPECT_EQ(TRVString("abcabc").Find("ca"), 2);
    EXPECT_EQ(TRVString().Cmp(""), 0);
    EXPECT_STREQ(TRVString(static_cast<const char*>(nullptr)).c_str(), "");
    TRVString f;
    f.Printf("%02d:%02d", 3, 7);
    EXPECT_STREQ(f.c_str(), "03:07");
    TRVString buf(char(0), 1024);
    ASSERT_NE(buf.GetData(), nullptr);
    EXPECT_EQ(buf.Len(), 1024u);
    TRVString w;
    // 0xFFFFFFFF is passed as a 32-bit value, which differs from size_t(-1) where size_t has 64
    // bits; both have to mean the rest of the text.
    w.InitWith("hello world", 6, 0xFFFFFFFFu);
    EXPECT_STREQ(w.c_str(), "world");
    EXPECT_TRUE(TRVString("ab").IsSameAs("ab", true));
    EXPECT_TRUE(TRVString("ab").IsSameAs("AB", false));
    TRVString sum = TRVString("a") + "b";
    sum += 'c';
    EXPECT_STREQ(sum.c_str(), "abc");
}

// The data stream's bytes equal Python's struct in both orders, and read back.
TEST(TRVDataStream, BytesEqualPythonStructInBothOrders)
{
    for (int order : {TRV_LITTLE_ENDIAN, TRV_BIG_ENDIAN}) {
        SCOPED_TRACE(order);
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        ds.SetNetWorkByteOrderTo(order);
        // The casts pick the overload and with it the width written: 1, 2, 4 and 4 bytes.
        ds << uint8_t(0xA5) << uint16_t(0x1234) << uint32_t(0xDEADBEEF) << int32_t(-2);
        ds.Write8("xy", 2);
        ds << TRVString("hi");
        ASSERT_TRUE(ds.IsOk());
        TRVStreamBuffer* b = out.GetOutputStreamBuffer();
        std::string fmt = order == TRV_BIG_ENDIAN ? ">" : "<";
        std::string want = Python("import struct;print(struct.pack(\"" + fmt +
                                  "BHIi2sI2s\",0xA5,0x1234,0xDEADBEEF,-2,b\"xy\",2,b\"hi\").hex())");
        EXPECT_EQ(Hex(b->GetBufferStart(), b->GetBufferSize()), want);

        // The reader works directly on the output stream's bytes, so out has to stay alive while
        // in is used.
        TRVMemoryInputStream in(b->GetBufferStart(), b->GetBufferSize());
        TRVDataStream rd(in);
        rd.SetNetWorkByteOrderTo(order);
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        int32_t i32;
        char xy[2];
        TRVString text;
        rd >> u8 >> u16 >> u32 >> i32;
        rd.Read8(xy, 2);
        rd >> text;
        EXPECT_TRUE(rd.IsOk());
        EXPECT_EQ(u8, 0xA5);
        EXPECT_EQ(u16, 0x1234);
        EXPECT_EQ(u32, 0xDEADBEEFu);
        EXPECT_EQ(i32, -2);
        EXPECT_STREQ(text.c_str(), "hi");
        // Nothing left over shows that the reads used exactly the widths that were written.
        EXPECT_EQ(rd.GetRemaining(), 0u);
    }
}

TEST(TRVDataStream, ShortReadsAndWritesLatch)
{
    const uint8_t three[] = {1, 2, 3};
    TRVMemoryInputStream in(three, sizeof three);
    TRVDataStream rd(in);
    // Three bytes cannot fill a 32-bit read, so the result is 0 and not a value made from the
    // bytes that did arrive.
    EXPECT_EQ(rd.Read32(), 0u);
    EXPECT_FALSE(rd.IsOk());
    EXPECT_EQ(rd.Read8(), 0);

    // A string length past the bytes left fails without allocating it.
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    TRVMemoryInputStream in2(huge, sizeof huge);
    TRVDataStream rd2(in2);
    TRVString s("keep");
    rd2 >> s;
    EXPECT_FALSE(rd2.IsOk());
    // The old text is dropped before the length is checked, so a failed read gives an empty string
    // and not "keep".
    EXPECT_TRUE(s.IsEmpty());

    uint8_t fixed[5] = {};
    TRVMemoryOutputStream out(fixed, sizeof fixed);
    TRVDataStream wr(out);
    wr << uint32_t(1);
    EXPECT_TRUE(wr.IsOk());
    // Four of the five bytes are used, so only one of these two fits. The short count turns the
    // stream bad, but that byte stays in the buffer and the size below is 5.
    wr << uint16_t(2);
    EXPECT_FALSE(wr.IsOk());
    EXPECT_EQ(out.GetOutputStreamBuffer()->GetBufferSize(), 5u);
}

// A growing buffer that cannot grow fails the write: the stream goes bad,
// keeps the bytes written before and nothing is thrown to the caller.
TEST(TRVDataStream, GrowthThatCannotAllocateFailsTheWrite)
{
    // Static storage lets the lambdas below use these without a capture, which they need to
    // convert to plain function pointers. It also means that both are built before allocations
    // start to fail.
    static const std::vector<uint8_t> kBig(1 << 16, 0x5A);
    static const TRVString kText(std::string(kBig.size(), 'x').c_str());
    struct Case {
        const char* name;
        void (*write)(TRVDataStream&);
    } const kCases[] = {
        {"bytes", [](TRVDataStream& ds) { ds.Write8(kBig.data(), kBig.size()); }},
        {"words", [](TRVDataStream& ds) {
             for (size_t i = 0; i < kBig.size() / 4; ++i)
                 ds.Write32(0x01020304u);
         }},
        {"string", [](TRVDataStream& ds) { ds << kText; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        // These four bytes are written while memory is still available; they are the content that
        // has to survive the failed growth.
        ds << uint32_t(7);
        ASSERT_TRUE(ds.IsOk());
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { c.write(ds); });
        EXPECT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_FALSE(ds.IsOk());
        TRVStreamBuffer* b = out.GetOutputStreamBuffer();
        // Only bounds are checked, because small writes may still fit into spare capacity before
        // growth is needed.
        ASSERT_GE(b->GetBufferSize(), 4u);
        EXPECT_EQ(b->GetBufferStart()[0], 7);
        EXPECT_LT(b->GetBufferSize(), kBig.size());
        // Once bad, later writes write nothing even with memory to spare.
        const size_t nSize = b->GetBufferSize();
        ds << uint32_t(8);
        EXPECT_EQ(out.GetOutputStreamBuffer()->GetBufferSize(), nSize);
    }
    TRVString s("keep");
    bool bAllocated = true;
    // A megabyte is more than the short string has room for, so reserve must allocate; Alloc has
    // to turn the exception into false.
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { bAllocated = s.Alloc(1 << 20); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_FALSE(bAllocated);
    EXPECT_STREQ(s.c_str(), "keep");
}

// The bytes a growing stream hands out stay readable, as they were, until
// the stream goes, however much is written after them: a caller that sends
// an earlier blob after writing a later one reads no freed memory.
TEST(TRVDataStream, BytesHandedOutOutliveLaterWrites)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    // Start and size are copied out because GetOutputStreamBuffer returns the same view object
    // each time, and the next call overwrites it.
    std::vector<std::pair<const uint8_t*, size_t>> handed;
    // 4096 words make 16384 bytes, enough to outgrow the block many times, so many of the recorded
    // pointers refer to blocks that are no longer current.
    for (uint32_t i = 0; i < 4096; ++i) {
        ds << i;
        TRVStreamBuffer* b = out.GetOutputStreamBuffer();
        handed.emplace_back(b->GetBufferStart(), b->GetBufferSize());
    }
    ASSERT_TRUE(ds.IsOk());
    // Each check walks the view from its start, so a sample of every 97th keeps the work small.
    // View 97 must hold 4 * 98 = 392 bytes.
    for (size_t i = 0; i < handed.size(); i += 97) {
        SCOPED_TRACE(i);
        ASSERT_EQ(handed[i].second, 4 * (i + 1));
        const uint8_t* p = handed[i].first;
        // The bytes are put together in little-endian order, the stream's default, and word k must
        // equal k.
        for (size_t k = 0; k <= i; ++k)
            ASSERT_EQ(uint32_t(p[4 * k]) | uint32_t(p[4 * k + 1]) << 8 | uint32_t(p[4 * k + 2]) << 16 |
                          uint32_t(p[4 * k + 3]) << 24,
                      uint32_t(k));
    }
}

TEST(TRVPtrArr, KeepsOrder)
{
    int a, b, c;
    TRVPtrArr arr;
    arr.Add(&a, 1);
    arr.Add(&c, 1);
    // Index 1 lies between the two stored pointers, so the order becomes a, b, c.
    arr.Insert(&b, 1);
    ASSERT_EQ(arr.GetCount(), 3u);
    EXPECT_EQ(arr[1], &b);
    EXPECT_TRUE(arr.Remove(&b));
    EXPECT_FALSE(arr.Remove(&b));
    EXPECT_EQ(arr.Item(1), &c);
    EXPECT_EQ(arr.Item(5), nullptr);
    // Two items are left; a count of 10 removes both and stops at the end.
    arr.RemoveAt(0, 10);
    EXPECT_EQ(arr.Count(), 0u);
}

TEST(TRVMutex, TimedLockWaitsForTheHolder)
{
    TRVMutex m(nullptr);
    ASSERT_TRUE(m.Lock(TRV_INFINITE));
    // Starts as true so that only a failed Lock in the thread can make it false.
    bool got = true;
    std::thread t([&] { got = m.Lock(20); });
    // Joining before UnLock keeps the mutex held for the whole timed wait, and makes it valid to
    // read got here without further locking.
    t.join();
    EXPECT_FALSE(got);
    m.UnLock();
    std::thread t2([&] {
        got = m.Lock(TRV_INFINITE);
        m.UnLock();
    });
    t2.join();
    EXPECT_TRUE(got);
}

TEST(TRVModule, LoadsFindsAndUnloads)
{
    TRVModule mod;
    // Asking for a symbol before anything is loaded must give null, the same answer as for a
    // missing name further down.
    EXPECT_EQ(mod.GetSymbol("TrvProbeAnswer"), nullptr);
    EXPECT_FALSE(mod.Load("no-such-module.so"));
    // The loader's own words, naming the library.
    EXPECT_NE(mod.GetLoadError().find("no-such-module.so"), std::string::npos) << mod.GetLoadError();
    EXPECT_FALSE(mod.Load(nullptr));
    EXPECT_FALSE(mod.GetLoadError().empty());
    ASSERT_TRUE(mod.Load(TRV_TEST_MODULE));
    // The error from the failed loads above must not survive a successful one.
    EXPECT_EQ(mod.GetLoadError(), "");
    auto fn = reinterpret_cast<int (*)()>(mod.GetSymbol("TrvProbeAnswer"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(mod.GetSymbol("Missing"), nullptr);
    mod.Unload();
    EXPECT_FALSE(mod.IsLoaded());
    // RTLD_NOLOAD returns a handle only when the library is already resident, so null shows that
    // Unload gave up the last reference.
    EXPECT_EQ(dlopen(TRV_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

namespace {

// Counts its calls and stops itself during call number m_nStopAt, which exercises Stop from inside
// Notify. A one-shot timer gets only one call and never reaches the default of 3, so its ending is
// due to the one-shot mode alone.
class CountingTimer : public TRVTimer {
public:
    int m_nCalls = 0;
    int m_nStopAt = 3;
    void Notify() override
    {
        if (++m_nCalls == m_nStopAt)
            Stop();
    }
};

gboolean QuitLoop(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

// A timer stopped inside its own Notify is not called again.
TEST(TRVTimer, StopsInsideNotify)
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    CountingTimer periodic;
    CountingTimer once;
    EXPECT_FALSE(periodic.Start(0));
    ASSERT_TRUE(periodic.Start(5));
    ASSERT_TRUE(once.Start(5, 1));
    // Three calls at 5 ms need about 15 ms; the remaining time up to 150 ms would let further
    // calls show up if the stop had no effect.
    g_timeout_add(150, QuitLoop, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    EXPECT_EQ(periodic.m_nCalls, 3);
    EXPECT_FALSE(periodic.IsRunning());
    EXPECT_EQ(once.m_nCalls, 1);
    EXPECT_FALSE(once.IsRunning());
}

namespace {

// State shared between the test and AnswerDialog, which holds only its address, so it must outlive
// the timeout source. dialog stays null until the chooser is first seen and then identifies that
// one window.
struct DialogScript {
    std::string path;
    bool accept;
    void* dialog = nullptr;
};

// Answers the file chooser until it is gone: the chooser loads its folder
// in the background and holds back an accept until the file is selected.
gboolean AnswerDialog(gpointer data)
{
    DialogScript* script = static_cast<DialogScript*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w; w = w->next) {
        // Once a chooser has been picked, only that one matches. The stored pointer is compared
        // and not followed, since its window may be gone by now.
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && (!script->dialog || script->dialog == w->data))
            found = GTK_WIDGET(w->data);
    }
    // Frees the list cells only; the windows in it are not owned by the caller.
    g_list_free(windows);
    // No match means two things: before the first sighting the dialog has yet to appear and
    // polling goes on, afterwards it has closed and the source ends.
    if (!found)
        return script->dialog ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    // The first sighting only selects the file. The response waits for a later tick, which gives
    // the chooser's loading a chance to run in between.
    if (!script->dialog) {
        script->dialog = found;
        if (script->accept)
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(found), script->path.c_str());
        return G_SOURCE_CONTINUE;
    }
    // Sent again on each tick until the window disappears, because a single accept may come too
    // early.
    gtk_dialog_response(GTK_DIALOG(found), script->accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    return G_SOURCE_CONTINUE;
}

}  // namespace

TEST(TRVFileDLG, ConfirmedAndCancelledUnderXvfb)
{
#if defined(__SANITIZE_THREAD__)
    // GTK's file chooser runs GIO worker threads whose locks live in
    // uninstrumented GLib: ThreadSanitizer cannot follow them.
    GTEST_SKIP() << "GTK's own threads are not instrumented";
#endif
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 640, 480, 0));
    // GTK reads DISPLAY when it is initialised, so the variable has to be set before
    // gtk_init_check.
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    int argc = 0;
    ASSERT_TRUE(gtk_init_check(&argc, nullptr));
    // A folder of its own: the chooser lists the whole starting folder.
    std::string tmpl = testing::TempDir() + "trvdlgXXXXXX";
    // mkdtemp replaces the trailing X characters in place, so the string holds the real folder
    // name afterwards.
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    std::string dir = tmpl;
    std::string file = dir + "/pick.qmv";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);

    DialogScript yes{file, true};
    // Armed before ShowModal, so that the chooser can be answered while that call has control.
    g_timeout_add(20, AnswerDialog, &yes);
    TRVFileDLG open(nullptr, TRV_FILEDLG_OPEN, "*.qmv|All files(*.*)", "Open file", dir.c_str(), "");
    EXPECT_EQ(open.ShowModal(), TRV_ID_OK);
    TRVString got;
    open.GetFullPath(got);
    EXPECT_STREQ(got.c_str(), file.c_str());

    DialogScript no{"", false};
    g_timeout_add(20, AnswerDialog, &no);
    TRVFileDLG save(nullptr, TRV_FILEDLG_SAVE, "*.qmv", "Save", dir.c_str(), "out.qmv");
    EXPECT_EQ(save.ShowModal(), TRV_ID_CANCEL);
    save.GetFullPath(got);
    // got still held the path from the first dialog, so an empty result shows that GetFullPath
    // clears its target after a cancel.
    EXPECT_TRUE(got.IsEmpty());
    // rmdir removes only an empty folder, so the file goes first.
    remove(file.c_str());
    rmdir(dir.c_str());
}
