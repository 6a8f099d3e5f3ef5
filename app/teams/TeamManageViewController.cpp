/*
 * Drives the management screen of one team from rows in local tables, and changes the team by
 * requests whose answers come back as notifications. viewDidLoad registers the handlers and loads
 * the members before it builds any views, since list height and button visibility depend on them.
 * Saving a name or swiping a row sends the full member list; updateGroup then stores the answer,
 * reads the tables again and lays the list out anew. Disbanding goes from a question to a request
 * to a handler that clears the tables and leaves the screen. allMembers and m_creatorFirst feed
 * both the table callbacks and the requests, so they must change together.
 */
#include "app/teams/TeamManageViewController.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/ProjectTeamViewController.h"
#include "app/teams/SelectMemberViewController.h"
#include "app/teams/TeamControls.h"
#include "app/teams/TeamMemberRows.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>

namespace {

using Store = ProjectTeamDatabaseHandle;

// Passed both when a cell's views are built and when they are filled, so a reused cell is filled
// under the layout it was built with.
const teamrows::RowLayout kManageRowLayout { TeamManageViewController::kNameTag, 150, false, true };

// A field that is no string, such as a number, comes back as empty text, so callers cannot tell it
// from an empty string. updateGroup relies on this to fall back to the typed name.
std::string answerText(const platform::Value& value, const char* key)
{
    const platform::Value& field = value[key];
    return field.isString() ? field.string() : std::string();
}


// An absent errorCode counts as 0, which is no error. The result code counts only when withResult
// is set: errorCode 0 with result code 5 is a failure for true and a success for false.
bool answerFailed(const platform::Dictionary& info, bool withResult)
{
    return userInfoInt(info, "errorCode").value_or(0) != 0
        || (withResult && userInfoResultCode(info) != 0);
}

} // namespace

// The screen has to be owned by a shared_ptr, because addMemberButtonAction and
// disbandTeamNotification call shared_from_this. Nothing is loaded here; the tables are first read
// in viewDidLoad.
std::shared_ptr<TeamManageViewController> TeamManageViewController::initWithGroupIDGroupName(
    const std::string& groupId, const std::string& groupName)
{
    auto screen = std::make_shared<TeamManageViewController>();
    screen->group_id = groupId;
    screen->group_name = groupName;
    return screen;
}

// The observers, the text field and the table all hold a plain pointer to this screen, and the two
// views are shared and may outlive it. Both are null if viewDidLoad never ran, hence the checks.
TeamManageViewController::~TeamManageViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (textField)
        textField->setDelegate(nullptr);
    if (tableV) {
        tableV->setDataSource(nullptr);
        tableV->setDelegate(nullptr);
    }
}

