#include "tests/server/devserver/DemoAssistants.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/server/Codec.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/PictureFolder.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

namespace devserver::test {
namespace {

const std::string kDevice = DemoClient::kDevice;

class DemoAssistantsRouteTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(client_.signIn("zhangsan", kTestPassword).token.empty()); }

  Answer buy(const std::string& gift, const std::string& num, const std::string& id) {
    return client_.post("gift/buy.json", "imei=" + kDevice + "&gift=" + gift + "&num=" + num + "&buy_uuid=" + id);
  }
  Answer use(const std::string& gift, const std::string& id, const std::string& assistant = "101") {
    return client_.get("gift/use.json?imei=" + kDevice + "&gift=" + gift + "&ua_id=" + assistant + "&gift_uuid=" + id);
  }
  // The holding of `alias` as the gift list gives it; "" when it is not listed.
  std::string held(const std::string& alias) {
    const Answer list = client_.get("gift/restore.json?imei=" + kDevice);
    for (const Json::Value& gift : list.json["gifts"]["gift"]) {
      if (gift["alias"].asString() == alias) return gift["num"].asString();
    }
    return "";
  }
  std::map<std::string, std::string> statuses() {
    std::map<std::string, std::string> out;
    const Answer list = client_.post("account/get_assistant.json", "imei=" + kDevice);
    for (const Json::Value& a : list.json["assistants"]["assistant"]) out[a["ua_id"].asString()] = a["status"].asString();
    return out;
  }

  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), testSettings()};
  DemoClient client_{enterprise_.apiAddress()};
};

TEST_F(DemoAssistantsRouteTest, ListGivesBothPolicyAssistantsWithWholeProfiles) {
  const Answer list = client_.post("account/get_assistant.json", "imei=" + kDevice);
  ASSERT_EQ(list.code(), 0) << list.body;
  const Json::Value& assistants = list.json["assistants"]["assistant"];
  ASSERT_EQ(assistants.size(), 2u);
  EXPECT_EQ(assistants[0]["ua_id"].asString(), "101");
  EXPECT_EQ(assistants[0]["name"].asString(), "小薇");
  EXPECT_EQ(assistants[0]["status"].asString(), "2");
  EXPECT_EQ(assistants[1]["ua_id"].asString(), "102");
  EXPECT_EQ(assistants[1]["name"].asString(), "小安");
  EXPECT_EQ(assistants[1]["status"].asString(), "1");
  for (const Json::Value& a : assistants) {
    EXPECT_EQ(a.size(), 17u);
    for (const std::string& name : a.getMemberNames()) {
      EXPECT_TRUE(a[name].isString()) << name;
      EXPECT_FALSE(a[name].asString().empty()) << name;
    }
    for (const char* picture : {"head_img", "photo_img"}) {
      EXPECT_EQ(a[picture].asString().rfind(server_.baseUrl() + "pictures/assistants/", 0), 0u) << a[picture].asString();
    }
  }
}

TEST_F(DemoAssistantsRouteTest, StatusChangesAreRememberedAndTheChiefMoves) {
  auto update = [&](const std::string& id, const std::string& status) {
    return client_.post("account/update_assistant.json", "imei=" + kDevice + "&ua_id=" + id + "&status=" + status);
  };
  ASSERT_EQ(update("102", "2").resultCode(), 0);
  EXPECT_EQ(statuses(), (std::map<std::string, std::string>{{"101", "1"}, {"102", "2"}}));
  ASSERT_EQ(update("101", "0").resultCode(), 0);
  EXPECT_EQ(statuses(), (std::map<std::string, std::string>{{"101", "0"}, {"102", "2"}}));
  for (const auto& [id, status] : {std::pair{"999", "1"}, std::pair{"", "1"}, std::pair{"101", "3"},
                                   std::pair{"101", ""}}) {
    SCOPED_TRACE(std::string(id) + "/" + status);
    const Answer refused = update(id, status);
    EXPECT_EQ(refused.code(), 0);
    EXPECT_EQ(refused.resultCode(), 1);
    EXPECT_FALSE(refused.zumet()["desc"].asString().empty());
  }
  EXPECT_EQ(statuses(), (std::map<std::string, std::string>{{"101", "0"}, {"102", "2"}}));
}

