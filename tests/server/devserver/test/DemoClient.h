#pragma once
// The client's side of the demo enterprise for the tests: plain and enveloped
// requests over libcurl with JSON answers parsed, and the whole sign-in road
// (route, public key, credentials) as the application walks it. Test thread
// only.

#include <json/value.h>

#include <string>

#include "tests/server/test/CurlSession.h"

namespace devserver::test {

struct Answer {
  long status = 0;
  std::string body;
  Json::Value json;  // null when the body is not JSON

  int code() const { return json["code"].asInt(); }
  const Json::Value& zumet() const { return json["zumet"]; }
  int resultCode() const { return zumet()["result_code"].asInt(); }
};

struct SignIn {
  Answer route;
  Answer credentials;  // opened
  std::string apiAddress;  // derived from the route answer
  std::string token;       // empty when the sign-in failed
};

class DemoClient {
 public:
  // `apiAddress` is where the route request goes ("http://.../interface2/").
  explicit DemoClient(std::string apiAddress) : apiAddress_(std::move(apiAddress)) {}

  Answer get(const std::string& path);
  // A form post; `body` is sent as it stands.
  Answer post(const std::string& path, const std::string& body);
  // A post of `body` as it stands with the Content-Type `contentType`.
  Answer post(const std::string& path, const std::string& body, const std::string& contentType);
  // The credentials form in the envelope under the public key at
  // `publicKeyUrl`; the answer is opened with the same session key.
  Answer postCredentials(const std::string& publicKeyUrl, const std::string& form);
  // `form` in the envelope under `publicKey` (Base64); a sealed answer is
  // opened with the same session key, a plain one is left as it came.
  Answer postSealed(const std::string& path, const std::string& publicKey, const std::string& form);

  static constexpr const char* kDevice = "TEST-DEVICE-1";

  // Route for `enterprise`, public key, credentials from `device`. Later
  // requests of this client go to the API address the route named.
  SignIn signIn(const std::string& user, const std::string& password,
                const std::string& enterprise = "demo", const std::string& device = kDevice);

  const std::string& apiAddress() const { return apiAddress_; }

 private:
  Answer fetch(const std::string& url, const testserver::client::FetchOptions& options);

  std::string apiAddress_;
  testserver::client::CurlSession session_;
};

Json::Value parseJson(const std::string& text);

}  // namespace devserver::test
