/*
 * Browses contacts as a stack of entries, m_dataList, whose last entry is the one being opened or
 * shown. requestData() shows that entry if its detail is loaded, otherwise it raises the waiting
 * view and asks the directory under a fresh m_request. The receive methods take the answer with
 * that id, put it on the entry and call reloadTableViewData(), which turns it into rows and path
 * buttons or hands a person to the delegate. Rows sit in m_dataSourceDicMapping, with
 * m_firstWordKeys giving the section order. A search uses the same stack, with a made-up
 * department whose children are the results.
 */
#include "app/contacts/browser/ContactsShowTableView.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/ContactShowTableViewCell.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/contacts/PhoneNumberEntity.h"
#include "app/contacts/PublicResourceEntity.h"
#include "app/contacts/OftenUseNumberDetailView.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"

#include <algorithm>

namespace {

// Both codes have to read "0": an answer that arrived, with iErrorCode "0", but carries another
// RequstResultCode is still a failure, and failureText() then picks the server's words.
bool isSuccess(const platform::Dictionary& info)
{
    return userInfoString(info, "iErrorCode") == std::string("0")
        && userInfoString(info, "RequstResultCode") == std::string("0");
}

bool failedOnTheWay(const platform::Dictionary& info)
{
    return userInfoString(info, "iErrorCode") != std::string("0");
}

// What a failed answer says: the transport's message, the server's "desc"
// when it gave a code (whatever its value), and the data-error text when it
// gave none, whatever its "desc" reads.
std::string failureText(const platform::Dictionary& info)
{
    if (failedOnTheWay(info))
        return userInfoText(info, "strErrorMsg");
    if (!info.contains("RequstResultCode"))
        return ContactsAdapter::kDataErrorMessage;
    return userInfoText(info, "RequstResultDesc");
}

// 0 means that nothing is pending, which is what removeWaitingView() leaves behind. Without the
// first test an answer whose id reads 0 would match an idle view.
bool isOwnAnswer(const platform::Dictionary& info, std::uint64_t waitingOn)
{
    return waitingOn != 0 && ContactsAdapter::answeredRequest(info) == waitingOn;
}

// Takes out plain blanks only, not tabs or line breaks. The callers use it to see whether a text
// has anything in it, and go on with the text as it was.
std::string withoutSpaces(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// A plain substring test that needs a non-empty match.
bool contains(const std::optional<std::string>& text, const std::string& key)
{
    return !key.empty() && text && text->find(key) != std::string::npos;
}

// Changes ASCII letters only, so the bytes of Chinese characters in UTF-8 pass through untouched
// and a mixed key stays valid text.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A null entry, another kind of detail, a missing list and an empty list all answer false. A
// department that came back empty therefore counts as not loaded, and is asked for again the next
// time it is opened.
bool hasChildren(const std::shared_ptr<ContactEntityData>& entry)
{
    const auto detail = entry ? entry->detailAs<ContactDepartmentEntity>() : nullptr;
    return detail && detail->childrenArray() && !detail->childrenArray()->empty();
}

// Either kind of detail will do: the directory's card, or the local data of a contact kept on the
// phone.
bool isPersonLoaded(const ContactEntityData& entry)
{
    return entry.detailAs<ContactPersonEntity>() || entry.detailAs<ContactLocationPersonData>();
}

// With no hooks installed the view counts as online and the request goes out.
bool isOnline()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    return !hooks || hooks->checkNetworkIsOKAndShowTipsAtTop();
}

// The root is made on first use, with the fixed id "0", and kept in the shared store. Browsers
// that start from it work on the same node, so children loaded through one of them are already
// there for the next, and requestData() shows them without asking.
std::shared_ptr<ContactEntityData> enterpriseRoot()
{
    auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    if (!store->enterPriseContactsStruct()) {
        auto root = std::make_shared<ContactEntityData>();
        root->setContact_id("0");
        root->setType(ContactEntityData::Department);
        root->setName(platform::Bundle::localizedString("CVHome"));
        store->setEnterPriseContactsStruct(root);
    }
    return store->enterPriseContactsStruct();
}

// rowsOfSection() returns a reference, so the empty answer needs an object that outlives the call.
const ContactEntityList kNoRows;

} // namespace

ContactsShowTableView::ContactsShowTableView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
}

// The observers and the table hold plain pointers to this view, so both ties are cut here. The
// table is tested because it is built by the factories after construction, not by the constructor.
ContactsShowTableView::~ContactsShowTableView()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto token : m_observations)
        center.removeObserver(token);
    if (m_contactsTableView) {
        m_contactsTableView->setDataSource(nullptr);
        m_contactsTableView->setDelegate(nullptr);
    }
}

// The path buttons scroll in the strip from scrollX to scrollX + scrollWidth, and the up button
// follows 6 further on. On a screen 320 wide initWithFrame() passes 6 and 274, so the strip ends
// at 280 and the button starts at 286.
void ContactsShowTableView::buildBar(double scrollX, double scrollWidth)
{
    const double w = frame().width();
    m_departmentRootView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, kBarHeight));
    m_departmentRootView->setImage(SkinManager::getImageWithName("list_line.png"));
    m_departmentRootView->setUserInteractionEnabled(true);
    m_scrollerView = std::make_shared<ui::ScrollView>(ui::Rect(scrollX, 0, scrollWidth, kBarHeight));
    m_scrollerView->setShowsHorizontalScrollIndicator(false);
    m_scrollerView->setBackgroundColor(ui::Color::clear());
    m_departmentRootView->addSubview(m_scrollerView);

    const auto image = SkinManager::getImageWithName("up_icon.png");
    const ui::Size size = image ? image->size() : ui::Size {};
    // The picture is shown at half its size, so one of 40 by 30 gives a button of 20 by 15,
    // centred in the bar's height. A picture that cannot be found gives a button of no size.
    m_upperLevelBtn = std::make_shared<ui::Button>(ui::ButtonType::Custom,
        ui::Rect(scrollX + scrollWidth + 6, (kBarHeight - size.height / 2) / 2, size.width / 2, size.height / 2));
    m_upperLevelBtn->setImage(image, ui::Normal);
    m_upperLevelBtn->setImage(SkinManager::getImageWithName("up_icon_down.png"), ui::Highlighted);
    m_upperLevelBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { toUpperLevel(); });
    m_upperLevelBtn->setHidden(true);
    m_departmentRootView->addSubview(m_upperLevelBtn);
    addSubview(m_departmentRootView);
}

