/*
 * Checks the encrypted request envelope, first as plain functions and then through a running
 * server. A session key encrypts the form with DES-CBC and is itself encrypted with the server's
 * RSA public key; both travel as the rkey and body fields. The server opens the envelope before
 * routing, hands the route the decoded form and can seal the answer with the same session key. The
 * first tests pin key derivation, padding and key formats, on which the end-to-end tests rely. The
 * fixture counts handler calls, which shows whether a request got as far as its route.
 */
#include "tests/server/Envelope.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "tests/server/HttpServer.h"
#include "tests/server/RsaKeyPair.h"
#include "tests/server/test/CurlSession.h"

namespace testserver {
namespace {

using client::fetch;
using client::FetchOptions;

// Made with the openssl command line tool: MD5 of the key text, first 8
// bytes as key and IV, DES-CBC.
constexpr const char* kKnownKey = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Two lower-case digits per byte, high half first. The cast matters because a plain char may be
// negative and would then index before the table.
std::string hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

TEST(EnvelopeTest, DerivationAndCipherMatchKnownAnswers) {
  EXPECT_EQ(hex(deriveDesKey(kKnownKey)), "6935ff676a6a7a6f");
  // Fixed answers catch a mistake made alike in encryption and decryption, which a round trip
  // would hide. The plain text fills one block exactly, so a padding block follows: 16 bytes, or
  // 24 Base64 characters.
  EXPECT_EQ(base64Encode(desCbcEncrypt(deriveDesKey(kKnownKey), "a=1&b=2&")),
            "OWxNTOkjzO5CcSrgGeko1w==");
  EXPECT_EQ(openReply(kKnownKey, "/ivmZIjUJzqMb/oqppaLjQ=="), "{\"code\":0}");
  EXPECT_EQ(sealReply(kKnownKey, "{\"code\":0}"), "/ivmZIjUJzqMb/oqppaLjQ==");
}

TEST(EnvelopeTest, CipherLengthIsPaddedToTheNextBlock) {
  const std::string key = deriveDesKey(kKnownKey);
  // Padding is always added, so a text that ends on a block boundary grows by a whole block: 7
  // bytes become 8, but 8 become 16.
  for (const auto& [plain, cipher] : {std::pair<size_t, size_t>{0, 8}, {7, 8}, {8, 16}, {1000, 1008}}) {
    const std::string text(plain, 'q');
    const std::string encrypted = desCbcEncrypt(key, text);
    EXPECT_EQ(encrypted.size(), cipher) << plain;
    EXPECT_EQ(desCbcDecrypt(key, encrypted), text);
  }
  // A wrong key usually breaks the padding, but by chance it can leave valid padding after
  // garbage. The check therefore asks only that the text does not come back, not that decryption
  // fails.
  EXPECT_FALSE(desCbcDecrypt(deriveDesKey(newSessionKey()), desCbcEncrypt(key, "secret text")) ==
               std::optional<std::string>("secret text"));
  // Seven bytes are no whole block and cannot be a ciphertext.
  EXPECT_FALSE(desCbcDecrypt(key, "1234567").has_value());
}

TEST(EnvelopeTest, SessionKeysAreFreshUpperCaseUuids) {
  const std::string a = newSessionKey();
  const std::string b = newSessionKey();
  EXPECT_TRUE(isSessionKey(a)) << a;
  EXPECT_NE(a, b);
  // In turn: lower-case digits, one digit too few, a letter where the first hyphen belongs, and
  // nothing at all.
  for (const char* bad : {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950",
                          "0F8FAD5BXD9CB-469F-A165-70867728950E", ""}) {
    EXPECT_FALSE(isSessionKey(bad)) << bad;
  }
}

TEST(EnvelopeTest, PublicKeyIsBase64SubjectPublicKeyInfo) {
  for (const int bits : {1024, 2048}) {
    RsaKeyPair pair(bits);
    const auto der = base64Decode(pair.publicKeyBase64());
    ASSERT_TRUE(der.has_value());
    // d2i_PUBKEY moves the pointer it is given past the parsed bytes, so it gets a separate
    // variable. The key it returns belongs to the test, which frees it below.
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size()));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_bits(key), bits);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
    EVP_PKEY_free(key);

