// Scripts of the fake decoder, processing, extractor and encoder modules the
// adapter tests load in place of the real ones; each fake exports its script
// through "FakeScript" so a test can steer it and read what it saw.
#pragma once

#include <cstdint>

struct FakeModuleScript
{
    // Decoder: results of the decoding call with data and of the flushing
    // call, the picture the flush hands out (0 x 0: none) and the options.
    int32_t firstResult;
    int32_t secondResult;
    int32_t width;
    int32_t height;
    int32_t temporalId;   // -1: option left unfilled
    int32_t frameNum;     // below 0: option left unfilled
    int32_t idrPicId;
    int32_t ltrMarking;
    int32_t ltrMarkedFrameNum;
    int32_t decodeCalls;
    int32_t liveDecoders;
    int32_t lastBsType;
    // Processing: result of Process and the formats of its last call.
    int32_t processResult;
    int32_t lastSrcFormat;
    int32_t lastDstFormat;
    int32_t liveVps;
    // Extractor: the size reported and how many leading bytes Extract keeps.
    int32_t pictureWidth;
    int32_t pictureHeight;
    int32_t extractKeep;
    int32_t liveExtractors;
    int32_t lastTargetDid;
    // Processing: the destination window of the last call.
    int32_t lastDstWidth;
    int32_t lastDstHeight;
    // Decoder: result of the start call.
    int32_t initResult;
    // H.264 encoder: the layers of the pause picture, two bits each from
    // the lowest (0 a good layer, 1 no buffer, 2 a first byte other than 0),
    // and the byte the good layers are filled with.
    int32_t pauseLayerNum;
    int32_t pauseLayerKinds;
    int32_t pauseFill;
    // VP8 encoder: whether encode produces a frame (1), reports one of no
    // bytes (2) or one without a buffer (3), and the calls made.
    int32_t vpxProduce;
    int32_t vpxEncodeCalls;
    // Decoder: the largest length a decoding call was given without data.
    int32_t maxNullSrcLen;
};

typedef FakeModuleScript* (*LPFakeModuleScript)();
