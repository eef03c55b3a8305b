// Runs random operation sequences on a message-block chain and checks every
// result against a model of each block's readable bytes and free space.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/CmMessageBlock.h"

namespace {

#define FUZZ_CHECK(cond)                                                          \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "%s:%d model mismatch: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)

constexpr size_t kMaxBlocks = 16;

class Input
{
public:
    Input(const uint8_t* aData, size_t aSize) : m_pData(aData), m_nLeft(aSize) {}
    bool Empty() const { return m_nLeft == 0; }
    uint8_t Byte()
    {
        if (m_nLeft == 0)
            return 0;
        --m_nLeft;
        return *m_pData++;
    }
    // Up to aMax bytes of the input, fewer when it runs out.
    std::string Bytes(size_t aMax)
    {
        size_t n = aMax < m_nLeft ? aMax : m_nLeft;
        std::string s(reinterpret_cast<const char*>(m_pData), n);
        m_pData += n;
        m_nLeft -= n;
        return s;
    }

private:
    const uint8_t* m_pData;
    size_t m_nLeft;
};

struct ModelBlock
{
    std::string data;    // readable bytes
    DWORD space;         // free bytes behind them
    DWORD consumed = 0;  // bytes already read in front of them
};

class Harness
{
public:
    ~Harness()
    {
        if (m_pHead)
            m_pHead->DestroyChained();
    }

    void Run(Input& aIn)
    {
        while (!aIn.Empty()) {
            switch (aIn.Byte() % 11) {
            case 0: AppendOwned(aIn); break;
            case 1: AppendWrapped(aIn); break;
            case 2: WriteOp(aIn); break;
            case 3: ReadOp(aIn); break;
            case 4: PeekOp(aIn); break;
            case 5: UpdateOp(aIn); break;
            case 6: DuplicateOp(aIn); break;
            case 7: DisjointOp(aIn); break;
            case 8: CombineOp(); break;
            case 9: RewindOp(); break;
            case 10: ReclaimOp(); break;
            }
            Verify();
        }
    }

private:
    std::string Flat() const
    {
        std::string s;
        for (const ModelBlock& b : m_Model)
            s += b.data;
        return s;
    }

    DWORD Space() const
    {
        DWORD n = 0;
        for (const ModelBlock& b : m_Model)
            n += b.space;
        return n;
    }

    void Verify() const
    {
        if (!m_pHead) {
            FUZZ_CHECK(m_Model.empty());
            return;
        }
        FUZZ_CHECK(m_pHead->FlattenChained() == Flat());
        FUZZ_CHECK(m_pHead->GetChainedLength() == Flat().size());
        FUZZ_CHECK(m_pHead->GetChainedSpace() == Space());
        size_t blocks = 0;
        for (CCmMessageBlock* p = m_pHead; p; p = p->GetNext()) {
            FUZZ_CHECK(blocks < m_Model.size());
            FUZZ_CHECK(p->GetTopLevelLength() == m_Model[blocks].data.size());
            ++blocks;
        }
        FUZZ_CHECK(blocks == m_Model.size());

        iovec iov[kMaxBlocks];
        DWORD n = m_pHead->FillIov(iov, kMaxBlocks);
        std::string gathered;
        for (DWORD i = 0; i < n; ++i)
            gathered.append(static_cast<const char*>(iov[i].iov_base), iov[i].iov_len);
        FUZZ_CHECK(gathered == Flat());
    }

    // The chain holds only duplicated heap blocks, so DestroyChained frees it.
    void Link(CCmMessageBlock& aLocal, ModelBlock aBlock)
    {
        CCmMessageBlock* dup = aLocal.DuplicateTopLevel();
        FUZZ_CHECK(dup);
        if (m_pHead)
            m_pHead->Append(dup);
        else
            m_pHead = dup;
        m_Model.push_back(std::move(aBlock));
    }

    void AppendOwned(Input& aIn)
    {
        if (m_Model.size() >= kMaxBlocks)
            return;
        DWORD size = aIn.Byte() % 64;
        std::string fill = aIn.Bytes(aIn.Byte() % (size + 1));
        CCmMessageBlock local(size);
        FUZZ_CHECK(local.Write(fill.data(), static_cast<DWORD>(fill.size())) == CM_OK);
        Link(local, {fill, static_cast<DWORD>(size - fill.size())});
    }

