// The PDU header in both forms, the bodies of the family, the receive framing
// over damaged buffers, and enciphered bodies through the crypto module
// (checked with the openssl command line).
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/object/PDDoc.h"
#include "docshare/playback/PDPduFrames.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/tests/CryptoModuleProbe.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes ArchiveBytes(CPDMemArchive& ar)
{
    return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

Bytes Write(CPDNetworkPDU& pdu, uint8_t nPolicy = PD_POLICY_CURRENT)
{
    CPDMemArchive ar;
    EXPECT_TRUE(pdu.SerializeToArchive(ar, nullptr, nPolicy));
    return ArchiveBytes(ar);
}

// Reads the bytes through the class of their type: the PDU (null when the
// type has none) and the result.
std::unique_ptr<CPDNetworkPDU> Read(const Bytes& bytes, int* pResult = nullptr, uint8_t nType = 0)
{
    CPDMemArchive ar(const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()), 0);
    std::unique_ptr<CPDNetworkPDU> p(PDCreatePdu(nType ? nType : bytes.at(bytes[0] <= 4 ? 2 : 3)));
    if (!p)
        return p;
    const int nResult = p->ReadFromArchive(ar);
    if (pResult)
        *pResult = nResult;
    return p;
}

uint32_t U32At(const Bytes& b, size_t i)
{
    return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
}

