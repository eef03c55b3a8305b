// Console, surface, control and transfer PDUs: their records at the
// offsets of their layouts, and what the receiver hands on.
#include "appshare/protocol/tshapi/TsConsolePdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "base/tests/OXTestSupport.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace appshare;
using namespace appshare_test;

namespace {
namespace console {

// Encodes the console, surface and transfer records to check their byte offsets, then feeds whole
// bodies to TShReceiveDataCallBack and compares what the stub callbacks wrote into Log(). The
// order inside the receiving test matters: the first bodies arrive before KnowPeer(9) and the
// later ones after it, and the one log compared at the end covers both phases. Cut bodies are
// mixed in with good ones, so a missing line is as much a result as a present one.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// The buffer has exactly the size of record plus tail, so IsFull() staying false shows that the
// writes fitted. An empty tail gives the record alone.
template <class Pdu>
std::vector<uint8_t> Encode(Pdu& pdu, const std::vector<uint8_t>& tail = {})
{
    std::vector<uint8_t> out(Pdu::GetPDUSize() + tail.size());
    TSMemArchive ar(out.data(), uint32_t(out.size()));
    EXPECT_EQ(pdu.SerializeTo(ar), Pdu::GetPDUSize());
    ar.SerializeTo(tail.data(), uint32_t(tail.size()), 0);
    EXPECT_FALSE(ar.IsFull());
    return out;
}

TEST(TsConsolePdu, RecordsAtTheirOffsets)
{
    auto console = std::make_unique<TSOutputToConsolePDU>();
    *console = {};
    console->applicationID = 3;
    console->cursorX = -1;
    for (uint32_t i = 0; i < kTSConsoleBufferSize; ++i)
        console->buffer[i] = uint8_t(i * 13);
    // 4 + 2 + 4 bytes of fields put the buffer at 10, and with 4000 characters the body ends at
    // 4010. The last one is 3999 * 13 = 51987, which keeps its low byte, 19.
    const std::vector<uint8_t> body = Encode(*console);
    ASSERT_EQ(body.size(), 4010u);
    EXPECT_EQ(body[6], 0xFF);
    EXPECT_EQ(body[10], 0);
    EXPECT_EQ(body[4009], uint8_t(3999 * 13));
    auto back = std::make_unique<TSOutputToConsolePDU>();
    back->SerializeFrom(body.data());
    EXPECT_EQ(back->cursorX, -1);
    EXPECT_EQ(std::memcmp(back->buffer, console->buffer, kTSConsoleBufferSize), 0);

    TSClipboardPDU clip{};
    clip.clipboardNameLength = 4;
    clip.thisSectionSize = 100;
    // A 16-byte record, 4 name bytes and the 100 bytes of this section. The section counts here,
    // not the size of the whole clipboard content.
    EXPECT_EQ(clip.GetTotalSize(), 120u);
    TSBinaryDataPDU binary{};
    binary.binaryDataLength = 37;
    binary.thisSectionSize = 37;
    EXPECT_EQ(binary.GetTotalSize(), 61u);
    // 37 is 0x25, seen twice as length and section size, then the 16-bit number 0. The encoded
    // temporary lives until the end of the full expression, so taking its data() here is valid.
    EXPECT_EQ(OXTestHex(Encode(binary).data() + 14, 10), "25000000250000000000");

    TSCursorImagePDU cursor{};
    cursor.transparentColor = {1, 2, 3};
    EXPECT_EQ(OXTestHex(Encode(cursor).data() + 9, 7), "01020300000000");

    TSIE5MemoryDCPDU dc{};
    dc.action = 1;
    dc.bitmapWidth = -2;
    dc.bitmapHeight = 0x304;
    dc.bitmapBitsPerPixel = 24;
    // From offset 8: action 01, width -2 as feff, height 0x304 as 0403 and 24 bits as 18, with no
    // padding between the one-byte and two-byte fields.
    EXPECT_EQ(OXTestHex(Encode(dc).data() + 8, 6), "01feff040318");

    TSUpdatedBitmapPDU updated{};
    updated.bitmapSize = 0x01020304;
    updated.positionY = -1;
    EXPECT_EQ(OXTestHex(Encode(updated).data() + 9, 9), "04030201000000ffff");
}

// name and content are read by nameLength and section, never by total: in the test total is 50
// while 3 content bytes are present.
uint32_t OnClipboard(LPTsAsce, uint32_t share, uint16_t format, uint8_t nameLength, uint8_t* name, uint32_t total,
                     uint32_t section, uint8_t* content, uint8_t last)
{
    Log().push_back("Clipboard " + std::to_string(share) + " " + std::to_string(format) + " " +
                    OXTestHex(name, nameLength) + " " + std::to_string(total) + " " + OXTestHex(content, section) +
                    " " + std::to_string(last));
    return 0;
}

int32_t OnBinary(LPTsAsce, uint32_t share, uint16_t type, uint32_t p1, uint32_t p2, uint32_t length, uint32_t section,
                 uint8_t* data, uint16_t number)
{
    Log().push_back("Binary " + std::to_string(share) + " " + std::to_string(type) + " " + std::to_string(p1) + " " +
                    std::to_string(p2) + " " + std::to_string(length) + " " + OXTestHex(data, section) + " " +
                    std::to_string(number));
    return 0;
}

// Logs the first two and the last two of the 4000 buffer bytes, enough to show that the buffer
// starts and ends in the right place. It therefore needs all 4000 to be readable.
uint32_t OnOutput(LPTsAsce, uint32_t share, uint16_t app, int8_t x, int8_t y, int8_t start, int8_t visible,
                  uint8_t* buffer)
{
    Log().push_back("Output " + std::to_string(share) + " " + std::to_string(app) + " " + std::to_string(x) + " " +
                    std::to_string(y) + " " + std::to_string(start) + " " + std::to_string(visible) + " " +
                    OXTestHex(buffer, 2) + OXTestHex(buffer + 3998, 2));
    return 0;
}

uint32_t OnCloseConsole(LPTsAsce, uint32_t share, uint16_t app)
{
    Log().push_back("Close " + std::to_string(share) + " " + std::to_string(app));
    return 0;
}

uint32_t OnMemoryDC(LPTsAsce, uint32_t share, uint16_t app, uint16_t bitmap, uint8_t action, int16_t w, int16_t h,
                    uint8_t bpp)
{
    Log().push_back("MemoryDC " + std::to_string(share) + " " + std::to_string(app) + " " + std::to_string(bitmap) +
                    " " + std::to_string(action) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                    std::to_string(bpp));
    return 0;
}

uint32_t OnInputControl(LPTsAsce, uint8_t action)
{
    Log().push_back("InputControl " + std::to_string(action));
    return 0;
}

TEST(TsRcvConsole, HandedOnWithinTheBody)
{
    Log().clear();
    Owner owner;
    tagTShareRegistration& r = owner.asce.g_pfnRegCallBack;
    r.pfnTransferClipboard = OnClipboard;
    r.pfnTransferBinaryData = OnBinary;
    r.pfnOutputToConsole = OnOutput;
    r.pfnCloseConsole = OnCloseConsole;
    r.pfnIE5MemoryDC = OnMemoryDC;
    r.pfnInputControl = OnInputControl;
    const auto feed = [&owner](uint8_t type, const std::vector<uint8_t>& body) {
        TShReceiveDataCallBack(&owner.asce, type, body.data(), int32_t(body.size()), 0);
    };
    const std::vector<uint8_t> close = Bytes().u32(9).u16(4);
    const std::vector<uint8_t> dc = Bytes().u32(9).u16(1).u16(2).u8(1).u16(640).u16(480).u8(24);
    // Before a share is joined: transfers and input control only.
    ClearTraces();
    // No share is known yet, so neither of these two may appear in the log. The same bodies are
    // fed again after KnowPeer, which shows that the missing share was the reason.
    feed(kTSCloseConsolePdu, close);
    feed(kTSIE5MemoryDCPdu, dc);
    // The record takes 24 bytes and the section 3, so the body has 27. The copy cut to 26 still
    // has a whole record, and its section is what runs over the end.
    const std::vector<uint8_t> binary = Bytes().u32(9).u16(1).u32(0).u32(0).u32(3).u32(3).u16(0).raw({7, 8, 9});
    feed(kTSBinaryDataPdu, binary);
    feed(kTSBinaryDataPdu, std::vector<uint8_t>(binary.begin(), binary.end() - 1));
    const std::vector<uint8_t> clip = Bytes().u32(9).u16(13).u8(2).u32(50).u32(3).u8(1).raw({'T', 'X', 1, 2, 3});
    feed(kTSClipboardPdu, clip);
    feed(kTSClipboardPdu, std::vector<uint8_t>(clip.begin(), clip.end() - 1));
    feed(kTSInputControlPdu, Bytes().u32(9).u8(2));
    // Sections past the body drop their PDU unsaid.
    EXPECT_EQ(Traces(), std::vector<std::string>{"TS_INPUTCONTROL_PDU, pdu->action=2"});

    owner.KnowPeer(9);
    feed(kTSCloseConsolePdu, close);
    feed(kTSIE5MemoryDCPdu, dc);
    // Here the fixed record itself is one byte short, and that case does leave a trace.
    feed(kTSIE5MemoryDCPdu, std::vector<uint8_t>(dc.begin(), dc.end() - 1));
    std::vector<uint8_t> output = Bytes().u32(9).u16(4).u8(0xFF).u8(2).u8(3).u8(1).fill(4000, 0x20);
    // Offset 10 is the first buffer byte and 4009 the last, so the log line ends in 41 20 20 5a.
    output[10] = 'A';
    output[4009] = 'Z';
    feed(kTSOutputToConsolePdu, output);
    feed(kTSOutputToConsolePdu, std::vector<uint8_t>(output.begin(), output.end() - 1));
    EXPECT_TRUE(Traced("TS_IE5MEMORYDC_ORDER_PDU Invalid Pdu"));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "Binary 9 1 0 0 3 070809 0",
                         "Clipboard 9 13 5458 50 010203 1",
                         "InputControl 2",
                         "Close 9 4",
                         "MemoryDC 9 1 2 1 640 480 24",
                         "Output 9 4 -1 2 3 1 4120205a",
                     }));

    // The screen's copy needs no allocation: with every one failing the
    // console is still handed on and nothing is thrown into the caller.
    static uint8_t s_first = 0;
    // Writes one byte to a static and leaves Log() alone: building a string there would allocate
    // and fail by itself. The static is also what lets the lambda do without a capture, as a
    // function pointer requires.
    r.pfnOutputToConsole = [](LPTsAsce, uint32_t, uint16_t, int8_t, int8_t, int8_t, int8_t, uint8_t* buffer) {
        s_first = buffer[0];
        return 0u;
    };
    // output was built earlier and is passed by reference, so the measured call does not allocate
    // on the test's side.
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { feed(kTSOutputToConsolePdu, output); });
    EXPECT_FALSE(run.bThrown);
    // Needed beside the check for a throw: a console that was silently dropped would not throw
    // either, but would leave s_first at 0.
    EXPECT_EQ(s_first, 'A');
}

}  // namespace console
}  // namespace
