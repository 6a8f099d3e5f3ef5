/*
 * Builds the invite list from three sources: the device's address book, the stored contact table
 * and a server look-up. A reload reads the address book, writes the differences to the table and
 * groups the resulting rows; the look-up then gathers its pages through notifications and writes
 * the user flags once the paging ends. An update or restore notification also uploads the table,
 * and a successful upload starts the look-up again. dbAllContactArray carries the table's rows
 * between these steps, so it has to be read again after the flags change. Rows are matched by
 * phone number.
 */
#include "app/invite/ContactsViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/ABInterface.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/GlobalDB.h"
#include "app/invite/InviteWaiting.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/text/Regex.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <unordered_set>

namespace {

// The order counts: +86 is removed as a whole before the single signs, so +8-6 would leave +86
// behind and the number would fail isListedNumber.
const char* const kRemovedFromNumbers[] = { "+86", "-", "(", ")", " " };

int storedInteger(const platform::Dictionary& row, const char* key)
{
    return std::atoi(userInfoText(row, key).c_str());
}

void removeAll(std::string& text, std::string_view what)
{
    // The search goes on from the erased place, so two signs in a row both go: --1 becomes -1,
    // then 1. An empty what would match forever, so it must not be passed.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

} // namespace

ContactsViewController::ContactsViewController() = default;

ContactsViewController::~ContactsViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    detachListTable(tableView);
}

void ContactsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    isConstantly = false;

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, InviteAdapter::kGetZumetNotification,
                       [this](const platform::Notification& n) { getzumetContacts(n); });
    center.addObserver(this, InviteAdapter::kSynchronizeContactsNotification,
                       [this](const platform::Notification& n) { synchronizeContacts(n); });
    center.addObserver(this, kUpdateContactNotification,
                       [this](const platform::Notification& n) { updateContact(n); });
    center.addObserver(this, kRestoreNotification, [this](const platform::Notification& n) { restoreRefresh(n); });

    RemindSelectArray.clear();
    selectArray.clear();

    const ui::Size screen = ui::Screen::main().bounds().size;
    textView = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, screen.width, 54 });
    textView->setImage(SkinManager::getImageWithName("wenzhi.png"));
    textView->setHidden(true);
    auto hint = std::make_shared<ui::Label>(ui::Rect { 0, 0, screen.width, 54 });
    hint->setBackgroundColor(ui::Color::clear());
    hint->setTextColor(ui::Color::white());
    hint->setFont(ui::Font::system(14));
    hint->setNumberOfLines(0);
    hint->setText(kHintText);
    textView->addSubview(hint);
    view()->addSubview(textView);

    auto white = std::make_shared<ui::View>(ui::Rect { 0, 0, screen.width, screen.height });
    white->setBackgroundColor(ui::Color::white());
    view()->addSubview(white);
    view()->sendSubviewToBack(white.get());

    // Added after the hint and with a clear background, so the table lies over the hint but lets
    // it show through where no row covers it.
    tableView = makeListTable(ui::Rect { 0, 0, screen.width, screen.height - 113 }, ui::Color::clear());
    view()->addSubview(tableView);

    addSearchViewOnTableView(0);
    // The cover has to be up before saveContacts, which takes it down as its last step.
    loadingViewAction();
    saveContacts();
}

void ContactsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared(); hooks && !hooks->messageServiceIsConnected())
        hooks->connectToHost();
}

// For example +86 100-1234-5678 becomes 10012345678. Characters not in the list stay, so a number
// with a letter in it is later turned away by isListedNumber.
std::string ContactsViewController::normalizedNumber(std::string_view number)
{
    std::string out(number);
    for (const char* part : kRemovedFromNumbers)
        removeAll(out, part);
    return out;
}

bool ContactsViewController::isListedNumber(std::string_view number)
{
    // Compiled once, on the first call. Mobile numbers have 11 digits and start with 1, fixed
    // lines have 11 to 15 and start with 0, so a short number such as 1234567 is not listed.
    static const auto mobile = platform::text::Regex::compile("^1[0-9]{10}$");
    static const auto fixedLine = platform::text::Regex::compile("^0[0-9]{10,14}$");
    return (mobile && mobile->fullMatch(number)) || (fixedLine && fixedLine->fullMatch(number));
}

void ContactsViewController::saveContacts()
{
    reloadFromAddressBook();
    getAssistantContactsByUID(0);
    removeWaitingView();
}

