// Reliable-connection PDUs: exact bytes of every type and form, the keyed CRC
// checked against `openssl enc` (AES-OFB keystream) and an independent
// bitwise CRC-16/ARC in Python, the acceptance rules of the CRC check, and
// the sequence range and short-form limits.

// Key schedules come from OpenSSL's low-level AES call, deprecated since OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CsPdu.h"
#include "session/transport/tests/CmTestPeer.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Twenty-four bytes, so a schedule built from it is AES-192. The reference script names
// aes-192-ofb, so a key of another length would have to change both.
const char kPduKeyHex[] = "000102030405060708090a0b0c0d0e0f1011121314151617";
// The connection's own IV: it is handed to each call and takes effect only together with
// NEWIV_MASK.
const char kPduNewIvHex[] = "f0e1d2c3b4a5968778695a4b3c2d1e0f";
// The IV that comes from the settings. SetUp writes it there, and the CRC uses it whenever
// NEWIV_MASK is absent, even if the caller passes another IV.
const char kPduBuiltInIvHex[] = "00112233445566778899aabbccddeeff";

// Turns two digits at a time into one byte. Testing i + 1 against the size keeps an empty string
// from underflowing and drops an odd last digit; a pair that does not start with a hex digit makes
// stoi throw.
std::vector<unsigned char> PduFromHex(const std::string& hex)
{
    std::vector<unsigned char> v;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        v.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return v;
}

// The loop variable is unsigned on purpose: a signed char of 0xAB would shift to a negative index,
// while here it gives digits 10 and 11, "ab".
std::string PduToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Byte i is (7 * i + seed) mod 256, so the default starts 03 0a 11. As 7 is odd, no value repeats
// within 256 bytes, and a shifted or dropped byte shows up in a comparison.
std::string PduPayload(DWORD len, unsigned char seed = 3)
{
    std::string s;
    for (DWORD i = 0; i < len; ++i)
        s += static_cast<char>((i * 7 + seed) & 0xFF);
    return s;
}

// A heap chain as the connections hand them around (free with DestroyChained).
CCmMessageBlock* PduBlock(const std::string& bytes)
{
    // The spare byte keeps the requested size above zero when the payload is empty.
    CCmMessageBlock mb(static_cast<DWORD>(bytes.size()) + 1);
    mb.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    return mb.DuplicateChained();
}

// The encryption schedule of a key as a connection builds it; a zeroed
// schedule when OpenSSL refuses the length.
AES_KEY PduKeySchedule(const void* pKey, size_t len)
{
    // Zeroing first matters because the result of AES_set_encrypt_key is ignored: for a refused
    // length the schedule keeps a round count of zero, which KeyLengths expects the encoder to
    // reject.
    AES_KEY key{};
    // OpenSSL takes the length in bits: 24 bytes become 192.
    AES_set_encrypt_key(static_cast<const unsigned char*>(pKey), static_cast<int>(len * 8), &key);
    return key;
}

// The raw bytes may go out of scope here, since the expanded schedule is a value of its own.
AES_KEY PduKey()
{
    auto raw = PduFromHex(kPduKeyHex);
    return PduKeySchedule(raw.data(), raw.size());
}

