// The person card: its rows for a colleague and for a phone contact, its
// headers and cells, the call / text / mail offer, adding the person to the
// phone's address book through the unknown-person card, and opening a
// superior's card against the in-process demo enterprise.

#include "app/contacts/ContactPersonDetailViewController.h"

#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/ContactsStores.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/device/AddressBook.h"
#include "platform/device/MessageComposer.h"
#include "platform/graphics/TextLayout.h"
#include "platform/net/Reachability.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UnknownPersonViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/contacts/SignedInDirectoryFixture.h"
#include "tests/server/Codec.h"
#include "tests/server/HttpMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Detail = ContactPersonDetailViewController;
using platform::MessageComposeResult;

constexpr const char* kPersonPath = "/interface2/contacts/person_detail.json";

std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

// "key|value|type" per row; a relation row shows its node's name as value.
std::vector<std::string> describe(const std::vector<Detail::Row>& rows)
{
    // A row with an entity is written by the node's name, "?" if the name is absent, and its value
    // is ignored; other rows show their value.
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.key + "|" + (row.entity ? row.entity->name().value_or("?") : row.value) + "|" + row.type);
    return out;
}

// The node has an id, a type and a name; detail, mail and the other texts stay absent until a case
// sets them.
std::shared_ptr<ContactEntityData> personNode(const std::string& name, int type = ContactEntityData::Person)
{
    auto node = std::make_shared<ContactEntityData>();
    node->setContact_id("id-" + name);
    node->setType(type);
    node->setName(name);
    return node;
}

using Phones = std::optional<ContactPersonEntity::PhoneList>;

// The order is business, matched, personal. An absent list and an empty one are kept apart, so a
// case can pass either; fields without a parameter, such as the reporting lines, stay as they were
// made.
std::shared_ptr<ContactPersonEntity> card(Phones business, Phones matched, Phones personal,
    std::optional<std::string> mail = std::nullopt)
{
    auto entity = std::make_shared<ContactPersonEntity>();
    entity->setBusiness_phones(std::move(business));
    entity->setMatched_phones(std::move(matched));
    entity->setPersonal_phones(std::move(personal));
    entity->setMail(std::move(mail));
    return entity;
}

