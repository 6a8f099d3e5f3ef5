// The assistant's commands against the demo enterprise: a text with a
// recipient and a voice file sent by the signed-in device, the refusals, the
// phone relay, the message read, the assistant list, status and
// introduction, the gifts, the emoticons and the pictures they name.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "logic/assistant/IAssistant.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "platform/storage/Bundle.h"
#include "platform/core/Files.h"
#include "tests/server/devserver/PictureFolder.h"
#include "tests/server/devserver/test/client/ClientSession.h"
#include "tests/server/test/CurlSession.h"

namespace devserver::test {
namespace {

// Records what the commands answer. Each callback adds exactly one code, which is what answered()
// in the fixture waits for, and the tests then read the newest entry of the matching vector.
struct AssistantAnswers : IAssistantCallback {
  void textsendCallback(const int& code, const std::string& msg, const MessageResponseStruct& r,
                        const ICommand* command) override {
    add(code, msg);
    messages.push_back(r);
    commands.push_back(command);
  }
  void audiosendCallback(const int& code, const std::string& msg, const MessageResponseStruct& r,
                         const ICommand* command) override {
    // Voice answers have the same shape as text answers, so both land in messages and commands in
    // the order they arrive.
    textsendCallback(code, msg, r, command);
  }
  void imSureReadCallback(const int& code, const std::string& msg, const ImSureReadResponseStruct&) override {
    // The response itself is dropped; just the code and the message are kept.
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

  void getAssistantCallback(const int& code, const std::string& msg,
                            const std::list<AssistantResponseStruct>& r) override {
    add(code, msg);
    assistantLists.push_back(r);
  }
  void updateAssistantCallback(const int& code, const std::string& msg,
                               const UpdateAssistantResponseStruct& r) override {
    add(code, msg);
    updates.push_back(r);
  }
  void assistantIntroduceCallback(const int& code, const std::string& msg,
                                  const AssistantIntroduceResponseStruct& r) override {
    add(code, msg);
    introductions.push_back(r);
  }
  void giftBuyCallback(const int& code, const std::string& msg, const GiftResponseStruct& r,
                       const ICommand*) override {
    add(code, msg);
    gifts.push_back(r);
  }
  void giftUseCallback(const int& code, const std::string& msg, const GiftResponseStruct& r,
                       const ICommand* command) override {
    // Passing through the purchase callback still adds a single code, so a use counts as one
    // answer.
    giftBuyCallback(code, msg, r, command);
  }
  void giftRestoreCallback(const int& code, const std::string& msg,
                           const std::list<GiftRestoreResponseStruct>& r) override {
    add(code, msg);
    giftLists.push_back(r);
  }
  void getPhizCallback(const int& code, const std::string& msg, const GetPhizResponseStruct& r) override {
    add(code, msg);
    phizs.push_back(r);
  }

  std::vector<int> codes;  // every answer's code, in order
  // Runs parallel to codes, and is printed when a code is not the expected one.
  std::vector<std::string> texts;
  std::vector<MessageResponseStruct> messages;
  // The operation each text or voice answer belongs to, to be compared with the key its send
  // returned.
  std::vector<const ICommand*> commands;
  std::vector<TelsendeResponseStruct> relays;
  std::vector<MessageReadResponseStruct> reads;
  std::vector<std::list<AssistantResponseStruct>> assistantLists;
  std::vector<UpdateAssistantResponseStruct> updates;
  std::vector<AssistantIntroduceResponseStruct> introductions;
  std::vector<GiftResponseStruct> gifts;  // purchases and uses
  std::vector<std::list<GiftRestoreResponseStruct>> giftLists;
  std::vector<GetPhizResponseStruct> phizs;

 private:
  // To be called once per callback: a second call would let answered() take one answer for two,
  // and a missing call would leave it waiting until its limit.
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
    // Counted before the send, so that an answer arriving while send() is still running is noticed
    // too.
    const size_t before = answers_.codes.size();
    const ICommand* key = send();
    // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded as a
    // failure and the test carries on.
    EXPECT_TRUE(::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30));
    return key;
  }

  // The message id is the same for every text; it is the client's own id, which the answer is
  // expected to carry back.
  static IAssistant::TextsendRequestStruct text(const std::string& message, int assistantId = 101) {
    IAssistant::TextsendRequestStruct request;
    request.tmessage = message;
    request.client_mess_id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    request.ua_id = assistantId;
    return request;
  }

