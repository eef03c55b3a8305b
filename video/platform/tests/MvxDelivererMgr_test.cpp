// Deliverer list: registration once per deliverer with one reference,
// enumeration that stops on request, delivery in order, and a deliverer that
// removes itself during a delivery pass.
#include "video/platform/MvxDelivererMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a CDelivererMgr with stack-allocated deliverers that append their id to a shared vector,
// so delivery order can be compared exactly. Each test takes its own reference on a deliverer
// before appending it, so a count of 2 means listed and 1 means not listed. That reference also
// keeps the manager's release from being the last one.
class CCountingDeliverer : public IMvxVideoDeliverer, public CKbUnknown
{
public:
    explicit CCountingDeliverer(std::vector<int>* order = nullptr, int id = 0) : m_order(order), m_id(id) {}
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }
    uint32_t DeliverImage(IMvxVideoSample*) override
    {
        if (m_order)
            m_order->push_back(m_id);
        // The id is recorded first, so the pass in which the deliverer removes itself still shows
        // up. The removal re-enters the manager from inside its own DoDeliverImage.
        if (m_removeFrom)
            m_removeFrom->RemoveVideoDeliverer(this);
        return 0;
    }
    // The count after a matching AddRef/Release pair.
    uint32_t Refs()
    {
        // Needs a reference already held, otherwise the Release below would be the last one. With
        // 2 held, the count goes to 3 and 2 is returned.
        AddRef();
        return Release();
    }

    CDelivererMgr* m_removeFrom = nullptr;

private:
    std::vector<int>* m_order;
    int m_id;
};

TEST(MvxDelivererMgrTest, AppendOnceRemoveOnceAndDeliverInOrder)
{
    std::vector<int> order;
    CCountingDeliverer a(&order, 1), b(&order, 2);
    a.AddRef();
    b.AddRef();
    {
        // The inner scope destroys the manager while both deliverers are still listed, so the
        // counts after it check what its destructor releases.
        CDelivererMgr mgr;
        EXPECT_FALSE(mgr.HasDeliverer());
        mgr.DoDeliverImage(nullptr);
        mgr.AppendVideoDeliverer(&a);
        mgr.AppendVideoDeliverer(&a);
        EXPECT_EQ(2u, a.Refs());
        mgr.AppendVideoDeliverer(&b);
        mgr.RemoveVideoDeliverer(&b);
        mgr.RemoveVideoDeliverer(&b); // no longer listed: nothing released
        EXPECT_EQ(1u, b.Refs());
        mgr.AppendVideoDeliverer(&b);
        mgr.DoDeliverImage(nullptr);
        EXPECT_EQ((std::vector<int>{1, 2}), order);
        EXPECT_TRUE(mgr.HasDeliverer());
    }
    EXPECT_EQ(1u, a.Refs());
    EXPECT_EQ(1u, b.Refs());
}

// A null deliverer is not listed, and a null callback enumerates nothing.
TEST(MvxDelivererMgrTest, NullDelivererAndNullCallbackAreIgnored)
{
    CDelivererMgr mgr;
    mgr.AppendVideoDeliverer(nullptr);
    EXPECT_FALSE(mgr.HasDeliverer());
    mgr.DoDeliverImage(nullptr);
    CCountingDeliverer a;
    a.AddRef();
    mgr.AppendVideoDeliverer(&a);
    mgr.EnumVideoDeliverer(nullptr, nullptr);
    EXPECT_EQ(2u, a.Refs());
    // The deliverer is declared after the manager and so destroyed before it; without this removal
    // the list would still point at it.
    mgr.RemoveVideoDeliverer(&a);
    EXPECT_EQ(1u, a.Refs());
}

TEST(MvxDelivererMgrTest, EnumerationStopsAtNonZero)
{
    CCountingDeliverer a, b, c;
    a.AddRef();
    b.AddRef();
    c.AddRef();
    CDelivererMgr mgr;
    mgr.AppendVideoDeliverer(&a);
    mgr.AppendVideoDeliverer(&b);
    mgr.AppendVideoDeliverer(&c);
    struct Ctx
    {
        std::vector<IMvxVideoDeliverer*> seen;
        std::vector<uint32_t> refsDuring;
    } ctx;
    mgr.EnumVideoDeliverer(
        [](IMvxVideoDeliverer* d, void* p) -> uint32_t {
            Ctx* c = static_cast<Ctx*>(p);
            c->seen.push_back(d);
            d->AddRef();
            c->refsDuring.push_back(d->Release());
            // Non-zero on the second call ends the enumeration, so the third deliverer stays
            // listed but unseen.
            return c->seen.size() == 2 ? 1u : 0u;
        },
        &ctx);
    EXPECT_EQ((std::vector<IMvxVideoDeliverer*>{&a, &b}), ctx.seen);
    EXPECT_EQ((std::vector<uint32_t>{3u, 3u}), ctx.refsDuring); // own, list's, enumeration's
    EXPECT_EQ(2u, a.Refs());
    EXPECT_EQ(2u, c.Refs());
    mgr.ClearAll();
    EXPECT_EQ(1u, a.Refs());
}

TEST(MvxDelivererMgrTest, DelivererMayRemoveItselfDuringDelivery)
{
    std::vector<int> order;
    CCountingDeliverer a(&order, 1), b(&order, 2);
    a.AddRef();
    b.AddRef();
    CDelivererMgr mgr;
    a.m_removeFrom = &mgr;
    mgr.AppendVideoDeliverer(&a);
    mgr.AppendVideoDeliverer(&b);
    // The first pass gives 1, 2: removing the first entry must not skip the second. The next pass
    // adds only 2.
    mgr.DoDeliverImage(nullptr);
    mgr.DoDeliverImage(nullptr);
    EXPECT_EQ((std::vector<int>{1, 2, 2}), order);
    EXPECT_EQ(1u, a.Refs());
}

}  // namespace