void ContactsViewController::reloadFromAddressBook()
{
    // Fills nameAndnumberArray, which saveContactsToDB compares with the table, so it has to run
    // first.
    selectContact();
    // After a committed reconciliation the table's rows are known without
    // reading them back.
    if (saveContactsToDB())
        listStoredContacts();
    else
        selectContactFromTable();
    groupAndSort(nameArray());
}

// Takes one number for each person, the first; a person whose first number is not listed is left
// out even if another would do. The last name goes in front, and a person without a name is shown
// under the number before its signs are removed.
void ContactsViewController::selectContact()
{
    ABInterface addressBook;
    std::vector<platform::Dictionary> entries;
    for (const ABInterface::Record& person : addressBook.allContacts()) {
        const ABInterface::MultiValue phones = ABInterface::phone(person);
        if (phones.empty())
            continue;
        const std::string first = ABInterface::personName(person).value_or("");
        const std::string last = ABInterface::lastName(person).value_or("");
        const std::string raw = ABInterface::personPhone(phones, 0).value_or("");
        std::string name = last + first;
        if (name.empty())
            name = raw;
        std::string number = normalizedNumber(raw);
        if (!isListedNumber(number))
            continue;
        entries.push_back({ { kNameKey, std::move(name) }, { kPhoneNumberKey, std::move(number) } });
    }
    nameAndnumberArray = std::move(entries);
}

// Makes the table hold the same numbers as the device. On true, dbAllContactArray mirrors the
// table; on false it still holds the rows read before the write. Matching is by number alone, so a
// number already stored keeps its row, name and flags.
bool ContactsViewController::saveContactsToDB()
{
    using Record = InviteDataHandle::ContactRecord;
    dbAllContactArray = InviteDataHandle::selectAllContactRecords();
    // These views point into dbAllContactArray, so its rows must stay in place while the set is
    // used. The device set owns its strings because each number is a local value.
    std::unordered_set<std::string_view> stored;
    stored.reserve(dbAllContactArray.size());
    for (const Record& row : dbAllContactArray)
        stored.insert(row.phoneNumber);
    std::unordered_set<std::string> device;
    device.reserve(nameAndnumberArray.size());
    std::vector<Record> added;
    for (const platform::Dictionary& entry : nameAndnumberArray) {
        std::string number = userInfoText(entry, kPhoneNumberKey);
        if (!stored.count(number))
            added.push_back({ {}, userInfoText(entry, kNameKey), number, {}, {} });
        device.insert(std::move(number));
    }
    std::vector<std::string> removed;
    std::unordered_set<std::string_view> seen;
    for (const Record& row : dbAllContactArray) {
        // seen lets a number stored in several rows be listed for removal once.
        if (!device.count(row.phoneNumber) && seen.insert(row.phoneNumber).second)
            removed.push_back(row.phoneNumber);
    }
    if (added.empty() && removed.empty())
        return true;
    std::optional<std::vector<Record>> written = InviteDataHandle::replaceContacts(std::move(added), removed);
    if (!written)
        return false;
    // As a read lists them: by name, and among equal names the older rows
    // (lower ids) first, the new ones in the order they went in.
    const auto byName = [](const Record& a, const Record& b) { return a.userName < b.userName; };
    std::vector<Record*> order;
    order.reserve(written->size());
    for (Record& row : *written)
        order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [&](const Record* a, const Record* b) { return byName(*a, *b); });
    std::vector<Record> sorted;
    sorted.reserve(order.size());
    for (Record* row : order)
        sorted.push_back(std::move(*row));
    *written = std::move(sorted);
    const std::unordered_set<std::string_view> gone(removed.begin(), removed.end());
    std::vector<Record> kept;
    kept.reserve(dbAllContactArray.size());
    // Moving rows out changes the text that stored and seen point to, so neither set may be used
    // from here on. gone is unaffected: its views point into removed.
    for (Record& row : dbAllContactArray) {
        if (!gone.count(row.phoneNumber))
            kept.push_back(std::move(row));
    }
    std::vector<Record> table;
    table.reserve(kept.size() + written->size());
    // Both ranges must be sorted by byName, and kept comes first because merge takes from the
    // first range on equal names, which puts older rows ahead. With A and C stored and A and B on
    // the device, B is added, C is removed and the merge gives A, B.
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(written->begin()), std::make_move_iterator(written->end()),
               std::back_inserter(table), byName);
    dbAllContactArray = std::move(table);
    return true;
}