Bytes Header(uint8_t nVersion, uint8_t nHeaderSize, uint8_t nType, uint32_t nSize, uint32_t nTime, uint32_t nFlag)
{
    Bytes b = {nVersion, nHeaderSize, 0, nType};
    for (uint32_t v : {nSize, nTime, nFlag})
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// One PDU of every class with values set through its setters.
struct ClassCase {
    const char* name;
    std::function<CPDNetworkPDU*()> make;
    // Body bytes in the current form.
    size_t nBody;
};

CPDAnimContext* Context()
{
    auto* c = new CPDAnimContext;
    c->SetPageNo(3);
    c->AddOneSequenceStatus(new CPDSequenceStatus(tagSequenceStatus{0, 2, 1500}));
    c->AddOneEffectStatus(new CPDEffectStatus(tagPDEffectStatus{0, 4, 1, 250}));
    return c;
}

const std::vector<ClassCase>& Classes()
{
    static const std::vector<ClassCase> kClasses = {
        {"application", [] { auto* p = new CPDApplicationPDU; p->SetApplication(9); p->SetParam(77); return p; }, 5},
        {"document", [] { auto* p = new CPDDocumentPDU; p->SetAction(1); p->SetDocumentID(0x10001); p->SetDocVersion(15); p->SetRVNFlag(2); return p; }, 24},
        {"page", [] { auto* p = new CPDPagePDU; p->SetAction(2); p->SetPageID(4); p->SetPageWidth(-14400); p->SetRVNParam0(8); return p; }, 31},
        {"annotation", [] { auto* p = new CPDAnnotationPDU; p->SetAction(6); p->SetAnnotationID(3); p->SetRVNFlag(1); return p; }, 23},
        {"viewing", [] { auto* p = new CPDViewingPDU; p->SetAction(3); p->SetPageID(9); return p; }, 13},
        {"privilege", [] { auto* p = new CPDPriviledgePDU; p->SetAction(1); p->SetPriviledge(0x10006); return p; }, 9},
        {"pointer moved", [] { auto* p = new CPDPointerPDU; p->SetAction(2); p->SetX(-300); p->SetY(400); return p; }, 25},
        {"pointer new", [] { auto* p = new CPDPointerPDU; p->SetAction(1); p->SetPointerID(11); return p; }, 17},
        {"java page size", [] { auto* p = new CPDJavaRequirementPDU; p->SetRequirement(1); p->SetPageWidth(-9600); p->SetPageHeight(7200); return p; }, 13},
        {"java keep animation", [] { auto* p = new CPDJavaRequirementPDU; p->SetRequirement(2); p->SetKeepAnimation(1); return p; }, 6},
        {"object table", [] { auto* p = new CPDObjectTablePDU; p->SetObjectTableNum(4); p->SetRVNFlag(5); return p; }, 16},
        {"page transition", [] { auto* p = new CPDPageTransitionPDU; p->SetPageID(1); p->m_struPDPageTransitionPDU.Transition.EntryEffect = 0x301; return p; }, 26},
        {"animation event", [] { auto* p = new CPDAnimationEventPDU(tagPDAnimationEventPDU{130, 1, 2, 3, 4, 5}); return p; }, 21},
        {"request update", [] { return new CPDRequestUpdateSessionDataPdu(42); }, 8},
        {"ack doc object", [] { return new CPDAckDocObjectPdu(3, CDvPageContext(), 42); }, 14},
        {"user page update", [] { return new CPDUserPageUpdatedPdu(5, 2, 42, 7); }, 10},
        {"end import", [] { auto* p = new CPDEndImportFilePdu; p->SetPages(12); p->SetDocID(0x30001); return p; }, 8},
        {"reorder", [] { auto* p = new CPDReorderDocPDU; p->AddDocID(0x10001); p->AddDocID(0x20001); return p; }, 14},
        {"advance page", [] { auto* p = new CPDAdvancePagePDU; p->SetAction(1); p->SetSpareTime(30); p->SetDocID(7); return p; }, 13},
        {"laser pointer", [] { auto* p = new CPDLaserPointerPDU; p->SetX(-1); p->SetY(65536); return p; }, 21},
        {"anim event 132", [] { auto* p = new CPDAnimEventPDU; p->SetAction(132); return p; }, 17},
        {"anim event 133", [] { auto* p = new CPDAnimEventPDU; p->SetAction(133); std::unique_ptr<CPDAnimContext> c(Context()); p->SetAnimContext(c.get()); return p; }, 17 + 8 + 10 + 4 + 9},
        {"slide status", [] { auto* p = new CPDSlideStatusPdu; const uint16_t u[3] = {1, 2, 3}; p->SetSlideStatus(u, 3); p->SetRecordCount(3); return p; }, 15},
        {"predownload info", [] { auto* p = new CPDPreDownloadInfoPDU; p->SetDocCount(2); const uint32_t ids[2] = {7, 8}; p->SetDocID(ids); return p; }, 28},
        {"predownload doc", [] { auto* p = new CPDPreDownloadDocPDU; p->SetDocTitleLen(2); p->SetDocTitle(reinterpret_cast<const uint8_t*>("hi")); return p; }, 36},
        {"document settings", [] { auto* p = new CPDDocumentSettingsPDU; p->SetDocumentID(5); p->SetEnableAnimation(1); return p; }, 5},
        {"recording information", [] { auto* p = new CPDRvnInfo; p->m_struRvnInfo.nType = 1; return p; }, 32},
        {"general", [] { auto* p = new CPDGeneralPDU; p->SetBufferLen(3); p->SetBuffer(reinterpret_cast<const uint8_t*>("abc")); return p; }, 27},
    };
    return kClasses;
}

TEST(PDNetworkPDU, EveryClassRoundTripsInBothHeaderForms)
{
    for (const ClassCase& c : Classes()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDNetworkPDU> pdu(c.make());
        const Bytes cur = Write(*pdu);
        ASSERT_EQ(cur.size(), 16 + c.nBody);
        // 7, 16, 0, type, 16 + n, time 0, flags 0.
        EXPECT_EQ(Bytes(cur.begin(), cur.begin() + 16), Header(7, 16, pdu->GetPDUType(), uint32_t(16 + c.nBody), 0, 0));
        int nResult = -1;
        std::unique_ptr<CPDNetworkPDU> back = Read(cur, &nResult);
        ASSERT_TRUE(back);
        EXPECT_EQ(nResult, PD_PDU_OK);
        EXPECT_EQ(back->GetBodyBytesSkipped(), 0u);
        EXPECT_EQ(Write(*back), cur);

        if (pdu->GetPDUType() == PD_PDU_TYPE_RVNINFO) {
            // No early body: the early form is the header alone.
            EXPECT_EQ(Write(*pdu, PD_POLICY_EARLY).size(), 7u);
            continue;
        }
        const Bytes early = Write(*pdu, PD_POLICY_EARLY);
        EXPECT_EQ(early[0], 3);
        EXPECT_EQ(early[2], pdu->GetPDUType());
        std::unique_ptr<CPDNetworkPDU> earlyBack = Read(early, &nResult);
        ASSERT_TRUE(earlyBack);
        EXPECT_EQ(nResult, PD_PDU_OK);
        EXPECT_EQ(earlyBack->GetEncryptionFlag(), 0u);
        EXPECT_EQ(Write(*earlyBack, PD_POLICY_EARLY), early);
    }
}

TEST(PDNetworkPDU, StoredVersionBelowFiveIsWrittenAsFive)
{
    CPDViewingPDU pdu;
    pdu.SetProtocolVersion(3);
    EXPECT_EQ(Write(pdu)[0], 5);
    EXPECT_EQ(pdu.GetProtocolVersion(), 3);
}

// A document of a given format version.
class VersionedDoc : public CPDDoc {
public:
    explicit VersionedDoc(uint8_t nVersion) : m_nVersion(nVersion) {}
    uint8_t GetVersion() override { return m_nVersion; }

private:
    uint8_t m_nVersion;
};

// The document policy writes the early form for a document of version 13
// or lower and the current one from 14 on, and without a document.
TEST(PDNetworkPDU, TheDocumentPolicyFollowsTheDocumentsVersion)
{
    struct Case {
        const char* name;
        int nVersion;  // -1: no document
        bool bEarly;
    } const kCases[] = {
        {"version 0", 0, true}, {"version 13", 13, true}, {"version 14", 14, false},
        {"version 255", 255, false}, {"no document", -1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDViewingPDU pdu;
        pdu.SetAction(3);
        pdu.SetPageID(9);
        std::unique_ptr<VersionedDoc> doc(c.nVersion < 0 ? nullptr : new VersionedDoc(uint8_t(c.nVersion)));
        CPDMemArchive ar;
        ASSERT_TRUE(pdu.SerializeToArchive(ar, doc.get(), PD_POLICY_DOCUMENT));
        EXPECT_EQ(ArchiveBytes(ar), Write(pdu, c.bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT));
    }
}

TEST(PDNetworkPDU, HeaderSizesAndVersions)
{
    // A viewing body (13 bytes) behind headers of several sizes.
    const Bytes body = {3, 9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes header;
        uint32_t nTime, nFlag, nBody;
    } const kCases[] = {
        {"v7 size 8", {7, 8, 0, 5, 21, 0, 0, 0}, 0, 0, 13},
        {"v7 size 10 reads Time whole", {7, 10, 0, 5, 25, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}, 0x11223344, 0, 13},
        {"v7 size 16", Header(7, 16, 5, 29, 5, 2), 5, 2, 13},
        {"v7 size 24 skips 8", [] { Bytes h = Header(7, 24, 5, 37, 6, 2); h.resize(24, 0xEE); return h; }(), 6, 2, 13},
        {"v6 size 16 has no flag", Header(6, 16, 5, 29, 9, 1), 9, 0, 13},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes b = c.header;
        b.insert(b.end(), body.begin(), body.end());
        int nResult = -1;
        std::unique_ptr<CPDNetworkPDU> p = Read(b, &nResult);
        ASSERT_EQ(nResult, PD_PDU_OK);
        EXPECT_EQ(p->GetTime(), c.nTime);
        EXPECT_EQ(p->GetEncryptionFlag(), c.nFlag);
        EXPECT_EQ(p->GetBodyLength(), c.nBody);
        auto* v = static_cast<CPDViewingPDU*>(p.get());
        EXPECT_EQ(v->GetPageID(), 9u);
        EXPECT_EQ(v->GetParam(), 7u);
    }
    // Version 3: the seven-byte header and the early body.
    Bytes early = {3, 0, 5, 0, 0, 0, 0};
    early.insert(early.end(), body.begin(), body.end());
    int nResult = -1;
    std::unique_ptr<CPDNetworkPDU> p = Read(early, &nResult);
    EXPECT_EQ(nResult, PD_PDU_OK);
    EXPECT_EQ(static_cast<CPDViewingPDU*>(p.get())->GetParam(), 7u);
    EXPECT_EQ(p->GetEncryptionFlag(), 0u);
}

TEST(PDNetworkPDU, BodyLengthsOfTheFamily)
{
    // A document body read with only its 10 fixed bytes keeps the constructor
    // values of the recording group.
    CPDDocumentPDU doc;
    doc.SetAction(2);
    doc.SetRVNCurPageID(5);
    Bytes b = Write(doc);
    b.resize(16 + 10);
    b[4] = 26;
    std::unique_ptr<CPDNetworkPDU> p = Read(b);
    auto* d = static_cast<CPDDocumentPDU*>(p.get());
    EXPECT_EQ(d->GetAction(), 2);
    EXPECT_EQ(d->GetRVNCurPageID(), 0xFFFFFFFFu);
    EXPECT_EQ(d->GetRVNFlag(), 0);

    // Early document PDU: 9 body bytes, no DocVersion.
    EXPECT_EQ(Write(doc, PD_POLICY_EARLY).size(), 7u + 9);

    // Recording information: nLength 32 without a block, 136 with 100 bytes.
    CPDRvnInfo info;
    Write(info);
    EXPECT_EQ(info.GetPDRvnInfoStru().nLength, 32u);
    CPDDataBlock block(100);
    info.SetDataBlock(block);
    const Bytes withBlock = Write(info);
    EXPECT_EQ(info.GetPDRvnInfoStru().nLength, 136u);
    std::unique_ptr<CPDNetworkPDU> infoBack = Read(withBlock);
    EXPECT_EQ(static_cast<CPDRvnInfo*>(infoBack.get())->GetDataBlock().GetSize(), 100u);

    // An animation event of protocol version 1 has no Param1 in the early
    // form; one of version 2 has.
    CPDAnimationEventPDU anim(tagPDAnimationEventPDU{130, 1, 2, 3, 4, 5});
    anim.SetProtocolVersion(1);
    EXPECT_EQ(Write(anim, PD_POLICY_EARLY).size(), 7u + 17);
    anim.SetProtocolVersion(2);
    EXPECT_EQ(Write(anim, PD_POLICY_EARLY).size(), 7u + 21);

    // Course material shares type 2; its strings go as UTF-16LE with their
    // byte counts, and its readers read nothing.
    CPDCourseMaterialPdu course;
    course.SetDocID(0x50001);
    course.SetFileName(u"old name");
    course.SetFileName(u"a.ppt");
    course.SetFileDate(u"2026");
    course.SetFileDate(nullptr);
    EXPECT_EQ(course.GetFileDate(), nullptr);
    const Bytes material = Write(course);
    ASSERT_EQ(material.size(), 16u + 4 + 4 + 4 + 10 + 4);
    EXPECT_EQ(U32At(material, 24), 10u);
    EXPECT_EQ(material[28], 'a');
    EXPECT_EQ(material[29], 0);
    CPDCourseMaterialPdu courseBack;
    CPDMemArchive courseAr(const_cast<uint8_t*>(material.data()), DWORD(material.size()), 0);
    EXPECT_EQ(courseBack.ReadFromArchive(courseAr), PD_PDU_OK);
    EXPECT_EQ(courseBack.GetDocID(), 0u);
    EXPECT_EQ(courseAr.Tell(), int32_t(material.size()));

    // A begin-import PDU read from the archive keeps document id 0.
    CPDBeginImportFilePdu import;
    import.SetFilename(u"deck.ppt");
    import.SetDocID(0x40001);
    const Bytes imp = Write(import);
    EXPECT_EQ(imp.size(), 16u + 4 + 16 + 8);
    std::unique_ptr<CPDNetworkPDU> impBack = Read(imp);
    EXPECT_EQ(static_cast<CPDBeginImportFilePdu*>(impBack.get())->GetDocID(), 0u);
    EXPECT_EQ(impBack->GetBodyBytesSkipped(), 28u);
}

// An anim event keeps its own copy of the context it is given, and a null
// context takes the held one away: the event then carries no context.
TEST(PDNetworkPDU, AnAnimEventHoldsACopyOfItsContextOrNone)
{
    CPDAnimEventPDU event;
    event.SetAction(133);
    {
        std::unique_ptr<CPDAnimContext> c(Context());
        event.SetAnimContext(c.get());
        ASSERT_NE(event.GetAnimContext(), nullptr);
        EXPECT_NE(event.GetAnimContext(), c.get());
    }
    EXPECT_EQ(event.GetAnimContext()->GetPageNo(), 3);
    EXPECT_EQ(Write(event).size(), 16u + 17 + 8 + 10 + 4 + 9);
    event.SetAnimContext(nullptr);
    EXPECT_EQ(event.GetAnimContext(), nullptr);
    EXPECT_EQ(Write(event).size(), 16u + 17);
}

// A count set apart from what the PDU holds is written as the count of what
// it holds, so that no PDU announces bytes it does not carry (nor reads
// them from beyond its own buffer).
TEST(PDNetworkPDU, WrittenCountsAreThoseOfTheHeldData)
{
    CPDGeneralPDU general;
    general.SetBufferLen(4);
    const uint8_t abData[4] = {1, 2, 3, 4};
    ASSERT_TRUE(general.SetBuffer(abData));
    general.SetBufferLen(40);
    const Bytes b = Write(general);
    ASSERT_EQ(b.size(), 16u + 24 + 4);
    EXPECT_EQ(U32At(b, 16 + 20), 4u);

    CPDSlideStatusPdu status;
    status.SetRecordCount(3);
    const Bytes s = Write(status);
    ASSERT_EQ(s.size(), 16u + 9);
    EXPECT_EQ(s[16 + 7] | s[16 + 8] << 8, 0);

    CPDReorderDocPDU reorder;
    reorder.AddDocID(0x20000);
    reorder.SetDocNumber(5);
    const Bytes r = Write(reorder);
    ASSERT_EQ(r.size(), 16u + 6 + 4);
    EXPECT_EQ(r[16] | r[17] << 8, 1);

    CPDPreDownloadInfoPDU info;
    info.SetDocCount(1);
    const uint32_t aIDs[1] = {7};
    ASSERT_TRUE(info.SetDocID(aIDs));
    info.SetDocCount(9);
    const Bytes i = Write(info);
    ASSERT_EQ(i.size(), 16u + 20 + 4);
    EXPECT_EQ(i[16 + 2] | i[16 + 3] << 8, 1);

    CPDPreDownloadDocPDU predoc;
    predoc.SetDocTitleLen(2);
    ASSERT_TRUE(predoc.SetDocTitle(reinterpret_cast<const uint8_t*>("hi")));
    predoc.SetDocTitleLen(30);
    predoc.SetDocDateLen(12);
    const Bytes d = Write(predoc);
    ASSERT_EQ(d.size(), 16u + 34 + 2);
    EXPECT_EQ(d[16 + 14] | d[16 + 15] << 8, 2);
    EXPECT_EQ(d[16 + 16] | d[16 + 17] << 8, 0);
}

// A reorder PDU read into an object that held ids holds the ids read and
// nothing of the earlier list, which would go out again with it.
TEST(PDNetworkPDU, AReorderReadAgainHoldsOnlyTheIdsRead)
{
    CPDReorderDocPDU first;
    first.AddDocID(0x10001);
    first.AddDocID(0x20001);
    CPDReorderDocPDU second;
    second.AddDocID(0x30001);
    Bytes a = Write(first);
    Bytes b = Write(second);
    CPDReorderDocPDU pdu;
    CPDMemArchive arA(a.data(), DWORD(a.size()), 0);
    ASSERT_EQ(pdu.ReadFromArchive(arA), PD_PDU_OK);
    CPDMemArchive arB(b.data(), DWORD(b.size()), 0);
    ASSERT_EQ(pdu.ReadFromArchive(arB), PD_PDU_OK);
    EXPECT_EQ(pdu.GetDocNumber(), 1);
    ASSERT_EQ(pdu.GetDocIDCount(), 1);
    EXPECT_EQ(pdu.GetDocID(0), 0x30001u);
    EXPECT_EQ(Write(pdu), b);
}

TEST(PDNetworkPDU, DamagedHeadersAndCountsAreReported)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int nResult;
    } const kCases[] = {
        {"PDUSize below the header", Header(7, 16, 5, 12, 0, 0), PD_PDU_BAD_HEADER},
        {"HeaderSize below 8", Header(7, 4, 5, 16, 0, 0), PD_PDU_BAD_HEADER},
        {"negative body length", {7, 10, 0, 5, 10, 0, 0, 0, 0, 0, 0, 0}, PD_PDU_BAD_HEADER},
        {"body beyond the buffer", Header(7, 16, 5, 40, 0, 0), PD_PDU_TRUNCATED},
        {"fixed fields beyond the body", [] { Bytes h = Header(7, 16, 5, 20, 0, 0); h.resize(20); return h; }(),
         PD_PDU_TRUNCATED},
        {"general buffer of 2 GiB - 1",
         [] {
             Bytes h = Header(7, 16, 241, 16 + 24, 0, 0);
             h.resize(16 + 20);
             for (uint8_t x : {0xFF, 0xFF, 0xFF, 0x7F})
                 h.push_back(x);
             return h;
         }(),
         PD_PDU_BAD_BODY},
        {"slide units beyond the body",
         [] {
             Bytes h = Header(7, 16, 25, 16 + 9, 0, 0);
             h.resize(16 + 7);
             h.push_back(0xFF);
             h.push_back(0xFF);
             return h;
         }(),
         PD_PDU_BAD_BODY},
        {"anim context counting 0xFFFFFFFF statuses",
         [] {
             Bytes h = Header(7, 16, 24, 16 + 17 + 12, 0, 0);
             h.push_back(133);
             h.resize(16 + 17 + 4, 0);
             for (int i = 0; i < 8; ++i)
                 h.push_back(0xFF);
             return h;
         }(),
         PD_PDU_BAD_BODY},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int nResult = -1;
        Read(c.bytes, &nResult, c.bytes[3]);
        EXPECT_EQ(nResult, c.nResult);
    }
    // A general PDU whose buffer does not fit keeps none.
    int nResult = -1;
    std::unique_ptr<CPDNetworkPDU> g = Read(kCases[5].bytes, &nResult, 241);
    EXPECT_EQ(static_cast<CPDGeneralPDU*>(g.get())->GetBuffer().Size(), 0u);
}

