/*
 * Plays two microblog back ends on one HttpServer: a first client that trades its key pair for an
 * expiring access token and posts with it, and a second that goes through request token,
 * authorization page, verifier and granted token before it may publish. One route table leads each
 * request to a State method, which decides under the State's mutex and builds the answer. Accepted
 * posts of both clients land in one list. The setters only change flags in that State, which the
 * handlers read on the next request.
 */
#include "tests/server/MicroblogService.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "tests/server/Codec.h"
#include "tests/server/Secrets.h"

namespace testserver {

namespace {

constexpr size_t kMaxPostBytes = 4000;
constexpr size_t kMaxPicture = 10 * 1024 * 1024;
// Bounds the memory a long run can take, since each post may hold a picture of up to 10 MiB.
constexpr size_t kMaxKept = 1000;

std::string randomDigits(size_t count) {
  std::string out;
  while (out.size() < count) {
    unsigned char b = 0;
    if (RAND_bytes(&b, 1) != 1) throw std::runtime_error("no random bytes");
    // Bytes from 250 up are drawn again: 256 is no multiple of 10, so keeping them would favour
    // the digits 0 to 5. A byte of 137 gives "7".
    if (b < 250) out += static_cast<char>('0' + b % 10);
  }
  // A leading zero would be lost if the key were ever read as a number.
  if (out[0] == '0') out[0] = '1';
  return out;
}

// Wall-clock seconds, the unit in which token expiries are stored and compared.
int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Response oauthError(int status, const std::string& error, int code) {
  return Response::json("{\"error\":" + jsonQuoted(error) + ",\"error_code\":" + std::to_string(code) + "}", status);
}

// Accepts 1 to 128 lower-case hex digits. `authorizePage` writes the token into its HTML without
// escaping, so anything else is turned away before the lookup.
bool plainToken(std::string_view token) {
  if (token.empty() || token.size() > 128) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// Everything the handlers need, held by shared_ptr from the service and from each registered
// route. Handlers run on the server's thread while the setters and getters come from other
// threads.
struct MicroblogService::State {
  using Handler = Response (State::*)(const Request&);
  std::string prefix;
  std::string baseUrl;
  Observer observer;
  const std::string appKey = randomDigits(10);
  const std::string appSecret = randomHex(16);
  const std::string consumerKey = randomDigits(9);
  const std::string consumerSecret = randomHex(16);

  // Guards the members below it. Those above are either const or filled in before the first route
  // is registered, so they are read without the lock.
  mutable std::mutex mutex;
  int tokenLifetime = 7 * 86400;
  bool logInRefused = false;
  bool authorizationDenied = false;
  bool postsRefused = false;
  int publishErrcode = 0;
  std::string publishMessage;
  std::map<std::string, int64_t> accessTokens;  // first client: token -> expiry
  struct Pending {
    std::string secret;
    std::string verifier;  // empty until the page handed one out
  };
  std::map<std::string, Pending> requestTokens;                  // second client
  std::map<std::string, std::string> grantedTokens;              // token -> secret
  std::vector<Post> posts;
  // Raised before use and shared by both clients, so the first accepted post gets 4000000001.
  int64_t lastId = 4000000000;

  // The caller holds the mutex. The 1001st post pushes out the oldest, so the list stays at 1000.
  void keep(Post post) {
    posts.push_back(std::move(post));
    if (posts.size() > kMaxKept) posts.erase(posts.begin());
  }

  // The picture of a post: none, or Base64 that decodes within its cap.
  static std::optional<std::string> picture(const Request& request) {
    // An empty string means the post has no picture, which is fine; nullopt means it has one that
    // is refused. Callers must keep the two apart.
    const std::string text = request.fieldValue("pic");
    if (text.empty()) return std::string();
    auto bytes = base64Decode(text);
    if (!bytes || bytes->size() > kMaxPicture) return std::nullopt;
    return bytes;
  }

  Response accessToken(const Request& request) {
    std::lock_guard lock(mutex);
    // A refused log-in and wrong credentials get the same answer. A denial is reported only after
    // the credentials have matched.
    if (logInRefused || !sameSecret(request.fieldValue("client_id"), appKey) ||
        !sameSecret(request.fieldValue("client_secret"), appSecret))
      return oauthError(400, "invalid_client", 21324);
    if (authorizationDenied) return oauthError(400, "access_denied", 21330);
    const std::string token = randomHex(16);
    // The expiry is fixed at issue, so a later change of lifetime leaves this token alone. With a
    // lifetime of 0 the token is already expired when `update` compares it with `<=`.
    accessTokens[token] = now() + tokenLifetime;
    return Response::json("{\"access_token\":\"" + token + "\",\"expires_in\":" + std::to_string(tokenLifetime) +
                          ",\"uid\":\"" + appKey + "\"}");
  }

  Response update(const Request& request) {
    const std::string text = request.fieldValue("status");
    // Decoded before the lock is taken, so a large picture does not hold up other threads.
    const auto pic = picture(request);
    std::lock_guard lock(mutex);
    const auto found = accessTokens.find(request.fieldValue("access_token"));
    if (found == accessTokens.end() || !sameSecret(found->first, request.fieldValue("access_token")))
      return oauthError(401, "invalid_access_token", 21332);
    // The token is judged first, then the refusal switch, then the content, so a post with several
    // faults reports the earliest of these.
    if (found->second <= now()) return oauthError(401, "expired_token", 21327);
    if (postsRefused) return oauthError(400, "refused", 20019);
    if (text.empty() || text.size() > kMaxPostBytes || !pic) return oauthError(400, "invalid post", 10008);
    keep({0, text, *pic});
    return Response::json("{\"id\":" + std::to_string(++lastId) + "}");
  }

  // First step of the second client. The answer is query text rather than JSON, and the secret
  // must come back with the token in `grant`.
  Response requestToken(const Request& request) {
    std::lock_guard lock(mutex);
    if (logInRefused || !sameSecret(request.fieldValue("oauth_consumer_key"), consumerKey) ||
        !sameSecret(request.fieldValue("oauth_consumer_secret"), consumerSecret))
      return Response::text("error=invalid_consumer", 401);
    const std::string token = randomHex(12);
    const std::string secret = randomHex(16);
    requestTokens[token] = {secret, {}};
    return Response::text("oauth_token=" + token + "&oauth_token_secret=" + secret);
  }

  Response authorizePage(const Request& request) {
    Response page;
    page.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    const std::string token = request.fieldValue("oauth_token");
    std::lock_guard lock(mutex);
    auto found = plainToken(token) ? requestTokens.find(token) : requestTokens.end();
    if (found == requestTokens.end()) {
      page.status = 400;
      page.body = htmlPage("授权失败", "请求令牌无效。");
      return page;
    }
    if (authorizationDenied) {
      // A denial hands out no verifier: the link carries only an error mark to the callback. The
      // request token stays pending, so the page can still be approved once the flag is cleared.
      page.body = htmlPage("授权", "<a href=\"" + prefix + "callback?checkType=error\">拒绝</a>");
      return page;
    }
    // Each view of the page makes a new verifier and replaces the earlier one, so only the link
    // shown last leads to a successful `grant`.
    found->second.verifier = randomHex(8);
    page.body = htmlPage("授权", "允许企业助理发表微博？<a href=\"" + prefix + "callback?oauth_token=" + token +
                                     "&amp;oauth_verifier=" + found->second.verifier + "\">授权</a>");
    return page;
  }

  // The same page whatever the query holds; token and verifier are not looked at until the client
  // sends them to `grant`.
  Response callbackPage(const Request&) {
    Response page;
    page.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    page.body = htmlPage("授权完成", "可以回到企业助理了。");
    return page;
  }

  Response grant(const Request& request) {
    std::lock_guard lock(mutex);
    const auto found = requestTokens.find(request.fieldValue("oauth_token"));
    // The test for a missing token must stay ahead of the two that read through `found`.
    if (!sameSecret(request.fieldValue("oauth_consumer_key"), consumerKey) ||
        !sameSecret(request.fieldValue("oauth_consumer_secret"), consumerSecret) || found == requestTokens.end() ||
        !sameSecret(found->second.secret, request.fieldValue("oauth_token_secret")) ||
        !sameSecret(found->second.verifier, request.fieldValue("oauth_verifier")))
      return Response::text("error=invalid_verifier", 401);
    // A request token can be exchanged once; sending it again ends in the 401 above. A failed
    // attempt leaves it in place.
    requestTokens.erase(found);
    const std::string token = randomHex(12);
    const std::string secret = randomHex(16);
    grantedTokens[token] = secret;
    return Response::text("oauth_token=" + token + "&oauth_token_secret=" + secret);
  }

  Response publish(const Request& request) {
    const std::string text = request.fieldValue("content");
    const auto pic = picture(request);
    std::lock_guard lock(mutex);
    const auto found = grantedTokens.find(request.fieldValue("oauth_token"));
    // Unlike `grant`, this asks for the consumer key but not its secret. Failures are told by a
    // non-zero errcode in the body.
    if (!sameSecret(request.fieldValue("oauth_consumer_key"), consumerKey) || found == grantedTokens.end() ||
        !sameSecret(found->second, request.fieldValue("oauth_token_secret")))
      return Response::json("{\"errcode\":4,\"msg\":\"token invalid\"}");
    // The scripted error comes after the credential check and before the content check, so a
    // client with a bad token still sees errcode 4.
    if (publishErrcode != 0)
      return Response::json("{\"errcode\":" + std::to_string(publishErrcode) + ",\"msg\":" +
                            jsonQuoted(publishMessage) + "}");
    if (text.empty() || text.size() > kMaxPostBytes || !pic)
      return Response::json("{\"errcode\":1,\"msg\":\"invalid post\"}");
    keep({1, text, *pic});
    // The id is a JSON string here, while `update` sends it as a number.
    return Response::json("{\"errcode\":0,\"msg\":\"ok\",\"data\":{\"id\":\"" + std::to_string(++lastId) + "\"}}");
  }
};

namespace {

struct Route {
  const char* method;
  const char* path;  // after the prefix, or from the root
  bool fromRoot;
  MicroblogService::State::Handler handler;
};

// The constructor registers from this table and `serves` matches against it, so a new entry
// reaches both.
const Route kRoutes[] = {
    {"POST", "oauth2/access_token", false, &MicroblogService::State::accessToken},
    {"POST", "2/statuses/update.json", false, &MicroblogService::State::update},
    {"POST", "oauth/request_token", false, &MicroblogService::State::requestToken},
    {"GET", "/cgi-bin/authorize", true, &MicroblogService::State::authorizePage},
    {"GET", "callback", false, &MicroblogService::State::callbackPage},
    {"POST", "oauth/access_token", false, &MicroblogService::State::grant},
    {"POST", "t/add_pic", false, &MicroblogService::State::publish},
};

}  // namespace

bool MicroblogService::serves(std::string_view prefix, std::string_view method, std::string_view path) {
  for (const Route& route : kRoutes) {
    if (method != route.method) continue;
    // The length is compared first, which also keeps substr within the path. With prefix
    // "/microblog/" (11) and "callback" (8), only a path of 19 characters goes on to be compared.
    if (route.fromRoot ? path == route.path
                       : path.size() == prefix.size() + std::strlen(route.path) && path.starts_with(prefix) &&
                             path.substr(prefix.size()) == route.path)
      return true;
  }
  return false;
}

MicroblogService::MicroblogService(HttpServer& server, std::string prefix, Observer observer)
    : state_(std::make_shared<State>()) {
  state_->prefix = std::move(prefix);
  state_->baseUrl = server.baseUrl();
  state_->observer = std::move(observer);
  // The state is complete before this loop, because a running server may call a handler as soon as
  // its route exists.
  for (const Route& route : kRoutes) {
    const std::string path = route.fromRoot ? route.path : state_->prefix + route.path;
    // The lambda shares ownership of the state, so a route that outlives the service object still
    // has valid data. The observer runs after the handler has released the mutex and may therefore
    // call members such as `posts`.
    server.route(route.method, path, [state = state_, member = route.handler](const Request& request) {
      Response response = ((*state).*member)(request);
      if (state->observer) state->observer(request, response);
      return response;
    });
  }
}

MicroblogService::~MicroblogService() = default;

std::string MicroblogService::address() const { return state_->baseUrl + state_->prefix.substr(1); }
std::string MicroblogService::authorizePage() const { return state_->baseUrl + "cgi-bin/authorize"; }
std::string MicroblogService::redirectAddress() const { return address() + "callback"; }
const std::string& MicroblogService::appKey() const { return state_->appKey; }
const std::string& MicroblogService::appSecret() const { return state_->appSecret; }
const std::string& MicroblogService::consumerKey() const { return state_->consumerKey; }
const std::string& MicroblogService::consumerSecret() const { return state_->consumerSecret; }

std::vector<MicroblogService::Post> MicroblogService::posts() const {
  std::lock_guard lock(state_->mutex);
  return state_->posts;
}

void MicroblogService::setTokenLifetime(int seconds) {
  std::lock_guard lock(state_->mutex);
  state_->tokenLifetime = seconds;
}

// Stops both clients at their first step: `accessToken` and `requestToken`.
void MicroblogService::setLogInRefused(bool refused) {
  std::lock_guard lock(state_->mutex);
  state_->logInRefused = refused;
}

// Reaches the first client as an error from `accessToken` and the second as a refusing link on the
// authorization page.
void MicroblogService::setAuthorizationDenied(bool denied) {
  std::lock_guard lock(state_->mutex);
  state_->authorizationDenied = denied;
}

// Concerns the first client's `update` alone; the second client's posts are refused through
// `setPublishError`.
void MicroblogService::setPostsRefused(bool refused) {
  std::lock_guard lock(state_->mutex);
  state_->postsRefused = refused;
}

// An errcode of 0 switches the error off again.
void MicroblogService::setPublishError(int errcode, std::string message) {
  std::lock_guard lock(state_->mutex);
  state_->publishErrcode = errcode;
  state_->publishMessage = std::move(message);
}

// Pending request tokens are kept, so a log-in already under way can still end in a new, working
// token.
void MicroblogService::revokeTokens() {
  std::lock_guard lock(state_->mutex);
  state_->accessTokens.clear();
  state_->grantedTokens.clear();
}

}  // namespace testserver
