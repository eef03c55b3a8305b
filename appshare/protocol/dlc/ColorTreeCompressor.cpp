// The colour tree of the DLC lossless coder.
#include "appshare/protocol/dlc/ColorTreeCompressor.h"

#include "appshare/protocol/dlc/LosslessCompressor.h"

#include <array>
#include <cmath>
#include <new>

namespace appshare {

namespace {

// 2^(-(2i + 1)/16) rounded to nine decimals, then to single precision.
std::array<float, 128> MakeProbability2ShiftTable()
{
    std::array<float, 128> t{};
    for (int i = 0; i < 127; ++i)
        t[i] = float(std::round(std::exp2(-(2.0 * i + 1) / 16) * 1e9) / 1e9);
    // This last entry lies below every probability, so the search in GetExponentShift always has a
    // valid upper bound.
    t[127] = -1.0f;
    return t;
}

constexpr std::array<int32_t, 128> MakeShift2AdjustTable()
{
    constexpr int32_t kStart[30] = {30, 30, 30, 23, 19, 16, 14, 12, 11, 9, 9, 8, 7, 7, 6,
                                    6,  5,  5,  5,  4,  4,  4,  4,  3,  3, 3, 3, 3, 3, 3};
    std::array<int32_t, 128> t{};
    for (int s = 0; s < 128; ++s)
        t[s] = s < 30 ? kStart[s] : 2;
    return t;
}

}  // namespace

const std::array<float, 128> Probability2ShiftTable = MakeProbability2ShiftTable();
const std::array<int32_t, 128> Shift2AdjustTable = MakeShift2AdjustTable();

void CColorTreeNode::Initialize()
{
    *this = CColorTreeNode();
}

// Binary search for the first entry that the smaller bit's probability p exceeds. Fresh weights of
// 0.5 and 0.5 give p = 0.5, between entry 7 (0.522) and entry 8 (0.479), so the result is -8.
// After a single 1 bit the weights are 0.5 and 1.5, p is 0.25 and the result is -16.
int32_t CColorTreeNode::GetExponentShift() const
{
    float sum = m_lWeight + m_rWeight;
    float p = (m_lWeight < m_rWeight ? m_lWeight : m_rWeight) / sum;
    int lo = 0, hi = 127, mid = 63;
    while (mid != lo) {
        if (p > Probability2ShiftTable[mid])
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    return -hi;
}

// Called after the bit is coded: the decoder learns the bit only then, and both ends must code it
// with the same probability. A tie makes 1 the likelier bit, although a fresh node starts with 0.
void CColorTreeNode::AdjustWeight(uint32_t argBit)
{
    if (argBit)
        m_rWeight += 1.0f;
    else
        m_lWeight += 1.0f;
    m_bMPS_Bit1 = m_lWeight > m_rWeight ? 0 : 1;
}

// The flag is set but not cleared here, so the caller zeroes it before a walk.
CColorTreeNode* CColorTreeNode::MoveToNextLevel(uint32_t argBit, uint32_t* argNewColor)
{
    CColorTreeNode*& child = argBit ? m_right : m_left;
    if (!child) {
        child = new (std::nothrow) CColorTreeNode();
        if (child)
            *argNewColor = 1;
    }
    return child;
}

void CColorTreeCompressor::DestroyTree(CColorTreeNode* pNode)
{
    if (!pNode)
        return;
    DestroyTree(pNode->m_left);
    DestroyTree(pNode->m_right);
    delete pNode;
}

CMQCoder& CColorTreeCompressor::Coder() const
{
    return m_pCompressor->Coder();
}

void CColorTreeCompressor::UnInitialize()
{
    DestroyTree(m_rootNode.m_left);
    DestroyTree(m_rootNode.m_right);
    m_rootNode.m_left = m_rootNode.m_right = nullptr;
}

void CColorTreeCompressor::Initialize()
{
    // Must come before the root is reset, which overwrites the only pointers to the old subtrees.
    UnInitialize();
    m_rootNode.Initialize();
    m_totalNumColors = 0x10000;
}

// Once the root counts as many colours as the table holds, no new one can come. A level is then
// free if all colours under the node lie on one side: 3 under the node and 3 under its right child
// give 1, no right child gives 0.
int CColorTreeCompressor::FreeBit(const CColorTreeNode* node) const
{
    if (m_totalNumColors != m_rootNode.m_numOfColors)
        return -1;
    if (!node->m_right)
        return 0;
    return node->m_right->m_numOfColors == node->m_numOfColors ? 1 : -1;
}

int CColorTreeCompressor::CompressOneColor(uint32_t argPixel)
{
    CColorTreeNode* node = &m_rootNode;
    uint32_t isNew = 0;
    for (uint32_t mask = 0x800000; mask; mask >>= 1) {
        uint32_t bit = (argPixel & mask) ? 1 : 0;
        int free = FreeBit(node);
        if (free >= 0) {
            // Every colour is of the table sent first; one that is not would
            // decode as its neighbour.
            if (uint32_t(free) != bit)
                return 0;
        } else {
            int32_t s = -node->GetExponentShift();
            if (!Coder().CompressOneBit2(bit, -s, -Shift2AdjustTable[s], node->m_bMPS_Bit1))
                return 0;
            node->AdjustWeight(bit);
        }
        node = node->MoveToNextLevel(bit, &isNew);
        if (!node)
            return 0;
    }
    // The counts change after the whole walk because FreeBit reads them on the way down. A
    // repeated colour makes no node, so the counts are of distinct colours.
    if (isNew)
        IncrementColorCount(argPixel);
    return 1;
}

// Takes the same steps in the same order as CompressOneColor, or the two trees would drift apart.
// The output is written only on success.
int CColorTreeCompressor::DecompressOneColor(uint32_t* argPPixel)
{
    CColorTreeNode* node = &m_rootNode;
    uint32_t isNew = 0, pixel = 0;
    for (uint32_t mask = 0x800000; mask; mask >>= 1) {
        int free = FreeBit(node);
        uint32_t bit = uint32_t(free);
        if (free < 0) {
            int32_t s = -node->GetExponentShift();
            if (!Coder().DecompressOneBit2(&bit, -s, -Shift2AdjustTable[s], node->m_bMPS_Bit1))
                return 0;
            node->AdjustWeight(bit);
        }
        if (bit)
            pixel |= mask;
        node = node->MoveToNextLevel(bit, &isNew);
        if (!node)
            return 0;
    }
    if (isNew)
        IncrementColorCount(pixel);
    *argPPixel = pixel;
    return 1;
}

void CColorTreeCompressor::IncrementColorCount(uint32_t argPixel)
{
    CColorTreeNode* node = &m_rootNode;
    ++node->m_numOfColors;
    for (uint32_t mask = 0x800000; mask && node; mask >>= 1) {
        node = (argPixel & mask) ? node->m_right : node->m_left;
        if (node)
            ++node->m_numOfColors;
    }
}

}  // namespace appshare