// The rows come in a fixed order: department, station, work numbers, private numbers, mail. The
// work and mail rows appear even when empty, while private rows need a number.
TEST(ContactPersonDetailRows, AColleaguesInformationRows)
{
    struct Case {
        const char* name;
        std::shared_ptr<ContactPersonEntity> detail;
        std::optional<std::string> nodeMail;
        std::vector<std::string> rows;
    };
    // In the first case business 1001, 1002 and matched 1002, 1003 give work rows 1001, 1002,
    // 1003. The private list drops its own repeat of 1001 but is not compared with the work
    // numbers, so 1001 shows again. A mail on the card goes before the node's; in the second case
    // it is "", so the node's is used.
    const Case cases[] = {
        { "numbers merged, work first",
            card(ContactPersonEntity::PhoneList { "1001", "1002" }, ContactPersonEntity::PhoneList { "1002", "1003" },
                ContactPersonEntity::PhoneList { "1001", "1001" }, "own@corp.test"),
            "node@corp.test",
            { "部        门|研发部|typeOfOthers", "职        位|架构师|typeOfOthers", "工作电话|1001|typeOfPhoneNO",
                "工作电话|1002|typeOfPhoneNO", "工作电话|1003|typeOfPhoneNO", "私人电话|1001|typeOfPhoneNO",
                "邮        箱|own@corp.test|typeOfEmail" } },
        { "no numbers, the node's mail",
            card(std::nullopt, ContactPersonEntity::PhoneList { "" }, std::nullopt, ""), "node@corp.test",
            { "部        门|研发部|typeOfOthers", "职        位|架构师|typeOfOthers", "工作电话||typeOfPhoneNO",
                "邮        箱|node@corp.test|typeOfEmail" } },
        { "no mail anywhere", card(std::nullopt, std::nullopt, ContactPersonEntity::PhoneList { "139" }), std::nullopt,
            { "部        门|研发部|typeOfOthers", "职        位|架构师|typeOfOthers", "工作电话||typeOfPhoneNO",
                "私人电话|139|typeOfPhoneNO", "邮        箱||typeOfEmail" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto node = personNode("王五");
        node->setDepartment("研发部");
        node->setStation("架构师");
        node->setMail(each.nodeMail);
        node->setDetail(each.detail);
        EXPECT_EQ(describe(Detail::informationRows(*node)), each.rows);
    }

    // Without a detail there is nothing to show, not even the rows that otherwise appear when
    // empty. A detail of another class, here a department, counts as none.
    auto bare = personNode("王五");
    EXPECT_TRUE(Detail::informationRows(*bare).empty());
    bare->setDetail(std::make_shared<ContactDepartmentEntity>());
    EXPECT_TRUE(Detail::informationRows(*bare).empty());
    EXPECT_TRUE(Detail::relationRows(*bare).empty());
}

// A title row appears just ahead of a list that has people in it, superiors before subordinates,
// so an empty or absent list leaves no title. A null entry in a list is passed over.
TEST(ContactPersonDetailRows, AColleaguesRelations)
{
    struct Case {
        const char* name;
        std::optional<ContactEntityList> managers;
        std::optional<ContactEntityList> reports;
        std::vector<std::string> rows;
    };
    const std::string superiors = localized("CVSuperiors");
    const std::string subordinates = localized("CVSubordinates");
    const Case cases[] = {
        { "both", ContactEntityList { personNode("李四") }, ContactEntityList { personNode("赵六"), personNode("孙七") },
            { "|" + superiors + "|typeOfTitle", "|李四|typeOfEntity", "|" + subordinates + "|typeOfTitle",
                "|赵六|typeOfEntity", "|孙七|typeOfEntity" } },
        { "reports only", ContactEntityList {}, ContactEntityList { personNode("赵六"), nullptr },
            { "|" + subordinates + "|typeOfTitle", "|赵六|typeOfEntity" } },
        { "none", std::nullopt, ContactEntityList {}, {} },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto detail = card(std::nullopt, std::nullopt, std::nullopt);
        detail->setManager(each.managers);
        detail->setDirect_reports(each.reports);
        // Colleagues under the same manager are set in every case and expected in none, which
        // shows that this list gives no rows.
        detail->setSame_manager(ContactEntityList { personNode("同事") });
        auto node = personNode("王五");
        node->setDetail(detail);
        EXPECT_EQ(describe(Detail::relationRows(*node)), each.rows);
    }
}

// Empty and "(null)" texts give no row for organization and department, so the station leads.
// Phones without a value are skipped, yet a mail without one keeps its row with an empty value.
TEST(ContactPersonDetailRows, APhoneContactsRows)
{
    auto contact = std::make_shared<ContactLocationPersonData>();
    contact->setOrganization("");
    contact->setDepartment("(null)");
    contact->setStation("店长");
    // The first label loses its colon. The second entry has an empty value and the fourth
    // "(null)", so both are dropped. The third and fifth have no usable label and take the
    // localized default.
    contact->setPhones(platform::Array {
        userInfoTexts({ { "label", "手机：" }, { "value", "138 0013 8000" } }),
        userInfoTexts({ { "label", "住宅" }, { "value", "" } }),
        userInfoTexts({ { "label", "(null)" }, { "value", "010-1234" } }),
        userInfoTexts({ { "value", "(null)" } }),
        userInfoTexts({ { "value", "020-5678" } }),
    });
    contact->setMails(platform::Array {
        userInfoTexts({ { "emailLabel", "工作：" }, { "emailContent", "a@b.test" } }),
        userInfoTexts({ { "emailContent", "(null)" } }),
    });
    auto node = personNode("小王", ContactEntityData::DeviceContact);
    node->setDetail(contact);
    const std::string phone = localized("电话");
    const std::string mail = localized("邮箱");
    EXPECT_EQ(describe(Detail::informationRows(*node)),
        (std::vector<std::string> { localized("职位") + "|店长|typeOfOthers", "手机|138 0013 8000|typeOfPhoneNO",
            phone + "|010-1234|typeOfPhoneNO", phone + "|020-5678|typeOfPhoneNO", "工作|a@b.test|typeOfEmail",
            mail + "||typeOfEmail" }));
    EXPECT_TRUE(Detail::relationRows(*node).empty());
}

// labelText strips full-width and ASCII colons and adds one full-width colon at the end, unless
// what is left is blank: " ：: " gives two spaces and no colon. mailtoAddress keeps "@" but encodes
// "?", "=" and "&", which would otherwise start or separate header fields.
TEST(ContactPersonDetailRows, LabelsAndMailAddresses)
{
    EXPECT_EQ(Detail::labelText("部        门"), "部        门：");
    EXPECT_EQ(Detail::labelText(" ：: "), "  ");
    EXPECT_EQ(Detail::labelText(""), "");
    EXPECT_EQ(Detail::mailtoAddress("li lei@corp.test"), "mailto:li%20lei@corp.test");
    EXPECT_EQ(Detail::mailtoAddress("李雷@公司.test"), "mailto:%E6%9D%8E%E9%9B%B7@%E5%85%AC%E5%8F%B8.test");
    EXPECT_EQ(Detail::mailtoAddress("a?b=c&d"), "mailto:a%3Fb%3Dc%26d");
}

// Asks the reachability stand-in, as the application does.
class NetworkDelegate : public apptest::RecordingAppDelegate {
public:
    bool checkNetworkIsOK() override { return checkNewWork(false); }
    bool checkNetworkIsOKAndShowTipsAtTop() override { return checkNewWork(true); }
};

// Collects the nodes handed back on leaving, in order, so a case can check both that the call came
// once and for which node.
class RecordingDetailDelegate : public ContactPersonDetailViewControllerDelegate {
public:
    void goBackToAddressBook(const std::shared_ptr<ContactEntityData>& node) override { left.push_back(node); }
    std::vector<std::shared_ptr<ContactEntityData>> left;
};

// Signs in, puts a plain host controller under a navigation controller and opens person cards on
// top of it. Shared state that a case may change, such as the toast presenter, the network status
// and the address book, is put back in TearDown.
class ContactPersonDetailTest : public contactstest::SignedInDirectoryFixture {
protected:
    void SetUp() override
    {
        delegate = std::make_shared<NetworkDelegate>();
        platform::AddressBook::resetProcessState();
        SignedInDirectoryFixture::SetUp();
        // A fatal failure inside the base set-up returns from that function alone, so it has to be
        // checked before going on.
        if (HasFatalFailure())
            return;
        auto& defaults = platform::UserDefaults::standard();
        // This name is expected as the organization when all information is added to the phone.
        defaults.setObjectForKey(std::string("示例科技"), Detail::kEnterpriseNameKey);
        // The domain answer carries the reporting lines.
        defaults.setObjectForKey(platform::Value(true), "kDomainEnter");
        host = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::initWithRootViewController(host);
        ui::ScreenDriver::show(*window, navigation);
        // Network tips are caught here instead of being shown. The function holds this fixture's
        // address, which is why TearDown must take it away.
        Utility::setToastPresenter([this](const Utility::Toast& toast) { networkToasts.push_back(toast.text); });
        // Requests made while signing in are forgotten, so later hit counts start at zero.
        server.clearRecords();
    }

    void TearDown() override
    {
        Utility::setToastPresenter({});
        platform::Reachability::clearNetworkStatusForTesting();
        ui::PopupPanel::reset();
        ui::Toast::reset();
        screen.reset();
        navigation.reset();
        host.reset();
        LocationGetContactsStruct::attemptDealloc();
        platform::AddressBook::resetProcessState();
        SignedInDirectoryFixture::TearDown();
    }

    // A colleague as the directory lists him, with `detail` attached.
    static std::shared_ptr<ContactEntityData> colleague(std::shared_ptr<ContactPersonEntity> detail)
    {
        // The rows of this node depend on its card: 0 is the department, 1 the station, 2 the
        // first work number or its empty row. With at most one work number and no private one,
        // mail is row 3.
        auto node = personNode("王五");
        node->setDepartment("研发部");
        node->setStation("架构师");
        node->setDetail(std::move(detail));
        return node;
    }

    Detail& open(std::shared_ptr<ContactEntityData> node, bool hideWish = false)
    {
        // Node, wish and delegate are set before the push, so they are there when the screen comes
        // up. The delegate is a plain pointer to a member of the fixture, so the recorder must
        // stay alive as long as the screen.
        screen = Detail::init();
        screen->setD_contactEntityData(std::move(node));
        screen->m_isHideAddToAddressBookBtn = hideWish;
        screen->delegate = &leaving;
        navigation->pushViewController(screen, true);
        ui::ScreenDriver::settle();
        return *screen;
    }

    ui::TableView& table() { return *screen->infoTableView(); }

    ui::TableViewCell& cellAt(int section, int row)
    {
        // The row is scrolled into view first, so that the table has a cell to give for it.
        table().scrollToRowAtIndexPath({ section, row }, ui::TableViewScrollPosition::None, false);
        ui::TableViewCell* cell = table().cellForRowAtIndexPath({ section, row });
        EXPECT_NE(cell, nullptr);
        return *cell;
    }

    ui::Button* addButton()
    {
        // The button sits in the header of its section and is found there by tag; null means that
        // the header or the button is missing.
        table().scrollToRowAtIndexPath({ 0, 0 }, ui::TableViewScrollPosition::Top, false);
        ui::View* header = table().headerViewForSection(Detail::AddButton);
        return header ? dynamic_cast<ui::Button*>(header->viewWithTag(Detail::kAddButtonTag)) : nullptr;
    }

    std::vector<std::string> sheetTitles()
    {
        ui::ActionSheet* sheet = ui::ScreenDriver::presentedSheet();
        return sheet ? sheet->buttonTitles() : std::vector<std::string> {};
    }

    ui::ViewController* presented() { return ui::ScreenDriver::presentedScreen(*screen); }

    // The unknown-person card shown after a choice of the add sheet.
    ui::UnknownPersonViewController* addThroughSheet(int choice)
    {
        // The card has one work and one private number and a mail, so the two choices can be told
        // apart by what reaches the record. Choice 0 takes names and phones, 1 all information.
        open(colleague(card(ContactPersonEntity::PhoneList { "010-8888 1001" }, std::nullopt,
            ContactPersonEntity::PhoneList { "138 0013 8000" }, "wangwu@corp.test")));
        ui::Button* button = addButton();
        // EXPECT is used with an explicit return because the fatal ASSERT macros need a function
        // returning void.
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->sendActionsForControlEvents(ui::TouchUpInside);
        EXPECT_EQ(sheetTitles(),
            (std::vector<std::string> { Detail::kNamesAndPhonesTitle, Detail::kAllInformationTitle, localized("CVCancel") }));
        EXPECT_TRUE(ui::ScreenDriver::pressSheetButton(choice));
        ui::ScreenDriver::settle();
        // The unknown-person card is not pushed beside the detail screen but is the top of the
        // screen's own controller myNav, which is presented over it.
        return screen->myNav() ? dynamic_cast<ui::UnknownPersonViewController*>(screen->myNav()->topViewController())
                               : nullptr;
    }

    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<Detail> screen;
    RecordingDetailDelegate leaving;
    std::vector<std::string> networkToasts;
};

// The relations section exists just when there is a title to show: two sections without it, three
// with it. A node without a detail has no information rows, while a bare card still has four:
// department, station, empty work number and empty mail.
TEST_F(ContactPersonDetailTest, SectionsAndTitleRowsFollowTheRelations)
{
    auto withReports = card(std::nullopt, std::nullopt, std::nullopt);
    withReports->setDirect_reports(ContactEntityList { personNode("赵六") });
    struct Case {
        const char* name;
        std::shared_ptr<platform::Object> detail;
        int sections;
        int infoRows;
    };
    const Case cases[] = {
        { "no detail", nullptr, 2, 0 },
        { "no relations", card(std::nullopt, std::nullopt, std::nullopt), 2, 4 },
        { "reports only", withReports, 3, 4 },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        if (screen)
            navigation->popViewControllerAnimated(false);
        auto node = personNode("王五");
        node->setDetail(each.detail);
        open(node);
        EXPECT_EQ(table().numberOfSections(), each.sections);
        EXPECT_EQ(table().numberOfRowsInSection(0), each.infoRows);
        EXPECT_EQ(table().rectForHeaderInSection(Detail::Information).height(), Detail::kNameCardHeight);
        EXPECT_EQ(table().rectForHeaderInSection(Detail::AddButton).height(), Detail::kButtonHeaderHeight);
    }

    // The subordinates' title opens the relations with a rounded box.
    ui::TableViewCell& title = cellAt(Detail::Relations, 0);
    // The card of the last case is still open here, the one with subordinates and no superiors, so
    // their title is row 0 and the person row 1.
    EXPECT_EQ(title.reuseIdentifier(), "Cell3");
    auto* label = dynamic_cast<ui::Label*>(title.contentView().viewWithTag(Detail::kTitleTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), localized("CVSubordinates"));
    EXPECT_EQ(title.contentView().subviews().at(0)->cornerRadius(), 10);
    EXPECT_EQ(table().rectForRowAtIndexPath({ Detail::Relations, 0 }).height(), Detail::kTitleRowHeight);
    EXPECT_EQ(cellAt(Detail::Relations, 1).reuseIdentifier(), "Cell2");
}

// The node's type decides first: a person shows the button though hiding was asked for, and a
// device contact hides it though it was not. The wish counts for the type Other.
TEST_F(ContactPersonDetailTest, TheAddButtonFollowsTheNodesTypeBeforeTheCreatorsWish)
{
    struct Case {
        int type;
        bool wish;
        bool hidden;
    };
    const Case cases[] = {
        { ContactEntityData::Person, true, false },
        { ContactEntityData::DeviceContact, false, true },
        { ContactEntityData::Other, true, true },
        { ContactEntityData::Other, false, false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.type) + (each.wish ? " hide" : " show"));
        open(personNode("王五", each.type), each.wish);
        ui::Button* button = addButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isHidden(), each.hidden);
        EXPECT_EQ(table().rectForHeaderInSection(Detail::AddButton).height(), Detail::kButtonHeaderHeight);
        navigation->popViewControllerAnimated(false);
    }
}

