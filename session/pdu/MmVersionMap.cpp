// The version mapping of the session API.
#include "session/pdu/MmVersionMap.h"

namespace {

struct VersionPair
{
    BYTE btMain;
    BYTE btOld;
};

constexpr VersionPair kVersions[] = {{0, 1}, {21, 2}, {22, 4}, {24, 8}, {25, 16}, {27, 32}};

// Main versions from here on are newer than every old value and map to 1.
constexpr BYTE kFirstUnmappedMain = 28;

}  // namespace

BYTE MainVersionToOldValue(BYTE btMainVersion)
{
    if (btMainVersion >= kFirstUnmappedMain)
        return 1;
    for (const VersionPair& v : kVersions) {
        if (v.btMain == btMainVersion)
            return v.btOld;
    }
    return 0;
}

BYTE OldValueToMainVersion(BYTE btOldValue)
{
    for (const VersionPair& v : kVersions) {
        if (v.btOld == btOldValue)
            return v.btMain;
    }
    return 0;
}
