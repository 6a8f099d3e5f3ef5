/*
 * Lists rows of the frequently-called table and turns a tap into a ContactEntityData for the
 * delegate. dataSource() copies the rows into favoriteContacts and the table callbacks index that
 * copy, so a change to it has to be followed by a table reload. A tap on a phone contact or an
 * unknown number builds the node here and reports it at once. A tap on a colleague sends a
 * directory request instead, and receiveContactsInfo() finishes the work when the notification
 * with the same request id comes in. isRequsting and m_personRequest are the state those two
 * halves share.
 */
#include "app/contacts/addressbook/FavoriteContactsView.h"

#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/contacts/addressbook/FavoriteContactsCell.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"

namespace favorite_contacts_view {

constexpr const char* kPersonDetailNotification = "GET_CONTACTSPERSONDETAIL_NOTIFICATION";
// Bars above and below the list: title, search, source bar and tab bar.
constexpr double kChromeHeight = 44 + 40 + 35 + 49;
// The overlay starts 44 below the view's top and is 176 shorter than the screen: on a screen 480
// high it is 304 high and ends at 348.
constexpr double kOverlayTop = 44;
constexpr double kOverlayShortening = 176;

std::string rowText(const platform::Dictionary& dictionary, const char* key)
{
    const auto found = dictionary.find(key);
    return found != dictionary.end() && found->second.isString() ? found->second.string() : std::string();
}

// The optional is filled on both paths: a missing or mistyped entry gives an empty array, not
// nullopt, so callers still have to test for emptiness before taking the first element.
std::optional<platform::Array> arrayOf(const platform::Dictionary& dictionary, const char* key)
{
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second.isArray())
        return platform::Array {};
    return found->second.array();
}

} // namespace favorite_contacts_view

using namespace favorite_contacts_view;

// Loading is a second step because loadOtherView() calls shared_from_this(), which throws until a
// shared_ptr owns the view; it cannot move into the constructor.
std::shared_ptr<FavoriteContactsView> FavoriteContactsView::initWithFrame(const ui::Rect& frame)
{
    auto view = std::make_shared<FavoriteContactsView>(frame);
    view->loadOtherView();
    return view;
}

FavoriteContactsView::FavoriteContactsView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(
        this, kPersonDetailNotification, [this](const platform::Notification& note) { receiveContactsInfo(note); });
}

// Both the notification handler and the table hold plain pointers to this view. The table is
// shared and may outlive it, so its pointers are cleared here; tableV is null when the call log
// could not be read.
FavoriteContactsView::~FavoriteContactsView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
    if (tableV) {
        tableV->setDataSource(nullptr);
        tableV->setDelegate(nullptr);
    }
    delegate = nullptr;
}

// Without a readable call log the method leaves before anything is built, so tableV stays null and
// the other methods test for it. The rows are loaded before the table gets its data source, so its
// first question about rows already has an answer.
void FavoriteContactsView::loadOtherView()
{
    const auto reader = TalkRecordHandle::shareTalkRecordHandle();
    if (!reader->bCanReadTalkRecord())
        return;
    reader->setCallHistoryDelegate(std::static_pointer_cast<FavoriteContactsView>(shared_from_this()));
    dataSource();
    const ui::Rect screen = ui::Screen::main().bounds();
    // With a screen 480 high and a status bar of 20, the table is 480 - 20 - 168 = 292 high; the
    // size comes from the screen, not from this view's frame.
    tableV = std::make_shared<ui::TableView>(
        ui::Rect(0, 0, screen.width(), screen.height() - ui::Application::shared().statusBarFrame().height() - kChromeHeight), ui::TableViewStyle::Plain);
    tableV->setBackgroundColor(ui::Color::clear());
    tableV->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableV->setDataSource(this);
    tableV->setDelegate(this);
    addSubview(tableV);
}

// Replaces favoriteContacts without telling the table. Once the table exists, call
// refreshFavoriteContacts() instead, or its row count no longer fits the vector.
void FavoriteContactsView::dataSource()
{
    // Stored as text; anything but a leading number counts as none.
    favoriteContacts = ProjectTeamDatabaseHandle::selectFavoriteContacts(
        [](const platform::Dictionary& row) { return callRecordInteger(rowText(row, "numberOfCalls")) != 0; }, kLimit);
}

void FavoriteContactsView::refreshFavoriteContacts()
{
    dataSource();
    if (tableV)
        tableV->reloadData();
}

void FavoriteContactsView::addActivityIndicatorView()
{
    if (loadingview)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    loadingview = LoadingView::initWithFrame(
        ui::Rect(0, kOverlayTop, screen.width(), screen.height() - kOverlayShortening));
    addSubview(loadingview);
}

void FavoriteContactsView::removeActivityIndicatorView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    loadingview.reset();
}

// An answer is taken once: clearing isRequsting makes a repeat of it drop out here, and a newer
// tap has replaced m_personRequest, so the answer to the older tap no longer matches.
void FavoriteContactsView::receiveContactsInfo(const platform::Notification& notification)
{
    const auto& info = notification.userInfo;
    if (!isRequsting || ContactsAdapter::answeredRequest(info) != m_personRequest)
        return;
    const bool success = userInfoString(info, "iErrorCode") == std::string("0")
        && userInfoString(info, "RequstResultCode") == std::string("0");
    // Cleared before the delegate pushes a screen that may ask again.
    isRequsting = false;
    removeActivityIndicatorView();
    if (!success) {
        ui::Toast::show(kNotFound, ui::ToastPosition::Top, 70, 1.5);
        return;
    }
    const auto card = userInfoObject<ContactPersonEntity>(info, "dataDetail");
    if (!card)
        return;
    auto node = std::make_shared<ContactEntityData>();
    node->setContact_id(card->contact_id());
    node->reloadByContactPersonEntity(*card);
    node->setDetail(card);
    if (delegate)
        delegate->gotoPersonContactDetail(node);
}

