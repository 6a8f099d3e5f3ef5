#include "platform/security/RsaKey.h"

#include "platform/security/Crypto.h"

#include <gtest/gtest.h>

using platform::Crypto;
using platform::RsaKey;

namespace {

// Test-only key pair and outputs made with the openssl command line:
//   openssl genrsa -traditional 1024; openssl rsa -pubout; openssl rsa -RSAPublicKey_out
//   openssl pkeyutl -encrypt -pubin (PKCS#1 v1.5); openssl dgst -sha1 -sign
constexpr const char* fixturePrivate = R"(-----BEGIN RSA PRIVATE KEY-----
MIICXgIBAAKBgQC1puOUvYhxgYXeVSSHvfLdIKK0hCF5EsDUtVUI+Lb1j/DzJb9I
gEUfTAJ8MlUGc7cThZs8G2D4/jU1koFQsJvu1Hvy99OI2l5tnK2T0tbzQ/1/wh7Z
91Djjrf05ivJQUnPkAvK9M04nD2QknqatvqtlqMMC6j74/qC4ZtPmjLV+wIDAQAB
AoGBAKRWOWnlFj1p6kw8RvIvHDqFPe2F5Cp+lslYy3d0W0FJWbj/m0/iC6bGwzDM
8DMIGMamhswYEODySf0Pb8IqJMakX6/NhwzKdbl7JLX+jBpG1Cx78cMgUhYhMd6S
xsvEt1Eb/QJaKawOMjVTXNYgm+dpHHcxvNJMMLdS1aSqKtRBAkEA28BUmuHMqNwZ
aryCbi1QLo1S9QP5JRPNIDjyLYwvzKFOz+u0nJaMQ64qlh8MJmKLzxlnBl411cjn
0xiFJRKLEQJBANOdsh2rCxtdirUWp0h8CbZ/UOfh9ytryVzakL8uNnOZmUl5CBuy
G8Db2/30WyJRi40yVpMhZF/sskMj5bQSmEsCQQDbktX23F/u6d3LtQhupoBTw4p8
n7e2wI5aAAycTlMEmLlzMAWL4THN/p0221b8k8M28B7tUf1g3Bon53xCisDBAkBz
aMehQo1WKVfily44a91oOFtJe4UvmyNAjrruaSetOBHPbkCryiE0tzNtdvzU5KA1
K0ToDQgPAKnf0A4QfSutAkEAm+S31usDgfIl2VcMJBi7O/v0mteh085mUwdueGSK
gsKz2IjYgq9ouIHUpwV9Cl4uY2HyeazfYylSAflhHXFr6g==
-----END RSA PRIVATE KEY-----
)";

constexpr const char* fixtureSpkiBody = "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC1puOUvYhxgYXeVSSHvfLdIKK0"
                                        "hCF5EsDUtVUI+Lb1j/DzJb9IgEUfTAJ8MlUGc7cThZs8G2D4/jU1koFQsJvu1Hvy"
                                        "99OI2l5tnK2T0tbzQ/1/wh7Z91Djjrf05ivJQUnPkAvK9M04nD2QknqatvqtlqMM"
                                        "C6j74/qC4ZtPmjLV+wIDAQAB";

constexpr const char* fixturePkcs1Public = R"(-----BEGIN RSA PUBLIC KEY-----
MIGJAoGBALWm45S9iHGBhd5VJIe98t0gorSEIXkSwNS1VQj4tvWP8PMlv0iARR9M
AnwyVQZztxOFmzwbYPj+NTWSgVCwm+7Ue/L304jaXm2crZPS1vND/X/CHtn3UOOO
t/TmK8lBSc+QC8r0zTicPZCSepq2+q2WowwLqPvj+oLhm0+aMtX7AgMBAAE=
-----END RSA PUBLIC KEY-----
)";

constexpr const char* envelopeKey = "E2D7A4B0-9C3F-4E21-8A6B-1F0C2D3E4F50";
constexpr const char* cliCipher = "Lnpgnc7rC8JD3OwAl1E8e4qtALqwNLBiJIPiQEhkprjfzvj7vFX4rwvHcPjU9m2UMFfFaiuJSSK0G7kT/maWG/"
                                  "iZYafxEzHLL4wfGK2E+TTyaIGC8CBTis5xdjo35aIJt6PJIHS7PniZ7trmPO40fVV7u7FlMZa73lwmqwBrnTw=";
constexpr const char* signedText = R"(partner="2088"&out_trade_no="A1"&total_fee="1.00")";
constexpr const char* cliSignature = "eyMpLa4o52XXVmjdUkKlV8V1gSm4ivSCv7n8a20Fw6YezZn1jB18Zm/fMqHEXawgCVneyByTmnxNhxal/"
                                     "BW5QB2JsJDP4KMqdrtcT8eUmBN/4Zs88hQyCJnRNNnDuFmmYRGinQIUSLLbTLvm8WkNB+lJFaLOjyaIP3RYKeMZKF4=";

// A PEM block with the body in lines of the given length.
std::string pem(std::string_view label, std::string_view body, std::size_t lineLength)
{
    std::string out = "-----BEGIN " + std::string(label) + "-----\n";
    for (std::size_t at = 0; at < body.size(); at += lineLength)
        out += std::string(body.substr(at, lineLength)) + "\n";
    return out + "-----END " + std::string(label) + "-----\n";
}

}  // namespace

