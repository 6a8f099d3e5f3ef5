/*
 * Shows a form for creating a team, with a name field and a box of member chips, and stores the
 * created team locally. The chips are rebuilt from selectArray by showScrollView, and view tags
 * tie each delete mark to its place in that list. Done sends the name and member ids through
 * ProjectTeamAdapter; the answer comes back as a notification to addGroup, which writes the team
 * and its members to the database, tells the listeners and closes the screen. The loading view
 * covers the time between sending and answer.
 */
#include "app/teams/AddGroupViewController.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/TeamControls.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>

namespace {

const ui::Color kBorderGrey { 0.6, 0.6, 0.6, 1 };
constexpr double kBoxX = 10;
constexpr double kBoxY = 118;

// Shared by all instances of the screen. Until a factory is set, the add button does nothing.
AddGroupViewController::MemberSelectionFactory s_memberSelectionFactory;

// A missing field and one that is not a string both read as empty text, so a count sent as the
// number 3 becomes "" and not "3".
std::string fieldText(const platform::Value& value, const char* key)
{
    const platform::Value& field = value[key];
    return field.isString() ? field.string() : std::string();
}

void logCreateAnswer(const char* format, const platform::Value& value)
{
    // The described value goes through maskSecrets first, and the line is written to the log file
    // only.
    RAVO_LOG_DEBUG_FILE_ONLY(format, logic::maskSecrets(platform::describe(value)).c_str());
}

} // namespace

void AddGroupViewController::setMemberSelectionFactory(MemberSelectionFactory factory)
{
    s_memberSelectionFactory = std::move(factory);
}

std::shared_ptr<AddGroupViewController> AddGroupViewController::init()
{
    return std::make_shared<AddGroupViewController>();
}

AddGroupViewController::~AddGroupViewController()
{
    // The handler registered in viewDidLoad captures this, so it must be removed before the object
    // goes away, or a late answer would call into a destroyed screen.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool AddGroupViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void AddGroupViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const double width = ui::Screen::main().bounds().size.width;

    setNavigationTitle(kTitle);
    // The standard left button is hidden because a text Cancel button takes its place.
    navigationLeftButton->setHidden(true);
    auto cancel = teamcontrols::barTextButton({ 5, 7, 60, 32 }, platform::Bundle::localizedString("CVCancel"));
    cancel->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });
    view()->addSubview(cancel);
    teamcontrols::showDoneButton(*navigationRightButton, this, [this] { rightButtonAction(); });

    auto strip = std::make_shared<ui::ImageView>(ui::Rect { 0, 44, width, 44 });
    strip->setImage(SkinManager::getImageWithName("todo_date.png"));
    // The name field is a subview of this image view, so the image view has to accept touches for
    // the field to be reachable.
    strip->setUserInteractionEnabled(true);
    view()->addSubview(strip);
    auto icon = std::make_shared<ui::ImageView>(ui::Rect { 10, 7, 26, 27 });
    icon->setImage(SkinManager::getImageWithName("project_name.png"));
    icon->setBackgroundColor(ui::Color::clear());
    strip->addSubview(icon);
    auto label = std::make_shared<ui::Label>(ui::Rect { 40, 7, 100, 30 });
    label->setText("项目组名称: ");
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    strip->addSubview(label);
    textField = std::make_shared<ui::TextField>(ui::Rect { 144, 7, 130, 30 });
    textField->setBorderStyle(ui::TextBorderStyle::None);
    textField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    textField->setTextColor(ui::Color::darkGray());
    textField->setBackgroundColor(ui::Color::clear());
    strip->addSubview(textField);

    showMembersView();

    // Registered until the destructor runs, not just while the screen is visible, so an answer is
    // still handled when another screen is on top.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ProjectTeamAdapter::kAddGroupNotification, [this](const platform::Notification& n) { addGroup(n); });
}

void AddGroupViewController::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    if (textField)
        textField->resignFirstResponder();
}

