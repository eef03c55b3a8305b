// appshare_meeting_writer: a recorded meeting with application sharing, as
// the player opens it: the conference file, the sharing index and the
// sharing data file in a saved-recording container. The sharing data is
// what the host engine's own senders write for a scripted scene, each block
// the host sends (the extended buffer cut into runs at its option records)
// one recorded package, the package's send-data PDU encoded with the T.120
// library: classic sessions as plain send data with a key frame (event 16)
// wherever the scene asks for one, key-frame sessions as extended send data
// with the run's option record as option data, indexed by the option
// records (19 key frames, 20 data, 23 cache bitmaps).
//
// usage: appshare_meeting_writer SCENE OUT.svk [PARTS] [--packages DIR]
//        appshare_meeting_writer --hour WIDTH HEIGHT OUT.svk [PARTS] [--packages DIR]
// SCENE is a scene file (appshare_scene.py writes and explains them);
// --hour writes a one-hour key-frame session of the given desktop for the
// benchmarks (a line typed a second, the pointer moving, a window moved a
// minute, key frames every two minutes). PARTS, a folder, also gets the
// sharing index (index.bin), data file (data.bin, the 72-byte header
// included, as its offsets count), the sessions (sessions.txt: start and
// end) and the groups of the scene (groups.txt: name, time, the data
// offset where the group's records end). --packages writes each session's
// packages into DIR as seeds of the package fuzz target.
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsGlobalCtrl.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "appshare/viewer/tests/AsScenePictures.h"
#include "player/engine/tests/PseMeetingWriter.h"
#include "t120/McsDomain.h"
#include "t120/McsSendData.h"
#include "tools/converter/sample/RecordingWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "common/HelperCommandLine.h"

namespace {

using namespace appshare;
using appshare_test::SentBlock;
using pse_meeting::Bytes;

constexpr uint16_t kSharingSession = 4;
constexpr uint16_t kRecordSession = 50;
// Event types of the sharing index.
constexpr uint32_t kEventKeyFrame = 16;
constexpr uint32_t kEventAspKeyFrame = 19;
constexpr uint32_t kEventAspData = 20;
constexpr uint32_t kEventAspCache = 23;
// Bodies above this size go gzip-compressed, as the attachment client
// sends them.
constexpr size_t kPlainPackage = 204800;
// The recording's data file starts behind its header.
constexpr uint32_t kFileHeader = 72;

struct Op {
    uint32_t t = 0;
    std::string name;
    std::vector<std::string> args;
    int Int(size_t i) const { return i < args.size() ? int(strtol(args[i].c_str(), nullptr, 0)) : 0; }
    TSColor Color(size_t i) const
    {
        const unsigned long v = i < args.size() ? strtoul(args[i].c_str(), nullptr, 16) : 0;
        return TSColor{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    }
    TSColorRGB Rgb(size_t i) const
    {
        const TSColor c = Color(i);
        return TSColorRGB{c.c1, c.c2, c.c3};
    }
};

struct Session {
    bool keyFrames = false;
    uint32_t start = 0, end = 0;
};

struct Scene {
    std::string folder;
    uint32_t end = 60000;
    std::vector<Session> sessions;
    std::vector<Op> ops;
};

bool ReadScene(const char* path, Scene& scene)
{
    std::ifstream in(path);
    if (!in)
        return false;
    const std::string p(path);
    scene.folder = p.find('/') == std::string::npos ? "." : p.substr(0, p.rfind('/'));
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        std::istringstream words(hash == std::string::npos ? line : line.substr(0, hash));
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "end") {
            words >> scene.end;
        } else if (first == "session") {
            Session s;
            std::string kind;
            words >> kind >> s.start >> s.end;
            s.keyFrames = kind == "keyframe";
            if (!words || (kind != "keyframe" && kind != "classic") || s.end <= s.start)
                return false;
            scene.sessions.push_back(s);
        } else {
            Op op;
            op.t = uint32_t(strtoul(first.c_str(), nullptr, 10));
            if (!(words >> op.name))
                return false;
            std::string a;
            while (words >> a)
                op.args.push_back(a);
            // The text of a text order is the rest of its line, unsplit.
            if (op.name == "text" && op.args.size() > 4) {
                std::string text = op.args[4];
                for (size_t i = 5; i < op.args.size(); ++i)
                    text += " " + op.args[i];
                op.args.resize(4);
                op.args.push_back(text);
            }
            scene.ops.push_back(op);
        }
    }
    return !scene.sessions.empty();
}