bool TeamManageViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void TeamManageViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::main().bounds().size;
    const double width = screen.width;

    setNavigationTitle(kTitle);
    // Both update handlers run for every update answer, the first one first.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ProjectTeamAdapter::kUpdateGroupNotification,
                       [this](const platform::Notification& n) { updateGroup(n); });
    center.addObserver(this, ProjectTeamAdapter::kDisbandTeamNotification,
                       [this](const platform::Notification& n) { disbandTeamNotification(n); });
    center.addObserver(this, ProjectTeamAdapter::kUpdateGroupNotification,
                       [this](const platform::Notification& n) { deleteAmemberCallBack(n); });
    // Has to run before the views are built: the list height below needs allMembers, and the test
    // at the end of this method needs owerString.
    selectMembersFromDB();
    navigationLeftButton->setHidden(false);

    auto header = std::make_shared<ui::View>(ui::Rect { 0, 44, width, 44 });
    header->setBackgroundColor(ui::Color::white());
    view()->addSubview(header);
    auto icon = std::make_shared<ui::ImageView>(ui::Rect { 10, 7, 26, 27 });
    icon->setImage(SkinManager::getImageWithName("project_name.png"));
    header->addSubview(icon);
    auto label = std::make_shared<ui::Label>(ui::Rect { 40, 7, 100, 30 });
    label->setText("项目组名称: ");
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    header->addSubview(label);
    textField = std::make_shared<ui::TextField>(ui::Rect { 144, 7, 110, 30 });
    textField->setBorderStyle(ui::TextBorderStyle::None);
    textField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    textField->setBackgroundColor(ui::Color::clear());
    // The field starts locked; editeAction unlocks it while the button shows kSaveTitle.
    textField->setUserInteractionEnabled(false);
    textField->setText(group_name);
    textField->setDelegate(this);
    header->addSubview(textField);
    editeButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { width - 58, 7, 48, 27 });
    editeButton->setBackgroundColor(ui::Color::clear());
    editeButton->setTitle(kEditTitle, ui::Normal);
    editeButton->setTitleColor(ui::Color::white(), ui::Normal);
    editeButton->titleLabel().setFont(ui::Font::system(16));
    editeButton->setBackgroundImage(SkinManager::getImageWithName("title_button.png"), ui::Normal);
    editeButton->setBackgroundImage(SkinManager::getImageWithName("title_button_down.png"), ui::Selected);
    editeButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { editeAction(); });
    header->addSubview(editeButton);

    auto line = std::make_shared<ui::ImageView>(ui::Rect { 0, 87, width, 1 });
    if (auto picture = SkinManager::getImageWithName("project_manage_line.png"))
        line->setImage(picture->stretchable(40, 1));
    view()->addSubview(line);

    // The factor 55 must match tableViewHeightForRowAtIndexPath. This height has no upper limit;
    // reviseTabBarHight below caps it and moves the button bar to fit, so it must run after both
    // views exist.
    const double listHeight = static_cast<double>(allMembers.size()) * 55;
    tableV = std::make_shared<ui::TableView>(ui::Rect { 0, 88, width, listHeight });
    tableV->setBackgroundColor(ui::Color::clear());
    tableV->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableV->setDataSource(this);
    tableV->setDelegate(this);
    view()->addSubview(tableV);

    tabBV = std::make_shared<ui::View>(ui::Rect { 0, listHeight + 88, width, 44 });
    tabBV->setBackgroundColor(ui::Color::clear());
    view()->addSubview(tabBV);
    reviseTabBarHight();

    addButton = teamcontrols::pictureButton({ 10, 2, 146, 39 }, "project_mL_button.png", "project_mL_button_down.png");
    addButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { addMemberButtonAction(); });
    tabBV->addSubview(addButton);
    disbandButton = teamcontrols::pictureButton({ width - 157, 2, 146, 39 }, "project_mR_button.png", "project_mR_button_down.png");
    disbandButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { disbandTeamAction(); });
    tabBV->addSubview(disbandButton);

    // An owner value of "0", which selectMembersFromDB also sets when the team is not stored,
    // hides the three controls. With no buttons to show under it, the list gets a fixed height: it
    // starts at 88 and ends 20 short of the screen height.
    if (owerString == "0") {
        for (ui::View* button : { static_cast<ui::View*>(editeButton.get()), static_cast<ui::View*>(addButton.get()),
                                  static_cast<ui::View*>(disbandButton.get()) })
            button->setHidden(true);
        tableV->setFrame({ 0, 88, width, screen.height - 108 });
    }
}

// Replaces allMembers, so a visible table must be reloaded afterwards. The creator is moved first
// and only then checked, because the creator may be missing from the members; m_creatorFirst is
// then false and row 0 is an ordinary member.
void TeamManageViewController::selectMembersFromDB()
{
    const auto teams = Store::selectGroupWithGroup_id(group_id);
    const std::string creator = teams.empty() ? std::string() : userInfoText(teams.front(), "create_user");
    owerString = teams.empty() ? "0" : userInfoText(teams.front(), "owner");
    allMembers = Store::selectMembersWithGroup_id(group_id);
    teamrows::swapCreatorFirst(allMembers, creator);
    m_creatorFirst = teamrows::firstIsCreator(allMembers, creator);
}

void TeamManageViewController::reviseTabBarHight()
{
    const ui::Size screen = ui::Screen::main().bounds().size;
    const double rows = static_cast<double>(allMembers.size()) * 55;
    // The 152 is 88 above the list, 44 for the button bar and 20 left over. On a screen 480 high
    // the limit is 328: three members take 165 and the bar sits at 253, while ten would need 550,
    // so the list stops at 328, scrolls, and the bar sits at 416.
    const double height = std::min(rows, screen.height - 152);
    if (tableV)
        tableV->setFrame({ 0, 88, screen.width, height });
    if (tabBV)
        tabBV->setFrame({ 0, std::min(rows + 88, 88 + height), screen.width, 44 });
}

// Gives the ids as a JSON array of strings on one line, such as ["12","7"], or [] without members.
// It reads allMembers as it is now, so a change to the list has to be made before the call.
std::string TeamManageViewController::memberListJson() const
{
    Json::Value list(Json::arrayValue);
    for (const platform::Dictionary& member : allMembers)
        list.append(userInfoText(member, "member_id"));
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, list);
}