TEST_F(ContactPersonDetailTest, ALongDepartmentWrapsWhileALongNumberKeepsOneLine)
{
    const std::string department = "华北大区研发中心基础平台部移动终端组客户端开发小组";
    const std::string number = "010-8888 1001 转 2345 6789 0123";
    auto node = colleague(card(ContactPersonEntity::PhoneList { number }, std::nullopt, std::nullopt));
    node->setDepartment(department);
    open(node);
    const ui::Font font = ui::Font::system(16);
    // The row grows from 44 by what the department text needs beyond its label, both measured at
    // width 185: text three lines high beside a one-line label adds two lines. The number's row
    // keeps 44 and one line.
    const double expected = 44 + gfx::TextLayout::measure(department, font, { 185, 1000 }).height
        - gfx::TextLayout::measure(Detail::kDepartmentLabel, font, { 185, 1000 }).height;
    // Makes sure the sample really wraps; otherwise the comparison below would hold for a fixed
    // height of 44 too.
    ASSERT_GT(expected, 44);
    EXPECT_DOUBLE_EQ(table().rectForRowAtIndexPath({ 0, 0 }).height(), expected);
    EXPECT_EQ(table().rectForRowAtIndexPath({ 0, 2 }).height(), 44);

    auto* departmentValue = dynamic_cast<ui::Label*>(cellAt(0, 0).contentView().viewWithTag(Detail::kValueTag));
    ASSERT_NE(departmentValue, nullptr);
    EXPECT_EQ(departmentValue->numberOfLines(), 0);
    EXPECT_DOUBLE_EQ(departmentValue->frame().height(), expected);
    ui::TableViewCell& phone = cellAt(0, 2);
    auto* numberValue = dynamic_cast<ui::Label*>(phone.contentView().viewWithTag(Detail::kValueTag));
    auto* numberLabel = dynamic_cast<ui::Label*>(phone.contentView().viewWithTag(Detail::kLabelTag));
    ASSERT_NE(numberValue, nullptr);
    ASSERT_NE(numberLabel, nullptr);
    EXPECT_EQ(numberLabel->text(), "工作电话：");
    EXPECT_EQ(numberValue->text(), number);
    EXPECT_EQ(numberValue->numberOfLines(), 1);
    EXPECT_EQ(phone.accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    // The one-line value is cut before the row's arrow, not run under it;
    // the wrapping department, without an arrow, keeps its whole width.
    phone.layoutIfNeeded();
    // Both rectangles have to be in the cell's coordinates to be compared, hence the conversion
    // from the label's own bounds.
    const ui::Rect valueInRow = numberValue->convertRectToView(numberValue->bounds(), &phone);
    const ui::Rect content = phone.contentView().frame();
    EXPECT_LE(valueInRow.maxX(), content.maxX());
    EXPECT_LT(content.maxX(), phone.bounds().width() - 20) << "the arrow's room";
    EXPECT_DOUBLE_EQ(departmentValue->frame().width(), 185);
}

// The work row is present with an empty value, so it can be selected; the empty number then leaves
// no arrow, no sheet and an empty theSelectedValue.
TEST_F(ContactPersonDetailTest, AnEmptyWorkNumberShowsNoDisclosureAndOffersNothing)
{
    open(colleague(card(std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_EQ(cellAt(0, 2).accessoryType(), ui::TableViewCellAccessoryType::None);
    ui::ScreenDriver::selectRow(table(), { 0, 2 });
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);
    EXPECT_EQ(screen->theSelectedValue(), "");
}

// One card is used throughout: row 2 is its number, which offers call and text, and row 3 its
// mail. The dialled number and the text's recipient have lost their spaces.
TEST_F(ContactPersonDetailTest, APhoneRowCallsAndTextsAndEachComposerResultIsToasted)
{
    open(colleague(card(ContactPersonEntity::PhoneList { "010 8888 1001" }, std::nullopt, std::nullopt,
        "wangwu@corp.test")));
    ui::ScreenDriver::selectRow(table(), { 0, 2 });
    EXPECT_EQ(sheetTitles(), (std::vector<std::string> { "打电话", "发短信", localized("CVCancel") }));
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
    ASSERT_FALSE(ui::Application::shared().openedURLs().empty());
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel://01088881001");

    struct Case {
        int row;
        MessageComposeResult result;
        const char* toast;
    };
    // Row and result together choose the toast: a cancelled text and a cancelled mail are worded
    // differently, and Saved occurs for mail.
    const Case cases[] = {
        { 2, MessageComposeResult::Failed, "发送失败" },
        { 2, MessageComposeResult::Cancelled, "已取消发送" },
        { 2, MessageComposeResult::Sent, "发送成功" },
        { 3, MessageComposeResult::Cancelled, "取消操作" },
        { 3, MessageComposeResult::Saved, "保存成功" },
        { 3, MessageComposeResult::Sent, "发送成功" },
        { 3, MessageComposeResult::Failed, "发送失败" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.toast);
        // Toasts of the round before would otherwise be in the list compared below.
        ui::Toast::reset();
        ui::ScreenDriver::selectRow(table(), { 0, each.row });
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(each.row == 2 ? 1 : 0));
        ui::ScreenDriver::settle();
        const auto outbox = platform::MessageComposer::shared().outbox();
        ASSERT_FALSE(outbox.empty());
        EXPECT_EQ(outbox.back().recipients,
            (std::vector<std::string> { each.row == 2 ? "01088881001" : "wangwu@corp.test" }));
        // The newest outbox entry is the one just opened; its identifier tells which message the
        // result belongs to.
        ASSERT_TRUE(platform::MessageComposer::shared().finish(outbox.back().identifier, each.result));
        platform::RunLoop::main().poll();
        ui::ScreenDriver::settle();
        EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { each.toast }));
        const auto toasts = ui::Toast::visibleToasts();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0]->offset(), 70);
        EXPECT_EQ(toasts[0]->duration(), 2);
    }
}

