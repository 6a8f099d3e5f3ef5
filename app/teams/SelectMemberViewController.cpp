/*
 * Lets the user choose a team's members, either for a team being created or for an existing one.
 * The starting members are kept in haveSelectedMembers as a baseline, while selectArray is the
 * working choice that the contact browser and the search results share by pointer. The done button
 * compares the two by id and then either hands the choice back to the calling screen or sends the
 * new member list to the server.
 */
#include "app/teams/SelectMemberViewController.h"

#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/teams/AddGroupViewController.h"
#include "app/teams/TeamControls.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

// Turns an entity into a plain record for the log. Fields without a value are left out, so an
// absent key means unset and not empty.
platform::Value describeChosenEntity(const ContactEntityData& entity)
{
    platform::Dictionary row;
    for (const auto& [key, text] : { std::pair { "contact_id", &entity.contact_id() },
                                     std::pair { "name", &entity.name() },
                                     std::pair { "main_number", &entity.main_number() },
                                     std::pair { "user_name", &entity.user_name() } })
        if (*text)
            row[key] = **text;
    return row;
}

// The baseline mixes two forms: entities from a caller and dictionary rows from the member table.
// Rows are passed through unchanged.
platform::Value describeChosen(const platform::Array& choice)
{
    platform::Array out;
    for (const platform::Value& item : choice) {
        if (auto entity = item.objectAs<ContactEntityData>())
            out.push_back(describeChosenEntity(*entity));
        else
            out.push_back(item);
    }
    return out;
}

platform::Value describeChosen(const ContactEntityList& choice)
{
    platform::Array out;
    for (const auto& entity : choice)
        if (entity)
            out.push_back(describeChosenEntity(*entity));
    return out;
}

// Choices name people and carry their phones: the log file only.
void logChosen(const char* format, const platform::Value& choice)
{
    RAVO_LOG_DEBUG_FILE_ONLY(format, logic::maskSecrets(platform::describe(choice)).c_str());
}


} // namespace

// Fills the baseline according to the type. For ManageTeam it comes from the member table and the
// members argument is ignored; otherwise it is the caller's entities, or empty if none were given.
std::shared_ptr<SelectMemberViewController> SelectMemberViewController::initWithWhichControllerGroup_idMembers(
    int type, const std::string& groupId, const std::optional<ContactEntityList>& members)
{
    auto screen = std::make_shared<SelectMemberViewController>();
    screen->controllerType = type;
    screen->group_id = groupId;
    if (type == ManageTeam) {
        for (auto& row : ProjectTeamDatabaseHandle::selectMembersWithGroup_id(groupId))
            screen->haveSelectedMembers.push_back(std::move(row));
    } else if (members) {
        for (const auto& entity : *members)
            screen->haveSelectedMembers.push_back(entity);
    }
    RAVO_LOG_DEBUG_FILE_ONLY("controllerType = %d, group_id = %s", type, groupId.c_str());
    logChosen("haveSelectedMembers = %s", describeChosen(screen->haveSelectedMembers));
    return screen;
}

SelectMemberViewController::SelectMemberViewController() = default;

SelectMemberViewController::~SelectMemberViewController()
{
    // The bar's delegate is m_searchHost, a member of this screen, so a bar that outlives the
    // screen must not keep pointing at it.
    if (searchBar)
        searchBar->m_searchBarCommonViewDelegate = nullptr;
}

