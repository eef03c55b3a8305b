// Recording doubles of the later subsystems' services (see PDModelDoubles.h).
#include "docshare/model/tests/PDModelDoubles.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/model/PDObjectFactory.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

namespace {

// A handle's bytes and reference count. The handle table below maps handles to these blocks;
// allocation enters one with a single reference and the release that brings the count to 0 erases
// it.
struct MemoryBlock {
    std::vector<uint8_t> bytes;
    int nRefs = 0;
};

std::map<OXMemHandle, MemoryBlock>& Memory()
{
    static std::map<OXMemHandle, MemoryBlock> s_memory;
    return s_memory;
}

// Counting starts at 1 and goes up with each allocation, so a released handle is not given out
// again soon and its late use is reported as unknown.
OXMemHandle g_nNextHandle = 1;

}  // namespace

void PDTestPageAdd(CPDWbPage* pPage, CPDIDObject* pObject)
{
    // The object goes into the page's table of its id's table index, made
    // when missing; the page does not own it (PDTestPageClear lets go).
    const DWORD nTable = CPDIDObject::GetObjectTableIndex(pObject->GetObjectID());
    CPDObjectTable* pTable = nullptr;
    // Stops at the first table with the index, so objects whose ids share an index end up in one
    // table.
    for (int i = 0; i < pPage->GetObjectTableCount() && !pTable; ++i) {
        if (pPage->GetObjectTableAt(i)->GetObjectTableID() == nTable)
            pTable = pPage->GetObjectTableAt(i);
    }
    if (!pTable) {
        pTable = pPage->NewObjectTable(PD_OBJSET_OTHER);
        pTable->SetObjectTableID(static_cast<uint16_t>(nTable));
        pPage->AddObjectTable(pTable);
    }
    pTable->AddObject(pObject);
}

void PDTestPageClear(CPDWbPage* pPage)
{
    // The items are deleted while the table still lists them. The emptied tables stay on the page,
    // where a later PDTestPageAdd finds them by their index.
    for (int i = 0; i < pPage->GetObjectTableCount(); ++i) {
        CPDObjectTable* pTable = pPage->GetObjectTableAt(i);
        for (int j = 0; j < pTable->GetItemCount(); ++j)
            delete pTable->GetItemAt(j);
        pTable->RemoveAllItems();
    }
}


int OXMemoryAlloc(DWORD dwSize, OXMemHandle* mem_handle)
{
    // Sizes from 1 to 10000000 are accepted; a refused call leaves the caller's handle as it was.
    if (!mem_handle || dwSize == 0 || dwSize > 10000000)
        return OXMEM_INVALID_ARGUMENT;
    // Without memory no entry is made, as the real table reports.
    try {
        MemoryBlock b;
        b.bytes.assign(dwSize, 0);
        b.nRefs = 1;
        // The counter moves on only after the entry is in, so a failed allocation uses up no
        // handle.
        Memory().emplace(g_nNextHandle, std::move(b));
    } catch (const std::bad_alloc&) {
        return OXMEM_NO_MEMORY;
    }
    *mem_handle = g_nNextHandle++;
    return OXMEM_OK;
}

int OXMemoryAddRef(OXMemHandle mem_handle)
{
    auto it = Memory().find(mem_handle);
    if (it == Memory().end())
        return OXMEM_UNKNOWN_HANDLE;
    ++it->second.nRefs;
    return OXMEM_OK;
}

int OXMemoryRelease(OXMemHandle mem_handle)
{
    auto it = Memory().find(mem_handle);
    if (it == Memory().end())
        return OXMEM_UNKNOWN_HANDLE;
    if (--it->second.nRefs == 0)
        Memory().erase(it);
    return OXMEM_OK;
}

int OXMemoryGetSize(OXMemHandle mem_handle, DWORD* dwSize)
{
    auto it = Memory().find(mem_handle);
    // A missing size pointer gets the same answer as an unknown handle.
    if (it == Memory().end() || !dwSize)
        return OXMEM_UNKNOWN_HANDLE;
    *dwSize = static_cast<DWORD>(it->second.bytes.size());
    return OXMEM_OK;
}

namespace {

int Transfer(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength, bool bRead)
{
    auto it = Memory().find(mem_handle);
    if (it == Memory().end() || !dwLength)
        return OXMEM_UNKNOWN_HANDLE;
    std::vector<uint8_t>& bytes = it->second.bytes;
    // The sum is taken in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits and
    // pass. A transfer may end exactly at the block's end, offset 8 and length 2 in 10 bytes, but
    // one byte more copies nothing at all.
    if (uint64_t(dwOffset) + *dwLength > bytes.size())
        return OXMEM_OUT_OF_RANGE;
    if (bRead)
        std::memcpy(lpHeader, bytes.data() + dwOffset, *dwLength);
    else
        std::memcpy(bytes.data() + dwOffset, lpHeader, *dwLength);
    return OXMEM_OK;
}

}  // namespace