void ContactsViewController::selectContactFromTable()
{
    dbAllContactArray = InviteDataHandle::selectAllContactRecords();
    listStoredContacts();
}

void ContactsViewController::listStoredContacts()
{
    Rows rows;
    rows.reserve(dbAllContactArray.size());
    for (const InviteDataHandle::ContactRecord& stored : dbAllContactArray) {
        // Keys in their map order, each placed at the end.
        RowRecord row;
        row.emplace_hint(row.end(), "contact_id", stored.contactId);
        row.emplace_hint(row.end(), "is_assistant", stored.isAssistant);
        row.emplace_hint(row.end(), kFirstLetterKey, sectionKeyForName(stored.userName));
        row.emplace_hint(row.end(), kNameKey, stored.userName);
        row.emplace_hint(row.end(), "notification_method", stored.notificationMethod);
        row.emplace_hint(row.end(), kPhoneNumberKey, stored.phoneNumber);
        rows.push_back(std::move(row));
    }
    setNameArray(std::move(rows));
}

void ContactsViewController::getAssistantContactsByUID(int sinceId)
{
    // A look-up from the start forgets what a broken-off one had gathered,
    // or its records would count towards the new total.
    if (sinceId == 0)
        Assistant.clear();
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOKAndShowTipsAtTop())
        return;
    // Kept for the answer, which compares the last id of its page with it to tell whether the
    // paging moves on.
    m_lookupSince = sinceId;
    InviteAdapter::sharedInviteAdapter()->getZumetContancts({ sinceId, kPageSize });
}

void ContactsViewController::getzumetContacts(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    // On an error the flags and the list stay as they are; what was gathered so far is dropped
    // when the next look-up starts from 0.
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"))) {
        removeWaitingView();
        return;
    }
    const auto data = info.find("zumetData");
    const platform::Array page = data != info.end() && data->second.isArray() ? data->second.array() : platform::Array {};
    Assistant.insert(Assistant.end(), page.begin(), page.end());
    const long total = std::atol(userInfoString(info, "AssistantTotal").value_or("0").c_str());
    // With a total of 120 and 50 gathered, the next request passes the id of the last record. A
    // missing total reads as 0, and so does an id that is not text, so either ends the paging with
    // what is there.
    if (static_cast<long>(Assistant.size()) < total && !page.empty()) {
        const int next = std::atoi(page.back()["id"].isString() ? page.back()["id"].string().c_str() : "0");
        // A cursor that does not move on would ask for the same page forever.
        if (next > m_lookupSince) {
            getAssistantContactsByUID(next);
            return;
        }
    }
    // One commit for the whole answer, not one per row.
    GlobalDB::shareDB().runInTransaction([&](SqlDabase&) {
        for (const InviteDataHandle::ContactRecord& row : dbAllContactArray) {
            const std::string& number = row.phoneNumber;
            const auto found = std::find_if(Assistant.begin(), Assistant.end(), [&](const platform::Value& user) {
                return user["number"].isString() && user["number"].string() == number;
            });
            if (found != Assistant.end()) {
                Assistant.erase(found);
                // Here 0 means the number was found by the look-up. Only a row flagged otherwise
                // is written, so a contact already known as a user keeps the notification method
                // chosen with the remind button, for example 2, instead of being set back to 1.
                if (std::atoi(row.isAssistant.c_str()) != 0)
                    InviteDataHandle::updateContactsWithPhone_numberIs_assistantNotification_method(number, 0, 1);
            } else {
                InviteDataHandle::updateContactsWithPhone_numberIs_assistantNotification_method(number, 1, 2);
            }
        }
        return true;
    });
    Assistant.clear();
    selectContactFromTable();
    groupAndSort(nameArray());
}

void ContactsViewController::synchronousPutContacts()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOK())
        return;
    // Tells synchronizeContacts to leave out the toast. It is set after the network check, when a
    // request will really be sent.
    isConstantly = true;
    IInvite::ContactsSyncRequestStruct request;
    for (const platform::Dictionary& row : InviteDataHandle::selectAllContacts()) {
        ContactsStruct contact;
        contact.display_name = userInfoText(row, "user_name");
        contact.phone_number = userInfoText(row, "phone_number");
        request.contacts.push_back(std::move(contact));
    }
    InviteAdapter::sharedInviteAdapter()->contactsSync(request);
}

