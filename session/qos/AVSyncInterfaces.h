// The two faces of the process-wide audio/video sync controller that media
// channels are handed: the sending side reads the common media clock, the
// playing side reports its play-out time and asks what to do with a frame.
// Header only, so that engines can take a controller without linking it.
#pragma once

#include <cstdint>

#include "toolkit/CmDef.h"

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

class CM_OS_EXPORT IAVSyncSourceController
{
public:
    virtual CmResult SetCommonTimeStamp(DWORD timestamp) = 0;
    virtual DWORD GetCommonTimestamp() = 0;
    virtual ~IAVSyncSourceController() {}
};

class CM_OS_EXPORT IAVSyncListenController
{
public:
    virtual CmResult SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                      DWORD uPlayTimeStamp) = 0;
    virtual CmResult GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                      AV_SYNC_MEDIA_TYPE gettype, DWORD& uPlayTimeStamp) = 0;
    virtual AV_SYNC_PLAY_MODE DecidePlay(AV_SYNC_MEDIA_TYPE playType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                         DWORD uTimeStamp) = 0;
    virtual ~IAVSyncListenController() {}
};
