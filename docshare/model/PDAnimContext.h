// The animation context of a page: where its timeline's sequences and
// effects stand, as the presenter's side records it, the document keeps it
// until the page is shown and animation-event messages carry it.
//
// The document model keeps and copies contexts without linking the
// animation engine, so the classes are defined here in full.
//
// Stored form (little-endian): page number i32; sequence status count u32,
// then per status sequence u16, trigger effect index i32, time u32; effect
// status count u32, then per status sequence u16, effect u16, finished u8,
// time u32.
#pragma once

#include "docshare/object/PDAnimContextBase.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"

#include <cstdint>
#include <new>
#include <utility>

struct tagPDEffectStatus {
    uint16_t nSequenceIndex;  // global sequence number
    uint16_t nEffectIndex;    // the effect's Index in its sequence
    uint8_t bAnimated;        // finished
    uint32_t nPersistTime;    // ms it had run since its sequence's trigger
};
typedef tagPDEffectStatus PDEffectStatus;

struct tagSequenceStatus {
    uint16_t nSequenceIndex;
    int32_t nTriggerEffectIndex;  // next to click, or the waiting effect's Index
    uint32_t nPersistTime;        // ms since the trigger of a waiting effect
};
typedef tagSequenceStatus PDSequenceStatus;

struct tagPDAnimContext {
    int32_t nPageNo;
    uint32_t nSequenceStatusCount;
    uint32_t nEffectStatusCount;
};

// Stored sizes.
constexpr uint32_t PD_SEQUENCE_STATUS_SIZE = 10;
constexpr uint32_t PD_EFFECT_STATUS_SIZE = 9;

class CPDEffectStatus : public CPDObject {
public:
    CPDEffectStatus() = default;
    explicit CPDEffectStatus(const tagPDEffectStatus& s) : m_struPDEffectStatus(s) {}
    ~CPDEffectStatus() override = default;

    virtual void SerializeToArchive(CPDArchive& ar) const
    {
        const tagPDEffectStatus& s = m_struPDEffectStatus;
        ar << s.nSequenceIndex << s.nEffectIndex << s.bAnimated << s.nPersistTime;
    }
    // False (nothing read) when the archive holds less than a status.
    virtual bool SerializeFromArchive(CPDArchive& ar)
    {
        if (ar.Remaining() < PD_EFFECT_STATUS_SIZE)
            return false;
        tagPDEffectStatus& s = m_struPDEffectStatus;
        ar >> s.nSequenceIndex >> s.nEffectIndex >> s.bAnimated >> s.nPersistTime;
        return true;
    }

    // Same slot and finishing state; times are not compared.
    bool operator==(const CPDEffectStatus& o) const
    {
        return IsExist(&o) && m_struPDEffectStatus.bAnimated == o.m_struPDEffectStatus.bAnimated;
    }
    // The same sequence and effect.
    bool IsExist(const CPDEffectStatus* p) const
    {
        return p && p->m_struPDEffectStatus.nSequenceIndex == m_struPDEffectStatus.nSequenceIndex &&
               p->m_struPDEffectStatus.nEffectIndex == m_struPDEffectStatus.nEffectIndex;
    }
    CPDEffectStatus* Clone() const { return new (std::nothrow) CPDEffectStatus(m_struPDEffectStatus); }
    // A diagnostic dump: this build has none.
    void Trace() const {}
    void SetPDEffectStatusStru(const tagPDEffectStatus& s) { m_struPDEffectStatus = s; }
    const tagPDEffectStatus& GetPDEffectStatusStru() const { return m_struPDEffectStatus; }

    tagPDEffectStatus m_struPDEffectStatus = {};
};

class CPDSequenceStatus : public CPDObject {
public:
    CPDSequenceStatus() = default;
    explicit CPDSequenceStatus(const tagSequenceStatus& s) : m_struPDSequenceStatus(s) {}
    ~CPDSequenceStatus() override = default;

    virtual void SerializeToArchive(CPDArchive& ar) const
    {
        const tagSequenceStatus& s = m_struPDSequenceStatus;
        ar << s.nSequenceIndex << s.nTriggerEffectIndex << s.nPersistTime;
    }
    virtual bool SerializeFromArchive(CPDArchive& ar)
    {
        if (ar.Remaining() < PD_SEQUENCE_STATUS_SIZE)
            return false;
        tagSequenceStatus& s = m_struPDSequenceStatus;
        ar >> s.nSequenceIndex >> s.nTriggerEffectIndex >> s.nPersistTime;
        return true;
    }