void ContactsShowTableView::buildTable(const ui::Rect& frame)
{
    m_contactsTableView = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Plain);
    m_contactsTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_contactsTableView->setBackgroundColor(ui::Color::clear());
    m_contactsTableView->setRowHeight(kRowHeight);
    // From here on the table asks this view for its rows. Until a list is set the section map is
    // empty, so it is told of 0 sections.
    m_contactsTableView->setDataSource(this);
    m_contactsTableView->setDelegate(this);
    addSubview(m_contactsTableView);
}

// Only views that call this hear department and person answers. The handlers keep a plain pointer
// to the view, so the tokens go into m_observations for the destructor to remove.
void ContactsShowTableView::observeTree()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    m_observations.push_back(center.addObserver(this, ContactsAdapter::kStructureNotification,
        [this](const platform::Notification& n) { receiveContactsStructure(n); }));
    m_observations.push_back(center.addObserver(this, ContactsAdapter::kPersonDetailNotification,
        [this](const platform::Notification& n) { receiveContactsPersonDetail(n); }));
}

// The common start of the variants with a path bar. It leaves the stack empty and sends no
// request; the factories built on it choose the first entry and may change the type afterwards.
std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithFrame(const ui::Rect& frame)
{
    auto view = std::make_shared<ContactsShowTableView>(frame);
    const double screenWidth = ui::Screen::main().bounds().width();
    view->buildBar(6, screenWidth - 46);
    view->buildTable(ui::Rect(0, kBarHeight, frame.width(), frame.height() - kBarHeight));
    view->observeTree();
    view->m_contactShowTableViewTypes = HostList;
    return view;
}

// Puts the enterprise root on the stack but does not open it: rows appear only after
// requestData(), which initWithFrameForTeam() calls itself and other callers have to call.
std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithFrameForRoot(const ui::Rect& frame)
{
    auto view = initWithFrame(frame);
    view->m_dataList.clear();
    view->getTheEnterPriseGetContactsStruct();
    view->isInProjectTeam = false;
    view->m_contactShowTableViewTypes = EnterpriseTree;
    return view;
}

std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithFrameForTeam(const ui::Rect& frame)
{
    auto view = initWithFrameForRoot(frame);
    // Set before the request, because a root that is already loaded fills the table during
    // requestData(), and the cells and taps depend on this flag.
    view->isInProjectTeam = true;
    view->requestData();
    return view;
}

std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithFrameForMyDepartment(const ui::Rect& frame)
{
    auto view = initWithFrame(frame);
    view->m_contactShowTableViewTypes = EnterpriseTree;
    // The stack becomes the root followed by the own department's parents in their order: with
    // parents A and B it is root, A, B, and requestData() opens B. When the own department is not
    // known, the root is opened instead.
    view->m_dataList = { enterpriseRoot() };
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    const auto mine = store->myDepartment() ? store->myDepartment()->detailAs<ContactDepartmentEntity>() : nullptr;
    if (mine && mine->parentsArray())
        for (const auto& parent : *mine->parentsArray())
            if (parent)
                view->m_dataList.push_back(parent);
    view->m_theRequestEntity = nullptr;
    view->requestData();
    return view;
}

std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithContactsMyDepartmentView(const ui::Rect& frame)
{
    auto view = std::make_shared<ContactsShowTableView>(frame);
    view->buildTable(ui::Rect(0, 0, frame.width(), frame.height()));
    view->observeTree();
    view->m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(view.get(),
        ContactsAdapter::kMyDepartmentNotification,
        [raw = view.get()](const platform::Notification& n) { raw->receiveMyDepartment(n); }));
    // Has to be set before addWaitingView(), which shows nothing on an empty stack unless the view
    // is of this type or PhoneContacts.
    view->m_contactShowTableViewTypes = MyDepartment;
    view->addWaitingView();
    // Marked as under way, so that the grouping made from the store below
    // does not report an empty department while the answer is still coming.
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    store->completeRequestWithResultType(false, EnterPriseGetContactsStruct::MyDepartmentRequest);
    // Kept apart from m_request, because this wait belongs to no entry on the stack. It is stored
    // before the call so that an answer posted during the call is recognised.
    view->m_myDepartmentRequest = ContactsAdapter::newRequestId();
    ContactsAdapter::sharedContactsAdapter()->contactsMyDepartment(view->m_myDepartmentRequest);
    view->m_theRequestEntity = nullptr;
    view->m_dataList.clear();
    if (store->selfEntityData())
        view->m_dataList.push_back(store->selfEntityData());
    // Shows what the store already holds without waiting; receiveMyDepartment() builds the groups
    // again when the answer comes.
    view->setM_contactsDataArrayForMyDepartment();
    return view;
}

// A table alone, with no path bar and no observers: its rows come from setLocalContactsDatas() or
// from the local search. The bar's pointers stay null, which is why methods that touch the bar
// test them first.
std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithLocationContactsView(const ui::Rect& frame)
{
    auto view = std::make_shared<ContactsShowTableView>(frame);
    view->buildTable(ui::Rect(0, 0, frame.width(), frame.height()));
    view->setBackgroundColor(ui::Color::white());
    view->m_contactShowTableViewTypes = PhoneContacts;
    return view;
}

// Only the table is built here, so the rows have to be set from outside. With isShoutCut on, a tap
// on a department chooses it instead of opening it.
std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithFrameForShutCut(const ui::Rect& frame,
                                                                                     bool isShoutCut)
{
    auto view = std::make_shared<ContactsShowTableView>(frame);
    view->buildTable(ui::Rect(0, 0, frame.width(), frame.height()));
    view->isShoutCutProjectTeam = isShoutCut;
    view->m_contactShowTableViewTypes = HostList;
    return view;
}

std::shared_ptr<ContactsShowTableView> ContactsShowTableView::initWithSearchKey(const ui::Rect& frame,
                                                                               const std::string&)
{
    auto view = initWithFrame(frame);
    const double screenWidth = ui::Screen::main().bounds().width();
    view->m_scrollerView->setFrame(ui::Rect(5, 0, screenWidth - 55, kBarHeight));
    view->setBackgroundColor(ui::Color::white());
    // Comes on top of the two tree observers from initWithFrame(), since a department or person
    // among the results is opened in this same view.
    view->m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(view.get(),
        ContactsAdapter::kSearchNotification,
        [raw = view.get()](const platform::Notification& n) { raw->receiveContactsSearchResult(n); }));
    return view;
}

