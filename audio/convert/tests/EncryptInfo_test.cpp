// The key description decoders: both forms, their length and capacity
// checks, and what a failed decode has already stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/convert/EncryptInfo.h"

namespace {

// A first-form description: type 6, meeting key 0x01020304, site 0x0A0B0C0D,
// conference 0xA1B2C3D4, R = 3, random number DE AD BE.
constexpr BYTE kFirstForm[] = {0x06, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D,
                               0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x03, 0xDE, 0xAD, 0xBE};

// Big-endian description with R random bytes (value i) and, when withIV, a
// V-byte IV (value 0x80 + i); cut to `keep` bytes when keep >= 0.
std::vector<BYTE> Description(size_t r, bool withIV, uint32_t v, int keep = -1)
{
    // These 15 bytes are the fixed header: type 2, then 9, 8 and 7 as four-byte numbers, then R in
    // two bytes, high byte first, so R = 512 is written as 2, 0.
    std::vector<BYTE> d = {2, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 7, static_cast<BYTE>(r >> 8), static_cast<BYTE>(r)};
    for (size_t i = 0; i < r; ++i)
        d.push_back(static_cast<BYTE>(i));
    if (withIV) {
        // V goes out high byte first, so 16 becomes 0, 0, 0, 16.
        for (int shift = 24; shift >= 0; shift -= 8)
            d.push_back(static_cast<BYTE>(v >> shift));
        // At most 64 IV bytes are written whatever V says. A V of 0xFFFFFFF0 can thus be announced
        // in a short vector: with R = 2 it is 15 + 2 + 4 + 64 = 85 bytes.
        for (uint32_t i = 0; i < v && i < 64; ++i)
            d.push_back(static_cast<BYTE>(0x80 + i));
    }
    // The cut leaves R and V as announced. With R = 32 and keep = 40, the header still promises 47
    // bytes while only 25 random bytes remain.
    if (keep >= 0)
        d.resize(static_cast<size_t>(keep));
    return d;
}

// Holds the decoders' outputs, preset to 0xEE patterns so that a test can tell a field that was
// stored from one left alone.
struct Decoded
{
    BYTE bEncryption = 0xEE;
    DWORD dwMeetingKey = 0xEEEEEEEE;
    DWORD dwSiteID = 0xEEEEEEEE;
    DWORD dwConfID = 0xEEEEEEEE;
    // Both lengths work in two directions: they go in as the capacity of the place and come back
    // as the length read from the description. A Decoded used for a second decode therefore offers
    // whatever the first one left here.
    WORD wRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
    BYTE random[ENCRYPT_RANDOM_NUM_LEN + 8] = {};
    DWORD dwIVLen = ENCRYPT_INFO_IV_LEN;
    BYTE iv[64] = {};

