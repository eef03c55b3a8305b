// The conference layer of a live meeting client as the attachment client
// reaches it: its node controller and the callbacks it makes are the
// conference layer's (t120/ArmNodeController.h, t120/ArmSinks.h, which the
// document module shares); a live client's conference manager hands out
// the node controller through the accessor it gives the module
// (XAsSetArmInterface), which each session's context carries
// (XAsSession.h).
#pragma once

#include "t120/ArmNodeController.h"
#include "t120/ArmSinks.h"

#include <cstdint>

namespace appshare {

// The conference manager's accessor: the node controller for a server
// address, or null.
typedef IArmNodeController* (*IArmGetNodeController)(const char* lpServerAddress);

struct tagXAsArmInterface {
    IArmGetNodeController pfnGetNodeController;
};
typedef tagXAsArmInterface XAsArmInterface;

}  // namespace appshare