// Makes sure the shared root exists even when the stack already has entries; the root goes on the
// stack only when that is empty, so a path in progress is kept.
void ContactsShowTableView::getTheEnterPriseGetContactsStruct()
{
    const auto root = enterpriseRoot();
    if (m_dataList.empty())
        m_dataList.push_back(root);
}

// Opens the last entry of the stack, so callers push or pop first and then call this. A loaded
// entry is shown at once, which is why going back up normally needs no new request. For one not
// yet loaded, m_request and m_theRequestEntity are set before the adapter is called, and the
// matching receive method carries on. An empty stack or a null last entry changes nothing.
void ContactsShowTableView::requestData()
{
    if (m_dataList.empty())
        return;
    // A copy of the pointer, not a reference into the stack: an answer handled during the request
    // may pop the entry while it is still in use here.
    const auto top = m_dataList.back();
    if (!top)
        return;
    switch (top->type()) {
    case ContactEntityData::Department: {
        if (hasChildren(top)) {
            reloadTableViewData();
            return;
        }
        if (!isOnline()) {
            popIfTop(top);
            return;
        }
        // Pending before the request: a cached answer is posted during the call.
        addWaitingView();
        IContacts::ContactsDepartDetailRequestStruct request;
        request.contacts_id = top->contact_id().value_or("");
        m_request = ContactsAdapter::newRequestId();
        ContactsAdapter::sharedContactsAdapter()->contactsDepartDetail(request, m_request);
        return;
    }
    case ContactEntityData::Person: {
        if (isPersonLoaded(*top)) {
            reloadTableViewData();
            return;
        }
        if (!isOnline()) {
            popIfTop(top);
            return;
        }
        IContacts::ContactsPersonDetailRequestStruct request;
        request.main_number = top->main_number().value_or("");
        // The user name goes first and an empty one counts as none: with user name "" and number
        // "8001" the search runs on "8001". When both are empty, search_info is left as it was
        // made.
        if (top->user_name() && !top->user_name()->empty())
            request.search_info = *top->user_name();
        else if (top->main_number() && !top->main_number()->empty())
            request.search_info = *top->main_number();
        addWaitingView();
        m_request = ContactsAdapter::newRequestId();
        ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail(request, m_request);
        return;
    }
    // Nothing is asked of the directory for a phone contact; it opens from the local data already
    // on it.
    case ContactEntityData::DeviceContact:
        if (top->detailAs<ContactLocationPersonData>())
            reloadTableViewData();
        return;
    default:
        return;
    }
}

// The entry is compared by pointer and popped only while it is still last. If the user has moved
// elsewhere in the meantime, the stack is left alone.
void ContactsShowTableView::popIfTop(const std::shared_ptr<ContactEntityData>& entry)
{
    if (!m_dataList.empty() && m_dataList.back() == entry)
        m_dataList.pop_back();
}

// Unlike popIfTop(), this takes the entry out wherever it stands, so it also works when the
// delegate has changed the stack while opening the person.
void ContactsShowTableView::removeFromStack(const std::shared_ptr<ContactEntityData>& entry)
{
    m_dataList.erase(std::remove(m_dataList.begin(), m_dataList.end(), entry), m_dataList.end());
}

// There is a level to go up to only from the second entry on. Variants without a path bar have no
// button.
void ContactsShowTableView::updateUpButton()
{
    if (m_upperLevelBtn)
        m_upperLevelBtn->setHidden(m_dataList.size() < 2);
}

// Keeps one button per stack entry, button i standing for m_dataList[i], which
// departmentRootBtnClick() relies on. Buttons are added or removed at the end only and those
// already there keep their titles, so an entry replaced in the middle between two calls would
// still show the old name.
void ContactsShowTableView::layOutPathButtons()
{
    if (!m_scrollerView)
        return;
    const ui::Font font = ui::Font::system(16);
    while (m_rootBtnArray.size() < m_dataList.size()) {
        const std::size_t level = m_rootBtnArray.size();
        const std::string title = m_dataList[level]->name().value_or("") + ">";
        // Each button starts where the one before it ends: titles 40 and 60 wide stand at 0 and
        // 40, and the content is 100 wide.
        const double x = m_rootBtnArray.empty() ? 0 : m_rootBtnArray.back()->frame().maxX();
        const double y = m_rootBtnArray.empty() ? 0 : m_rootBtnArray.back()->frame().y();
        const double width = gfx::TextLayout::measure(title, font, m_scrollerView->frame().size).width;
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
            ui::Rect(x, y, width, m_scrollerView->frame().height()));
        button->setBackgroundColor(ui::Color::clear());
        button->setTitle(title, ui::Normal);
        button->setTitle(title, ui::Highlighted);
        button->titleLabel().setFont(font);
        button->setTitleColor(ui::Color::fromRGB255(2, 104, 156), ui::Normal);
        button->setTitleColor(ui::Color::black(), ui::Highlighted);
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
            if (auto* tapped = dynamic_cast<ui::Button*>(&control))
                departmentRootBtnClick(*tapped);
        });
        m_scrollerView->addSubview(button);
        m_rootBtnArray.push_back(std::move(button));
    }
    while (m_rootBtnArray.size() > m_dataList.size()) {
        m_rootBtnArray.back()->removeFromSuperview();
        m_rootBtnArray.pop_back();
    }
    // When the path is wider than its strip, it is scrolled until its end shows: 300 of path in a
    // strip of 274 gives an offset of 26.
    const double contentWidth = m_rootBtnArray.empty() ? 0 : m_rootBtnArray.back()->frame().maxX();
    m_scrollerView->setContentSize(ui::Size{contentWidth, m_scrollerView->frame().height()});
    if (contentWidth > m_scrollerView->frame().width())
        m_scrollerView->setContentOffset(ui::Point{contentWidth - m_scrollerView->frame().width(), 0}, true);
}