// A body shorter than its type's fixed fields: the fields past it keep the
// values they had, never the bytes of the PDU that follows, and that PDU is
// read from its own start.
TEST(PDNetworkPDU, FixedFieldsPastTheBodyAreNotTakenFromTheNextPdu)
{
    Bytes bytes = Header(7, 16, PD_PDU_TYPE_VIEW, 16 + 5, 0, 0);
    for (uint8_t x : {8, 2, 0, 0, 0})
        bytes.push_back(x);
    CPDViewingPDU next;
    next.SetAction(9);
    next.SetPageID(3);
    next.SetDocumentID(0x11111111);
    next.SetParam(0x22222222);
    const Bytes second = Write(next);
    bytes.insert(bytes.end(), second.begin(), second.end());

    CPDMemArchive ar(bytes.data(), DWORD(bytes.size()), 0);
    CPDViewingPDU first;
    first.SetDocumentID(0xABCD);
    first.SetParam(0xEF);
    EXPECT_EQ(first.ReadFromArchive(ar), PD_PDU_TRUNCATED);
    EXPECT_EQ(first.GetAction(), 8);
    EXPECT_EQ(first.GetPageID(), 2u);
    EXPECT_EQ(first.GetDocumentID(), 0xABCDu);
    EXPECT_EQ(first.GetParam(), 0xEFu);
    EXPECT_EQ(ar.Tell(), 21);
    CPDViewingPDU back;
    EXPECT_EQ(back.ReadFromArchive(ar), PD_PDU_OK);
    EXPECT_EQ(back.GetAction(), 9);
    EXPECT_EQ(back.GetDocumentID(), 0x11111111u);
    EXPECT_EQ(back.GetParam(), 0x22222222u);
}

