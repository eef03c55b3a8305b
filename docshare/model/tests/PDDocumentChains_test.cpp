// Chains of a document file that run back before their start: the records
// from the start on load as the file holds them, and the walk stops there;
// sharing chains with gaps keep their tables' places; temporary files the load
// cannot write.
#include <gtest/gtest.h>

#include "base/tests/OXTestSupport.h"
#include "common/LittleEndian.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGlobal = 0x80000000u;
// The sharing-object offset in the document header; in a table record its
// header size, body size and next-table offset.
constexpr size_t kSharingOffsetAt = 41;
constexpr size_t kTableBodySizeAt = 5;
constexpr size_t kTableNextAt = 19;
// Bytes put between two records of a chain, where no offset names them.
constexpr size_t kGap = 7;

std::wstring WidePath(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

void PutLe32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// The hand-made file with three sharing tables of one font description
// each (table ids 0 to 2), saved as another file.
void SaveWithThreeSharingTables(const std::string& hi, const std::string& made)
{
    std::string out;
    ASSERT_EQ(0, OXTestRun("python3 " + std::string(DOCSHARE_MODEL_TEST_DIR) + "/document_hi_file.py " + hi, &out))
        << out;
    {
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        ASSERT_TRUE(pDoc->Load(WidePath(hi).c_str()));
        for (uint16_t nID : {0, 1, 2})
            ASSERT_EQ(1, pDoc->SetRefSharingObjectTable(
                             PDTestFontDescTable(*pDoc, PD_OBJSET_SHARING, nID, kGlobal, uint16_t(nID + 3))));
        ASSERT_EQ(1, pDoc->SaveAs(WidePath(made).c_str()));
    }
}

// A sharing chain whose start is moved to its second table, the last table
// pointing back at the first one, before the new start: the shared-object
// file holds the tables from the start on at their places, as in the file,
// and nothing of the one before (which would land behind them, where no
// offset names it).
TEST(PDDocumentChainsTest, ASharingChainRunningBackBeforeItsStartLoadsTheTablesFromThere)
{
    const std::string home = PDTestUseHome();
    const std::string hi = home + "/hi.dkx", made = home + "/tables.dkx", path = home + "/back.dkx";
    ASSERT_NO_FATAL_FAILURE(SaveWithThreeSharingTables(hi, made));
    std::vector<uint8_t> b = OXTestReadFile(made);
    const int32_t nBase = int32_t(LeRead32(b.data() + kSharingOffsetAt));
    ASSERT_GT(nBase, 0);
    int32_t aPos[3] = {nBase, 0, 0};
    for (int i = 1; i < 3; ++i) {
        ASSERT_LT(size_t(aPos[i - 1]) + kTableNextAt + 4, b.size());
        aPos[i] = nBase + int32_t(LeRead32(b.data() + size_t(aPos[i - 1]) + kTableNextAt));
        ASSERT_GT(aPos[i], aPos[i - 1]);
    }
    const size_t nEnd = size_t(aPos[2]) + b[size_t(aPos[2])] + LeRead32(b.data() + size_t(aPos[2]) + kTableBodySizeAt);
    ASSERT_LE(nEnd, b.size());
    PutLe32(b, kSharingOffsetAt, aPos[1]);
    PutLe32(b, size_t(aPos[1]) + kTableNextAt, aPos[2] - aPos[1]);
    PutLe32(b, size_t(aPos[2]) + kTableNextAt, aPos[0] - aPos[1]);
    ASSERT_TRUE(OXTestWriteFile(path, b.data(), b.size()));

    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    ASSERT_TRUE(pDoc->Load(WidePath(path).c_str()));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + aPos[1], b.begin() + long(nEnd)), OXTestReadFile(pDoc->GetTempFileName()));
    EXPECT_EQ(2, pDoc->GetSharingObjectTableCount()) << "the index stops at the same table";
}

// A file whose last sharing table is cut inside its objects, loaded over
// the whole file: the shared-object file holds the two tables that are
// whole and nothing of the earlier file's third, so the third table's
// object is not found rather than taken from the earlier file.
TEST(PDDocumentChainsTest, ACutSharingTableLoadedOverAWholeOneFindsNothingOfTheEarlierFile)
{
    const std::string home = PDTestUseHome();
    const std::string hi = home + "/hi.dkx", made = home + "/tables.dkx", path = home + "/cut.dkx";
    ASSERT_NO_FATAL_FAILURE(SaveWithThreeSharingTables(hi, made));
    const std::vector<uint8_t> b = OXTestReadFile(made);
    const int32_t nBase = int32_t(LeRead32(b.data() + kSharingOffsetAt));
    ASSERT_GT(nBase, 0);
    const int32_t nSecond = nBase + int32_t(LeRead32(b.data() + size_t(nBase) + kTableNextAt));
    const int32_t nThird = nBase + int32_t(LeRead32(b.data() + size_t(nSecond) + kTableNextAt));
    ASSERT_GT(nThird, nSecond);
    // The third table's header and index stay; its object is cut.
    const size_t nCut = size_t(nThird) + b[size_t(nThird)] + 8 + 1;
    ASSERT_LT(nCut + 8, b.size());
    ASSERT_TRUE(OXTestWriteFile(path, b.data(), nCut));

    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    ASSERT_TRUE(pDoc->Load(WidePath(made).c_str()));
    const DWORD dwThird = kGlobal | (2u << 18) | 1;
    ASSERT_NE(nullptr, pDoc->GetSharingObjectByID(dwThird));
    ASSERT_TRUE(pDoc->Load(WidePath(path).c_str()));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + nBase, b.begin() + nThird), OXTestReadFile(pDoc->GetTempFileName()));
    EXPECT_EQ(nullptr, pDoc->GetSharingObjectByID(dwThird));
    EXPECT_NE(nullptr, pDoc->GetSharingObjectByID(kGlobal | (1u << 18) | 1));
}