// Turns the last stack entry into what the user sees. An empty stack clears rows, buttons and bar;
// a department with children gives rows and a path; a person or phone contact goes to the
// delegate; whatever else is left is reported as nothing found and dropped. Afterwards the stack
// holds departments only, so a person is on it just while being opened.
void ContactsShowTableView::reloadTableViewData()
{
    if (m_dataList.empty()) {
        while (!m_rootBtnArray.empty()) {
            m_rootBtnArray.back()->removeFromSuperview();
            m_rootBtnArray.pop_back();
        }
        setM_contactsDataArray({});
        if (m_departmentRootView)
            m_departmentRootView->setHidden(true);
        if (m_upperLevelBtn)
            m_upperLevelBtn->setHidden(true);
    } else {
        const auto top = m_dataList.back();
        // The bar is hidden while the search's made-up entry has no results; for other entries it
        // is shown.
        if (m_departmentRootView)
            m_departmentRootView->setHidden(top && top->name() == std::string(kSearchName) && !hasChildren(top));
        updateUpButton();
        if (top && top->type() == ContactEntityData::Department && hasChildren(top)) {
            setM_contactsDataArray(*top->detailAs<ContactDepartmentEntity>()->childrenArray());
            layOutPathButtons();
        } else if (top && (top->type() == ContactEntityData::Person || top->type() == ContactEntityData::DeviceContact)) {
            RAVO_LOG_DEBUG("directory list: opening a person for delegate %p", static_cast<void*>(delegate));
            if (delegate)
                delegate->gotoPersonContactDetail(top);
            // The rows and path buttons were not touched for the person, so the list it was chosen
            // from is still there when the user comes back.
            removeFromStack(top);
        } else {
            // The path buttons are laid out only in the branch with children, so this entry never
            // got one and the rows on show stay as they were.
            ui::Toast::show(kNothingFound, ui::ToastPosition::Bottom, 60);
            m_dataList.pop_back();
        }
    }
    trimStackToDepartments();
    updateUpButton();
}

// Cuts at the first entry that is null or not a department and drops what follows as well: root,
// A, person, B becomes root, A. A department below a person would have no place in the path.
void ContactsShowTableView::trimStackToDepartments()
{
    const auto firstOther = std::find_if(m_dataList.begin(), m_dataList.end(),
        [](const auto& entry) { return !entry || entry->type() != ContactEntityData::Department; });
    m_dataList.erase(firstOther, m_dataList.end());
}

// The first entry is never popped here. The one that becomes last is shown from its kept children,
// or asked for again when it has none.
void ContactsShowTableView::toUpperLevel()
{
    if (m_dataList.size() < 2)
        return;
    m_dataList.pop_back();
    requestData();
}

void ContactsShowTableView::departmentRootBtnClick(const ui::Button& button)
{
    const auto found = std::find_if(m_rootBtnArray.begin(), m_rootBtnArray.end(),
        [&](const auto& candidate) { return candidate.get() == &button; });
    if (found == m_rootBtnArray.end())
        return;
    // Button and stack positions are the same: in root, A, B, C a tap on A has index 1, the stack
    // is cut to 2 entries and A is shown.
    const auto index = static_cast<std::size_t>(found - m_rootBtnArray.begin());
    if (index >= m_dataList.size())
        return;
    m_dataList.resize(index + 1);
    requestData();
}

// The empty branch of reloadTableViewData() also removes the path buttons, the rows and the bar,
// so clearing the stack alone would not be enough.
void ContactsShowTableView::cleanTableViewData()
{
    m_dataList.clear();
    reloadTableViewData();
}

// Besides showing the overlay, this notes the last entry in m_theRequestEntity, and the
// department, person and search answers are dropped while that is null. It therefore has to run
// after the entry is pushed and before the request is sent.
void ContactsShowTableView::addWaitingView()
{
    if (!m_waitingView)
        m_waitingView = LoadingView::initWithFrame(frame());
    if (m_dataList.empty() && m_contactShowTableViewTypes != PhoneContacts && m_contactShowTableViewTypes != MyDepartment)
        return;
    if (auto* loading = dynamic_cast<LoadingView*>(m_waitingView.get()))
        loading->setWaitViewFrame(frame());
    m_theRequestEntity = m_dataList.empty() ? nullptr : m_dataList.back();
    addSubview(m_waitingView);
}

// Ends the wait as a whole: with the entry and the id cleared, a repeated or late answer is no
// longer taken. A handler that still needs the entry has to copy the pointer before calling this.
void ContactsShowTableView::removeWaitingView()
{
    if (m_waitingView)
        m_waitingView->removeFromSuperview();
    m_theRequestEntity = nullptr;
    m_request = 0;
}

void ContactsShowTableView::setLocalContactsDatas()
{
    const auto store = LocationGetContactsStruct::shareLocationGetContactsStruct();
    m_contactsDataArray = *store->locationContactsDataArray();
    m_firstWordKeys = *store->locationContactsDataFirstWords();
    m_dataSourceDicMapping = *store->locationContactsDataSourceDicMapping();
    // Section 0 stands for kDepartKey and the first words start at section 1. With words A and B
    // the map needs 3 entries; without this one only 2 sections would be counted and B would not
    // be shown.
    m_dataSourceDicMapping.try_emplace(kDepartKey);
    if (m_contactsTableView)
        m_contactsTableView->reloadData();
}

void ContactsShowTableView::setM_contactsDataArray(ContactEntityList list)
{
    m_contactsDataArray = std::move(list);
    // For a search shown in sections the joined list is not used as it stands: the rows are built
    // again from the lists of each source. Those lists have to be filled before this is called, as
    // receiveContactsSearchResult() does.
    if (isShowSectionHeader && isSearchTop()) {
        setM_contactsDataArrayForSearchWithEnterPriseDataLocationData(enterPriseSearchData, localSearchData);
        return;
    }
    // Null entries are left out because a tap uses the row's entry without testing it. The rows
    // all go into section 0, which has no header.
    ContactEntityList rows;
    for (const auto& entry : m_contactsDataArray)
        if (entry)
            rows.push_back(entry);
    m_dataSourceDicMapping = { { kDepartKey, std::move(rows) } };
    m_firstWordKeys.clear();
    if (m_contactsTableView)
        m_contactsTableView->reloadData();
}

