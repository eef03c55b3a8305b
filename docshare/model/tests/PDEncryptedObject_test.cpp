// The enciphered wrapper (class 253): size widths, the empty body, records
// enciphered through the cipher double that openssl deciphers to the plain
// record, deciphering back to the annotation in either layout, and what
// happens when the cipher fails.
#include "base/tests/OXTestSupport.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDEncryptedObject.h"
#include "docshare/model/tests/PDCryptoDouble.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/common/pdcommon/PDCrypto.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class PDEncryptedObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDTestUseHome();
        g_bPDTestCipherEnabled = true;
        g_nPDTestCipherRefusedLength = 0;
        m_line.SetPDDocument(m_pDoc.get());
        m_line.SetObjectID(0x40001);
        m_line.SetPDAnnotLineStru({1, {10, 20}, {30, 40}, 15, {1, 2, 3}});
        m_line.SetNodeID(77);
    }
    void TearDown() override
    {
        g_bPDTestCipherEnabled = true;
        g_nPDTestCipherRefusedLength = 0;
    }

    Bytes Encrypt(CPDAnnotation& o, uint8_t nPolicy, bool* pWritten)
    {
        CPDMemArchive ar;
        *pWritten = o.EncryptToArchive(ar, nPolicy);
        return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
    }

    CPDIDObject* Decrypt(Bytes record, uint8_t nPolicy)
    {
        CPDMemArchive ar(record.data(), DWORD(record.size()), 0);
        return CPDEncryptedObject::DecryptFromArchive(ar, m_pDoc.get(), nPolicy);
    }

    std::unique_ptr<CPDDocument> m_pDoc{PDTestNewDocument(14)};
    CPDAnnotLine m_line;
};

TEST_F(PDEncryptedObjectTest, SizeWidthsAndEmptyBody)
{
    const struct {
        uint16_t length;
        uint8_t flag;
    } kCases[] = {{199, 0x00}, {200, 0x01}, {61439, 0x01}, {61440, 0x03}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        CPDEncryptedObject w;
        w.SetPDDocument(m_pDoc.get());
        w.SetObjectID(1);
        const Bytes cipher(c.length, 0xA5);
        w.SetEncryptedData(c.length, cipher.data());
        const Bytes record = PDTestWriteObject(w, PD_POLICY_CURRENT);
        ASSERT_GT(record.size(), 3u);
        EXPECT_EQ(c.flag, record[1] & 0x03);
        EXPECT_EQ(253, record[2]);
    }
    CPDEncryptedObject empty;
    empty.SetPDDocument(m_pDoc.get());
    empty.SetObjectID(1);
    const Bytes record = PDTestWriteObject(empty, PD_POLICY_CURRENT);
    EXPECT_EQ(record, (Bytes{0x05, 0x00, 0xFD, 0x07, 0x01, 0x00, 0x00}));
    EXPECT_EQ(nullptr, Decrypt(record, PD_POLICY_CURRENT)) << "no cipher text";

    // Cipher text replaced by none: the held bytes go and so does their
    // length, or the header would size a body that is not written.
    const Bytes held(300, 0xA5);
    const struct {
        const char* name;
        uint16_t length;
        const unsigned char* data;
    } kEmptied[] = {{"no length", 0, held.data()}, {"no data", 300, nullptr}};
    for (const auto& c : kEmptied) {
        SCOPED_TRACE(c.name);
        CPDEncryptedObject w;
        w.SetPDDocument(m_pDoc.get());
        w.SetObjectID(1);
        w.SetEncryptedData(300, held.data());
        w.SetEncryptedData(c.length, c.data);
        EXPECT_EQ(w.GetEncryptedData(), nullptr);
        EXPECT_EQ(w.GetEncryptedDataLength(), 0u);
        EXPECT_EQ(w.GetSerializeSize(), 14u);
        EXPECT_EQ(PDTestWriteObject(w, PD_POLICY_CURRENT), record);
    }
}