    const auto cipher = RsaKeyPair::encryptFor(pair.publicKeyBase64(), kKnownKey);
    ASSERT_TRUE(cipher.has_value());
    // An RSA ciphertext is as long as the modulus: 128 bytes for 1024 bits, 256 for 2048.
    EXPECT_EQ(cipher->size(), static_cast<size_t>(bits / 8));
    EXPECT_EQ(pair.decrypt(*cipher), kKnownKey);
  }
  // Well-formed Base64, but nine bytes are far too few for an RSA key, so the refusal has to come
  // from reading the key.
  EXPECT_FALSE(RsaKeyPair::encryptFor("bm90IGEga2V5", "x").has_value());
}

// A server with two routes: the POST route asks for its answer to be sealed, the GET route does
// not. Both count their calls.
class EnvelopeServerTest : public ::testing::Test {
 protected:
  EnvelopeServerTest() {
    server_.route("POST", "/account/verify_credentials.json", [this](const Request&) {
      ++handled_;
      return Response::json("{\"code\":0,\"token\":\"abc\"}").inEnvelope();
    });
    server_.route("GET", "/contacts/detail.json", [this](const Request&) {
      ++handled_;
      return Response::json("{\"code\":0}");
    });
  }

  // The base URL already ends in a slash, so paths are passed without a leading one.
  std::string url(const std::string& path) const { return server_.baseUrl() + path; }

  HttpServer server_;
  // Atomic because the handlers run on a server thread while the test thread waits in fetch.
  std::atomic<int> handled_{0};
};

TEST_F(EnvelopeServerTest, PostedEnvelopeReachesTheRouteAsItsFormAndTheAnswerIsSealed) {
  const std::string sessionKey = newSessionKey();
  // As the client builds it: values percent-encoded, trailing ampersand.
  const std::string form = "account=%E5%BC%A0%E4%B8%89&orgname=corp&password=p%40ss%20w0rd%2B&";
  const auto sealed = sealEnvelope(server_.publicKeyBase64(), sessionKey, form);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sealed->rfind("rkey=", 0), 0u);

  const auto options = FetchOptions::send(
      "POST", *sealed, {"Content-Security: 1", "Content-Type: application/x-www-form-urlencoded"});
  const auto reply = fetch(url("account/verify_credentials.json"), options);
  ASSERT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 200);
  // Base64 has no brace, so finding none shows that the JSON did not go out in the clear.
  EXPECT_EQ(reply.body.find('{'), std::string::npos);
  EXPECT_EQ(openReply(sessionKey, reply.body), "{\"code\":0,\"token\":\"abc\"}");

  const auto request = server_.lastRequest();
  ASSERT_TRUE(request.has_value());
  ASSERT_TRUE(request->envelope.has_value()) << request->envelopeError;
  EXPECT_EQ(request->envelope->sessionKey, sessionKey);
  // The record keeps three stages: body as it was sent, formText as decrypted but still
  // percent-encoded, and form as decoded pairs. The password, for example, goes from
  // p%40ss%20w0rd%2B to "p@ss w0rd+".
  EXPECT_EQ(request->envelope->formText, form);
  const Pairs expected{{"account", "\xe5\xbc\xa0\xe4\xb8\x89"}, {"orgname", "corp"}, {"password", "p@ss w0rd+"}};
  EXPECT_EQ(request->form, expected);
  EXPECT_EQ(request->body, *sealed);
  EXPECT_EQ(handled_, 1);
}

