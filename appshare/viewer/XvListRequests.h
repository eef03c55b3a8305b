// The viewer's lists of the host's shareable applications and startable
// programs: the request for the program list, and the callback through which
// the host's lists arrive (binary data type 1 the programs, 5 the
// applications, each whole in one section). Sharing an application or
// starting a program is XvInput's.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

struct tagXvAsce;

constexpr uint16_t kXvBinaryProgramList = 1;
constexpr uint16_t kXvBinaryApplicationList = 5;

// Control command 7 with 1 and the viewer's share id. 0.
int XvRequestRemoteProgramList(tagXvAsce* pXvAsce);

// The engine's binary-data callback: a list replaces the viewer's and its
// session hears of it. A list whose total length passes its section is
// refused; other types are ignored. 0.
int32_t XShadowTransferBinaryData(LPTsAsce pAsce, uint32_t shareID, uint16_t binaryDataType, uint32_t param1,
                                  uint32_t param2, uint32_t binaryDataLength, uint32_t thisSectionSize,
                                  uint8_t* binaryData, uint16_t sectionNumber);

}  // namespace appshare
