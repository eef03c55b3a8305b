/* Exports of the launcher shell oxconfshell, which a browser plug-in
   container loads to start the player rvnplay, with the event record it
   sends back and the conference record it is handed. */
#ifndef OXCONFAPI_H
#define OXCONFAPI_H

#include <X11/Xlib.h>
#include <stdint.h>

#include "launcher/oxhbtapi.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define OXCONF_API __attribute__((visibility("default")))
#else
#define OXCONF_API
#endif

typedef int32_t XOxConfResult;

typedef struct tagXOxConfEvent {
    int32_t param;
    int32_t type;
} XOxConfEvent;

/* The one event the launcher sends: its work for a launch is over. */
#define XOxConfExit 0

typedef XOxConfResult (*XOxConfEventHandler)(XOxConfEvent* pEvent);

/* A conference to create: conference, user, host, telephony, window title
   and size settings, as texts. The launcher does not read it. */
typedef struct tagCONFDATA {
    const char* apchItems[27];
} CONFDATA, *LPCONFCREATEDATA;

/* The native-data handle is a dummy, always the value 1. */
OXCONF_API void* OxCreateNativeData(void);
OXCONF_API void OxCreateNativeDataEx(void** pObject);
/* Keeps the container's cookie and function table; 0. */
OXCONF_API int OxConfSetHbtInterface(void* pHbt, HBTInterface* p);
/* Keeps the handler that receives the exit notice; 0. */
OXCONF_API int OxConfSetEventHandler(XOxConfEventHandler lpHandler);
OXCONF_API void OxSetComponentInfo(char* lpShell, char* lpConf);
/* Writes the parameter file, starts rvnplay detached from the caller and,
   20 ms later on the GLib default main context, sends XOxConfExit; 0. */
OXCONF_API int OxLaunchNativeEx(void* p, Display* dpy, Window winEmbed, LPCONFCREATEDATA lpData);
OXCONF_API int OxPopupNativeWnd(void* p, Display* dpy, Window winEmbed);
/* Forgets the table and the handler and drops a pending exit notice. */
OXCONF_API void OxDestroyNativeData(void* p);

#ifdef __cplusplus
}
#endif

#endif
