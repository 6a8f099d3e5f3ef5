/*
 * Lists a team's members with the creator moved to the top and opens a contact page for the one
 * tapped. A tap shows the waiting view, stores a new request id and asks ContactsAdapter for the
 * details; the answer comes back as a notification to receiveContactsInfo. That method accepts it
 * only if the id matches and the waiting view is still up, then pushes the page or shows a toast.
 * allMembers is filled once in viewDidLoad and serves both the rows and the taps.
 */
#include "app/teams/ProjectMembersViewController.h"

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/teams/TeamControls.h"
#include "app/teams/TeamMemberRows.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <cstdio>

namespace {

// Building and filling a cell both use this one layout, so a reused cell has the views that
// fillRowViews expects.
const teamrows::RowLayout kMembersRowLayout { ProjectMembersViewController::kNameTag, 110, true, false };

// Member rows and detail answers name people: the log file only.
void logMemberRecord(const char* format, const platform::Value& record)
{
    // Secrets are masked before the text reaches the log. The format needs exactly one %s, as a
    // single C string is passed.
    RAVO_LOG_DEBUG_FILE_ONLY(format, logic::maskSecrets(platform::describe(record)).c_str());
}

// Turns the card into plain values that platform::describe can print. Fields the card lacks are
// left out instead of appearing as empty text.
platform::Dictionary describeMemberCard(const ContactPersonEntity& card)
{
    platform::Dictionary out;
    // Each pair holds a pointer to an optional: *text tests whether there is a value, **text is
    // the string itself.
    for (const auto& [key, text] : { std::pair { "contact_id", &card.contact_id() }, std::pair { "name", &card.name() },
                                     std::pair { "department", &card.department() },
                                     std::pair { "station", &card.station() }, std::pair { "id_code", &card.id_code() },
                                     std::pair { "mail", &card.mail() },
                                     std::pair { "work_state", &card.work_state() } })
        if (*text)
            out[key] = **text;
    if (card.business_phones()) {
        platform::Array phones;
        for (const std::string& phone : *card.business_phones())
            phones.push_back(phone);
        out["business_phones"] = std::move(phones);
    }
    return out;
}

} // namespace

std::shared_ptr<ProjectMembersViewController> ProjectMembersViewController::initWithGroupIDGroupName(
    const std::string& groupId, const std::string& groupName)
{
    auto screen = std::make_shared<ProjectMembersViewController>();
    screen->group_id = groupId;
    screen->group_name = groupName;
    ProjectMembersViewController* raw = screen.get();
    // The callback holds a raw pointer, because a shared one stored in the notification center
    // would keep the screen alive for good. The destructor has to remove the observer for that
    // reason.
    platform::NotificationCenter::defaultCenter().addObserver(
        raw, ContactsAdapter::kPersonDetailNotification,
        [raw](const platform::Notification& n) { raw->receiveContactsInfo(n); });
    return screen;
}

ProjectMembersViewController::~ProjectMembersViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The table exists only once viewDidLoad has run, while the observer above is registered from
    // init on.
    if (tableV) {
        tableV->setDataSource(nullptr);
        tableV->setDelegate(nullptr);
    }
}

bool ProjectMembersViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void ProjectMembersViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::main().bounds().size;

    const std::string creator = teamrows::creatorOf(group_id);
    allMembers = ProjectTeamDatabaseHandle::selectMembersWithGroup_id(group_id);
    // The order matters: firstIsCreator looks at the first row, so the move has to come before it.
    // If the creator is not found there, m_creatorFirst stays false and row 0 is drawn like the
    // others.
    teamrows::moveCreatorFirst(allMembers, creator);
    m_creatorFirst = teamrows::firstIsCreator(allMembers, creator);

    char count[32];
    // The full-width brackets take three bytes each in UTF-8; with at most 11 characters for the
    // number and the final zero that makes 18 of the 32 bytes. Five members add "（5）" to the team
    // name.
    std::snprintf(count, sizeof count, "（%d）", static_cast<int>(allMembers.size()));
    setNavigationTitle(group_name + count);

    navigationLeftButton->setHidden(false);
    // The base back button goes one screen back, to the chat.

    tableV = std::make_shared<ui::TableView>(
        ui::Rect { 0, 44, screen.width, screen.height - 44 - ui::Screen::kStatusBarHeight });
    tableV->setBackgroundColor(ui::Color::white());
    tableV->setDataSource(this);
    tableV->setDelegate(this);
    view()->addSubview(tableV);
}

int ProjectMembersViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(allMembers.size());
}