// A counted part that finds no memory stays empty and the PDU is read
// otherwise whole: the fields around it are read, its bytes are passed
// over, so that a later part is read from its own place (a title that
// cannot be had does not turn the date into the title's bytes), and the
// next PDU of the buffer reads. A general PDU's buffer comes from the
// module's heap, which the program's failing allocator does not touch.
TEST(PDNetworkPDU, APartWithoutMemoryIsLeftEmpty)
{
    CPDSlideStatusPdu slides;
    slides.SetDocID(0x20000);
    slides.SetSlideCount(9);
    slides.SetRecordProperty(1);
    slides.SetRecordCount(3);
    const uint16_t aUnits[3] = {4, 5, 6};
    ASSERT_TRUE(slides.SetSlideStatus(aUnits, 3));

    CPDPreDownloadInfoPDU info;
    info.SetDocCount(2);
    const uint32_t aIDs[2] = {0x30000, 0x40000};
    ASSERT_TRUE(info.SetDocID(aIDs));
    info.SetParam4(44);

    CPDPreDownloadDocPDU doc;
    doc.SetDocTitleLen(5);
    doc.SetDocDateLen(4);
    ASSERT_TRUE(doc.SetDocTitle(reinterpret_cast<const uint8_t*>("title")));
    ASSERT_TRUE(doc.SetDocDate(reinterpret_cast<const uint8_t*>("2026")));
    doc.SetParam4(7);

    CPDGeneralPDU general;
    general.SetBufferLen(100);
    const Bytes aData(100, 0x5A);
    ASSERT_TRUE(general.SetBuffer(aData.data()));
    general.SetParam4(8);

    CPDViewingPDU view;
    view.SetDocumentID(0x1234);
    const Bytes next = Write(view);

    struct Case {
        const char* name;
        CPDNetworkPDU& pdu;
        std::function<void(const CPDNetworkPDU&)> check;
    } const cases[] = {
        {"slide units", slides,
         [](const CPDNetworkPDU& p) {
             auto& r = static_cast<const CPDSlideStatusPdu&>(p);
             EXPECT_EQ(r.GetDocID(), 0x20000u);
             EXPECT_EQ(r.GetRecordCount(), 3);
             EXPECT_EQ(r.m_oUnits.Size(), 0u);
         }},
        {"document ids", info,
         [](const CPDNetworkPDU& p) {
             auto& r = static_cast<const CPDPreDownloadInfoPDU&>(p);
             EXPECT_EQ(r.GetDocCount(), 2);
             EXPECT_EQ(r.GetParam4(), 44u);
             EXPECT_EQ(r.m_pDocID.Size(), 0u);
         }},
        {"document title", doc,
         [](const CPDNetworkPDU& p) {
             auto& r = static_cast<const CPDPreDownloadDocPDU&>(p);
             EXPECT_EQ(r.GetParam4(), 7u);
             EXPECT_EQ(r.m_pDocTitle.Size(), 0u);
             ASSERT_EQ(r.m_pDocDate.Size(), 4u);
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.m_pDocDate.Data()), 4), "2026");
         }},
        {"general buffer", general,
         [&aData](const CPDNetworkPDU& p) {
             auto& r = static_cast<const CPDGeneralPDU&>(p);
             EXPECT_EQ(r.GetParam4(), 8u);
             ASSERT_EQ(r.GetBuffer().Size(), 100u);
             EXPECT_EQ(Bytes(r.GetBuffer().Data(), r.GetBuffer().Data() + 100), aData);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = Write(c.pdu);
        bytes.insert(bytes.end(), next.begin(), next.end());
        std::unique_ptr<CPDNetworkPDU> back(PDCreatePdu(bytes[3]));
        ASSERT_TRUE(back);
        CPDMemArchive ar(bytes.data(), DWORD(bytes.size()), 0);
        int nResult = -1;
        const CmFailingRun run =
            CmCallWithOneAllocationFailingAfter(0, [&] { nResult = back->ReadFromArchive(ar); });
        EXPECT_EQ(nResult, PD_PDU_OK);
        c.check(*back);
        // Only the module's heap was asked for the general buffer.
        EXPECT_EQ(run.bFailed, bytes[3] != PD_PDU_TYPE_GENERAL);
        CPDViewingPDU after;
        EXPECT_EQ(after.ReadFromArchive(ar), PD_PDU_OK);
        EXPECT_EQ(after.GetDocumentID(), 0x1234u);
    }
}

