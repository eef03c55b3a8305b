// Priority generators: temporal levels derived from the encoder's parameter
// record, priorities per layer and per shared-screen frame kind, faces.
#include "video/platform/MvxPriorityGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/platform/MvxInterfaceIds.h"
#include "video/platform/tests/MvxTraceRecorder.h"

namespace {

// The encoder module's SVCEncodingParam: 723 bytes, byte-packed, host order;
// temporal_layer_num at 12, spatial_layer_num at 16, frame_rate at 24, then
// four 168-byte spatial layer entries from 51 with their frame_rate at 8.
std::vector<unsigned char> SvcParam(int32_t temporalLayers, float frameRate, const std::vector<float>& layerRates)
{
    std::vector<unsigned char> record(723, 0xCC);
    int32_t spatialLayers = static_cast<int32_t>(layerRates.size());
    memcpy(&record[12], &temporalLayers, 4);
    memcpy(&record[16], &spatialLayers, 4);
    memcpy(&record[24], &frameRate, 4);
    for (size_t i = 0; i < layerRates.size() && i < 4; ++i)
        memcpy(&record[51 + 168 * i + 8], &layerRates[i], 4);
    return record;
}

// A reference-counted generator released at the end of the scope.
struct Generator
{
    Generator() : object(new CMvxPriorityGeneratorDS) { object->AddRef(); }
    ~Generator() { EXPECT_EQ(0u, object->Release()); }
    CMvxPriorityGeneratorDS* operator->() { return object; }
    CMvxPriorityGeneratorDS* object;
};

uint32_t LayerCount(Generator& g, uint32_t spatialId)
{
    uint32_t n = 99;
    g->GetTemporalLayerNum(spatialId, n);
    return n;
}

} // namespace

TEST(CMvxPriorityGenerator, UnconfiguredGenerator)
{
    Generator g;
    EXPECT_EQ(1u, LayerCount(g, 0));
    for (GORM_FRAME_IDC idc : {FRAMEIDC_T1, FRAMEIDC_T2, FRAMEIDC_T3, FRAMEIDC_T4}) {
        SCOPED_TRACE(idc);
        EXPECT_EQ(15, g->GetNalPrioirtybyFrameIdc(idc));
    }
    EXPECT_EQ(0, g->GetNalPrioirty(0, 0, 0));
}

TEST(CMvxPriorityGenerator, PerLayerLineIsAnInfoLine)
{
    // Asked for every encoded layer; written at the default level.
    Generator g;
    RecordingTraceSink recorder;
    ASSERT_EQ(MVX_TRACE_LEVEL_INFO, CMvxTrace::instance()->GetTraceLevel());
    g->GetNalPrioirty(0, 1, 0);
    std::vector<RecordingTraceSink::Line> lines =
        recorder.Matching("CMvxPriorityGeneratorSVC:: GetNalPrioirty() tid = ");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(static_cast<uint32_t>(MVX_TRACE_LEVEL_INFO), lines[0].level);
    EXPECT_EQ(0u, lines[0].text.find("MVX Info: "));
}

TEST(CMvxPriorityGenerator, FrameKinds)
{
    Generator g;
    std::vector<unsigned char> record = SvcParam(4, 30.0f, {30.0f});
    ASSERT_EQ(MVX_S_OK, g->SetEncodeParam(record.data()));
    struct Case
    {
        int32_t idc;
        int32_t priority;
    } const kCases[] = {
        {FRAMEIDC_IDR, 0}, {FRAMEIDC_I, 1},   {FRAMEIDC_LTR, 2}, {FRAMEIDC_T0, 3},      {FRAMEIDC_T1, 3},
        {FRAMEIDC_T2, 7},  {FRAMEIDC_T3, 11}, {FRAMEIDC_T4, 15}, {FRAMEIDC_INVALID, 15}, {5, 15},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.idc);
        GORM_FRAME_IDC idc = static_cast<GORM_FRAME_IDC>(c.idc);
        EXPECT_EQ(c.priority, g->GetNalPrioirtybyFrameIdc(idc));
    }
}

