/*
 * Exercises the envelope that wraps request form text and the decryption of the matching answer.
 * Envelope tests store a base64 public key in the user defaults, call RSAEncryptRequest, and then
 * open the result with the loopback server's private key, so both directions are checked against a
 * second implementation. The call also leaves a PEM copy of the key in the documents folder, which
 * two tests read back. The stored key and that file are shared state, so a test that depends on
 * the key stores its own before encrypting. The remaining tests check the steps underneath: key
 * text, DES, percent encoding, the RSA result codes, and what may be logged.
 */
#include "logic/core/RequestEnvelope.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/ravo_log.h"
#include "logic/core/RSADataPublicEncrypt.h"
#include "logic/core/Settings.h"
#include "platform/core/Files.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/Envelope.h"
#include "tests/server/RsaKeyPair.h"
#include "tests/support/TestSupport.h"

namespace {

// --- The server's side: the loopback server's envelope. ---

const testserver::RsaKeyPair& serverKey(int bits)
{
    // Both pairs are built on the first call and kept for the life of the process, so the cost of
    // making an RSA key is paid once. A size other than 1024 gets the 2048-bit pair.
    static const testserver::RsaKeyPair k1024(1024);
    static const testserver::RsaKeyPair k2048(2048);
    return bits == 1024 ? k1024 : k2048;
}

// --- The tests. ---

void storePublicKey(const std::string& text)
{
    // This is the entry getPublicKey reads, so it has to be filled before RSAEncryptRequest is
    // called.
    platform::UserDefaults::standard().setObjectForKey(text, "rsakey");
}

std::string keyFile()
{
    // A file that cannot be read gives empty text, which makes the comparison in the test fail
    // instead of ending the program.
    return platform::Files::read(getDocumentDir() + "/Token-RSAPublicKey").value_or("");
}

// 8-4-4-4-12 upper-case hex digits, version 4, variant 10xx.
bool isUpperCaseUuid4(const std::string& key)
{
    // In the pattern h stands for an upper-case hex digit and v for the variant digit. Other
    // characters, the dashes and the version 4 among them, must match themselves.
    const std::string shape = "hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh";
    // Equal lengths are needed before the loop, which indexes both strings with the same i.
    if (key.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const bool hex = (key[i] >= '0' && key[i] <= '9') || (key[i] >= 'A' && key[i] <= 'F');
        // The variant bits 10xx leave the values 1000 to 1011, which are the digits 8, 9, A and B.
        const bool ok = shape[i] == 'h' ? hex : shape[i] == 'v' ? std::string("89AB").find(key[i]) != std::string::npos
                                                                 : key[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

TEST(RequestEnvelope, KeysAreFreshUpperCaseUuids)
{
    // Shows first that the helper can refuse a key: this one has the right shape but lower-case
    // letters.
    EXPECT_FALSE(isUpperCaseUuid4("9c0ffee0-0000-4000-8000-000000000001"));
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string key = GetEncryptKey();
        ASSERT_TRUE(isUpperCaseUuid4(key)) << key;
        seen.insert(key);
    }
    // A set drops duplicates, so 1000 entries mean that no key came up twice.
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(generateUuidString().size(), 36u);
}

TEST(RequestEnvelope, DesLengthsAndRoundTrip)
{
    const unsigned char key[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // Padding adds at least one byte, so a plain text that already fills its blocks grows by a
    // whole block of 8: 0 becomes 8, 8 becomes 16, and 1000, which is 125 blocks, becomes 1008.
    for (const auto& [plainSize, cipherSize] : { std::pair<std::size_t, std::size_t>{ 0, 8 }, { 8, 16 }, { 1000, 1008 } }) {
        const std::string plain(plainSize, 'p');
        std::string cipher;
        std::size_t length = 0;
        // The second argument differs between the two calls, 99 here and 0 below, and the round
        // trip has to hold all the same.
        DESEncryptWithKey(key, 99, plain, cipher, length);
        EXPECT_EQ(length, cipherSize);
        EXPECT_EQ(cipher.size(), cipherSize);
        // Filled beforehand so that the empty plain text proves something: the decryption must
        // replace this text with an empty one.
        std::string back = "untouched";
        DESDecryptWithKey(key, 0, cipher, back);
        EXPECT_EQ(back, plain);
    }
    std::string failed = "untouched";
    // The input is 17 bytes, two blocks and one byte over, so it cannot be decrypted. The caller's
    // string must then keep its old content.
    DESDecryptWithKey(key, 8, "not a whole block", failed);
    EXPECT_EQ(failed, "untouched");
}

TEST(RequestEnvelope, PercentEncodingKeepsOnlyLettersAndDigits)
{
    // Stricter than the usual URL rules: the marks - . _ ~ are escaped too, a space becomes %20
    // and not a plus sign, and the three UTF-8 bytes of the Chinese character are escaped one by
    // one.
    EXPECT_EQ(urlEncodedString("aZ09+/=-._~ 中"), "aZ09%2B%2F%3D%2D%2E%5F%7E%20%E4%B8%AD");
    // The bytes FB FF are +/8= in base64, so one short input covers the three base64 characters
    // that need escaping.
    EXPECT_EQ(Base64UrlEncode(std::string("\xfb\xff", 2)), "%2B%2F8%3D");
}

// The parameter is the RSA key size in bits. It must be a size serverKey knows, because the
// expected length of rkey is worked out from it.
class EnvelopeWithKey : public ::testing::TestWithParam<unsigned> {};

TEST_P(EnvelopeWithKey, ServerRecoversTheExactFormText)
{
    const testserver::RsaKeyPair& server = serverKey(int(GetParam()));
    storePublicKey(server.publicKeyBase64());
    // The value holds form separators, base64 marks, a space and Chinese text that a wrong escape
    // would damage. The 300 extra letters make it longer than one RSA block, 128 or 256 bytes, so
    // RSA alone could not carry it.
    const std::string form = "imei=DEV-1&token=T0KEN+/=&user=张三&pass=p@ss word&x=" + std::string(300, 'z');
    const std::string envelopeKey = GetEncryptKey();
    const std::string envelope = RSAEncryptRequest(form, envelopeKey);

    EXPECT_EQ(envelope.rfind("rkey=", 0), 0u);
    // The offsets below come from these markers: "rkey=" is 5 characters long and "&body=" is 6.
    const std::size_t body = envelope.find("&body=");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(envelope.find("&body=", body + 1), std::string::npos);
    // Joins the two values without their field names. With nothing but letters, digits and percent
    // signs in them, a form parser cannot split a value or turn a plus sign into a space.
    const std::string fields = envelope.substr(5, body - 5) + envelope.substr(body + 6);
    EXPECT_EQ(fields.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%"),
              std::string::npos);
    const auto rkey = testserver::base64Decode(testserver::percentDecode(envelope.substr(5, body - 5), false));
    ASSERT_TRUE(rkey);
    // An RSA result is as long as the modulus: 1024 bits give 128 bytes and 2048 bits give 256.
    EXPECT_EQ(rkey->size(), GetParam() / 8);

    const testserver::EnvelopeResult opened = testserver::openEnvelope(server, testserver::parseForm(envelope));
    ASSERT_TRUE(opened.opened) << opened.error;
    EXPECT_EQ(opened.opened->sessionKey, envelopeKey);
    EXPECT_EQ(opened.opened->formText, form);
}

TEST_P(EnvelopeWithKey, AnswerDecryptsUnderTheSameKey)
{
    const std::string envelopeKey = GetEncryptKey();
    const std::string answer = "{\"code\":0,\"msg\":\"成功\"}";
    // The length 6 is given because the text ends in two NULs, and a plain C string would stop at
    // the first. All six trailing bytes must be gone after decryption.
    const std::string wire = testserver::sealReply(envelopeKey, answer + std::string(" \r\n\t\0\0", 6));
    EXPECT_EQ(RSADecryptResponse(wire, envelopeKey), answer);
    EXPECT_EQ(RSADecryptResponse(wire + "\r\n", envelopeKey), answer);
}

// Runs both parameterized tests once per size. The answer test does not read the parameter, since
// no RSA step is involved in an answer.
INSTANTIATE_TEST_SUITE_P(KeySizes, EnvelopeWithKey, ::testing::Values(1024u, 2048u));

TEST(RequestEnvelope, AnswerUnderAnotherKeyOrNotUtf8)
{
    const std::string envelopeKey = GetEncryptKey();
    const std::string wire = testserver::sealReply(envelopeKey, "{\"code\":0}");
    // What a wrong key yields depends on the random keys: the padding may be refused, or may look
    // valid by chance and leave garbage. So no value, empty text and other text are all accepted,
    // and only the real answer is a failure.
    for (int i = 0; i < 20; ++i) {
        const std::optional<std::string> wrong = RSADecryptResponse(wire, GetEncryptKey());
        EXPECT_TRUE(!wrong || wrong->empty() || *wrong != "{\"code\":0}");
    }
    // Input without usable base64 gives an empty text, which callers can tell from the nullopt
    // that stands for bytes that are not UTF-8.
    EXPECT_EQ(RSADecryptResponse("", envelopeKey), "");
    EXPECT_EQ(RSADecryptResponse("%%%%", envelopeKey), "");
    const std::string invalid = testserver::sealReply(envelopeKey, "ok \xff\xfe text");
    EXPECT_EQ(RSADecryptResponse(invalid, envelopeKey), std::nullopt);
    // The text is cut at the first NUL, so the invalid byte FF behind it does not turn the answer
    // into nullopt. The 11 bytes are head, the NUL, FF and the five of " tail".
    const std::string cutAtNul = testserver::sealReply(envelopeKey, std::string("head\0\xff tail", 11));
    EXPECT_EQ(RSADecryptResponse(cutAtNul, envelopeKey), "head");
}

TEST(RequestEnvelope, KeyFileIsThePemOfTheStoredKey)
{
    const testserver::RsaKeyPair& server = serverKey(2048);
    const std::string& publicBase64 = server.publicKeyBase64();
    std::string broken;
    for (std::size_t i = 0; i < publicBase64.size(); i += 50)
        broken += publicBase64.substr(i, 50) + (i % 100 ? "\r\n" : "\n");

    storePublicKey(broken);
    // Called for its side effect of writing the key file; the envelope itself is not needed here.
    RSAEncryptRequest("a=1", GetEncryptKey());
    const std::string fromBroken = keyFile();
    storePublicKey(publicBase64);
    RSAEncryptRequest("a=1", GetEncryptKey());
    const std::string fromPlain = keyFile();
    EXPECT_EQ(fromBroken, fromPlain);
    EXPECT_EQ(fromPlain, RSADataPublicEncrypt::formatPublicKey(publicBase64));

    std::istringstream lines(fromPlain);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), "-----BEGIN PUBLIC KEY-----");
    EXPECT_EQ(all.back(), "-----END PUBLIC KEY-----");
    for (std::size_t i = 1; i + 2 < all.size(); ++i)
        EXPECT_EQ(all[i].size(), 76u) << i;
    EXPECT_LE(all[all.size() - 2].size(), 76u);
    // getline drops the line ends, so the closing newline has to be checked on the raw text.
    EXPECT_EQ(fromPlain.back(), '\n');

    // The BIO reads straight from the string's memory without copying it, so fromPlain must stay
    // alive and unchanged until the BIO is freed.
    BIO* bio = BIO_new_mem_buf(fromPlain.data(), static_cast<int>(fromPlain.size()));
    EVP_PKEY* parsed = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(parsed, nullptr);
    // Starting from a null pointer makes i2d_PUBKEY allocate the buffer, which then has to be
    // released with OPENSSL_free.
    unsigned char* der = nullptr;
    const int derLength = i2d_PUBKEY(parsed, &der);
    EVP_PKEY_free(parsed);
    ASSERT_GT(derLength, 0);
    // Encoding the parsed key again must give the stored text, which proves the file holds this
    // very key and not just some readable one.
    EXPECT_EQ(testserver::base64Encode({ reinterpret_cast<const char*>(der), std::size_t(derLength) }), publicBase64);
    OPENSSL_free(der);
}

// The key file is left alone while it holds what was written, and written
// again whenever it does not.
TEST(RequestEnvelope, KeyFileIsWrittenAgainWhenRemovedChangedOrTheKeyChanges)
{
    const std::string path = getDocumentDir() + "/Token-RSAPublicKey";
    const std::string& first = serverKey(1024).publicKeyBase64();
    storePublicKey(first);
    RSAEncryptRequest("a=1", GetEncryptKey());
    ASSERT_EQ(keyFile(), RSADataPublicEncrypt::formatPublicKey(first));

    ASSERT_TRUE(std::filesystem::remove(path));
    RSAEncryptRequest("a=1", GetEncryptKey());
    EXPECT_EQ(keyFile(), RSADataPublicEncrypt::formatPublicKey(first));

    // The temporary stream is closed at the end of the statement, so the bad text is on disk
    // before the next call looks at the file.
    std::ofstream(path, std::ios::trunc) << "not a key";
    RSAEncryptRequest("a=1", GetEncryptKey());
    EXPECT_EQ(keyFile(), RSADataPublicEncrypt::formatPublicKey(first));

    // Replaced by another file moved over it, of the same size.
    std::ofstream(path + ".other") << std::string(keyFile().size(), 'x');
    // With the length unchanged, a check of the file size alone would not notice the replacement.
    std::filesystem::rename(path + ".other", path);
    RSAEncryptRequest("a=1", GetEncryptKey());
    EXPECT_EQ(keyFile(), RSADataPublicEncrypt::formatPublicKey(first));

    const std::string& second = serverKey(2048).publicKeyBase64();
    // Here the file is intact but belongs to the earlier key, so it must follow the stored key as
    // well.
    storePublicKey(second);
    RSAEncryptRequest("a=1", GetEncryptKey());
    EXPECT_EQ(keyFile(), RSADataPublicEncrypt::formatPublicKey(second));
}

TEST(RequestEnvelope, RsaStepResultCodes)
{
    const testserver::RsaKeyPair& server = serverKey(1024);
    const test::TempDir dir;
    unsigned char out[512];
    // An in-out value: the caller passes the room in the array and gets back the number of bytes
    // written.
    std::size_t length = sizeof out;

    testing::internal::CaptureStderr();
    EXPECT_EQ(rsa_encrypt("uuid", dir.file("missing.pem"), out, length), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("key file not exits!"), std::string::npos);

    // The PEM frame is in order but its body is no public key, so the file opens and the reading
    // of the key fails.
    std::ofstream(dir.file("garbage.pem")) << "-----BEGIN PUBLIC KEY-----\nbm90IGEga2V5\n-----END PUBLIC KEY-----\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(rsa_encrypt("uuid", dir.file("garbage.pem"), out, length), -2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("read key error!"), std::string::npos);

    std::ofstream(dir.file("good.pem")) << server.publicKeyPem();
    testing::internal::CaptureStdout();
    // A 1024-bit key has blocks of 128 bytes, too few for 200. The code is the same -2 as for an
    // unreadable key, but this message goes to standard output.
    EXPECT_EQ(rsa_encrypt(std::string(200, 'x'), dir.file("good.pem"), out, length), -2);  // too long for the key
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Encript failed:"), std::string::npos);

    // Less than the 128 bytes the result needs, so the call must refuse with -3.
    length = 16;
    testing::internal::CaptureStderr();
    EXPECT_EQ(rsa_encrypt("uuid", dir.file("good.pem"), out, length), -3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the out array is too small"), std::string::npos);

    // The full size has to be set again, because the step before lowered it to 16.
    length = sizeof out;
    // Success is 1, not 0. The input counts up to its first NUL, so the server gets back just the
    // four letters before it.
    EXPECT_EQ(rsa_encrypt(std::string("uuid\0ignored", 12), dir.file("good.pem"), out, length), 1);
    EXPECT_EQ(length, 128u);
    EXPECT_EQ(server.decrypt(std::string_view(reinterpret_cast<char*>(out), length)), "uuid");
}

TEST(RequestEnvelope, WithoutAUsableKeyTheBodyStillTravels)
{
    // Neither stored text gives a usable RSA key. The rkey value then stays empty while the body
    // is still encrypted under the envelope key.
    for (const char* stored : { "", "bm90IGEga2V5" }) {
        storePublicKey(stored);
        const std::string envelopeKey = GetEncryptKey();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::string envelope = RSAEncryptRequest("a=1", envelopeKey);
        const std::string out = testing::internal::GetCapturedStdout();
        // The text is not needed, but the capture has to be ended before the next round starts
        // another one.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(envelope.rfind("rkey=&body=", 0), 0u) << stored;
        EXPECT_NE(out.find("RSA_ENCRYPT FAILED!"), std::string::npos);
        // The body begins after "rkey=&body=", which is 5 + 6 = 11 characters.
        EXPECT_EQ(testserver::openReply(envelopeKey, testserver::percentDecode(envelope.substr(11), false)), "a=1");
    }
}

TEST(RequestEnvelope, NothingLoggedCarriesTheKeyTokenOrForm)
{
    ASSERT_EQ(ravo_log_init(getDocumentDir().c_str()), 0);
    const std::string token = "TOKEN-4f1c9e";
    const std::string form = "imei=DEV&token=" + token + "&pass=hunter2";
    std::vector<std::string> keys;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A good key, none and an unusable one, so that both the successful and the failing RSA path
    // get the chance to log something.
    for (const std::string& stored : { serverKey(1024).publicKeyBase64(), std::string(), std::string("bm90IGEga2V5") }) {
        storePublicKey(stored);
        keys.push_back(GetEncryptKey());
        const std::string envelope = RSAEncryptRequest(form, keys.back());
        // Three decryptions: a proper answer, then the envelope, which is not an answer at all,
        // under its own key and under a foreign one.
        RSADecryptResponse(testserver::sealReply(keys.back(), form), keys.back());
        RSADecryptResponse(envelope, keys.back());
        RSADecryptResponse(envelope, GetEncryptKey());
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string log = test::logFileText(getDocumentDir());
    ravo_log_shutdown();

    EXPECT_NE(out.find("RSA_ENCRYPT FAILED!"), std::string::npos);  // output was captured
    std::vector<std::string> secrets = keys;
    secrets.push_back(token);
    secrets.push_back("hunter2");
    for (const std::string& secret : secrets) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
