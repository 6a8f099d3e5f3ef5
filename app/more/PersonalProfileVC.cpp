/*
 * Shows the signed-in user's profile in a grouped table and reacts to answers that arrive as
 * notifications. A profile answer replaces profileModel and m_labels and redraws. The work-status
 * editor gets the same profileModel and reports through changeStatus; the status answer then asks
 * for a fresh profile or ends the wait. A tap on the manager row sends a lookup, whose answer is
 * matched by request id and opens the contact's page. These exchanges share one loading view, so a
 * path that ends an exchange has to remove it or start the request whose answer will.
 */
#include "app/more/PersonalProfileVC.h"

#include "app/shell/SkinManager.h"
#include "app/account/AccountAdapter.h"
#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/RelationshipTableViewCell.h"
#include "app/more/CustomeCell.h"
#include "app/more/PersonalProfileCell.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"

#include <filesystem>
#include <system_error>

namespace {

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

void showToast(const std::string& text) { ui::Toast::show(text, ui::ToastPosition::Top, 70, 1.5); }

// A call row's label ends in exactly the one colon the item may already have.
std::string callLabel(const std::string& key)
{
    if (key.empty() || key.back() == ':')
        return key;
    return key + ":";
}

// Each item should hold one label and its number; one with more members
// gives its first, one with none or with no text number is left out.
PersonalProfileModel::CallList callItems(const platform::Dictionary& person)
{
    PersonalProfileModel::CallList calls;
    const auto found = person.find("calls");
    if (found == person.end() || !found->second.isArray())
        return calls;
    for (const platform::Value& item : found->second.array()) {
        if (!item.isDictionary() || item.dictionary().empty())
            continue;
        const auto& [label, number] = *item.dictionary().begin();
        if (number.isString())
            calls.push_back({ { label, number.string() } });
    }
    return calls;
}

} // namespace

PersonalProfileVC::PersonalProfileVC()
{
    // These two observers live as long as the controller, so answers are taken in while another
    // page covers this one or before the table exists. The callbacks capture this, which is why
    // the destructor has to remove them.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kProfileNotification,
                       [this](const platform::Notification& n) { getPersonalProfile(n); });
    center.addObserver(this, ContactsAdapter::kPersonDetailNotification,
                       [this](const platform::Notification& n) { receiveContactsInfo(n); });
}

PersonalProfileVC::~PersonalProfileVC()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The table is shared and may outlive the controller; clearing both pointers keeps it from
    // calling into a destroyed object.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

bool PersonalProfileVC::removePersonalInfor()
{
    const std::string path = AccountAdapter::profilePath();
    if (path.empty())
        return true;
    // remove() tells of a missing file by its return value and not through error, so deleting
    // twice still gives true.
    std::error_code error;
    std::filesystem::remove(path, error);
    return !error;
}

int PersonalProfileVC::workStateCode(const std::optional<std::string>& text)
{
    // stateCode's 0 becomes 1, so callers never get 0; other codes pass unchanged.
    const int code = PersonalStatusVC::stateCode(text);
    return code == 0 ? 1 : code;
}

void PersonalProfileVC::loadView()
{
    RootViewController::loadView();
    setNavigationTitle(platform::Bundle::localizedString("CVInfo"));
    navigationLeftButton->setHidden(false);

    const ui::Rect screen = ui::Screen::main().bounds();
    m_table = std::make_shared<ui::TableView>(ui::Rect { 0, 44, 320, screen.size.height - 64 },
                                              ui::TableViewStyle::Grouped);
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    view()->addSubview(m_table);
}

void PersonalProfileVC::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Status answers are heard only while this page is showing; viewWillDisappear takes off this
    // one observer and leaves the two from the constructor.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kStatusNotification, [this](const platform::Notification& n) { updateStatus(n); });
    // The editor may have changed the shared record in place while it was on top, so the rows are
    // drawn again on the way back.
    reload();
}

void PersonalProfileVC::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this, kStatusNotification);
}

void PersonalProfileVC::reload()
{
    if (m_table)
        m_table->reloadData();
}

// ---------------------------------------------------------------------------
// Answers