// The CRC field the other side computes: an independent bitwise CRC-16/ARC
// in Python, masked with the keystream `openssl enc -aes-192-ofb` gives.
std::string ExpectedCrcField(const std::string& payload, const char* ivHex)
{
    // The CRC input is the payload length as two big-endian bytes followed by at most 32 payload
    // bytes, starting from 0 with the reflected polynomial 0xA001. Encrypting two zero bytes
    // yields the bare keystream, which is then XORed onto the big-endian CRC. The script keeps to
    // single quotes because the command line wraps it in double ones.
    std::string script = "import subprocess,sys\n"
                         "p=bytes.fromhex(sys.argv[1]);iv=sys.argv[2]\n"
                         "d=len(p).to_bytes(2,'big')+p[:32]\n"
                         "c=0\n"
                         "for b in d:\n"
                         "  c^=b\n"
                         "  for _ in range(8): c=(c>>1)^0xA001 if c&1 else c>>1\n"
                         "ks=subprocess.run(['openssl','enc','-aes-192-ofb','-K','" +
                         std::string(kPduKeyHex) +
                         "','-iv',iv],input=bytes(2),capture_output=True,check=True).stdout\n"
                         "f=c.to_bytes(2,'big')\n"
                         "print(bytes([f[0]^ks[0],f[1]^ks[1]]).hex())\n";
    // The quotes round the payload keep an empty one as an argument; without them the IV would
    // slide into its place.
    std::string out = CmTestRun("python3 -c \"" + script + "\" '" + PduToHex(payload) + "' " + ivHex);
    // Strip the line end of print so that callers can compare exactly four hex digits.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// One encoding attempt: bytes stays empty unless rv is CM_OK, so callers check rv before they cut
// into it.
struct EncodedPdu
{
    CmResult rv;
    std::string bytes;
};

// Builds a data PDU, encodes it into a header block of exactly the fixed length and copies the
// linked chain into a string. The copy has to be made here, while the PDU that owns the payload is
// still alive.
EncodedPdu EncodeData(BOOL needAck, DWORD ack, const std::string& payload, DWORD mask, const AES_KEY& key,
                      const unsigned char* iv)
{
    CCsPduData pdu(needAck, ack, static_cast<DWORD>(payload.size()), CS_PDU_TYPE_DATA, PduBlock(payload));
    CCmMessageBlock header(pdu.GetFixLength());
    EncodedPdu out;
    out.rv = pdu.Encode(header, key, mask, iv);
    // The payload linked behind the header stays the PDU's.
    if (out.rv == CM_OK)
        out.bytes = header.FlattenChained();
    return out;
}

} // namespace

// Gives each test its own settings with a valid built-in IV, so that encoding with CRC_MASK and a
// null IV works unless the test rewrites them.
class CsPduTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Home.WriteSettings(std::string("[Session]\nPackageCrcIv=") + kPduBuiltInIvHex + "\n"); }
    CmTestSettingsHome m_Home;
};

