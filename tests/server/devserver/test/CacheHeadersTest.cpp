#include "tests/server/devserver/CacheHeaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/PictureFolder.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"
#include "tests/server/test/CurlSession.h"
#include "tests/support/Fixtures.h"

namespace devserver::test::cacheheaders {
namespace {

using testserver::client::CurlSession;
using testserver::client::FetchOptions;

FetchOptions holding(const std::string& tag) {
  FetchOptions options;
  options.headers = {"If-None-Match: " + tag};
  return options;
}

// The statuses the server reported of what it served, in order.
class Served {
 public:
  void note(const testserver::Request&, const testserver::Response& response) {
    std::lock_guard lock(mutex_);
    statuses_.push_back(response.status);
  }
  std::vector<int> statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> statuses_;
};

TEST(CacheHeadersTest, APictureIsFreshForAnHourAndA304AnswersTheTagItHolds) {
  ::test::TempDir folder;
  std::ofstream(std::filesystem::path(folder.path()) / "face.png", std::ios::binary) << "png bytes";
  testserver::HttpServer server;
  Served served;
  PictureFolder(folder.path()).install(server, [&](const auto& request, const auto& response) {
    served.note(request, response);
  });
  const std::string address = server.baseUrl() + "pictures/face.png";

  CurlSession session;
  const auto first = session.fetch(address);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "png bytes");
  EXPECT_EQ(first.header("Cache-Control"), "max-age=3600");
  const auto tag = first.header("ETag");
  ASSERT_TRUE(tag);
  EXPECT_EQ(*tag, entityTagOf("png bytes"));

  const auto again = session.fetch(address, holding(*tag));
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_EQ(again.header("ETag"), *tag);
  EXPECT_EQ(session.fetch(address, holding("W/" + *tag + ", \"x\"")).status, 304);
  EXPECT_EQ(session.fetch(address, holding("\"other\"")).status, 200);
  EXPECT_EQ(served.statuses(), (std::vector<int>{200, 304, 304, 200}));
}

class CachedPagesTest : public ::testing::Test {
 protected:
  std::string base() const { return enterprise_.apiAddress().substr(0, enterprise_.apiAddress().find("interface2/")); }

  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), devserver::test::testSettings()};
  devserver::test::DemoClient client_{enterprise_.apiAddress()};
};

// A page is asked about on every load; a 304 only while it is unchanged.
TEST_F(CachedPagesTest, PagesAreAlwaysRevalidatedAndAChangedPageComesWhole) {
  Served served;
  enterprise_.setObserver([&](const auto& request, const auto& response) {
    if (request.path.ends_with(".html")) served.note(request, response);
  });
  const std::string token = client_.signIn("zhangsan", devserver::test::kTestPassword).token;
  const std::string pages[] = {"help/index.html", "download/index.html",
                               "notice/detail.html?id=1&version=2&token=" + token};
  CurlSession session;
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    const auto first = session.fetch(base() + page);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.header("Cache-Control"), "no-cache");
    const auto tag = first.header("ETag");
    ASSERT_TRUE(tag);
    EXPECT_EQ(session.fetch(base() + page, holding(*tag)).status, 304);
  }
  EXPECT_EQ(served.statuses(), (std::vector<int>{200, 304, 200, 304, 200, 304}));

  // A stored reply changes the announcement page: its old tag gets it whole.
  const std::string announcement = base() + pages[2];
  const auto before = session.fetch(announcement);
  const auto reply = session.fetch(base() + "notice/reply.json",
                                   FetchOptions::send("POST", "id=1&token=" + token + "&reply=ok",
                                                      {"Content-Type: application/x-www-form-urlencoded"}));
  ASSERT_EQ(reply.status, 200);
  const auto after = session.fetch(announcement, holding(*before.header("ETag")));
  EXPECT_EQ(after.status, 200);
  EXPECT_NE(after.body.find("回复：ok"), std::string::npos) << after.body;
  EXPECT_NE(after.header("ETag"), before.header("ETag"));
}

// Answers other than a page's or a picture's 200 get no validators.
TEST_F(CachedPagesTest, RefusedPagesAndDataAnswersCarryNoValidators) {
  CurlSession session;
  const auto refused = session.fetch(base() + "notice/detail.html?id=1&token=stale");
  EXPECT_EQ(refused.status, 403);
  EXPECT_FALSE(refused.header("ETag"));
  EXPECT_FALSE(refused.header("Cache-Control"));
  const auto data = session.fetch(enterprise_.apiAddress() + "app/route.json?domain=demo");
  EXPECT_EQ(data.status, 200);
  EXPECT_FALSE(data.header("ETag"));
}

}  // namespace
}  // namespace devserver::test::cacheheaders