    BOOL First(const std::vector<BYTE>& d)
    {
        int len = static_cast<int>(d.size());
        return CEncrypt_info::decode_encrypt_info(d.data(), len, bEncryption, dwMeetingKey, dwSiteID, dwConfID,
                                                  wRandomNumLen, random);
    }
    BOOL Second(const std::vector<BYTE>& d)
    {
        int len = static_cast<int>(d.size());
        return CEncrypt_info::decode_encrypt_IV_info(d.data(), len, bEncryption, dwMeetingKey, dwSiteID, dwConfID,
                                                     wRandomNumLen, random, dwIVLen, iv);
    }
};

TEST(EncryptInfoTest, FirstFormFieldsAreBigEndian)
{
    Decoded k;
    // In these 18 bytes R stands at places 13 and 14, and the random number starts at place 15.
    ASSERT_TRUE(k.First(std::vector<BYTE>(std::begin(kFirstForm), std::end(kFirstForm))));
    EXPECT_EQ(k.bEncryption, 6);
    EXPECT_EQ(k.dwMeetingKey, 0x01020304u);
    EXPECT_EQ(k.dwSiteID, 0x0A0B0C0Du);
    EXPECT_EQ(k.dwConfID, 0xA1B2C3D4u);
    EXPECT_EQ(k.wRandomNumLen, 3);
    EXPECT_EQ(std::memcmp(k.random, "\xDE\xAD\xBE", 3), 0);
}

TEST(EncryptInfoTest, LengthAndCapacityChecks)
{
    struct Case
    {
        const char* name;
        bool second;
        std::vector<BYTE> data;
        WORD randomCapacity;
        DWORD ivCapacity;
        BOOL ok;
        // A refused decode leaves either the capacity or the announced length, depending on how
        // far it got. R = 513 is refused against the capacity and leaves 512; R = 32 cut short
        // passes that check, is stored, and then fails on the length.
        WORD randomLenAfter;
        // The row cut inside the IV uses capacity 20 so that the stored V of 16 can be told from
        // an untouched capacity.
        DWORD ivLenAfter;
    } const kCases[] = {
        {"first form of exactly 15 bytes, R = 0", false, Description(0, false, 0), 512, 16, TRUE, 0, 16},
        {"first form of 14 bytes", false, Description(0, false, 0, 14), 512, 16, FALSE, 512, 16},
        {"R = 512 with capacity 512", false, Description(512, false, 0), 512, 16, TRUE, 512, 16},
        {"R = 513 with capacity 512", false, Description(513, false, 0), 512, 16, FALSE, 512, 16},
        {"first form cut inside the random number", false, Description(32, false, 0, 40), 512, 16, FALSE, 32, 16},
        {"trailing bytes after the first form are ignored", false, Description(4, true, 16), 512, 16, TRUE, 4, 16},
        {"second form needs 19 bytes with R = V = 0", true, Description(0, true, 0, 18), 512, 16, FALSE, 512, 16},
        {"second form of 19 bytes, R = V = 0", true, Description(0, true, 0), 512, 16, TRUE, 0, 0},
        {"V = 16 with capacity 16", true, Description(32, true, 16), 512, 16, TRUE, 32, 16},
        {"V = 17 with capacity 16", true, Description(32, true, 17), 512, 16, FALSE, 32, 16},
        {"cut inside the IV keeps R and V", true, Description(32, true, 16, 15 + 32 + 4 + 8), 512, 20, FALSE, 32,
         16},
        {"V near 2^32 does not wrap the length check", true, Description(2, true, 0xFFFFFFF0u), 512, 0xFFFFFFFFu,
         FALSE, 2, 0xFFFFFFF0u},
        {"R beyond a small capacity", true, Description(32, true, 16), 16, 16, FALSE, 16, 16},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Decoded k;
        k.wRandomNumLen = c.randomCapacity;
        // Only the announced capacity changes, not the size of the arrays. A row that claims more
        // than the 64 bytes of iv must be one the decoder refuses before copying, as the row with
        // capacity 0xFFFFFFFF is.
        k.dwIVLen = c.ivCapacity;
        EXPECT_EQ(c.second ? k.Second(c.data) : k.First(c.data), c.ok);
        EXPECT_EQ(k.wRandomNumLen, c.randomLenAfter);
        EXPECT_EQ(k.dwIVLen, c.ivLenAfter);
        // The first form needs 1 + 4 + 4 + 4 + 2 = 15 bytes before its random number, and the
        // second needs four more for V. Shorter rows are left out here because they store nothing.
        if (c.data.size() >= (c.second ? 19u : 15u)) {
            // The fixed fields are stored before any later check.
            EXPECT_EQ(k.bEncryption, 2);
            EXPECT_EQ(k.dwMeetingKey, 9u);
            EXPECT_EQ(k.dwSiteID, 8u);
            EXPECT_EQ(k.dwConfID, 7u);
        }
    }
}

TEST(EncryptInfoTest, SecondFormCopiesRandomNumberAndIV)
{
    Decoded k;
    // With R = 5 and V = 16 the random number takes places 15 to 19, V places 20 to 23 and the IV
    // places 24 to 39, so a wrong step over R would show in the IV bytes.
    ASSERT_TRUE(k.Second(Description(5, true, 16)));
    EXPECT_EQ(std::memcmp(k.random, "\x00\x01\x02\x03\x04", 5), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(k.iv[i], 0x80 + i);
}

// A description without its bytes, or without a place for the random number
// or the IV, is refused before anything is read or written.
TEST(EncryptInfoTest, MissingPlacesAreRefused)
{
    // Both descriptions are complete and fit the default capacities, so the missing pointer is the
    // only ground for refusal.
    const std::vector<BYTE> first = Description(5, false, 0), second = Description(5, true, 16);
    struct Case
    {
        const char* name;
        bool second, noSource, noRandom, noIv;
    } const kCases[] = {
        {"first form without bytes", false, true, false, false},
        {"first form without a random number place", false, false, true, false},
        {"second form without bytes", true, true, false, false},
        {"second form without a random number place", true, false, true, false},
        {"second form without an IV place", true, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Decoded k;
        const std::vector<BYTE>& d = c.second ? second : first;
        // The length stays that of the full description even when the source pointer is null, so
        // the length check cannot be what refuses it.
        int len = static_cast<int>(d.size());
        const BYTE* src = c.noSource ? nullptr : d.data();
        BYTE* random = c.noRandom ? nullptr : k.random;
        const BOOL ok = c.second ? CEncrypt_info::decode_encrypt_IV_info(src, len, k.bEncryption, k.dwMeetingKey,
                                                                        k.dwSiteID, k.dwConfID, k.wRandomNumLen,
                                                                        random, k.dwIVLen, c.noIv ? nullptr : k.iv)
                                 : CEncrypt_info::decode_encrypt_info(src, len, k.bEncryption, k.dwMeetingKey,
                                                                     k.dwSiteID, k.dwConfID, k.wRandomNumLen, random);
        EXPECT_FALSE(ok);
        // The presets must survive, which shows that the pointers are checked before the fixed
        // fields are stored.
        EXPECT_EQ(k.bEncryption, 0xEE);
        EXPECT_EQ(k.dwMeetingKey, 0xEEEEEEEEu);
    }
}

TEST(EncryptInfoTest, ShortInputWritesNothing)
{
    Decoded k;
    // Each description is one byte short of its form's minimum, 15 and 19. Both calls share one
    // Decoded, so the checks below cover the two together.
    EXPECT_FALSE(k.First(Description(0, false, 0, 14)));
    EXPECT_FALSE(k.Second(Description(0, true, 0, 18)));
    EXPECT_EQ(k.bEncryption, 0xEE);
    EXPECT_EQ(k.dwMeetingKey, 0xEEEEEEEEu);
}

TEST(EncryptInfoTest, SwapReversesOnThisHost)
{
    BYTE b[] = {1, 2, 3, 4, 5};
    // An odd count leaves the middle byte, 3, in its place while the outer pairs change sides.
    CEncrypt_info::swap(b, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 5), std::string("\x05\x04\x03\x02\x01", 5));
}

}  // namespace
