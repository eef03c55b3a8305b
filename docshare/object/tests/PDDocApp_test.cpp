// The document base's owning application: handed to the constructor or set
// later, held and never owned, beside the document counter's next id.
#include "docshare/object/PDDoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace {

// The application's interface stands above this library: the test holds
// pointers to it and never reaches through them.
using App = std::remove_pointer_t<decltype(std::declval<CPDDoc&>().GetApp())>;

TEST(PDDocApp, TheApplicationIsHeldNotOwned)
{
    alignas(16) unsigned char storage[16] = {};
    App* const pApp = reinterpret_cast<App*>(storage);
    const DWORD dwBefore = CPDDoc::s_dwDocIndex;
    auto pDoc = std::make_unique<CPDDoc>(pApp);
    EXPECT_EQ(pDoc->GetApp(), pApp);
    EXPECT_EQ(pDoc->GetDocID(), dwBefore + 1);
    CPDDoc plain;
    EXPECT_EQ(plain.GetApp(), nullptr);
    EXPECT_EQ(plain.GetDocID(), dwBefore + 2);
    plain.SetApp(pApp);
    EXPECT_EQ(plain.GetApp(), pApp);
    plain.SetApp(nullptr);
    EXPECT_EQ(plain.GetApp(), nullptr);
    // Deleting a document leaves its application alone (a delete through the
    // pointer would show under the sanitizer as a free of stack memory).
    pDoc.reset();
}

}  // namespace
