// Reed-Solomon erasure code over GF(2^8) and the process-wide model cache.
#include "video/rtp/RsFec.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "video/rtp/MvxRtpTrace.h"

namespace {

// One primitive polynomial per degree, bit i the coefficient of x^i; the
// code works in GF(2^8), so only degree 8 (x^8 + x^4 + x^3 + x^2 + 1) is used.
const unsigned int prim_poly[33] = {0,    1,    7,    11,   19,    37,    67,   137,  285,
                                    529,  1033, 2053, 4179, 8219, 17475, 32771, 69643};
const int kFieldBits = 8;
const int kFieldSize = 1 << kFieldBits; // 256 elements
const int kGroupOrder = kFieldSize - 1; // 255 non-zero elements
const int kMaxSymbols = kFieldSize;     // n never exceeds the number of points
const size_t kStackWorkCells = 8192;   // work matrices up to this many bytes stay on the stack

struct GfTables
{
    // alpha^i for i = 0..254, repeated so that a sum of two logarithms
    // indexes it without reduction.
    unsigned char gf_exp[2 * kGroupOrder];
    // Logarithm of each non-zero element; 255 marks zero.
    int gf_log[kFieldSize];
    unsigned char gf_mul_table[kFieldSize][kFieldSize];
    unsigned char gf_div_table[kFieldSize][kFieldSize];
};

GfTables g_tables;
std::once_flag g_tablesOnce;

void BuildTables()
{
    GfTables& t = g_tables;
    const unsigned int poly = prim_poly[kFieldBits];
    unsigned int mask = 1;
    t.gf_exp[kFieldBits] = 0;
    for (int i = 0; i < kFieldBits; ++i, mask <<= 1) {
        t.gf_exp[i] = static_cast<unsigned char>(mask);
        if (poly & (1u << i))
            t.gf_exp[kFieldBits] ^= static_cast<unsigned char>(mask);
    }
    for (int i = kFieldBits + 1; i < kGroupOrder; ++i) {
        unsigned char prev = t.gf_exp[i - 1];
        if (prev < 0x80)
            t.gf_exp[i] = static_cast<unsigned char>(prev << 1);
        else
            t.gf_exp[i] = static_cast<unsigned char>(((prev & 0x7F) << 1) ^ t.gf_exp[kFieldBits]);
    }
    for (int i = 0; i < kGroupOrder; ++i)
        t.gf_exp[i + kGroupOrder] = t.gf_exp[i];

    t.gf_log[0] = kGroupOrder;
    for (int i = 0; i < kGroupOrder; ++i)
        t.gf_log[t.gf_exp[i]] = i;

    for (int a = 0; a < kFieldSize; ++a) {
        for (int b = 0; b < kFieldSize; ++b) {
            if (a == 0 || b == 0) {
                t.gf_mul_table[a][b] = 0;
                t.gf_div_table[a][b] = 0;
                continue;
            }
            int la = t.gf_log[a];
            int lb = t.gf_log[b] % kGroupOrder;
            t.gf_mul_table[a][b] = t.gf_exp[la + lb];
            t.gf_div_table[a][b] = t.gf_exp[la + kGroupOrder - lb];
        }
    }
}

inline unsigned char gf_mul(unsigned char a, unsigned char b)
{
    return g_tables.gf_mul_table[a][b];
}

inline unsigned char gf_inverse(unsigned char b)
{
    return g_tables.gf_div_table[1][b];
}

// dst ^= c * src over size bytes: 16 source bytes at a time are translated
// through row c of the product table and XORed as whole blocks.
void gf_addmul(unsigned char* dst, const unsigned char* src, unsigned char c, int size)
{
    if (c == 0 || size <= 0)
        return;
    const unsigned char* row = g_tables.gf_mul_table[c];
    unsigned char scratch[16];
    int whole = size - size % 16;
    for (int i = 0; i < whole; i += 16) {
        for (int j = 0; j < 16; ++j)
            scratch[j] = row[src[i + j]];
        gf_add(dst + i, scratch, 16);
    }
    for (int i = whole; i < size; ++i)
        dst[i] ^= row[src[i]];
}

// c = a (rows x inner) * b (inner x cols).
void matmul(const unsigned char* a, const unsigned char* b, unsigned char* c, int rows, int inner, int cols)
{
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < cols; ++col) {
            unsigned char acc = 0;
            for (int i = 0; i < inner; ++i)
                acc ^= gf_mul(a[r * inner + i], b[i * cols + col]);
            c[r * cols + col] = acc;
        }
    }
}