    bool operator==(const CPDSequenceStatus& o) const
    {
        return IsExist(&o) && m_struPDSequenceStatus.nTriggerEffectIndex == o.m_struPDSequenceStatus.nTriggerEffectIndex;
    }
    bool IsExist(const CPDSequenceStatus* p) const
    {
        return p && p->m_struPDSequenceStatus.nSequenceIndex == m_struPDSequenceStatus.nSequenceIndex;
    }
    CPDSequenceStatus* Clone() const { return new (std::nothrow) CPDSequenceStatus(m_struPDSequenceStatus); }
    // A diagnostic dump: this build has none.
    void Trace() const {}
    void SetPDSequenceStatusStru(const tagSequenceStatus& s) { m_struPDSequenceStatus = s; }
    const tagSequenceStatus& GetPDSequenceStatusStru() const { return m_struPDSequenceStatus; }

    tagSequenceStatus m_struPDSequenceStatus = {0, -1, 0};
};

class CPDAnimContext : public CPDAnimContextBase {
public:
    CPDAnimContext() = default;
    ~CPDAnimContext() override { Clear(); }
    CPDAnimContext(const CPDAnimContext&) = delete;
    CPDAnimContext& operator=(const CPDAnimContext&) = delete;

    int32_t GetPageNo() const { return m_struPDAnimContext.nPageNo; }
    void SetPageNo(int32_t nPageNo) { m_struPDAnimContext.nPageNo = nPageNo; }
    uint32_t GetSequenceStatusCount() const { return m_struPDAnimContext.nSequenceStatusCount; }
    uint32_t GetEffectStatusCount() const { return m_struPDAnimContext.nEffectStatusCount; }
    const tagPDAnimContext& GetPDAnimContextStru() const { return m_struPDAnimContext; }

    // Each Add, Reset and Remove takes the status: the context keeps it or
    // deletes it. A status for a slot already held replaces its record.
    void AddOneSequenceStatus(CPDSequenceStatus* p)
    {
        if (!p)
            return;
        if (CPDSequenceStatus* pHeld = IsSequenceStatusExist(p)) {
            pHeld->m_struPDSequenceStatus = p->m_struPDSequenceStatus;
            delete p;
        } else if (m_aSequenceStatus.Add(p)) {
            ++m_struPDAnimContext.nSequenceStatusCount;
        } else {
            delete p;
        }
    }
    void AddOneEffectStatus(CPDEffectStatus* p)
    {
        if (!p)
            return;
        if (CPDEffectStatus* pHeld = IsEffectStatusExist(p)) {
            pHeld->m_struPDEffectStatus = p->m_struPDEffectStatus;
            delete p;
        } else if (m_aEffectStatus.Add(p)) {
            ++m_struPDAnimContext.nEffectStatusCount;
        } else {
            delete p;
        }
    }
    void ResetOneEffectStatus(CPDEffectStatus* p) { AddOneEffectStatus(p); }
    void RemoveOneEffectStatus(CPDEffectStatus* p)
    {
        if (!p)
            return;
        for (int i = 0; i < m_aEffectStatus.GetCount(); ++i) {
            if (m_aEffectStatus[i]->IsExist(p)) {
                delete m_aEffectStatus[i];
                m_aEffectStatus.RemoveAt(i);
                --m_struPDAnimContext.nEffectStatusCount;
                break;
            }
        }
        delete p;
    }

    CPDSequenceStatus* IsSequenceStatusExist(const CPDSequenceStatus* p) const
    {
        for (int i = 0; i < m_aSequenceStatus.GetCount(); ++i)
            if (m_aSequenceStatus[i]->IsExist(p))
                return m_aSequenceStatus[i];
        return nullptr;
    }
    CPDEffectStatus* IsEffectStatusExist(const CPDEffectStatus* p) const
    {
        for (int i = 0; i < m_aEffectStatus.GetCount(); ++i)
            if (m_aEffectStatus[i]->IsExist(p))
                return m_aEffectStatus[i];
        return nullptr;
    }
    CPDSequenceStatus* GetSequenceStatusAt(int nIndex) const
    {
        return nIndex >= 0 && nIndex < m_aSequenceStatus.GetCount() ? m_aSequenceStatus[nIndex] : nullptr;
    }
    CPDEffectStatus* GetEffectStatusAt(int nIndex) const
    {
        return nIndex >= 0 && nIndex < m_aEffectStatus.GetCount() ? m_aEffectStatus[nIndex] : nullptr;
    }
    bool IsNull() const
    {
        return m_struPDAnimContext.nSequenceStatusCount == 0 && m_struPDAnimContext.nEffectStatusCount == 0;
    }

