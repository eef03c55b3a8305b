// The node controller a replay goes through, as the document model hands it
// on from the application to its remote view (IDvRemoteViewLink::RVN_InitArm):
// the model asks nothing of it. The player layer's controllers are ones
// (IArmNodeController, docshare/playback/ArmNodeController.h); the remote
// view that takes one knows it as such.
#pragma once

class IDvNodeController {
protected:
    ~IDvNodeController() = default;
};
