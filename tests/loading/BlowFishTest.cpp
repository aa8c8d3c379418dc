/*
 * Checks LBlowFish against a table of key, clear-block and cipher-block hex triples. Each row goes
 * through the word interface, which takes the block as two 32-bit halves, and through the
 * byte-buffer interface, which takes the 8-byte layout that ContainerBlock builds. Further tests
 * show that a buffer is handled as independent 8-byte blocks and that an empty key is refused
 * while the previous key stays in force. The last test checks that BlowFishKeyCheck is a byte sum
 * kept to 8 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loading/LBlowFish.h"

namespace {

// Base 16 with no end pointer: the 16-digit strings of the table fill exactly 64 bits.
uint64_t ParseHex64(const char* szHex) {
    return std::stoull(szHex, nullptr, 16);
}

// Turns a hex string into raw key bytes, two digits per byte. For example, "0A1B" gives the two
// bytes 0x0A and 0x1B, so the key length in bytes is half the string length.
std::string KeyFromHex(const std::string& szHex) {
    std::string szKey;
    for (size_t i = 0; i < szHex.size(); i += 2) {
        szKey += char(std::stoi(szHex.substr(i, 2), nullptr, 16));
    }
    return szKey;
}

// The container stores each half little-endian, left half first.
std::vector<uint8_t> ContainerBlock(uint64_t uBlock) {
    std::vector<uint8_t> bytes(8);
    // The left half is the high 32 bits. For example, 0x0123456789ABCDEF gives the halves
    // 0x01234567 and 0x89ABCDEF, which are stored as 67 45 23 01 EF CD AB 89.
    uint32_t uHalves[2] = {uint32_t(uBlock >> 32), uint32_t(uBlock)};
    for (int h = 0; h < 2; h++) {
        for (int i = 0; i < 4; i++) {
            bytes[4 * h + i] = uint8_t(uHalves[h] >> (8 * i));
        }
    }
    return bytes;
}

// One table row: the key in hex of any even length, then the clear and the expected cipher block,
// each 16 hex digits.
struct Vector {
    const char* szKey;
    const char* szClear;
    const char* szCipher;
};

// Eric Young's published ECB vectors for 16-round Blowfish.
const Vector g_vectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    // A one-byte key from the variable-key-length set: the byte is cycled over the P-array.
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
};

// Both interfaces must give the same cipher value from the same row. This pins the container byte
// order to the word form, where the left half is the high half.
TEST(BlowFish, PublishedVectorsThroughWordsAndContainerBuffers) {
    for (const Vector& v : g_vectors) {
        SCOPED_TRACE(v.szKey);
        LBlowFish cipher;
        ASSERT_TRUE(cipher.SetKey(KeyFromHex(v.szKey)));
        uint64_t uClear = ParseHex64(v.szClear);
        uint64_t uCipher = ParseHex64(v.szCipher);

        uint32_t uLeft = uint32_t(uClear >> 32);
        uint32_t uRight = uint32_t(uClear);
        cipher.EncipherWords(uLeft, uRight);
        EXPECT_EQ((uint64_t(uLeft) << 32) | uRight, uCipher);
        // Deciphering in place must restore the clear block, so DecipherWords undoes EncipherWords
        // under the same key.
        cipher.DecipherWords(uLeft, uRight);
        EXPECT_EQ((uint64_t(uLeft) << 32) | uRight, uClear);

        std::vector<uint8_t> buffer = ContainerBlock(uClear);
        // The buffer calls work in place on an 8-byte buffer laid out as ContainerBlock lays it
        // out.
        cipher.EncipherBuffer(buffer.data(), buffer.size());
        EXPECT_EQ(buffer, ContainerBlock(uCipher));
        cipher.DecipherBuffer(buffer.data(), buffer.size());
        EXPECT_EQ(buffer, ContainerBlock(uClear));
    }
}

// The same block is enciphered alone and twice in a row in a 16-byte buffer. Both halves of the
// longer buffer must equal the lone result, so no state carries from one block to the next.
TEST(BlowFish, BuffersAreEnciphered8BytesAtATimeIndependently) {
    LBlowFish cipher;
    ASSERT_TRUE(cipher.SetKey("dictation key"));
    std::vector<uint8_t> one = ContainerBlock(0x0123456789ABCDEF);
    std::vector<uint8_t> two = one;
    two.insert(two.end(), one.begin(), one.end());
    cipher.EncipherBuffer(one.data(), one.size());
    cipher.EncipherBuffer(two.data(), two.size());
    EXPECT_EQ(std::vector<uint8_t>(two.begin(), two.begin() + 8), one);
    EXPECT_EQ(std::vector<uint8_t>(two.begin() + 8, two.end()), one);
}

// The expected words are the table's row for this key with the clear block 0x1111111111111111.
// Getting them after the refused SetKey("") shows the earlier key is still in use.
TEST(BlowFish, EmptyKeyIsRefusedAndKeepsThePreviousKey) {
    LBlowFish cipher;
    ASSERT_TRUE(cipher.SetKey(KeyFromHex("0123456789ABCDEF")));
    EXPECT_FALSE(cipher.SetKey(""));
    uint32_t uLeft = 0x11111111;
    uint32_t uRight = 0x11111111;
    cipher.EncipherWords(uLeft, uRight);
    EXPECT_EQ(uLeft, 0x61F9C380u);
    EXPECT_EQ(uRight, 0x2281B096u);
}

// The byte sum is kept modulo 256: three 0xFF bytes sum to 765 = 0x2FD, which leaves 0xFD. The
// empty key sums to 0.
TEST(BlowFish, KeyCheckIsTheByteSumModulo256) {
    EXPECT_EQ(BlowFishKeyCheck(""), 0);
    EXPECT_EQ(BlowFishKeyCheck("A"), 0x41);
    EXPECT_EQ(BlowFishKeyCheck(std::string(3, char(0xFF))), 0xFD);
}

}  // namespace
