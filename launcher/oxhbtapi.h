/* The browser plug-in container's function table as it hands it to the
   launcher. Only the slot order is shared with the container: the launcher
   calls three entries, the others keep their places under a generic type. */
#ifndef OXHBTAPI_H
#define OXHBTAPI_H

#ifdef __cplusplus
extern "C" {
#endif

/* The number of parameters the container holds. */
typedef int (*PFNHBTGETPARAMCOUNT)(void* pCookie);
/* The value of a named parameter; null or "" when the container has none. */
typedef const char* (*PFNHBTGETPARAM)(void* pCookie, const char* pchName);
/* Nonzero when an entry exists at nIndex, with its name and value (both the
   container's). */
typedef int (*PFNHBTGETPARAMAT)(void* pCookie, int nIndex, const char** ppchName, const char** ppchValue);
/* An entry the launcher never calls; its real type is the container's. */
typedef void (*PFNHBTENTRY)(void);

typedef struct tagHBTInterface {
    PFNHBTENTRY pfnGetVersion;
    PFNHBTENTRY pfnRegisterStreamSap;
    PFNHBTENTRY pfnUnregisterStreamSap;
    PFNHBTENTRY pfnGetStream;
    PFNHBTENTRY pfnPostStream;
    PFNHBTENTRY pfnAbortStream;
    PFNHBTGETPARAMCOUNT pfnGetParamCount;
    PFNHBTENTRY pfnSetParam;
    PFNHBTGETPARAM pfnGetParam;
    PFNHBTGETPARAMAT pfnGetParamAt;
    PFNHBTENTRY pfnChangeLocation;
    PFNHBTENTRY pfnGetFileAtUrl;
    PFNHBTENTRY pfnUnpackFile;
    PFNHBTENTRY pfnSetHook;
    PFNHBTENTRY pfnGetPluginNativeWindow;
    PFNHBTENTRY pfnGetPluginDir;
    PFNHBTENTRY pfnSetUserData;
    PFNHBTENTRY pfnGetUserData;
    PFNHBTENTRY pfnShowMessage;
    PFNHBTENTRY pfnGetPluginNativeWindowClipRect;
    PFNHBTENTRY pfnGetParent;
    PFNHBTENTRY pfnGetEmbedParent;
    PFNHBTENTRY pfnGetDisplay;
    PFNHBTENTRY pfnStartTimer;
    PFNHBTENTRY pfnStopTimer;
    PFNHBTENTRY pfnReStopTimer;
    PFNHBTENTRY pfnSetPauseHeartbeat;
} HBTInterface;

#ifdef __cplusplus
}
#endif

#endif