void AddGroupViewController::showMembersView()
{
    const double width = ui::Screen::main().bounds().size.width - 20;
    // The height of 200 is provisional; showScrollView sets the real one once the chips are
    // measured.
    members_v = std::make_shared<ui::View>(ui::Rect { kBoxX, kBoxY, width, 200 });
    members_v->setBackgroundColor(ui::Color::white());
    members_v->setCornerRadius(10);
    members_v->setClipsToBounds(true);
    members_v->setBorderWidth(1);
    members_v->setBorderColor(kBorderGrey);
    view()->addSubview(members_v);

    titleIV = std::make_shared<ui::ImageView>(ui::Rect { 0, -5, width, 50 });
    if (auto image = SkinManager::getImageWithName("todo_title.png"))
        titleIV->setImage(image->stretchable(300, 40));
    titleIV->setUserInteractionEnabled(true);
    auto title = std::make_shared<ui::Label>(ui::Rect { 10, 10, 100, 30 });
    title->setText("添加成员");
    title->setBackgroundColor(ui::Color::clear());
    titleIV->addSubview(title);
    members_v->addSubview(titleIV);

    // Goes last because showScrollView needs members_v to exist and places the chips below the
    // height of titleIV.
    showScrollView();
}

void AddGroupViewController::showScrollView()
{
    if (!members_v)
        return;
    // A member that is null or has no name still adds an empty entry. Skipping it would shift the
    // later chips against selectArray, and a delete mark would then remove the wrong person.
    std::vector<std::string> names;
    if (selectArray)
        for (const auto& member : *selectArray)
            names.push_back(member && member->name() ? *member->name() : std::string());
    const std::vector<teamcontrols::MemberChip> chips = teamcontrols::memberChips(names, "remind_delete.png");
    const double contentHeight = teamcontrols::chipsHeight(chips);
    // The visible part is capped, while the content size below keeps the full height, so the
    // surplus chips are reached by scrolling.
    const double visibleHeight = std::min(contentHeight, kMaxChipAreaHeight);
    const double boxWidth = members_v->frame().width();

    // This method runs again after each removal, so the previous scroll view is taken out first;
    // otherwise old chips would stay underneath the new ones.
    if (scroll_View)
        scroll_View->removeFromSuperview();
    scroll_View = std::make_shared<ui::ScrollView>(ui::Rect { 0, titleIV->frame().height(), boxWidth, visibleHeight });
    scroll_View->setBackgroundColor(ui::Color::clear());
    scroll_View->setPagingEnabled(false);
    scroll_View->setShowsVerticalScrollIndicator(true);
    scroll_View->setDelegate(this);
    scroll_View->setContentSize({ boxWidth, contentHeight });
    members_v->addSubview(scroll_View);

    for (std::size_t i = 0; i < chips.size(); ++i) {
        const auto& [chip, mark] = chips[i];
        chip->setTag(kFirstChipTag + static_cast<int>(i));
        // Mark tags start at 1 and delButton subtracts 1 again: the third member has i = 2 and tag
        // 3. Chips are numbered from kFirstChipTag so that a search by tag can tell the two apart.
        mark->setTag(static_cast<int>(i) + 1);
        // The handler is stored in the button itself, so it captures a plain pointer; an owning
        // one would make the button keep itself alive.
        ui::Button* raw = mark.get();
        mark->addTarget(this, ui::TouchUpInside, [this, raw](ui::Control&, ui::ControlEvent) { delButton(raw); });
        scroll_View->addSubview(chip);
    }

    // The rest of the box is laid out from here. With a header of 50 and 90 of visible chips,
    // scrollBottom is 140, the button strip spans 142 to 182, and the box becomes 190 high.
    const double scrollBottom = scroll_View->frame().maxY();
    if (addIV)
        addIV->removeFromSuperview();
    addIV = std::make_shared<ui::ImageView>(ui::Rect { 0, scrollBottom + 2, 200, 40 });
    addIV->setBackgroundColor(ui::Color::clear());
    addIV->setUserInteractionEnabled(true);
    auto add = teamcontrols::pictureButton({ 10, 0, 50, 40 }, "project_member_add_button.png", "project_member_add_button_down.png");
    add->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { addButtonAction(); });
    addIV->addSubview(add);
    auto remove = teamcontrols::pictureButton({ 70, 0, 50, 40 }, "project_member_delete_button.png",
                              "project_member_delete_button_down.png");
    remove->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { deleteButtonAction(); });
    addIV->addSubview(remove);
    members_v->addSubview(addIV);

    members_v->setFrame({ kBoxX, kBoxY, ui::Screen::main().bounds().size.width - 20, scrollBottom + 50 });
}

