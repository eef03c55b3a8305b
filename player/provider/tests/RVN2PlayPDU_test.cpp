// Play PDUs against byte layouts built independently with Python's struct
// module, and every truncated prefix of each decoded PDU.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "player/provider/RVN2PlayPDU.h"

namespace {

using PduBytes = std::string;

// Runs the script on first use and keeps its output for the rest of the process, so references
// into the table stay valid. The output is read as pairs of words, a name and its bytes in hex, so
// a PDU of no bytes would shift the pairs after it. If the script can't be started the table is
// empty, and each lookup through Ref then fails its test.
const std::map<std::string, PduBytes>& PlayPduReference()
{
    static const std::map<std::string, PduBytes> table = [] {
        std::map<std::string, PduBytes> t;
        const std::string cmd = std::string("python3 '") + PLAY_PDU_REF_SCRIPT + "'";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return t;
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            out.append(buf, n);
        pclose(p);
        std::istringstream lines(out);
        std::string name, hex;
        while (lines >> name >> hex) {
            PduBytes bytes;
            // Two digits make one byte: "0201" gives 0x02, 0x01. An odd last digit is dropped, and
            // text that isn't hex makes stoi throw.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            t[name] = bytes;
        }
        return t;
    }();
    return table;
}

const PduBytes& Ref(const std::string& aName)
{
    const auto& t = PlayPduReference();
    auto it = t.find(aName);
    if (it == t.end()) {
        // ADD_FAILURE marks the test failed but doesn't end it, so the caller still needs
        // something to refer to: a static empty string that outlives the call.
        ADD_FAILURE() << "no reference PDU " << aName;
        static const PduBytes empty;
        return empty;
    }
    return it->second;
}

// A null block becomes an empty string, so a failed encode shows up as a mismatch with the
// reference and not as a crash.
PduBytes Flatten(const CCmMessageBlock* aMb)
{
    return aMb ? PduBytes(aMb->FlattenChained()) : PduBytes();
}

// A heap copy so that ASan sees any read past the PDU's end.
struct HeapPdu
{
    // The allocation is exactly aLen bytes, so the first byte past the cut is already outside it;
    // a length of 0 still allocates one byte. aLen must not exceed aBytes.size(). The bytes are
    // copied in after mb is built, which relies on mb referring to this buffer.
    explicit HeapPdu(const PduBytes& aBytes, size_t aLen)
        : data(new char[aLen ? aLen : 1]), mb(static_cast<DWORD>(aLen), data.get(), 0, static_cast<DWORD>(aLen))
    {
        std::copy(aBytes.begin(), aBytes.begin() + aLen, data.get());
    }
    // Must stay declared before mb: members are initialised in this order, and mb's initialiser
    // uses data.get().
    std::unique_ptr<char[]> data;
    CCmMessageBlock mb;
};

TEST(PlayPduEncode, FixedPdusMatchReference)
{
    CInitRequest init(0x0102);
    EXPECT_EQ(Flatten(init.GetPDUData()), Ref("init_request"));
    EXPECT_EQ(init.GetPDULength(), 3u);
    // The number follows the type byte, low byte first: 0x0102 is sent as 02 01.
    EXPECT_EQ(Flatten(init.GetPDUData()).substr(1, 2), PduBytes("\x02\x01", 2));

    CSetInitStatus status(1);
    EXPECT_EQ(Flatten(status.GetPDUData()), PduBytes("\x08\x01\x01", 3));
    EXPECT_EQ(Flatten(status.GetPDUData()), Ref("init_status_1"));
    EXPECT_EQ(status.GetType(), RVN2_PLAY_DATA_INITSTATUS);
}

TEST(PlayPduEncode, RawRequestEncodesOutstandingEntries)
{
    HeapPdu in(Ref("raw_request_2"), Ref("raw_request_2").size());
    CRawDataRequest req(in.mb);
    ASSERT_EQ(req.GetType(), RVN2_PLAY_DATA_RAW);
    ASSERT_EQ(req.GetReqCount(), 2u);
    EXPECT_EQ(req.GetReqNum(), 0x0102);
    EXPECT_EQ(req.m_dwRealTotalOffset, 400u);
    EXPECT_EQ(req.GetParam()[1].m_bSession, 99);
    EXPECT_EQ(req.GetParam()[1].m_dwFileID, 0x01020304u);

    // The caller owns the chain Encode returns and releases it with DestroyChained. The result of
    // GetPDUData is not released in these tests.
    CCmMessageBlock* mb = req.Encode();
    EXPECT_EQ(Flatten(mb), Ref("raw_request_2"));
    // 7 bytes of type, number and count, plus 13 for each of the two entries.
    EXPECT_EQ(req.GetPDULength(), 33u);
    mb->DestroyChained();

    req.SetReqNum(1258);
    mb = req.Encode();
    EXPECT_EQ(Flatten(mb), Ref("raw_request_renumbered"));
    mb->DestroyChained();
    req.SetReqNum(0x0102);

    // An entry marked finished stays in the array but is left out of the encoding: 33 - 13 = 20
    // bytes.
    req.GetParam()[0].m_bSession = RVN2_SESSION_FINISHED;
    mb = req.Encode();
    EXPECT_EQ(Flatten(mb), Ref("raw_request_second_left"));
    EXPECT_EQ(req.GetPDULength(), 20u);
    EXPECT_EQ(Flatten(req.GetPDUData()), Ref("raw_request_second_left"));
    mb->DestroyChained();

    req.GetParam()[1].m_bSession = RVN2_SESSION_FINISHED;
    // Moves the offset of an entry that is already finished, so that the sum checked at the end
    // goes from 400 to 450 although nothing is left to encode.
    req.GetParam()[1].m_dwOffset += 50;
    mb = req.Encode();
    EXPECT_EQ(Flatten(mb), Ref("raw_request_none_left"));
    // With no entry left the PDU is still valid: type, number and a count, 1 + 2 + 4 bytes.
    EXPECT_EQ(req.GetPDULength(), 7u);
    mb->DestroyChained();
    // Finished entries still count towards the offset sum.
    EXPECT_EQ(req.GetRealTotalOffset(), 450u);
}

TEST(PlayPduDecode, DataResponsesAndStatus)
{
    const PduBytes& raw = Ref("raw_response_2");
    HeapPdu in(raw, raw.size());
    CRawDataResponse resp(in.mb);
    ASSERT_EQ(resp.GetType(), RVN2_PLAY_DATA_RAW);
    EXPECT_EQ(resp.GetReqNum(), 0x0203);
    ASSERT_EQ(resp.GetReqCount(), 2u);
    const tagResponseParam* p = resp.GetParam();
    EXPECT_EQ(p[0].m_bSession, 21);
    EXPECT_EQ(p[0].m_dwFileID, 5u);
    EXPECT_EQ(p[0].m_bEnd, 0);
    EXPECT_EQ(PduBytes(reinterpret_cast<char*>(p[0].m_pData), p[0].m_dwLength), "abc");
    // The end flag keeps the byte as sent, 7 here, and isn't reduced to 0 or 1; test it against
    // zero, not against 1.
    EXPECT_EQ(p[1].m_bEnd, 7);
    // The explicit length is needed because the data starts with a zero byte, which would end a C
    // string at once.
    EXPECT_EQ(PduBytes(reinterpret_cast<char*>(p[1].m_pData), p[1].m_dwLength), PduBytes("\x00\xff", 2));

    HeapPdu idx(Ref("index_response_empty_data"), Ref("index_response_empty_data").size());
    CIndexResponse index(idx.mb);
    ASSERT_EQ(index.GetType(), RVN2_PLAY_DATA_INDEX);
    // An entry may carry no data at all; that is a valid response, not a decode error.
    EXPECT_EQ(index.GetParam()[0].m_dwLength, 0u);

    HeapPdu st(Ref("play_status"), Ref("play_status").size());
    CPlayStatusPDU status(st.mb);
    EXPECT_EQ(status.GetType(), RVN2_PLAY_DATA_STATUS);
    EXPECT_EQ(status.GetStatus(), 0xDEADBEEFu);

    HeapPdu cn(Ref("cancel_2"), Ref("cancel_2").size());
    CCancelRequest cancel(cn.mb);
    ASSERT_EQ(cancel.GetType(), RVN2_PLAY_DATA_CANCEL);
    EXPECT_EQ(cancel.GetReqNum(), 40);
    ASSERT_EQ(cancel.GetReqCount(), 2u);
    EXPECT_EQ(cancel.GetParam()[0].m_wReqNum, 11);
    EXPECT_EQ(cancel.GetParam()[0].m_pSessions[0], 0x63);
    // Each cancel entry has its own session count, so entries differ in size and the second can
    // only be found by walking past the first.
    EXPECT_EQ(cancel.GetParam()[1].m_bSessionCount, 3);
    EXPECT_EQ(cancel.GetParam()[1].m_pSessions[2], 0xFF);
}

TEST(PlayPduDecode, FileList)
{
    const PduBytes& bytes = Ref("file_list_2");
    HeapPdu in(bytes, bytes.size());
    CFileListResponse list;
    // Unlike the PDUs above, which decode in their constructor and report through GetType, the
    // list is decoded by a separate call that returns 0 or an error code.
    ASSERT_EQ(list.Decode(in.mb), 0);
    ASSERT_EQ(list.GetFileNodeCount(), 2);
    const FileListNode* n = list.GetFileNodeList();
    EXPECT_EQ(n[0].m_Describer.m_wDataType, 16);
    EXPECT_EQ(n[0].m_Describer.m_bFileType, 1);
    EXPECT_EQ(n[0].m_Describer.m_dwFileID, 1001u);
    EXPECT_EQ(n[0].m_Describer.m_dwDataSize, 92u);
    EXPECT_EQ(PduBytes(reinterpret_cast<char*>(n[0].m_FileHeader), n[0].m_wHeaderLen), PduBytes(72, 'H'));
    EXPECT_STREQ(n[0].m_szFileName, "index.dat");
    EXPECT_EQ(n[1].m_wHeaderLen, 0);
    // A name of length zero decodes to an empty string, not to null.
    EXPECT_STREQ(n[1].m_szFileName, "");

    HeapPdu empty(Ref("file_list_0"), Ref("file_list_0").size());
    // The same object is decoded again on purpose: the two nodes of the first list must be gone,
    // leaving a count of 0.
    EXPECT_EQ(list.Decode(empty.mb), 0);
    EXPECT_EQ(list.GetFileNodeCount(), 0);

    // A wrong type byte is traced and the list still decoded.
    PduBytes wrongType = bytes;
    wrongType[0] = 9;
    HeapPdu wrong(wrongType, wrongType.size());
    EXPECT_EQ(list.Decode(wrong.mb), 0);
    EXPECT_EQ(list.GetFileNodeCount(), 2);
}

// Every proper prefix of a decoded PDU is refused without reading past it,
// but for a file list cut before its count.
TEST(PlayPduDecode, EveryTruncatedPrefixRefused)
{
    struct Case
    {
        const char* name;
        // Returns the type the PDU has after decoding. RVN2_PLAY_DATA_BASE is what a refused PDU
        // reports, so one comparison serves all the classes.
        BYTE (*decode)(CCmMessageBlock&);
    };
    const Case cases[] = {
        {"raw_request_2", [](CCmMessageBlock& m) { return CRawDataRequest(m).GetType(); }},
        {"raw_response_2", [](CCmMessageBlock& m) { return CRawDataResponse(m).GetType(); }},
        {"index_response_empty_data", [](CCmMessageBlock& m) { return CIndexResponse(m).GetType(); }},
        {"raw_response_2", [](CCmMessageBlock& m) { return CStaticResponse(m).GetType(); }},
        {"cancel_2", [](CCmMessageBlock& m) { return CCancelRequest(m).GetType(); }},
        {"play_status", [](CCmMessageBlock& m) { return CPlayStatusPDU(m).GetType(); }},
    };
    for (const Case& c : cases) {
        const PduBytes& full = Ref(c.name);
        // Starts at no bytes and stops one short of the full PDU, which would decode.
        for (size_t len = 0; len < full.size(); ++len) {
            SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(len));
            HeapPdu in(full, len);
            EXPECT_EQ(c.decode(in.mb), RVN2_PLAY_DATA_BASE);
        }
    }
    const PduBytes& list = Ref("file_list_2");
    for (size_t len = 0; len < list.size(); ++len) {
        SCOPED_TRACE("file list cut to " + std::to_string(len));
        HeapPdu in(list, len);
        CFileListResponse resp;
        // With 0 or 1 bytes there is no count yet, and the result is an empty list without an
        // error. From 2 bytes on the count promises two nodes, so any cut is an error.
        EXPECT_EQ(resp.Decode(in.mb), len < 2 ? 0 : RVN2_PDU_LIST_UNUSABLE);
        if (len < 2) {
            EXPECT_EQ(resp.GetFileNodeCount(), 0);
        }
    }
}

