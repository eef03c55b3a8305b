// The growing format printer and the name resolver tree.
#include "base/OXMemFormatPrinter.h"
#include "base/OXResolvableObject.h"
#include "base/tests/OXTestSupport.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(OXMemFormatPrinterTest, GrowsByAtLeast4096)
{
    COXMemFormatPrinter printer(100, 10);
    EXPECT_EQ(printer.GetBuffer(), nullptr);
    const std::string text(300, 'x');
    EXPECT_EQ(printer.Printf("%s", text.c_str()), 300);
    EXPECT_EQ(printer.GetBufferLength(), 4196);
    EXPECT_EQ(printer.GetContentLength(), 300);
    EXPECT_EQ(std::string(printer.GetBuffer()), text);

    printer.Reset();
    EXPECT_EQ(printer.GetContentLength(), 0);
    EXPECT_STREQ(printer.GetBuffer(), "");
    EXPECT_EQ(printer.GetBufferLength(), 4196);
}

// A first allocation that is no size takes the growth step instead; a text
// the formatter cannot render in this locale fails at once instead of
// growing the buffer without end.
TEST(OXMemFormatPrinterTest, NoFirstSizeAndUnrenderableText)
{
    COXMemFormatPrinter unsized(-5, 10);
    EXPECT_EQ(unsized.Printf("%d-%s", 42, "x"), 4);
    EXPECT_STREQ(unsized.GetBuffer(), "42-x");

    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    const wchar_t euro[] = {0x20AC, 0};
    COXMemFormatPrinter printer(100, 10);
    EXPECT_EQ(printer.Printf("%ls", euro), -1);
    EXPECT_LE(printer.GetBufferLength(), 100 + 4096);
    EXPECT_EQ(printer.GetContentLength(), 0);
}

// Without memory for its first buffer a printer answers -1 and stays
// empty, rather than formatting through a null buffer; it prints once
// memory comes back.
TEST(OXMemFormatPrinterTest, FirstBufferWithoutMemory)
{
    COXMemFormatPrinter printer(16, 10);
    int nResult = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { nResult = printer.Printf("%d", 42); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(nResult, -1);
    EXPECT_EQ(printer.GetBuffer(), nullptr);
    EXPECT_EQ(printer.GetContentLength(), 0);
    EXPECT_EQ(printer.Printf("%d", 42), 2);
    EXPECT_STREQ(printer.GetBuffer(), "42");
}

TEST(OXMemFormatPrinterTest, PiecesAddUpToWhatSnprintfMakes)
{
    COXMemFormatPrinter printer(16, 5000);
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        char line[128];
        const int n = std::snprintf(line, sizeof(line), "%5d|%-8s|%08x|%.3f\n", i, i % 3 ? "abc" : "", i * 7919u,
                                    i / 7.0);
        expected.append(line, static_cast<size_t>(n));
        ASSERT_EQ(printer.Printf("%5d|%-8s|%08x|%.3f\n", i, i % 3 ? "abc" : "", i * 7919u, i / 7.0), n);
    }
    EXPECT_EQ(printer.GetContentLength(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(printer.GetBuffer()), expected);
    EXPECT_GE(printer.GetBufferLength(), printer.GetContentLength());
}

// A node that counts references and records what it was asked to resolve.
class CTestResolver : public COXResolvableObject {
public:
    explicit CTestResolver(int nResult) : m_nResult(nResult) {}
    void AddRef() override { ++m_nRefs; }
    void ReleaseRef() override { --m_nRefs; }
    int OnResolve(COXResolvablePath& path, void* pContext) override
    {
        m_seen.clear();
        for (int i = 0; i < path.GetNameCount(); ++i)
            m_seen.push_back(path[i]);
        m_pContext = pContext;
        return m_nResult;
    }

    int m_nResult;
    int m_nRefs = 0;
    std::vector<std::string> m_seen;
    void* m_pContext = nullptr;
};

TEST(OXResolverTest, PathHoldsOwnedNames)
{
    COXResolvablePath path;
    path.PushName("a");
    path.PushName(nullptr);
    path.PushName("b");
    ASSERT_EQ(path.GetNameCount(), 2);
    EXPECT_STREQ(path[0], "a");
    EXPECT_STREQ(path[1], "b");
    EXPECT_EQ(path[-1], nullptr);
    EXPECT_EQ(path[2], nullptr);
    path.PopName();
    EXPECT_STREQ(path[0], "b");
    path.Flush();
    EXPECT_EQ(path.GetNameCount(), 0);
    path.PopName();
}

TEST(OXResolverTest, ResolvesDownToTheNodeThatDoesNotKnowTheName)
{
    // Children outlive the parents whose maps hold them.
    CTestResolver grandchild(3), child(2), root(1);
    ASSERT_EQ(root.InstallResolver("Media", &child), 1);
    EXPECT_EQ(root.InstallResolver("MEDIA", &grandchild), 0);  // the name is taken in any case
    ASSERT_EQ(child.InstallResolver("audio", &grandchild), 1);
    EXPECT_EQ(child.InstallResolver("video", nullptr), 0);
    EXPECT_EQ(child.m_nRefs, 1);
    EXPECT_EQ(grandchild.m_nRefs, 1);
    int context = 0;

    struct Case {
        const char* name;
        std::vector<const char*> names;
        int nResult;
        std::vector<std::string> seen;
    } const kCases[] = {
        {"empty path", {}, 1, {}},
        {"unknown first name", {"video", "x"}, 1, {"video", "x"}},
        {"child does not know the second name", {"mEdIa", "video"}, 2, {"video"}},
        {"down to the end", {"media", "AUDIO"}, 3, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (CTestResolver* p : {&root, &child, &grandchild})
            p->m_seen = {"not called"};
        COXResolvablePath path;
        for (const char* n : c.names)
            path.PushName(n);
        EXPECT_EQ(root.Resolve(path, &context), c.nResult);
        CTestResolver* pHandler = c.nResult == 1 ? &root : c.nResult == 2 ? &child : &grandchild;
        EXPECT_EQ(pHandler->m_seen, c.seen);
        EXPECT_EQ(pHandler->m_pContext, &context);
    }
    // Every reference taken while descending was given back.
    EXPECT_EQ(child.m_nRefs, 1);
    EXPECT_EQ(grandchild.m_nRefs, 1);
}

TEST(OXResolverTest, UninstallRemovesOneEntryAndCleanupReleasesAll)
{
    CTestResolver other(3), child(2), root(1);
    root.InstallResolver("b", &child);
    root.InstallResolver("a", &child);
    root.InstallResolver("c", &other);
    EXPECT_EQ(child.m_nRefs, 2);
    EXPECT_EQ(root.UninstallResolver(&child), 1);  // "a", first in name order
    EXPECT_EQ(child.m_nRefs, 1);
    COXResolvablePath path;
    path.PushName("a");
    EXPECT_EQ(root.Resolve(path, nullptr), 1);
    path.Flush();
    path.PushName("B");
    EXPECT_EQ(root.Resolve(path, nullptr), 2);
    EXPECT_EQ(root.UninstallResolver(&child), 1);
    EXPECT_EQ(root.UninstallResolver(&child), 0);
    root.Cleanup();
    EXPECT_EQ(other.m_nRefs, 0);
    EXPECT_EQ(child.m_nRefs, 0);
}

}  // namespace