// Inverts the k x k Vandermonde matrix whose row r is (1, x_r, x_r^2, ...),
// reading each row's point x_r from its second element (row 0 stands for
// x_0 = 0 whatever it holds). Lagrange interpolation: with
// P(x) = prod (x + x_r), column i of the inverse is the coefficient vector of
// P(x) / (x + x_i) divided by prod over r != i of (x_r + x_i).
void invert_vdm(unsigned char* src, int k)
{
    if (k == 1) {
        src[0] = 1; // V is (0^0) = (1), its own inverse
        return;
    }
    unsigned char c[kMaxSymbols + 1], b[kMaxSymbols], x[kMaxSymbols];
    for (int r = 0; r < k; ++r)
        x[r] = src[r * k + 1];
    x[0] = 0;

    // P(x) built by multiplying in one (x + x_r) at a time; c[k] = 1.
    c[0] = 1;
    for (int r = 0; r < k; ++r) {
        c[r + 1] = c[r];
        for (int m = r; m >= 1; --m)
            c[m] = c[m - 1] ^ gf_mul(x[r], c[m]);
        c[0] = gf_mul(x[r], c[0]);
    }

    for (int i = 0; i < k; ++i) {
        // Synthetic division of P by (x + x_i).
        b[k - 1] = 1;
        for (int j = k - 1; j >= 1; --j)
            b[j - 1] = c[j] ^ gf_mul(x[i], b[j]);
        unsigned char t = 1;
        for (int r = 0; r < k; ++r) {
            if (r != i)
                t = gf_mul(t, x[r] ^ x[i]);
        }
        unsigned char tinv = gf_inverse(t);
        for (int j = 0; j < k; ++j)
            src[j * k + i] = gf_mul(b[j], tinv);
    }
}

// Gauss-Jordan inversion in place; false for a singular matrix. A zero pivot
// is replaced by the first later row that has a non-zero element in its
// column; the row swaps are undone as column swaps at the end.
bool gf_invert_mat(unsigned char* m, int k)
{
    int swapRow[kMaxSymbols];
    unsigned char unit[kMaxSymbols] = {};
    for (int i = 0; i < k; ++i)
        swapRow[i] = -1;
    for (int col = 0; col < k; ++col) {
        unsigned char* pivotRow = m + col * k;
        if (pivotRow[col] == 0) {
            int r = col + 1;
            while (r < k && m[r * k + col] == 0)
                ++r;
            if (r == k)
                return false;
            for (int j = 0; j < k; ++j) {
                unsigned char tmp = pivotRow[j];
                pivotRow[j] = m[r * k + j];
                m[r * k + j] = tmp;
            }
            swapRow[col] = r;
        }
        unsigned char pivot = pivotRow[col];
        unit[col] = 1;
        bool isUnitRow = memcmp(pivotRow, unit, k) == 0;
        unit[col] = 0;
        if (!isUnitRow) {
            unsigned char inv = gf_inverse(pivot);
            pivotRow[col] = 1;
            for (int j = 0; j < k; ++j)
                pivotRow[j] = gf_mul(inv, pivotRow[j]);
        }
        for (int r = 0; r < k; ++r) {
            if (r == col)
                continue;
            unsigned char* row = m + r * k;
            unsigned char f = row[col];
            if (f == 0)
                continue;
            row[col] = 0;
            for (int j = 0; j < k; ++j)
                row[j] ^= gf_mul(f, pivotRow[j]);
        }
    }
    for (int col = k - 1; col >= 0; --col) {
        int r = swapRow[col];
        if (r < 0)
            continue;
        for (int i = 0; i < k; ++i) {
            unsigned char tmp = m[i * k + col];
            m[i * k + col] = m[i * k + r];
            m[i * k + r] = tmp;
        }
    }
    return true;
}

// Decode matrix for the k symbol numbers in index (distinct, below n). The
// data symbols are first moved to their own positions, so their unit rows
// need no elimination; order[] tells the caller which received symbol each
// column of dec belongs to.
bool bld_dec_mat(const rs_param_* p, const int* index, unsigned char* dec, int* order)
{
    const int k = p->k;
    int pos[kMaxSymbols];
    for (int i = 0; i < k; ++i) {
        order[i] = i;
        pos[i] = index[i];
    }
    for (int i = 0; i < k; ++i) {
        while (pos[i] < k && pos[i] != i) {
            int target = pos[i];
            std::swap(pos[i], pos[target]);
            std::swap(order[i], order[target]);
        }
    }
    for (int i = 0; i < k; ++i) {
        unsigned char* row = dec + i * k;
        if (pos[i] < k) {
            memset(row, 0, k);
            row[pos[i]] = 1;
        } else {
            memcpy(row, p->enc_matrix.get() + pos[i] * k, k);
        }
    }
    return gf_invert_mat(dec, k);
}

bool ModelUsable(const rs_param_* p)
{
    return p && p->k >= 1 && p->k <= p->n && p->n <= kMaxSymbols && p->enc_matrix;
}

