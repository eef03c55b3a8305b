// The two faces of the process-wide audio/video sync controller that the
// video engine's channels call when a user hands one to them. Nothing in this
// system implements them; the channels then run without one.
#pragma once

#include <cstdint>

enum AV_SYNC_MEDIA_TYPE : int32_t
{
    AV_SYNC_MEDIA_TYPE_AUDIO = 0,
    AV_SYNC_MEDIA_TYPE_VIDEO = 1
};

enum AV_SYNC_ID_TYPE : int32_t
{
    AV_SYNC_ID_TYPE_SOURCE_ID = 0,
    AV_SYNC_ID_TYPE_NODE_ID = 1
};

enum AV_SYNC_PLAY_MODE : int32_t
{
    AV_SYNC_PLAY_MODE_DROP = 0,
    AV_SYNC_PLAY_MODE_PLAY = 1,
    AV_SYNC_PLAY_MODE_BUFFER = 2
};

class IAVSyncListenController
{
public:
    virtual int32_t SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE type, AV_SYNC_ID_TYPE idType, uint32_t id,
                                     uint32_t dwTimeStamp) = 0;
    virtual uint32_t GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE type, AV_SYNC_ID_TYPE idType, uint32_t id) = 0;
    // What to do now with the picture of dwTimeStamp (ms) of that source.
    virtual AV_SYNC_PLAY_MODE DecidePlay(AV_SYNC_MEDIA_TYPE type, AV_SYNC_ID_TYPE idType, uint32_t id,
                                         uint32_t dwTimeStamp) = 0;
    virtual ~IAVSyncListenController() {}
};

class IAVSyncSourceController
{
public:
    virtual int32_t SetCommonTimeStamp(uint32_t dwTimeStamp) = 0;
    // The common source's current time stamp in ms.
    virtual uint32_t GetCommonTimestamp() = 0;
    virtual ~IAVSyncSourceController() {}
};