// Two conditions are checked at different moments: the network when the row is selected, before a
// sheet appears, and the mail account after the mail button is pressed.
TEST_F(ContactPersonDetailTest, MailNeedsTheNetworkAndWithoutAnAccountOffersTheMailApplication)
{
    open(colleague(card(std::nullopt, std::nullopt, std::nullopt, "王五 wang@corp.test")));
    // The empty work number still takes row 2, which puts mail at row 3.
    const int mailRow = 3;
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    ui::ScreenDriver::selectRow(table(), { 0, mailRow });
    EXPECT_EQ(networkToasts.size(), 1u);
    EXPECT_EQ(ui::ScreenDriver::presentedSheet(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);

    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
    platform::MessageComposer::shared().setCanSendMail(false);
    ui::ScreenDriver::selectRow(table(), { 0, mailRow });
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(dynamic_cast<BlockAlertView*>(alert), nullptr);
    EXPECT_EQ(alert->title(), localized("CVNote"));
    EXPECT_EQ(alert->message(), Detail::kNoMailAccountText);
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { localized("CVOK"), localized("CVCancel") }));
    // Counted beforehand, so the checks see just what the alert buttons add: one URL for OK, none
    // for cancel.
    const std::size_t opened = ui::Application::shared().openedURLs().size();
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), opened + 1);
    // The two Chinese characters are three UTF-8 bytes each and so three escapes each, the space
    // is %20, and "@" stays as it is.
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "mailto:%E7%8E%8B%E4%BA%94%20wang@corp.test");

    ui::ScreenDriver::selectRow(table(), { 0, mailRow });
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened + 1);
    EXPECT_TRUE(platform::MessageComposer::shared().outbox().empty());
}

