// The viewer's requests about the host's applications and programs, as a
// presenter's engine decodes them, and the host's lists arriving through
// the receive entry into the viewer's lists, its session told.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "appshare/viewer/XvListRequests.h"

#include "appshare/protocol/stream/XhStream.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/viewer/XvInput.h"
#include "appshare/viewer/tests/XvDrawFixture.h"

#include <string>
#include <vector>

namespace appshare {
namespace {

using appshare_test::Call;
using appshare_test::ViewerLog;

constexpr uint32_t kListViewer = 1;

struct ListSession : IXvViewerSession {
    int UpdateRemoteApplicationList() override
    {
        ++apps;
        return 0;
    }
    int UpdateRemoteProgramList() override
    {
        ++progs;
        return 0;
    }
    int apps = 0;
    int progs = 0;
};

// What the viewer queued, as a presenter decodes it.
std::vector<std::string> SentLists(test::XvDraw& d, appshare_test::Viewer& presenter)
{
    ViewerLog().clear();
    for (const appshare_test::SentBlock& b : appshare_test::TakeBlocks(d.xv->tsAsce))
        presenter.Receive(b.data, b.option);
    std::vector<std::string> lines;
    for (const std::string& l : ViewerLog())
        if (l.rfind("controlcommand", 0) == 0 || l.rfind("binary", 0) == 0)
            lines.push_back(l);
    return lines;
}

// The host's list bytes as its stream writes them.
std::vector<uint8_t> Written(CXTsEntryList& list, bool applications)
{
    CXhWStream out(256);
    if (applications)
        static_cast<CXTsApplicationList&>(list).SerializeTo(out);
    else
        static_cast<CXTsProgramList&>(list).SerializeTo(out);
    const uint8_t* p = out.GetBuffer();
    return std::vector<uint8_t>(p, p + out.GetBufferSize());
}

TEST(XvListRequests, ListsArriveAndRequestsGoOut)
{
    test::XvDraw d(24, 320, 200);
    ASSERT_TRUE(d.Ok());
    ListSession session;
    d.xv->param = &session;
    appshare_test::Viewer presenter(kListViewer);

    // The host's lists: two applications (the second shared), two programs.
    CXTsApplicationList apps;
    apps.Add(0x11, 0, "Editor");
    apps.Add(0x22, 1, "Sheets");
    CXTsProgramList progs;
    progs.Add(0, 0, "calc");
    progs.Add(1, 0, "draw");
    const std::vector<uint8_t> a = Written(apps, true), p = Written(progs, false);
    TSAPI_TransferBinaryData(&d.host.asce, kXvBinaryApplicationList, 0, 0, uint32_t(a.size()), uint32_t(a.size()),
                             a.data(), 0);
    TSAPI_TransferBinaryData(&d.host.asce, kXvBinaryProgramList, 0, 0, uint32_t(p.size()), uint32_t(p.size()),
                             p.data(), 0);
    d.Deliver();
    ASSERT_EQ(2, d.xv->pRemoteApp->GetCount());
    EXPECT_STREQ("Sheets", (*d.xv->pRemoteApp)[1]->GetName());
    ASSERT_EQ(2, d.xv->pRemoteProg->GetCount());
    EXPECT_EQ(1u, (*d.xv->pRemoteProg)[1]->GetID());
    EXPECT_EQ(1, session.apps);
    EXPECT_EQ(1, session.progs);

    // Sharing the unshared one, unsharing the shared one, an unknown id,
    // starting a program, asking for the program list.
    XvShareRemoteApplication(d.xv.get(), 0x11);
    XvShareRemoteApplication(d.xv.get(), 0x22);
    XvShareRemoteApplication(d.xv.get(), 0x33);
    XvShareRemoteProgram(d.xv.get(), 1);
    XvRequestRemoteProgramList(d.xv.get());
    // The commands go in the priority buffer, sent before the main one.
    const std::vector<std::string> expected = {
        Call("controlcommand", kListViewer, 7, 21, 0x11),
        Call("controlcommand", kListViewer, 7, 22, 0x22),
        Call("controlcommand", kListViewer, 7, 1, d.xv->shareID),
        Call("binary", kListViewer, 2, 0, 0, 5, appshare_test::Span{"draw", 5}, 0),
    };
    EXPECT_EQ(expected, SentLists(d, presenter));

    // A list claiming more than its section is refused; an empty
    // application list empties the viewer's; other types change nothing.
    TSAPI_TransferBinaryData(&d.host.asce, kXvBinaryProgramList, 0, 0, uint32_t(p.size()) + 1, uint32_t(p.size()),
                             p.data(), 0);
    const uint8_t none[4] = {0, 0, 0, 0};
    TSAPI_TransferBinaryData(&d.host.asce, kXvBinaryApplicationList, 0, 0, 4, 4, none, 0);
    TSAPI_TransferBinaryData(&d.host.asce, 9, 0, 0, 4, 4, none, 0);
    d.Deliver();
    EXPECT_EQ(2, d.xv->pRemoteProg->GetCount());
    EXPECT_EQ(0, d.xv->pRemoteApp->GetCount());
    EXPECT_EQ(2, session.apps);
    EXPECT_EQ(1, session.progs);
}

}  // namespace
}  // namespace appshare