Bytes Domain(uint16_t type, MCS_Pdu* body)
{
    MCS_Pdu_Domain pdu;
    pdu.attach_pdu(type, body);
    Bytes out(pdu.calc_encode_buf_size() + 16);
    T120_Byte_Stream s(out.data(), 0, uint32_t(out.size()));
    if (!pdu.encode(s))
        return {};
    out.resize(s.tell());
    return out;
}

uint8_t* Copy(const Bytes& b)
{
    if (b.empty())
        return nullptr;
    auto* p = new uint8_t[b.size()];
    memcpy(p, b.data(), b.size());
    return p;
}

// The package the attachment client sends: version 256 and type, both
// big-endian, the flag word and the body (gzip above 204,800 bytes, the
// flag then its inflated size).
Bytes Package(const std::vector<uint8_t>& body, uint8_t type)
{
    Bytes p{1, 0, 0, type};
    if (body.size() <= kPlainPackage) {
        p.insert(p.end(), {0, 0, 0, 0});
        p.insert(p.end(), body.begin(), body.end());
        return p;
    }
    const uint32_t n = uint32_t(body.size());
    p.insert(p.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    z_stream z{};
    std::vector<uint8_t> out(compressBound(uLong(body.size())) + 64);
    if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(body.data());
    z.avail_in = uInt(body.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return {};
    p.insert(p.end(), out.begin(), out.begin() + long(z.total_out));
    return p;
}

// One send-data PDU of the sharing session as the recorder keeps it: plain
// send data, or extended send data with the option bytes.
// The sender, channel, priority and whole package of a send request.
template <class Request>
void FillSend(Request* p, const Bytes& package)
{
    p->initiator = 101;
    p->channel_id = 1004;
    p->priority = 3;
    p->segmentation = MCS_SEGMENTATION_BEGIN | MCS_SEGMENTATION_END;
    p->whole_data_length = uint32_t(package.size());
    p->user_data.length = uint32_t(package.size());
    p->user_data.data = Copy(package);
}

Bytes SendData(const Bytes& package, const std::vector<uint8_t>& option, bool extended)
{
    if (extended) {
        auto* p = new MCS_Pdu_SDrq_Ex;
        p->session_type = kSharingSession;
        p->session_id = 300 + kSharingSession;
        FillSend(p, package);
        p->whole_opt_data_length = uint32_t(option.size());
        p->opt_data.length = uint32_t(option.size());
        p->opt_data.data = Copy(Bytes(option.begin(), option.end()));
        return Domain(62, p);
    }
    auto* p = new MCS_Pdu_SDrq2;
    p->session_type = kSharingSession;
    p->session_id = 300 + kSharingSession;
    FillSend(p->to_sdrq(), package);
    return Domain(100, p);
}

// A sharing index record: length, data offset, flag, time, payload size,
// event type, an empty table of contents, two parameters, session data.
Bytes IndexRecord(uint32_t offset, uint32_t t, uint32_t event, uint32_t wParam, const Bytes& data)
{
    Le body;
    body.u32(offset).u16(0).u32(t).u32(0).u32(event).u32(0).u32(wParam).u32(0).u32(uint32_t(data.size())).raw(data);
    return Le().u32(uint32_t(body.b.size() + 4)).raw(body.b).b;
}

// The recording being written: the sharing data file and its index, and
// the packages of each session as the package fuzz target takes them (a
// 32-bit length of the package, one of its option data, both).
struct Recording {
    Bytes data;
    Bytes index;
    std::vector<Bytes> packages;
    uint32_t Offset() const { return kFileHeader + uint32_t(data.size()); }

    void Record(const SentBlock& block, uint32_t t, bool keyFrameSession)
    {
        const bool extended = std::strcmp(block.buffer, "ex") == 0;
        const Bytes package = Package(block.data, uint8_t(extended ? 2 : 1));
        if (!packages.empty()) {
            Bytes& run = packages.back();
            for (uint32_t n : {uint32_t(package.size()), uint32_t(block.option.size())})
                run.insert(run.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
            run.insert(run.end(), package.begin(), package.end());
            run.insert(run.end(), block.option.begin(), block.option.end());
        }
        const uint32_t offset = Offset();
        const Bytes pdu = SendData(package, block.option, extended);
        const Bytes record = PseRecord(pdu, t);
        data.insert(data.end(), record.begin(), record.end());
        if (keyFrameSession && extended)
            IndexRun(block.option, offset, t);
    }

    // The index entry of a run named by its option record (PDU id, kind,
    // references, tail).
    void IndexRun(const std::vector<uint8_t>& o, uint32_t offset, uint32_t t)
    {
        if (o.size() < 8)
            return;
        const uint32_t id = TSLoadDWORD(o.data());
        const uint16_t kind = uint16_t(o[4] | o[5] << 8);
        const uint16_t refs = uint16_t(o[6] | o[7] << 8);
        const size_t tail = 8 + size_t(refs) * 6;
        if (o.size() < tail)
            return;
        if (kind == kTSKindKeyFrame) {
            if (o.size() < tail + 2)
                return;
            const uint16_t count = uint16_t(o[tail] | o[tail + 1] << 8);
            if (o.size() < tail + 2 + size_t(count) * 4)
                return;
            const Bytes ids(o.begin() + long(tail), o.begin() + long(tail + 2 + size_t(count) * 4));
            Append(IndexRecord(offset, t, kEventAspKeyFrame, id, ids));
            return;
        }
        Le payload;
        payload.u32(id).u16(refs);
        for (uint16_t i = 0; i < refs; ++i)
            payload.u32(TSLoadDWORD(o.data() + 8 + size_t(i) * 6));
        Append(IndexRecord(offset, t, kind == kTSKindCacheBitmap ? kEventAspCache : kEventAspData, 0, payload.b));
    }
    void KeyFrame(uint32_t t) { Append(IndexRecord(Offset(), t, kEventKeyFrame, 0, {})); }
    // A record of exactly `size` bytes that the reader passes over: extended
    // send data with option bytes alone, no package (nothing is drawn), so
    // that the records after it lie where a test wants them. False when no
    // option length gives that size.
    bool Pad(uint32_t t, uint32_t size)
    {
        for (uint32_t n = size > 64 ? size - 64 : 1; n < size; ++n) {
            const Bytes record = PseRecord(SendData({}, std::vector<uint8_t>(n, 0x5A), true), t);
            if (record.size() > size)
                break;
            if (record.size() == size) {
                data.insert(data.end(), record.begin(), record.end());
                return true;
            }
        }
        return false;
    }
    void Append(const Bytes& b) { index.insert(index.end(), b.begin(), b.end()); }
};

struct Group {
    std::string name;
    uint32_t t;
    uint32_t offset;
};

// Plays the scene's orders through the host engine into the recording.
class Writer {
public:
    Writer(const Scene& scene, Recording& rec) : m_scene(scene), m_rec(rec) {}

    bool Run()
    {
        for (const Session& s : m_scene.sessions) {
            m_session = &s;
            m_rec.packages.emplace_back();
            m_host = std::make_unique<appshare_test::Host>();
            m_drawn.clear();
            TSAPI_ClearCache(&m_host->asce, 0);
            m_host->sent.clear();
            std::vector<const Op*> ops;
            for (const Op& op : m_scene.ops)
                if (op.t >= s.start && op.t < s.end)
                    ops.push_back(&op);
            for (size_t i = 0; i < ops.size(); ++i) {
                // Blocks of one time are one screen update: the first opens
                // it, the last ends it with a key frame, as the host does.
                auto block = [&](size_t k) { return k < ops.size() && ops[k]->name == "block" && ops[k]->t == ops[i]->t; };
                m_firstBlock = !(i > 0 && block(i - 1));
                if (!Do(*ops[i]))
                    return false;
                if (s.keyFrames && ops[i]->name == "block" && !block(i + 1)) {
                    TShareKeyFrameTimer(Asce(), 1);
                    Flush(ops[i]->t);
                }
            }
            m_host.reset();
        }
        return true;
    }
    const std::vector<Group>& Groups() const { return m_groups; }

private:
    tagTsAsce* Asce() { return &m_host->asce; }

    void Flush(uint32_t t)
    {
        HandleFlushTShareBuffer(Asce());
        for (const SentBlock& b : m_host->sent)
            m_rec.Record(b, t, m_session->keyFrames);
        m_host->sent.clear();
    }

    bool Do(const Op& op)
    {
        if (op.name == "group") {
            Flush(op.t);
            m_groups.push_back({op.args.empty() ? "" : op.args[0], op.t, m_rec.Offset()});
            return true;
        }
        if (op.name == "pad") {
            Flush(op.t);
            if (m_rec.Pad(op.t, uint32_t(op.Int(0))))
                return true;
            fprintf(stderr, "appshare_meeting_writer: no pad of %d bytes at %u\n", op.Int(0), op.t);
            return false;
        }
        if (op.name == "keyframe") {
            Flush(op.t);
            if (m_session->keyFrames) {
                TShareKeyFrameTimer(Asce(), 1);
            } else {
                // A classic key frame: the caches emptied on both sides and
                // the picture drawn again from the session's first order.
                m_rec.KeyFrame(op.t);
                TSAPI_ClearCache(Asce(), 0);
                for (const Op& drawn : m_drawn)
                    if (!Draw(drawn))
                        return false;
                if (!m_lastMove.name.empty() && !Draw(m_lastMove))
                    return false;
            }
            Flush(op.t);
            return true;
        }
        if (!Draw(op))
            return false;
        if (op.name != "pointermove")
            m_drawn.push_back(op);
        else
            m_lastMove = op;
        Flush(op.t);
        return true;
    }

    bool Draw(const Op& op)
    {
        static const TSRect16 kAll = {0, 0, 8192, 8192};
        const bool kf = m_session->keyFrames;
        tagTsAsce* a = Asce();
        const std::string& n = op.name;
        if (n == "desktop") {
            TSLocalInfo info{};
            info.sizeDesktop.width = int16_t(op.Int(0));
            info.sizeDesktop.height = int16_t(op.Int(1));
            kf ? TSAPI_NewUpdateLocalInfo(a, &info) : TSAPI_UpdateLocalInfo(a, &info);
        } else if (n == "fill") {
            if (kf) {
                TSBrush brush{};
                brush.color = op.Rgb(4);
                TSAPI_NewPatternBlt(a, 0, 0, int16_t(op.Int(0)), int16_t(op.Int(1)), int16_t(op.Int(2)),
                                    int16_t(op.Int(3)), 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0, nullptr,
                                    nullptr, 1, &kAll, 0);
            } else {
                TSAPI_OpaqueRectangle(a, 0, 0, int16_t(op.Int(0)), int16_t(op.Int(1)), int16_t(op.Int(2)),
                                      int16_t(op.Int(3)), op.Color(4), 1, &kAll);
            }
        } else if (n == "pattern" || n == "hatch") {
            TSBrush brush{};
            const bool hatch = n == "hatch";
            brush.style = hatch ? 2 : 0;
            brush.hatch = hatch ? uint8_t(op.Int(4)) : 0;
            brush.color = op.Rgb(hatch ? 5 : 4);
            const TSColor bg = hatch ? op.Color(6) : TSColor{0, 0, 0};
            auto send = kf ? TSAPI_NewPatternBlt : TSAPI_PatternBlt;
            send(a, 0, 0, int16_t(op.Int(0)), int16_t(op.Int(1)), int16_t(op.Int(2)), int16_t(op.Int(3)), 0xF0, bg,
                 {0, 0, 0}, &brush, 0, 0, 0, nullptr, nullptr, 1, &kAll, 0);
        } else if (n == "bitmap") {
            return Bitmap(op);
        } else if (n == "block") {
            return Block(op);
        } else if (n == "screenblt") {
            TSAPI_ScreenBlt(a, 0, 0, int16_t(op.Int(4)), int16_t(op.Int(5)), int16_t(op.Int(2)), int16_t(op.Int(3)),
                            0xCC, int16_t(op.Int(0)), int16_t(op.Int(1)), 1, &kAll);
        } else if (n == "text") {
            return Text(op);
        } else if (n == "pointer") {
            return Pointer(op);
        } else if (n == "pointermove") {
            const TSPoint16 p{int16_t(op.Int(0)), int16_t(op.Int(1))};
            kf ? TSAPI_NewPointerMove(a, p) : TSAPI_PointerMove(a, p);
        } else {
            fprintf(stderr, "appshare_meeting_writer: unknown order %s at %u\n", n.c_str(), op.t);
            return false;
        }
        return true;
    }

    // bitmap BPP X Y W H SEED CODING [FG BG]: a classic memory blit, coded
    // lossless (zip) or as JPEG by the engine.
    bool Bitmap(const Op& op)
    {
        const int bpp = op.Int(0), x = op.Int(1), y = op.Int(2), w = op.Int(3), h = op.Int(4), seed = op.Int(5);
        const std::string coding = op.args.size() > 6 ? op.args[6] : "zip";
        ScenePicture pic = ScenePattern(bpp, w, h, seed);
        if (pic.bits.empty())
            return false;
        const TSColor fg = op.Color(7), bg = op.Color(8);
        const uint8_t quality = Asce()->g_pictureQuality;
        Asce()->g_pictureQuality = coding == "jpeg" ? 3 : 9;
        static const TSRect16 kAll = {0, 0, 8192, 8192};
        TSAPI_MemoryBlt(Asce(), 0, 0, int16_t(x), int16_t(y), int16_t(w), int16_t(h), 0xCC, 0, 0, bg, fg,
                        int16_t(w), int16_t(h), uint8_t(bpp), pic.table.empty() ? nullptr : pic.table.data(),
                        pic.bits.data(), 1, &kAll, 1);
        Asce()->g_pictureQuality = quality;
        return true;
    }

    // block X Y W H SEED dlc|zip, or block X Y W H jpeg FILE: one screen
    // block of a key-frame session, 24-bit, coded as the host codes its
    // screen blocks (DLC in the engine's mode, or zip for the flat tiles) or
    // handed over coded (a JPEG file); padded to the block's raw size, which
    // the memory blit reads.
    bool Block(const Op& op)
    {
        const int x = op.Int(0), y = op.Int(1), w = op.Int(2), h = op.Int(3);
        std::vector<uint8_t> bits;
        uint16_t bitmapID = 24;
        if (op.args.size() > 5 && op.args[4] == "jpeg") {
            std::ifstream in(m_scene.folder + "/" + op.args[5], std::ios::binary);
            const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (jpeg.empty())
                return false;
            const uint32_t n = uint32_t(jpeg.size());
            bits = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
            bits.insert(bits.end(), jpeg.begin(), jpeg.end());
            bits.resize(std::max<size_t>(bits.size(), TSRowBytes(uint32_t(w), 24) * uint32_t(h)));
            bitmapID = 15;
        } else {
            bitmapID = op.args.size() > 5 && op.args[5] == "zip" ? 8 : 24;
            bits = TShCodeScreenBlock(Asce(), &bitmapID, uint16_t(w), uint16_t(h),
                                      ScenePattern(24, w, h, op.Int(4)).bits.data());
            if (bits.empty())
                return false;
        }
        static const TSRect16 kAll = {0, 0, 8192, 8192};
        // At the position its place on a 64-pixel grid gives it.
        TSAPI_NewMemoryBlt(Asce(), 0, bitmapID, int16_t(x), int16_t(y), int16_t(w), int16_t(h), 0xCC, 0, 0,
                           m_firstBlock ? 0 : 64,
                           101 + (y / 64) * 100 + x / 64, int16_t(w), int16_t(h), 24, nullptr, nullptr, bits.data(),
                           1, &kAll, 1, 0, 0, 0);
        return true;
    }

    // text X Y HEIGHT FACE STRING: black text in the face's font, drawn
    // without a background.
    bool Text(const Op& op)
    {
        const std::string& face = op.args.size() > 3 ? op.args[3] : std::string("Helvetica");
        const std::string& s = op.args.size() > 4 ? op.args[4] : std::string();
        std::vector<uint8_t> fontBytes(sizeof(tagTSFontAttribute) + (face.size() + 1) * 2, 0);
        auto* font = reinterpret_cast<tagTSFontAttribute*>(fontBytes.data());
        font->height = int16_t(-op.Int(2));
        font->weight = 400;
        for (size_t i = 0; i < face.size(); ++i)
            font->faceName()[i] = uint16_t(uint8_t(face[i]));
        std::vector<uint16_t> text;
        for (unsigned char c : s)
            text.push_back(c);
        static const TSRect16 kAll = {0, 0, 8192, 8192};
        TSAPI_Text(Asce(), 0, 0, 1, int16_t(op.Int(0)), int16_t(op.Int(1)), {255, 255, 255}, {0, 0, 0}, 0,
                   kSceneTextFlags, font, uint16_t(text.size()), text.data(), 1, &kAll, 0, 0);
        return true;
    }

    // pointer mono|colour HOTX HOTY SEED, or pointer system.
    bool Pointer(const Op& op)
    {
        const bool kf = m_session->keyFrames;
        const std::string kind = op.args.empty() ? "" : op.args[0];
        if (kind == "system") {
            kf ? TSAPI_NewChangeToSystemPointer(Asce()) : TSAPI_ChangeToSystemPointer(Asce());
            return true;
        }
        const ScenePointer p = ScenePointerShape(kind == "colour", op.Int(3));
        if (p.andMask.empty())
            return false;
        const TSPoint16 hot{int16_t(op.Int(1)), int16_t(op.Int(2))};
        auto send = kind == "colour" ? (kf ? TSAPI_NewChangeToColorPointer : TSAPI_ChangeToColorPointer)
                                     : (kf ? TSAPI_NewChangeToMonoPointer : TSAPI_ChangeToMonoPointer);
        send(Asce(), hot, kScenePointerSize, kScenePointerSize, p.andMask.data(), p.xorMask.data());
        return true;
    }

    const Scene& m_scene;
    Recording& m_rec;
    const Session* m_session = nullptr;
    std::unique_ptr<appshare_test::Host> m_host;
    std::vector<Op> m_drawn;
    Op m_lastMove;
    bool m_firstBlock = true;
    std::vector<Group> m_groups;
};

// The one-hour session of the benchmarks: a key-frame session of the
// desktop size, its screen as 64 x 64 blocks: a line of text typed a second
// (the blocks it touches sent again), the pointer moving, a window moved a
// minute (its blocks at the old and new places), a key frame every two
// minutes.
void HourScene(Scene& scene, int width, int height)
{
    scene.end = 3600000 + 10000;
    scene.sessions = {{true, 2000, 3600000 + 5000}};
    auto add = [&](uint32_t t, const std::string& name, std::vector<std::string> args) {
        Op op;
        op.t = t;
        op.name = name;
        op.args = std::move(args);
        scene.ops.push_back(op);
    };
    const uint32_t t0 = 3000;
    add(t0, "desktop", {std::to_string(width), std::to_string(height)});
    add(t0, "fill", {"0", "0", std::to_string(width), std::to_string(height), "f0f0f0"});
    add(t0, "keyframe", {});
    const int cols = width / 64, rows = height / 64;
    for (uint32_t s = 1; s < 3600; ++s) {
        const uint32_t t = t0 + s * 1000;
        // The line being typed: the block under the caret.
        const int line = int(s / 15) % rows, col = int(s % 15) % cols;
        add(t, "block", {std::to_string(col * 64), std::to_string(line * 64), "64", "64", std::to_string(s), "dlc"});
        add(t + 500, "pointermove", {std::to_string((s * 37) % uint32_t(width)), std::to_string((s * 23) % uint32_t(height))});
        if (s % 60 == 0) {
            // A 256 x 192 window moved: its blocks at the new place.
            const int wx = int((s / 60) * 64) % (width - 256), wy = int((s / 60) * 64) % (height - 192);
            for (int by = 0; by < 3; ++by)
                for (int bx = 0; bx < 4; ++bx)
                    add(t + 200, "block", {std::to_string((wx / 64 + bx) * 64), std::to_string((wy / 64 + by) * 64),
                                           "64", "64", std::to_string(int(s) * 16 + by * 4 + bx), "dlc"});
        }
        if (s % 120 == 0)
            add(t + 800, "keyframe", {});
    }
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The conference: the meeting recorded from 1000 to the end, Ann hosting,
// Bob attending, each sharing session created and closed.
Bytes Conference(const Scene& scene)
{
    using namespace pse_meeting;
    Le c;
    c.raw(PseRecord(Created(), 1000))
        .raw(PseRecord(SessionCreated(kRecordSession), 1000))
        .raw(PseRecord(Roster({"Ann", "Bob"}, 100), 1000))
        .raw(PseRecord(HostChanged(100), 1500))
        .raw(PseRecord(ConferenceParameter("RVN2_RECORD_VERSION", "1.91"), 1500));
    for (const Session& s : scene.sessions) {
        c.raw(PseRecord(SessionCreated(kSharingSession), s.start));
        c.raw(PseRecord(SessionClosed(kSharingSession), s.end));
    }
    c.raw(PseRecord(SessionClosed(kRecordSession), scene.end));
    return c.b;
}

}  // namespace

static const char kUsage[] =
    "usage: appshare_meeting_writer SCENE OUT.svk [PARTS] [--packages DIR]\n"
    "       appshare_meeting_writer --hour WIDTH HEIGHT OUT.svk [PARTS] [--packages DIR]\n";

static const char* const kOptions[] = {"--packages", "--hour", nullptr};

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, kOptions);
    if (command >= 0)
        return command;
    Scene scene;
    const char* out = nullptr;
    const char* parts = nullptr;
    const char* packages = nullptr;
    if (argc >= 3 && std::strcmp(argv[argc - 2], "--packages") == 0) {
        packages = argv[argc - 1];
        argc -= 2;
    }
    if (argc >= 5 && std::strcmp(argv[1], "--hour") == 0) {
        const int w = atoi(argv[2]), h = atoi(argv[3]);
        if (w < 256 || h < 192 || w > 8192 || h > 8192) {
            fprintf(stderr, "appshare_meeting_writer: a desktop of 256 x 192 to 8192 x 8192\n");
            return 2;
        }
        HourScene(scene, w, h);
        out = argv[4];
        parts = argc > 5 ? argv[5] : nullptr;
    } else if (argc == 3 || argc == 4) {
        if (!ReadScene(argv[1], scene)) {
            fprintf(stderr, "appshare_meeting_writer: cannot read the scene %s\n", argv[1]);
            return 1;
        }
        out = argv[2];
        parts = argc > 3 ? argv[3] : nullptr;
    } else {
        fputs(kUsage, stderr);
        return 2;
    }
    // A recorder writes its records in time order, and the player takes a
    // record older than the one before it for damage: a scene out of order
    // would make a meeting no recorder makes.
    for (size_t i = 1; i < scene.ops.size(); ++i) {
        if (scene.ops[i].t < scene.ops[i - 1].t) {
            fprintf(stderr,
                    "appshare_meeting_writer: the scene's %s at %u follows its %s at %u: a recording holds its "
                    "records in time order\n",
                    scene.ops[i].name.c_str(), scene.ops[i].t, scene.ops[i - 1].name.c_str(), scene.ops[i - 1].t);
            return 1;
        }
    }
    Recording rec;
    Writer writer(scene, rec);
    if (!writer.Run())
        return 1;

    const std::string header = rvn_test::RecordingFileHeader(0x10000, 0);
    const std::string conference = rvn_test::RecordingFileHeader(0x10000, 1000) + Str(Conference(scene));
    const std::string index = header + Str(rec.index);
    const std::string data = header + Str(rec.data);
    rvn_test::SvkWriter w;
    w.File(0x112, 0, conference).File(0x10d, 0, index).File(0x10c, 0, data);
    if (!WriteFile(out, w.Build())) {
        fprintf(stderr, "appshare_meeting_writer: cannot write %s\n", out);
        return 1;
    }
    if (packages) {
        for (size_t i = 0; i < rec.packages.size(); ++i) {
            const std::string path = std::string(packages) + "/session" + std::to_string(i + 1) +
                                     (scene.sessions[i].keyFrames ? "_keyframes" : "_classic");
            if (!WriteFile(path, Str(rec.packages[i]))) {
                fprintf(stderr, "appshare_meeting_writer: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    if (parts) {
        std::ostringstream sessions, groups;
        for (const Session& s : scene.sessions)
            sessions << s.start << ' ' << s.end << '\n';
        for (const Group& g : writer.Groups())
            groups << g.name << ' ' << g.t << ' ' << g.offset << '\n';
        const std::string dir(parts);
        if (!WriteFile(dir + "/index.bin", Str(rec.index)) || !WriteFile(dir + "/data.bin", data) ||
            !WriteFile(dir + "/sessions.txt", sessions.str()) || !WriteFile(dir + "/groups.txt", groups.str())) {
            fprintf(stderr, "appshare_meeting_writer: cannot write into %s\n", parts);
            return 1;
        }
    }
    return 0;
}
