/*
 * Checks how ABRecordWrapper looks up one person by record id and what happens when the book may
 * not be read. Two people are saved before each test and their ids kept, since the lookups take
 * ids. contactWithRecordID() is run through combinations of system version, access status and
 * user's answer, while addressBookAdaptation() is followed through its found, unknown, unavailable
 * and refused outcomes. The outcome is observed in the returned wrapper, the console text and the
 * alert on screen.
 */
#include "app/contacts/ABRecordWrapper.h"

#include "app/contacts/VkrAddressBook.h"
#include "platform/device/DeviceFacts.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/contacts/AddressBookFixture.h"

#include <algorithm>

namespace {

using platform::AddressBook;
using platform::AddressBookAuthorization;
using platform::DeviceFacts;

class ABRecordWrapperTest : public contactstest::AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        store({ { "张三", "", { { "mobile", "13700137000" } } }, { "小明", "王", { { "main", "010-1234567" } } } });
        // Ids are matched by first name, so the order in which the book returns its people does
        // not matter.
        for (const auto& person : stored())
            (person->firstName == "小明" ? ming : zhang) = person->recordId;
        // Zero means the person was not found. A fatal failure in SetUp keeps the test body from
        // running with a useless id.
        ASSERT_NE(ming, 0);
        ASSERT_NE(zhang, 0);
    }

    // Folds a null wrapper and a wrapper without a record into "(none)". A record that lacks a
    // first name gives an empty string instead, so the two cases stay apart.
    static std::string firstNameOf(const std::shared_ptr<ABRecordWrapper>& wrapper)
    {
        return wrapper && wrapper->record() ? wrapper->record()->firstName.value_or("") : "(none)";
    }

    std::int32_t ming { 0 };
    std::int32_t zhang { 0 };
};

TEST_F(ABRecordWrapperTest, TheWrapperOfARecordIdAsksForAccessFromSixOn)
{
    struct Case {
        const char* version;
        AddressBookAuthorization status;
        // The reply given if access is requested. It matters only while the status is
        // undetermined: the 7.1 row is authorized and finds the person despite false, and the 8.0
        // row is denied and finds nobody despite true.
        bool answer;
        std::string expected;
        bool alert;
    };
    const Case cases[] = {
        { "6.0", AddressBookAuthorization::NotDetermined, true, "小明", false },
        { "7.1", AddressBookAuthorization::Authorized, false, "小明", false },
        { "6.0", AddressBookAuthorization::NotDetermined, false, "(none)", true },
        { "8.0", AddressBookAuthorization::Denied, true, "(none)", true },
        // Before 6.0 nobody is asked and the person is there whatever the status.
        { "5.1", AddressBookAuthorization::Denied, false, "小明", false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.version) + " status " + std::to_string(static_cast<int>(each.status)));
        // Has to precede the setters below, whose values it would otherwise discard. The saved
        // people survive it, as the ids still resolve.
        AddressBook::resetProcessState();
        // Removes an alert left by the preceding row. The 8.0 row raises one, and the 5.1 row
        // after it expects none.
        ui::PopupPanel::reset();
        DeviceFacts::setSystemVersion(each.version);
        AddressBook::setAuthorizationStatus(each.status);
        AddressBook::setAccessAnswer(each.answer);

        EXPECT_EQ(firstNameOf(ABRecordWrapper::contactWithRecordID(ming)), each.expected);
        EXPECT_EQ(ui::ScreenDriver::presentedAlert() != nullptr, each.alert);
    }
}

TEST_F(ABRecordWrapperTest, AdaptationWrapsTheAskedPersonOrNothing)
{
    // The first call starts from an undetermined status and obtains access, so the second call
    // finds the status authorized and logs the other message. The order of the two calls is
    // therefore part of the test.
    EXPECT_EQ(firstNameOf(ABRecordWrapper::addressBookAdaptation(zhang)), "张三");
    EXPECT_NE(console().find("The user has not yet made a choice"), std::string::npos);
    EXPECT_EQ(firstNameOf(ABRecordWrapper::addressBookAdaptation(ming)), "小明");
    EXPECT_NE(console().find("This application is authorized to access the data class."), std::string::npos);
    // An id no person has.
    EXPECT_EQ(ABRecordWrapper::addressBookAdaptation(std::max(ming, zhang) + 100), nullptr);
    // An unknown id is no refusal, so null comes back without an alert.
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(ABRecordWrapperTest, WithoutTheRequestCallThereIsNoHandleToReadFrom)
{
    // With the status authorized, the null result below must stem from the absent request call and
    // not from a refusal.
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    AddressBook::setHasAccessRequest(false);
    EXPECT_EQ(ABRecordWrapper::addressBookAdaptation(ming), nullptr);
    EXPECT_NE(console().find("copy address book failed! "), std::string::npos);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(ABRecordWrapperTest, TheRefusalAlertHasNoDelegateSoItsButtonsOnlyCloseIt)
{
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Restricted);
    // Makes the settings scheme openable, so that the empty list of opened URLs at the end shows
    // that nothing tried to open it, not that it was unavailable.
    ui::Application::shared().setCanOpenScheme("prefs", true);
    EXPECT_EQ(ABRecordWrapper::addressBookAdaptation(ming), nullptr);
    EXPECT_NE(console().find("The user cannot change this application’s status"), std::string::npos);

    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->delegate(), nullptr);
    EXPECT_EQ(alert->title(), platform::Bundle::localizedString("CVNote"));
    EXPECT_EQ(alert->message(), VkrAddressBook::kAccessAlertMessage);
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(),
              (std::vector<std::string> { platform::Bundle::localizedString("CVCancel"),
                                          platform::Bundle::localizedString("CVOK") }));
    // Index 1 is the CVOK button, the second of the two titles checked above.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

} // namespace
