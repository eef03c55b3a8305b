// The host side's tests: a host engine whose flush sends its buffers the
// way the host does (priority 0, priority 1, main, then the extended buffer
// cut into runs at its special option records), and a viewer engine whose
// callbacks write every call with its objects to a log. The same formatter
// writes a line from the arguments a test hands to a sender, so equal lines
// mean equal objects at both ends.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace appshare_test {

// Bytes at p (null prints "null").
struct Span {
    const void* p;
    uint64_t n;
};
struct RectList {
    int64_t n;
    const ::TSRect16* list;
};
struct PointList {
    int64_t n;
    const ::TSPoint16* list;
};
struct CharList {
    int64_t n;
    const uint16_t* list;
};
struct ColorTable {
    int64_t n;
    const ::TSColorRGB* list;
};

void Put(std::ostream& out, int64_t v);
void Put(std::ostream& out, const ::TSColor& c);
void Put(std::ostream& out, const ::TSColorRGB& c);
void Put(std::ostream& out, const ::TSPoint16& p);
void Put(std::ostream& out, const ::TSRect16& r);
void Put(std::ostream& out, const appshare::TSPen* p);
void Put(std::ostream& out, const ::TSBrush* b);
void Put(std::ostream& out, const appshare::TSLocalInfoEx& l);
void Put(std::ostream& out, const Span& s);
void Put(std::ostream& out, const RectList& r);
void Put(std::ostream& out, const PointList& p);
void Put(std::ostream& out, const CharList& c);
void Put(std::ostream& out, const ColorTable& t);
void Put(std::ostream& out, const appshare::tagTSFontAttribute* f);
template <class T>
auto Put(std::ostream& out, T v) -> std::enable_if_t<std::is_integral_v<T>>
{
    Put(out, int64_t(v));
}

// "name arg arg ...".
template <class... A>
std::string Call(const char* name, const A&... args)
{
    std::ostringstream out;
    out << name;
    ((out << ' ', Put(out, args)), ...);
    return out.str();
}

// Lines the viewer's callbacks wrote since the last clear.
std::vector<std::string>& ViewerLog();

// A block the host sent: its bytes and, for the key-frame stream, the
// option data that went with it.
struct SentBlock {
    const char* buffer;
    std::vector<uint8_t> data;
    std::vector<uint8_t> option;
};

// Empties an engine's buffers as the host sends them (priority 0, priority
// 1, main, then the extended buffer cut into runs at its option records).
std::vector<SentBlock> TakeBlocks(appshare::tagTsAsce& asce);

// The host's engine, with the host's buffer sizes unless given.
class Host : public Owner {
public:
    explicit Host(uint32_t shareID = 7, uint32_t mainSize = 1000000, uint32_t p0Size = 24576,
                  uint32_t p1Size = 24576, uint32_t exSize = 1000000);
    ~Host();
    std::vector<SentBlock> sent;
    int flushes = 0;
    // Empties the buffers as the host sends them.
    void Flush();
};

// A viewer engine that knows the host as its peer and logs every callback.
class Viewer : public Owner {
public:
    explicit Viewer(uint32_t peer = 7);
    // Hands every block the host sent to the receive entry, then forgets them.
    void Take(Host& host);
};

// What a viewer shows, drawn by its memory blits (24-bit bitmaps) and
// pattern fills (a value per brush), within their rectangles and clip
// regions: for comparing what two viewers show area by area.
class ScreenCanvas {
public:
    // Draws the viewer's blits and fills from now on.
    ScreenCanvas(Viewer& viewer, int width, int height);
    ~ScreenCanvas();
    ScreenCanvas(const ScreenCanvas&) = delete;
    ScreenCanvas& operator=(const ScreenCanvas&) = delete;
    const int width, height;
    // 0x00RRGGBB of a bitmap's pixel, or a fill's brush (style, hatch and
    // colours folded in, with bit 24 set); 0 where nothing was drawn.
    std::vector<uint32_t> pixels;
    // The areas of a grid of cx x cy cells whose pixels differ from
    // other's, as "x,y" of their top left corners.
    std::vector<std::string> AreasDiffering(const ScreenCanvas& other, int cx, int cy) const;
    void Paint(int left, int top, int right, int bottom, int16_t numOfRect, const ::TSRect16* rects,
               const std::function<uint32_t(int, int)>& colour);

private:
    appshare::tagTsAsce* m_pAsce;
};

// The key-frame records a recording holds, as indexes of its blocks.
std::vector<size_t> KeyFrameBlocks(const std::vector<SentBlock>& recording);
// What a jump to just after the key frame at block k feeds a viewer, as the
// player asks for it: the runs the key frame names (by the PDU ids of their
// option records), in recording order, then everything after it.
std::vector<SentBlock> JumpPast(const std::vector<SentBlock>& recording, size_t k);

// An owner's table: the test trace, the flush of the test host (the Host
// alive whose engine it is; nothing for another engine), and the shipped
// gzip and JPEG modules (opened once), with the codecs started. The table
// lives as long as the process.
const appshare::TShareHooks& HostHooks();
// The same with another owner's flush.
const appshare::TShareHooks& HostHooks(void (*pfnFlush)(appshare::tagTsAsce*));
// Sets HostHooks() as the owner's table of every engine.
void InstallHostHooks();

// The packets of a block: (type, body).
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Packets(const std::vector<uint8_t>& block);

}  // namespace appshare_test