// The short choice leaves department, job title and organization absent and the mails empty. The
// full choice adds them, the organization coming from the enterprise name stored in SetUp.
TEST_F(ContactPersonDetailTest, TheAddSheetFillsTheRecordAsChosen)
{
    struct Case {
        int choice;
        std::optional<std::string> department;
        std::optional<std::string> jobTitle;
        std::optional<std::string> organization;
        std::vector<platform::AddressBookEntry> emails;
    };
    const Case cases[] = {
        { 0, std::nullopt, std::nullopt, std::nullopt, {} },
        { 1, "研发部", "架构师", "示例科技", { { std::string("邮箱"), "wangwu@corp.test" } } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.choice);
        ui::UnknownPersonViewController* cardScreen = addThroughSheet(each.choice);
        ASSERT_NE(cardScreen, nullptr);
        EXPECT_EQ(presented(), screen->myNav().get());
        EXPECT_EQ(screen->myNav()->navigationBar().barStyle(), ui::BarStyle::Black);
        // The record keeps the numbers as written, spaces included, unlike a dialled number; the
        // labels are the row labels without a colon.
        const platform::AddressBookPerson& person = cardScreen->displayedPerson();
        EXPECT_EQ(person.firstName, "王五");
        EXPECT_EQ(person.phones, (platform::AddressBookMultiValue { { std::string("工作电话"), "010-8888 1001" },
                                     { std::string("私人电话"), "138 0013 8000" } }));
        EXPECT_EQ(person.department, each.department);
        EXPECT_EQ(person.jobTitle, each.jobTitle);
        EXPECT_EQ(person.organization, each.organization);
        EXPECT_EQ(person.emails, each.emails);
        EXPECT_EQ(cardScreen->message(), localized("添加联系人"));
        EXPECT_TRUE(cardScreen->allowsAddingToAddressBook());
        EXPECT_FALSE(cardScreen->allowsActions());

        // "返回" closes the card and keeps nothing.
        auto back = cardScreen->navigationItem().leftBarButtonItem();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->title(), localized("返回"));
        back->press();
        ui::ScreenDriver::settle();
        EXPECT_EQ(presented(), nullptr);
        EXPECT_TRUE(platform::AddressBook::createForDevice()->copyAllPeople().empty());
        navigation->popViewControllerAnimated(false);
    }
}