    // Same page and the same sequence statuses in the same order; effect
    // statuses are not compared.
    bool operator==(const CPDAnimContext& o) const
    {
        if (GetPageNo() != o.GetPageNo() || GetSequenceStatusCount() != o.GetSequenceStatusCount())
            return false;
        for (int i = 0; i < m_aSequenceStatus.GetCount(); ++i)
            if (!(*m_aSequenceStatus[i] == *o.m_aSequenceStatus[i]))
                return false;
        return true;
    }

    // A deep copy owned by the caller; null when out of memory.
    // A diagnostic dump: this build has none.
    void Trace() const {}
    CPDAnimContext* Clone() const
    {
        CPDAnimContext* p = new (std::nothrow) CPDAnimContext;
        if (!p)
            return nullptr;
        p->SetPageNo(GetPageNo());
        for (int i = 0; i < m_aSequenceStatus.GetCount(); ++i) {
            CPDSequenceStatus* s = m_aSequenceStatus[i]->Clone();
            if (!s) {
                delete p;
                return nullptr;
            }
            p->AddOneSequenceStatus(s);
        }
        for (int i = 0; i < m_aEffectStatus.GetCount(); ++i) {
            CPDEffectStatus* s = m_aEffectStatus[i]->Clone();
            if (!s) {
                delete p;
                return nullptr;
            }
            p->AddOneEffectStatus(s);
        }
        return p;
    }

    virtual void SerializeToArchive(CPDArchive& ar) const
    {
        ar << m_struPDAnimContext.nPageNo << static_cast<uint32_t>(m_aSequenceStatus.GetCount());
        for (int i = 0; i < m_aSequenceStatus.GetCount(); ++i)
            m_aSequenceStatus[i]->SerializeToArchive(ar);
        ar << static_cast<uint32_t>(m_aEffectStatus.GetCount());
        for (int i = 0; i < m_aEffectStatus.GetCount(); ++i)
            m_aEffectStatus[i]->SerializeToArchive(ar);
    }
    // Replaces the statuses with the stored ones (a later status of a slot
    // replaces an earlier one). False, with the context unchanged, when a
    // count names more statuses than the archive holds or memory runs out.
    virtual bool SerializeFromArchive(CPDArchive& ar)
    {
        CPDAnimContext read;
        uint32_t n = 0;
        if (ar.Remaining() < 8)
            return false;
        ar >> read.m_struPDAnimContext.nPageNo >> n;
        if (uint64_t(n) * PD_SEQUENCE_STATUS_SIZE + 4 > ar.Remaining())
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            CPDSequenceStatus* p = new (std::nothrow) CPDSequenceStatus;
            if (!p)
                return false;
            p->SerializeFromArchive(ar);
            read.AddOneSequenceStatus(p);
        }
        uint32_t m = 0;
        ar >> m;
        if (uint64_t(m) * PD_EFFECT_STATUS_SIZE > ar.Remaining())
            return false;
        for (uint32_t i = 0; i < m; ++i) {
            CPDEffectStatus* p = new (std::nothrow) CPDEffectStatus;
            if (!p)
                return false;
            p->SerializeFromArchive(ar);
            read.AddOneEffectStatus(p);
        }
        Swap(read);
        return true;
    }

private:
    void Clear()
    {
        for (int i = 0; i < m_aSequenceStatus.GetCount(); ++i)
            delete m_aSequenceStatus[i];
        for (int i = 0; i < m_aEffectStatus.GetCount(); ++i)
            delete m_aEffectStatus[i];
        m_aSequenceStatus.RemoveAll();
        m_aEffectStatus.RemoveAll();
        m_struPDAnimContext.nSequenceStatusCount = 0;
        m_struPDAnimContext.nEffectStatusCount = 0;
    }
    template <typename T>
    static void SwapArrays(CPDArrayBase<T, 16>& a, CPDArrayBase<T, 16>& b)
    {
        std::swap(a.m_ppHead, b.m_ppHead);
        std::swap(a.m_nAlloc, b.m_nAlloc);
        std::swap(a.m_nUsed, b.m_nUsed);
    }
    void Swap(CPDAnimContext& o)
    {
        std::swap(m_struPDAnimContext, o.m_struPDAnimContext);
        SwapArrays(m_aSequenceStatus, o.m_aSequenceStatus);
        SwapArrays(m_aEffectStatus, o.m_aEffectStatus);
    }

    tagPDAnimContext m_struPDAnimContext = {0, 0, 0};
    CPDArrayBase<CPDSequenceStatus*, 16> m_aSequenceStatus;
    CPDArrayBase<CPDEffectStatus*, 16> m_aEffectStatus;
};