// Largest of count sizes, or -1 when one is negative.
int MaxSize(const int* sizes, int count)
{
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        if (sizes[i] < 0)
            return -1;
        if (sizes[i] > largest)
            largest = sizes[i];
    }
    return largest;
}

int EncodeSymbols(rs_param_* p, unsigned char** src, const int* sizes, int length, unsigned char** dst)
{
    const int k = p->k;
    for (int j = 0; j < p->n - k; ++j) {
        if (!dst[j])
            return 1;
    }
    for (int i = 0; i < k; ++i) {
        if (!src[i] && sizes[i] > 0)
            return 1;
    }
    for (int j = 0; j < p->n - k; ++j) {
        const unsigned char* row = p->enc_matrix.get() + (k + j) * k;
        memset(dst[j], 0, length);
        for (int i = 0; i < k; ++i)
            gf_addmul(dst[j], src[i], row[i], sizes[i]);
    }
    return 0;
}

int DecodeSymbols(rs_param_* p, unsigned char** src, const int* sizes, int length, int* index,
                  unsigned char** dst, int* wanted, int count)
{
    const int k = p->k;
    if (!index || count < 0 || (count > 0 && (!dst || !wanted)))
        return 1;
    bool seen[kMaxSymbols] = {};
    for (int i = 0; i < k; ++i) {
        if (index[i] < 0 || index[i] >= p->n || seen[index[i]])
            return 1;
        seen[index[i]] = true;
        if (!src[i] && sizes[i] > 0)
            return 1;
    }
    for (int j = 0; j < count; ++j) {
        if (wanted[j] < 0 || wanted[j] >= k || !dst[j])
            return 1;
    }
    unsigned char dec[kMaxSymbols * kMaxSymbols];
    int order[kMaxSymbols];
    if (!bld_dec_mat(p, index, dec, order))
        return 1;
    for (int j = 0; j < count; ++j) {
        const unsigned char* row = dec + wanted[j] * k;
        memset(dst[j], 0, length);
        for (int i = 0; i < k; ++i)
            gf_addmul(dst[j], src[order[i]], row[i], sizes[order[i]]);
    }
    return 0;
}

// The model cache: key (k << 16) | n, holder count.
struct RsModelCache
{
    std::mutex lock;
    std::map<uint32_t, rs_param_*> s_rsModelMap;
    int s_rsRetainCount = 0;

    ~RsModelCache() { RsMapClear(); }

    void RsMapClear()
    {
        for (auto& entry : s_rsModelMap)
            CRsFec::DeleteRsModel(entry.second);
        s_rsModelMap.clear();
    }
};

RsModelCache& Cache()
{
    static RsModelCache cache;
    return cache;
}

} // namespace

std::atomic<bool> CRsFec::m_bInited{false};

int CRsFec::InitRsCoding()
{
    if (m_bInited.load(std::memory_order_acquire))
        return 0;
    std::call_once(g_tablesOnce, [] {
        BuildTables();
        m_bInited.store(true, std::memory_order_release);
    });
    return 0;
}

rs_param_* CRsFec::CreateRsModel(int k, int n)
{
    if (k < 1 || k > kMaxSymbols || n > kMaxSymbols || k > n)
        return nullptr;
    InitRsCoding();
    rs_param_* p = new (std::nothrow) rs_param_;
    if (!p)
        return nullptr;
    p->k = k;
    p->n = n;
    const size_t cells = static_cast<size_t>(n) * k;
    p->enc_matrix.reset(new (std::nothrow) uint8_t[cells]);
    // The work matrix lives on the stack up to kStackWorkCells, else on the heap.
    unsigned char local[kStackWorkCells];
    std::unique_ptr<unsigned char[]> work;
    unsigned char* tmp = local;
    if (cells <= kStackWorkCells) {
        memset(local, 0, cells);
    } else {
        work.reset(new (std::nothrow) unsigned char[cells]());
        tmp = work.get();
    }
    if (!p->enc_matrix || !tmp) {
        delete p;
        return nullptr;
    }

    // Row r >= 1 is (1, x_r, x_r^2, ...) with x_r = alpha^(r-1); row 0 stays
    // zero and stands for the point 0.
    for (int r = 1; r < n; ++r) {
        for (int c = 0; c < k; ++c)
            tmp[r * k + c] = g_tables.gf_exp[((r - 1) * c) % kGroupOrder];
    }
    invert_vdm(tmp, k);
    unsigned char* enc = p->enc_matrix.get();
    matmul(tmp + k * k, tmp, enc + k * k, n - k, k, k);
    memset(enc, 0, static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i)
        enc[i * k + i] = 1;
    return p;
}

void CRsFec::DeleteRsModel(rs_param_* p)
{
    delete p;
}

