// The encryption stage against a recording cipher and a recording next stage.
#include "video/codec/MvxVideoEncryption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/platform/MvxDef.h"

namespace {

// Cipher double: "ciphers" by flipping every bit and appending `grow` bytes,
// records what it was given, and can be told to fail on its n-th call.
class CFakeCipher : public IMvxEncryptSink
{
public:
    // A successful call hands out a new array that has to come back through FreeBlock, and live
    // counts the arrays still outstanding.
    int32_t Encrypt(unsigned char* pData, int len, unsigned char** ppOut, int& outLen) override
    {
        // The input is recorded before the failure check, so a call that fails still shows up in
        // inputs.
        inputs.emplace_back(pData, pData + len);
        // The count already includes the current call, so failOn is 1-based: 2 fails the second
        // call, and 0 can never match.
        if (static_cast<int>(inputs.size()) == failOn) {
            *ppOut = nullptr;
            outLen = 0;
            return MVX_E_FAIL;
        }
        // A nonzero fixedOut overrides the input length and grow alike, so the result may be
        // shorter or longer than the input.
        const size_t n = fixedOut ? fixedOut : static_cast<size_t>(len) + grow;
        auto* block = new unsigned char[n];
        // Inverted output past the end of the input comes out as 0xFF. The identity mode reads
        // pData for the full output length, so it needs n to be no larger than len.
        for (size_t i = 0; i < n; ++i)
            block[i] = identity ? pData[i] : static_cast<unsigned char>(~(i < size_t(len) ? pData[i] : 0));
        *ppOut = block;
        outLen = static_cast<int>(n);
        ++live;
        return MVX_S_OK;
    }
    int32_t Decrypt(unsigned char*, int, unsigned char**, int&) override { return MVX_E_FAIL; }
    int32_t FreeBlock(unsigned char* p) override
    {
        delete[] p;
        --live;
        return MVX_S_OK;
    }

