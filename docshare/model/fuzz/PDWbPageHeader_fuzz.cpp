// Page headers read from arbitrary bytes in the layout the first byte picks:
// nothing reads past the archive, and a header that reads writes a header
// that reads back and writes the same bytes again. Bytes that prove to be
// the writer's form of a current-layout header (ReadWriterForm) read as a
// header with the same fields that, written as read, gives the bytes back.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> WriteHeader(CPDWbPageHeader& h, CPDDocument& oDoc, uint8_t nPolicy)
{
    CPDMemArchive ar;
    h.SerializeToArchive(ar, oDoc, nPolicy);
    return PDTestBytes(ar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const uint8_t nPolicy = (data[0] & 1) ? PD_POLICY_EARLY : PD_POLICY_CURRENT;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::vector<uint8_t> bytes(data + 1, data + size);
    tagPDPageHeader fields = {};
    int32_t nFieldAt = -1;
    const bool bWriterForm =
        nPolicy == PD_POLICY_CURRENT && CPDWbPageHeader::ReadWriterForm(bytes.data(), bytes.size(), fields, nFieldAt);
    CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    CPDWbPageHeader h;
    if (!h.SerializeFromArchive(ar, *pDoc, nPolicy)) {
        if (bWriterForm)
            abort();
        return 0;
    }
    if (bWriterForm) {
        // Field by field: the struct has padding.
        const tagPDPageHeader& r = h.GetPDPageHeaderStru();
        const tagPDTransition& t = r.PageTransition;
        const tagPDTransition& u = fields.PageTransition;
        const bool bSame =
            r.HeaderSize == fields.HeaderSize && r.PageSize == fields.PageSize && r.PageNo == fields.PageNo &&
            std::memcmp(&r.PageFrame, &fields.PageFrame, sizeof(r.PageFrame)) == 0 &&
            std::memcmp(&r.PageBound, &fields.PageBound, sizeof(r.PageBound)) == 0 &&
            t.AdvanceMode == u.AdvanceMode && t.AdvanceTime == u.AdvanceTime &&
            t.TransitionSpeed == u.TransitionSpeed && t.EntryEffect == u.EntryEffect &&
            t.LoopSoundUntilNext == u.LoopSoundUntilNext && t.SoundEffect.SoundEffectType == u.SoundEffect.SoundEffectType &&
            t.SoundEffect.Sound == u.SoundEffect.Sound && r.Reserved1 == fields.Reserved1 &&
            r.PageNameLength == fields.PageNameLength && r.PageDescriptionLength == fields.PageDescriptionLength &&
            r.CompressType == fields.CompressType && r.RealPageSize == fields.RealPageSize &&
            r.RefSharingObjectTableIDLength == fields.RefSharingObjectTableIDLength &&
            r.NextPageOffset == fields.NextPageOffset && r.LocalObjectOffset == fields.LocalObjectOffset &&
            r.AnnotationOffset == fields.AnnotationOffset && r.Reserved2 == fields.Reserved2 &&
            (r.PageNameLength == 0 || r.PageNameOffset == fields.PageNameOffset) &&
            (r.PageDescriptionLength == 0 || r.PageDescriptionOffset == fields.PageDescriptionOffset) &&
            (r.RefSharingObjectTableIDLength == 0 ||
             r.RefSharingObjectTableIDOffset == fields.RefSharingObjectTableIDOffset);
        const std::vector<uint8_t> asRead = WriteHeader(h, *pDoc, PD_POLICY_CURRENT_AS_READ);
        if (!bSame || size_t(ar.Tell()) != fields.HeaderSize || asRead.size() != fields.HeaderSize ||
            !std::equal(asRead.begin(), asRead.end(), bytes.begin()) || h.GetAnnotationFieldAt() != nFieldAt ||
            uint64_t(fields.HeaderSize) + fields.PageSize > bytes.size())
            abort();
    }
    if (ar.Tell() < 0 || static_cast<size_t>(ar.Tell()) > bytes.size())
        abort();
    const std::vector<uint8_t> first = WriteHeader(h, *pDoc, nPolicy);
    std::vector<uint8_t> copy(first);
    CPDMemArchive again(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CPDWbPageHeader back;
    if (!back.SerializeFromArchive(again, *pDoc, nPolicy) || WriteHeader(back, *pDoc, nPolicy) != first)
        abort();
    return 0;
}
