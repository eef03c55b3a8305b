// The engine's tables of its image codecs beside JPEG and zip: the DLC
// codec's entry points, and a PNG table that nothing fills (PNG bitmaps are
// never sent; LoadPNGEngine answers 1 without loading anything).
#pragma once

#include "appshare/protocol/dlc/Dlc.h"

#include <cstdint>

namespace appshare {

struct DLCModule {
    uint32_t hModule;
    decltype(&::DLCCompress) Compress;
    decltype(&::DLCCompressEx) CompressEx;
    decltype(&::DLCDecompress) Decompress;
    decltype(&::DLCGetClrTable) GetClrTable;
    decltype(&::DLCFree) Free;
    decltype(&::DLCInitialize) Initialize;
    decltype(&::DLCUninitialize) Uninitialize;
};

// A PNG engine's entry points: a device-independent bitmap to a PNG stream
// and the release of that stream.
struct PNGModule {
    uint32_t hModule;
    uint8_t* (*DIBtoPNG)(const uint8_t* lpBits, int nWidth, int nHeight, int nBitCount, uint32_t* pdwSize);
    void (*PNGFreeMemory)(uint8_t* p);
};

extern DLCModule g_DLCModule;
extern PNGModule g_pngEngine;

// Fills the DLC table (Free stays empty) and starts the codec; 1.
int InitDLCEngine();
void FreeDLCEngine();
void InitPNGEngine();
int LoadPNGEngine();
void FreePNGEngine();

}  // namespace appshare