// Builds the groups from the own card in the enterprise store. Without a card it returns early and
// leaves the rows as they are, so it can be called before the answer has come.
void ContactsShowTableView::setM_contactsDataArrayForMyDepartment()
{
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    const auto self = store->selfEntityData();
    const auto card = self ? self->detailAs<ContactPersonEntity>() : nullptr;
    if (!card)
        return;
    m_contactsDataArray.clear();
    m_dataSourceDicMapping = { { kDepartKey, {} } };
    m_firstWordKeys.clear();
    const std::pair<const std::optional<ContactEntityList>*, const char*> sections[] = {
        { &card->manager(), "CVSuperiors" },
        { &card->same_manager(), "CVColleagues" },
        { &card->direct_reports(), "CVSubordinates" },
    };
    for (const auto& [list, key] : sections) {
        if (!*list || (*list)->empty())
            continue;
        const std::string title = platform::Bundle::localizedString(key);
        auto& group = m_dataSourceDicMapping[title];
        // If two groups have the same title in the current language they share one section;
        // listing the title twice would show the same rows twice.
        if (std::find(m_firstWordKeys.begin(), m_firstWordKeys.end(), title) == m_firstWordKeys.end())
            m_firstWordKeys.push_back(title);
        for (const auto& entry : **list)
            if (entry) {
                group.push_back(entry);
                m_contactsDataArray.push_back(entry);
            }
    }
    if (m_contactsTableView)
        m_contactsTableView->reloadData();
    // An empty result is reported only once the store marks the request as done, so the early call
    // from the factory stays quiet.
    if (m_contactsDataArray.empty() && store->getRequestStatus(EnterPriseGetContactsStruct::MyDepartmentRequest))
        ui::Toast::show(kNoData, ui::ToastPosition::Top, 70, 2);
}

// Layout 1 puts the table below the path bar, layout 2 hides the bar and gives the table the whole
// view; other values change nothing, nor does a view built without a bar.
void ContactsShowTableView::reloadSearchBarContanctsShowTableView(int layout)
{
    if (!m_contactsTableView || !m_departmentRootView)
        return;
    if (layout == 1) {
        m_contactsTableView->setFrame(ui::Rect(0, kBarHeight, frame().width(), frame().height() - kBarHeight));
        m_departmentRootView->setHidden(false);
    } else if (layout == 2) {
        m_contactsTableView->setFrame(ui::Rect(0, 0, frame().width(), frame().height()));
        m_departmentRootView->setHidden(true);
    }
}

void ContactsShowTableView::receiveContactsStructure(const platform::Notification& notification)
{
    const auto& info = notification.userInfo;
    // Every browser hears every department answer: only the one to this
    // browser's own request is its to take.
    if (!m_theRequestEntity || !isOwnAnswer(info, m_request))
        return;
    // The entry that did not open leaves the stack, so that the path bar
    // never names a department that did not open; the root stays.
    const auto notOpened = [this] {
        // Copied first, because removeWaitingView() clears m_theRequestEntity.
        const auto opening = m_theRequestEntity;
        removeWaitingView();
        if (m_dataList.size() > 1)
            popIfTop(opening);
        updateUpButton();
    };
    if (!isSuccess(info)) {
        ui::Toast::show(failureText(info), ui::ToastPosition::Top, 70);
        notOpened();
        return;
    }
    // A successful answer without a department is not turned away here: the last entry then has no
    // children, and reloadTableViewData() reports nothing found and pops it.
    const auto answer = userInfoObject<ContactDepartmentEntity>(info, "dataDetail");
    if (answer && !m_dataList.empty()) {
        const auto& top = m_dataList.back();
        // An answer whose parents do not end with the department asked for
        // cannot be shown; the wait ends as for a failed load.
        if (top->contact_id() != answer->contact_id()) {
            ui::Toast::show(ContactsAdapter::kDataErrorMessage, ui::ToastPosition::Top, 70);
            notOpened();
            return;
        }
        if (top->type() == ContactEntityData::Department) {
            RAVO_LOG_DEBUG("data.id:%s; entity.id:%s", answer->contact_id().value_or("").c_str(),
                top->contact_id().value_or("").c_str());
            top->setDetail(answer);
        }
    }
    reloadTableViewData();
    removeWaitingView();
}

void ContactsShowTableView::receiveContactsPersonDetail(const platform::Notification& notification)
{
    const auto& info = notification.userInfo;
    if (!m_theRequestEntity || !isOwnAnswer(info, m_request))
        return;
    const auto opening = m_theRequestEntity;
    if (!isSuccess(info)) {
        ui::Toast::show(failureText(info), ui::ToastPosition::Top, 70);
        removeWaitingView();
        popIfTop(opening);
        updateUpButton();
        return;
    }
    // The card goes on the person it was asked for, and only there.
    const auto card = userInfoObject<ContactPersonEntity>(info, "dataDetail");
    // The user may have gone to another level while waiting, so the person has to be the last
    // entry still; reloadTableViewData() then hands it to the delegate and takes it off the stack.
    if (card && opening->type() == ContactEntityData::Person && !m_dataList.empty() && m_dataList.back() == opening) {
        opening->setDetail(card);
        reloadTableViewData();
    } else {
        ui::Toast::show(kNothingFound, ui::ToastPosition::Top, 70);
    }
    removeWaitingView();
}

void ContactsShowTableView::receiveMyDepartment(const platform::Notification& notification)
{
    // The enterprise store asks for the same answer: only this view's own
    // ends its wait.
    if (!isOwnAnswer(notification.userInfo, m_myDepartmentRequest))
        return;
    removeWaitingView();
    // The notification's own contents are not used: the groups are read from the card in the
    // enterprise store.
    setM_contactsDataArrayForMyDepartment();
}

// The name alone is not enough, since a real department could bear it. The made-up entry from
// loadSearchResultBySearchKey() has no id, and that sets it apart.
bool ContactsShowTableView::isSearchTop() const
{
    if (m_dataList.empty() || !m_dataList.back())
        return false;
    const auto& top = *m_dataList.back();
    return top.name() == std::string(kSearchName) && top.contact_id().value_or("").empty();
}

// True while the parent view takes search counts. A view without a parent gives false, as the cast
// of a null pointer is null.
bool ContactsShowTableView::inSearchBarView() const
{
    return dynamic_cast<ContactsSearchTitleReceiver*>(superview()) != nullptr;
}

// Section 0 is the list without a header, and section n takes m_firstWordKeys[n - 1]: with keys A
// and B, section 2 is B and section 3 gives an empty string, for which no rows are found.
std::string ContactsShowTableView::keyOfSection(int section) const
{
    if (section == 0)
        return kDepartKey;
    const auto index = static_cast<std::size_t>(section - 1);
    return index < m_firstWordKeys.size() ? m_firstWordKeys[index] : std::string();
}

