// appshare_meeting_play: plays the sharing of a meeting that
// appshare_meeting_writer wrote (its PARTS folder) through the shipped
// librvnascli.so as the framework and the playback engine drive it, on the
// display of $DISPLAY (the module draws for that display's depth).
//
//   appshare_meeting_play MODULE RVNARM PARTS OUTDIR [--skip T]... [--jump T]... [--at T]... [--text SCENE]
//                         [--fast]
//
// The module gets the session activity and the sharing index, and is told
// to play each session from its start; each data request it makes is
// answered with the recorded records of the ranges it names (up to the
// request's end time, as the engine plays them), read by the
// shipped conference reader (RVNARM) from their send-data PDUs into the
// engine's PDUs 1004 and 1007, in file order. When the records of a group
// of the scene have all been handed over, the main loop runs for 600 ms
// (the pointer's timer) and the last frame is written as OUTDIR/NAME.ppm.
// Each --at T writes the frame of the play-through once the records up to T
// have been handed over as OUTDIR/atT.ppm ({"at", "frames", "width",
// "height"}). Each --skip T then skips to T, as the player does, writes the
// frame once the records up to T have been handed over as OUTDIR/skipT.ppm
// (a JSON line as for --at, "skip", with "ms" from the skip command to the
// first frame after those records), and the groups from T on as
// OUTDIR/skipT-NAME.ppm. Each --jump T, after them, skips to T in the same
// way and writes OUTDIR/skipT.ppm, but plays no further. --text draws each
// text order of the scene with Xlib in the font the viewer matches, black
// on white, and writes OUTDIR/text-I.pgm (its box as a JSON line {"text",
// "x", "y"}); with PARTS "-" that is all it does. --fast hands the records over as fast as
// they are read (the main loop runs every 64 records) and reports the peak
// memory 10 minutes into the first session and at the end
// ({"peak_rss_kb"}).
// Prints a JSON line per group ({"group", "frames", "width", "height"}),
// per request ({"request", "entries"}) and per problem text the module tells
// the framework ({"problem"}). Exit 0 when every session played,
// 1 on bad arguments or files, 2 when the module could not be loaded or
// bound.
#include "appshare/viewer/tests/AsRvn2Fixtures.h"
// clang-format off
#include "appshare/viewer/RgbDump.h"
#include "appshare/common/XFont.h"
#include "appshare/viewer/tests/AsScenePictures.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "player/framework/rvn_pfw_interface.h"
#include "t120/RvnArm.h"
// clang-format on

#include <dlfcn.h>
#include <gdk/gdk.h>
#include <glib.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"