// The base class has no body of its own: its four body operations take
// nothing from the archive and write nothing to it, and answer true, also
// when a class with a body reaches them by name.
TEST(PDNetworkPDU, TheBaseReadsNoBody)
{
    Bytes body = {1, 2, 3, 4, 5, 6};
    CPDMemArchive ar(body.data(), DWORD(body.size()), 0);
    CPDNetworkPDU pdu;
    EXPECT_TRUE(pdu.Do_Read(ar, 6));
    EXPECT_EQ(ar.Tell(), 0);
    EXPECT_TRUE(pdu.Do_Read_Early(ar));
    EXPECT_EQ(ar.Tell(), 0);
    for (const ClassCase& c : Classes()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDNetworkPDU> p(c.make());
        CPDMemArchive in(body.data(), DWORD(body.size()), 0);
        EXPECT_TRUE(p->CPDNetworkPDU::Do_Read(in, 6));
        EXPECT_TRUE(p->CPDNetworkPDU::Do_Read_Early(in));
        EXPECT_EQ(in.Tell(), 0);
        CPDMemArchive out;
        EXPECT_TRUE(p->CPDNetworkPDU::Do_Write(out));
        EXPECT_TRUE(p->CPDNetworkPDU::Do_Write_Early(out));
        EXPECT_EQ(out.Tell(), 0);
        // The class's own operations write its body.
        EXPECT_TRUE(p->Do_Write(out));
        EXPECT_EQ(size_t(out.Tell()), c.nBody);
    }
    // Read whole, a PDU of the base still leaves the archive behind its size.
    Bytes framed = Header(7, 16, 99, 16 + 6, 0, 0);
    framed.insert(framed.end(), body.begin(), body.end());
    CPDMemArchive whole(framed.data(), DWORD(framed.size()), 0);
    EXPECT_EQ(pdu.ReadFromArchive(whole), PD_PDU_OK);
    EXPECT_EQ(whole.Tell(), int32_t(framed.size()));
    EXPECT_EQ(pdu.GetBodyBytesSkipped(), 6u);
}

