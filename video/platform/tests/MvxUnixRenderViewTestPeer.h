// Test access to the render view's state read-outs.
#pragma once

#include "video/platform/MvxUnixRenderView.h"

// Static forwarders, each calling the view's read-out of the same name through a const reference,
// so a test can check frame codes, working size and overlay entries without changing the view.
// Nothing is stored here.
struct CMvxUnixRenderViewTestPeer
{
    static const VideoFrame& WorkingFrame(const CMvxUnixRenderView& v) { return v.WorkingFrame(); }
    static unsigned int InputCode(const CMvxUnixRenderView& v) { return v.InputCode(); }
    static unsigned int WorkingCode(const CMvxUnixRenderView& v) { return v.WorkingCode(); }
    static unsigned int OutputCode(const CMvxUnixRenderView& v) { return v.OutputCode(); }
    static int ShmImage(const CMvxUnixRenderView& v) { return v.ShmImage(); }
    // The view's answer is handed on unchecked, so the caller tests the pointer before reading
    // through it.
    static const MMD_BMP_RENDER_STRUCT* FindPicture(const CMvxUnixRenderView& v, unsigned int id)
    {
        return v.FindPicture(id);
    }
    static const MMD_TEXT_RENDER_STRUCT* FindText(const CMvxUnixRenderView& v, unsigned int id)
    {
        return v.FindText(id);
    }
    static int PictureCount(const CMvxUnixRenderView& v) { return v.PictureCount(); }
    static int TextCount(const CMvxUnixRenderView& v) { return v.TextCount(); }
};