  // The request points into `bytes` and copies nothing, so the string has to outlive the send. A
  // temporary, as in voice("RIFF"), lasts until the end of the full expression, which covers the
  // audiosend call itself.
  static IAssistant::AudiosendRequestStruct voice(const std::string& bytes, int assistantId = 102) {
    IAssistant::AudiosendRequestStruct request;
    request.data = bytes.data();
    request.length = static_cast<int>(bytes.size());
    request.filename = "voice.wav";
    request.client_mess_id = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
    request.ua_id = assistantId;
    return request;
  }

  // `uuid` is the order's id for a purchase and the gift message's id for a use. The assistant is
  // given as a string here, unlike the number in the text and voice requests.
  static IAssistant::GiftRequestStruct gift(const std::string& code, int num, const std::string& uuid) {
    IAssistant::GiftRequestStruct request;
    request.gift = code;
    request.num = num;
    request.ua_id = "101";
    request.uuid = uuid;
    return request;
  }

  // The gift list's holding of `alias`; "" when it is not listed.
  std::string held(const std::string& alias) {
    // Asks the server each time, so the number is the current one; every call also appends to
    // codes and giftLists.
    answered([&] { return assistant().giftRestore(&answers_); });
    for (const auto& g : answers_.giftLists.back()) {
      if (g.alias == alias) return g.num;
    }
    // Differs from "0", which is a listed gift of which none is held.
    return "";
  }

  AssistantAnswers answers_;
};

// Sends a text and then a voice file to two different assistants, each with the same recipient
// attached, and checks that both answers name the sending device and carry the client's message
// id.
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
  // A copy, not a reference: the voice answer is appended to the same vector later, which may move
  // its elements, and the two message ids are compared after that.
  const auto sent = answers_.messages.back();
  // The callback must report the same operation the send returned, since that is how a caller
  // tells its answers apart.
  EXPECT_EQ(answers_.commands.back(), textKey);
  EXPECT_EQ(sent.result_code, 0) << sent.desc;
  EXPECT_FALSE(sent.message_id.empty());
  EXPECT_EQ(sent.client_mess_id, message.client_mess_id);
  EXPECT_EQ(sent.imei, getDeviceUID());
  EXPECT_EQ(sent.recorde_time.size(), 19u);
  EXPECT_FALSE(sent.deal_time.empty());

  const auto sound = platform::Files::read(platform::Bundle::mainBundle().pathForResourceOfType("message", "wav"));
  ASSERT_TRUE(sound);
  // The upload points into the file's bytes, which `sound` keeps alive until the end of the test.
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
  // Both commands must have been released once their answers were delivered.
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

// Shows the two levels of an answer: code stays 0 because the server did reply, while the refusal
// is told by result_code and desc, with no message id given.
TEST_F(ClientAssistantTest, EmptyTextUnknownAssistantAndLargeVoiceAreRefused) {
  ASSERT_FALSE(signIn().empty());
  // 2 * 1024 * 1024 + 1 = 2097153 bytes, one more than 2 MiB.
  const std::string large(2 * 1024 * 1024 + 1, '\x7f');
  // Kept as functions so that each request is built and sent in its own turn of the loop. In
  // order: an empty text, a text and a voice file to assistants the demo does not have, and the
  // large voice file.
  const std::vector<std::function<const ICommand*()>> sends = {
      [&] { return assistant().textsend(&answers_, text("")); },
      [&] { return assistant().textsend(&answers_, text("你好", 999)); },
      [&] { return assistant().audiosend(&answers_, voice("RIFF", 7)); },
      [&] { return assistant().audiosend(&answers_, voice(large)); },
  };
  for (size_t i = 0; i < sends.size(); ++i) {
    // Names the failing send by its position in the list above.
    SCOPED_TRACE(i);
    answered(sends[i]);
    ASSERT_EQ(answers_.codes.back(), 0) << answers_.texts.back();
    // A reference is enough here, because nothing is appended until the next turn binds a new one.
    const auto& refused = answers_.messages.back();
    EXPECT_NE(refused.result_code, 0);
    EXPECT_FALSE(refused.desc.empty());
    EXPECT_TRUE(refused.message_id.empty());
  }
}

// A voice file sent without a sign-in still gets code 0 and is refused through result_code 2. The
// assistant and gift lists behave differently: there the code itself is not 0.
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
  // Stops on another count; the loop below would otherwise pass on an empty list without checking
  // anything.
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    EXPECT_FALSE(item.name.empty());
    EXPECT_FALSE(item.alias.empty());
    EXPECT_EQ(item.remark, item.memo);
    EXPECT_EQ(item.result_code, "0");
  }
}