    // One entry per Encrypt call, in call order, holding exactly the bytes passed in.
    std::vector<std::vector<uint8_t>> inputs;
    int failOn = 0;
    size_t grow = 0;
    size_t fixedOut = 0;
    bool identity = false;
    // Blocks handed out and not yet freed; 0 after a run shows that the stage returned each one.
    int live = 0;
};

// A deep copy of one delivered record. It has to be a copy because the sink changes the record
// right after taking it.
struct CPiece
{
    std::vector<uint8_t> bytes;
    int32_t nalCount, totalLen, streamId, frameType, priority;
    uint32_t timeStamp;
    bool lastFlag;
};

class CRecordingSink : public IMvxDataSink
{
public:
    int32_t OnOutputData(CMvxEncoderOutput& o) override
    {
        // Only nLen[0] bytes are copied, so this relies on the record describing a single unit
        // whose bytes start at pDataStream.
        pieces.push_back({std::vector<uint8_t>(o.pDataStream, o.pDataStream + o.nLen[0]), o.nal_count, o.nTotalLen,
                          o.stream_id, o.frameType, o.priority, o.time_stamp, o.lastFlag});
        // A later stage may rewrite the record; the stage must not rely on it.
        o.time_stamp = 0;
        o.nLen[1] = 9999;
        o.nal_count = 0;
        return MVX_S_OK;
    }
    std::vector<CPiece> pieces;
};

// A unit of `len` bytes: start code, a NAL header of type `type`, then a count.
std::vector<uint8_t> Unit(int len, uint8_t type)
{
    std::vector<uint8_t> u(static_cast<size_t>(len));
    // The pattern differs between neighbouring bytes, so a shifted or misplaced copy does not
    // compare equal.
    for (int i = 0; i < len; ++i)
        u[i] = static_cast<uint8_t>(i * 7 + 3);
    // Type 5 gives the header byte 0x65. The copy is limited to the unit's size, so a unit under
    // five bytes gets a cut-off head and no overrun.
    const uint8_t head[] = {0, 0, 0, 1, static_cast<uint8_t>(0x60 | type)};
    std::memcpy(u.data(), head, std::min<size_t>(sizeof head, u.size()));
    return u;
}

// An encoder output that owns its bytes. The record points into data, so the object must outlive
// the call that uses rec and should not be copied.
struct COutput
{
    std::vector<uint8_t> data;
    CMvxEncoderOutput rec{};
    explicit COutput(const std::vector<std::vector<uint8_t>>& units)
    {
        for (const auto& u : units) {
            // Lengths go in the same order as the bytes, back to back, so a unit's offset is the
            // sum of the lengths before it.
            rec.nLen[rec.nal_count++] = static_cast<int32_t>(u.size());
            data.insert(data.end(), u.begin(), u.end());
        }
        // Set only after the last insert, since a growing vector can move its storage and leave an
        // earlier pointer dangling.
        rec.pDataStream = data.data();
        rec.nTotalLen = static_cast<int32_t>(data.size());
        // These fields get distinct nonzero values, so one that is dropped or swapped on the way
        // to the next stage shows up.
        rec.time_stamp = 1234;
        rec.stream_id = 5;
        rec.frameType = 2;
        rec.priority = 3;
        rec.lastFlag = true;
    }
};

TEST(MvxVideoEncryption, SplitsUnitsAndCiphersFromSeventeenthByte)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, uint8_t>> units; // length, NAL type
        // Whether each unit should reach the cipher. The 30-byte unit of type 6 stays clear
        // although it is long enough, and the 12- and 16-byte units stay clear because nothing
        // follows their first 16 bytes.
        std::vector<bool> ciphered;
    } const kCases[] = {
        {"SEI, short, long", {{30, 6}, {12, 5}, {400, 1}}, {false, false, true}},
        {"16 and 17 bytes", {{16, 1}, {17, 1}}, {false, true}},
        {"IDR and SPS", {{100, 5}, {20, 7}}, {true, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> units;
        for (const auto& u : c.units)
            units.push_back(Unit(u.first, u.second));
        COutput out(units);
        CFakeCipher cipher;
        CRecordingSink next;
        CMvxVideoEncryption stage;
        stage.SetEncryptionSink(&cipher);
        stage.SetDataSink(&next);
        ASSERT_EQ(stage.OnOutputData(out.rec), MVX_S_OK);
        ASSERT_EQ(next.pieces.size(), units.size());
        // Index into the cipher's inputs. It moves only for ciphered units, so clear units must
        // not have caused a call.
        size_t calls = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            SCOPED_TRACE(i);
            const CPiece& p = next.pieces[i];
            EXPECT_EQ(p.nalCount, 1);
            EXPECT_EQ(p.totalLen, static_cast<int32_t>(p.bytes.size()));
            // The sink zeroes the time stamp after each piece, so later pieces pass only if the
            // stage restores it from its own copy.
            EXPECT_EQ(p.timeStamp, 1234u);
            EXPECT_EQ(p.streamId, 5);
            EXPECT_EQ(p.frameType, 2);
            EXPECT_EQ(p.priority, 3);
            EXPECT_TRUE(p.lastFlag);
            if (!c.ciphered[i]) {
                EXPECT_EQ(p.bytes, units[i]);
                continue;
            }
            ASSERT_LT(calls, cipher.inputs.size());
            // The cipher sees the unit from offset 16 on: 84 bytes of a 100-byte unit, and a
            // single byte of a 17-byte one.
            EXPECT_EQ(cipher.inputs[calls++], std::vector<uint8_t>(units[i].begin() + 16, units[i].end()));
            ASSERT_EQ(p.bytes.size(), units[i].size());
            EXPECT_TRUE(std::equal(units[i].begin(), units[i].begin() + 16, p.bytes.begin()));
            for (size_t k = 16; k < p.bytes.size(); ++k)
                ASSERT_EQ(p.bytes[k], static_cast<uint8_t>(~units[i][k])) << k;
        }
        // Catches extra cipher calls, which the loop above would not notice.
        EXPECT_EQ(calls, cipher.inputs.size());
        EXPECT_EQ(cipher.live, 0);
    }
}

TEST(MvxVideoEncryption, IdentityCipherOnlySplits)
{
    // The 8-byte unit goes through without the cipher and the other two through it, yet all three
    // must come out unchanged.
    const std::vector<std::vector<uint8_t>> units = {Unit(50, 1), Unit(8, 1), Unit(300, 5)};
    COutput out(units);
    CFakeCipher cipher;
    cipher.identity = true;
    CRecordingSink next;
    CMvxVideoEncryption stage;
    stage.SetEncryptionSink(&cipher);
    stage.SetDataSink(&next);
    ASSERT_EQ(stage.OnOutputData(out.rec), MVX_S_OK);
    ASSERT_EQ(next.pieces.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(next.pieces[i].bytes, units[i]);
    // The caller's record describes the last piece.
    EXPECT_EQ(out.rec.nLen[0], 300);
}

} // namespace

// Placed between the two unnamed namespaces so that it is an ordinary global type, which code
// outside this file can name.
struct CMvxVideoEncryptionTestPeer
{
    static uint32_t BufferLen(const CMvxVideoEncryption& stage) { return stage.m_dwEncrytBufferLen; }
};