TEST(PDPduFrames, SkipsByPDUSizeAndStopsWhereTheSizeCannotBeTrusted)
{
    CPDViewingPDU view;
    view.SetParam(1);
    Bytes all = Write(view);
    // A newer peer's viewing PDU with 6 more bytes, and a type with no class.
    Bytes longer = Write(view);
    longer[4] += 6;
    longer.insert(longer.end(), 6, 0xEE);
    all.insert(all.end(), longer.begin(), longer.end());
    Bytes unknown = Header(7, 16, 99, 20, 0, 0);
    unknown.insert(unknown.end(), {1, 2, 3, 4});
    all.insert(all.end(), unknown.begin(), unknown.end());
    const Bytes tail = Write(view);
    all.insert(all.end(), tail.begin(), tail.end());

    CPDPduFrames frames(all.data(), uint32_t(all.size()));
    tagPDPduFrame f;
    std::vector<std::pair<int, uint8_t>> seen;
    while (frames.Next(f))
        seen.push_back({f.nResult, f.pPdu->GetPDUType()});
    EXPECT_FALSE(frames.Stopped());
    const std::vector<std::pair<int, uint8_t>> want = {{0, 5}, {0, 5}, {0, 99}, {0, 5}};
    EXPECT_EQ(seen, want);

    // Cut at every byte: every PDU before the cut reads, the walk then stops.
    for (size_t n = 0; n < all.size(); ++n) {
        SCOPED_TRACE(n);
        CPDPduFrames cut(all.data(), uint32_t(n));
        size_t nWhole = 0, nEnd = 0;
        while (cut.Next(f)) {
            if (f.nResult == PD_PDU_OK)
                ++nWhole;
            nEnd = f.nEnd;
        }
        EXPECT_LE(nEnd, n);
        EXPECT_TRUE(cut.Stopped() || cut.Position() == n);
    }

    // A PDUSize below the header stops the walk there.
    Bytes bad = Write(view);
    bad[4] = 4;
    bad.insert(bad.end(), tail.begin(), tail.end());
    CPDPduFrames stop(bad.data(), uint32_t(bad.size()));
    ASSERT_TRUE(stop.Next(f));
    EXPECT_EQ(f.nResult, PD_PDU_BAD_HEADER);
    EXPECT_FALSE(stop.Next(f));
    EXPECT_TRUE(stop.Stopped());
}

TEST(PDNetworkPDU, EncryptionBitsOfTheSenders)
{
    CPDDocumentPDU doc;
    doc.SetAction(3);
    doc.SetEncryption(true);
    EXPECT_EQ(doc.GetEncryptionFlag(), 0u);
    EXPECT_FALSE(doc.IsEncrypted());
    doc.SetAction(1);
    doc.SetEncryption(true);
    EXPECT_EQ(doc.GetEncryptionFlag(), 0x1Eu);
    EXPECT_TRUE(doc.IsEncrypted());

    CPDPagePDU page;
    page.SetAction(1);
    page.SetEncryptionFlag(0x02 | 0x08);
    EXPECT_FALSE(page.IsEncrypted());
    page.SetEncryptionFlag(0x04);
    EXPECT_TRUE(page.IsEncrypted());

    CPDLaserPointerPDU laser;
    laser.SetEncryption(false);
    EXPECT_FALSE(laser.IsEncrypted());
    laser.SetEncryption(true);
    EXPECT_EQ(laser.GetEncryptionFlag(), PD_PDU_BODY_ENCIPHERED);
}