void AddGroupViewController::setDeleteMarksHidden(bool hidden)
{
    if (!scroll_View)
        return;
    // Walks the mark tags 1 to memberCount() given out by showScrollView. A tag with no view is
    // skipped.
    for (std::size_t tag = 1; tag <= memberCount(); ++tag)
        if (ui::View* mark = scroll_View->viewWithTag(static_cast<int>(tag)))
            mark->setHidden(hidden);
}

void AddGroupViewController::addButtonAction()
{
    m_isDelContact = false;
    if (!s_memberSelectionFactory)
        return;
    // The factory receives this screen, which lets the selection work with its members. A null
    // result presents nothing.
    if (auto selection = s_memberSelectionFactory(*this))
        presentViewController(ui::NavigationController::initWithRootViewController(std::move(selection)), true);
}

void AddGroupViewController::deleteButtonAction()
{
    // The flag is true while the marks are showing, hence the negation when it is passed on as
    // "hidden".
    m_isDelContact = !m_isDelContact;
    setDeleteMarksHidden(!m_isDelContact);
}

void AddGroupViewController::delButton(ui::Button* sender)
{
    if (!sender || !selectArray)
        return;
    // The tag is read before the rebuild, since showScrollView discards the view holding the
    // sender. The range check also covers marks still on screen after rightButtonAction has
    // emptied the list.
    const int index = sender->tag() - 1;
    if (index < 0 || index >= static_cast<int>(selectArray->size()))
        return;
    selectArray->erase(selectArray->begin() + index);
    // Rebuilding renumbers the tags to match the shortened list. The marks are then shown again so
    // that several members can be removed in a row.
    showScrollView();
    setDeleteMarksHidden(false);
}

void AddGroupViewController::touchesBegan(const ui::TouchSet&, const ui::Event&)
{
    // A touch on the background ends both typing and delete mode.
    if (textField)
        textField->resignFirstResponder();
    m_isDelContact = false;
    setDeleteMarksHidden(true);
}

std::string AddGroupViewController::memberListJson(const ContactEntityList& members)
{
    // Produces a compact array of ids in list order, such as ["12","34"], and [] for no members. A
    // null member or one without an id becomes an empty string rather than being dropped.
    Json::Value list(Json::arrayValue);
    for (const auto& member : members)
        list.append(member && member->contact_id() ? *member->contact_id() : std::string());
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, list);
}

void AddGroupViewController::rightButtonAction()
{
    // Tested before the loading view goes up, so a failed check leaves the form usable.
    if (!checkNewWork(true))
        return;
    addActivityIndicatorView();
    setDeleteMarksHidden(true);

    std::string name = textField ? textField->text() : std::string();
    NSLOGEX("text = %s", name.c_str());
    // Removes each ASCII space, inner ones included: "Team A 1" becomes "TeamA1". Tabs and
    // full-width spaces stay. Working on bytes is fine here because the space byte does not occur
    // inside a multi-byte UTF-8 character.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    if (textField)
        textField->setText(name);
    // Tested after the spaces are gone, so a name of spaces alone is refused too. No request goes
    // out, so no answer would take the loading view down; it is removed here.
    if (name.empty()) {
        toast(kEmptyNameText);
        removeActivityIndicatorView();
        return;
    }

    IProjectTeam::AddGroupRequestStruct request;
    // Raw: the request's form is encoded once where it is built.
    request.group_name = name;
    request.group_member = memberListJson(selectArray ? *selectArray : ContactEntityList {});
    ProjectTeamAdapter::sharedProjectTeamAdapter()->addGroup(request);
    // The ids were already copied into the request as text, so emptying the selection does not
    // affect what is sent.
    if (selectArray)
        selectArray->clear();
}