    void AppendWrapped(Input& aIn)
    {
        if (m_Model.size() >= kMaxBlocks)
            return;
        std::string region = aIn.Bytes(aIn.Byte() % 64);
        DWORD written = static_cast<DWORD>(aIn.Byte() % (region.size() + 1));
        CCmMessageBlock local(static_cast<DWORD>(region.size()), region.data(), 0, written);
        Link(local, {region.substr(0, written), static_cast<DWORD>(region.size() - written)});
    }

    void WriteOp(Input& aIn)
    {
        if (!m_pHead)
            return;
        std::string src = aIn.Bytes(aIn.Byte());
        DWORD done = 0;
        CmResult rv = m_pHead->Write(src.data(), static_cast<DWORD>(src.size()), &done);
        size_t pos = 0;
        for (ModelBlock& b : m_Model) {
            size_t put = std::min<size_t>(b.space, src.size() - pos);
            b.data += src.substr(pos, put);
            b.space -= static_cast<DWORD>(put);
            pos += put;
        }
        FUZZ_CHECK(done == pos);
        FUZZ_CHECK(rv == (pos == src.size() ? CM_OK : CM_ERROR_PARTIAL_DATA));
    }

    void ReadOp(Input& aIn)
    {
        if (!m_pHead)
            return;
        uint8_t mode = aIn.Byte();
        DWORD count = aIn.Byte();
        bool advance = mode & 1;
        bool withBuffer = mode & 2;
        std::string want = Flat().substr(0, count);
        std::string got(count, '\0');
        DWORD done = 0;
        CmResult rv = m_pHead->Read(withBuffer ? &got[0] : nullptr, count, &done, advance ? TRUE : FALSE);
        FUZZ_CHECK(rv == (want.size() == count ? CM_OK : CM_ERROR_PARTIAL_DATA));
        FUZZ_CHECK(done == want.size());
        if (withBuffer)
            FUZZ_CHECK(got.substr(0, done) == want);
        if (advance) {
            size_t left = done;
            for (ModelBlock& b : m_Model) {
                size_t take = std::min(left, b.data.size());
                b.data.erase(0, take);
                b.consumed += static_cast<DWORD>(take);
                left -= take;
            }
        }
    }

    void PeekOp(Input& aIn)
    {
        if (!m_pHead)
            return;
        DWORD len = aIn.Byte();
        DWORD offset = aIn.Byte();
        std::string flat = Flat();
        std::string got(len, '\0');
        CmResult rv = m_pHead->Peek(len ? &got[0] : nullptr, len, offset);
        if (len == 0) {
            FUZZ_CHECK(rv == CM_OK);
        } else if (len + offset > flat.size()) {
            FUZZ_CHECK(rv == CM_ERROR_FAILURE);
        } else {
            FUZZ_CHECK(rv == CM_OK);
            FUZZ_CHECK(got == flat.substr(offset, len));
        }
    }

    // Overwrites the model's readable bytes at aOffset as one stream.
    void PatchModel(ModelBlock* aBegin, ModelBlock* aEnd, const std::string& aSrc, size_t aOffset)
    {
        size_t pos = 0;
        for (ModelBlock* b = aBegin; b != aEnd && pos < aSrc.size(); ++b) {
            if (aOffset >= b->data.size()) {
                aOffset -= b->data.size();
                continue;
            }
            size_t n = std::min(b->data.size() - aOffset, aSrc.size() - pos);
            b->data.replace(aOffset, n, aSrc, pos, n);
            pos += n;
            aOffset = 0;
        }
    }

    void UpdateOp(Input& aIn)
    {
        if (!m_pHead)
            return;
        DWORD offset = aIn.Byte();
        std::string src = aIn.Bytes(aIn.Byte() % 32);
        size_t total = Flat().size();
        CmResult rv = m_pHead->Update(src.empty() ? nullptr : src.data(), static_cast<DWORD>(src.size()), offset);
        if (src.empty()) {
            FUZZ_CHECK(rv == CM_OK);
        } else if (src.size() + offset > total) {
            FUZZ_CHECK(rv == CM_ERROR_FAILURE);
        } else {
            FUZZ_CHECK(rv == CM_OK);
            PatchModel(m_Model.data(), m_Model.data() + m_Model.size(), src, offset);
        }
    }

