/*
 * Drives the new-contact form through its text fields and navigation buttons, then looks at the
 * toasts shown, the people in the device address book and the UPDATE_CONTACT notifications posted.
 * SetUp presents the form over a plain home controller, so whether it has closed is read from the
 * screen that home presents. The tests that press a button fill both fields first, and settle the
 * screen driver before asking whether the form is still open.
 */
#include "app/invite/NewContactViewController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/invite/InviteScreenFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class NewContactViewControllerTest : public invitetest::InviteScreenTest {
protected:
    void SetUp() override
    {
        InviteScreenTest::SetUp();
        home = std::make_shared<ui::ViewController>();
        ui::ScreenDriver::show(*window, home);
        form = std::make_shared<NewContactViewController>();
        home->presentViewController(ui::NavigationController::initWithRootViewController(form), false);
        // The screens settle before the fields are looked at. Both are asserted here, so the tests
        // can dereference them without checks of their own.
        ui::ScreenDriver::settle();
        ASSERT_TRUE(form->nameTextField);
        ASSERT_TRUE(form->phoneTextField);
    }

    // Empties each field before typing, since one test fills the same form once per case and the
    // text of an earlier case must not stay in front of the new one.
    void fill(const std::string& name, const std::string& number)
    {
        for (auto [field, text] : { std::pair { form->nameTextField.get(), name },
                                    std::pair { form->phoneTextField.get(), number } }) {
            field->setText({});
            ui::Driver::typeText(*field, text);
        }
    }

    bool isOpen() const { return ui::ScreenDriver::presentedScreen(*home) != nullptr; }

    // Reads the address book afresh on each call. A person without a first name or a phone gives
    // an empty string in that place instead of being dropped, so an incomplete record still shows
    // up in a comparison.
    static std::vector<std::pair<std::string, std::string>> people()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& person : platform::AddressBook::createForDevice()->copyAllPeople())
            out.emplace_back(person->firstName.value_or(""),
                             person->phones.empty() ? std::string() : person->phones[0].value);
        return out;
    }

    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<NewContactViewController> form;
    test::PostRecorder updates { { "UPDATE_CONTACT" } };
};

TEST_F(NewContactViewControllerTest, TheFormShowsTwoLabelledRows)
{
    EXPECT_EQ(form->navigationTitleLabel->text(), "新联系人");
    ui::TableView& table = *form->tableV;
    EXPECT_EQ(table.style(), ui::TableViewStyle::Grouped);
    std::vector<std::string> labels;
    for (int row = 0; row < 2; ++row) {
        ui::TableViewCell* cell = table.cellForRowAtIndexPath({ 0, row });
        ASSERT_NE(cell, nullptr);
        labels.push_back(dynamic_cast<ui::Label&>(*cell->viewWithTag(NewContactViewController::kLabelTag)).text());
    }
    // Two ideographic spaces stretch the two-character name label to the width of the
    // four-character number label.
    EXPECT_EQ(labels, (std::vector<std::string> { "姓\u3000\u3000名:", "手机号码:" }));

    // Filling the rows again keeps one field per row.
    table.reloadData();
    table.reloadData();
    for (int row = 0; row < 2; ++row) {
        ui::TableViewCell* cell = table.cellForRowAtIndexPath({ 0, row });
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(ui::Driver::findAll<ui::TextField>(*cell).size(), 1u);
    }
    // One field per row is not enough: it must also be the very object the form holds, because
    // fill() types into that one.
    EXPECT_EQ(ui::Driver::findAll<ui::TextField>(*table.cellForRowAtIndexPath({ 0, 0 })).front(),
              form->nameTextField.get());
}

TEST_F(NewContactViewControllerTest, DoneSavesTheNameAndDigitsWithoutSpaces)
{
    fill("Li Lei", "138 0013 8000");
    ASSERT_TRUE(ui::Driver::tapView(*form->navigationRightButton));
    EXPECT_TRUE(toasts.empty());
    // The stored person and the notification are checked before settling, so both must be there
    // when the tap returns; only the closing may take longer.
    EXPECT_EQ(people(), (std::vector<std::pair<std::string, std::string>> { { "LiLei", "13800138000" } }));
    EXPECT_EQ(platform::AddressBook::createForDevice()->copyAllPeople().at(0)->phones.at(0).label,
              platform::AddressBookLabel::kMobile);
    EXPECT_EQ(updates.names(), (std::vector<std::string> { "UPDATE_CONTACT" }));
    ui::ScreenDriver::settle();
    EXPECT_FALSE(isOpen());
}

TEST_F(NewContactViewControllerTest, RefusedInputsShowTheirToastAndKeepTheForm)
{
    struct Case {
        const char* name;
        const char* number;
        const char* toast;
    };
    // With both fields empty the name's toast is expected, so the name is checked before the
    // number. A field of spaces counts as empty. A plus sign, hyphens or a letter make the number
    // wrong, while spaces between digits are accepted in the saving test.
    const Case cases[] = {
        { "", "", "姓名不可以为空！" },
        { "   ", "13800138000", "姓名不可以为空！" },
        { "李雷", " ", "号码不可以为空！" },
        { "李雷", "+8613800138000", "号码错误！" },
        { "李雷", "138-0013-8000", "号码错误！" },
        { "李雷", "1380013800a", "号码错误！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.number);
        toasts.clear();
        fill(c.name, c.number);
        ASSERT_TRUE(ui::Driver::tapView(*form->navigationRightButton));
        EXPECT_EQ(toasts, (std::vector<std::string> { c.toast }));
        // The number stays exactly as typed, even a lone space: what the check strips is not
        // written back to the field.
        EXPECT_EQ(form->phoneTextField->text(), c.number);
    }
    ui::ScreenDriver::settle();
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(people().empty());
    EXPECT_TRUE(updates.posts.empty());
}

TEST_F(NewContactViewControllerTest, ARefusedSaveIsShownAndTheFormStays)
{
    // The input below is valid, so the denied access to the address book is what makes the save
    // fail.
    platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Denied);
    fill("李雷", "13800138000");
    ASSERT_TRUE(ui::Driver::tapView(*form->navigationRightButton));
    EXPECT_EQ(toasts, (std::vector<std::string> { "保存失败" }));
    EXPECT_TRUE(updates.posts.empty());
    ui::ScreenDriver::settle();
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(form->nameTextField->text(), "李雷");
}

TEST_F(NewContactViewControllerTest, CancelClosesWithoutSaving)
{
    fill("李雷", "13800138000");
    ui::View* cancel = nullptr;
    // Cancel is recognised by its exact frame among the navigation view's buttons. If the layout
    // changes, the assertion after the loop stops the test before anything is tapped.
    for (ui::Button* button : ui::Driver::findAll<ui::Button>(*form->navigationView))
        if (button->frame() == ui::Rect { 5, 7, 60, 32 })
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(ui::Driver::tapView(*cancel));
    ui::ScreenDriver::settle();
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(people().empty());
    EXPECT_TRUE(updates.posts.empty());
}

} // namespace