TEST_F(DemoAssistantsRouteTest, EachAssistantHasItsOwnIntroduction) {
  const Answer first = client_.post("account/assistant_introduce.json", "imei=" + kDevice + "&ua_id=101");
  const Answer second = client_.post("account/assistant_introduce.json", "imei=" + kDevice + "&ua_id=102");
  ASSERT_EQ(first.code(), 0);
  ASSERT_EQ(second.code(), 0);
  EXPECT_EQ(first.zumet()["ua_id"].asString(), "101");
  EXPECT_EQ(second.zumet()["ua_id"].asString(), "102");
  EXPECT_FALSE(first.zumet()["introduce"].asString().empty());
  EXPECT_NE(first.zumet()["introduce"].asString(), second.zumet()["introduce"].asString());
  EXPECT_NE(client_.post("account/assistant_introduce.json", "imei=" + kDevice + "&ua_id=7").code(), 0);
}

TEST_F(DemoAssistantsRouteTest, HoldingsFollowPurchasesOnceEachAndUses) {
  const Answer catalogue = client_.get("gift/restore.json?imei=" + kDevice);
  ASSERT_EQ(catalogue.code(), 0);
  const Json::Value& gifts = catalogue.json["gifts"]["gift"];
  ASSERT_EQ(gifts.size(), 6u);
  std::multiset<std::string> prices;
  std::set<Json::ArrayIndex> frameCounts;
  for (const Json::Value& gift : gifts) {
    prices.insert(gift["price"].asString());
    frameCounts.insert(gift["gif_images"]["gif_image"].size());
    EXPECT_FALSE(gift["memo"].asString().empty());
    EXPECT_TRUE(gift["num"].isString());
  }
  EXPECT_EQ(prices, (std::multiset<std::string>{"0", "0", "0.5", "2.5", "5", "10"}));
  EXPECT_EQ(frameCounts, (std::set<Json::ArrayIndex>{0, 1, 2, 3}));

  ASSERT_EQ(held("cake"), "0");
  const Answer none = use("cake", "G-1");
  EXPECT_EQ(none.json["gift"]["result_code"].asInt(), 2);
  EXPECT_EQ(none.json["gift"]["gift_uuid"].asString(), "G-1");

  const Answer bought = buy("cake", "3", "ORDER-1");
  EXPECT_EQ(bought.json["gift"]["return_code"].asInt(), 0) << bought.body;
  EXPECT_EQ(buy("cake", "3", "ORDER-1").json["gift"]["return_code"].asInt(), 0);
  EXPECT_EQ(held("cake"), "3");
  EXPECT_EQ(buy("cake", "1", "ORDER-2").json["gift"]["return_code"].asInt(), 0);
  EXPECT_EQ(held("cake"), "4");

  const Answer used = use("cake", "G-2");
  EXPECT_EQ(used.json["gift"]["result_code"].asInt(), 0);
  EXPECT_EQ(used.json["gift"]["gift_uuid"].asString(), "G-2");
  EXPECT_EQ(held("cake"), "3");

  for (const auto& [gift, num, id] : {std::tuple{"rocket", "1", "ORDER-3"}, std::tuple{"cake", "0", "ORDER-4"},
                                      std::tuple{"cake", "100", "ORDER-5"}, std::tuple{"cake", "x", "ORDER-6"},
                                      std::tuple{"cake", "1", ""}}) {
    SCOPED_TRACE(std::string(gift) + " " + num + " " + id);
    EXPECT_EQ(buy(gift, num, id).json["gift"]["return_code"].asInt(), 1);
  }
  EXPECT_EQ(use("rocket", "G-3").json["gift"]["result_code"].asInt(), 1);
  EXPECT_EQ(use("cake", "G-4", "999").json["gift"]["result_code"].asInt(), 1);
  EXPECT_EQ(held("cake"), "3");
}

