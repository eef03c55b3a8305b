// The X visual choice on private Xvfb servers of depths 24, 16 and 8, and
// the local IPv4 address against the interface list getifaddrs gives.
#include <gtest/gtest.h>

#include "appshare/common/AsTrace.h"
#include "testing/MvxX11TestSupport.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cctype>
#include <string>

namespace appshare {
namespace {

// Checks the module's visual choice on a fresh X server for each depth, then its local address
// against one worked out independently here. Visual info is initialised on the open display first,
// and depth and visual are asked for afterwards.
TEST(AsVisual, ChosenByDepthAndClass)
{
    struct Case {
        int serverDepth;
        int depth;
        int cls;
    } const kCases[] = {{24, 24, TrueColor}, {16, 16, TrueColor}, {8, 8, PseudoColor}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.serverDepth);
        mvxtest::XvfbServer xvfb;
        ASSERT_TRUE(xvfb.Start(c.serverDepth, 320, 240, 0));
        Display* dpy = XOpenDisplay(xvfb.Display().c_str());
        ASSERT_NE(nullptr, dpy);
        ASSERT_EQ(0, XAsInitVisualInfo(dpy, DefaultScreen(dpy)));
        EXPECT_EQ(c.depth, XAsGetDepth(dpy, 0));
        XVisualInfo want;
        // Only the id is filled in, because VisualIDMask makes XGetVisualInfo ignore the other
        // fields.
        want.visualid = XVisualIDFromVisual(XAsGetVisual(dpy, 0));
        int n = 0;
        XVisualInfo* found = XGetVisualInfo(dpy, VisualIDMask, &want, &n);
        ASSERT_EQ(1, n);
        EXPECT_EQ(c.cls, found->c_class);
        XFree(found);
        XCloseDisplay(dpy);
    }
    EXPECT_EQ(1, XAsGetUsableVisual(nullptr, 0, nullptr));
}

// The same rule over getifaddrs' list: up, not loopback, IPv4, smallest
// unit number below 666, the first of equal ones.
uint32_t Expected()
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    uint32_t addr = 0;
    long best = 666;
    for (struct ifaddrs* p = list; p; p = p->ifa_next) {
        // An entry may carry no address at all, so the pointer is tested before its family is
        // read.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !(p->ifa_flags & IFF_UP) ||
            (p->ifa_flags & IFF_LOOPBACK))
            continue;
        std::string name = p->ifa_name;
        size_t i = 0;
        while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i])))
            ++i;
        // A name without digits counts as 665: it loses to lower numbers but still beats the
        // starting 666.
        long unit = 665;
        if (i < name.size()) {
            unit = 0;
            // Only the first run of digits counts, so "enp0s3" gives 0. Stopping at 666 or above
            // keeps a long run from overflowing: "eth12345" stops at 1234 and is passed over.
            while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && unit < 666)
                unit = unit * 10 + (name[i++] - '0');
        }
        if (unit < best) {
            best = unit;
            // The address stays in network byte order, which inet_ntop also expects.
            addr = reinterpret_cast<struct sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
        }
    }
    freeifaddrs(list);
    return addr;
}

TEST(AsLocalAddress, MatchesTheInterfaceList)
{
    const uint32_t got = XAsGetLocalIPAddress();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &got, text, sizeof(text));
    EXPECT_EQ(Expected(), got) << text;
}

}  // namespace
}  // namespace appshare