    // Duplicates share the bytes: an update through the copy shows in the chain.
    void DuplicateOp(Input& aIn)
    {
        if (!m_pHead)
            return;
        CCmMessageBlock* dup = m_pHead->DuplicateChained();
        FUZZ_CHECK(dup);
        FUZZ_CHECK(dup->FlattenChained() == Flat());
        FUZZ_CHECK(dup->GetChainedSpace() == Space());
        std::string src = aIn.Bytes(aIn.Byte() % 8);
        DWORD offset = aIn.Byte();
        if (!src.empty() && src.size() + offset <= Flat().size()) {
            FUZZ_CHECK(dup->Update(src.data(), static_cast<DWORD>(src.size()), offset) == CM_OK);
            PatchModel(m_Model.data(), m_Model.data() + m_Model.size(), src, offset);
        }
        FUZZ_CHECK(dup->AdvanceChainedReadPtr(dup->GetChainedLength()) == CM_OK);
        dup->DestroyChained();
    }

    void DisjointOp(Input& aIn)
    {
        if (!m_pHead)
            return;
        std::string flat = Flat();
        DWORD start = aIn.Byte() % (flat.size() + 2);
        CCmMessageBlock* tail = m_pHead->Disjoint(start);

        if (start > flat.size()) {
            // Nothing to split off: the chain is left whole.
            FUZZ_CHECK(!tail);
            return;
        }
        DWORD remain = start;
        size_t cut = m_Model.size();
        for (size_t i = 0; i < m_Model.size(); ++i) {
            ModelBlock& b = m_Model[i];
            if (b.data.empty() && remain == 0)
                continue;
            if (remain == b.data.size()) {
                cut = i + 1;
                break;
            }
            if (remain < b.data.size()) {
                // The split block keeps the front; its remaining bytes become
                // space again, which the tail shares until it is destroyed.
                ModelBlock front{b.data.substr(0, remain), static_cast<DWORD>(b.space + b.data.size() - remain),
                                 b.consumed};
                m_Model[i].data.erase(0, remain);
                m_Model.insert(m_Model.begin() + i, front);
                cut = i + 1;
                break;
            }
            remain -= static_cast<DWORD>(b.data.size());
        }
        if (cut == m_Model.size()) {
            FUZZ_CHECK(!tail);
            return;
        }
        FUZZ_CHECK(tail);
        std::string wantTail;
        for (size_t i = cut; i < m_Model.size(); ++i)
            wantTail += m_Model[i].data;
        FUZZ_CHECK(tail->FlattenChained() == wantTail);
        FUZZ_CHECK(flat.substr(0, start) + wantTail == flat);
        tail->DestroyChained();
        m_Model.resize(cut);
    }

    void CombineOp()
    {
        if (!m_pHead)
            return;
        CCmMessageBlock* one = m_pHead->CombineSingleBuffer();
        FUZZ_CHECK(one);
        FUZZ_CHECK(one->FlattenChained() == Flat());
        if (m_Model.front().data.size() != Flat().size()) {
            FUZZ_CHECK(!one->GetNext());
            FUZZ_CHECK(one->GetTopLevelSpace() == 0);
        }
        one->DestroyChained();
    }

    void RewindOp()
    {
        if (!m_pHead)
            return;
        m_pHead->RewindChained();
        // A block's whole region is free again, including bytes read before.
        for (ModelBlock& b : m_Model) {
            b.space += b.consumed + static_cast<DWORD>(b.data.size());
            b.consumed = 0;
            b.data.clear();
        }
    }

    void ReclaimOp()
    {
        if (!m_pHead)
            return;
        m_pHead = m_pHead->ReclaimGarbage();
        size_t drop = 0;
        while (drop < m_Model.size() && m_Model[drop].data.empty())
            ++drop;
        m_Model.erase(m_Model.begin(), m_Model.begin() + drop);
    }

    CCmMessageBlock* m_pHead = nullptr;
    std::vector<ModelBlock> m_Model;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    Input in(aData, aSize);
    Harness harness;
    harness.Run(in);
    return 0;
}