// The sharing chain starting at nBase with its second table moved kGap
// bytes on, junk before it (as a record appended and never linked leaves):
// the two next offsets that lead past the gap name the tables where they
// are now.
void OpenAGap(std::vector<uint8_t>& b, int32_t nBase)
{
    const int32_t nSecond = int32_t(LeRead32(b.data() + size_t(nBase) + kTableNextAt));
    ASSERT_GT(nSecond, 0);
    const int32_t nThird = int32_t(LeRead32(b.data() + size_t(nBase + nSecond) + kTableNextAt));
    ASSERT_GT(nThird, nSecond);
    b.insert(b.begin() + nBase + nSecond, kGap, 0xEE);
    PutLe32(b, size_t(nBase) + kTableNextAt, nSecond + int32_t(kGap));
    PutLe32(b, size_t(nBase + nSecond) + kGap + kTableNextAt, nThird + int32_t(kGap));
}

// Every object of a saved file's sharing tables reads back by its id once
// the file is loaded again, and once more after the loaded document is
// saved; also when the chain has a gap between its tables: each table
// keeps its offset from the first in the shared-object file and in the
// file saved from it.
TEST(PDDocumentChainsTest, TheSharingObjectsOfASavedFileReadBackByTheirIDsAfterALoad)
{
    const std::string home = PDTestUseHome();
    const std::string hi = home + "/hi.dkx", made = home + "/tables.dkx", path = home + "/loaded.dkx",
                      saved = home + "/saved.dkx";
    ASSERT_NO_FATAL_FAILURE(SaveWithThreeSharingTables(hi, made));
    for (const bool bGap : {false, true}) {
        SCOPED_TRACE(bGap ? "a gap between the tables" : "as saved");
        std::vector<uint8_t> b = OXTestReadFile(made);
        const int32_t nBase = int32_t(LeRead32(b.data() + kSharingOffsetAt));
        ASSERT_GT(nBase, 0);
        if (bGap) {
            ASSERT_NO_FATAL_FAILURE(OpenAGap(b, nBase));
        }
        ASSERT_TRUE(OXTestWriteFile(path, b.data(), b.size()));
        for (const std::string& file : {path, saved}) {
            SCOPED_TRACE(file);
            std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
            ASSERT_TRUE(pDoc->Load(WidePath(file).c_str()));
            ASSERT_EQ(3, pDoc->GetSharingObjectTableCount());
            for (uint16_t nID : {0, 1, 2}) {
                const DWORD dwID = kGlobal | (DWORD(nID) << 18) | 1;
                CPDIDObject* pObject = pDoc->GetSharingObjectByID(dwID);
                ASSERT_NE(nullptr, pObject) << "table " << nID;
                EXPECT_EQ(dwID, pObject->GetObjectID());
                EXPECT_EQ(pObject, pDoc->GetSharingObjectByID(dwID)) << "kept once read";
            }
            if (file == path) {
                ASSERT_EQ(1, pDoc->SaveAs(WidePath(saved).c_str()));
            }
        }
    }
}

// A page file or shared-object file the load cannot write whole is no
// load of it, whether the document was read into memory or is read from
// its file: here the process may not grow a file past 8 bytes.
TEST(PDDocumentChainsTest, ATemporaryFileTheLoadCannotWriteIsReported)
{
    const std::string home = PDTestUseHome();
    const std::string hi = home + "/hi.dkx", made = home + "/tables.dkx";
    ASSERT_NO_FATAL_FAILURE(SaveWithThreeSharingTables(hi, made));
    std::vector<uint8_t> b = OXTestReadFile(made);
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    ASSERT_TRUE(pDoc->Load(WidePath(made).c_str()));
    for (const bool bPages : {true, false}) {
        for (const bool bInMemory : {true, false}) {
            SCOPED_TRACE(std::string(bPages ? "pages" : "shared objects") + (bInMemory ? ", in memory" : ", from the file"));
            auto load = [&](bool bLimited) {
                CPDMemArchive mem(b.data(), DWORD(b.size()), 0);
                CPDFileArchive file;
                if (!bInMemory && !file.OpenFile(WidePath(made).c_str(), 3, 1))
                    return false;
                CPDArchive& ar = bInMemory ? static_cast<CPDArchive&>(mem) : file;
                std::unique_ptr<PDTestFileSizeLimit> pLimit(bLimited ? new PDTestFileSizeLimit(8) : nullptr);
                return bPages ? pDoc->LoadAllPagesData(ar) : pDoc->LoadAllShareObjectsData(ar);
            };
            EXPECT_FALSE(load(true));
            EXPECT_TRUE(load(false));
        }
    }
}

}  // namespace