void TeamManageViewController::editeAction()
{
    // The button's title is the only record of the mode: kEditTitle means the field is locked, so
    // this tap just opens it. Any other title means the tap is a save.
    if (editeButton->titleForState(ui::Normal) == kEditTitle) {
        editeButton->setTitle(kSaveTitle, ui::Normal);
        textField->setUserInteractionEnabled(true);
        textField->becomeFirstResponder();
        return;
    }
    // Edit mode is closed before the name is checked, so a name equal to group_name ends the edit
    // without a request. The empty-name branch has to open it again by hand.
    editeButton->setTitle(kEditTitle, ui::Normal);
    textField->setUserInteractionEnabled(false);
    const std::string name = textField->text();
    if (name == group_name)
        return;
    const std::string members = memberListJson();
    if (name.empty()) {
        teamcontrols::topToast(kEmptyNameText);
        editeButton->setTitle(kSaveTitle, ui::Normal);
        textField->setUserInteractionEnabled(true);
        return;
    }
    if (!checkNewWork(true))
        return;
    // Stays up until updateGroup takes it down, which happens after a failed answer as well as a
    // good one.
    addActivityIndicatorView();
    IProjectTeam::updateGroupRequestStruct request;
    request.group_id = group_id;
    // Raw: the request's form is encoded once where it is built.
    request.group_name = name;
    request.group_member = members;
    ProjectTeamAdapter::sharedProjectTeamAdapter()->updateGroup(request);
    textField->becomeFirstResponder();
}

// Return does not save: edit mode stays open until the button is tapped again.
bool TeamManageViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void TeamManageViewController::addMemberButtonAction()
{
    auto selection = SelectMemberViewController::initWithWhichControllerGroup_idMembers(
        SelectMemberViewController::ManageTeam, group_id, std::nullopt);
    selection->setFrontController(shared_from_this());
    presentViewController(std::make_shared<ui::NavigationController>(selection), true);
}

// Just asks; the request is sent from alertViewClickedButtonAtIndex once the question is
// confirmed.
void TeamManageViewController::disbandTeamAction()
{
    if (!checkNewWork(true))
        return;
    auto alert = ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), kDisbandQuestion, this,
                                              platform::Bundle::localizedString("CVCancel"),
                                              { platform::Bundle::localizedString("CVOK") });
    alert->show();
}

void TeamManageViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int index)
{
    // Index 1 is the OK button, the one button listed after cancel. Every other index leaves the
    // team as it is.
    if (index != 1)
        return;
    addActivityIndicatorView();
    IProjectTeam::deleteGroupRequestStruct request;
    request.group_id = group_id;
    ProjectTeamAdapter::sharedProjectTeamAdapter()->deleteGroup(request);
}

// Handles the answer to a rename and to a swipe removal alike, since both send the same kind of
// request. A failed answer leaves the tables untouched.
void TeamManageViewController::updateGroup(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    if (answerFailed(info, true)) {
        teamcontrols::topToast(kUpdateFailedText);
    } else {
        teamcontrols::topToast(kUpdatedText);
        const auto found = info.find("group");
        const platform::Value group = found != info.end() ? found->second : platform::Value();
        RAVO_LOG_DEBUG_FILE_ONLY("group = %s", logic::maskSecrets(platform::describe(group)).c_str());
        // An answer without a team, or without a name, keeps the name shown
        // (after a rename, the one typed); without a member list it keeps
        // the stored members.
        const std::string answered = answerText(group, "group_name");
        const std::string name = answered.empty() ? textField->text() : answered;
        textField->setText(name);
        Store::updateGroupNameWithGroup_idGroup_name(group_id, name);
        const platform::Value& members = group["members"];
        if (members.isArray()) {
            // The stored members are replaced, not merged: with 1, 2 and 3 stored and 1 and 3
            // answered, 2 disappears. An empty array therefore empties the table, while an answer
            // without an array skips this block.
            Store::deleteGroupMembersWithGroup_id(group_id);
            for (const platform::Value& member : members.array())
                Store::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                    group_id, answerText(member, "user_id"), answerText(member, "user_name"),
                    answerText(member, "department"), answerText(member, "station"), answerText(member, "wrok_state"),
                    answerText(member, "main_phone"), answerText(member, "email"), answerText(member, "id_code"));
        }
        // The order matters: the tables are written first, then read into allMembers, then the
        // rows are reloaded from it, and last the frames are fitted to the new count.
        selectMembersFromDB();
        tableV->reloadData();
        reviseTabBarHight();
        platform::NotificationCenter::defaultCenter().post(Store::kRefreshGroupNotification,
                                                           platform::Dictionary { { "group_name", name } });
    }
    removeActivityIndicatorView();
}

