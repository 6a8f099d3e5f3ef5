#include "platform/security/Crypto.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>

using platform::Crypto;

namespace {

std::string unhex(std::string_view hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string pattern1000()
{
    std::string out;
    for (int i = 0; i < 1000; ++i)
        out.push_back(static_cast<char>((i * 7 + 3) & 0xff));
    return out;
}

}  // namespace

TEST(CryptoDigest, KnownVectors)
{
    EXPECT_EQ(Crypto::md5Hex("abc", Crypto::HexCase::upper), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Crypto::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::md5("abc").size(), 16u);
    EXPECT_EQ(Crypto::hexEncode(Crypto::sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypto::hexEncode(Crypto::sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 2202 test case 2.
    EXPECT_EQ(Crypto::hexEncode(Crypto::hmacSha1("Jefe", "what do ya want for nothing?")),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST(CryptoDigest, BinaryInputWithNul)
{
    const std::string withNul("a\0b", 3);
    EXPECT_NE(Crypto::md5(withNul), Crypto::md5("a"));
    EXPECT_EQ(Crypto::hexEncode(std::string("\x00\xff\x10", 3), Crypto::HexCase::upper), "00FF10");
}

// Vectors made with: openssl enc -des-cbc -provider legacy -provider default -K <key> -iv <iv>
TEST(CryptoDes, MatchesOpensslCommandLine)
{
    struct Case {
        std::string key;
        std::string iv;
        std::string plain;
        std::string cipherHex;
    };
    const Case cases[] = {
        { "12345678", "12345678", "", "4431cc0267954866" },
        { "12345678", "12345678", "ABCDEFGH", "f7e9931158fc2586896cd81b0759b2ad" },
        { "12345678", "12345678", "中文abc", "990d88fdc6e02130165f9268820f6890" },
        { unhex("0123456789abcdef"), unhex("fedcba9876543210"), "ABCDEFGH", "292cad7462e555141d3e18c80a7f2818" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cipherHex);
        const auto cipher = Crypto::desCbcEncrypt(c.key, c.iv, c.plain);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(Crypto::hexEncode(*cipher), c.cipherHex);
        EXPECT_EQ(Crypto::desCbcDecrypt(c.key, c.iv, *cipher), c.plain);
    }
}

TEST(CryptoDes, LengthsRoundUpToWholeBlocks)
{
    const std::string key = Crypto::md5("E2D7A4B0-9C3F-4E21-8A6B-1F0C2D3E4F50").substr(0, 8);
    for (auto [plainLength, cipherLength] : { std::pair<std::size_t, std::size_t> { 0, 8 }, { 1, 8 }, { 7, 8 },
                                              { 8, 16 }, { 9, 16 }, { 1000, 1008 } }) {
        const std::string plain(plainLength, 'x');
        const auto cipher = Crypto::desCbcEncrypt(key, key, plain);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), cipherLength) << plainLength;
        EXPECT_EQ(Crypto::desCbcDecrypt(key, key, *cipher), plain);
    }
    // openssl enc of the same 1000 bytes under key = IV = "12345678".
    const auto cipher = Crypto::desCbcEncrypt("12345678", "12345678", pattern1000());
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size(), 1008u);
    EXPECT_EQ(Crypto::hexEncode(Crypto::sha256(*cipher)),
              "824effdc71203477082bf916d80698309d38491517de134b138137f411ad6303");
}

TEST(CryptoDes, RejectsBadInput)
{
    const std::string key = "12345678";
    EXPECT_FALSE(Crypto::desCbcEncrypt("1234567", key, "x"));
    EXPECT_FALSE(Crypto::desCbcEncrypt(key, "123456789", "x"));
    EXPECT_FALSE(Crypto::desCbcDecrypt(key, key, ""));
    EXPECT_FALSE(Crypto::desCbcDecrypt(key, key, "1234567"));

    // The last byte of a block decrypted with the wrong key or a tampered
    // final block is almost never valid padding; this pair is known to fail.
    auto cipher = *Crypto::desCbcEncrypt(key, key, "ABCDEFGH");
    EXPECT_FALSE(Crypto::desCbcDecrypt("87654321", key, cipher));

    // Padding of 0 or of more than one block is refused, even though the block decrypts.
    for (char badPad : { '\x00', '\x09' }) {
        // The first of the two cipher blocks of 8 plain bytes decrypts to
        // exactly those bytes, so its last byte poses as the padding.
        const auto twoBlocks = *Crypto::desCbcEncrypt(key, key, std::string(7, 'a') + badPad);
        EXPECT_FALSE(Crypto::desCbcDecrypt(key, key, twoBlocks.substr(0, 8))) << int(badPad);
    }
}

TEST(CryptoBase64, EncodeIsStrictAndUnwrapped)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foobar", "Zm9vYmFy" },
        { std::string("\xfb\xff\xbf", 3), "+/+/" },
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Crypto::base64Encode(plain), encoded);
        EXPECT_EQ(Crypto::base64Decode(encoded), plain);
    }
    const std::string long200(200, '\x5a');
    const std::string encoded = Crypto::base64Encode(long200);
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(encoded.size(), 268u);
}

