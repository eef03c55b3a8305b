// The C entry points of the client media session in libmedialink: create
// and destroy sessions, drive the main thread's events and timers, clean
// up, and pass HTTP proxy settings and credentials to the HTTP layer.
#pragma once

#include <cstdio>

#include "session/client/MmClientSessionInterface.h"
#include "toolkit/CmDef.h"

typedef const char* LPCSTR;

typedef void (*f_OnHttpProxyNotifaction)(DWORD dwNotification, LPCSTR pszText);
typedef void (*f_OnProxyRequire)(char* pszHost);

// Codes of f_OnHttpProxyNotifaction.
enum : DWORD
{
    MM_PROXY_NOTIFY_ASK_CREDENTIALS = 2,
    MM_PROXY_NOTIFY_CLOSE_DIALOG = 3,
    MM_PROXY_NOTIFY_ASK_NTLM = 4
};

extern "C" {
CM_OS_EXPORT CmResult MMCreateClientSession(MM_SESSION_TYPE cType, IMmClientSessionSink* pSink,
                                            IMmClientSession*& pClientSession, BOOL bSplited);
CM_OS_EXPORT CmResult MMDestroyClientSession(MM_SESSION_TYPE cType, IMmClientSession*& pClientSession);
CM_OS_EXPORT void MmTpHeartBeat();
CM_OS_EXPORT void MmTpCleanup();
CM_OS_EXPORT CmResult MmSetProxy(LPCSTR aHost, LPCSTR aProxies);
CM_OS_EXPORT CmResult MmSetHttpProxyUsernameAndPassword(LPCSTR aUserName, LPCSTR aPassword);
CM_OS_EXPORT CmResult MmRegisterProxyRequirement(f_OnProxyRequire aRequirement);
CM_OS_EXPORT CmResult MmUnregisterProxyRequirement();
CM_OS_EXPORT CmResult MmRegisterHttpProxyNotifaction(f_OnHttpProxyNotifaction aNotification);
CM_OS_EXPORT CmResult MmStartSSR(BOOL bIsRecord, FILE* fp);
CM_OS_EXPORT CmResult MmStopSSR();
}
