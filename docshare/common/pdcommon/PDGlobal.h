// Module-wide state of the document-share module: the remote-printing flag,
// the instance count, the memory drawing context and the channel
// identifiers. The application is no part of it: each drawing context
// carries the one it draws for (docshare/gdi/x11/PDDrawApp.h), the viewer
// keeps its own (docshare/viewer/DvGlobals.h).
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <utility>
#include <vector>

extern BOOL g_bIsRemotePrinting;
extern int g_nInstance;
// Nothing sets the memory drawing context (PDGraphics::MemoryDC() answers
// 0) and nothing fills the retained-object list: neither holds a viewer's
// state.
extern HDC g_hDCMem24;
extern std::vector<std::pair<DWORD, void*>> g_vRetainedObject;

class PDGlobal {
public:
    static BOOL IsRemotePrinting() { return g_bIsRemotePrinting; }
    static void IsRemotePrinting(BOOL bVal) { g_bIsRemotePrinting = bVal; }
    static int IncreaseInstanceNumber() { return ++g_nInstance; }
    static int DecreaseInstanceNumber() { return --g_nInstance; }
    static int InstanceNumber() { return g_nInstance; }

    // Bits 0-15 the document id's low half, bits 16-21 the object index
    // (shifted in unmasked), bits 22-31 the document id's high half.
    static DWORD FormChannelID(DWORD nDocID, DWORD nObjIndex);
    static DWORD GetObjIndex(DWORD nChannelID) { return (nChannelID & 0x3F0000) >> 16; }
};