// Order matters: access is granted before the shared store is fetched, its first load is waited
// for, and the observer is added after that. The count then covers the reload caused by creating
// the contact.
TEST_F(ContactPersonDetailTest, CreatingTheContactWritesTheBookAndReloadsTheDeviceContacts)
{
    platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Authorized);
    auto store = LocationGetContactsStruct::shareLocationGetContactsStruct();
    test::pumpUntil([&] { return !store->isLoading(); });
    int reloads = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, LocationGetContactsStruct::kWillChangeNotification,
        [&reloads](const platform::Notification&) { ++reloads; });

    ui::UnknownPersonViewController* cardScreen = addThroughSheet(1);
    ASSERT_NE(cardScreen, nullptr);
    ui::ScreenDriver::selectRow(*cardScreen->tableView(), { ui::UnknownPersonViewController::Actions, 0 });
    ui::ScreenDriver::settle();
    // The observer refers to the local counter, so it is removed before that goes out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    EXPECT_EQ(presented(), nullptr);
    const auto people = platform::AddressBook::createForDevice()->copyAllPeople();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0]->firstName, "王五");
    EXPECT_EQ(people[0]->organization, "示例科技");
    EXPECT_EQ(people[0]->phones.size(), 2u);
    EXPECT_EQ(reloads, 1);
    // The reload may still be running once the notification has been counted; it is waited out
    // before TearDown resets the address book.
    test::pumpUntil([&] { return !store->isLoading(); });
}

