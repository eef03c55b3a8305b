// The extension client: its requests as bytes in both byte orders, and on a
// private Xvfb (which has no sharing extension) the query, the refusal to
// send without an opcode, and, with the name of an extension the server
// has, one request per call whose opcode and minor code the server reports
// back in its error for them.
#include <gtest/gtest.h>

#include "appshare/host/XRelayClient.h"
#include "testing/MvxX11TestSupport.h"

#include <cstring>
#include <vector>

namespace appshare {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(XRelayClientBytes, OpenAndCloseRequests)
{
    uint8_t open[kXRelayOpenConnectionSize];
    XRelayEncodeOpenConnection(140, 0x7F000001, 6001, false, open);
    Bytes expected = {140, 10, 8, 0, 1, 0, 0, 0x7F, 0x71, 0x17, 0, 0};
    expected.resize(32, 0);
    EXPECT_EQ(expected, Bytes(open, open + 32));
    XRelayEncodeOpenConnection(140, 0x7F000001, 6001, true, open);
    expected = {140, 10, 0, 8, 0x7F, 0, 0, 1, 0, 0, 0x17, 0x71};
    expected.resize(32, 0);
    EXPECT_EQ(expected, Bytes(open, open + 32));

    uint8_t close[kXRelayCloseConnectionSize];
    XRelayEncodeCloseConnection(140, false, close);
    expected = {140, 11, 6, 0};
    expected.resize(24, 0);
    EXPECT_EQ(expected, Bytes(close, close + 24));
}

XErrorEvent g_lastError;
int RecordError(Display*, XErrorEvent* e)
{
    g_lastError = *e;
    return 0;
}

TEST(XRelayClientX, QueryOnceAndNoRequestWithoutTheExtension)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 320, 240, 0));
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    XErrorHandler old = XSetErrorHandler(RecordError);

    // No display: nothing asked.
    EXPECT_EQ(0, XRelayQueryExtension(nullptr));
    EXPECT_EQ(0, XRelayQueryExtension(dpy));
    EXPECT_EQ(0, g_nXRelayMajorOpcode);
    const unsigned long before = XNextRequest(dpy);
    EXPECT_EQ(-1, XRelayOpenConnection(dpy, 0x7F000001, 6001));
    EXPECT_EQ(-1, XRelayCloseConnection(dpy));
    EXPECT_EQ(before, XNextRequest(dpy));

    // An extension the server has, with events and errors of its own.
    std::strcpy(g_szXRelayExtensionName, "DAMAGE");
    int opcode = 0, event = 0, error = 0;
    ASSERT_TRUE(XQueryExtension(dpy, "DAMAGE", &opcode, &event, &error));
    EXPECT_EQ(1, XRelayQueryExtension(dpy));
    EXPECT_EQ(opcode, g_nXRelayMajorOpcode);
    EXPECT_EQ(opcode, X_XRelayOpenConnection);
    EXPECT_EQ(opcode, X_XRelayCloseConnection);
    const unsigned long known = XNextRequest(dpy);
    EXPECT_EQ(1, XRelayQueryExtension(dpy));
    EXPECT_EQ(known, XNextRequest(dpy));
    // With the codes known, a request without a display is refused.
    EXPECT_EQ(-1, XRelayOpenConnection(nullptr, 0x7F000001, 6001));
    EXPECT_EQ(-1, XRelayCloseConnection(nullptr));

    struct Case {
        int (*send)(Display*);
        int minor;
    } const kCases[] = {
        {[](Display* d) { return XRelayOpenConnection(d, 0x7F000001, 6001); }, kXRelayOpenConnectionMinor},
        {[](Display* d) { return XRelayCloseConnection(d); }, kXRelayCloseConnectionMinor},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.minor);
        std::memset(&g_lastError, 0, sizeof g_lastError);
        const unsigned long serial = XNextRequest(dpy);
        EXPECT_EQ(0, c.send(dpy));
        EXPECT_EQ(serial + 1, XNextRequest(dpy));
        XSync(dpy, False);
        // The server read one request of our opcode and minor code.
        EXPECT_EQ(opcode, g_lastError.request_code);
        EXPECT_EQ(c.minor, g_lastError.minor_code);
        EXPECT_EQ(serial, g_lastError.serial);
    }
    XSetErrorHandler(old);
    XCloseDisplay(dpy);
}

}  // namespace
}  // namespace appshare
