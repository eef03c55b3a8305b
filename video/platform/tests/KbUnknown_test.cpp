// Reference counting, interface lookup and the interface identifiers, whose
// byte form is checked against Python's uuid module.
#include "video/platform/KbUnknown.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "video/platform/MvxInterfaceIds.h"

namespace {

struct IdCase
{
    const char* name;
    const char* text;
    const KBIID* iid;
};

#define ID_CASE(id, text) {#id, text, &id}
const IdCase kIdCases[] = {
    ID_CASE(KBIID_IKbUnknown, "00000000-7819-2510-0123-456789ABCDEF"),
    ID_CASE(MVXIID_IMvxVideoDeliverer, "131D8D30-10D6-459F-A956-9BF682932B08"),
    ID_CASE(MVXIID_IMvxVideoProvider, "C89B50BF-76BC-4C04-8EB8-25B7D198A796"),
    ID_CASE(MVXIID_IMvxVideoCapDevice, "48ADE5FE-54AE-4659-88EB-0A5206E49266"),
    ID_CASE(MVXIID_IMvxEnumVideoCapDevice, "38420FC4-3348-456E-BB1B-EE750E40E2B2"),
    ID_CASE(MVXIID_IMvxVideoCapEngine, "FA9C6970-1503-4329-8B53-40123347898E"),
    ID_CASE(MVXIID_IMvxVideoCrossBar, "144770E2-1E1A-4306-B6DA-4B3BAF8317D0"),
    ID_CASE(MVXIID_IMvxVideoRenderer, "2451F3C4-B4DF-4D5D-A4A4-040F2FAE8FFF"),
    ID_CASE(MVXIID_IMvxVideoSample, "74FA6D67-4C8A-403D-95B3-E24C9991F0FE"),
    ID_CASE(MVXIID_IMvxVideoSampleAllocator, "2DE0FAB1-0BE8-4021-B1E0-132CDAF18E1D"),
    ID_CASE(MVXIID_IMvxVideoRendererWinProfile, "306950BF-6FAC-429E-912D-2536045C7185"),
    ID_CASE(MVXIID_IMvxVideoDeliverer_VA, "E0321369-9933-4C1C-BE80-C0D6D8E08329"),
    ID_CASE(MVXIID_IMvxEngine, "24366B2D-73A7-41AD-AA3C-4F1DE4B133DF"),
    ID_CASE(MVXIID_IMvxVideoSourceChannel, "EA751378-C778-41D6-A3DE-81EC3D0DF3F5"),
    ID_CASE(MVXIID_IMvxVideoListenChannel, "A90EEBEE-E671-4B08-99FD-FBF70D375BC9"),
    ID_CASE(MVXIID_IMvxVideoListenChannel_Internal, "DBD9C2E8-23A8-4489-9C64-BDC32DE0429F"),
    ID_CASE(MVXIID_IMvxVideoCropper, "4B34FF5E-13F7-4860-9660-7690FABB973B"),
    ID_CASE(MVXIID_IMvxNetworkProber, "81D55286-95BE-4384-B1C4-928D2CF74A5B"),
    ID_CASE(MVXIID_IMvxPerformanceAuditor, "F4858802-53FB-4FE5-8884-222BA278B606"),
    ID_CASE(MVXIID_IMvxVideoRendererEffect, "EA97D2E1-6702-45B0-A58E-36E83C1121B1"),
    ID_CASE(MVXIID_IMvxDecoder, "EA97D2E1-6702-45B0-A58E-36E83C1121B3"),
    ID_CASE(MVXIID_IMvxEncoder, "EA97D2E1-6702-45B0-A58E-36E83C1121B6"),
    ID_CASE(MVXIID_IMvxEncoderLTR, "9FA9E673-07C5-4C4D-AC3D-76281F49A129"),
    ID_CASE(MVXIID_IMvxPriorityGenerator, "BB243BEB-8B53-4689-9992-603B295CF89A"),
    ID_CASE(MVXIID_IMvxPriorityGeneratorDS, "78ACC2ED-58E9-4CB9-A93A-F49016587D45"),
    ID_CASE(MVXIID_IMvxTranscoderEngine, "24366B2D-73A7-41AD-AA3C-4F1DE4B133FF"),
    ID_CASE(MVXIID_IMvxTranscoder, "24366B2D-73A7-41AD-AA3C-4F1DE4B13311"),
};
#undef ID_CASE

std::string HexOfMemory(const KBIID& iid)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&iid);
    std::string hex;
    char two[3];
    for (size_t i = 0; i < sizeof(iid); ++i) {
        snprintf(two, sizeof(two), "%02x", bytes[i]);
        hex += two;
    }
    return hex;
}