// Also runs for a rename answer, when no waiting view is up and removing it does nothing. It looks
// at errorCode alone; a bad result code is reported by updateGroup.
void TeamManageViewController::deleteAmemberCallBack(const platform::Notification& notification)
{
    removeWaitingView();
    if (answerFailed(notification.userInfo, false))
        Utility::showToast({ kRemoveFailedText, Utility::Toast::Edge::Bottom, 70, 2 });
}

void TeamManageViewController::disbandTeamNotification(const platform::Notification& notification)
{
    if (answerFailed(notification.userInfo, true)) {
        teamcontrols::topToast(kDisbandFailedText);
    } else {
        teamcontrols::topToast(kDisbandedText);
        // The team and its members are stored apart, so both deletes are needed, and they come
        // before the notification so that its observers already find the team gone.
        Store::deleteGroupWithGroup_id(group_id);
        Store::deleteGroupMembersWithGroup_id(group_id);
        // Keeps this screen alive while the chat under it pops too.
        auto self = shared_from_this();
        platform::NotificationCenter::defaultCenter().post(ProjectTeamViewController::kDismissViewControllerNotification);
        if (ui::NavigationController* navigation = navigationController())
            navigation->popViewControllerAnimated(true);
    }
    removeActivityIndicatorView();
}

void TeamManageViewController::showWatingView()
{
    // A second overlay would overwrite the pointer to the first and leave that one on screen with
    // nothing to remove it. This view belongs to swipe removal and is separate from loadingview,
    // which covers renaming and disbanding, so each handler takes down its own.
    if (m_waitingView)
        return;
    const ui::Size screen = ui::Screen::main().bounds().size;
    m_waitingView = LoadingView::initWithFrame({ 0, 44, screen.width, screen.height - 44 });
    view()->addSubview(m_waitingView);
}

void TeamManageViewController::removeWaitingView()
{
    if (!m_waitingView)
        return;
    m_waitingView->removeFromSuperview();
    m_waitingView.reset();
}

void TeamManageViewController::addActivityIndicatorView()
{
    if (loadingview)
        return;
    const ui::Size screen = ui::Screen::main().bounds().size;
    loadingview = LoadingView::initWithFrame({ 0, 44, screen.width, screen.height - 44 });
    view()->addSubview(loadingview);
}

void TeamManageViewController::removeActivityIndicatorView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    loadingview.reset();
}

int TeamManageViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(allMembers.size());
}

std::shared_ptr<ui::TableViewCell> TeamManageViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                          const ui::IndexPath& path)
{
    // The subviews are built once per cell and filled on each use, so whatever differs between
    // rows belongs in fillRowViews; otherwise a reused cell shows the previous row's data.
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
        cell->setBackgroundColor(ui::Color::white());
        teamrows::buildRowViews(*cell, kManageRowLayout);
    }
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // A row outside allMembers gives back the cell unfilled instead of reading past the end. The
    // creator mark needs both row 0 and m_creatorFirst.
    if (path.row >= 0 && path.row < static_cast<int>(allMembers.size()))
        teamrows::fillRowViews(*cell, kManageRowLayout, allMembers[path.row], path.row == 0 && m_creatorFirst);
    return cell;
}

ui::TableViewCellEditingStyle TeamManageViewController::tableViewEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                                               const ui::IndexPath& path)
{
    // Without a hooks object the network counts as available, so swiping stays possible.
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOK())
        return ui::TableViewCellEditingStyle::None;
    // Only the creator's own row is kept: a team whose creator is no member
    // has no such row.
    if (path.row == 0 && m_creatorFirst)
        return ui::TableViewCellEditingStyle::None;
    return ui::TableViewCellEditingStyle::Delete;
}

void TeamManageViewController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView& table,
                                                                            ui::TableViewCellEditingStyle style,
                                                                            const ui::IndexPath& path)
{
    if (style != ui::TableViewCellEditingStyle::Delete || path.row < 0
        || path.row >= static_cast<int>(allMembers.size()))
        return;
    showWatingView();
    // The member has to leave allMembers before the list is written below, or the request would
    // still name them. It must also happen before deleteRowsAtIndexPaths, since the row count
    // comes from allMembers: removing row 2 of 4 has to leave a count of 3.
    allMembers.erase(allMembers.begin() + path.row);
    // The next member moves up into row 0 and must not inherit the creator's mark or the
    // protection from removal.
    if (path.row == 0)
        m_creatorFirst = false;
    // No group_name is set for a removal. If the answer has no name either, updateGroup stores the
    // text in the field.
    IProjectTeam::updateGroupRequestStruct request;
    request.group_id = group_id;
    request.group_member = memberListJson();
    ProjectTeamAdapter::sharedProjectTeamAdapter()->updateGroup(request);
    table.deleteRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::Right);
}