// A body that claims more cipher text than it holds is refused; the record
// after it still reads.
TEST_F(PDEncryptedObjectTest, ABodyShorterThanItsCipherLengthIsRefusedAndTheNextRecordReads)
{
    CPDEncryptedObject w;
    w.SetPDDocument(m_pDoc.get());
    w.SetObjectID(1);
    const Bytes cipher(100, 0xA5);
    w.SetEncryptedData(100, cipher.data());
    const Bytes whole = PDTestWriteObject(w, PD_POLICY_CURRENT);
    ASSERT_EQ(whole.size(), 107u);
    ASSERT_EQ(whole[3], 107) << "the record's size";
    // The header and the length 100, then only 10 bytes of cipher text.
    Bytes bytes(whole.begin(), whole.begin() + 7 + 10);
    bytes[3] = 17;
    const Bytes next(whole.begin(), whole.end());
    bytes.insert(bytes.end(), next.begin(), next.end());

    CPDMemArchive ar(bytes.data(), DWORD(bytes.size()), 0);
    CPDEncryptedObject cut;
    cut.SetPDDocument(m_pDoc.get());
    EXPECT_FALSE(cut.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
    // A wrapper that held cipher text keeps it, with its own length, and
    // writes it whole.
    const Bytes held(10, 0x5A);
    CPDEncryptedObject holder;
    holder.SetPDDocument(m_pDoc.get());
    holder.SetObjectID(1);
    holder.SetEncryptedData(10, held.data());
    ar.Seek(PDSEEK_BEGIN, 0);
    EXPECT_FALSE(holder.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
    ASSERT_EQ(holder.GetEncryptedDataLength(), 10u);
    const Bytes rewritten = PDTestWriteObject(holder, PD_POLICY_CURRENT);
    ASSERT_EQ(rewritten.size(), 7u + 10u);
    EXPECT_EQ(Bytes(rewritten.end() - 10, rewritten.end()), held);
    ar.Seek(PDSEEK_BEGIN, 17);
    CPDEncryptedObject after;
    after.SetPDDocument(m_pDoc.get());
    ASSERT_TRUE(after.SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr));
    ASSERT_EQ(after.GetEncryptedDataLength(), 100u);
    EXPECT_EQ(Bytes(after.GetEncryptedData(), after.GetEncryptedData() + 100), cipher);
}

// The cipher text openssl deciphers is the annotation's plain record; the
// wrapper carries the annotation's id; reading it back gives the line.
TEST_F(PDEncryptedObjectTest, CipherTextIsThePlainRecordEnciphered)
{
    for (uint8_t nPolicy : {PD_POLICY_CURRENT, PD_POLICY_EARLY}) {
        SCOPED_TRACE(int(nPolicy));
        bool bWritten = false;
        const Bytes record = Encrypt(m_line, nPolicy, &bWritten);
        ASSERT_TRUE(bWritten);
        CPDEncryptedObject w;
        w.SetPDDocument(m_pDoc.get());
        Bytes copy(record);
        CPDMemArchive ar(copy.data(), DWORD(copy.size()), 0);
        ASSERT_TRUE(w.SerializeFromArchive(ar, nPolicy, nullptr));
        EXPECT_EQ(0x40001u, w.GetObjectID());
        ASSERT_EQ(0u, w.GetEncryptedDataLength() % 16u);

        const std::string path = OXTestHome() + "/annotation.bin";
        ASSERT_TRUE(OXTestWriteFile(path, w.GetEncryptedData(), w.GetEncryptedDataLength()));
        std::string plain;
        ASSERT_EQ(0, OXTestRun("openssl enc -d -aes-128-cbc -K " + OXTestHex(kPDTestCipherKey, 16) + " -iv " +
                                   OXTestHex(kPDTestCipherIv, 16) + " -in " + path,
                               &plain));
        EXPECT_EQ(PDTestWriteObject(m_line, nPolicy), Bytes(plain.begin(), plain.end()));

        std::unique_ptr<CPDIDObject> back(Decrypt(record, nPolicy));
        auto* pLine = dynamic_cast<CPDAnnotLine*>(back.get());
        ASSERT_NE(nullptr, pLine);
        EXPECT_EQ(30, pLine->GetPDAnnotLineStru().EndPoint.x);
        EXPECT_EQ(nPolicy == PD_POLICY_CURRENT ? 77u : 0u, pLine->GetNodeID()) << "the early layout has no node id";
    }
    // A pointer comes back as a pointer.
    CPDPointer pointer;
    pointer.SetPDDocument(m_pDoc.get());
    pointer.SetObjectID(9);
    pointer.SetPDPointerTextData(L"Eve", 3);
    bool bWritten = false;
    std::unique_ptr<CPDIDObject> back(Decrypt(Encrypt(pointer, PD_POLICY_CURRENT, &bWritten), PD_POLICY_CURRENT));
    auto* pPointer = dynamic_cast<CPDPointer*>(back.get());
    ASSERT_NE(nullptr, pPointer);
    EXPECT_EQ(std::wstring(L"Eve"), pPointer->GetPDPointerText());
}

// A deciphered record cut inside its body (its size lowered with it) gives
// no annotation rather than one read in part.
TEST_F(PDEncryptedObjectTest, ADecipheredRecordCutInItsBodyGivesNothing)
{
    Bytes plain = PDTestWriteObject(m_line, PD_POLICY_CURRENT);
    ASSERT_EQ(plain[3], plain.size()) << "one-byte size field";
    ASSERT_NE(nullptr, std::unique_ptr<CPDIDObject>(PDTestReadObject(*m_pDoc, plain, PD_POLICY_CURRENT)));
    for (size_t nCut : {8, 12}) {
        SCOPED_TRACE(nCut);
        Bytes cut(plain.begin(), plain.end() - nCut);
        cut[3] = uint8_t(cut.size());
        unsigned char* pCipher = nullptr;
        DWORD nCipher = 0;
        ASSERT_TRUE(CPDCrypto::EncryptData(cut.data(), DWORD(cut.size()), pCipher, nCipher));
        CPDEncryptedObject w;
        w.SetPDDocument(m_pDoc.get());
        w.SetObjectID(m_line.GetObjectID());
        w.SetEncryptedData(uint16_t(nCipher), pCipher);
        CPDCrypto::FreeData(pCipher);
        std::unique_ptr<CPDIDObject> back(Decrypt(PDTestWriteObject(w, PD_POLICY_CURRENT), PD_POLICY_CURRENT));
        EXPECT_EQ(nullptr, back);
    }
}

// Plain text of another class gives nothing; a damaged cipher text gives
// nothing.
TEST_F(PDEncryptedObjectTest, OtherClassesAndBadCipherTextGiveNothing)
{
    // A bodiless record of class 5, enciphered.
    CPDIDObject other;
    other.SetPDDocument(m_pDoc.get());
    other.SetObjectType(5);
    other.SetObjectID(1);
    Bytes plain = PDTestWriteObject(other, PD_POLICY_CURRENT);
    unsigned char* pCipher = nullptr;
    DWORD nCipher = 0;
    ASSERT_TRUE(CPDCrypto::EncryptData(plain.data(), DWORD(plain.size()), pCipher, nCipher));
    CPDEncryptedObject w;
    w.SetPDDocument(m_pDoc.get());
    w.SetObjectID(1);
    w.SetEncryptedData(uint16_t(nCipher), pCipher);
    CPDCrypto::FreeData(pCipher);
    Bytes record = PDTestWriteObject(w, PD_POLICY_CURRENT);
    EXPECT_EQ(nullptr, Decrypt(record, PD_POLICY_CURRENT));
    // The last cipher byte changed: the padding no longer checks.
    bool bWritten = false;
    record = Encrypt(m_line, PD_POLICY_CURRENT, &bWritten);
    record.back() ^= 0x5A;
    EXPECT_EQ(nullptr, Decrypt(record, PD_POLICY_CURRENT));
    EXPECT_EQ(nullptr, CPDEncryptedObject::DecryptFromArchive(*std::make_unique<CPDMemArchive>(), nullptr, 3));
}

// A failing cipher: with the session enciphering nothing is written and the
// failure is traced; without, the plain record is written.
TEST_F(PDEncryptedObjectTest, FailedEncipheringNeverWritesInClearWhileTheSessionEnciphers)
{
    const Bytes plain = PDTestWriteObject(m_line, PD_POLICY_CURRENT);
    g_nPDTestCipherRefusedLength = DWORD(plain.size());
    bool bWritten = true;
    EXPECT_TRUE(Encrypt(m_line, PD_POLICY_CURRENT, &bWritten).empty());
    EXPECT_FALSE(bWritten);
    const std::string kLine = "annotation not enciphered, record left out";
    EXPECT_NE(std::string::npos, PDTestModuleTrace().find(OXTestHex(kLine.data(), kLine.size())));

    g_bPDTestCipherEnabled = false;
    EXPECT_EQ(plain, Encrypt(m_line, PD_POLICY_CURRENT, &bWritten));
    EXPECT_TRUE(bWritten);
}

// A stroke whose cipher text passes the wrapper's 16-bit length is left
// out, traced, rather than written with its length cut to 16 bits.
TEST_F(PDEncryptedObjectTest, AStrokeTooLongForTheWrapperIsLeftOutAndTraced)
{
    CPDPointArray aPoints;
    for (int32_t i = 0; i < 20000; ++i)
        aPoints.Add(tagPDPoint{i % 900, i % 700});
    CPDAnnotFreeHand stroke;
    stroke.SetPDDocument(m_pDoc.get());
    stroke.SetObjectID(0x40002);
    stroke.SetNodeID(77);
    stroke.SetPDAnnotFreeHandStru({1, 5, {10, 20, 30}, DWORD(aPoints.GetCount())});
    stroke.SetPDAnnotFreeHandData(aPoints);
    ASSERT_GT(PDTestWriteObject(stroke, PD_POLICY_CURRENT).size(), 0xFFFFu);
    const size_t nTrace = PDTestModuleTrace().size();
    bool bWritten = true;
    EXPECT_TRUE(Encrypt(stroke, PD_POLICY_CURRENT, &bWritten).empty());
    EXPECT_FALSE(bWritten);
    const std::string kLine = "annotation not enciphered, record left out";
    EXPECT_NE(std::string::npos, PDTestModuleTrace().find(OXTestHex(kLine.data(), kLine.size()), nTrace));
}

}  // namespace