// The reference points into the section map and is good only until the rows are next replaced, so
// copy an entry before calling anything that may reload.
const ContactEntityList& ContactsShowTableView::rowsOfSection(int section) const
{
    const auto found = m_dataSourceDicMapping.find(keyOfSection(section));
    return found == m_dataSourceDicMapping.end() ? kNoRows : found->second;
}

// Sections are counted from the map but named from m_firstWordKeys, so code that fills them has to
// add a group to both. One missing from m_firstWordKeys would be counted and yet show no rows.
int ContactsShowTableView::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_dataSourceDicMapping.size());
}

int ContactsShowTableView::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    const auto& rows = rowsOfSection(section);
    // The enterprise results are cut at kEnterpriseLimit, so a full group may mean that there are
    // more. It gets one extra row at the end for the notice; a group one short of the limit gets
    // none.
    const bool overflow = keyOfSection(section) == kEnterpriseKey && rows.size() >= kEnterpriseLimit;
    return static_cast<int>(rows.size()) + (overflow ? 1 : 0);
}

// The notice has the index just past the last entry: with 3 entries in the group, row 3. It has no
// entry behind it, so code that looks up a row has to rule this case out first.
bool ContactsShowTableView::returnIfShowSearchMore(const ui::IndexPath& path) const
{
    return keyOfSection(path.section) == kEnterpriseKey
        && static_cast<std::size_t>(path.row) == rowsOfSection(path.section).size();
}

double ContactsShowTableView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    return returnIfShowSearchMore(path) ? kOverflowRowHeight : kRowHeight;
}

// Headers appear only in the own-department view and in searches shown in sections, and not over
// section 0 or a section without a title.
double ContactsShowTableView::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    const bool headers = m_contactShowTableViewTypes == MyDepartment || isShowSectionHeader;
    return section >= 1 && headers && !keyOfSection(section).empty() ? kHeaderHeight : 0;
}

std::shared_ptr<ui::View> ContactsShowTableView::tableViewViewForHeaderInSection(ui::TableView& table, int section)
{
    // Asks the height rule instead of repeating it, so a section has a header view exactly when it
    // has room for one.
    if (tableViewHeightForHeaderInSection(table, section) <= 0)
        return nullptr;
    const double w = ui::Screen::main().bounds().width();
    const std::string key = keyOfSection(section);
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, w, kHeaderHeight));
    header->setBackgroundColor(ui::Color::fromPatternImage(SkinManager::getImageWithName("contact_zhishu_manager_bg.png")));
    auto title = std::make_shared<ui::Label>(ui::Rect(5, 0, w - 20, kHeaderHeight));
    title->setBackgroundColor(ui::Color::clear());
    title->setFont(ui::Font::boldSystem(16));
    title->setTextColor(ui::Color::black());
    title->setText(key);
    header->addSubview(title);
    // The notice starts where the title's text ends: a title 60 wide puts it at 65.
    if (key == kEnterpriseKey && rowsOfSection(section).size() == kEnterpriseLimit) {
        const double textWidth = gfx::TextLayout::measure(key, title->font()).width;
        auto notice = std::make_shared<ui::Label>(ui::Rect(5 + textWidth, 0, w - textWidth - 20, kHeaderHeight));
        notice->setBackgroundColor(ui::Color::clear());
        notice->setFont(ui::Font::system(10));
        notice->setTextColor(ui::Color::black());
        notice->setText(kOverflowNotice);
        header->addSubview(notice);
    }
    return header;
}

// Compares ids, and names as well when the id is empty. toggleSelection() finds entries by the
// same rule and the two have to change together, or a row's mark would differ from what is really
// chosen.
bool ContactsShowTableView::isSelected(const ContactEntityData& item) const
{
    if (!m_selectContactsPhoneNoArray)
        return false;
    return std::any_of(m_selectContactsPhoneNoArray->begin(), m_selectContactsPhoneNoArray->end(),
        [&](const auto& chosen) {
            if (!chosen || chosen->contact_id().value_or("") != item.contact_id().value_or(""))
                return false;
            return !item.contact_id().value_or("").empty() || chosen->name() == item.name();
        });
}

std::shared_ptr<ui::TableViewCell> ContactsShowTableView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                         const ui::IndexPath& path)
{
    // Tested before the rows are read, since this row has no entry. Its own reuse identifier keeps
    // these plain cells apart from the contact cells.
    if (returnIfShowSearchMore(path)) {
        auto cell = table.dequeueReusableCellWithIdentifier(kOverflowIdentifier);
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kOverflowIdentifier);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            cell->textLabel().setTextAlignment(ui::TextAlignment::Center);
            cell->textLabel().setTextColor(ui::Color::fromRGB255(255, 0, 0));
            cell->textLabel().setFont(ui::Font::system(14));
            cell->textLabel().setBackgroundColor(ui::Color::clear());
        }
        cell->textLabel().setText(kOverflowText);
        return cell;
    }
    auto reused = std::dynamic_pointer_cast<ContactShowTableViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!reused) {
        reused = ContactShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, kCellIdentifier);
        auto selected = std::make_shared<ui::View>();
        selected->setBackgroundColor(ui::Color::fromRGB255(214, 229, 240));
        reused->setSelectedBackgroundView(selected);
    }
    reused->setCellIndexPath(path);
    const auto& rows = rowsOfSection(path.section);
    const auto item = static_cast<std::size_t>(path.row) < rows.size() ? rows[static_cast<std::size_t>(path.row)] : nullptr;
    if (!item)
        return reused;
    // The chosen state is worked out again at each drawing, so a tap needs only to change the
    // selection and reload its row.
    if (isInProjectTeam || isShoutCutProjectTeam) {
        const bool selected = isSelected(*item);
        if (isInProjectTeam) {
            reused->reloadCellByItemSelected(item, selected);
        } else {
            reused->reloadCellByShotCutTeamItemSelected(item, selected);
            reused->hiddenAccessory(true);
        }
    } else {
        reused->reloadCellByItem(item);
    }
    return reused;
}