void AddGroupViewController::leftButtonAction()
{
    // Just closes the screen; a request that was already sent is not recalled.
    dismissViewControllerAnimated(true);
}

void AddGroupViewController::addGroup(const platform::Notification& notification)
{
    using Store = ProjectTeamDatabaseHandle;
    const platform::Dictionary& info = notification.userInfo;
    const auto found = info.find("group");
    // A missing "group" becomes an empty value so that it can still be logged; the branches below
    // test the lookup itself instead.
    const platform::Value group = found != info.end() ? found->second : platform::Value();
    logCreateAnswer("rootDic = %s", platform::Value(info));
    logCreateAnswer("groupDic = %s", group);

    // Only code 0 counts as created. All three outcomes end in the shared steps at the bottom, so
    // a refusal closes the screen as well.
    if (userInfoResultCode(info) != 0) {
        toast(kRefusedText);
    } else if (found == info.end()) {
        // Created, but the answer named no team: the list is asked for again
        // instead of storing a blank one.
        toast(kCreatedText);
        platform::NotificationCenter::defaultCenter().post(Store::kAddGroupRefreshNotification);
    } else {
        toast(kCreatedText);
        const std::string groupId = fieldText(group, "group_id");
        const std::string groupName = fieldText(group, "group_name");
        // The lookup keeps a team that is already stored from being inserted twice; its existing
        // row is left unchanged. A new row starts with a message count of "0" and no last message.
        if (Store::selectGroupWithGroup_id(groupId).empty())
            Store::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
                groupId, groupName, fieldText(group, "create_user"), fieldText(group, "create_time"),
                fieldText(group, "group_member_count"), fieldText(group, "owner"), "0", "", "");
        else
            NSLOGEX("%s 群组已存在。", groupName.c_str());
        const platform::Value& members = group["members"];
        // Members are handled even when the team row existed, each checked by team and user id, so
        // missing ones are filled in. An answer without a member array stores the team alone.
        if (members.isArray()) {
            for (const platform::Value& member : members.array()) {
                const std::string userId = fieldText(member, "user_id");
                const std::string userName = fieldText(member, "user_name");
                if (Store::selectMemberWithgroup_idMember_id(groupId, userId).empty())
                    Store::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                        groupId, userId, userName, fieldText(member, "department"), fieldText(member, "station"),
                        fieldText(member, "wrok_state"), fieldText(member, "main_phone"), fieldText(member, "email"),
                        fieldText(member, "id_code"));
                else // names a person: the log file only
                    RAVO_LOG_DEBUG_FILE_ONLY("%s群 %s成员 已存在。", groupName.c_str(), userName.c_str());
            }
        }
        // Posted after the inserts so that listeners that read the database find the new rows.
        platform::NotificationCenter::defaultCenter().post(Store::kRefreshGroupNotification);
    }
    removeActivityIndicatorView();
    dismissViewControllerAnimated(true);
}

void AddGroupViewController::addActivityIndicatorView()
{
    // At most one loading view exists at a time, so a single removal is enough to uncover the
    // form.
    if (loadingview)
        return;
    const ui::Size screen = ui::Screen::main().bounds().size;
    loadingview = LoadingView::initWithFrame({ 0, 0, screen.width, screen.height });
    view()->addSubview(loadingview);
}

void AddGroupViewController::removeActivityIndicatorView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    // Clearing the pointer is what allows addActivityIndicatorView to put up a new view later.
    loadingview.reset();
}

void AddGroupViewController::toast(const std::string& text)
{
    Utility::Toast toast;
    toast.text = text;
    toast.edge = Utility::Toast::Edge::Top;
    toast.offset = 70;
    Utility::showToast(toast);
}