TEST_F(EnvelopeServerTest, EnvelopeInTheQueryOfAGet) {
  const std::string sessionKey = newSessionKey();
  const auto sealed = sealEnvelope(server_.publicKeyBase64(), sessionKey, "user_id=42&token=t&");
  ASSERT_TRUE(sealed.has_value());
  FetchOptions options;
  options.headers = {"Content-Security: 1"};
  // A GET has no body, so the envelope's fields travel as the query string; the Content-Security
  // header marks them just the same.
  const auto reply = fetch(url("contacts/detail.json?" + *sealed), options);
  EXPECT_EQ(reply.status, 200);
  const auto request = server_.lastRequest();
  ASSERT_TRUE(request.has_value());
  const Pairs expected{{"user_id", "42"}, {"token", "t"}};
  EXPECT_EQ(request->form, expected);
  // The route did not ask for a sealed answer.
  EXPECT_EQ(reply.body, "{\"code\":0}");
}

TEST_F(EnvelopeServerTest, EnvelopesThatCannotBeOpenedNeverReachTheRoute) {
  RsaKeyPair stranger;
  const std::string form = "a=1&";
  struct Case {
    const char* name;
    std::string body;
  };
  // Each case fails at a different step: decrypting rkey, checking the session key's form,
  // decoding the body, decrypting it, and finding rkey at all. The lower-case key is sealed
  // correctly with the server's own public key, so its spelling is the only thing wrong.
  const Case cases[] = {
      {"foreign key", *sealEnvelope(stranger.publicKeyBase64(), newSessionKey(), form)},
      {"lower-case session key",
       *sealEnvelope(server_.publicKeyBase64(), "0f8fad5b-d9cb-469f-a165-70867728950e", form)},
      {"body not Base64", "rkey=" + percentEncode(base64Encode(*RsaKeyPair::encryptFor(
                                         server_.publicKeyBase64(), kKnownKey))) +
                              "&body=%25%25"},
      {"body under another key",
       "rkey=" +
           percentEncode(base64Encode(*RsaKeyPair::encryptFor(server_.publicKeyBase64(), kKnownKey))) +
           "&body=" + percentEncode(base64Encode(desCbcEncrypt(deriveDesKey(newSessionKey()), form)))},
      {"no rkey", "body=AAAAAAAAAAA%3D"},
  };
  for (const auto& c : cases) {
    const auto reply = fetch(url("account/verify_credentials.json"),
                             FetchOptions::send("POST", c.body, {"Content-Security: 1"}));
    EXPECT_EQ(reply.status, 400) << c.name;
    // A refused request is still recorded, with the reason in envelopeError and an empty form, so
    // the undecoded fields cannot be taken for the client's values.
    const auto request = server_.lastRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_FALSE(request->envelope.has_value()) << c.name;
    EXPECT_FALSE(request->envelopeError.empty()) << c.name;
    EXPECT_TRUE(request->form.empty()) << c.name;
  }
  EXPECT_EQ(handled_, 0);

  // Replaces the default 400 for envelopes that fail to open. The route is still passed over, and
  // this answer goes out unsealed with its own status, 200.
  server_.setBadEnvelopeResponse(Response::json("{\"code\":-1}"));
  const auto reply = fetch(url("account/verify_credentials.json"),
                           FetchOptions::send("POST", cases[0].body, {"Content-Security: 1"}));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "{\"code\":-1}");
}

TEST(EnvelopeServer2048Test, LargerKeyWorksEndToEnd) {
  HttpServer::Options serverOptions;
  // The larger modulus makes rkey longer, so this covers sealing, transport and opening at a
  // second key size.
  serverOptions.rsaBits = 2048;
  HttpServer server(serverOptions);
  server.route("POST", "/x", Response::json("{}"));
  const std::string sessionKey = newSessionKey();
  const auto sealed = sealEnvelope(server.publicKeyBase64(), sessionKey, "k=v&");
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(fetch(server.baseUrl() + "x", FetchOptions::send("POST", *sealed, {"Content-Security: 1"})).status,
            200);
  const auto request = server.lastRequest();
  ASSERT_TRUE(request && request->envelope);
  EXPECT_EQ(request->form, (Pairs{{"k", "v"}}));
}

}  // namespace
}  // namespace testserver
