// The synthetic camera recordings decode back to ffmpeg's stream: records
// streamed by the data reader, RTP packets reassembled, NAL units decrypted
// with the media payload cipher built from the key the index reader found.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "crypto/NewMultMediaEncrypt.h"
#include "tools/converter/RawDataReader.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace {

// Proves the path from recording to stream in both directions: the test builds an index and a data
// file from a known H.264 stream, reads the key from the one and the records from the other, and
// compares what comes out. The rebuilder gets one record at a time, so fragments and the growing
// stream live in its members between calls. The key must be read before the rebuilder is built, as
// its constructor sets up the cipher. The length 4 is given here because the leading zero byte
// would otherwise end the string at once.
const std::string kStartCode("\x00\x00\x00\x01", 4);

// Rebuilds the Annex-B stream of a camera recording's records.
class CameraStreamRebuilder : public ISessionHandler
{
public:
    explicit CameraStreamRebuilder(const tagEncrypt_key_info& key)
    {
        // Leaves m_cipher null, which AddNal takes as NAL units in the clear.
        if (key.bEncryption == 0)
            return;
        const bool withIV = key.dwIVLen > 0;
        m_cipher.reset(new CNewMultMediaEncrypt());
        // The key is const while the cipher takes writable pointers, so it works on copies.
        BYTE random[ENCRYPT_RANDOM_NUM_LEN];
        std::memcpy(random, key.pRandomNum, sizeof(random));
        BYTE iv[ENCRYPT_INFO_IV_LEN];
        std::memcpy(iv, key.iv, sizeof(iv));
        EXPECT_EQ(m_cipher->InitialEx(random, key.dwRandomNumLen, key.dwConfID, key.dwSiteID, key.dwMeetingKey, 0,
                                      1024, withIV ? iv : nullptr, static_cast<int>(key.dwIVLen), withIV ? 2 : 1),
                  CM_OK);
    }

    DWORD consume(WORD, DWORD, BYTE* data, DWORD length) override
    {
        const std::string record(reinterpret_cast<char*>(data), length);
        // A G record has one byte more before the big-endian RTP length: the bytes 01 2C read 300,
        // so a P record is then 25 + 2 + 300 = 327 bytes long.
        const size_t at = record[0] == 'G' ? 26 : 25;
        EXPECT_TRUE(record[0] == 'P' || record[0] == 'G');
        const size_t rtpLen = (static_cast<uint8_t>(record[at]) << 8) | static_cast<uint8_t>(record[at + 1]);
        EXPECT_EQ(at + 2 + rtpLen, record.size());
        const std::string rtp = record.substr(at + 2, rtpLen);
        EXPECT_EQ(static_cast<uint8_t>(rtp[0]) >> 6, 2);
        const std::string payload = rtp.substr(12);
        const uint8_t type = static_cast<uint8_t>(payload[0]) & 0x1F;
        if (type != 28) {
            AddNal(payload);
        } else {
            const uint8_t fu = static_cast<uint8_t>(payload[1]);
            // The start bit opens a new NAL unit, whose header byte is split over the two FU
            // bytes: 7C and 85 give 60 | 05 = 65, an IDR slice.
            if (fu & 0x80)
                m_fragment = std::string(1, static_cast<char>((payload[0] & 0xE0) | (fu & 0x1F)));
            m_fragment += payload.substr(2);
            if (fu & 0x40)
                AddNal(m_fragment);
        }
        return length;
    }

    std::string m_stream;

private:
    void AddNal(const std::string& nal)
    {
        // The size counts the 4-byte start code, so a NAL unit of 13 bytes is the shortest one
        // decrypted; SEI (type 6) stays in the clear.
        const bool encrypted = m_cipher && 4 + nal.size() > 16 && (static_cast<uint8_t>(nal[0]) & 0x1F) != 6;
        if (!encrypted) {
            m_stream += kStartCode + nal;
            return;
        }
        // The first 12 bytes of the NAL unit are not ciphered and are put back in front of the
        // plain text below.
        std::string body = nal.substr(12);
        LPBYTE out = nullptr;
        DWORD outLen = 0;
        ASSERT_EQ(m_cipher->MultiMediaDataDecrypt(reinterpret_cast<LPBYTE>(&body[0]),
                                                  static_cast<DWORD>(body.size()), out, outLen, 0),
                  CM_OK);
        m_stream += kStartCode + nal.substr(0, 12) + std::string(reinterpret_cast<char*>(out), outLen);
    }

    std::unique_ptr<CNewMultMediaEncrypt> m_cipher;
    // Grows over several consume calls, from the start bit to the end bit.
    std::string m_fragment;
};

TEST(RecordingWriterTest, CameraRecordingDecodesToTheEncodedStream)
{
    ConfigureDefaultIV(true);
    const std::string dir = NewTestDir("camera_recording");
    ASSERT_TRUE(MakeH264(dir + "/source.h264", 6, 320, 240)) << "ffmpeg with libx264 is needed by this test";
    const std::string source = ReadFile(dir + "/source.h264");
    std::string expected;
    // Rejoining with one start code makes the expected stream independent of the start code
    // lengths in the source.
    for (const std::string& nal : SplitAnnexB(source))
        expected += kStartCode + nal;

    struct Case
    {
        const char* name;
        KeyDescription key;
        char form;
    } const kCases[] = {
        {"key with an IV, P records", MakeKey(32, 16), 'P'},
        {"key without an IV, G records", MakeKey(24, 0, 2), 'G'},
        {"not encrypted", MakeKey(16, 0, 0), 'P'},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CameraRecording rec = MakeCameraRecording(source, c.key, DefaultIV(), c.form, 5000, 100);
        EXPECT_EQ(rec.frames, 6);
        // FU-A fragments a 320x240 IDR picture.
        EXPECT_GT(rec.packets, 6 + 3);
        rec.idx.Save(dir + "/camera.idx");
        rec.dat.Save(dir + "/camera.dat");

        CapturedOutput output;
        output.Start();
        RawIndexReader index((dir + "/camera.idx").c_str(), RVN_SESSION_CAMERA);
        ASSERT_EQ(index.init(), 0);
        const tagEncrypt_key_info* key = index.readForKey();
        output.Stop();
        ASSERT_NE(key, nullptr) << output.out();

        RawDataReader data((dir + "/camera.dat").c_str());
        ASSERT_EQ(data.init(), 0);
        CameraStreamRebuilder rebuilder(*key);
        output.Start();
        EXPECT_EQ(data.readAll(&rebuilder), 1);
        output.Stop();
        EXPECT_EQ(rebuilder.m_stream.size(), expected.size());
        // Compared as a bool so that a mismatch does not print two binary streams; the size check
        // above gives the numbers.
        EXPECT_TRUE(rebuilder.m_stream == expected);
        if (c.key.bEncryption != 0) {
            // The recording really is ciphered.
            EXPECT_EQ(rec.dat.bytes().find(source.substr(source.size() - 64)), std::string::npos);
        }
    }
    ConfigureDefaultIV(false);
}

}  // namespace
}  // namespace rvn_test