void PersonalProfileVC::getPersonalProfile(const platform::Notification& notification)
{
    // Taken down first, because the early returns below would otherwise leave the wait on screen.
    // On those returns the former record and labels stay, so the table keeps showing the last good
    // profile.
    hiddenLoadingView();
    const platform::Dictionary& info = notification.userInfo;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "strErrorMsg")))
        return;
    // An answer with no result_code counts as failed too, since an absent optional never equals
    // "0".
    if (userInfoString(info, "result_code") != std::string("0")) {
        const std::optional<std::string> desc = userInfoString(info, "desc");
        return showToast(hasText(desc) ? *desc : kLoadFailed);
    }
    const auto found = info.find("person");
    if (found == info.end() || !found->second.isDictionary())
        return;
    const platform::Dictionary& person = found->second.dictionary();

    const auto domain = person.find("isDomain");
    // Only a number counts: a missing isDomain, or one sent as text, gives false.
    m_bIsDomain = domain != person.end() && domain->second.isNumber() && domain->second.boolValue();
    auto model = std::make_shared<PersonalProfileModel>(PersonalProfileModel::initWithDic(person));
    const auto manager = person.find("manager");
    // A missing manager becomes an empty contact, so a record made here has a non-null manager.
    model->manager = std::make_shared<ContactModel>(
        manager != person.end() && manager->second.isDictionary()
            ? ContactModel::initWithDictionary(manager->second.dictionary())
            : ContactModel {});
    profileModel = model;

    // The user's own rows in the team member lists follow the new state.
    if (hasText(model->strPersonID))
        ProjectTeamDatabaseHandle::updateMemberWorkStateWithStateMember_id(
            std::to_string(workStateCode(model->strWorkState)), *model->strPersonID);

    // The cell method picks the values of rows 0 to 2 by index, so this order and those row
    // numbers have to change together.
    m_labels = { kDepartmentLabel, kStationLabel, kMailLabel };
    if (m_bIsDomain) {
        // Replaces the all-or-nothing list from initWithDic with one that skips bad items and
        // holds exactly one number per entry. Call i then belongs to row 3 + i: two calls give
        // five labels, with the calls in rows 3 and 4. Reading begin() below is valid because
        // callItems adds no empty map.
        model->mArrayCalls = callItems(person);
        for (const auto& call : *model->mArrayCalls)
            m_labels.push_back(callLabel(call.begin()->first));
    } else {
        // Other users get a single row 3 for their phones, however many there are.
        model->mArrayCalls.reset();
        m_labels.push_back(kPhoneLabel);
    }
    // Works on profileModel, so it has to follow the assignment above and come before the redraw.
    handleWorkState();
    reload();
}

void PersonalProfileVC::updateStatus(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "strErrorMsg")))
        return hiddenLoadingView();
    if (userInfoString(info, "result_code") == std::string("0")) {
        showToast(kUpdateSucceeded);
        // The wait ends with the fresh record.
        AccountAdapter::sharedAccountAdapter()->getPersonDetail(nullptr);
        return;
    }
    const std::optional<std::string> desc = userInfoString(info, "desc");
    showToast(hasText(desc) ? *desc : kUpdateFailed);
    hiddenLoadingView();
}

void PersonalProfileVC::receiveContactsInfo(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    // An answer counts only if a lookup is open and it carries this page's latest request id;
    // answers to other lookups are left alone.
    if (!m_pendingManagerLookup || ContactsAdapter::answeredRequest(info) != m_managerRequest)
        return;
    // Cleared before the answer is used, so a repeated answer with the same id is ignored.
    m_pendingManagerLookup = false;
    // A failed exchange still carries a default result code and an empty card.
    const std::optional<std::string> transport = userInfoString(info, "iErrorCode");
    if ((!transport || *transport == "0") && userInfoString(info, "RequstResultCode") == std::string("0")) {
        if (const auto card = userInfoObject<ContactPersonEntity>(info, "dataDetail")) {
            auto node = std::make_shared<ContactEntityData>();
            node->setContact_id(card->contact_id());
            node->reloadByContactPersonEntity(*card);
            node->setDetail(card);
            auto detail = ContactPersonDetailViewController::init();
            detail->setD_contactEntityData(node);
            if (ui::NavigationController* navigation = navigationController())
                navigation->pushViewController(detail, true);
        }
    } else {
        showToast(kManagerNotFound);
    }
    hiddenLoadingView();
}

// ---------------------------------------------------------------------------
// Work state

void PersonalProfileVC::changeStatus(const std::shared_ptr<PersonalProfileModel>& profile)
{
    if (profile)
        profileModel = profile;
    handleWorkState();
    reload();
    // This wait is ended by updateStatus on a failure, or by the profile answer that follows a
    // success.
    addWaitingView();
}

