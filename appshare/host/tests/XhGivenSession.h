// A presenting session made with what its maker hands it besides the parent
// widget, type and meeting type: the conference context, the shared display
// and the owner's table.
#pragma once

#include "appshare/host/XhHostSession.h"

namespace appshare {
namespace test {

class XhGivenSession : public CXHostSession {
public:
    XhGivenSession(void* wiParent, int nType, int meetingType, const XAsSessionContext* pContext,
                   Display* dpy = nullptr, const TShareHooks* pOwner = nullptr)
        : CXHostSession(wiParent, nType, meetingType, pContext, dpy, pOwner)
    {
    }
};

}  // namespace test
}  // namespace appshare