// A first tap adds the entry and a second one takes it out. The list is made on first use and
// changed in place, so whoever shares the pointer sees the change.
void ContactsShowTableView::toggleSelection(const std::shared_ptr<ContactEntityData>& item)
{
    if (!m_selectContactsPhoneNoArray)
        m_selectContactsPhoneNoArray = std::make_shared<ContactEntityList>();
    auto& chosen = *m_selectContactsPhoneNoArray;
    // Entries without an id are told apart by name as well, so two phone
    // contacts without a number do not take each other's place.
    const std::string id = item->contact_id().value_or("");
    const auto found = std::find_if(chosen.begin(), chosen.end(), [&](const auto& entry) {
        return entry && entry->contact_id().value_or("") == id && (!id.empty() || entry->name() == item->name());
    });
    if (found != chosen.end())
        chosen.erase(found);
    else
        chosen.push_back(item);
}

// The details view takes a PublicResourceEntity, so the contact is rewritten as one, with a line
// for each of its numbers and a last line for its mail. Blank pieces give no line.
void ContactsShowTableView::openPublicNumber(const ContactEntityData& item)
{
    auto entity = std::make_shared<PublicResourceEntity>();
    entity->setResourceName(item.name().value_or(""));
    entity->setResourceId(item.contact_id().value_or(""));
    entity->setType(PublicResourceEntity::PublicNumber);
    entity->setResourceDesc(item.department().value_or(""));
    PublicResourceEntity::Children lines;
    const auto addLine = [&](const std::string& value, const char* kind) {
        if (withoutSpaces(value).empty())
            return;
        auto line = std::make_shared<PhoneNumberEntity>();
        line->setPhoneNumber(value);
        line->setPhoneType(kind);
        lines.push_back(line);
    };
    const std::string numbers = item.main_number().value_or("");
    const std::string separator = "、";
    std::size_t start = 0;
    while (true) {
        // Positions count bytes, and the separator takes 3 in UTF-8. For "8001、8002" it is found
        // at 4, "8001" is added, the search goes on from 7, and the rest, "8002", is the last
        // piece.
        const std::size_t end = numbers.find(separator, start);
        addLine(numbers.substr(start, end == std::string::npos ? std::string::npos : end - start),
            OftenUseNumberDetailView::kPhoneType);
        if (end == std::string::npos)
            break;
        start = end + separator.size();
    }
    addLine(item.mail().value_or(""), OftenUseNumberDetailView::kMailType);
    entity->setDetailArray(std::move(lines));
    OftenUseNumberDetailView::initWithPublicResourceEntity(entity)->show();
}

void ContactsShowTableView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    const auto& rows = rowsOfSection(path.section);
    // The overflow notice lies past the last entry, so a tap on it ends here.
    if (static_cast<std::size_t>(path.row) >= rows.size())
        return;
    // Keeps the entry alive: requestData() may replace the rows that the reference above points
    // to.
    const auto item = rows[static_cast<std::size_t>(path.row)];
    const int type = item->type();
    // While members are being chosen, a tap on a person selects instead of opening, and the user's
    // own entry cannot be chosen. Departments are still opened, unless the shortcut mode selects
    // them; within the search view they are opened in that mode too.
    if (isInProjectTeam && (type == ContactEntityData::Person || type == ContactEntityData::DeviceContact)) {
        if (item->contact_id().value_or("") != Utility::getUserID()) {
            toggleSelection(item);
            table.reloadRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::None);
        }
    } else if (isShoutCutProjectTeam && type == ContactEntityData::Department && !inSearchBarView()) {
        toggleSelection(item);
        table.reloadRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::None);
    } else if (type == ContactEntityData::PublicNumber) {
        openPublicNumber(*item);
    } else {
        m_dataList.push_back(item);
        requestData();
    }
    table.deselectRowAtIndexPath(path, true);
}

// Replaces the whole stack with one made-up department without an id, whose children will be the
// results. The stack must not be empty before addWaitingView(), or there would be no entry to wait
// on.
void ContactsShowTableView::loadSearchResultBySearchKey(const std::string& key)
{
    auto pseudo = std::make_shared<ContactEntityData>();
    pseudo->setType(ContactEntityData::Department);
    pseudo->setName(std::string(kSearchName));
    m_dataList = { pseudo };
    mSearchKey = key;
    // Pending before the request: a cached answer is posted during the call.
    addWaitingView();
    // Handed over as typed: the command encodes it once.
    IContacts::ContactsSearchRequestStruct request;
    request.search_key = key;
    request.page = 0;
    // A new id for each search means that a late answer to an earlier key no longer matches and
    // cannot overwrite the newer results.
    m_request = ContactsAdapter::newRequestId();
    ContactsAdapter::sharedContactsAdapter()->contactsSearch(request, m_request);
    publicResourceSearchData.clear();
}

// The forms are costly enough to keep, so they are made once per node and name. The reference
// returned points into the node or into m_pinyin, and should be used before either changes.
const ContactEntityData::NamePinyin& ContactsShowTableView::pinyinOf(const std::shared_ptr<ContactEntityData>& node)
{
    // The phone's contacts come with their forms from the device-contact
    // store; a host's list gets them here on first use.
    if (const auto* kept = node->keptNamePinyin())
        return *kept;
    const std::string name = node->name().value_or("");
    auto& entry = m_pinyin[node.get()];
    // A node gone and another made at the same address, or a renamed one,
    // is converted again.
    if (entry.node.lock() != node || entry.forms.name != name
        || (entry.forms.full.empty() && entry.forms.initials.empty() && !name.empty())) {
        entry.node = node;
        entry.forms = ContactEntityData::NamePinyin::of(name);
    }
    return entry.forms;
}