TEST_F(ClientAssistantTest, AssistantListStatusAndIntroduction) {
  ASSERT_FALSE(signIn().empty());
  answered([&] { return assistant().getAssistant(&answers_); });
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.texts.back();
  // Copied, since its introduction is compared with a later answer after more lists have been
  // appended.
  const auto listed = answers_.assistantLists.back();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed.front().ua_id, "101");
  EXPECT_EQ(listed.front().name, "小薇");
  EXPECT_EQ(listed.front().status, "2");
  EXPECT_EQ(listed.back().ua_id, "102");
  EXPECT_EQ(listed.back().name, "小安");
  EXPECT_EQ(listed.back().status, "1");
  // Goes through pointers to the text fields, so that one check covers all of them for both
  // assistants.
  for (const auto& a : listed) {
    for (const std::string* text : {&a.chinese_name, &a.head_img, &a.introduce, &a.skills, &a.personality,
                                    &a.speciality, &a.tall, &a.weight, &a.blood, &a.constellation, &a.hobby,
                                    &a.favorites, &a.bwh, &a.photo_img}) {
      EXPECT_FALSE(text->empty());
    }
  }

  // Raising 102 to status "2" must also lower 101. The list starts as 101 = "2", 102 = "1" and is
  // expected back as 101 = "1", 102 = "2".
  answered([&] { return assistant().updateAssistant(&answers_, {102, "2"}); });
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.updates.back().result_code, 0) << answers_.updates.back().desc;
  // An unknown assistant is refused with a reason; the list read next also shows that the refusal
  // left the change to 102 in place.
  answered([&] { return assistant().updateAssistant(&answers_, {999, "1"}); });
  EXPECT_EQ(answers_.updates.back().result_code, 1);
  EXPECT_FALSE(answers_.updates.back().desc.empty());
  answered([&] { return assistant().getAssistant(&answers_); });
  ASSERT_EQ(answers_.assistantLists.back().size(), 2u);
  EXPECT_EQ(answers_.assistantLists.back().front().status, "1");
  EXPECT_EQ(answers_.assistantLists.back().back().status, "2");

  answered([&] { return assistant().assistantIntroduce(&answers_, {102}); });
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.introductions.back().ua_id, "102");
  EXPECT_EQ(answers_.introductions.back().introduce, listed.back().introduce);
  // For an unknown id the command's code itself reports the failure. The callback still delivers a
  // response, an empty one, so back() is valid.
  answered([&] { return assistant().assistantIntroduce(&answers_, {5}); });
  EXPECT_NE(answers_.codes.back(), 0);
  EXPECT_TRUE(answers_.introductions.back().introduce.empty());
}

// Follows one gift through its life: none held, a use refused, a purchase sent twice but counted
// once, then a use that takes one away.
TEST_F(ClientAssistantTest, GiftPurchaseCountsOnceUseAndList) {
  ASSERT_FALSE(signIn().empty());
  answered([&] { return assistant().giftRestore(&answers_); });
  ASSERT_EQ(answers_.codes.back(), 0);
  const auto catalogue = answers_.giftLists.back();
  ASSERT_EQ(catalogue.size(), 6u);
  for (const auto& g : catalogue) {
    EXPECT_FALSE(g.name.empty());
    EXPECT_FALSE(g.file_url.empty());
    EXPECT_LE(g.gif_images.size(), 3u);
  }
  // Must be "0" and not "": the cake is in the list, with none held yet.
  ASSERT_EQ(held("cake"), "0");

  // Nothing is held yet, so the use is refused, and the answer still carries the message's id so
  // that the client can find the message concerned.
  answered([&] { return assistant().giftUse(&answers_, gift("cake", 1, "GIFT-MSG-1")); });
  EXPECT_EQ(answers_.gifts.back().result_code, 2);
  EXPECT_EQ(answers_.gifts.back().gift_uuid, "GIFT-MSG-1");

  // The payment flow repeats one purchase under its order's id.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Both attempts have to succeed, although just the first may add to the holding: a repeated
    // order is answered like a new one.
    answered([&] { return assistant().giftBuy(&answers_, gift("cake", 3, "ORDER-20261216-0001")); });
    ASSERT_EQ(answers_.codes.back(), 0);
    EXPECT_EQ(answers_.gifts.back().result_code, 0) << answers_.gifts.back().desc;
    // A purchase returns no gift id, while a use returns the one it was sent.
    EXPECT_TRUE(answers_.gifts.back().gift_uuid.empty());
  }
  // 3 and not 6, because the second attempt had the same order id.
  EXPECT_EQ(held("cake"), "3");

  answered([&] { return assistant().giftUse(&answers_, gift("cake", 1, "GIFT-MSG-2")); });
  EXPECT_EQ(answers_.gifts.back().result_code, 0) << answers_.gifts.back().desc;
  EXPECT_EQ(answers_.gifts.back().gift_uuid, "GIFT-MSG-2");
  // 3 bought less 1 used.
  EXPECT_EQ(held("cake"), "2");
}