// Runs a shell command; the exit status (-1 when it cannot run).
int Shell(const std::string& cmd)
{
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Hex(const uint8_t* p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

class PDCryptoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCryptoEngine();
        CPDCrypto::UseSessionKeys(&m_keys);
    }
    void TearDown() override
    {
        FreeCryptoEngine();
        CPDCrypto::ForgetSessionKeys(&m_keys);
    }
    void SetKeys()
    {
        ASSERT_TRUE(m_keys.SetSessionKey(kKey, 16));
        ASSERT_TRUE(m_keys.SetIVec(kIV, 16));
        m_keys.m_bNewCrypto = 1;
    }
    void UseKey()
    {
        ASSERT_TRUE(LoadCryptoEngine()) << "librivirova_jni.so beside the program";
        SetKeys();
    }
    // Whose key the cipher uses: the application's, in place of which the
    // tests hand in their own.
    CDvSessionKeys m_keys;
    static constexpr uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                         0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    static constexpr uint8_t kIV[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
};

TEST_F(PDCryptoTest, WithoutTheModuleAnEncipheredBodyIsConsumedAndTheNextPDUReads)
{
    Bytes all = Header(7, 16, 22, 36, 0, PD_PDU_BODY_ENCIPHERED);
    all.insert(all.end(), 20, 0xA5);
    CPDViewingPDU view;
    view.SetParam(42);
    const Bytes next = Write(view);
    all.insert(all.end(), next.begin(), next.end());
    CPDPduFrames frames(all.data(), uint32_t(all.size()));
    tagPDPduFrame f;
    ASSERT_TRUE(frames.Next(f));
    EXPECT_EQ(f.nResult, PD_PDU_NOT_DECIPHERED);
    EXPECT_EQ(f.nEnd, 36u);
    EXPECT_EQ(static_cast<CPDLaserPointerPDU*>(f.pPdu.get())->GetDocumentID(), 0u);
    ASSERT_TRUE(frames.Next(f));
    EXPECT_EQ(f.nResult, PD_PDU_OK);
    EXPECT_EQ(static_cast<CPDViewingPDU*>(f.pPdu.get())->GetParam(), 42u);
}

TEST_F(PDCryptoTest, ABodyThatCannotBeEncipheredIsNeverWrittenInTheClear)
{
    CPDLaserPointerPDU laser;
    laser.SetEncryption(true);
    CPDMemArchive ar;
    EXPECT_FALSE(laser.SerializeToArchive(ar, nullptr, PD_POLICY_CURRENT));
    EXPECT_EQ(ar.GetArchiveSize(), 0u);
    EXPECT_TRUE(laser.IsEncrypted());
}

TEST_F(PDCryptoTest, AnEncipheredPDURoundTripsAndOpensWithOpenssl)
{
    UseKey();
    CPDLaserPointerPDU laser;
    laser.SetAction(2);
    laser.SetDocumentID(0x10001);
    laser.SetX(-5);
    laser.SetY(77);
    const Bytes plain = [&] {
        CPDMemArchive ar;
        laser.Do_Write(ar);
        return ArchiveBytes(ar);
    }();
    laser.SetEncryption(true);
    const Bytes wire = Write(laser);
    ASSERT_EQ(wire.size(), 16u + 32);
    EXPECT_EQ(U32At(wire, 12), PD_PDU_BODY_ENCIPHERED);
    EXPECT_NE(Bytes(wire.begin() + 16, wire.begin() + 16 + plain.size()), plain);

    int nResult = -1;
    std::unique_ptr<CPDNetworkPDU> back = Read(wire, &nResult);
    ASSERT_EQ(nResult, PD_PDU_OK);
    auto* l = static_cast<CPDLaserPointerPDU*>(back.get());
    EXPECT_EQ(l->GetDocumentID(), 0x10001u);
    EXPECT_EQ(l->GetX(), -5);
    EXPECT_EQ(l->GetY(), 77);

    const CTestTempFolder folder("pdcrypto");
    const std::string in = folder.Path() + "/body", out = folder.Path() + "/plain";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wire.data() + 16), 32);
    ASSERT_EQ(Shell("openssl enc -d -aes-128-cbc -nopad -K " + Hex(kKey, 16) + " -iv " + Hex(kIV, 16) + " -in " + in +
                    " -out " + out),
              0);
    std::ifstream f(out, std::ios::binary);
    Bytes opened((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Bytes padded = plain;
    padded.resize(32, 0);
    EXPECT_EQ(opened, padded);

    // A body that opens but is too short for the class's fields is no PDU
    // read.
    unsigned char four[4] = {2, 0, 0, 0};
    unsigned char* pShort = nullptr;
    DWORD nShort = 0;
    ASSERT_TRUE(CPDCrypto::EncryptData(four, 4, pShort, nShort));
    Bytes cut = Header(7, 16, PD_PDU_TYPE_LASERPOINTER, 16 + nShort, 0, PD_PDU_BODY_ENCIPHERED);
    cut.insert(cut.end(), pShort, pShort + nShort);
    CPDCrypto::FreeData(pShort);
    nResult = PD_PDU_OK;
    Read(cut, &nResult);
    EXPECT_NE(nResult, PD_PDU_OK);
}

// A module that is missing, or that lacks an entry, is none.
TEST_F(PDCryptoTest, AModuleWithoutFreeIsNone)
{
    for (const char* lpszModule : {NOFREE_MODULE_PATH, "/nonexistent/librivirova_jni.so"}) {
        SCOPED_TRACE(lpszModule);
        EXPECT_EQ(LoadCryptoEngineFrom(lpszModule), nullptr);
        EXPECT_EQ(g_CryptoEngine.hModule, nullptr);
        unsigned char in[16] = {}, key[16] = {};
        unsigned char* p = nullptr;
        int n = 0;
        EXPECT_EQ(CryptoDataEx(in, 16, key, 16, 1, &p, &n, 0, PD_CRYPTO_DATA_AES), PD_CRYPTO_NO_MODULE);
        EXPECT_EQ(p, nullptr);
    }
}

// Loading again clears the record and opens the module anew: the record
// holds the new handle, which works; the first load's reference stays with
// the loader, so freeing the record leaves the module mapped.
TEST_F(PDCryptoTest, LoadingAgainOpensTheModuleAnew)
{
    ASSERT_TRUE(LoadCryptoEngine());
    void* hSecond = LoadCryptoEngine();
    ASSERT_TRUE(hSecond);
    EXPECT_EQ(g_CryptoEngine.hModule, hSecond);
    SetKeys();
    unsigned char data[16] = {1, 2, 3};
    unsigned char* pOut = nullptr;
    DWORD nOut = 0;
    EXPECT_TRUE(CPDCrypto::EncryptData(data, 16, pOut, nOut));
    if (pOut)
        CPDCrypto::FreeData(pOut);
    FreeCryptoEngine();
    void* h = dlopen("librivirova_jni.so", RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(h, nullptr) << "the first load's reference was closed";
    if (h) {
        dlclose(h);
        dlclose(h);
    }
}

// What reaches the crypto module: without a key the call is made with an
// empty one, which the module refuses (false, no output); a length the
// module's int would take as negative never reaches it.
TEST_F(PDCryptoTest, TheModuleIsCalledWithTheKeyAsHeld)
{
    ASSERT_TRUE(LoadCryptoEngineFrom(PROBE_MODULE_PATH));
    auto last = [] {
        const ProbeCall c = LastProbeCall();
        return std::vector<int>{c.nCalls, c.nDataLength, c.nKeyLength};
    };
    const int nCalls = last()[0];
    ASSERT_GE(nCalls, 0);
    unsigned char data[4] = {1, 2, 3, 4};
    unsigned char* pOut = nullptr;
    DWORD nOut = 7;
    EXPECT_FALSE(CPDCrypto::EncryptData(data, 4, pOut, nOut));
    EXPECT_EQ(nOut, 0u);
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(last(), (std::vector<int>{nCalls + 1, 4, 0}));

    SetKeys();
    EXPECT_TRUE(CPDCrypto::DecryptData(data, 4, pOut, nOut));
    EXPECT_EQ(Bytes(pOut, pOut + nOut), Bytes(data, data + 4));
    CPDCrypto::FreeData(pOut);
    EXPECT_EQ(last(), (std::vector<int>{nCalls + 2, 4, 16}));
    // The holder's key as it stands at the call: a new one is used at once.
    const uint8_t k32[32] = {};
    ASSERT_TRUE(m_keys.SetSessionKey(k32, 32));
    EXPECT_TRUE(CPDCrypto::EncryptData(data, 4, pOut, nOut));
    CPDCrypto::FreeData(pOut);
    EXPECT_EQ(last(), (std::vector<int>{nCalls + 3, 4, 32}));
    // Keys taken out of use: an empty key again.
    CPDCrypto::ForgetSessionKeys(&m_keys);
    EXPECT_FALSE(CPDCrypto::EncryptData(data, 4, pOut, nOut));
    EXPECT_EQ(last(), (std::vector<int>{nCalls + 4, 4, 0}));
    CPDCrypto::UseSessionKeys(&m_keys);

    pOut = nullptr;
    for (const DWORD nLength : {0x80000000u, 0xFFFFFFFFu}) {
        nOut = 7;
        EXPECT_FALSE(CPDCrypto::EncryptData(data, nLength, pOut, nOut)) << nLength;
        EXPECT_EQ(nOut, 0u) << nLength;
        EXPECT_EQ(last()[0], nCalls + 4) << nLength;
    }
}

// A body that finds no memory for its enciphered bytes reads nothing of
// them: the archive stays where it was.
TEST_F(PDCryptoTest, ABodyWithoutMemoryIsLeftUnread)
{
    Bytes body(20, 0xA5);
    CPDMemArchive ar(body.data(), DWORD(body.size()), 0);
    CPDLaserPointerPDU laser;
    bool bRead = true;
    const CmFailingRun run =
        CmCallWithAllocationsFailingAfter(0, [&] { bRead = laser.DecryptPduDataFromArchive(ar, 20); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(bRead);
    EXPECT_EQ(ar.Tell(), 0);
}

TEST_F(PDCryptoTest, DecipheredTextsEndWithAZeroByte)
{
    UseKey();
    unsigned char text[16] = {'d', 'e', 'c', 'k', '.', 'p', 'p'};
    unsigned char* pCipher = nullptr;
    DWORD nCipher = 0;
    ASSERT_TRUE(CPDCrypto::EncryptData(text, 7, pCipher, nCipher));
    EXPECT_EQ(nCipher, 16u);
    char* s = nullptr;
    ASSERT_TRUE(CPDCrypto::DecryptDataToString(pCipher, nCipher, s));
    EXPECT_STREQ(s, "deck.pp");
    EXPECT_EQ(s[16], 0);
    CPDCrypto::FreeString(s);
    CPDCrypto::FreeData(pCipher);
    EXPECT_FALSE(CPDCrypto::DecryptDataToString(nullptr, 7, s));
}

}  // namespace