// Looks at a contact's phones first, then its name and main number, and turns to pinyin only when
// those fail, which saves the conversion for contacts already found. An empty key or a missing
// list finds nothing. Old forms are cleared out after the loop, so none goes while in use; with
// 100 contacts that starts above 264 kept forms.
ContactEntityList ContactsShowTableView::searchFromLocationAddressBook(const std::string& key)
{
    ContactEntityList found;
    if (!m_locationContactsDataArray || key.empty())
        return found;
    // Only the pinyin forms are compared in capitals: "li" is looked for as "LI" there, but as
    // typed in names and numbers.
    const std::string upperKey = upper(key);
    for (const auto& entry : *m_locationContactsDataArray) {
        if (!entry)
            continue;
        bool matches = false;
        if (const auto person = entry->detailAs<ContactLocationPersonData>(); person && person->phones()) {
            for (const auto& phone : *person->phones()) {
                if (!phone.isDictionary())
                    continue;
                const auto value = phone.dictionary().find("value");
                if (value != phone.dictionary().end() && value->second.isString()
                    && contains(value->second.string(), key)) {
                    matches = true;
                    break;
                }
            }
        }
        matches = matches || contains(entry->name(), key) || contains(entry->main_number(), key);
        if (!matches && entry->name()) {
            const auto& forms = pinyinOf(entry);
            matches = contains(forms.full, upperKey) || contains(forms.initials, upperKey);
        }
        if (matches)
            found.push_back(entry);
    }
    // Forms of nodes that are gone are dropped now and then.
    if (m_pinyin.size() > 2 * m_locationContactsDataArray->size() + 64)
        std::erase_if(m_pinyin, [](const auto& item) { return item.second.node.expired(); });
    return found;
}

void ContactsShowTableView::setM_contactsDataArrayForSearchWithEnterPriseDataLocationData(
    const ContactEntityList& enterprise, const ContactEntityList& local)
{
    m_dataSourceDicMapping = { { kDepartKey, {} } };
    m_firstWordKeys.clear();
    ContactEntityList joined;
    const std::pair<const char*, const ContactEntityList*> groups[] = {
        { kPublicKey, &publicResourceSearchData },
        { kEnterpriseKey, &enterprise },
        { kLocalKey, &local },
    };
    // The order of the groups is the order of the sections, and an empty group is left out: with
    // no public numbers found, the enterprise results are section 1 and the phone's contacts
    // section 2.
    for (const auto& [key, list] : groups) {
        if (list->empty())
            continue;
        m_firstWordKeys.push_back(key);
        m_dataSourceDicMapping[key] = *list;
        joined.insert(joined.end(), list->begin(), list->end());
    }
    m_contactsDataArray = std::move(joined);
    if (m_contactsTableView)
        m_contactsTableView->reloadData();
}

// Joins the server's answer with a search of the phone's contacts made at this moment. A failed
// answer does not hide local results: its message is shown only when there are none. At the end
// the parent view, if it takes counts, is told the number found for each source, after a failure
// as well.
void ContactsShowTableView::receiveContactsSearchResult(const platform::Notification& notification)
{
    const auto& info = notification.userInfo;
    if (!m_theRequestEntity || !isOwnAnswer(info, m_request))
        return;
    const bool selecting = isInProjectTeam || isShoutCutProjectTeam;
    // While members or departments are being chosen, the phone's own contacts are left out of the
    // results.
    const ContactEntityList local = selecting ? ContactEntityList {} : searchFromLocationAddressBook(mSearchKey.value_or(""));
    localSearchData = local;
    enterPriseSearchData.clear();
    long long publicCount = 0;
    long long enterpriseCount = 0;
    const bool serverSuccess = userInfoString(info, "RequstResultCode") == std::string("0");
    if (userInfoString(info, "iErrorCode") != std::string("0")) {
        if (local.empty())
            ui::Toast::show(userInfoText(info, "strErrorMsg"), ui::ToastPosition::Top, 140);
    } else if (serverSuccess) {
        ContactEntityList list;
        long long moved = 0;
        const auto found = info.find("dataList");
        if (found != info.end() && found->second.isArray()) {
            for (const auto& value : found->second.array()) {
                const auto entry = value.objectAs<ContactEntityData>();
                if (!entry || entry->type() == ContactEntityData::PublicNumber) {
                    // Only entities can be shown; anything else is counted out.
                    if (entry)
                        publicResourceSearchData.push_back(entry);
                    ++moved;
                } else {
                    list.push_back(entry);
                }
            }
        }
        // The cut comes after public numbers are taken out, so they do not use up places meant for
        // enterprise results.
        if (list.size() > kEnterpriseLimit)
            list.resize(kEnterpriseLimit);
        enterPriseSearchData = std::move(list);
        enterpriseCount = userInfoInt(info, "total_count").value_or(0);
        publicCount = moved;
        if (selecting) {
            publicResourceSearchData.clear();
            publicCount = 0;
        }
        // The entries taken out of the list are taken off the total too: a total of 30 with 3 of
        // them leaves 27.
        enterpriseCount -= moved;
    } else if (local.empty()) {
        const std::string desc = failureText(info);
        if (!withoutSpaces(desc).empty())
            ui::Toast::show(desc, ui::ToastPosition::Top, 140);
    }
    // The total may be missing or too low, so the count is raised to at least the rows shown: no
    // total, 2 entries taken out and 5 listed gives -2, which becomes 5.
    enterpriseCount = std::max<long long>(enterpriseCount, static_cast<long long>(enterPriseSearchData.size()));

    ContactEntityList results = enterPriseSearchData;
    results.insert(results.end(), local.begin(), local.end());
    results.insert(results.end(), publicResourceSearchData.begin(), publicResourceSearchData.end());
    if (!results.empty() && !m_dataList.empty()) {
        auto detail = std::make_shared<ContactDepartmentEntity>();
        detail->setChildrenArray(std::move(results));
        // The first entry is the made-up department of this search. With the results as its
        // children it passes for a loaded department, so reloadTableViewData() shows them like any
        // other.
        m_dataList.front()->setDetail(detail);
        reloadTableViewData();
    } else if (results.empty() && serverSuccess) {
        ui::Toast::show(kNothingFound, ui::ToastPosition::Top, 140);
    }
    removeWaitingView();
    if (auto* receiver = dynamic_cast<ContactsSearchTitleReceiver*>(superview()))
        receiver->loadSearchtitleCount(mSearchKey.value_or(""), static_cast<int>(publicCount),
            static_cast<int>(enterpriseCount), static_cast<int>(local.size()));
}

// Searches the phone's contacts alone, with no request and no waiting view. An empty result still
// replaces the rows, so hits for an earlier key do not stay on show.
void ContactsShowTableView::loadLocationSearchResultBySearchKey(const std::string& key)
{
    mSearchKey = key;
    auto found = searchFromLocationAddressBook(key);
    // Read before the list is moved away in the next call.
    const bool none = found.empty();
    setM_contactsDataArray(std::move(found));
    if (none)
        ui::Toast::show(kNothingFound, ui::ToastPosition::Bottom, 60);
}
