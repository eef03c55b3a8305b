// Test access to the Reed-Solomon code's field arithmetic and to the size of
// its model cache.
#pragma once

#include "video/rtp/RsFec.h"

// Number of (k, n) entries the cache holds now.
int RsMapModelCount();

struct CRsFecTestPeer
{
    static unsigned char Multiply(unsigned char a, unsigned char b) { return CRsFec::Multiply(a, b); }
    static unsigned char Exp(int i) { return CRsFec::Exp(i); }
    static int Log(unsigned char a) { return CRsFec::Log(a); }
    static int ModelCount() { return RsMapModelCount(); }
};
