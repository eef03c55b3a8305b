// Module-wide state of the document-share module: the application (what the
// layers below the viewer ask of it, docshare/model/PDApp.h, and what the
// drawing layer asks, docshare/gdi/x11/PDDrawApp.h), the
// remote-printing flag, the instance count, the memory drawing context and
// the channel identifiers.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstddef>
#include <utility>
#include <vector>

class IPDApp;
class IPDDrawApp;

extern IPDApp* g_pDvApp;
extern IPDDrawApp* g_pDvDrawApp;
extern BOOL g_bIsRemotePrinting;
extern int g_nInstance;
extern HDC g_hDCMem24;
extern std::vector<std::pair<DWORD, void*>> g_vRetainedObject;

class PDGlobal {
public:
    // The viewer's application; DvSetApp of the viewer sets it.
    static IPDApp* GetApp() { return g_pDvApp; }
    // The same application as the drawing layer sees it.
    static IPDDrawApp* GetDrawApp() { return g_pDvDrawApp; }
    // App is an IPDApp, which extends IPDDrawApp: both are set at once, so
    // that the drawing layer sees the application the layers above see.
    template <class App>
    static void SetApp(App* pApp)
    {
        g_pDvApp = pApp;
        g_pDvDrawApp = pApp;
    }
    static void SetApp(std::nullptr_t)
    {
        g_pDvApp = nullptr;
        g_pDvDrawApp = nullptr;
    }
    // An application that answers only the drawing layer (its tests).
    static void SetDrawApp(IPDDrawApp* pApp)
    {
        g_pDvApp = nullptr;
        g_pDvDrawApp = pApp;
    }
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
