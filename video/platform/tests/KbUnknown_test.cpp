// Reference counting and interface lookup.
#include "video/platform/KbUnknown.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// An interface of this test, answered by the object below.
const KBIID kTestIid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

class ITestFace : public IKbUnknown
{
public:
    virtual int Answer() = 0;

protected:
    // Protected and non-virtual, so nobody can delete through the interface; the object's life
    // ends through Release.
    ~ITestFace() = default;
};

// Both bases bring in an IKbUnknown, so the object has two such faces. The overrides send both to
// the single count in CKbUnknown.
class CountedObject : public ITestFace, public CKbUnknown
{
public:
    explicit CountedObject(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
    ~CountedObject() override
    {
        // Work in a destructor may take and drop references of its own.
        if (m_bTouchInDestructor) {
            // The count has already dropped to zero here, and this pair takes it up and back to
            // zero. A Release that simply deleted at zero would enter the destructor again.
            CKbUnknown::AddRef();
            CKbUnknown::Release();
        }
        ++*m_pDestroyed;
    }

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override
    {
        // The cast picks the ITestFace part of the object, so a caller can turn the void pointer
        // straight back into an ITestFace pointer.
        if (KbIsEqualIID(iid, kTestIid))
            return GetInterface(static_cast<ITestFace*>(this), ppv);
        return CKbUnknown::QueryInterface(iid, ppv);
    }
    int Answer() override { return 42; }

    bool m_bTouchInDestructor = false;

private:
    // Points into the test's own stack, so destruction can still be counted once the object is
    // gone.
    int* m_pDestroyed;
};

TEST(KbUnknownTest, QueryInterfaceHandsOutTheObjectWithOneMoreReference)
{
    int destroyed = 0;
    CountedObject* object = new CountedObject(&destroyed);
    EXPECT_EQ(object->AddRef(), 1u);

    void* unknown = nullptr;
    EXPECT_EQ(object->QueryInterface(KBIID_IKbUnknown, &unknown), static_cast<uint32_t>(MVX_S_OK));
    // The cast goes through CKbUnknown because a direct one to IKbUnknown would be ambiguous.
    EXPECT_EQ(unknown, static_cast<IKbUnknown*>(static_cast<CKbUnknown*>(object)));

    void* face = nullptr;
    EXPECT_EQ(object->QueryInterface(kTestIid, &face), static_cast<uint32_t>(MVX_S_OK));
    ASSERT_EQ(face, static_cast<ITestFace*>(object));
    EXPECT_EQ(static_cast<ITestFace*>(face)->Answer(), 42);

    // Three references are held: the first AddRef and two queries. Releasing through different
    // faces gives 2, 1 and 0, which proves they share one count.
    EXPECT_EQ(static_cast<ITestFace*>(face)->Release(), 2u);
    EXPECT_EQ(static_cast<IKbUnknown*>(unknown)->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(KbUnknownTest, UnknownIdentifierOrNullOutPointerIsRefused)
{
    int destroyed = 0;
    CountedObject* object = new CountedObject(&destroyed);
    object->AddRef();

    KBIID almost = KBIID_IKbUnknown;
    // Flips one bit in the last byte, so a comparison that stops short of the full identifier
    // would wrongly match.
    almost.Data4[7] ^= 1;
    // Starts non-null so that the null checked afterwards must have been written by the refused
    // query.
    void* out = object;
    EXPECT_EQ(object->QueryInterface(almost, &out), static_cast<uint32_t>(MVX_E_NOINTERFACE));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->QueryInterface(KBIID_IKbUnknown, nullptr), static_cast<uint32_t>(MVX_E_POINTER));
    EXPECT_EQ(GetInterface(static_cast<ITestFace*>(object), nullptr), static_cast<uint32_t>(MVX_E_POINTER));

    EXPECT_EQ(object->Release(), 0u) << "the refused queries took no reference";
    EXPECT_EQ(destroyed, 1);
}

TEST(KbUnknownTest, DestructorThatTouchesItsOwnCountDestroysOnce)
{
    int destroyed = 0;
    CountedObject* object = new CountedObject(&destroyed);
    object->m_bTouchInDestructor = true;
    object->AddRef();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(KbUnknownTest, CountsReferencesFromManyThreads)
{
    int destroyed = 0;
    CountedObject* object = new CountedObject(&destroyed);
    // This reference keeps the count above zero while the threads run 8000 pairs. A lost update
    // would show as early destruction or a wrong final count.
    object->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 2000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
