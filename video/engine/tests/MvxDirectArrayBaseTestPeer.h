// Test access to the packet ring's sizes.
#pragma once

#include "video/engine/MvxDirectArrayBase.h"

struct CDirectArrayBaseTestPeer
{
    static DWORD BlockSize(const CDirectArrayBase& r) { return r.GetBlockSize(); }
    static DWORD NodeCount(const CDirectArrayBase& r) { return r.GetNodeCount(); }
    static DWORD MaxCount(const CDirectArrayBase& r) { return r.GetMaxCount(); }
};
