// The course-material list the host hands to the viewer before a meeting.
#include "common/LittleEndian.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

constexpr size_t DV_COURSE_NAME_MAX = 259;

// The name's first 259 bytes at most.
std::string CutName(const uint8_t* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), std::min(n, DV_COURSE_NAME_MAX));
}

} // namespace

int CDvApp::SetCourseMaterials(const uint8_t* pData, uint32_t dwSize)
{
    if (pData == nullptr || dwSize == 0)
        return 0;
    // The old list goes first, whatever the message holds.
    ReleaseCourseMaterials();
    // A count cut short is what its bytes give.
    uint32_t nCount = 0;
    for (uint32_t i = 0; i < 4 && i < dwSize; ++i)
        nCount |= uint32_t(pData[i]) << (8 * i);
    PDTraceInfo("The file total number is " + std::to_string(nCount));
    // Every length must lie inside the message before an entry is taken: a
    // length near 2^32 would otherwise wrap the name buffer's size.
    uint32_t dwPos = std::min<uint32_t>(4, dwSize);
    for (uint32_t i = 0; i < nCount; ++i) {
        if (dwSize - dwPos < 4) {
            PDTraceInfo("SetCourseMaterials: the list ends inside entry " + std::to_string(i));
            return 0;
        }
        const uint32_t dwLength = LeRead32(pData + dwPos);
        dwPos += 4;
        if (dwLength > dwSize - dwPos) {
            PDTraceInfo("SetCourseMaterials: entry " + std::to_string(i) + " is longer than the list");
            return 0;
        }
        dwPos += dwLength;
    }
    std::vector<tagDvCourseMaterial> aList;
    try {
        aList.reserve(nCount);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    dwPos = 4;
    for (uint32_t i = 0; i < nCount; ++i) {
        const uint32_t dwLength = LeRead32(pData + dwPos);
        dwPos += 4;
        tagDvCourseMaterial item;
        item.strFileName = CutName(pData + dwPos, dwLength);
        dwPos += dwLength;
        PDTraceInfo("The " + std::to_string(i) + " file name is " + item.strFileName);
        aList.push_back(std::move(item));
    }
    m_aCourseMaterials.swap(aList);
    return 1;
}

int CDvApp::ReleaseCourseMaterials()
{
    std::vector<tagDvCourseMaterial>().swap(m_aCourseMaterials);
    return 1;
}

const char* CDvApp::GetCourseMaterialName(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCourseMaterialSize())
        return nullptr;
    return m_aCourseMaterials[static_cast<size_t>(nIndex)].strFileName.c_str();
}

int CDvApp::IsPreDownloadDoc(uint32_t dwDocID) const
{
    return std::find(m_aPreDownloadDocIDs.begin(), m_aPreDownloadDocIDs.end(), dwDocID) != m_aPreDownloadDocIDs.end()
               ? 1
               : 0;
}

int CDvApp::OpenCourseMaterialFile(DWORD dwDocID, const CPDDocumentHeader* pHeader)
{
    PDTraceInfo("OpenCourseMaterialFile=" + std::to_string(m_aCourseMaterials.size()));
    for (tagDvCourseMaterial& item : m_aCourseMaterials) {
        if (item.bOpened)
            continue;
        PDTraceInfo("OpenCourseMaterialFile achFileName=" + item.strFileName.substr(0, 477));
        wchar_t* lpszName = Utf8ToWchar(item.strFileName.c_str());
        if (!lpszName)
            continue;
        CPDFileArchive ar;
        CPDDocumentHeader header;
        const bool bRead = ar.OpenFile(lpszName, 3, 1) && header.ReadDocHeaderFromArchive(ar);
        ar.Close();
        PDFreeMem(lpszName);
        // The file must be the very document the sharer announces.
        if (!bRead || !pHeader || header.GetSignature() != pHeader->GetSignature() ||
            header.GetVersion() != pHeader->GetVersion() || header.GetHeaderSize() != pHeader->GetHeaderSize() ||
            header.GetDocumentSize() != pHeader->GetDocumentSize() ||
            header.GetSharingObjectOffset() != pHeader->GetSharingObjectOffset())
            continue;
        CPDDocument* pDoc = nullptr;
        if (m_pDocOpening)
            m_pDocOpening->OpenDocumentFile(item.strFileName.c_str(), &pDoc, 4);
        PDTraceInfo("OpenCourseMaterialFile achFileName = " + item.strFileName.substr(0, 475));
        if (!pDoc)
            continue;
        pDoc->SetDocID(dwDocID);
        pDoc->SetExcludeView(nullptr);
        pDoc->SetModifiedFlag(1);
        pDoc->m_bPreDownloaded = 1;
        m_aPreDownloadDocIDs.push_back(dwDocID);
        item.bOpened = 1;
        return 1;
    }
    return 0;
}
