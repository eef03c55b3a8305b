// Helpers shared by the codec tests: the video platform's recording trace
// sink, a recording decoder sink and the folders the fake and the real
// modules are built in.
#pragma once

#include <string>
#include <vector>

#include "video/codec/MvxDecoder.h"
#include "video/codec/MvxModule.h"
#include "video/codec/tests/FakeCodecModules.h"
#include "video/platform/MvxTrace.h"
#include "video/platform/tests/MvxTraceRecorder.h"

struct DecodedPicture
{
    int colorSpace;
    uint32_t timeStamp;
    int width;
    int height;
    std::vector<unsigned char> data;
    MvxVideoType sampleType;
};

class CRecordingDecoderSink : public IMvxVideoDecoderSink
{
public:
    int32_t OnDecoded(int iColorSpace, uint32_t time_stamp, int width, int height, void* sample) override
    {
        DecodedPicture pic{iColorSpace, time_stamp, width, height, {}, MvxUnknown};
        if (sample) {
            IMvxVideoSample* s = static_cast<IMvxVideoSample*>(sample);
            unsigned char* p = nullptr;
            uint32_t len = 0;
            s->GetDataPointer(&p);
            s->GetDataLength(&len);
            pic.data.assign(p, p + len);
            MvxVideoFormat f{};
            s->GetVideoFormat(&f);
            pic.sampleType = f.video_type;
        }
        pictures.push_back(pic);
        return 0;
    }
    int32_t OnMessage(MvxCodecMessageType, void*) override { return 0; }
    int32_t OnKeyFrameLost() override
    {
        ++keyFrameLost;
        return 0;
    }
    int32_t OnLTRrecoveryRequest(void* p) override
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        ltrRequests.emplace_back(b, b + 16);
        return 0;
    }
    int32_t OnLTRMarking(void* p) override
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        ltrMarks.emplace_back(b, b + 12);
        return 0;
    }

    std::vector<DecodedPicture> pictures;
    int keyFrameLost = 0;
    std::vector<std::vector<unsigned char>> ltrRequests;
    std::vector<std::vector<unsigned char>> ltrMarks;
};

// The script of one fake module, found through the module's own handle.
inline FakeModuleScript* ScriptOf(IMvxModule* module)
{
    LPFakeModuleScript fn = module ? reinterpret_cast<LPFakeModuleScript>(module->QueryMethod("FakeScript")) : nullptr;
    return fn ? fn() : nullptr;
}

// Points the loader at a folder for the life of the object.
class CModuleDirScope
{
public:
    explicit CModuleDirScope(const std::string& dir) { MvxSetModuleDir(dir.c_str()); }
    ~CModuleDirScope() { MvxSetModuleDir(nullptr); }
};

inline std::string FakeModuleDir() { return FAKE_MODULE_DIR; }
inline std::string RealModuleDir() { return REAL_MODULE_DIR; }
