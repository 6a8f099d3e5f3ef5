/*
 * Lists the phone's calls in a table, lays a dial button beneath it, and turns a tapped row into a
 * call card. The table keeps no list of its own: counting, filling and tapping rows each read the
 * call-log reader again, so a row number is checked every time it is used. Coming on screen
 * refreshes everything, while a contacts change reloads only a table that is showing. A tap
 * gathers what the filled cell already looked up, builds the card, sends the directory request for
 * a colleague, and pushes the card last. The pad is made on first use and then kept; one flag
 * records whether it is up.
 */
#include "app/callhistory/CallHistoryViewController.h"

#include "app/shell/SkinManager.h"
#include "app/callhistory/CallHistoryCell.h"
#include "app/callhistory/CallTabsSupport.h"
#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/VkrAddressBook.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Toast.h"

namespace call_history_tab {

CallHistoryViewController::CallDetailHooks& detailHooks()
{
    static CallHistoryViewController::CallDetailHooks hooks;
    return hooks;
}

// Yields null when there is no list or the row is outside it: with 3 records, rows 0 to 2 give a
// record, while -1 and 3 give null. The pointer reaches into the reader's own list, so use it at
// once and don't store it across a change of that list.
const CallRecord* recordAt(int row)
{
    const auto& records = TalkRecordHandle::shareTalkRecordHandle()->callRecords();
    if (!records || row < 0 || static_cast<std::size_t>(row) >= records->size())
        return nullptr;
    return &(*records)[static_cast<std::size_t>(row)];
}

// Gives a copy of the array, or nothing when the key is absent or holds another type. An empty
// array still counts as present, so callers can tell the two apart.
std::optional<platform::Array> arrayIn(const platform::Dictionary& dictionary, const char* key)
{
    auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second.isArray())
        return std::nullopt;
    return found->second.array();
}

std::optional<std::string> textIn(const platform::Dictionary& dictionary, const char* key)
{
    auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second.isString())
        return std::nullopt;
    return found->second.string();
}

} // namespace call_history_tab

using namespace call_history_tab;

// Replaces both entries at once, for every instance, from the next tap on. Each entry left unset
// falls back separately.
void CallHistoryViewController::setCallDetailHooks(CallDetailHooks hooks)
{
    detailHooks() = std::move(hooks);
}

// Observing starts at construction, so either notification can arrive before the view is loaded;
// the handlers have to cope with that. The closures hold a plain this, which is why the destructor
// must remove the observer.
CallHistoryViewController::CallHistoryViewController()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, Custom_keyBorad::kHiddenNotification,
        [this](const platform::Notification&) { keyBoradHasHidden(); });
    // Delivered on the main loop, also when the store posts from its worker.
    center.addObserver(this, LocationGetContactsStruct::kChangedNotification,
        [this](const platform::Notification&) { updateRecordView(); });
}

// The table and the pad are shared objects that may outlive this controller, and both were handed
// a plain pointer to it. Clearing those pointers keeps a surviving one from calling into a
// destroyed object.
CallHistoryViewController::~CallHistoryViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_callhistoryTable) {
        m_callhistoryTable->setDataSource(nullptr);
        m_callhistoryTable->setDelegate(nullptr);
    }
    if (m_customKeyBorad) {
        m_customKeyBorad->setDelegate(nullptr);
        m_customKeyBorad->setParentVc(nullptr);
    }
}

void CallHistoryViewController::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(platform::Bundle::localizedString(kTitleKey));

    const ui::Rect screen = ui::Screen::main().bounds();
    const double statusBar = ui::Application::shared().statusBarFrame().height();
    // The button sits directly above the area's tab bar, where the pad's top
    // edge rests, so the bar never covers it; the table ends at the button.
    const double buttonTop = screen.height() - statusBar - Custom_keyBorad::kTabBarHeight - kDialButtonHeight;
    // The fourth value is a height, not a bottom edge, so the table's own top is taken off. If
    // buttonTop were 453 and kBarHeight 44, the height would be 409 and the bottom edge 453.
    m_callhistoryTable = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), buttonTop - kBarHeight), ui::TableViewStyle::Plain);
    m_callhistoryTable->setBackgroundColor(ui::Color::clear());
    m_callhistoryTable->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_callhistoryTable->setDataSource(this);
    m_callhistoryTable->setDelegate(this);
    view()->addSubview(m_callhistoryTable);

    m_dialButton = std::make_shared<ui::Button>(ui::ButtonType::Custom,
        ui::Rect(0, buttonTop, screen.width(), kDialButtonHeight));
    m_dialButton->setBackgroundImage(SkinManager::getImageWithName("bohao_button.png"));
    m_dialButton->setBackgroundImage(SkinManager::getImageWithName("bohao_button_down.png"), ui::Highlighted);
    m_dialButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { keyBoradShow(); });
    view()->addSubview(m_dialButton);
}

void CallHistoryViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    calltabs::showRealTabBar();
    selfViewShow();
}

void CallHistoryViewController::leftBtnClick(ui::Button*)
{
    calltabs::goBack();
}

// Missed calls are marked as read only when the log can be read; otherwise a toast says so. The
// table is reloaded in both cases.
void CallHistoryViewController::selfViewShow()
{
    const auto reader = TalkRecordHandle::shareTalkRecordHandle();
    if (reader->bCanReadTalkRecord())
        reader->setHaveReadUnaccept();
    else
        ui::Toast::show(platform::Bundle::localizedString(kNotJailbrokenKey), ui::ToastPosition::Bottom, kToastOffset,
            kToastDuration);
    // Fetched before the reload, because each cell filled by it is given this pointer.
    m_addressBook = VkrAddressBook::sharAddressBook();
    if (m_callhistoryTable)
        m_callhistoryTable->reloadData();
    // The flag outlives a trip to another screen, so a pad that was up on leaving is brought up
    // again.
    if (m_isKeyboardShow)
        keyBoradShow();
}