TEST(CryptoBase64, DecodeIsLenient)
{
    // Line breaks as a socket read delivers them, spaces for line breaks, missing padding.
    EXPECT_EQ(Crypto::base64Decode("Zm9v\r\nYmFy\r\n"), "foobar");
    EXPECT_EQ(Crypto::base64Decode("Zm9v YmFy"), "foobar");
    EXPECT_EQ(Crypto::base64Decode("Zm8"), "fo");
    EXPECT_EQ(Crypto::base64Decode("Zg"), "f");
    EXPECT_EQ(Crypto::base64Decode("Z"), "");
    EXPECT_EQ(Crypto::base64Decode("*Zm9v!\t"), "foo");

    const std::string binary = pattern1000();
    std::string wrapped = Crypto::base64Encode(binary);
    for (std::size_t at = 76; at < wrapped.size(); at += 78)
        wrapped.insert(at, "\r\n");
    EXPECT_EQ(Crypto::base64Decode(wrapped), binary);

    // A stray character anywhere, also inside a group of four, is skipped.
    const std::string text = Crypto::base64Encode("leniently decoded");
    for (std::size_t at = 0; at <= text.size(); ++at) {
        std::string stray = text;
        stray.insert(at, "*");
        EXPECT_EQ(Crypto::base64Decode(stray), "leniently decoded") << stray;
    }
}

TEST(CryptoBase64, StrictDecodeRefusesWhatTheLenientOneSkips)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { "", "" },
        { "Zg==", "f" },
        { "Zm8=", "fo" },
        { "Zm9vYmFy", "foobar" },
        { "+/+/", std::string("\xfb\xff\xbf", 3) },
        { "Zm9v\r\nYmFy", std::nullopt }, // a line break
        { "Zm9v YmFy", std::nullopt },
        { "Zm8", std::nullopt }, // padding missing
        { "Zg=", std::nullopt },
        { "Z===", std::nullopt }, // three "="
        { "Zg==Zm9v", std::nullopt }, // padding inside
        { "Zm9v-_8=", std::nullopt }, // the URL alphabet
        { "*Zm9", std::nullopt },
        { "这不是码", std::nullopt }, // twelve bytes, none of them in the alphabet
    };
    for (const auto& [text, decoded] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Crypto::base64DecodeStrict(text), decoded);
    }
    const std::string binary = pattern1000();
    EXPECT_EQ(Crypto::base64DecodeStrict(Crypto::base64Encode(binary)), binary);
}

TEST(CryptoRandom, UuidIsVersion4UpperCase)
{
    // xxxxxxxx-xxxx-4xxx-Yxxx-xxxxxxxxxxxx with Y one of 8, 9, A, B.
    const auto wellFormed = [](const std::string& uuid) {
        for (std::size_t i = 0; i < uuid.size(); ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash != (uuid[i] == '-') || (!dash && !std::isxdigit(static_cast<unsigned char>(uuid[i])))
                || std::islower(static_cast<unsigned char>(uuid[i])))
                return false;
        }
        return uuid[14] == '4' && std::string_view("89AB").find(uuid[19]) != std::string_view::npos;
    };
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = Crypto::uuidString();
        EXPECT_EQ(uuid.size(), 36u);
        EXPECT_TRUE(wellFormed(uuid)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(CryptoRandom, RandomBytes)
{
    EXPECT_EQ(Crypto::randomBytes(0), "");
    const std::string a = Crypto::randomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, Crypto::randomBytes(32));
}
