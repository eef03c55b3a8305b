// Systematic Reed-Solomon erasure code over GF(2^8) from a Vandermonde
// matrix: k data symbols give n - k parity symbols, and any k of the n
// symbols rebuild every data symbol. Coding models are cached per (k, n) for
// as long as some RTP session holds the cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Longest symbol the code accepts, in bytes.
#define MAX_PACKET_SIZE 1600

// One coding model: rows 0..k-1 of the n x k encoding matrix are the
// identity, rows k..n-1 give the parity symbols.
struct rs_param_
{
    int k;
    int n;
    std::unique_ptr<uint8_t[]> enc_matrix; // n * k bytes, row-major
};

class CRsFec
{
public:
    // Builds the field tables once; later calls do nothing. Returns 0.
    static int InitRsCoding();

    // Null for k < 1, k > n or n > 256, or when memory runs out.
    static rs_param_* CreateRsModel(int k, int n);
    static void DeleteRsModel(rs_param_* p);

    // Parity symbol j (n - k of them, each `size` bytes) from the k data
    // symbols. 0; 1 when a symbol is longer than MAX_PACKET_SIZE or an
    // argument is unusable.
    static int Encode(rs_param_* p, unsigned char** src, int size, unsigned char** dst);
    // As above with one length per data symbol: shorter ones count as
    // zero-extended and every parity symbol gets the largest length.
    static int Encode(rs_param_* p, unsigned char** src, int* sizes, unsigned char** dst);

    // src holds k received symbols, index[i] the symbol number (0..n-1) of
    // src[i], all different; dst[j] receives data symbol wanted[j] (0..k-1)
    // for j < count. 0; 1 when a symbol is too long, an argument is
    // unusable or the selection cannot be inverted (nothing is written then).
    static int Decode(rs_param_* p, unsigned char** src, int size, int* index, unsigned char** dst,
                      int* wanted, int count);
    static int Decode(rs_param_* p, unsigned char** src, int* sizes, int* index, unsigned char** dst,
                      int* wanted, int count);

private:
    friend struct CRsFecTestPeer;
    // Set once the tables are built (under the build's once flag).
    static std::atomic<bool> m_bInited;
    // Field arithmetic; the tables are built on first use.
    static unsigned char Multiply(unsigned char a, unsigned char b);
    static unsigned char Exp(int i);
    static int Log(unsigned char a);
};

// The cached model for (k, n), created on first request (a failed creation is
// retried on the next one). The cache owns it; null when it cannot be built.
rs_param_* GetRsModel(int k, int n);
// Each RTP session retains the cache once while it lives; the first holder
// and the last release empty it.
int RsMapRetain();
void RsMapRelease();

// XORs src into dst in whole 16-byte blocks only.
void gf_add(unsigned char* dst, const unsigned char* src, int len);
// a / b; 0 when a or b is 0.
unsigned char gf_divide(unsigned char a, unsigned char b);
