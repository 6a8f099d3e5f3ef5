// One enveloped sign-in: the form sealed (MD5-derived DES-CBC key, RSA-1024
// PKCS#1 v1.5 for the envelope key, Base64 and percent-encoding) and the
// server's answer opened (Base64, DES-CBC), against the same OpenSSL calls
// made bare with the key parsed and the cipher fetched once.

#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "logic/core/RequestEnvelope.h"
#include "platform/core/DeviceRoot.h"
#include "platform/security/Crypto.h"
#include "platform/security/RsaKey.h"
#include "platform/storage/UserDefaults.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

// Times one sealed request plus one opened answer, first through RSAEncryptRequest and
// RSADecryptResponse, then through direct OpenSSL calls. prepare fills shared with a fresh public
// key and a sealed sample answer, and must succeed before either benchmark runs, since both read
// shared. The bare side gets its cipher and key ready ahead of the loop, then repeats the digest,
// DES, RSA and encoding steps through small helpers. main ends by holding the two medians against
// a ratio of 1.2.
const std::string kForm = "loginname=zhangsan%40example.com&password=s3cret-Pass&deviceid=0f3c9a1e-77b2-4c1d-9e55-"
                          "3b8f2a6d4c10&devicetype=1&version=4.2.1&lang=zh-Hans&token=";
const std::string kEnvelopeKey = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

struct Shared {
    std::string pem;    // the server's public key
    std::string answer; // the server's sealed answer, Base64
};
Shared shared;

std::string sampleAnswer()
{
    std::string json = "{\"result\":\"1\",\"msg\":\"登录成功\",\"data\":{\"userid\":\"10086\",\"username\":\"张三\","
                       "\"token\":\"";
    json += std::string(64, 'a') + "\",\"enterprise\":{\"id\":\"42\",\"name\":\"演示企业\"},\"modules\":[";
    for (int i = 0; i < 12; ++i)
        json += std::string(i ? "," : "") + "{\"id\":\"" + std::to_string(i) + "\",\"name\":\"模块" + std::to_string(i)
                + "\",\"enabled\":\"1\"}";
    return json + "]}}";
}

bool prepare()
{
    const std::optional<platform::RsaKey> key = platform::RsaKey::generate(1024);
    if (!key)
        return false;
    shared.pem = key->publicKeyPem();
    // The server hands out the bare Base64 of the key.
    std::string base64;
    std::size_t start = 0;
    while (start < shared.pem.size()) {
        // On a last line without a newline find returns npos, which min cuts down to the text's
        // size; start then lands past the end and the loop stops.
        const std::size_t end = std::min(shared.pem.find('\n', start), shared.pem.size());
        const std::string line = shared.pem.substr(start, end - start);
        if (line.rfind("-----", 0) != 0)
            base64 += line;
        start = end + 1;
    }
    platform::UserDefaults::standard().setObjectForKey(base64, "rsakey");
    // The same eight characters serve as key and as initialisation vector; desCbc below does
    // likewise by passing its key twice.
    const std::string desKey = platform::Crypto::md5(kEnvelopeKey).substr(0, 8);
    const std::optional<std::string> sealed = platform::Crypto::desCbcEncrypt(desKey, desKey, sampleAnswer());
    if (!sealed)
        return false;
    shared.answer = platform::Crypto::base64Encode(*sealed);
    return true;
}

void BM_EnvelopeSignIn(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string request = RSAEncryptRequest(kForm, kEnvelopeKey);
        const std::optional<std::string> answer = RSADecryptResponse(shared.answer, kEnvelopeKey);
        bytes = request.size() + (answer ? answer->size() : 0);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EnvelopeSignIn)->Unit(benchmark::kMicrosecond);

std::string percentEncoded(const unsigned char* data, std::size_t size)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three characters is the worst case for one byte, so the appends never reallocate.
    out.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        // Of the Base64 characters only +, / and = fail this test. The + is 0x2B, so its high half
        // picks 2 and its low half B, giving %2B.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string base64Url(const unsigned char* data, int size)
{
    // Base64 turns each started group of 3 bytes into 4 characters: a 128-byte RSA result gives 4
    // * 43 = 172, and the extra one holds the zero byte that EVP_EncodeBlock appends but leaves
    // out of its return value.
    std::string text(static_cast<std::size_t>(4 * ((size + 2) / 3)) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, size);
    return percentEncoded(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::size_t>(length));
}