TEST_F(CsPduTest, FixedLengthsPerType)
{
    // The lengths are sums of fields: a connect PDU is 1 + 4 + 2 + 1 = 8, a disconnect 1 + 2 = 3,
    // a keep-alive 1 + 4 = 5. Data is 1 + 4 = 5, or 9 with the ACK; its short form is no shorter,
    // since a 2-byte CRC field and a 2-byte length replace the 4-byte length. An unknown type
    // gives 0.
    const struct
    {
        BYTE type;
        BOOL ack;
        DWORD len;
    } cases[] = {{0, FALSE, 1}, {1, TRUE, 8}, {2, FALSE, 8}, {3, TRUE, 3}, {4, FALSE, 5},
                 {5, TRUE, 9},  {5, FALSE, 5}, {6, TRUE, 9}, {6, FALSE, 5}, {7, TRUE, 0}, {255, FALSE, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.len, CCsPduBase::GetFixLength(c.type, c.ack)) << "type " << int(c.type);
}

TEST_F(CsPduTest, ControlPdusGoldenBytesAndRoundTrip)
{
    // With a mask of 0 no CRC is made, so an empty schedule is enough for the control PDUs.
    AES_KEY key{};
    CCsPduConnReqResp req(0x01020304, 0x0506, CS_PDU_TYPE_CONN_RESP, 7);
    CCmMessageBlock mb(req.GetFixLength());
    ASSERT_EQ(CM_OK, req.Encode(mb, key, 0));
    // Type 02, ACK 01020304, tag 0506, connection type 07, all big-endian. Flattening copies
    // without consuming, which lets the same block be decoded next.
    EXPECT_EQ("02010203040506" "07", PduToHex(mb.FlattenChained()));
    CCsPduConnReqResp back;
    ASSERT_EQ(CM_OK, back.Decode(mb, key, 0));
    EXPECT_EQ(CS_PDU_TYPE_CONN_RESP, back.GetType());
    EXPECT_EQ(0x01020304u, back.GetACK());
    EXPECT_EQ(0x0506, back.GetConTag());
    EXPECT_EQ(7, back.GetConnType());

    CCsPduDisconn disc(0x4E35);
    CCmMessageBlock mbd(disc.GetFixLength());
    ASSERT_EQ(CM_OK, disc.Encode(mbd, key, 0, nullptr));
    EXPECT_EQ("034e35", PduToHex(mbd.FlattenChained()));
    CCsPduDisconn discBack;
    ASSERT_EQ(CM_OK, discBack.Decode(mbd, key, 0));
    EXPECT_EQ(0x4E35, discBack.GetReason());

    // An ACK with its top bit set would come back wrong if a byte were sign-extended on the way.
    CCsPduKeepAlive ka(0xAABBCCDD);
    CCmMessageBlock mbk(ka.GetFixLength());
    ASSERT_EQ(CM_OK, ka.Encode(mbk, key, 0, nullptr));
    EXPECT_EQ("04aabbccdd", PduToHex(mbk.FlattenChained()));
    CCsPduKeepAlive kaBack;
    ASSERT_EQ(CM_OK, kaBack.Decode(mbk, key, 0));
    EXPECT_EQ(0xAABBCCDDu, kaBack.GetACK());

    // A short buffer fails rather than reading past it.
    CCmMessageBlock shortMb(3);
    // The explicit length is needed because the literal holds zero bytes. The type byte is a valid
    // 1, so the decoding fails for the 3 bytes given where 8 are needed.
    shortMb.Write("\x01\x00\x00", 3);
    CCsPduConnReqResp cut;
    EXPECT_EQ(CM_ERROR_FAILURE, cut.Decode(shortMb, key, 0));
}

TEST_F(CsPduTest, DataPduFormsGoldenBytes)
{
    AES_KEY key = PduKey();
    auto iv = PduFromHex(kPduNewIvHex);
    const std::string payload = PduPayload(100);
    const std::string crcNew = ExpectedCrcField(payload, kPduNewIvHex);
    const std::string crcBuiltIn = ExpectedCrcField(payload, kPduBuiltInIvHex);
    // Four digits prove that Python and openssl both ran; an empty result would otherwise turn up
    // as a puzzling header mismatch below.
    ASSERT_EQ(4u, crcNew.size());
    ASSERT_EQ(4u, crcBuiltIn.size());
    // A mask of 0 selects the long form with a 32-bit length. UDP_MASK, AMB_MASK or CRC_MASK
    // selects the short one, whose CRC field stays 0000 unless CRC_MASK is set. The ACK field
    // depends on the flag alone.
    const struct
    {
        BOOL ack;
        DWORD mask;
        std::string header;
    } cases[] = {
        {TRUE, 0, "06" "11223344" "00000064"},
        {FALSE, 0, "06" "00000064"},
        {TRUE, UDP_MASK, "06" "11223344" "0000" "0064"},
        {FALSE, AMB_MASK, "06" "0000" "0064"},
        {TRUE, CRC_MASK | NEWIV_MASK, "06" "11223344" + crcNew + "0064"},
        {FALSE, CRC_MASK, "06" + crcBuiltIn + "0064"},
        {TRUE, CRC_MASK | AMB_MASK, "06" "11223344" + crcBuiltIn + "0064"},
    };
    for (const auto& c : cases) {
        // The connection's IV is passed in every row, so the rows without NEWIV_MASK also show
        // that it is then ignored in favour of the built-in one.
        EncodedPdu e = EncodeData(c.ack, 0x11223344, payload, c.mask, key, iv.data());
        ASSERT_EQ(CM_OK, e.rv) << c.header;
        EXPECT_EQ(c.header + PduToHex(payload), PduToHex(e.bytes)) << "mask " << c.mask;

        // The receive path: header, then the CRC over the payload in place.
        CCmMessageBlock* in = PduBlock(e.bytes);
        // Nothing on the wire says whether the ACK field is there, so the receiver must be built
        // with the sender's flag or it would read the length from the wrong place.
        CCsPduData rx(c.ack);
        // This consumes the header and leaves the payload at the front of the chain, which is
        // where VerifyCRC expects it.
        ASSERT_EQ(CM_OK, rx.DecodeWithOutData(*in, key, c.mask));
        EXPECT_EQ(100u, rx.GetDataLen());
        EXPECT_EQ(c.ack ? 0x11223344u : 0u, rx.GetACK());
        EXPECT_EQ(100u, in->GetChainedLength());
        EXPECT_EQ(CM_OK, rx.VerifyCRC(*in, key, c.mask, iv.data()));
        in->DestroyChained();
    }
}

TEST_F(CsPduTest, CrcCoversLengthAndFirst32Bytes)
{
    AES_KEY key = PduKey();
    auto iv = PduFromHex(kPduNewIvHex);
    // Eight bytes longer than the covered part, which leaves room to change bytes the CRC must not
    // see.
    std::string payload = PduPayload(40);
    EncodedPdu a = EncodeData(FALSE, 0, payload, CRC_MASK | NEWIV_MASK, key, iv.data());
    payload[32] ^= 0x5A; // byte 33
    payload[39] ^= 0x01;
    EncodedPdu b = EncodeData(FALSE, 0, payload, CRC_MASK | NEWIV_MASK, key, iv.data());
    ASSERT_EQ(CM_OK, a.rv);
    // The first five bytes are the whole header: type, CRC field and length. The length did not
    // change, so equality shows that the CRC did not either.
    EXPECT_EQ(a.bytes.substr(0, 5), b.bytes.substr(0, 5));
    // A CRC-16 detects a single flipped bit in all cases, and the same keystream masks both
    // values, so the two fields are certain to differ.
    payload[31] ^= 0x01; // byte 32 is covered
    EncodedPdu c = EncodeData(FALSE, 0, payload, CRC_MASK | NEWIV_MASK, key, iv.data());
    EXPECT_NE(a.bytes.substr(1, 2), c.bytes.substr(1, 2));

    // No payload: the CRC covers the two length bytes only.
    EncodedPdu empty = EncodeData(FALSE, 0, "", CRC_MASK | NEWIV_MASK, key, iv.data());
    ASSERT_EQ(CM_OK, empty.rv);
    EXPECT_EQ("06" + ExpectedCrcField("", kPduNewIvHex) + "0000", PduToHex(empty.bytes));
}

TEST_F(CsPduTest, VerifyRules)
{
    AES_KEY key = PduKey();
    std::string other(32, 'k');
    // Thirty-two bytes make this an AES-256 schedule, different from the sender's in length as
    // well as in content.
    AES_KEY otherKey = PduKeySchedule(other.data(), other.size());
    const std::string payload = PduPayload(50);
    EncodedPdu good = EncodeData(FALSE, 0, payload, CRC_MASK, key, nullptr);
    ASSERT_EQ(CM_OK, good.rv);
    std::string zeroField = good.bytes;
    // Without an ACK field the CRC sits in bytes 1 and 2, the length in 3 and 4, and the payload
    // starts at 5.
    zeroField[1] = zeroField[2] = 0;
    std::string tampered = good.bytes;
    tampered[5] ^= 1;
    // CRC_MASK alone compares whatever field came. With AMB_MASK a zero field passes unchecked,
    // but any other value is compared. UDP_MASK alone compares nothing. The zero-field row without
    // the window can fail only because the genuine field of this payload is not zero.
    const struct
    {
        const std::string* bytes;
        const AES_KEY* key;
        DWORD mask;
        CmResult rv;
    } cases[] = {
        {&good.bytes, &key, CRC_MASK, CM_OK},
        {&good.bytes, &otherKey, CRC_MASK, CM_ERROR_FAILURE},
        {&tampered, &key, CRC_MASK, CM_ERROR_FAILURE},
        {&zeroField, &otherKey, CRC_MASK | AMB_MASK, CM_OK}, // start-up window: unchecked
        {&zeroField, &otherKey, AMB_MASK, CM_OK},
        {&zeroField, &key, CRC_MASK, CM_ERROR_FAILURE},  // no window: checked like any other
        {&good.bytes, &key, AMB_MASK, CM_OK},            // a real CRC during the window is checked
        {&tampered, &key, AMB_MASK, CM_ERROR_FAILURE},
        {&tampered, &key, UDP_MASK, CM_OK},              // no CRC in force
    };
    for (const auto& c : cases) {
        CCmMessageBlock* in = PduBlock(*c.bytes);
        CCsPduData rx(FALSE);
        // Reading the header succeeds even for a bad CRC; the verdict belongs to VerifyCRC, which
        // needs the payload that follows.
        ASSERT_EQ(CM_OK, rx.DecodeWithOutData(*in, *c.key, c.mask));
        EXPECT_EQ(c.rv, rx.VerifyCRC(*in, *c.key, c.mask, nullptr)) << "mask " << c.mask;
        EXPECT_EQ(50u, in->GetChainedLength()); // nothing consumed
        in->DestroyChained();
    }
}

// A CRC that does not match is traced by the decoder that found it, with the
// field the PDU carried and the one its payload calls for.
TEST_F(CsPduTest, CrcMismatchLinesCarryTheComputedField)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    AES_KEY key = PduKey();
    const EncodedPdu good = EncodeData(FALSE, 0, PduPayload(50), CRC_MASK, key, nullptr);
    ASSERT_EQ(CM_OK, good.rv);
    std::string tampered = good.bytes;
    tampered[5] ^= 1;  // the first payload byte
    // Read big-endian: bytes 12 34 would give 0x1234 = 4660. The unsigned casts keep a byte above
    // 0x7F from turning negative before the shift.
    const int received = static_cast<unsigned char>(good.bytes[1]) << 8 | static_cast<unsigned char>(good.bytes[2]);
    // The expected number is the masked field for the changed payload, not the plain CRC, because
    // the trace prints both values as they would stand on the wire.
    const int calculated = std::stoi(ExpectedCrcField(tampered.substr(5), kPduBuiltInIvHex), nullptr, 16);
    const std::string fields = "failed crc in PDU is " + std::to_string(received) + ", calculate is " +
                               std::to_string(calculated);
    const struct
    {
        const char* name;
        bool whole;
        std::string line;
    } cases[] = {
        {"whole decode", true, "CCsPduData::Decode " + fields + " this="},
        {"receive path", false, "CCsPduData::VerifyCRC " + fields + ", newiv=0 this="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are counted per case, so those of the previous decoder must go first.
        trace.Clear();
        CCmMessageBlock* in = PduBlock(tampered);
        CCsPduData rx(FALSE);
        if (c.whole) {
            EXPECT_EQ(CM_ERROR_FAILURE, rx.Decode(*in, key, CRC_MASK));
        } else {
            ASSERT_EQ(CM_OK, rx.DecodeWithOutData(*in, key, CRC_MASK));
            EXPECT_EQ(CM_ERROR_FAILURE, rx.VerifyCRC(*in, key, CRC_MASK, nullptr));
        }
        in->DestroyChained();
        EXPECT_TRUE(trace.Contains(c.line));
        int lines = 0;
        // Exactly one line per failure: a whole decode that also went through the tracing of
        // VerifyCRC would count two.
        for (const TrvTraceRecord& r : trace.Records())
            lines += std::string(r.text).find("failed crc") != std::string::npos;
        EXPECT_EQ(1, lines);
    }
}

TEST_F(CsPduTest, BuiltInIvIsASettingWithoutDefault)
{
    m_Home.WriteSettings("[Session]\n");
    AES_KEY key = PduKey();
    EXPECT_EQ(CM_ERROR_FAILURE, EncodeData(FALSE, 0, "abc", CRC_MASK, key, nullptr).rv);
    // The connection's own IV needs no setting.
    auto iv = PduFromHex(kPduNewIvHex);
    EXPECT_EQ(CM_OK, EncodeData(FALSE, 0, "abc", CRC_MASK | NEWIV_MASK, key, iv.data()).rv);
    // The value has the right length of 32 digits, but its last pair is not hex, so it is refused
    // for its content.
    m_Home.WriteSettings("[Session]\nPackageCrcIv=00112233445566778899aabbccddeeZZ\n");
    EXPECT_EQ(CM_ERROR_FAILURE, EncodeData(FALSE, 0, "abc", CRC_MASK, key, nullptr).rv);
    // Without a key the CRC cannot be made either.
    m_Home.WriteSettings(std::string("[Session]\nPackageCrcIv=") + kPduBuiltInIvHex + "\n");
    // The setting is valid again by now, which leaves the empty schedule as the one cause of
    // failure.
    EXPECT_EQ(CM_ERROR_FAILURE, EncodeData(FALSE, 0, "abc", CRC_MASK, AES_KEY{}, nullptr).rv);
}

// Keys of 16, 24 and 32 bytes mask the CRC; a schedule no key went into
// (OpenSSL refused the length) fails the encoding instead of running the
// cipher without rounds.
TEST_F(CsPduTest, KeyLengths)
{
    // One byte more than the longest valid key, so that the 33-byte case reads within the string.
    std::string raw(33, 'x');
    for (size_t len : {16u, 24u, 32u})
        EXPECT_EQ(CM_OK, EncodeData(FALSE, 0, "abc", CRC_MASK, PduKeySchedule(raw.data(), len), nullptr).rv) << len;
    for (size_t len : {0u, 15u, 17u, 33u})
        EXPECT_EQ(CM_ERROR_FAILURE, EncodeData(FALSE, 0, "abc", CRC_MASK, PduKeySchedule(raw.data(), len), nullptr).rv)
            << len;
}

TEST_F(CsPduTest, SequenceRangeAndShortFormLimit)
{
    CCsPduData data(TRUE, 0, 100, CS_PDU_TYPE_DATA, PduBlock(PduPayload(100)));
    data.SetSeqStart(1);
    EXPECT_EQ(1u, data.GetSeqStart());
    // The end is inclusive and counts the header: 1 + 9 + 100 - 1 = 109.
    EXPECT_EQ(109u, data.GetSeqEnd());
    CCsPduKeepAlive ka(5);
    // A keep-alive takes no place in the sequence, so setting a start has no effect and both ends
    // stay 0.
    ka.SetSeqStart(1);
    EXPECT_EQ(0u, ka.GetSeqStart());
    EXPECT_EQ(0u, ka.GetSeqEnd());

    AES_KEY key = PduKey();
    // 65535 is the largest value the 16-bit length of the short form can hold; one more would wrap
    // to 0 if it were not refused.
    for (DWORD len : {65535u, 65536u}) {
        CCsPduData big(FALSE, 0, len, CS_PDU_TYPE_DATA, PduBlock(std::string(len, 'z')));
        CCmMessageBlock header(big.GetFixLength());
        EXPECT_EQ(len == 65535u ? CM_OK : CM_ERROR_FAILURE, big.EncodeWithOutData(header, key, UDP_MASK, nullptr));
        if (len == 65535u) {
            EXPECT_EQ("06" "0000" "ffff", PduToHex(header.FlattenChained()));
        }
        // The whole packet is held to the same limit and links no payload when refused.
        CCmMessageBlock whole(big.GetFixLength());
        EXPECT_EQ(len == 65535u ? CM_OK : CM_ERROR_FAILURE, big.Encode(whole, key, UDP_MASK, nullptr));
        EXPECT_EQ(len == 65535u, whole.GetNext() != nullptr);
        if (len == 65535u) {
            EXPECT_EQ(5u + len, whole.GetChainedLength());
        }
    }
    // The long form carries it.
    CCsPduData big(FALSE, 0, 70000, CS_PDU_TYPE_DATA, nullptr);
    // Encoding the header alone needs just the length, so the PDU may have no payload: 70000 is
    // 0x00011170.
    CCmMessageBlock header(big.GetFixLength());
    EXPECT_EQ(CM_OK, big.EncodeWithOutData(header, key, 0, nullptr));
    EXPECT_EQ("06" "00011170", PduToHex(header.FlattenChained()));
    // Encoding the whole PDU needs its payload.
    CCmMessageBlock header2(big.GetFixLength());
    EXPECT_EQ(CM_ERROR_FAILURE, big.Encode(header2, key, 0, nullptr));
}

TEST_F(CsPduTest, WholeDecodeLeavesTheRestBehind)
{
    AES_KEY key = PduKey();
    const std::string payload = PduPayload(20);
    EncodedPdu e = EncodeData(TRUE, 9, payload, CRC_MASK, key, nullptr);
    ASSERT_EQ(CM_OK, e.rv);
    // The extra bytes stand for the start of a following PDU. The escape ends at 04 because r is
    // no hex digit.
    CCmMessageBlock* in = PduBlock(e.bytes + "\x04rest");
    CCsPduData rx(TRUE);
    ASSERT_EQ(CM_OK, rx.Decode(*in, key, CRC_MASK));
    ASSERT_NE(nullptr, rx.GetData());
    // The payload was cut off the input and now hangs on the PDU, so the input keeps what came
    // after it.
    EXPECT_EQ(payload, rx.GetData()->FlattenChained());
    EXPECT_EQ("\x04rest", in->FlattenChained());
    in->DestroyChained();

    // The header still announces 20 payload bytes while 19 are there; a whole decode must fail
    // rather than deliver a shortened payload.
    CCmMessageBlock* cut = PduBlock(e.bytes.substr(0, e.bytes.size() - 1));
    CCsPduData rx2(TRUE);
    EXPECT_EQ(CM_ERROR_FAILURE, rx2.Decode(*cut, key, CRC_MASK));
    cut->DestroyChained();
}