// Selecting a relation does not open a card at once: the screen sends a search for that person's
// user name, remembers the node in theRequestEntity and pushes the next card when the answer to
// its own request arrives.
TEST_F(ContactPersonDetailTest, ASuperiorsCardOpensAfterItsDetailArrives)
{
    // 张三's own card as the directory answers it, relations included.
    auto self = personNode("张三");
    self->setUser_name("zhangsan");
    IContacts::ContactsPersonDetailRequestStruct request;
    request.search_info = "zhangsan";
    adapter().contactsPersonDetail(request);
    ASSERT_TRUE(waitForPosts(1));
    auto detail = userInfoObject<ContactPersonEntity>(recorder.posts.back().userInfo, "dataDetail");
    ASSERT_NE(detail, nullptr);
    self->setDetail(detail);
    open(self);
    // Row 0 is the title, so the first person is row 1.
    ASSERT_GE(screen->showEntities().size(), 2u);
    ASSERT_EQ(screen->showEntities()[1].entity->name(), "李四");
    // Drops the request that fetched this card; the count below is to cover the relation's request
    // alone.
    server.clearRecords();

    ui::ScreenDriver::selectRow(table(), { Detail::Relations, 1 });
    EXPECT_TRUE(screen->waiting());
    EXPECT_EQ(screen->theRequestEntity(), screen->showEntities()[1].entity);
    // Another screen's found answer while this one waits: passed by, the
    // relation keeps no card of someone else.
    platform::Dictionary others = userInfoTexts({ { "iErrorCode", "0" }, { "RequstResultCode", "0" } });
    others["dataDetail"] = platform::Value(detail);
    // A newly issued id differs from the one the screen waits for. The codes and the detail are
    // those of a found answer, so the id is what keeps it from being taken.
    setUserInfoText(others, ContactsAdapter::kRequestIdKey, std::to_string(ContactsAdapter::newRequestId()));
    postUserInfo(ContactsAdapter::kPersonDetailNotification, std::move(others));
    EXPECT_TRUE(screen->waiting());
    EXPECT_EQ(screen->theRequestEntity(), screen->showEntities()[1].entity);
    EXPECT_EQ(screen->showEntities()[1].entity->detail(), nullptr);
    EXPECT_EQ(navigation->topViewController(), screen.get());
    // theRequestEntity going null marks the end of the wait, whether or not a person was found.
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->theRequestEntity(); }));
    ui::ScreenDriver::settle();
    EXPECT_EQ(server.hits("GET", kPersonPath), 1);
    const auto sent = server.lastRequestTo(kPersonPath);
    ASSERT_TRUE(sent);
    // The parameter is accepted from the form or the query, since the case is about the name
    // searched for and not where it travels.
    const auto searched = testserver::findValue(sent->form, "search_info");
    EXPECT_EQ(searched.value_or(testserver::findValue(sent->queryPairs, "search_info").value_or("")), "lisi");
    EXPECT_FALSE(screen->waiting());
    auto* next = dynamic_cast<Detail*>(navigation->topViewController());
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, screen.get());
    // The next card shows the very node from the relation list, which now has the fetched detail
    // attached to it.
    EXPECT_EQ(next->d_contactEntityData(), screen->showEntities()[1].entity);
    EXPECT_NE(next->d_contactEntityData()->detailAs<ContactPersonEntity>(), nullptr);
    EXPECT_EQ(next->theRequestEntity(), nullptr);
    EXPECT_FALSE(next->showData().empty());
}

