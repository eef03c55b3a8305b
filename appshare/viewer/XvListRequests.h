// The viewer's lists of the host's shareable applications and startable
// programs: the requests that share, unshare or start one and ask for the
// program list, and the callback through which the host's lists arrive
// (binary data type 1 the programs, 5 the applications, each whole in one
// section).
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

struct tagXvAsce;

constexpr uint16_t kXvBinaryProgramList = 1;
constexpr uint16_t kXvBinaryStartProgram = 2;
constexpr uint16_t kXvBinaryApplicationList = 5;

// Control command 7 with 21 (share) for an application not shared, 22
// (unshare) for a shared one; nothing for an id not in the list. 0.
int XvShareRemoteApplication(tagXvAsce* pXvAsce, uint32_t id);
// Binary data of type 2 holding the name (with its 0) of every program of
// that id. 0.
int XvShareRemoteProgram(tagXvAsce* pXvAsce, uint32_t id);
// Control command 7 with 1 and the viewer's share id. 0.
int XvRequestRemoteProgramList(tagXvAsce* pXvAsce);

// The engine's binary-data callback: a list replaces the viewer's and its
// session hears of it. A list whose total length passes its section is
// refused; other types are ignored. 0.
int32_t XShadowTransferBinaryData(LPTsAsce pAsce, uint32_t shareID, uint16_t binaryDataType, uint32_t param1,
                                  uint32_t param2, uint32_t binaryDataLength, uint32_t thisSectionSize,
                                  uint8_t* binaryData, uint16_t sectionNumber);

}  // namespace appshare
