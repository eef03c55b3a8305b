// The two faces of the process-wide audio/video sync controller that media
// channels are handed: the sending side reads the common media clock, the
// playing side reports its play-out time and asks what to do with a frame.
// Header only, so that engines can take a controller without linking it; the
// QoS library (session/qos/AVSyncController.h) implements both. It stands
// beneath the toolkit: the results are the toolkit's CmResult (int32_t), the
// times and ids its DWORD (uint32_t), and each face's type information is
// exported as the toolkit's CM_OS_EXPORT would.
#pragma once

#include <cstdint>

enum AV_SYNC_MEDIA_TYPE : int32_t
{
    AV_SYNC_MEDIA_TYPE_NONE = -1,
    AV_SYNC_MEDIA_TYPE_AUDIO = 0,
    AV_SYNC_MEDIA_TYPE_VIDEO = 1,
    AV_SYNC_MEDIA_TYPE_AVSYNC_CONTROLLER = 2,
};

enum AV_SYNC_ID_TYPE : int32_t
{
    AV_SYNC_ID_TYPE_SOURCE_ID = 0,
    AV_SYNC_ID_TYPE_NODE_ID = 1,
};

enum AV_SYNC_PLAY_MODE : int32_t
{
    AV_SYNC_PLAY_MODE_DROP = 0,
    AV_SYNC_PLAY_MODE_PLAY = 1,
    AV_SYNC_PLAY_MODE_BUFFER = 2,
};

class __attribute__((visibility("default"))) IAVSyncSourceController
{
public:
    virtual int32_t SetCommonTimeStamp(uint32_t timestamp) = 0;
    virtual uint32_t GetCommonTimestamp() = 0;
    virtual ~IAVSyncSourceController() {}
};

class __attribute__((visibility("default"))) IAVSyncListenController
{
public:
    virtual int32_t SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, uint32_t dwID,
                                     uint32_t uPlayTimeStamp) = 0;
    virtual int32_t GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, uint32_t dwID,
                                     AV_SYNC_MEDIA_TYPE gettype, uint32_t& uPlayTimeStamp) = 0;
    virtual AV_SYNC_PLAY_MODE DecidePlay(AV_SYNC_MEDIA_TYPE playType, AV_SYNC_ID_TYPE IDtype, uint32_t dwID,
                                         uint32_t uTimeStamp) = 0;
    virtual ~IAVSyncListenController() {}
};