// Python's uuid.UUID(text).bytes_le, in hex, one line per text.
std::vector<std::string> PythonBytesLe()
{
    std::string command = "python3 -c 'import sys, uuid\nfor t in sys.argv[1:]: print(uuid.UUID(t).bytes_le.hex())'";
    for (const IdCase& c : kIdCases)
        command += std::string(" ") + c.text;
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[128];
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    if (pclose(pipe) != 0)
        lines.clear();
    return lines;
}

TEST(KbIidTest, EveryIdentifierEqualsPythonsBytesLe)
{
    std::vector<std::string> expected = PythonBytesLe();
    ASSERT_EQ(expected.size(), std::size(kIdCases)) << "python3 with the uuid module is needed";
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(kIdCases[i].name);
        EXPECT_EQ(HexOfMemory(*kIdCases[i].iid), expected[i]);
    }
}

TEST(KbIidTest, IdentifiersAreAllDifferent)
{
    for (size_t i = 0; i < std::size(kIdCases); ++i)
        for (size_t j = i + 1; j < std::size(kIdCases); ++j)
            EXPECT_FALSE(KbIsEqualIID(*kIdCases[i].iid, *kIdCases[j].iid)) << kIdCases[i].name << " " << kIdCases[j].name;
}

// An interface of this test, answered by the object below.
const KBIID kTestIid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

class ITestFace : public IKbUnknown
{
public:
    virtual int Answer() = 0;

protected:
    ~ITestFace() = default;
};

class CountedObject : public ITestFace, public CKbUnknown
{
public:
    explicit CountedObject(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
    ~CountedObject() override
    {
        // Work in a destructor may take and drop references of its own.
        if (m_bTouchInDestructor) {
            CKbUnknown::AddRef();
            CKbUnknown::Release();
        }
        ++*m_pDestroyed;
    }

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override
    {
        if (KbIsEqualIID(iid, kTestIid))
            return GetInterface(static_cast<ITestFace*>(this), ppv);
        return CKbUnknown::QueryInterface(iid, ppv);
    }
    int Answer() override { return 42; }

    bool m_bTouchInDestructor = false;

private:
    int* m_pDestroyed;
};

TEST(KbUnknownTest, QueryInterfaceHandsOutTheObjectWithOneMoreReference)
{
    int destroyed = 0;
    CountedObject* object = new CountedObject(&destroyed);
    EXPECT_EQ(object->AddRef(), 1u);

    void* unknown = nullptr;
    EXPECT_EQ(object->QueryInterface(KBIID_IKbUnknown, &unknown), static_cast<uint32_t>(MVX_S_OK));
    EXPECT_EQ(unknown, static_cast<IKbUnknown*>(static_cast<CKbUnknown*>(object)));

    void* face = nullptr;
    EXPECT_EQ(object->QueryInterface(kTestIid, &face), static_cast<uint32_t>(MVX_S_OK));
    ASSERT_EQ(face, static_cast<ITestFace*>(object));
    EXPECT_EQ(static_cast<ITestFace*>(face)->Answer(), 42);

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
    almost.Data4[7] ^= 1;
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
