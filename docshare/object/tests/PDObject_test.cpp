// The root object's drawing slots: an object that draws only on a graphic
// context, drawn through a rendering, is drawn on the rendering's context
// with the page it was given.
#include "docshare/object/PDObject.h"
#include "docshare/object/PDObjectTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A table's object that logs how it was drawn and the factors it was given.
class LoggingObject : public CPDIDObject {
public:
    LoggingObject(uint16_t nType, char cName, std::vector<std::string>& log) : m_cName(cName), m_log(log)
    {
        SetObjectType(nType);
    }
    void Draw(PDGraphicContext*, IPDPageContext*) override { m_log.push_back(std::string(1, m_cName) + " gc"); }
    void Draw(IPDRenderingContext& oRendering, IPDPageContext* pPage) override
    {
        m_log.push_back(std::string(1, m_cName) + (oRendering.GetGraphicContext() && pPage ? " rendering" : " ?"));
    }
    void SetDrawFactors(double x, double y) override
    {
        m_log.push_back(std::string(1, m_cName) + " factors " + std::to_string(int(x * 10)) + " " +
                        std::to_string(int(y * 10)));
    }

private:
    char m_cName;
    std::vector<std::string>& m_log;
};

// A table drawn through a rendering draws every object through it, in item
// order; the form with factors hands them to its text objects first.
TEST(CPDObjectTable, DrawnThroughARenderingObjectByObject)
{
    HDC hdc = 7;
    FakeRendering rendering(&hdc);
    alignas(16) unsigned char storage[16] = {};
    IPDPageContext* const pPage = reinterpret_cast<IPDPageContext*>(storage);
    std::vector<std::string> log;
    CPDObjectTable table;
    table.AddObject(new LoggingObject(5, 'a', log));
    ASSERT_TRUE(table.AddItem(new tagPDObjectTableItem{9, -1, nullptr}));
    table.AddObject(new LoggingObject(7, 'b', log));
    table.AddObject(new LoggingObject(5, 'c', log));

    table.Draw(rendering, pPage);
    EXPECT_EQ(log, (std::vector<std::string>{"a rendering", "b rendering", "c rendering"}));
    log.clear();
    table.Draw(rendering, 1.5, 0.5, pPage);
    EXPECT_EQ(log, (std::vector<std::string>{"a factors 15 5", "a rendering", "b rendering", "c factors 15 5",
                                             "c rendering"}));
    log.clear();
    CPDObject& base = table;
    base.Draw(rendering, pPage);
    EXPECT_EQ(log, (std::vector<std::string>{"a rendering", "b rendering", "c rendering"}));
}

}  // namespace