int OXMemoryRead(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength)
{
    return Transfer(mem_handle, dwOffset, lpHeader, dwLength, true);
}

int OXMemoryWrite(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength)
{
    return Transfer(mem_handle, dwOffset, lpHeader, dwLength, false);
}

// Counts blocks, not references, so a test can compare it before and after to find a release that
// was forgotten.
size_t PDTestLiveMemoryHandles()
{
    return Memory().size();
}


std::string PDTestUseHome()
{
    const std::string home = OXTestHome() + "/user";
    // The result is ignored because the folder may exist from an earlier call. HOME then stays
    // changed for the rest of the process.
    mkdir(home.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    return home;
}

std::vector<uint8_t> PDTestBytes(CPDMemArchive& ar)
{
    const uint8_t* p = ar.GetBuffer();
    return std::vector<uint8_t>(p, p + ar.GetArchiveSize());
}

PDTestFileSizeLimit::PDTestFileSizeLimit(uint64_t nBytes)
{
    struct rlimit old = {};
    getrlimit(RLIMIT_FSIZE, &old);
    m_nOldCur = old.rlim_cur;
    m_nOldMax = old.rlim_max;
    // Ignored before the limit drops: by default SIGXFSZ ends the process, while with it ignored
    // the write fails with an error the tested code can handle.
    m_pfOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. With the hard limit untouched, the destructor may raise the
    // soft one again without privileges.
    small.rlim_cur = rlim_t(nBytes);
    setrlimit(RLIMIT_FSIZE, &small);
}

PDTestFileSizeLimit::~PDTestFileSizeLimit()
{
    // The limit goes back up before the old signal handler returns, so no write meets the small
    // limit with the signal active.
    const struct rlimit old = {rlim_t(m_nOldCur), rlim_t(m_nOldMax)};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_pfOldHandler);
}

CPDDocument* PDTestNewDocument(uint8_t nVersion, uint8_t nSourceVersion)
{
    auto* pDoc = new CPDDocument;
    pDoc->GetPDDocumentHeader()->SetVersion(nVersion);
    pDoc->SetOriginalDocVersion(nSourceVersion);
    return pDoc;
}

CPDIDObject* PDTestReadObject(CPDDocument& oDoc, const std::vector<uint8_t>& bytes, uint8_t nPolicy)
{
    // The archive wants a writable buffer, so it works on a copy and the caller's bytes stay as
    // they are.
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDIDObject* pObject = CPDObjectFactory::CreateObject(ar, oDoc, nPolicy, nullptr);
    if (!pObject)
        return nullptr;
    // The factory must leave the archive at the record's start, since the object reads its record
    // from there; any other position counts as a failure. On success the caller owns the object.
    if (ar.Tell() != 0 || !pObject->SerializeFromArchive(ar, nPolicy, nullptr)) {
        delete pObject;
        return nullptr;
    }
    return pObject;
}

bool PDTestReadLongEarlyRecord(CPDIDObject& oObject, std::vector<uint8_t> record, int32_t* pEnd, int32_t* pRecordEnd)
{
    // The size byte is raised by 3, so 252 is the largest that still fits in a byte. When refused
    // here, both outputs are left unset.
    if (record.size() < 3 || record[2] > 252)
        return false;
    record[2] = static_cast<uint8_t>(record[2] + 3);
    // A 10-byte record becomes 14 bytes with its end at 13: three filler bytes belong to it, the
    // 0x5A does not. A reader that ignores the stated size would stop at 10 instead.
    record.insert(record.end(), {0xEE, 0xEE, 0xEE, 0x5A});
    CPDMemArchive ar;
    ar.Write(record.data(), static_cast<DWORD>(record.size()));
    // Writing leaves the position at the end, so reading has to start over from the beginning.
    ar.Seek(PDSEEK_BEGIN, 0);
    const bool bRead = oObject.SerializeFromArchive(ar, PD_POLICY_DOCUMENT, nullptr);
    *pEnd = ar.Tell();
    *pRecordEnd = static_cast<int32_t>(record.size() - 1);
    return bRead;
}

std::vector<uint8_t> PDTestWriteObject(CPDIDObject& oObject, uint8_t nPolicy)
{
    CPDMemArchive ar;
    if (!oObject.SerializeToArchive(ar, nPolicy))
        return {};
    return PDTestBytes(ar);
}