TEST_F(DemoAssistantsRouteTest, EveryEmoticonOfTheSeedHasAPictureAndTwoFrames) {
  const char* const codes[] = {"[hehe]", "[liulei]", "[keai]", "[taozui]", "[shihuai]", "[haixiu]", "[xin]",
                               "[tiaopi]", "[deyi]", "[choumei]", "[zhayan]", "[gaoxing]", "[haixiu-ing]", "[chunyin]"};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    const Answer answer = client_.post("phiz/read.json?phiz_code=" + testserver::percentEncode(code) + "&imei=" + kDevice, "");
    ASSERT_EQ(answer.code(), 0);
    const Json::Value& phizs = answer.json["phizs"];
    EXPECT_EQ(phizs["result_code"].asInt(), 0);
    EXPECT_EQ(phizs["phiz"]["phiz_code"].asString(), code);
    EXPECT_FALSE(phizs["phiz"]["phiz_desc"].asString().empty());
    EXPECT_FALSE(phizs["phiz"]["phiz_url"].asString().empty());
    EXPECT_EQ(phizs["phiz"]["gif_images"].size(), 2u);
  }
  const Answer unknown = client_.post("phiz/read.json?phiz_code=%5Bnone%5D&imei=" + kDevice, "");
  EXPECT_EQ(unknown.json["phizs"]["result_code"].asInt(), 1);
  EXPECT_FALSE(unknown.json["phizs"].isMember("phiz"));
}

TEST_F(DemoAssistantsRouteTest, OnlyTheDeviceOfTheLatestSignInIsServed) {
  const std::string other = "OTHER-DEVICE-2";
  const std::vector<std::function<Answer(const std::string&)>> calls = {
      [&](const std::string& d) { return client_.post("account/get_assistant.json", "imei=" + d); },
      [&](const std::string& d) { return client_.post("account/update_assistant.json", "imei=" + d + "&ua_id=102&status=2"); },
      [&](const std::string& d) { return client_.post("account/assistant_introduce.json", "imei=" + d + "&ua_id=101"); },
      [&](const std::string& d) { return client_.post("gift/buy.json", "imei=" + d + "&gift=cake&num=1&buy_uuid=O"); },
      [&](const std::string& d) { return client_.get("gift/use.json?imei=" + d + "&gift=flower&ua_id=101&gift_uuid=G"); },
      [&](const std::string& d) { return client_.get("gift/restore.json?imei=" + d); },
      [&](const std::string& d) { return client_.post("phiz/read.json?phiz_code=%5Bxin%5D&imei=" + d, ""); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    for (const std::string& device : {other, std::string()}) {
      const Answer refused = calls[i](device);
      EXPECT_NE(refused.code(), 0);
      for (const char* member : {"assistants", "zumet", "gift", "gifts", "phizs"}) {
        EXPECT_FALSE(refused.json.isMember(member)) << member;
      }
    }
  }
  // Nothing changed.
  EXPECT_EQ(statuses(), (std::map<std::string, std::string>{{"101", "2"}, {"102", "1"}}));
  EXPECT_EQ(held("cake"), "0");
  EXPECT_EQ(held("flower"), "2");
}

TEST(DemoAssistantsPicturesTest, EveryPictureTheAnswersNameIsInTheFolder) {
  const PictureFolder folder(PictureFolder::treeFolder());
  const std::vector<std::string> names = DemoAssistants::pictureNames();
  // Two portraits, two large pictures, six gifts with eleven frames, 14 emoticons with two frames each.
  EXPECT_EQ(names.size(), 2u + 2u + 6u + 11u + 14u * 3u);
  for (const std::string& name : names) {
    EXPECT_TRUE(folder.serves(std::string(PictureFolder::kPrefix) + name)) << name;
  }
}

TEST(DemoAssistantsRoutesTest, TheEnterpriseServesTheAssistantRoutes) {
  for (const auto& route : DemoAssistants::routes()) {
    EXPECT_TRUE(DemoEnterprise::serves(route.method, "/interface2/" + std::string(route.path))) << route.path;
  }
  EXPECT_FALSE(DemoEnterprise::serves("POST", "/interface2/gift/use.json"));
  EXPECT_FALSE(DemoEnterprise::serves("GET", "/interface2/phiz/read.json"));
  EXPECT_FALSE(DemoEnterprise::serves("POST", "/gift/buy.json"));
}

}  // namespace
}  // namespace devserver::test
