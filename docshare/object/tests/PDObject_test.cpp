// The root object's drawing slots: an object that draws only on a graphic
// context, drawn through a rendering, is drawn on the rendering's context
// with the page it was given.
#include "docshare/object/PDObject.h"

#include <gtest/gtest.h>

namespace {

class RecordingObject : public CPDObject {
public:
    using CPDObject::Draw;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override
    {
        ++m_nCalls;
        m_pGC = pGC;
        m_pPage = pPage;
    }

    int m_nCalls = 0;
    PDGraphicContext* m_pGC = nullptr;
    IPDPageContext* m_pPage = nullptr;
};

class FakeRendering : public IPDRenderingContext {
public:
    explicit FakeRendering(PDGraphicContext* pGC) : m_pGC(pGC) {}
    PDGraphicContext* GetGraphicContext() const override { return m_pGC; }

private:
    PDGraphicContext* m_pGC;
};

TEST(CPDObject, DrawnThroughARenderingOnItsContext)
{
    HDC hdc = 7;
    FakeRendering rendering(&hdc);
    // The page is only handed on, never reached through.
    alignas(16) unsigned char storage[16] = {};
    IPDPageContext* const pPage = reinterpret_cast<IPDPageContext*>(storage);
    RecordingObject object;
    CPDObject& base = object;
    base.Draw(rendering, pPage);
    EXPECT_EQ(1, object.m_nCalls);
    EXPECT_EQ(&hdc, object.m_pGC);
    EXPECT_EQ(pPage, object.m_pPage);

    // The root itself draws nothing either way.
    CPDObject plain;
    plain.Draw(rendering, nullptr);
}

}  // namespace
