/*
 * Plays the client's part for tests: each request goes through one private fetch that pairs the
 * raw body with its parsed JSON. Sign-in chains three requests: the route answer supplies a new
 * base address and a key URL, the key seals the credentials form, and the opened reply yields the
 * token. The base address is shared state, so requests made after a successful route go to a
 * different place than those before it.
 */
#include "tests/server/devserver/test/DemoClient.h"

#include <json/reader.h>

#include <memory>

#include "tests/server/Envelope.h"

namespace devserver::test {

using testserver::client::FetchOptions;

Json::Value parseJson(const std::string& text) {
  Json::Value root;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  // Text that does not parse gives a null value, discarding any partial result. Reading members of
  // null gives null again, and asInt() then gives 0, so code() alone cannot tell a non-JSON body
  // from success.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return Json::Value();
  return root;
}

Answer DemoClient::fetch(const std::string& url, const FetchOptions& options) {
  const auto fetched = session_.fetch(url, options);
  return {fetched.status, fetched.body, parseJson(fetched.body)};
}

Answer DemoClient::get(const std::string& path) { return fetch(apiAddress_ + path, {}); }

Answer DemoClient::post(const std::string& path, const std::string& body) {
  return fetch(apiAddress_ + path,
               FetchOptions::send("POST", body, {"Content-Type: application/x-www-form-urlencoded"}));
}

Answer DemoClient::post(const std::string& path, const std::string& body, const std::string& contentType) {
  return fetch(apiAddress_ + path, FetchOptions::send("POST", body, {"Content-Type: " + contentType}));
}

Answer DemoClient::postCredentials(const std::string& publicKeyUrl, const std::string& form) {
  const Answer key = fetch(publicKeyUrl, {});
  return postSealed("account/verify_credentials.json", key.json["zumet"]["key_str"].asString(), form);
}

Answer DemoClient::postSealed(const std::string& path, const std::string& publicKey,
                              const std::string& form) {
  const std::string sessionKey = testserver::newSessionKey();
  const auto sealed = testserver::sealEnvelope(publicKey, sessionKey, form);
  // Nothing was sent in this case: the answer has status 0, an empty body and null JSON.
  if (!sealed) return {};
  Answer answer = fetch(apiAddress_ + path,
                        FetchOptions::send("POST", *sealed,
                                           {"Content-Type: application/x-www-form-urlencoded",
                                            "Content-Security: 1"}));
  // Body and JSON are replaced together so that they keep describing the same text.
  if (const auto opened = testserver::openReply(sessionKey, answer.body)) {
    answer.body = *opened;
    answer.json = parseJson(*opened);
  }
  return answer;
}

SignIn DemoClient::signIn(const std::string& user, const std::string& password,
                          const std::string& enterprise, const std::string& device) {
  SignIn result;
  result.route = get("app/route.json?domain=" + testserver::percentEncode(enterprise));
  const Json::Value& route = result.route.zumet()["result"];
  // Returning here leaves the old base address in place and the token empty.
  if (result.route.resultCode() != 0 || !route.isObject()) return result;
  // As the client does: the route's address plus "/interface2/".
  apiAddress_ = route["address"].asString() + "/interface2/";
  result.apiAddress = apiAddress_;
  const std::string form = "user_name=" + testserver::percentEncode(user) +
                           "&user_password=" + testserver::percentEncode(password) +
                           "&imei=" + testserver::percentEncode(device) + "&domain=" +
                           testserver::percentEncode(route["org_name"].asString()) +
                           "&app_type=ios&itoken=";
  // The domain sent in the form is the route's org_name, not the enterprise name the caller
  // passed.
  result.credentials = postCredentials(route["public_key"].asString(), form);
  // Both levels must be 0: the outer code covers the request, result_code the sign-in itself.
  if (result.credentials.code() == 0 && result.credentials.resultCode() == 0) {
    result.token = result.credentials.zumet()["result"]["token"].asString();
  }
  return result;
}

}  // namespace devserver::test