TEST(RsaKey, PublicKeyForms)
{
    const auto broken = [](std::string_view separator, std::size_t lineLength) {
        std::string s = fixtureSpkiBody;
        for (std::size_t at = lineLength; at < s.size(); at += lineLength + separator.size())
            s.insert(at, separator);
        return s;
    };
    const std::pair<const char*, std::string> forms[] = {
        { "pem 64", pem("PUBLIC KEY", fixtureSpkiBody, 64) },
        { "pem 76", pem("PUBLIC KEY", fixtureSpkiBody, 76) },
        { "pem one line", "-----BEGIN PUBLIC KEY-----" + std::string(fixtureSpkiBody) + "-----END PUBLIC KEY-----" },
        { "bare base64", fixtureSpkiBody },
        { "bare with CRLF", broken("\r\n", 76) },
        { "bare with spaces", broken(" ", 64) },
        { "pkcs1 pem", fixturePkcs1Public },
    };
    const auto privateKey = RsaKey::fromPrivateKey(fixturePrivate);
    ASSERT_TRUE(privateKey);
    for (const auto& [name, text] : forms) {
        SCOPED_TRACE(name);
        const auto key = RsaKey::fromPublicKey(text);
        ASSERT_TRUE(key);
        EXPECT_FALSE(key->hasPrivateKey());
        EXPECT_EQ(key->bits(), 1024);
        EXPECT_EQ(key->publicKeyPem(), privateKey->publicKeyPem());
    }
}

TEST(RsaKey, RejectsWhatIsNotAnRsaKey)
{
    const std::string body = fixtureSpkiBody;
    for (const std::string& text : { std::string(), std::string("not a key"), body.substr(0, body.size() - 8),
                                     body + "AAAA", std::string("-----BEGIN PUBLIC KEY"),
                                     // An EC key in SubjectPublicKeyInfo form.
                                     std::string("MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEc7sIEiNlpGhVBcFzjLAsHoY1N"
                                                 "AykZHBYqf5sjcoWWsLzv43uZuVUIcwnLjdQtEGHbfm1bmMPQ8KTwIx8mh3SQQ==") }) {
        EXPECT_FALSE(RsaKey::fromPublicKey(text)) << text;
    }
    EXPECT_FALSE(RsaKey::fromPrivateKey(fixtureSpkiBody));
    EXPECT_FALSE(RsaKey::generate(0));
}

TEST(RsaKey, DecryptsWhatTheCommandLineEncrypted)
{
    const auto key = RsaKey::fromPrivateKey(fixturePrivate);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->decrypt(Crypto::base64Decode(cliCipher)), envelopeKey);
}

TEST(RsaKey, EncryptDecryptRoundTrip)
{
    for (int bits : { 1024, 2048 }) {
        SCOPED_TRACE(bits);
        const auto pair = RsaKey::generate(bits);
        ASSERT_TRUE(pair);
        const auto publicKey = RsaKey::fromPublicKey(pair->publicKeyPem());
        ASSERT_TRUE(publicKey);
        EXPECT_FALSE(publicKey->decrypt("x"));

        const auto cipher = publicKey->encrypt(envelopeKey);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), static_cast<std::size_t>(bits / 8));
        EXPECT_NE(publicKey->encrypt(envelopeKey), cipher) << "PKCS#1 v1.5 encryption is randomised";

        const auto reread = RsaKey::fromPrivateKey(pair->privateKeyPem());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->decrypt(*cipher), envelopeKey);

        // The padding takes 11 bytes of the modulus.
        const std::size_t limit = static_cast<std::size_t>(bits / 8 - 11);
        EXPECT_TRUE(publicKey->encrypt(std::string(limit, 'a')));
        EXPECT_FALSE(publicKey->encrypt(std::string(limit + 1, 'a')));

        std::string tampered = *cipher;
        tampered[tampered.size() / 2] ^= 0x01;
        EXPECT_NE(reread->decrypt(tampered), envelopeKey);
    }
}

TEST(RsaKey, Sha1SignatureMatchesCommandLine)
{
    const auto privateKey = RsaKey::fromPrivateKey(fixturePrivate);
    ASSERT_TRUE(privateKey);
    const auto signature = privateKey->signSha1(signedText);
    ASSERT_TRUE(signature);
    EXPECT_EQ(Crypto::base64Encode(*signature), cliSignature);
}

TEST(RsaKey, Sha1SignatureVerification)
{
    const auto key = RsaKey::fromPublicKey(fixtureSpkiBody);
    ASSERT_TRUE(key);
    const std::string signature = Crypto::base64Decode(cliSignature);
    EXPECT_TRUE(key->verifySha1(signedText, signature));
    EXPECT_FALSE(key->verifySha1(R"(partner="2088"&out_trade_no="A2"&total_fee="1.00")", signature));
    std::string tampered = signature;
    tampered[5] ^= 0x40;
    EXPECT_FALSE(key->verifySha1(signedText, tampered));
    EXPECT_FALSE(key->verifySha1(signedText, ""));
    EXPECT_FALSE(key->signSha1(signedText)) << "a public key cannot sign";

    const auto other = RsaKey::generate(1024);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->verifySha1(signedText, signature));
}