bool PersonalProfileVC::showWorkState() const
{
    // Days are compared as integers with both ends included: a state that ends today still holds
    // today and lapses tomorrow.
    const int today = Utility::changeDateStrToInt(Utility::stringFromDateFormat(platform::Clock::now(), "yyyy-MM-dd"));
    const int start = Utility::changeDateStrToInt(profileModel->strWorkStateStart.value_or(std::string()));
    const int end = Utility::changeDateStrToInt(profileModel->strWorkStateEnd.value_or(std::string()));
    return start <= today && today <= end;
}

void PersonalProfileVC::handleWorkState()
{
    // A state whose period does not include today is replaced by the normal one, for today only.
    // This changes the shared record in memory and not the cache file. The new period covers
    // today, so a second call on the same day changes nothing.
    if (showWorkState())
        return;
    const std::string today = Utility::stringFromDateFormat(platform::Clock::now(), "yyyy-MM-dd");
    profileModel->strWorkState = kNormalState;
    profileModel->strWorkStateDesc = kNormalStateDesc;
    profileModel->strWorkStateStart = today;
    profileModel->strWorkStateEnd = today;
}

void PersonalProfileVC::addWaitingView()
{
    if (!m_loadingView)
        m_loadingView = LoadingView::loadingWaitingView(kWaitingTitle);
    // Removed and added again, so one view serves repeated calls and ends on top of whatever was
    // added since. Without a view to hold it, it stays unattached until a later call.
    m_loadingView->removeFromSuperview();
    if (view()) {
        view()->addSubview(m_loadingView);
        view()->bringSubviewToFront(m_loadingView.get());
    }
    m_loadingView->setHidden(false);
}

void PersonalProfileVC::hiddenLoadingView()
{
    if (m_loadingView)
        m_loadingView->removeFromSuperview();
    // Dropping the view makes the next wait start with a new one; with none present the call does
    // nothing.
    m_loadingView.reset();
}

// ---------------------------------------------------------------------------
// Table

int PersonalProfileVC::phoneCount() const
{
    std::size_t count = 0;
    if (profileModel->mArrayPersonalPhones)
        count += profileModel->mArrayPersonalPhones->size();
    if (profileModel->mArrayBusinessPhones)
        count += profileModel->mArrayBusinessPhones->size();
    return int(count);
}

int PersonalProfileVC::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    return section == 0 ? int(m_labels.size()) : 1;
}

double PersonalProfileVC::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.section == 2)
        return kManagerRowHeight;
    // The phones share one row that grows with them: two personal and one business number make it
    // three row heights, and max keeps one height for the no-phone text. The condition and count
    // have to agree with the cell built for this row.
    if (path.section == 0 && path.row == 3 && !m_bIsDomain)
        return kRowHeight * std::max(1, phoneCount());
    return kRowHeight;
}

double PersonalProfileVC::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    return section == 0 ? kHeaderHeight : 0;
}

std::shared_ptr<ui::View> PersonalProfileVC::tableViewViewForHeaderInSection(ui::TableView&, int section)
{
    if (section != 0)
        return nullptr;
    const double width = ui::Screen::main().bounds().size.width;
    auto header = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kHeaderHeight });
    auto name = std::make_shared<ui::Label>(ui::Rect { 10, 10, width, 20 });
    name->setFont(ui::Font::system(16));
    name->setTextColor(ui::Color::black());
    name->setBackgroundColor(ui::Color::clear());
    name->setText(profileModel->strName.value_or(std::string()));
    header->addSubview(name);
    return header;
}