void ContactsViewController::synchronizeContacts(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"))) {
        removeWaitingView();
        return;
    }
    const bool synced = userInfoString(info, "resultCode") == std::optional<std::string>("0");
    if (!isConstantly) {
        ui::Application::shared().setNetworkActivityIndicatorVisible(false);
        showInviteToast(synced ? kSyncedText : kSyncFailedText);
    }
    if (synced)
        getAssistantContactsByUID(0);
}

void ContactsViewController::rebuildFromAddressBook()
{
    // The upload reads the table, so the address book has to be written to it first.
    reloadFromAddressBook();
    synchronousPutContacts();
}

void ContactsViewController::updateContact(const platform::Notification&)
{
    RemindSelectArray.clear();
    rebuildFromAddressBook();
}

void ContactsViewController::restoreRefresh(const platform::Notification&)
{
    rebuildFromAddressBook();
}

void ContactsViewController::remindButtonAction(ui::Button* sender)
{
    const RowRecord* row = rowHolding(sender);
    if (!row)
        return;
    const RowRecord record = *row;
    const std::string number = userInfoText(record, kPhoneNumberKey);
    // Without this the flag could come from an earlier read, before a look-up or another screen
    // changed it.
    forgetStoredContacts();
    const platform::Dictionary* stored = storedContact(number);
    if (!stored)
        return;
    if (storedInteger(*stored, "is_assistant") != 0) {
        showInviteToast(kNotUserText);
        return;
    }
    const auto samePhone = [&](const RowRecord& shown) { return userInfoText(shown, kPhoneNumberKey) == number; };
    // Presence in RemindSelectArray decides the direction of the switch, not the stored method: a
    // number in it is taken out and stored with 2, another is put in and stored with 1. The
    // button's picture is set directly, so the table needs no reload.
    if (std::any_of(RemindSelectArray.begin(), RemindSelectArray.end(), samePhone)) {
        RemindSelectArray.erase(std::remove_if(RemindSelectArray.begin(), RemindSelectArray.end(), samePhone),
                                RemindSelectArray.end());
        InviteDataHandle::updateContactsWithPhone_numberNotification_method(number, 2);
        forgetStoredContacts();
        sender->setBackgroundImage(remindMethodPicture(2), ui::Normal);
    } else {
        RemindSelectArray.push_back(record);
        InviteDataHandle::updateContactsWithPhone_numberNotification_method(number, 1);
        forgetStoredContacts();
        sender->setBackgroundImage(remindMethodPicture(1), ui::Normal);
    }
}

void ContactsViewController::decreaseSelectedContacts()
{
    if (selectArray.empty())
        return;
    selectArray.clear();
    reloadTableView();
}

void ContactsViewController::reloadTableView()
{
    // Called after another screen changed a stored method.
    forgetStoredContacts();
    if (tableView)
        tableView->reloadData();
}

void ContactsViewController::loadingViewAction()
{
    invite::showWaitingCover(loadingview, *view());
}

void ContactsViewController::removeWaitingView()
{
    invite::removeWaitingCover(loadingview);
}

void ContactsViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // A negative offset means the list is pulled below its top. At 0 or further down the hint goes
    // away, and each such scroll step also calls cancelButtonAction.
    if (scrollView.contentOffset().y < 0) {
        if (textView)
            textView->setHidden(false);
        return;
    }
    if (textView)
        textView->setHidden(true);
    cancelButtonAction();
}

IndexedContactList::CellLayout ContactsViewController::cellLayout() const
{
    // The columns meet: the first runs from 25 to 100, the second from 100 to 210, where
    // addCellColumns puts the remind button. Moving one means moving the others.
    return { { 25, 8, 75, 28 }, { 100, 8, 110, 28 }, ui::Rect { 254, 0, 30, 44 } };
}

bool ContactsViewController::isSamePerson(const RowRecord& chosen, const RowRecord& row) const
{
    return userInfoText(chosen, kPhoneNumberKey) == userInfoText(row, kPhoneNumberKey);
}

void ContactsViewController::addCellColumns(ui::TableViewCell& cell)
{
    addRemindButton(cell, kRemindButtonTag, 210, this, [this](ui::Button* button) { remindButtonAction(button); });
}

void ContactsViewController::fillCellColumns(ui::TableViewCell& cell, const RowRecord& row)
{
    fillRemindButton(cell, kRemindButtonTag, row, RemindSelectArray);
}

void ContactsViewController::hideCellColumns(ui::TableViewCell& cell) { hideRemindButton(cell, kRemindButtonTag); }