namespace {

TEST(MvxVideoEncryption, WorkBufferGrowsToLargeResultAndIsReused)
{
    CFakeCipher cipher;
    CRecordingSink next;
    CMvxVideoEncryption stage;
    // The work buffer has its starting size before any sink is set or data arrives.
    EXPECT_EQ(CMvxVideoEncryptionTestPeer::BufferLen(stage), 65536u);
    stage.SetEncryptionSink(&cipher);
    stage.SetDataSink(&next);
    cipher.fixedOut = 70000;
    COutput big({Unit(40, 1)});
    ASSERT_EQ(stage.OnOutputData(big.rec), MVX_S_OK);
    // 16 clear bytes plus the 70000 the cipher returned make 70016, which no longer fits in 65536.
    EXPECT_EQ(CMvxVideoEncryptionTestPeer::BufferLen(stage), 70016u);
    ASSERT_EQ(next.pieces.size(), 1u);
    EXPECT_EQ(next.pieces[0].bytes.size(), 70016u);
    cipher.fixedOut = 10;
    COutput small({Unit(40, 1)});
    ASSERT_EQ(stage.OnOutputData(small.rec), MVX_S_OK);
    // The second result needs only 16 + 10 = 26 bytes. The buffer keeps its larger size, while the
    // piece has the new length.
    EXPECT_EQ(CMvxVideoEncryptionTestPeer::BufferLen(stage), 70016u);
    EXPECT_EQ(next.pieces[1].bytes.size(), 26u);
}

TEST(MvxVideoEncryption, NothingPassesWithoutSinksOrUnits)
{
    CFakeCipher cipher;
    CRecordingSink next;
    COutput out({Unit(40, 1)});
    {
        CMvxVideoEncryption stage;
        stage.SetDataSink(&next);
        // A missing cipher is not an error for the caller, but the unit is withheld and does not
        // go on in the clear.
        EXPECT_EQ(stage.OnOutputData(out.rec), MVX_S_OK);
    }
    {
        CMvxVideoEncryption stage;
        stage.SetEncryptionSink(&cipher);
        EXPECT_EQ(stage.OnOutputData(out.rec), MVX_S_OK);
    }
    {
        // As VP8 output comes: one frame, no NAL units listed.
        CMvxVideoEncryption stage;
        stage.SetEncryptionSink(&cipher);
        stage.SetDataSink(&next);
        COutput vp8({});
        EXPECT_EQ(stage.OnOutputData(vp8.rec), MVX_S_OK);
    }
    // Checked once for all three stages, which share these two doubles.
    EXPECT_TRUE(next.pieces.empty());
    EXPECT_TRUE(cipher.inputs.empty());
}

TEST(MvxVideoEncryption, CipherFailureForwardsWhatWasDone)
{
    const std::vector<std::vector<uint8_t>> units = {Unit(40, 1), Unit(50, 1), Unit(60, 1)};
    CFakeCipher cipher;
    cipher.failOn = 2;
    CRecordingSink next;
    CMvxVideoEncryption stage;
    stage.SetEncryptionSink(&cipher);
    stage.SetDataSink(&next);
    COutput out(units);
    // The caller gets the stage's own code, not the MVX_E_FAIL that the cipher returned.
    EXPECT_EQ(stage.OnOutputData(out.rec), MVX_E_INVALIDARG);
    ASSERT_EQ(next.pieces.size(), 1u);
    EXPECT_EQ(next.pieces[0].bytes.size(), 40u);
    // The failing call is the second recorded one; the third unit is never offered to the cipher.
    EXPECT_EQ(cipher.inputs.size(), 2u);
    // The next output is processed normally.
    cipher.failOn = 0;
    COutput again(units);
    EXPECT_EQ(stage.OnOutputData(again.rec), MVX_S_OK);
    // One piece from the failed output plus three from this one.
    EXPECT_EQ(next.pieces.size(), 4u);
    // The failed call gave out no block, so the count still balances.
    EXPECT_EQ(cipher.live, 0);
}

TEST(MvxVideoEncryption, MalformedRecordIsRefused)
{
    CFakeCipher cipher;
    CRecordingSink next;
    CMvxVideoEncryption stage;
    stage.SetEncryptionSink(&cipher);
    stage.SetDataSink(&next);
    COutput out({Unit(40, 1)});
    out.rec.nal_count = MVX_MAX_NAL_COUNT + 1;
    EXPECT_EQ(stage.OnOutputData(out.rec), MVX_E_INVALIDARG);
    // The count is made valid again, so the negative length alone has to cause the second refusal.
    out.rec.nal_count = 1;
    out.rec.nLen[0] = -5;
    EXPECT_EQ(stage.OnOutputData(out.rec), MVX_E_INVALIDARG);
    EXPECT_TRUE(next.pieces.empty());
}

} // namespace
