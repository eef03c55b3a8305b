// Test access to the process display's counts.
#pragma once

#include "video/platform/MvxUnixDisplay.h"

struct CMvxUnixDisplayTestPeer
{
    static int RefCount(const CMvxUnixDisplay& d) { return d.GetRefCount(); }
    static int ShmPoolSize(CMvxUnixDisplay& d) { return d.ShmPoolSize(); }
    static int DisplayRef() { return CMvxUnixDisplay::DisplayRef(); }
};
