// The assistant's message commands against the demo enterprise: a text with
// a recipient and a voice file sent by the signed-in device, the refusals,
// the phone relay and the message read.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logic/assistant/IAssistant.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/Files.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

struct AssistantAnswers : IAssistantCallback {
  void textsendCallback(const int& code, const std::string& msg, const MessageResponseStruct& r,
                        const ICommand* command) override {
    add(code, msg);
    messages.push_back(r);
    commands.push_back(command);
  }
  void audiosendCallback(const int& code, const std::string& msg, const MessageResponseStruct& r,
                         const ICommand* command) override {
    textsendCallback(code, msg, r, command);
  }
  void imSureReadCallback(const int& code, const std::string& msg, const ImSureReadResponseStruct&) override {
    add(code, msg);
  }
  void telsendCallback(const int& code, const std::string& msg, const TelsendeResponseStruct& r) override {
    add(code, msg);
    relays.push_back(r);
  }
  void messageReadCallback(const int& code, const std::string& msg, const MessageReadResponseStruct& r) override {
    add(code, msg);
    reads.push_back(r);
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<std::string> texts;
  std::vector<MessageResponseStruct> messages;
  std::vector<const ICommand*> commands;
  std::vector<TelsendeResponseStruct> relays;
  std::vector<MessageReadResponseStruct> reads;

 private:
  void add(int code, const std::string& msg) {
    codes.push_back(code);
    texts.push_back(msg);
  }
};

class ClientAssistantTest : public ClientSession {
 protected:
  static IAssistant& assistant() { return *ManagerModule::sharedManagerModule()->getIAssistantInstance(); }

  // Runs one request and waits for its answer; the key its operation gave.
  const ICommand* answered(const std::function<const ICommand*()>& send) {
    const size_t before = answers_.codes.size();
    const ICommand* key = send();
    EXPECT_TRUE(::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30));
    return key;
  }

  static IAssistant::TextsendRequestStruct text(const std::string& message, int assistantId = 101) {
    IAssistant::TextsendRequestStruct request;
    request.tmessage = message;
    request.client_mess_id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    request.ua_id = assistantId;
    return request;
  }

  static IAssistant::AudiosendRequestStruct voice(const std::string& bytes, int assistantId = 102) {
    IAssistant::AudiosendRequestStruct request;
    request.data = bytes.data();
    request.length = static_cast<int>(bytes.size());
    request.filename = "voice.wav";
    request.client_mess_id = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
    request.ua_id = assistantId;
    return request;
  }

  AssistantAnswers answers_;
};

TEST_F(ClientAssistantTest, TextWithARecipientAndAVoiceFileAreStored) {
  ASSERT_FALSE(signIn().empty());

  auto message = text("明天上午十点开会 A&B=1+1");
  ContactsStruct recipient;
  recipient.display_name = "李四";
  recipient.phone_number = "+8613900139000";
  recipient.notice_type = 1;
  recipient.remind_type = 2;
  message.contacts.push_back(recipient);
  const ICommand* textKey = answered([&] { return assistant().textsend(&answers_, message); });
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.texts.back();
  const auto sent = answers_.messages.back();
  EXPECT_EQ(answers_.commands.back(), textKey);
  EXPECT_EQ(sent.result_code, 0) << sent.desc;
  EXPECT_FALSE(sent.message_id.empty());
  EXPECT_EQ(sent.client_mess_id, message.client_mess_id);
  EXPECT_EQ(sent.imei, getDeviceUID());
  EXPECT_EQ(sent.recorde_time.size(), 19u);
  EXPECT_FALSE(sent.deal_time.empty());

  const auto sound = platform::Files::read(platform::Bundle::mainBundle().pathForResourceOfType("message", "wav"));
  ASSERT_TRUE(sound);
  auto upload = voice(*sound);
  upload.contacts.push_back(recipient);
  const ICommand* voiceKey = answered([&] { return assistant().audiosend(&answers_, upload); });
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.texts.back();
  const auto spoken = answers_.messages.back();
  EXPECT_EQ(answers_.commands.back(), voiceKey);
  EXPECT_EQ(spoken.result_code, 0) << spoken.desc;
  EXPECT_FALSE(spoken.message_id.empty());
  EXPECT_NE(spoken.message_id, sent.message_id);
  EXPECT_EQ(spoken.client_mess_id, upload.client_mess_id);
  EXPECT_EQ(spoken.imei, getDeviceUID());
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientAssistantTest, EmptyTextUnknownAssistantAndLargeVoiceAreRefused) {
  ASSERT_FALSE(signIn().empty());
  const std::string large(2 * 1024 * 1024 + 1, '\x7f');
  const std::vector<std::function<const ICommand*()>> sends = {
      [&] { return assistant().textsend(&answers_, text("")); },
      [&] { return assistant().textsend(&answers_, text("你好", 999)); },
      [&] { return assistant().audiosend(&answers_, voice("RIFF", 7)); },
      [&] { return assistant().audiosend(&answers_, voice(large)); },
  };
  for (size_t i = 0; i < sends.size(); ++i) {
    SCOPED_TRACE(i);
    answered(sends[i]);
    ASSERT_EQ(answers_.codes.back(), 0) << answers_.texts.back();
    const auto& refused = answers_.messages.back();
    EXPECT_NE(refused.result_code, 0);
    EXPECT_FALSE(refused.desc.empty());
    EXPECT_TRUE(refused.message_id.empty());
  }
}

TEST_F(ClientAssistantTest, VoiceWithoutASignInIsExpired) {
  answered([&] { return assistant().audiosend(&answers_, voice("RIFF")); });
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.messages.back().result_code, 2);
}

TEST_F(ClientAssistantTest, PhoneRelayAndMessageRead) {
  ASSERT_FALSE(signIn().empty());
  answered([&] { return assistant().telsend(&answers_); });
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.texts.back();
  ASSERT_EQ(answers_.relays.size(), 1u);
  EXPECT_EQ(answers_.relays.back().result_code, 0);
  EXPECT_FALSE(answers_.relays.back().message_id.empty());
  EXPECT_EQ(answers_.relays.back().imei, getDeviceUID());

  IAssistant::MessageReadRequestStruct read;
  read.read_deal = "1";
  answered([&] { return assistant().messageRead(&answers_, read); });
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.texts.back();
  ASSERT_EQ(answers_.reads.size(), 1u);
  const auto& items = answers_.reads.back().items;
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    EXPECT_FALSE(item.name.empty());
    EXPECT_FALSE(item.alias.empty());
    EXPECT_EQ(item.remark, item.memo);
    EXPECT_EQ(item.result_code, "0");
  }
}

}  // namespace
}  // namespace devserver::test