// Skipping a table that is off screen loses nothing, since viewWillAppear reloads it anyway. The
// loaded check comes first so that view() is asked only of a loaded controller.
void CallHistoryViewController::updateRecordView()
{
    if (!isViewLoaded() || view()->isHidden() || !view()->window())
        return;
    if (m_callhistoryTable)
        m_callhistoryTable->reloadData();
}

void CallHistoryViewController::keyBoradShow()
{
    m_isKeyboardShow = true;
    // A pad from an earlier showing is still embedded and only has to appear again; embedding it
    // twice is avoided by returning here.
    if (m_customKeyBorad) {
        m_customKeyBorad->keyBoradappear(true);
        return;
    }
    m_customKeyBorad = Custom_keyBorad::init();
    m_customKeyBorad->setDelegate(this);
    m_customKeyBorad->setParentVc(this);
    // The new pad slides itself in when its view comes on screen.
    addEmbeddedViewController(m_customKeyBorad);
}

void CallHistoryViewController::hideKeyBorad()
{
    m_isKeyboardShow = false;
    if (m_customKeyBorad)
        m_customKeyBorad->keyBoraddisappear();
}

// Runs on the pad's hidden notification, so the flag also drops when the hiding did not start in
// hideKeyBorad.
void CallHistoryViewController::keyBoradHasHidden()
{
    m_isKeyboardShow = false;
}

void CallHistoryViewController::addToAddressBook(const std::string& number)
{
    // The closure ends up in the card's back button, and m_myNav keeps that card alive. A strong
    // pointer here would make controller and card own each other, so neither would be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_myNav = calltabs::presentAddNumberCard(*this, this, number, [weak] {
        if (auto self = std::dynamic_pointer_cast<CallHistoryViewController>(weak.lock()))
            self->backToCallHisstory();
    });
}

void CallHistoryViewController::backToCallHisstory()
{
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
}

// Closes the card and lets go of it, then reloads the contacts copy whether or not a person was
// saved.
void CallHistoryViewController::unknownPersonViewControllerDidResolveToPerson(ui::UnknownPersonViewController&,
    platform::AddressBookRecord)
{
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
    m_myNav.reset();
    LocationGetContactsStruct::shareLocationGetContactsStruct()->reloadLocationGetContactsStruct();
}

int CallHistoryViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    const auto& records = TalkRecordHandle::shareTalkRecordHandle()->callRecords();
    return records ? static_cast<int>(records->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> CallHistoryViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
    const ui::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CallHistoryCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = CallHistoryCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, kCellIdentifier);
    // The cell gets a bare pointer, kept valid by m_addressBook. It is set before initRecord so
    // the book is there when the row is filled.
    cell->setAddressBook(m_addressBook.get());
    // A list replaced after the table counted its rows leaves the row unfilled.
    if (const CallRecord* record = recordAt(path.row))
        cell->initRecord(*record);
    return cell;
}

void CallHistoryViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    table.deselectRowAtIndexPath(path, true);
    // While the pad is up, a tap on a row only puts the pad away and opens nothing.
    if (m_isKeyboardShow) {
        hideKeyBorad();
        return;
    }
    // The cell holds the caller details found when the row was filled, so they are read from it
    // instead of being looked up again. It is null when the table has no cell for the row.
    auto* cell = dynamic_cast<CallHistoryCell*>(table.cellForRowAtIndexPath(path));
    const CallRecord* record = recordAt(path.row);
    if (!cell || !record)
        return;
    const std::string address = record->contains("address") ? record->at("address") : std::string();

    auto person = std::make_shared<callHistoryPersonInfor>();
    person->callinPhoneNum = address;
    person->name = cell->contactName().text();
    person->department = cell->department().text();
    person->job = cell->position().text();
    person->time = cell->calltime().text();
    person->duration = cell->duration();
    const std::int32_t module = cell->choseAddressModel();
    // Numbers, mails and organization come from the cell's dictionary for a phone contact only;
    // for other callers these fields stay as constructed.
    if (module == CallHistoryCell::PhoneContact) {
        person->personal_phones = arrayIn(cell->cellDict(), "phoneArray");
        person->emails = arrayIn(cell->cellDict(), "emailArray");
        person->organization = textIn(cell->cellDict(), "organization");
    }

    const CallDetailHooks& hooks = detailHooks();
    // The card pushed takes the answer to this request, and only that one.
    const std::uint64_t asked = module == CallHistoryCell::Colleague ? ContactsAdapter::newRequestId() : 0;
    std::shared_ptr<ui::ViewController> detail = hooks.makeDetail
        ? hooks.makeDetail(module, cell->statusImgString(), person, asked)
        : ui::ScreenRegistry::create(kDetailClassName);
    // Asked after the card exists, since a cached answer arrives during this call and would
    // otherwise find no card to take it. The local pointer keeps the card alive until the push.
    if (module == CallHistoryCell::Colleague) {
        IContacts::ContactsPersonDetailRequestStruct request;
        request.main_number = address;
        request.search_info = cell->vemcode();
        if (hooks.requestPersonDetail)
            hooks.requestPersonDetail(request, asked);
        else
            ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail(request, asked);
    }
    if (detail && navigationController())
        navigationController()->pushViewController(detail, true);
}