std::string desCbc(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* input, int size,
                   bool encrypt)
{
    // Padding adds 1 to 8 bytes on encryption, so 16 bytes of input become 24; the resize at the
    // end cuts the text to what was really written.
    std::string out(static_cast<std::size_t>(size) + 8, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int updated = 0;
    int finished = 0;
    EVP_CipherInit_ex2(context, cipher, key, key, encrypt ? 1 : 0, nullptr);
    EVP_CipherUpdate(context, bytes, &updated, input, size);
    EVP_CipherFinal_ex(context, bytes + updated, &finished);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<std::size_t>(updated + finished));
    return out;
}

void BM_BareOpenSslSignIn(benchmark::State& state)
{
    OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
    // Single DES belongs to the legacy provider in OpenSSL 3. Loading it into a library context of
    // its own leaves the default context, which the MD5 and RSA calls use, as it was.
    OSSL_PROVIDER_load(library, "legacy");
    OSSL_PROVIDER_load(library, "default");
    EVP_CIPHER* des = EVP_CIPHER_fetch(library, "DES-CBC", nullptr);
    BIO* pemText = BIO_new_mem_buf(shared.pem.data(), static_cast<int>(shared.pem.size()));
    EVP_PKEY* rsa = PEM_read_bio_PUBKEY(pemText, nullptr, nullptr, nullptr);
    BIO_free(pemText);
    if (!des || !rsa) {
        state.SkipWithError("no DES-CBC or no key");
        return;
    }
    const auto* envelopeKey = reinterpret_cast<const unsigned char*>(kEnvelopeKey.data());
    std::size_t bytes = 0;
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestSize = 0;
        EVP_Digest(envelopeKey, kEnvelopeKey.size(), digest, &digestSize, EVP_md5(), nullptr);
        const std::string sealed = desCbc(des, digest, reinterpret_cast<const unsigned char*>(kForm.data()),
                                          static_cast<int>(kForm.size()), true);
        const std::string body = base64Url(reinterpret_cast<const unsigned char*>(sealed.data()),
                                           static_cast<int>(sealed.size()));
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(rsa, nullptr);
        unsigned char cipher[512];
        // Goes in as the buffer's capacity and comes back as the length written, 128 for a
        // 1024-bit key.
        std::size_t cipherSize = sizeof cipher;
        EVP_PKEY_encrypt_init(context);
        // The padding can only be set once the encrypt operation is initialised. PKCS#1 v1.5 takes
        // at least 11 of the 128 bytes, leaving 117, and the envelope key needs 36.
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
        EVP_PKEY_encrypt(context, cipher, &cipherSize, envelopeKey, kEnvelopeKey.size());
        EVP_PKEY_CTX_free(context);
        const std::string request = "rkey=" + base64Url(cipher, static_cast<int>(cipherSize)) + "&body=" + body;

        std::string decoded(shared.answer.size() / 4 * 3 + 3, '\0');
        // The result is 3 bytes for every 4 characters: 24 characters ending in == give 18, and
        // the loop below brings that to 16, a whole number of DES blocks as decryption requires.
        int decodedSize = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                          reinterpret_cast<const unsigned char*>(shared.answer.data()),
                                          static_cast<int>(shared.answer.size()));
        // EVP_DecodeBlock counts the padding bytes as data; drop them.
        for (std::size_t i = shared.answer.size(); i > 0 && shared.answer[i - 1] == '='; --i)
            --decodedSize;
        const std::string answer = desCbc(des, digest, reinterpret_cast<const unsigned char*>(decoded.data()),
                                          decodedSize, false);
        bytes = request.size() + answer.size();
        benchmark::DoNotOptimize(bytes);
    }
    // The size from the last pass, not a sum. It can shift a little between passes, because the
    // random RSA padding changes how many characters need escaping.
    state.counters["bytes"] = static_cast<double>(bytes);
    EVP_PKEY_free(rsa);
    // The fetched cipher is released before the library context it came from.
    EVP_CIPHER_free(des);
    OSSL_LIB_CTX_free(library);
}
BENCHMARK(BM_BareOpenSslSignIn)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("envelope");
    if (!device.ready() || !prepare()) {
        bench::complain("envelope_bench: no device root or no key\n");
        return 1;
    }
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Google Benchmark adds _median to the name when it sums up repeated runs, so renaming either
    // function means changing its name here too.
    const int code
        = bench::checkTargets("envelope_bench", reporter,
                              { { "BM_EnvelopeSignIn_median", "BM_BareOpenSslSignIn_median", 1.2 } });
    benchmark::Shutdown();
    return code;
}
