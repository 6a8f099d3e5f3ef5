// The application's own commands against the demo enterprise: the road from
// the route to the policy, and what a signed-in client asks before it shows
// the home grid (person detail, help, version, categories, announcements).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logic/account/IAccount.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/more/IMore.h"
#include "logic/more/IMoreCallback.h"
#include "logic/notify/INotify.h"
#include "tests/server/devserver/DemoContent.h"
#include "logic/notify/INotifyCallback.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/client/ClientSession.h"
#include "tests/support/TestSupport.h"

namespace devserver::test {
namespace {

class ClientSignInTest : public ClientSession {};

// The four requests go out together, and their answers may come in any order. The checks therefore
// use the list kept for each kind of answer and never a position in `codes`.
TEST_F(ClientSignInTest, RouteKeyCredentialsPolicyAndPersonDetail) {
  ASSERT_FALSE(signIn().empty());

  account().getPolicy(&callback_);
  account().getPersonDetail(&callback_);
  account().verifyToken(&callback_);
  IAccount::UpPtRequestStruct upload{};
  // The space inside the text is part of the value handed over.
  IAccount::fillText(upload.pt, "0123abcd 4567ef89");
  account().upPUSH_Token(&callback_, upload);
  // signIn() has emptied `callback_`, so four counts just the requests above and none of the
  // sign-in's three answers.
  ASSERT_TRUE(waitForAnswers(4));

  ASSERT_EQ(callback_.policies.size(), 1u);
  const auto& policy = callback_.policies[0];
  EXPECT_EQ(policy.result_code, 0);
  // Asserted before front() and back(), which need a list that is not empty. The last item has an
  // empty title and still counts among the nine.
  ASSERT_EQ(policy.displayitems.size(), 9u);
  EXPECT_EQ(policy.displayitems.front().title, "通讯录");
  EXPECT_EQ(policy.displayitems.back().title, "");
  EXPECT_EQ(policy.assistants.size(), 2u);
  EXPECT_EQ(policy.permit_display_construction, 1);

  ASSERT_EQ(callback_.persons.size(), 1u);
  // AccountAnswers stores an empty optional when an answer carries no person, so one entry in the
  // list does not yet mean that there are details to read.
  ASSERT_TRUE(callback_.persons[0].has_value());
  EXPECT_EQ(callback_.persons[0]->name, "张三");
  EXPECT_EQ(callback_.persons[0]->business_phones.size(), 1u);

  ASSERT_EQ(callback_.tokens.size(), 1u);
  EXPECT_EQ(callback_.tokens[0].result_code, 0);
  ASSERT_EQ(callback_.uploads.size(), 1u);
  EXPECT_EQ(callback_.uploads[0].result_code, 0);
  EXPECT_FALSE(callback_.uploads[0].desc.empty());
}

// Keeps the latest answer of the kinds the test reads and one code for each answer of any kind.
// The records hold their defaults until an answer arrives, so they mean something only after the
// wait on `codes`.
struct MoreAnswers : IMoreCallback {
  void getVersionCallback(const int& code, const std::string&, const VersionResponseStruct& r) override {
    codes.push_back(code);
    version = r;
  }
  void feedbackCallback(const int& code, const std::string&, const FeedbackResponseStruct&) override {
    codes.push_back(code);
  }
  void helpCallback(const int& code, const std::string&, const HelpResponseStruct& r) override {
    codes.push_back(code);
    help = r;
  }
  void orgPublicResCategorypCallback(const int& code, const std::string&,
                                     const OrgPublicResCategoryResponseStruct& r) override {
    codes.push_back(code);
    categories = r;
  }
  // Only the code is kept here, as for feedback: the test asks for neither, but the interface's
  // callbacks are all given a body.
  void orgPublicPhoneNumberpCallback(const int& code, const std::string&,
                                     const OrgPublicPhoneNumberResponseStruct&) override {
    codes.push_back(code);
  }

  std::vector<int> codes;
  VersionResponseStruct version;
  HelpResponseStruct help;
  OrgPublicResCategoryResponseStruct categories;
};

// The counterpart for announcements. It has a `codes` list of its own, so the test can wait for
// three answers from one module and one from the other without mixing them up.
struct NotifyAnswers : INotifyCallback {
  void getBroadcastCallback(const int& code, const std::string&, const GetBroadcastResponseStruct& r,
                            const ICommand*) override {
    codes.push_back(code);
    broadcasts = r;
  }
  void getPublicContactsCallback(const int& code, const std::string&,
                                 const GetPublicContactsResponseStruct&, const ICommand*) override {
    codes.push_back(code);
  }
  void commitPublicResCallback(const int& code, const std::string&, const CommitPublicResResponseStruct&,
                               const ICommand*) override {
    codes.push_back(code);
  }

  std::vector<int> codes;
  GetBroadcastResponseStruct broadcasts;
};

TEST_F(ClientSignInTest, HelpVersionCategoriesAndAnnouncementsAfterSignIn) {
  ASSERT_FALSE(signIn().empty());
  // Both receivers are passed by address and must stay alive until their answers are in, which the
  // wait below sees to before anything is read.
  MoreAnswers more;
  NotifyAnswers notify;
  IMore& moreModule = *ManagerModule::sharedManagerModule()->getIMoreInstance();
  moreModule.getHelp(&more);
  moreModule.getVersion(&more);
  moreModule.orgPublicResCategory(&more, "0");
  INotify::GetBroadcastRequestStruct since{};
  // The braces zero the struct, so setting the first character leaves the text "0" with its
  // terminator behind it. Asking from 0 is meant to bring the full list, which the size check
  // against content::announcements() relies on.
  since.timestamp[0] = '0';
  ManagerModule::sharedManagerModule()->getINotifyInstance()->getBroadcast(&notify, since);
  ASSERT_TRUE(::test::pumpUntil([&] { return more.codes.size() == 3 && notify.codes.size() == 1; }, 30));
  // The three answers may come in any order, so this list cannot tell which command a code belongs
  // to; it shows only that none failed.
  EXPECT_EQ(more.codes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(notify.codes, (std::vector<int>{0}));

  EXPECT_EQ(more.help.result_code, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means that href
  // begins with the server's base URL; otherwise it is npos.
  EXPECT_EQ(more.help.href.rfind(server_.baseUrl(), 0), 0u) << more.help.href;
  EXPECT_EQ(more.version.result_code, 0);
  EXPECT_FALSE(more.version.version_name.empty());
  EXPECT_EQ(more.categories.result_code, 0);
  EXPECT_FALSE(more.categories.timestamp.empty());
  // Stops the test before front() is called on an empty list.
  ASSERT_EQ(more.categories.groups.size(), 2u);
  EXPECT_EQ(more.categories.groups.front().categorys.front().pid, "1");
  EXPECT_EQ(notify.broadcasts.resultCode, 0);
  EXPECT_EQ(notify.broadcasts.broadcasts.size(), content::announcements().size());
  EXPECT_GT(notify.broadcasts.timestamp, 0);
}

}  // namespace
}  // namespace devserver::test