TEST_F(ClientAssistantTest, EmoticonByItsBracketedCode) {
  ASSERT_FALSE(signIn().empty());
  answered([&] { return assistant().getPhiz(&answers_, "[zhayan]"); });
  ASSERT_EQ(answers_.codes.back(), 0);
  const auto phiz = answers_.phizs.back();
  EXPECT_EQ(phiz.result_code, 0);
  EXPECT_EQ(phiz.phiz_code, "[zhayan]");
  EXPECT_EQ(phiz.phiz_desc, "眨眼");
  EXPECT_FALSE(phiz.phiz_url.empty());
  EXPECT_EQ(phiz.gif_images.size(), 2u);

  // A code the server does not know is refused through result_code, and there is no picture
  // address to load.
  answered([&] { return assistant().getPhiz(&answers_, "[nothing]"); });
  EXPECT_EQ(answers_.phizs.back().result_code, 1);
  EXPECT_TRUE(answers_.phizs.back().phiz_url.empty());
}

// The refusal comes as a code other than 0, yet the callbacks run and hand over empty lists.
TEST_F(ClientAssistantTest, ProfileAndGiftRequestsFromAnotherDeviceAreRefused) {
  // No sign-in: the demo knows no device.
  answered([&] { return assistant().getAssistant(&answers_); });
  EXPECT_NE(answers_.codes.back(), 0);
  EXPECT_TRUE(answers_.assistantLists.back().empty());
  answered([&] { return assistant().giftRestore(&answers_); });
  EXPECT_NE(answers_.codes.back(), 0);
  EXPECT_TRUE(answers_.giftLists.back().empty());
}

// Gathers the picture addresses out of the assistant list, the gift list and three emoticons, then
// downloads each and reads its PNG header.
TEST_F(ClientAssistantTest, EveryPictureAddressDownloadsAsAPng) {
  // Has to happen before the downloads, which ask this same server for the pictures.
  PictureFolder(PictureFolder::treeFolder()).install(server_);
  ASSERT_FALSE(signIn().empty());
  // A set, so an address used twice would make the total below come out too small.
  std::set<std::string> addresses;
  answered([&] { return assistant().getAssistant(&answers_); });
  for (const auto& a : answers_.assistantLists.back()) addresses.insert({a.head_img, a.photo_img});
  answered([&] { return assistant().giftRestore(&answers_); });
  for (const auto& g : answers_.giftLists.back()) {
    addresses.insert(g.file_url);
    addresses.insert(g.gif_images.begin(), g.gif_images.end());
  }
  for (const char* code : {"[hehe]", "[zhayan]", "[haixiu-ing]"}) {
    answered([&] { return assistant().getPhiz(&answers_, code); });
    addresses.insert(answers_.phizs.back().phiz_url);
    addresses.insert(answers_.phizs.back().gif_images.begin(), answers_.phizs.back().gif_images.end());
  }
  // Two portraits, two photos, six gift pictures, eleven gift animation frames, and for each of
  // the three emoticons its picture and two frames: 2 + 2 + 6 + 11 + 9 = 30 different addresses.
  EXPECT_EQ(addresses.size(), 2u + 2u + 6u + 11u + 3u * 3u);
  // The eight bytes every PNG file starts with.
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    ASSERT_EQ(address.rfind(server_.baseUrl() + "pictures/", 0), 0u);
    const auto picture = testserver::client::fetch(address);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/png");
    // Needed before the reads below: the header fields checked here end at byte 23.
    ASSERT_GT(picture.body.size(), 24u);
    EXPECT_EQ(picture.body.substr(0, 8), signature);
    // The header chunk's size: something to draw, and kept small.
    const auto dimension = [&](size_t at) {
      // PNG numbers are stored with the highest byte first; 00 00 01 90 gives 256 + 144 = 400. The
      // casts keep bytes above 0x7f from turning negative where char is signed.
      return (static_cast<unsigned char>(picture.body[at]) << 24) | (static_cast<unsigned char>(picture.body[at + 1]) << 16) |
             (static_cast<unsigned char>(picture.body[at + 2]) << 8) | static_cast<unsigned char>(picture.body[at + 3]);
    };
    EXPECT_EQ(picture.body.substr(12, 4), "IHDR");
    // The width is at byte 16 and the height at byte 20, right after the chunk's name at byte 12.
    EXPECT_GT(dimension(16), 0);
    EXPECT_LE(dimension(16), 400);
    EXPECT_GT(dimension(20), 0);
    EXPECT_LE(dimension(20), 400);
  }
}

}  // namespace
}  // namespace devserver::test