TEST(CMvxPriorityGenerator, TemporalLevelsPerSpatialLayer)
{
    Generator g;
    std::vector<unsigned char> record = SvcParam(4, 30.0f, {7.5f, 15.0f, 30.0f});
    ASSERT_EQ(MVX_S_OK, g->SetEncodeParam(record.data()));
    EXPECT_EQ(2u, LayerCount(g, 0)) << "ratio 4";
    EXPECT_EQ(3u, LayerCount(g, 1)) << "ratio 2";
    EXPECT_EQ(4u, LayerCount(g, 2)) << "ratio 1";

    struct Case
    {
        uint8_t did;
        std::vector<int32_t> byTid; // tid 0, 1, 2, ...
    } const kCases[] = {
        {0, {0, 7, 15}},
        {1, {0, 5, 10, 15}},
        {2, {0, 3, 7, 11, 15}},
        {9, {15, 15}}, // no such dependency id
    };
    for (const Case& c : kCases) {
        for (size_t tid = 0; tid < c.byTid.size(); ++tid) {
            SCOPED_TRACE("did " + std::to_string(c.did) + " tid " + std::to_string(tid));
            EXPECT_EQ(c.byTid[tid], g->GetNalPrioirty(c.did, static_cast<uint8_t>(tid), 0));
        }
    }
}

TEST(CMvxPriorityGenerator, RatioThresholds)
{
    struct Case
    {
        const char* name;
        int32_t temporalLayers;
        float layerRate; // at a total of 30 fps
        uint32_t levels;
    } const kCases[] = {
        {"ratio 1.5 keeps all", 4, 20.0f, 4},
        {"ratio 1.51 drops one", 4, 30.0f / 1.51f, 3},
        {"ratio 3.5", 4, 30.0f / 3.5f, 3},
        {"ratio 7.5", 4, 4.0f, 2},
        {"ratio 15.5", 4, 30.0f / 15.5f, 1},
        {"ratio 16 wraps below zero and is limited", 4, 30.0f / 16.0f, 5},
        {"one layer at half rate wraps and is limited", 1, 15.0f, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Generator g;
        std::vector<unsigned char> record = SvcParam(c.temporalLayers, 30.0f, {c.layerRate});
        ASSERT_EQ(MVX_S_OK, g->SetEncodeParam(record.data()));
        EXPECT_EQ(c.levels, LayerCount(g, 0));
    }
}

TEST(CMvxPriorityGenerator, RefusesWhatItCannotRead)
{
    RecordingTraceSink recorder;
    Generator g;
    std::vector<unsigned char> good = SvcParam(3, 30.0f, {15.0f, 30.0f});
    ASSERT_EQ(MVX_S_OK, g->SetEncodeParam(good.data()));

    uint32_t n = 99;
    EXPECT_EQ(MVX_E_INVALIDARG, g->GetTemporalLayerNum(2, n));
    EXPECT_EQ(1u, n);
    EXPECT_EQ(1u, recorder.Matching("MVX Error: CMvxPriorityGeneratorSVC::GetTemporalLayerNum(), spatial_id = 2, "
                                          "m_MaxDependencyID = 1")
                          .size());

    EXPECT_EQ(MVX_E_POINTER, g->SetEncodeParam(nullptr));
    for (std::vector<float> rates : {std::vector<float>{}, std::vector<float>(5, 30.0f)}) {
        SCOPED_TRACE(rates.size());
        std::vector<unsigned char> bad = SvcParam(3, 30.0f, rates);
        EXPECT_EQ(MVX_E_INVALIDARG, g->SetEncodeParam(bad.data()));
        EXPECT_EQ(3u, LayerCount(g, 1)) << "configuration kept";
    }
}

TEST(CMvxPriorityGenerator, BothFacesOfOneObject)
{
    Generator g;
    void* face = nullptr;
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), g->QueryInterface(MVXIID_IMvxPriorityGeneratorDS, &face));
    EXPECT_EQ(static_cast<IMvxPriorityGeneratorDS*>(g.object), face);
    static_cast<IMvxPriorityGeneratorDS*>(face)->Release();
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), g->QueryInterface(MVXIID_IMvxPriorityGenerator, &face));
    EXPECT_EQ(static_cast<IMvxPriorityGenerator*>(g.object), face);
    static_cast<IMvxPriorityGenerator*>(face)->Release();
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), g->QueryInterface(KBIID_IKbUnknown, &face));
    static_cast<IKbUnknown*>(face)->Release();
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), g->QueryInterface(MVXIID_IMvxVideoCropper, &face));
    EXPECT_EQ(nullptr, face);
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_POINTER), g->QueryInterface(MVXIID_IMvxPriorityGeneratorDS, nullptr));

    // The plain SVC generator answers only its own face.
    CMvxPriorityGeneratorSVC* svc = new CMvxPriorityGeneratorSVC;
    svc->AddRef();
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), svc->QueryInterface(MVXIID_IMvxPriorityGeneratorDS, &face));
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), svc->QueryInterface(MVXIID_IMvxPriorityGenerator, &face));
    EXPECT_EQ(1u, svc->Release());
    EXPECT_EQ(0u, svc->Release());
}
