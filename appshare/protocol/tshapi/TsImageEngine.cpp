// The DLC and PNG tables of the engine.
#include "appshare/protocol/tshapi/TsImageEngine.h"

namespace appshare {

DLCModule g_DLCModule = {};
PNGModule g_pngEngine = {};

int InitDLCEngine()
{
    g_DLCModule = {};
    g_DLCModule.hModule = 1;
    g_DLCModule.Compress = DLCCompress;
    g_DLCModule.CompressEx = DLCCompressEx;
    g_DLCModule.Decompress = DLCDecompress;
    g_DLCModule.GetClrTable = DLCGetClrTable;
    g_DLCModule.Initialize = DLCInitialize;
    g_DLCModule.Uninitialize = DLCUninitialize;
    g_DLCModule.Initialize();
    return 1;
}

void FreeDLCEngine()
{
    if (g_DLCModule.Uninitialize)
        g_DLCModule.Uninitialize();
    g_DLCModule.hModule = 0;
}

void InitPNGEngine()
{
    g_pngEngine = {};
}

int LoadPNGEngine()
{
    return 1;
}

void FreePNGEngine()
{
    g_pngEngine.hModule = 0;
}

}  // namespace appshare