int CRsFec::Encode(rs_param_* p, unsigned char** src, int size, unsigned char** dst)
{
    if (size > MAX_PACKET_SIZE) {
        MVX_RTP_WARNING_TRACE("CRsFec::Encode, packet size is " << size << ", bigger than MAX_PACKET_SIZE, skip it!");
        return 1;
    }
    if (!ModelUsable(p) || !src || !dst || size < 0)
        return 1;
    int sizes[kMaxSymbols];
    for (int i = 0; i < p->k; ++i)
        sizes[i] = size;
    return EncodeSymbols(p, src, sizes, size, dst);
}

int CRsFec::Encode(rs_param_* p, unsigned char** src, int* sizes, unsigned char** dst)
{
    if (!ModelUsable(p) || !src || !sizes || !dst)
        return 1;
    int length = MaxSize(sizes, p->k);
    if (length > MAX_PACKET_SIZE) {
        MVX_RTP_WARNING_TRACE("CRsFec::Encode, max packet size is " << length
                                                                     << ", bigger than MAX_PACKET_SIZE, skip it!");
        return 1;
    }
    if (length < 0)
        return 1;
    return EncodeSymbols(p, src, sizes, length, dst);
}

int CRsFec::Decode(rs_param_* p, unsigned char** src, int size, int* index, unsigned char** dst, int* wanted,
                   int count)
{
    if (size > MAX_PACKET_SIZE) {
        MVX_RTP_WARNING_TRACE("CRsFec::Decode, packet size is " << size << ", bigger than MAX_PACKET_SIZE, skip it!");
        return 1;
    }
    if (!ModelUsable(p) || !src || size < 0)
        return 1;
    int sizes[kMaxSymbols];
    for (int i = 0; i < p->k; ++i)
        sizes[i] = size;
    return DecodeSymbols(p, src, sizes, size, index, dst, wanted, count);
}

int CRsFec::Decode(rs_param_* p, unsigned char** src, int* sizes, int* index, unsigned char** dst, int* wanted,
                   int count)
{
    if (!ModelUsable(p) || !src || !sizes)
        return 1;
    int length = MaxSize(sizes, p->k);
    if (length > MAX_PACKET_SIZE) {
        MVX_RTP_WARNING_TRACE("CRsFec::Decode, max packet size is " << length
                                                                     << ", bigger than MAX_PACKET_SIZE, skip it!");
        return 1;
    }
    if (length < 0)
        return 1;
    return DecodeSymbols(p, src, sizes, length, index, dst, wanted, count);
}

unsigned char CRsFec::Multiply(unsigned char a, unsigned char b)
{
    InitRsCoding();
    return gf_mul(a, b);
}

unsigned char CRsFec::Exp(int i)
{
    InitRsCoding();
    return g_tables.gf_exp[((i % kGroupOrder) + kGroupOrder) % kGroupOrder];
}

int CRsFec::Log(unsigned char a)
{
    InitRsCoding();
    return g_tables.gf_log[a];
}

rs_param_* GetRsModel(int k, int n)
{
    RsModelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    uint32_t key = (static_cast<uint32_t>(k) << 16) | (static_cast<uint32_t>(n) & 0xFFFF);
    auto found = cache.s_rsModelMap.find(key);
    if (found != cache.s_rsModelMap.end() && found->second)
        return found->second;
    rs_param_* p = CRsFec::CreateRsModel(k, n);
    try {
        // A failed creation is stored too, as the slot the next call retries.
        cache.s_rsModelMap[key] = p;
    } catch (const std::bad_alloc&) {
        CRsFec::DeleteRsModel(p);
        return nullptr;
    }
    return p;
}

int RsMapRetain()
{
    RsModelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.s_rsRetainCount == 0)
        cache.RsMapClear();
    return ++cache.s_rsRetainCount;
}

void RsMapRelease()
{
    RsModelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (--cache.s_rsRetainCount <= 0) {
        cache.s_rsRetainCount = 0;
        cache.RsMapClear();
    }
}

// Number of (k, n) entries the cache holds now; the tests declare it.
int RsMapModelCount()
{
    RsModelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return static_cast<int>(cache.s_rsModelMap.size());
}

void gf_add(unsigned char* dst, const unsigned char* src, int len)
{
    for (int i = 0; i + 16 <= len; i += 16) {
        uint64_t d[2], s[2];
        memcpy(d, dst + i, 16);
        memcpy(s, src + i, 16);
        d[0] ^= s[0];
        d[1] ^= s[1];
        memcpy(dst + i, d, 16);
    }
}

unsigned char gf_divide(unsigned char a, unsigned char b)
{
    CRsFec::InitRsCoding();
    return g_tables.gf_div_table[a][b];
}