namespace {

using namespace appshare::test;

constexpr uint32_t kSid = 4;
constexpr uint32_t kFileId = 4;
constexpr uint32_t kRecordHead = 10;
// What the pointer's timer needs to draw, on a loaded machine.
constexpr int kSettleMs = 600;
// --fast reports the peak memory this far into the first session too.
constexpr uint32_t kRssAfterMs = 600000;

long PeakRssKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Frame {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    uint32_t count = 0;
};
Frame g_frame;

void OnNotice(uint32_t code, uintptr_t param, void*)
{
    if (code != RVN_CC_NOTIFY_RGB || !param)
        return;
    const auto* f = reinterpret_cast<const appshare::OUTPUTRGB*>(param);
    if (!f->buffer || f->depth != 24 || f->stride % 3)
        return;
    g_frame.width = int(f->stride / 3);
    g_frame.height = int(f->height);
    // The frame's pixels are blue, green, red.
    g_frame.rgb.resize(size_t(f->stride) * f->height);
    for (size_t i = 0; i + 2 < g_frame.rgb.size(); i += 3) {
        g_frame.rgb[i] = f->buffer[i + 2];
        g_frame.rgb[i + 1] = f->buffer[i + 1];
        g_frame.rgb[i + 2] = f->buffer[i];
    }
    ++g_frame.count;
}

bool ReadFile(const std::string& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WritePpm(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", g_frame.width, g_frame.height);
    const bool ok = fwrite(g_frame.rgb.data(), 1, g_frame.rgb.size(), f) == g_frame.rgb.size();
    return fclose(f) == 0 && ok;
}

void RunFor(int ms)
{
    const gint64 until = g_get_monotonic_time() + gint64(ms) * 1000;
    while (g_get_monotonic_time() < until)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
}

uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

Bytes AspPdu(const Bytes& data, const Bytes& opt)
{
    CPSESendASPPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRawInfo(kSid, 0, 0);
    pdu.SetDataInfo(data.data(), uint32_t(data.size()));
    pdu.SetOptData(opt.data(), uint32_t(opt.size()));
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    pdu.SerializeTo(ds);
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return Bytes(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

// The engine's reader of the recorded records: their send-data PDUs become
// the engine's PDUs for the module, as the engine makes them.
struct Reader : IRVNARMSink {
    std::vector<std::pair<uint32_t, Bytes>> pdus;
    void on_session_data_indication(GCC_Session_Key*, uint32_t, uint32_t, uint8_t, uint16_t, uint8_t* data,
                                    uint32_t length) override
    {
        pdus.push_back({1004, RawPdu(kSid, Bytes(data, data + length))});
    }
    void on_session_data_ex_indication(GCC_Session_Key*, uint32_t, uint32_t, uint8_t, uint16_t, uint8_t* data,
                                       uint32_t length, uint8_t* opt, uint32_t optLength) override
    {
        pdus.push_back({1007, AspPdu(Bytes(data, data + length), Bytes(opt, opt + optLength))});
    }
    void on_conference_created(uint32_t, const char*, const char*, const char*, uint8_t, uint32_t, uint32_t,
                               const char*) override
    {
    }
    void on_conference_lock_changed(uint8_t) override {}
    void on_conference_parameter_changed(uint16_t, GCC_Resource_Update_Record**) override {}
    void on_conference_roster_changed(uint16_t, uint16_t, uint16_t, uint16_t, GCC_Node_Record**) override {}
    void on_conference_host_changed(uint32_t) override {}
    void on_conference_presentor_changed(uint32_t) override {}
    void on_conference_message_indication(uint32_t, uint32_t, uint8_t*, uint32_t) override {}
    void on_session_created(GCC_Session_Key*, uint16_t, GCC_Resource**, uint32_t) override {}
    void on_session_closed(GCC_Session_Key*, uint16_t) override {}
    void on_session_parameter_changed(GCC_Session_Key*, uint16_t, GCC_Resource_Update_Record**) override {}
    void on_session_roster_changed(GCC_Session_Key*, uint16_t, uint16_t, uint16_t, uint16_t,
                                   GCC_APE_Record**) override
    {
    }
    void on_cache_upload(uint32_t, uint32_t, uint8_t*, uint32_t) override {}
    void on_cc_cache_indication(GCC_Session_Key*, uint32_t, uint32_t, uint32_t, tagCacheAction, uint8_t*,
                                uint32_t) override
    {
    }
};

// The framework's notice sink: prints each problem text the module tells as
// a JSON line {"problem"}.
struct ProblemSink : IRVNPlayCCSink {
    RVNBOOL NotifyInfo(uint32_t dwNum, const tagCCNotifyInfo* lpInfo) override
    {
        for (uint32_t i = 0; lpInfo && i < dwNum; ++i) {
            if (lpInfo[i].dwInfoType != RVN_CC_PFW_INFO_PROBLEM || !lpInfo[i].lpByte)
                continue;
            std::string text;
            for (uint32_t k = 0; k < lpInfo[i].dwInfoSize; ++k) {
                const char c = char(lpInfo[i].lpByte[k]);
                if (c == '"' || c == '\\')
                    text += '\\';
                text += c;
            }
            printf("{\"problem\": \"%s\"}\n", text.c_str());
        }
        return 1;
    }
};

// The viewer's 256-colour palette (the X base's table).
const uint32_t* const kPalette = g_Palette256;

struct Group {
    std::string name;
    uint32_t t, offset;
};

// Xlib's drawing of each text order of the scene in the font the viewer
// matches, black on white, as a grey picture of its box.
bool DrawTexts(Display* dpy, const std::string& scene, const std::string& outDir)
{
    std::ifstream in(scene);
    std::string line;
    int n = 0;
    appshare::XAsFontCache cache{};
    cache.nMaxItem = 32;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string t, op, face;
        int x = 0, y = 0, height = 0;
        if (!(words >> t >> op) || op != "text" || !(words >> x >> y >> height >> face))
            continue;
        std::string text;
        std::getline(words, text);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        std::vector<uint8_t> fontBytes(sizeof(appshare::tagTSFontAttribute) + (face.size() + 1) * 2, 0);
        auto* font = reinterpret_cast<appshare::tagTSFontAttribute*>(fontBytes.data());
        font->height = int16_t(-height);
        font->weight = 400;
        for (size_t i = 0; i < face.size(); ++i)
            font->faceName()[i] = uint16_t(uint8_t(face[i]));
        XFontStruct* xf = appshare::XMatchFont(dpy, appshare::kSceneTextFlags, font, &cache);
        if (!xf)
            return false;
        std::vector<XChar2b> chars;
        for (unsigned char c : text)
            chars.push_back(XChar2b{0, c});
        const int w = XTextWidth16(xf, chars.data(), int(chars.size())) + 2;
        const int h = xf->ascent + xf->descent;
        const int scr = DefaultScreen(dpy);
        const Pixmap px = XCreatePixmap(dpy, RootWindow(dpy, scr), unsigned(w), unsigned(h),
                                        unsigned(DefaultDepth(dpy, scr)));
        GC gc = XCreateGC(dpy, px, 0, nullptr);
        XSetForeground(dpy, gc, WhitePixel(dpy, scr));
        XFillRectangle(dpy, px, gc, 0, 0, unsigned(w), unsigned(h));
        XSetForeground(dpy, gc, BlackPixel(dpy, scr));
        XSetFont(dpy, gc, xf->fid);
        XDrawString16(dpy, px, gc, 0, xf->ascent, chars.data(), int(chars.size()));
        XImage* img = XGetImage(dpy, px, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        const std::string path = outDir + "/text-" + std::to_string(n) + ".pgm";
        FILE* f = img ? fopen(path.c_str(), "wb") : nullptr;
        if (f) {
            fprintf(f, "P5\n%d %d\n255\n", w, h);
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx)
                    fputc(XGetPixel(img, xx, yy) == BlackPixel(dpy, scr) ? 0 : 255, f);
            fclose(f);
        }
        if (img)
            XDestroyImage(img);
        XFreeGC(dpy, gc);
        XFreePixmap(dpy, px);
        if (!f)
            return false;
        printf("{\"text\": %d, \"x\": %d, \"y\": %d}\n", n, x, y);
        ++n;
    }
    appshare::XFreeFontCache(dpy, &cache);
    return true;
}

}  // namespace

static const char kUsage[] =
    "usage: appshare_meeting_play MODULE RVNARM PARTS OUTDIR [--skip T]... [--jump T]... [--at T]...\n"
    "                            [--text SCENE] [--fast]\n";

static const char* const kOptions[] = {"--skip", "--jump", "--at", "--text", "--fast", nullptr};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    if (argc < 5) {
        fputs(kUsage, stderr);
        return 1;
    }
    const std::string parts = argv[3], outDir = argv[4];
    std::vector<uint32_t> skips, jumps, ats;
    std::string textScene;
    bool fast = false;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast") == 0)
            fast = true;
        else if (i + 1 < argc && std::strcmp(argv[i], "--skip") == 0)
            skips.push_back(uint32_t(strtoul(argv[++i], nullptr, 10)));
        else if (i + 1 < argc && std::strcmp(argv[i], "--jump") == 0)
            jumps.push_back(uint32_t(strtoul(argv[++i], nullptr, 10)));
        else if (i + 1 < argc && std::strcmp(argv[i], "--at") == 0)
            ats.push_back(uint32_t(strtoul(argv[++i], nullptr, 10)));
        else if (i + 1 < argc && std::strcmp(argv[i], "--text") == 0)
            textScene = argv[++i];
    }
    std::sort(ats.begin(), ats.end());
    Bytes index, data;
    if (parts == "-") {
        // The texts alone.
        Display* dpy = gdk_init_check(nullptr, nullptr) ? XOpenDisplay(nullptr) : nullptr;
        const bool drawn = dpy && DrawTexts(dpy, textScene, outDir);
        if (dpy)
            XCloseDisplay(dpy);
        return drawn ? 0 : 2;
    }
    if (!ReadFile(parts + "/index.bin", index) || !ReadFile(parts + "/data.bin", data)) {
        fprintf(stderr, "appshare_meeting_play: cannot read %s\n", parts.c_str());
        return 1;
    }
    std::vector<std::pair<uint32_t, uint32_t>> sessions;
    std::vector<Group> groups;
    {
        std::ifstream s(parts + "/sessions.txt"), g(parts + "/groups.txt");
        uint32_t a, b;
        while (s >> a >> b)
            sessions.push_back({a, b});
        Group gr;
        while (g >> gr.name >> gr.t >> gr.offset)
            groups.push_back(gr);
    }
    if (sessions.empty()) {
        fprintf(stderr, "appshare_meeting_play: no sessions in %s\n", parts.c_str());
        return 1;
    }
    if (!gdk_init_check(nullptr, nullptr)) {
        fprintf(stderr, "appshare_meeting_play: no display\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!textScene.empty() && (!dpy || !DrawTexts(dpy, textScene, outDir))) {
        fprintf(stderr, "appshare_meeting_play: cannot draw the texts of %s\n", textScene.c_str());
        return 2;
    }

    void* arm = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    auto create = arm ? reinterpret_cast<int32_t (*)(IRVNARM**)>(dlsym(arm, "CreateRVNARMInst")) : nullptr;
    IRVNARM* reader = nullptr;
    Reader readerSink;
    if (!create || create(&reader) != 0 || !reader || reader->Init(&readerSink) != 0) {
        fprintf(stderr, "appshare_meeting_play: no conference reader: %s\n", arm ? "" : dlerror());
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "appshare_meeting_play: %s\n", dlerror());
        return 2;
    }
    auto fnNew = reinterpret_cast<void* (*)(uintptr_t, uintptr_t)>(dlsym(lib, "RVNNewInstance"));
    auto fnContainer = reinterpret_cast<void (*)(void*, void (*)(uint32_t, uintptr_t, void*), void*)>(
        dlsym(lib, "RVNOnSetContainer"));
    auto fnInit = reinterpret_cast<uint32_t (*)(uint32_t, void*, IRVNCCPSECtl*, IRVNPlayCCSink*, IRVNCCPSESink**,
                                                IRVNPlayCCCtl**)>(dlsym(lib, "RVNInitCCInterface"));
    auto fnDelete = reinterpret_cast<void (*)(void*)>(dlsym(lib, "RVNDeleteInstance"));
    if (!fnNew || !fnContainer || !fnInit || !fnDelete) {
        fprintf(stderr, "appshare_meeting_play: entry points missing\n");
        return 2;
    }
    void* h = fnNew(0, 0);
    FakeEngine engine;
    ProblemSink problems;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    if (!h || (fnContainer(h, &OnNotice, nullptr), fnInit(kSid, h, &engine, &problems, &sink, &ctl)) != 0 || !sink ||
        !ctl) {
        fprintf(stderr, "appshare_meeting_play: the module could not be bound\n");
        return 2;
    }
    auto deliver = [&](uint32_t ctlCmd, uint32_t type, const Bytes& b) {
        sink->OnDataIndication(kSid, ctlCmd, type, uint32_t(b.size()), const_cast<uint8_t*>(b.data()));
    };
    deliver(0, 1008, SessionActivityPdu(kSid, sessions));
    deliver(0, 1001, InitPdu(kSid, kFileId, index));

