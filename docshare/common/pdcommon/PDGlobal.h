// Module-wide state of the document-share module: the viewer application
// and the application interface, the remote-printing flag, the instance
// count, the memory drawing context and the channel identifiers. Drawing
// does not go through the application kept here: each drawing context
// carries the one it draws for (docshare/gdi/x11/PDDrawApp.h).
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <utility>
#include <vector>

// The application object as the module globals hold it. The viewer's
// application (docshare/viewer) is one through the drawing layer's
// interface (docshare/gdi/x11/PDDrawApp.h); a layer that knows the
// application's own interface reaches it with dynamic_cast.
class IPDAppObject {
public:
    virtual ~IPDAppObject() = default;
};

// An application interface a host may hand the module.
class IPDAppIF {
public:
    virtual ~IPDAppIF() = default;
};

// The viewer application its DvSetApp registers (null before and after).
extern IPDAppObject* g_pDvApp;
// An application interface the module itself never sets.
extern IPDAppIF* g_pApp;
extern BOOL g_bIsRemotePrinting;
extern int g_nInstance;
// Nothing sets the memory drawing context (PDGraphics::MemoryDC() answers
// 0) and nothing fills the retained-object list: neither holds a viewer's
// state.
extern HDC g_hDCMem24;
extern std::vector<std::pair<DWORD, void*>> g_vRetainedObject;

class PDGlobal {
public:
    static IPDAppObject* GetApp() { return g_pDvApp; }
    static void SetApp(IPDAppObject* pApp) { g_pDvApp = pApp; }
    static IPDAppIF* GetAppIF() { return g_pApp; }
    static void SetAppIF(IPDAppIF* pImpIF) { g_pApp = pImpIF; }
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
