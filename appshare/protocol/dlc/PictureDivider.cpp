// The DLC picture divider and colour collector.
#include "appshare/protocol/dlc/PictureDivider.h"

#include "common/LittleEndian.h"

#include <cstdlib>
#include <new>

namespace appshare {

const uint32_t g_WeightByBlockSize[17] = {0,    0,    0,    0,    0,    0,    867,  1387, 2220,
                                          2553, 2936, 3376, 3883, 4465, 5135, 5905, 6791};

int CColorCollector::Initialize()
{
    m_colors.clear();
    return 1;
}

int CColorCollector::AddOneColor(uint32_t argPixel, uint32_t argBlockSize)
{
    uint32_t& w = m_colors[Key(argPixel)];
    if (argBlockSize < 16)
        w += g_WeightByBlockSize[argBlockSize];
    else
        w = kKeepWeight;
    return 1;
}

bool CColorCollector::CompareColorWithList(uint32_t argPixel) const
{
    return m_colors.count(Key(argPixel)) != 0;
}

uint32_t CColorCollector::Weight(uint32_t argPixel) const
{
    auto it = m_colors.find(Key(argPixel));
    return it == m_colors.end() ? 0 : it->second;
}

void CColorCollector::RemoveLowWeightColors()
{
    for (auto it = m_colors.begin(); it != m_colors.end();)
        it = it->second < kKeepWeight ? m_colors.erase(it) : std::next(it);
}

uint32_t CColorCollector::GetColorNotFoundInList() const
{
    uint32_t v = 0;
    while (CompareColorWithList(v))
        ++v;
    return v;
}

std::vector<uint32_t> CColorCollector::Colors() const
{
    std::vector<uint32_t> out;
    out.reserve(m_colors.size());
    for (const auto& c : m_colors)
        out.push_back(uint32_t(c.first));
    return out;
}

int RangeColor_CheckAdjacentPixel(uint32_t currPixel, uint32_t checkColor, const CColorInfo* i, uint32_t maxDiff)
{
    auto close = [&](uint32_t mask, uint32_t shift) {
        int32_t a = int32_t((currPixel & mask) >> shift), b = int32_t((checkColor & mask) >> shift);
        return uint32_t(std::abs(a - b)) < maxDiff;
    };
    return close(i->m_redMask, i->m_redShift) && close(i->m_greenMask, i->m_greenShift) &&
           close(i->m_blueMask, i->m_blueShift);
}

namespace {

bool SameBgr(const uint8_t* a, const uint8_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

int IsAlonePoint(const uint8_t* pCurr, uint32_t dwBytesPerLine)
{
    const uint8_t* up = pCurr - dwBytesPerLine;
    const uint8_t* down = pCurr + dwBytesPerLine;
    const uint8_t* six[6] = {up - 4, up, up + 4, down - 4, down, down + 4};
    for (const uint8_t* n : six)
        if (SameBgr(n, pCurr))
            return 0;
    int32_t total = 0;
    for (int c = 0; c < 3; ++c) {
        int32_t sum = pCurr[c - 4] + pCurr[c + 4];
        for (const uint8_t* n : six)
            sum += n[c];
        total += sum / 8 - pCurr[c];
    }
    return total >= 0 && total < 150;
}

int IsAlonePointFor8Bit(const uint8_t* pCurr, uint32_t dwBytesPerLine, uint32_t* dwMatchedColor)
{
    const uint8_t* up = pCurr - dwBytesPerLine;
    const uint8_t* down = pCurr + dwBytesPerLine;
    const uint8_t* six[6] = {up - 4, up, up + 4, down - 4, down, down + 4};
    for (const uint8_t* n : six)
        if (LeRead32(n) == LeRead32(pCurr))
            return 0;
    auto d = [pCurr](const uint8_t* n) {
        return std::abs(n[0] - pCurr[0]) + std::abs(n[1] - pCurr[1]) + std::abs(n[2] - pCurr[2]);
    };
    int32_t total = d(pCurr - 4) + d(pCurr + 4);
    for (const uint8_t* n : six)
        total += d(n);
    if (total > 1599)
        return 0;
    // Left, above, above-left, above-right: a later one only when nearer.
    const uint8_t* order[4] = {pCurr - 4, up, up - 4, up + 4};
    const uint8_t* best = order[0];
    for (const uint8_t* n : order)
        if (d(n) < d(best))
            best = n;
    *dwMatchedColor = LeRead32(best);
    return 1;
}

struct CPictureDivider::Blocks {
    uint32_t width;
    std::vector<uint32_t> jmp;     // at each block start, its length; jmp[width] = width
    std::vector<uint32_t> height;  // at each block start, its first line
    std::vector<uint32_t> cur;     // runs of the current line
    CColorCollector* collector;
};

void CPictureDivider::ScanOneLine(const uint32_t* argPLineBits, uint32_t argWidth, uint32_t* argPJmpArray)
{
    uint32_t x = 0;
    while (x < argWidth) {
        uint32_t e = x + 1;
        while (e < argWidth && argPLineBits[e] == argPLineBits[x])
            ++e;
        argPJmpArray[x] = e - x;
        x = e;
    }
    argPJmpArray[argWidth] = argWidth;
}

void CPictureDivider::BlockTest(Blocks& b, const uint32_t* line, uint32_t x, uint32_t c, uint64_t area,
                                const uint32_t* below)
{
    if (area >= kBlockAreaLimit) {
        b.collector->AddOneColor(c, uint32_t(area > 0xFFFFFFFFu ? 0xFFFFFFFFu : area));
        return;
    }
    if (area < COLORBLOCK_CONSTANT)
        return;
    if (below && RangeColor_CheckAdjacentPixel(c, *below, &m_colorInfo, kColorCloseness))
        return;
    // Looking right along the block's last line: a close colour there makes
    // it a gradient step.
    uint32_t i = x + b.jmp[x];
    while (i < b.width) {
        if (line[i] != c)
            break;
        i += b.jmp[i];
    }
    if (i < b.width && RangeColor_CheckAdjacentPixel(line[i], c, &m_colorInfo, kColorCloseness))
        return;
    b.collector->AddOneColor(c, uint32_t(area));
}

void CPictureDivider::CombineLineOperation(Blocks& b, uint32_t y, const uint32_t* prev, const uint32_t* cur)
{
    const uint32_t width = b.width;
    uint32_t* jmp = b.jmp.data();
    uint32_t* hgt = b.height.data();
    const uint32_t* jcur = b.cur.data();
    auto newBlock = [&](uint32_t from, uint32_t to) {
        jmp[from] = to - from;
        hgt[from] = y;
    };
    auto area = [&](uint32_t x) { return uint64_t(jmp[x]) * (y - hgt[x]); };
    uint32_t lastXOff = 0, aLeft = 0, prevColor = cur[0], xOff = jcur[0];
    while (xOff < width) {
        uint32_t color = cur[xOff];
        uint32_t aRight = aLeft + jmp[aLeft];
        while (xOff >= aRight) {
            if (prev[aLeft] == prevColor) {
                if (lastXOff < aLeft)
                    newBlock(lastXOff, aLeft);
                aLeft = aRight;
                lastXOff = aLeft;
            } else {
                BlockTest(b, prev, aLeft, prev[aLeft], area(aLeft), &prevColor);
                aLeft = aRight;
            }
            aRight = aLeft + jmp[aLeft];
        }
        if (aLeft < xOff) {
            uint32_t c = prev[aLeft];
            const uint32_t* below = c == prevColor ? &color : &prevColor;
            BlockTest(b, prev, aLeft, c, area(aLeft), below);
            aLeft += jmp[aLeft];
        }
        if (lastXOff < xOff)
            newBlock(lastXOff, xOff);
        prevColor = color;
        lastXOff = xOff;
        xOff += jcur[xOff];
    }
    if (lastXOff < width) {
        while (aLeft < width && aLeft + jmp[aLeft] <= width) {
            uint32_t next = aLeft + jmp[aLeft];
            if (prev[aLeft] != prevColor) {
                BlockTest(b, prev, aLeft, prev[aLeft], area(aLeft), &prevColor);
            } else {
                if (lastXOff < aLeft)
                    newBlock(lastXOff, aLeft);
                lastXOff = next;
            }
            aLeft = next;
        }
        if (lastXOff < width)
            newBlock(lastXOff, width);
    }
}

int CPictureDivider::RetrieveColorList(uint32_t argWidth, uint32_t argHeight, const uint32_t* pImageBits,
                                       uint32_t argBytesPerLine, CColorCollector* argCollector,
                                       uint32_t cTransparentColor)
{
    if (!argCollector || !pImageBits)
        return 0;
    Blocks b;
    b.width = argWidth;
    b.collector = argCollector;
    b.jmp.assign(size_t(argWidth) + 1, 0);
    b.height.assign(argWidth, 0);
    b.cur.assign(size_t(argWidth) + 1, 0);
    argCollector->AddOneColor(0, 16);
    argCollector->AddOneColor(0xFFFFFF, 16);
    if (cTransparentColor)
        argCollector->AddOneColor(cTransparentColor, 16);
    if (!argWidth || !argHeight)
        return 1;
    size_t stride = (argBytesPerLine & ~3u) / 4;
    ScanOneLine(pImageBits, argWidth, b.jmp.data());
    for (uint32_t y = 1; y < argHeight; ++y) {
        const uint32_t* cur = pImageBits + y * stride;
        ScanOneLine(cur, argWidth, b.cur.data());
        CombineLineOperation(b, y, cur - stride, cur);
    }
    const uint32_t* last = pImageBits + size_t(argHeight - 1) * stride;
    for (uint32_t x = 0; x < argWidth; x += b.jmp[x])
        BlockTest(b, last, x, last[x], uint64_t(b.jmp[x]) * (argHeight - b.height[x]), nullptr);
    argCollector->RemoveLowWeightColors();
    return 1;
}

int CPictureDivider::CollectAllColors(uint32_t argWidth, uint32_t argHeight, const uint32_t* pImageBits,
                                      uint32_t argBytesPerLine, CColorCollector* argCollector)
{
    if (!argCollector || !pImageBits)
        return 0;
    size_t stride = (argBytesPerLine & ~3u) / 4;
    for (uint32_t y = 0; y < argHeight; ++y) {
        const uint32_t* line = pImageBits + y * stride;
        const uint32_t* up = y ? line - stride : nullptr;
        for (uint32_t x = 0; x < argWidth; ++x) {
            uint32_t c = line[x];
            bool add = !up ? (x == 0 || c != line[x - 1])
                           : (x == 0 ? c != up[0] : c != line[x - 1] && c != up[x] && c != up[x - 1]);
            if (add && !argCollector->AddOneColor(c, 16))
                return 0;
        }
    }
    return 1;
}

}  // namespace appshare
