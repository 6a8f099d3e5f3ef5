// The event write commands against the demo enterprise: one event added,
// changed, read back in detail and deleted by the signed-in device.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/proceeding/IProceeding.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

struct EventAnswers : IProceedingCallback {
  void eventAddCallback(const int& code, const std::string& msg, const EventsResponseStruct& r) override {
    codes.push_back(code);
    messages.push_back(msg);
    written.push_back(r);
  }
  void eventUpdateCallback(const int& code, const std::string& msg, const EventsResponseStruct& r) override {
    eventAddCallback(code, msg, r);
  }
  void eventDeleteCallback(const int& code, const std::string& msg, const EventDeleteResponseStruct& r) override {
    codes.push_back(code);
    messages.push_back(msg);
    deleted.push_back(r);
  }
  void getDetailByUmidCallback(const int& code, const std::string& msg,
                               const GetDetailByUmidResponseStruct& r) override {
    codes.push_back(code);
    messages.push_back(msg);
    details.push_back(r);
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<std::string> messages;
  std::vector<EventsResponseStruct> written;
  std::vector<EventDeleteResponseStruct> deleted;
  std::vector<GetDetailByUmidResponseStruct> details;
};

class ClientEventsTest : public ClientSession {
 protected:
  static IProceeding& events() { return *ManagerModule::sharedManagerModule()->getIProceedingInstance(); }

  // Runs one request and waits for its answer.
  bool answered(const std::function<void()>& send) {
    const size_t before = answers_.codes.size();
    send();
    return ::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30);
  }

  EventAnswers answers_;
};

TEST_F(ClientEventsTest, AddUpdateReadBackAndDeleteOneEvent) {
  ASSERT_FALSE(signIn().empty());

  IProceeding::EvnetAddRequestStruct added;
  added.title = "项目周会 A&B=1+1";
  added.position = "会议室B";
  added.type = "1";
  added.repeat = "不重复";
  added.remind = "15";
  added.start_time = "2026-12-30 09:00:00";
  added.end_time = "2026-12-30 10:00:00";
  added.desc_text = "议程：进度\n风险";
  added.create_uid = "10001";
  added.event_uuid = "C0FFEE00-1111-4222-8333-444455556666";
  ASSERT_TRUE(answered([&] { events().eventAdd(&answers_, added); }));
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.messages.back();
  const auto event = answers_.written.back();
  EXPECT_FALSE(event.event_id.empty());
  EXPECT_EQ(event.event_uuid, added.event_uuid);
  EXPECT_EQ(event.imei, getDeviceUID());
  EXPECT_EQ(event.title, added.title);
  EXPECT_EQ(event.position, added.position);
  EXPECT_EQ(event.start_time, added.start_time);
  EXPECT_EQ(event.desc_text, added.desc_text);
  EXPECT_EQ(event.is_read, 1);

  IProceeding::EvnetUpdateRequestStruct changed;
  changed.title = "项目周会（改到周四）";
  changed.position = "会议室A";
  changed.start_time = "2026-12-31 14:00:00";
  changed.end_time = "2026-12-31 15:00:00";
  changed.event_uuid = added.event_uuid;
  ASSERT_TRUE(answered([&] { events().evnetUpdate(&answers_, changed); }));
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.messages.back();
  EXPECT_EQ(answers_.written.back().event_id, event.event_id);
  EXPECT_EQ(answers_.written.back().title, changed.title);

  IProceeding::GetDetailByUmidRequestStruct byUmid;
  byUmid.umid = added.event_uuid;
  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  ASSERT_EQ(answers_.details.back().events.size(), 1u);
  const auto& detail = answers_.details.back().events.front();
  EXPECT_EQ(detail.event_id, event.event_id);
  EXPECT_EQ(detail.title, changed.title);
  EXPECT_EQ(detail.position, "会议室A");
  EXPECT_EQ(detail.start_time, changed.start_time);
  EXPECT_EQ(detail.imei, getDeviceUID());
  EXPECT_TRUE(detail.type.empty());

  IProceeding::EvnetDeleteRequestStruct removal;
  removal.event_id = event.event_id;
  ASSERT_TRUE(answered([&] { events().evnetDelete(&answers_, removal); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.deleted.back().event_id, event.event_id);
  EXPECT_EQ(answers_.deleted.back().return_code, 0);
  ASSERT_TRUE(answered([&] { events().evnetDelete(&answers_, removal); }));
  EXPECT_EQ(answers_.deleted.back().return_code, 1);
  EXPECT_FALSE(answers_.deleted.back().mess.empty());

  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  EXPECT_TRUE(answers_.details.back().events.empty());
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientEventsTest, ASeededEventComesWithItsPartners) {
  ASSERT_FALSE(signIn().empty());
  IProceeding::GetDetailByUmidRequestStruct byUmid;
  byUmid.umid = "1";
  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  ASSERT_EQ(answers_.details.back().events.size(), 1u);
  const auto& detail = answers_.details.back().events.front();
  EXPECT_EQ(detail.event_id, "1");
  EXPECT_FALSE(detail.title.empty());
  EXPECT_GE(detail.partners.size(), 2u);
  for (const auto& partner : detail.partners) {
    EXPECT_FALSE(partner.display_name.empty());
    EXPECT_TRUE(partner.status == "0" || partner.status == "1" || partner.status == "2") << partner.status;
  }
}

TEST_F(ClientEventsTest, WithoutASignInFromThisDeviceEveryRequestIsRefused) {
  IProceeding::EvnetAddRequestStruct added;
  added.title = "未登录";
  ASSERT_TRUE(answered([&] { events().eventAdd(&answers_, added); }));
  EXPECT_NE(answers_.codes.back(), 0);
  EXPECT_FALSE(answers_.messages.back().empty());
  EXPECT_TRUE(answers_.written.back().event_id.empty());
  IProceeding::GetDetailByUmidRequestStruct byUmid;
  byUmid.umid = "1";
  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  EXPECT_NE(answers_.codes.back(), 0);
  EXPECT_TRUE(answers_.details.back().events.empty());
}

}  // namespace
}  // namespace devserver::test