// An answer that finds nobody ends the wait with a toast and no push. Afterwards an answer that
// does find someone is ignored, because this screen has nothing pending.
TEST_F(ContactPersonDetailTest, AnUnknownRelationToastsAndAStrayAnswerOpensNothing)
{
    auto stranger = personNode("路人");
    stranger->setUser_name("nobody-here");
    auto detail = card(std::nullopt, std::nullopt, std::nullopt);
    detail->setManager(ContactEntityList { stranger });
    open(colleague(detail));

    ui::ScreenDriver::selectRow(table(), { Detail::Relations, 1 });
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->theRequestEntity(); }));
    EXPECT_EQ(navigation->topViewController(), screen.get());
    EXPECT_FALSE(screen->waiting());
    const auto toasts = ui::Toast::visibleToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text(), Detail::kNotFoundText);
    EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Top);
    EXPECT_EQ(toasts[0]->offset(), 70);
    EXPECT_EQ(toasts[0]->duration(), 1.5);

    // Another screen's answer, a found one, while nothing is pending here.
    ui::Toast::reset();
    IContacts::ContactsPersonDetailRequestStruct request;
    request.search_info = "lisi";
    // The posts so far are counted so that the wait is for this answer and not an earlier one.
    const std::size_t before = recorder.posts.size();
    adapter().contactsPersonDetail(request);
    ASSERT_TRUE(waitForPosts(before + 1));
    ui::ScreenDriver::settle();
    EXPECT_EQ(navigation->topViewController(), screen.get());
    EXPECT_TRUE(ui::Toast::visibleToasts().empty());
    // The stray answer was a found one, yet nothing of it ends up on the relation asked for
    // earlier.
    EXPECT_EQ(stranger->detail(), nullptr);
}

TEST_F(ContactPersonDetailTest, BackTellsTheDelegateThenPopsAndShowingAgainScrollsToTheTop)
{
    // Eight work and three private numbers with department, station and mail make fourteen rows,
    // enough for the table to scroll.
    auto node = colleague(card(ContactPersonEntity::PhoneList { "1", "2", "3", "4", "5", "6", "7", "8" }, std::nullopt,
        ContactPersonEntity::PhoneList { "9", "10", "11" }));
    open(node);
    ui::ScreenDriver::scrollTable(table(), 300);
    // Without a real offset first, the zero after viewWillAppear would prove nothing.
    ASSERT_GT(table().contentOffset().y, 0);
    screen->viewWillAppear(false);
    EXPECT_EQ(table().contentOffset().y, 0);

    ASSERT_FALSE(screen->navigationLeftButton->isHidden());
    screen->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    ASSERT_EQ(leaving.left.size(), 1u);
    EXPECT_EQ(leaving.left[0], node);
    EXPECT_EQ(navigation->topViewController(), host.get());
}

} // namespace
