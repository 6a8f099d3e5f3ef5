#pragma once
// A small microblog service on the loopback HttpServer, speaking what the
// platform's two microblog clients send (form posts, answers in JSON or in
// query text):
//
//   POST <prefix>oauth2/access_token    client_id, client_secret, redirect_uri
//        -> {"access_token":..,"expires_in":..} or {"error":..,"error_code":..}
//   POST <prefix>2/statuses/update.json access_token, status[, pic (Base64)]
//        -> {"id":..} or {"error":..,"error_code":..}
//   POST <prefix>oauth/request_token    oauth_consumer_key, oauth_consumer_secret
//        -> "oauth_token=..&oauth_token_secret=.."
//   GET  /cgi-bin/authorize?oauth_token=..   the authorization page; its link
//        returns to <prefix>callback with the token and a fresh verifier
//   POST <prefix>oauth/access_token     the consumer pair, oauth_token,
//        oauth_token_secret, oauth_verifier -> "oauth_token=..&oauth_token_secret=.."
//   POST <prefix>t/add_pic              the consumer key, oauth_token,
//        oauth_token_secret, content[, pic (Base64)], format
//        -> {"errcode":0,"msg":"ok",..} or {"errcode":..,"msg":..}
//
// Credentials are made fresh for each service; tokens and verifiers are
// random and checked. It keeps the posts it accepted. Handlers run on the
// server's thread; every member may be called from any thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/HttpServer.h"

namespace testserver {

class MicroblogService {
 public:
  struct Post {
    int service = 0;  // 0 the first client's, 1 the second's
    std::string text;
    std::string picture;  // the bytes; empty without one
  };
  // Told about every answer (on the server's thread).
  using Observer = std::function<void(const Request&, const Response&)>;

  // Registers the routes; `prefix` starts and ends with "/".
  explicit MicroblogService(HttpServer& server, std::string prefix = "/microblog/", Observer observer = {});
  ~MicroblogService();
  MicroblogService(const MicroblogService&) = delete;
  MicroblogService& operator=(const MicroblogService&) = delete;

  // "http://127.0.0.1:<port><prefix>": the service address of the clients.
  std::string address() const;
  std::string authorizePage() const;  // "http://127.0.0.1:<port>/cgi-bin/authorize"
  std::string redirectAddress() const;  // "<address>callback"
  const std::string& appKey() const;
  const std::string& appSecret() const;
  const std::string& consumerKey() const;
  const std::string& consumerSecret() const;

  std::vector<Post> posts() const;
  // Whether a request with this method and path reaches a service under
  // `prefix`.
  static bool serves(std::string_view prefix, std::string_view method, std::string_view path);

  // What later requests are answered (the service's own decisions, as a
  // real service makes them): the lifetime of new tokens in seconds, a
  // refused or denied log-in, refused posts, an error for publishing.
  void setTokenLifetime(int seconds);
  void setLogInRefused(bool refused);
  void setAuthorizationDenied(bool denied);
  void setPostsRefused(bool refused);
  void setPublishError(int errcode, std::string message);
  // Every token issued so far stops working.
  void revokeTokens();

  // Its state and routes (MicroblogService.cpp).
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace testserver