// A file list whose bytes end inside its third node, fewer bytes than three
// nodes of empty header and name would take: the two whole nodes before it
// stay the list's (freed with it), and the decode fails.
TEST(PlayPduDecode, FileListCutInsideANodeKeepsTheNodesBefore)
{
    // Type 5, count 3; index file 20 named "a"; raw file 20 with no name;
    // the third describer cut after 7 bytes.
    const PduBytes cut("\x05\x03"
                       "\x14\x00\x01\x14\x00\x00\x00\x5c\x00\x00\x00\x00\x00\x01\x00\x61"
                       "\x14\x00\x04\x14\x00\x00\x00\x64\x00\x00\x00\x00\x00\x00\x00"
                       "\x15\x00\x04\x15\x00\x00\x00",
                       40);
    // 2 bytes of type and count, 16 for the node named "a", 15 for the nameless one and 7 of the
    // third make 40. Three nodes of the minimum 15 bytes would need 47 in all, so a check of the
    // count against the total size alone would refuse the list before any node was read.
    HeapPdu in(cut, cut.size());
    CFileListResponse list;
    EXPECT_EQ(list.Decode(in.mb), RVN2_PDU_LIST_UNUSABLE);
    // The count stays at the three announced, although only two nodes are whole. After a failed
    // decode it doesn't say how many nodes are usable.
    ASSERT_EQ(list.GetFileNodeCount(), 3);
    const FileListNode* n = list.GetFileNodeList();
    EXPECT_EQ(n[0].m_Describer.m_dwDataSize, 92u);
    EXPECT_STREQ(n[0].m_szFileName, "a");
    EXPECT_EQ(n[1].m_Describer.m_bFileType, 4);
    EXPECT_EQ(n[1].m_Describer.m_dwDataSize, 100u);
    EXPECT_STREQ(n[1].m_szFileName, "");
    EXPECT_EQ(n[2].m_Describer.m_wDataType, 21);
    // Null marks a name that was never reached, as against "" for one of length zero, so code
    // walking the list after a failure must check for it.
    EXPECT_EQ(n[2].m_szFileName, nullptr);
}

