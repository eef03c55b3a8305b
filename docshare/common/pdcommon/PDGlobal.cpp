// Module globals, built when the module is loaded.
#include "docshare/common/pdcommon/PDGlobal.h"

IPDAppObject* g_pDvApp = nullptr;
IPDAppIF* g_pApp = nullptr;
BOOL g_bIsRemotePrinting = 0;
int g_nInstance = 0;
HDC g_hDCMem24 = 0;
std::vector<std::pair<DWORD, void*>> g_vRetainedObject;

DWORD PDGlobal::FormChannelID(DWORD nDocID, DWORD nObjIndex)
{
    return (nDocID & 0xFFFF) | (nObjIndex << 16) | ((nDocID >> 16) << 22);
}