std::shared_ptr<ui::TableViewCell> PersonalProfileVC::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& path)
{
    const PersonalProfileModel& model = *profileModel;
    if (path.section == 2) {
        static const std::string kIdentifier = "RelationshipCellIdentifier";
        auto cell = std::dynamic_pointer_cast<RelationshipTableViewCell>(
            table.dequeueReusableCellWithIdentifier(kIdentifier));
        if (!cell)
            cell = RelationshipTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Subtitle,
                                                                           kIdentifier);
        cell->setPerson(model.manager ? model.manager : std::make_shared<ContactModel>());
        cell->reloadCellData();
        return cell;
    }
    if (path.section == 0 && path.row == 3 && !m_bIsDomain && phoneCount() > 0) {
        static const std::string kIdentifier = "PhoneIdentifier";
        // Made anew each time and not dequeued, so its height fits the present number of phones.
        // It gets copies of both lists, which later changes to the record do not reach.
        auto cell = CustomeCell::initWithFrame(ui::Rect { 0, 0, 302, kRowHeight * phoneCount() });
        cell->setMArrayBussinessTel(std::make_shared<const std::vector<std::string>>(
            model.mArrayBusinessPhones.value_or(PersonalProfileModel::PhoneList {})));
        cell->setMArrayPhones(std::make_shared<const std::vector<std::string>>(
            model.mArrayPersonalPhones.value_or(PersonalProfileModel::PhoneList {})));
        return cell;
    }

    static const std::string kIdentifier = "ProfileCellIdentifier";
    auto cell = std::dynamic_pointer_cast<PersonalProfileCell>(table.dequeueReusableCellWithIdentifier(kIdentifier));
    if (!cell)
        cell = PersonalProfileCell::initWithStyle(ui::TableViewCellStyle::Subtitle, kIdentifier);
    // A reused cell keeps what its last row set, so the arrow, red text, date and background
    // picture are cleared before the branches below set their own.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->Label->setFont(ui::Font::system(16));
    cell->TextField->setFont(ui::Font::system(14));
    cell->TextField->setTextColor(ui::Color::gray());
    cell->TextField->setText(std::string());
    cell->bgImageView->setImage(nullptr);
    cell->SetDateLabelText(std::nullopt);
    cell->setBackgroundColor(ui::Color::white());

    if (path.section == 1) {
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->Label->setText(kStateLabel);
        if (model.strWorkState) {
            // The normal state is gray and shows no period; another state is red, with its period
            // as start/end only if both dates are present.
            const bool normal = *model.strWorkState == kNormalState;
            cell->TextField->setText(*model.strWorkState);
            cell->TextField->setTextColor(normal ? ui::Color::gray() : ui::Color::red());
            if (!normal && model.strWorkStateStart && model.strWorkStateEnd)
                cell->SetDateLabelText(*model.strWorkStateStart + "/" + *model.strWorkStateEnd);
        }
        return cell;
    }

    // A negative row is raised to 0 before the cast, which would otherwise turn it into a huge
    // index.
    const std::size_t row = std::size_t(std::max(path.row, 0));
    cell->Label->setText(row < m_labels.size() ? m_labels[row] : std::string());
    std::string value;
    if (row == 0)
        value = hasText(model.strDepartment) ? *model.strDepartment : model.strPlace.value_or(std::string());
    else if (row == 1)
        value = model.strStation.value_or(std::string());
    else if (row == 2)
        value = model.strEmail.value_or(std::string());
    else if (m_bIsDomain) {
        // m_labels is rebuilt only by a profile answer, while changeStatus can swap the record, so
        // the call list may be shorter than the rows and is checked before use.
        if (model.mArrayCalls && row - 3 < model.mArrayCalls->size() && !(*model.mArrayCalls)[row - 3].empty())
            value = (*model.mArrayCalls)[row - 3].begin()->second;
    } else if (row == 3) {
        // Reached only with no phones at all, since a count above 0 has already returned the phone
        // cell.
        value = kNoPhoneText;
        cell->bgImageView->setImage(SkinManager::getImageWithName("box_b.png"));
    }
    cell->TextField->setText(value);
    return cell;
}

void PersonalProfileVC::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.section == 1 && path.row == 0) {
        auto editor = std::make_shared<PersonalStatusVC>();
        // The editor works on the same record, not a copy, so its edits are visible here at the
        // next redraw.
        editor->profileModel = profileModel;
        editor->delegate = this;
        if (ui::NavigationController* navigation = navigationController())
            navigation->pushViewController(editor, true);
    } else if (path.section == 2 && m_bIsDomain) {
        openManager();
    }
}

void PersonalProfileVC::openManager()
{
    // Offline the shell says so; the request goes all the same and its
    // answer ends the wait.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->checkNetworkIsOK();
    const ContactModel manager = profileModel->manager ? *profileModel->manager : ContactModel {};
    IContacts::ContactsPersonDetailRequestStruct request;
    request.main_number = manager.strMainPhone.value_or(std::string());
    // The name is preferred, then the main phone; with neither, the request goes out with an empty
    // search text.
    request.search_info = hasText(manager.strUserName)  ? *manager.strUserName
                          : hasText(manager.strMainPhone) ? *manager.strMainPhone
                                                          : std::string();
    // Pending before the request: a cached answer is posted during the call.
    m_pendingManagerLookup = true;
    // A new id for each tap makes the answer to an earlier tap stale, as receiveContactsInfo
    // compares with the latest one.
    m_managerRequest = ContactsAdapter::newRequestId();
    // Shown before the call for the same reason as the flag: an answer posted during the call
    // would find no loading view to remove, and one added afterwards would stay.
    addWaitingView();
    ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail(request, m_managerRequest);
}