bool SelectMemberViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void SelectMemberViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::main().bounds().size;

    setNavigationTitle(kTitle);
    navigationLeftButton->setHidden(false);
    navigationLeftButton->addTarget(this, ui::TouchUpInside,
                                    [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });
    teamcontrols::showDoneButton(*navigationRightButton, this, [this] { rightButtonAction(); });

    // The array is emptied in place and filled before the browser and the search results receive
    // the pointer. Replacing it later would leave them working on a different choice than
    // rightButtonAction reads.
    selectArray->clear();
    for (const platform::Value& item : haveSelectedMembers) {
        // Table rows have to be turned into entities first, while the other baseline already holds
        // them.
        if (controllerType == ManageTeam)
            selectArray->push_back(ContactEntityData::initWithDict(item));
        else if (auto entity = item.objectAs<ContactEntityData>())
            selectArray->push_back(entity);
    }
    logChosen("selectArray = %s", describeChosen(*selectArray));

    // With this setting on there is no contact list to browse, only a centred hint, and people are
    // found through the search bar.
    if (platform::UserDefaults::standard().boolForKey(kDomainEnterKey)) {
        hintLabel = std::make_shared<ui::Label>(
            ui::Rect { (screen.width - 246) / 2, (screen.height - 17) / 2, 246, 17 });
        hintLabel->setText(kSearchOnlyHint);
        hintLabel->setFont(ui::Font::italicSystem(17));
        hintLabel->setTextColor(ui::Color::gray());
        hintLabel->setTextAlignment(ui::TextAlignment::Center);
        hintLabel->setBackgroundColor(ui::Color::clear());
        view()->addSubview(hintLabel);
    } else {
        browser = ContactsShowTableView::initWithFrameForTeam(
            { 0, 88, screen.width, screen.height - 88 - ui::Screen::kStatusBarHeight });
        // Same array as the search results get below, so a person ticked in one place counts as
        // chosen in the other.
        browser->m_selectContactsPhoneNoArray = selectArray;
        view()->addSubview(browser);
    }

    searchBar = SearchBarCommonView::initWithFrameSearchTypeDelegate({ 0, 44, screen.width, 44 }, 1, &m_searchHost);
    searchBar->m_searchResultTableView->isInProjectTeam = true;
    searchBar->m_searchResultTableView->m_selectContactsPhoneNoArray = selectArray;
    view()->addSubview(searchBar);
    // The bar has to lie above the browser or the hint, which share the screen with it.
    view()->bringSubviewToFront(searchBar.get());
}

// Collects ids into a set, so order and duplicates do not matter: 7, 9 and 9, 7, 7 compare as
// equal. Rows give their member_id and entities their contact_id, so the comparison relies on both
// naming a person in the same way. People without an id all fall together into one empty entry.
std::set<std::string> SelectMemberViewController::idsOf(const platform::Array& choice)
{
    std::set<std::string> ids;
    for (const platform::Value& item : choice) {
        if (auto entity = item.objectAs<ContactEntityData>())
            ids.insert(entity->contact_id().value_or(std::string()));
        else if (item.isDictionary())
            ids.insert(item["member_id"].isString() ? item["member_id"].string() : std::string());
    }
    return ids;
}

std::set<std::string> SelectMemberViewController::idsOf(const ContactEntityList& choice)
{
    std::set<std::string> ids;
    for (const auto& entity : choice)
        if (entity)
            ids.insert(entity->contact_id().value_or(std::string()));
    return ids;
}

// Checks first, then delivers. With a baseline of 7 and 9, choosing 9 and 7 reports no change,
// choosing nobody reports an empty choice, and choosing just 7 goes through. Each refusal leaves
// the screen open with the choice intact.
void SelectMemberViewController::rightButtonAction()
{
    if (!checkNewWork(true))
        return;
    logChosen("haveSelectedMembers = %s", describeChosen(haveSelectedMembers));
    logChosen("selectArray = %s", describeChosen(*selectArray));

    // Unchanged before empty: a new team opened without members and left
    // empty is "no change".
    if (idsOf(haveSelectedMembers) == idsOf(*selectArray)) {
        teamcontrols::topToast(kUnchangedText);
        return;
    }
    if (selectArray->empty()) {
        teamcontrols::topToast(kNoneChosenText);
        return;
    }

    if (controllerType == NewTeam) {
        // The caller is held weakly. If it is gone or is another kind of screen, nothing is handed
        // over and this screen still closes.
        if (auto* caller = dynamic_cast<AddGroupViewController*>(frontController.lock().get())) {
            caller->setSelectArray(*selectArray);
            caller->showScrollView();
        }
    } else if (controllerType == ManageTeam) {
        IProjectTeam::updateGroupRequestStruct request;
        request.group_id = group_id;
        // Sends the complete new member list, not the difference from the baseline.
        request.group_member = AddGroupViewController::memberListJson(*selectArray);
        ProjectTeamAdapter::sharedProjectTeamAdapter()->updateGroup(request);
    }
    // Closes at once without waiting for the server's answer to the update.
    dismissViewControllerAnimated(true);
}

// Leaves without delivering anything: neither the calling screen nor the server hears of the
// changed choice.
void SelectMemberViewController::leftButtonAction()
{
    dismissViewControllerAnimated(true);
}