    // Hands the records of the last request's ranges over in file order,
    // writing the frame after each group that ends among them.
    uint32_t requestId = 0;
    uint64_t records = 0;
    bool rssTaken = false;
    // The frame at a time the play reached (a skip's time, an --at time):
    // written once the records up to that time have been handed over.
    // A skip's shot also tells how long it took from the skip command to
    // the first frame after the records up to its time ("ms").
    struct Shot {
        uint32_t t;
        std::string name, kind;
        gint64 since = 0;
    };
    auto writeShot = [&](const Shot& shot) {
        const uint32_t frames = g_frame.count;
        const gint64 until = g_get_monotonic_time() + gint64(kSettleMs) * 1000;
        while (g_frame.count == frames && g_get_monotonic_time() < until)
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(1000);
        const gint64 drawn = g_get_monotonic_time();
        RunFor(int((until - drawn) / 1000));
        printf("{\"%s\": %u, \"frames\": %u, \"width\": %d, \"height\": %d, \"ms\": %lld}\n", shot.kind.c_str(),
               shot.t, g_frame.count, g_frame.width, g_frame.height,
               static_cast<long long>(shot.since ? (drawn - shot.since) / 1000 : 0));
        return WritePpm(outDir + "/" + shot.name + ".ppm");
    };
    // shots: in time order. Without bPlayOn the play ends with the last
    // shot (the request still reaches to end, as the engine's does).
    auto play = [&](uint32_t start, uint32_t end, const std::string& prefix, std::vector<Shot> shots,
                    bool bPlayOn = true) {
        size_t nShot = 0;
        const size_t before = engine.requests.size();
        sink->NotifyRequestData(++requestId, kSid, start, end, 0);
        if (engine.requests.size() == before)
            return false;
        const Request& r = engine.requests.back();
        std::string entries;
        for (const tagReqFileInfo& f : r.files)
            entries += std::string(entries.empty() ? "" : ", ") + "[" + std::to_string(f.dwFileId) + ", " +
                       std::to_string(f.dwOffset) + ", " + std::to_string(f.dwLength) + "]";
        printf("{\"request\": %u, \"start\": %u, \"end\": %u, \"entries\": [%s]}\n", requestId, start, end,
               entries.c_str());
        for (const tagReqFileInfo& f : r.files) {
            if (f.dwFileId != kFileId)
                continue;
            const uint64_t stop = f.dwLength ? std::min<uint64_t>(uint64_t(f.dwOffset) + f.dwLength, data.size())
                                             : data.size();
            for (uint64_t at = f.dwOffset; at + kRecordHead <= stop;) {
                const uint32_t len = Get32(data, size_t(at));
                // The engine hands over what the range's time holds: an
                // open-ended range ends with the request.
                if (at + kRecordHead + len > data.size() || Get32(data, size_t(at) + 4) > end)
                    break;
                for (; nShot < shots.size() && Get32(data, size_t(at) + 4) > shots[nShot].t; ++nShot)
                    if (!writeShot(shots[nShot]))
                        return false;
                if (!bPlayOn && nShot == shots.size()) {
                    fflush(stdout);
                    return true;
                }
                GCC_Session_Key key{};
                key.application_protocol_type = kSid;
                readerSink.pdus.clear();
                reader->HandleSessionData(key, data.data() + at + kRecordHead, len);
                for (const auto& p : readerSink.pdus)
                    deliver(2003, p.first, p.second);
                ++records;
                if (!fast) {
                    RunFor(2);
                } else if (records % 64 == 0) {
                    while (g_main_context_iteration(nullptr, FALSE)) {
                    }
                }
                const uint32_t stamp = Get32(data, size_t(at) + 4);
                if (fast && !rssTaken && stamp >= start + kRssAfterMs) {
                    rssTaken = true;
                    printf("{\"peak_rss_kb\": %ld, \"at\": %u}\n", PeakRssKb(), stamp);
                }
                at += kRecordHead + len;
                for (const Group& g : groups) {
                    if (g.offset != at || g.t < start || g.t > end)
                        continue;
                    RunFor(kSettleMs);
                    if (!WritePpm(outDir + "/" + prefix + g.name + ".ppm"))
                        return false;
                    printf("{\"group\": \"%s%s\", \"frames\": %u, \"width\": %d, \"height\": %d}\n", prefix.c_str(),
                           g.name.c_str(), g_frame.count, g_frame.width, g_frame.height);
                }
            }
        }
        for (; nShot < shots.size(); ++nShot)
            if (!writeShot(shots[nShot]))
                return false;
        fflush(stdout);
        return true;
    };
    bool ok = true;
    for (const auto& s : sessions) {
        ctl->HandlePlayCmd(1, s.first);
        std::vector<Shot> shots;
        for (uint32_t t : ats)
            if (t >= s.first && t <= s.second)
                shots.push_back({t, "at" + std::to_string(t), "at"});
        ok = play(s.first, s.second, "", shots) && ok;
    }
    if (fast)
        printf("{\"records\": %llu, \"peak_rss_kb\": %ld}\n", static_cast<unsigned long long>(records), PeakRssKb());
    for (size_t i = 0; i < skips.size() + jumps.size(); ++i) {
        const bool bJump = i >= skips.size();
        const uint32_t t = bJump ? jumps[i - skips.size()] : skips[i];
        for (const auto& s : sessions) {
            if (t < s.first || t > s.second)
                continue;
            const gint64 since = g_get_monotonic_time();
            ctl->HandlePlayCmd(5, t);
            ok = play(t, s.second, "skip" + std::to_string(t) + "-", {{t, "skip" + std::to_string(t), "skip", since}},
                      !bJump) &&
                 ok;
        }
    }
    // At depth 8, what each colour of the viewer's palette shows as: the
    // colour map's cell the server gives it (the viewer allocated the same
    // colours; cells are shared), "-" for a colour that got none.
    if (dpy && DefaultDepth(dpy, DefaultScreen(dpy)) == 8) {
        FILE* f = fopen((outDir + "/palette8.txt").c_str(), "w");
        const Colormap cmap = DefaultColormap(dpy, DefaultScreen(dpy));
        for (int i = 0; f && i < 256; ++i) {
            const uint32_t rgb = kPalette[i];
            XColor c{};
            c.red = static_cast<unsigned short>(((rgb >> 16) & 255) << 8);
            c.green = static_cast<unsigned short>(((rgb >> 8) & 255) << 8);
            c.blue = static_cast<unsigned short>((rgb & 255) << 8);
            c.flags = DoRed | DoGreen | DoBlue;
            if (XAllocColor(dpy, cmap, &c) && XQueryColor(dpy, cmap, &c))
                fprintf(f, "%d %d %d\n", c.red >> 8, c.green >> 8, c.blue >> 8);
            else
                fprintf(f, "-\n");
        }
        if (f)
            fclose(f);
    }
    fnDelete(h);
    if (auto destroy = reinterpret_cast<void (*)(IRVNARM*)>(dlsym(arm, "DeleteRVNARMInst")))
        destroy(reader);
    if (dpy)
        XCloseDisplay(dpy);
    return ok ? 0 : 1;
}