std::shared_ptr<ui::TableViewCell> ProjectMembersViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    // The row's views are built only for a new cell; the fill below runs for reused ones too and
    // replaces the former member's data.
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
        teamrows::buildRowViews(*cell, kMembersRowLayout);
    }
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (path.row < 0 || path.row >= static_cast<int>(allMembers.size()))
        return cell;
    const platform::Dictionary& member = allMembers[path.row];
    logMemberRecord("member = %s", member);
    teamrows::fillRowViews(*cell, kMembersRowLayout, member, path.row == 0 && m_creatorFirst);
    return cell;
}

// Prefers the user name and falls back to the main phone; with neither, the search text is empty.
std::string ProjectMembersViewController::searchKeyOf(const platform::Dictionary& member)
{
    const std::string userName = userInfoText(member, "user_name");
    return userName.empty() ? userInfoText(member, "main_phone") : userName;
}

void ProjectMembersViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.row < 0 || path.row >= static_cast<int>(allMembers.size()))
        return;
    // A copy, because the state code is replaced by its display name for the detail entity.
    // allMembers keeps the code, so a second tap on the same row converts the original value
    // again.
    platform::Dictionary member = allMembers[path.row];
    member["wrok_state"] = teamrows::workStateName(userInfoText(member, "wrok_state"));
    logMemberRecord("member for detail = %s", member);
    auto entity = ContactEntityData::initWithDict(member);

    // Has to be up before the request goes out, as receiveContactsInfo drops an answer when the
    // waiting view is not showing.
    addWaitingView();
    IContacts::ContactsPersonDetailRequestStruct request;
    request.main_number = entity->main_number().value_or(std::string());
    request.search_info = searchKeyOf(member);
    // Stored before the call, so even an immediate answer finds its id. A newer tap overwrites it,
    // and the answer to the earlier one is then ignored.
    m_personRequest = ContactsAdapter::newRequestId();
    ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail(request, m_personRequest);
}

void ProjectMembersViewController::addWaitingView()
{
    // Created on first use and kept. Later calls attach it again and unhide it, since
    // receiveContactsInfo removes and hides it after each accepted answer.
    if (!m_loadingView)
        m_loadingView = LoadingView::loadingWaitingView(kWaitingText);
    m_loadingView->removeFromSuperview();
    view()->addSubview(m_loadingView);
    m_loadingView->setHidden(false);
    view()->bringSubviewToFront(m_loadingView.get());
}

void ProjectMembersViewController::receiveContactsInfo(const platform::Notification& notification)
{
    // Other screens ask for person details too: only the answer this screen
    // waits for, while it shows.
    const bool showing = isViewLoaded() && !view()->isHidden() && view()->window();
    const bool waiting = m_loadingView && m_loadingView->superview() && !m_loadingView->isHidden();
    const platform::Dictionary& info = notification.userInfo;
    // An id of 0 means that nothing is awaited, so it is ruled out before the ids are compared.
    if (!showing || !waiting || m_personRequest == 0 || ContactsAdapter::answeredRequest(info) != m_personRequest)
        return;
    // Cleared at once, so a repeated notification with the same id is dropped by the check above.
    m_personRequest = 0;
    // Only the copy has the card object swapped for readable fields; the code below still takes
    // the object from info.
    platform::Dictionary logged = info;
    if (auto card = userInfoObject<ContactPersonEntity>(info, "dataDetail"))
        logged["dataDetail"] = describeMemberCard(*card);
    logMemberRecord("detail = %s", logged);

    // A missing result code differs from "0" as well and ends in the toast. A "0" without a card
    // opens no page and shows no toast.
    if (userInfoString(info, "RequstResultCode") == std::optional<std::string>("0")) {
        if (auto card = userInfoObject<ContactPersonEntity>(info, "dataDetail")) {
            auto entity = std::make_shared<ContactEntityData>();
            entity->setContact_id(card->contact_id());
            entity->reloadByContactPersonEntity(*card);
            // The entity also keeps the card itself, so the page receives both the copied fields
            // and the full detail.
            entity->setDetail(card);
            auto page = ContactPersonDetailViewController::init();
            page->setD_contactEntityData(entity);
            if (ui::NavigationController* navigation = navigationController())
                navigation->pushViewController(page, true);
        }
    } else {
        teamcontrols::topToast(kNotFoundText);
    }
    m_loadingView->removeFromSuperview();
    m_loadingView->setHidden(true);
}

void ProjectMembersViewController::leftButtonAction()
{
    // Pops instead of dismissing, which leaves the navigation controller and the screen below in
    // place; without a controller nothing happens.
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