// Counts and lengths far beyond the bytes end the decode before allocating.
TEST(PlayPduDecode, HugeCountsRefused)
{
    // Number 1, then a count of 0xFFFFFFFF with no entry behind it.
    const PduBytes hugeCount("\x04\x01\x00\xff\xff\xff\xff", 7);
    // Each decoder gets a block of its own, so none depends on where another stopped reading.
    HeapPdu a(hugeCount, hugeCount.size()), b(hugeCount, hugeCount.size()), c(hugeCount, hugeCount.size());
    EXPECT_EQ(CRawDataRequest(a.mb).GetType(), RVN2_PLAY_DATA_BASE);
    EXPECT_EQ(CRawDataResponse(b.mb).GetType(), RVN2_PLAY_DATA_BASE);
    EXPECT_EQ(CCancelRequest(c.mb).GetType(), RVN2_PLAY_DATA_BASE);

    // One entry, session 21 and file 5, announces 0x7FFFFFFF bytes, the largest positive signed
    // 32-bit value, but only three follow. "abc" is a separate literal because its letters are hex
    // digits and would be absorbed into the \x7f escape.
    const PduBytes hugeLen = PduBytes("\x04\x01\x00\x01\x00\x00\x00\x15\x05\x00\x00\x00\x01\xff\xff\xff\x7f", 17) + "abc";
    HeapPdu d(hugeLen, hugeLen.size());
    EXPECT_EQ(CRawDataResponse(d.mb).GetType(), RVN2_PLAY_DATA_BASE);
}

}  // namespace