int FavoriteContactsView::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(favoriteContacts.size());
}

std::shared_ptr<ui::TableViewCell> FavoriteContactsView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                       const ui::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<FavoriteContactsCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = FavoriteContactsCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    const auto row = static_cast<std::size_t>(path.row);
    if (row < favoriteContacts.size())
        cell->setValue(favoriteContacts[row]);
    return cell;
}

void FavoriteContactsView::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                       ui::TableViewCellEditingStyle style,
                                                                       const ui::IndexPath& path)
{
    const auto row = static_cast<std::size_t>(path.row);
    if (style != ui::TableViewCellEditingStyle::Delete || path.row < 0 || row >= favoriteContacts.size())
        return;
    const std::string address = rowText(favoriteContacts[row], "address");
    // The row stays in the table with no calls: the next call counts from 1.
    if (!ProjectTeamDatabaseHandle::selectFavoriteContactWithPhone(address).empty())
        ProjectTeamDatabaseHandle::updateFavoriteContactWithPhoneNumberOfCalls(address, "0");
    // A full reload, not a removed row: dataSource() drops the number now at 0 calls, and a number
    // that ranked 21st can move up into the free place.
    refreshFavoriteContacts();
}

void FavoriteContactsView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    const auto index = static_cast<std::size_t>(path.row);
    if (path.row < 0 || index >= favoriteContacts.size())
        return;
    const platform::Dictionary row = favoriteContacts[index];
    const std::string address = rowText(row, "address");

    // The identity the row was drawn with; a row out of view is identified anew.
    std::shared_ptr<FavoriteContactsCell> scratch;
    auto* cell = dynamic_cast<FavoriteContactsCell*>(table.cellForRowAtIndexPath(path));
    if (!cell) {
        // scratch owns this cell to the end of the method; declared inside the branch it would be
        // gone while cell still points to it.
        scratch = FavoriteContactsCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, kCellIdentifier);
        scratch->setValue(row);
        cell = scratch.get();
    }

    switch (cell->choseContactType()) {
    case FavoriteContactsCell::Colleague: {
        // A cached answer is posted while the request is made.
        isRequsting = true;
        addActivityIndicatorView();
        IContacts::ContactsPersonDetailRequestStruct request;
        request.main_number = address;
        request.search_info = cell->vemcode();
        // The id has to be stored before the call below, because a cached answer reaches
        // receiveContactsInfo() during it and is compared with m_personRequest.
        m_personRequest = ContactsAdapter::newRequestId();
        ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail(request, m_personRequest);
        return;
    }
    case FavoriteContactsCell::PhoneContact: {
        // Found as the row found it, by the cleaned number: the number as
        // stored ("+86…") may be written otherwise in the address book.
        const platform::Dictionary contact = VkrAddressBook::sharAddressBook()
                                                 ->getPropertyForCallHistory(Utility::handelTelephoneNumber(address))
                                                 .value_or(platform::Dictionary {});
        auto node = ContactEntityData::initWithDict(platform::Value(contact));
        const auto phones = arrayOf(contact, "phoneArray");
        std::string first;
        // The main number is the contact's first phone, which need not be the one tapped: with
        // phones A and B and a call to B, the node carries A. Without phones it is empty.
        if (phones && !phones->empty() && (*phones)[0].isDictionary())
            first = rowText((*phones)[0].dictionary(), "value");
        node->setName(rowText(contact, "name"));
        node->setMain_number(first);
        node->setType(ContactEntityData::DeviceContact);
        auto person = std::make_shared<ContactLocationPersonData>();
        person->setType(ContactLocationPersonData::kDeviceContactType);
        person->setFirstName(rowText(contact, "name"));
        person->setDepartment(rowText(contact, "department"));
        person->setStation(rowText(contact, "job"));
        person->setMails(arrayOf(contact, "emailArray"));
        person->setPhones(phones);
        node->setDetail(person);
        if (delegate)
            delegate->gotoPersonContactDetail(node);
        return;
    }
    default: {
        auto node = ContactEntityData::initWithDict(platform::Value(row));
        node->setName(std::string(FavoriteContactsCell::kUnknownName));
        node->setMain_number(address);
        node->setType(ContactEntityData::DeviceContact);
        auto person = std::make_shared<ContactLocationPersonData>();
        person->setType(ContactLocationPersonData::kDeviceContactType);
        person->setFirstName(FavoriteContactsCell::kUnknownName);
        // The only known number is wrapped in the shape of a phone entry, a dictionary with its
        // number under "value", the same key the phone-contact case reads.
        person->setPhones(platform::Array { platform::Value(platform::Dictionary {
            { "label", platform::Value(kUnknownPhoneLabel) }, { "value", platform::Value(address) } }) });
        node->setDetail(person);
        if (delegate)
            delegate->gotoPersonContactDetail(node);
        return;
    }
    }
}
